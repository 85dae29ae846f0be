#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <stdexcept>

namespace core {

// The bin keeps what the pages delete, so that a deletion by a slip can be taken back.
//
// One deletion is one bin item: the record and every row that refers to it, followed
// through the database's own foreign keys (a contract takes its payments, rent periods,
// attachment records and anything else that names it; a tenant takes its contracts with
// all of theirs), written into the bin and deleted in one transaction. Files the rows name
// inside the data folder move into "bin_files/<item>/" under their own relative path once
// that transaction has committed; settle_bin() finishes any file move a cut-off run left
// undone, so the folders always end where the database says. A restore puts every row back
// with its own identifier in one transaction, or refuses with the reason and changes
// nothing. Emptying removes the rows for good (with SQLite's secure delete, so the text is
// not left in freed pages) and then the files.

enum class BinKind { Payment, Expense, Property, Tenant, Contract };

// The stored code of a kind ("payment", "expense", "property", "tenant", "contract").
QString bin_kind_code(BinKind kind);
// The kind's Greek name ("Πληρωμή", ...), for tr_text.
QString bin_kind_label(const QString& code);

// What a deletion takes with it besides the record itself.
struct BinContents {
    int contracts = 0;
    int payments = 0;
    int rent_periods = 0;
    int expenses = 0;
    // Attached files and the records of attachments and photos.
    int attachments = 0;
    // Rows of other tables (pre-filled tax amounts, ...).
    int other = 0;

    bool empty() const {
        return contracts + payments + rent_periods + expenses + attachments + other == 0;
    }
};

// "1 συμφωνητικό, 3 πληρωμές, 1 συνημμένο" in the current language; empty when nothing.
QString bin_contents_text(const BinContents& contents);

// What deleting the record would take with it; nothing when the record does not exist.
std::optional<BinContents> deletion_contents(BinKind kind, qint64 id);

// Moves the record and what it takes into the bin. Returns the bin item, or nothing when
// the record no longer exists (then nothing changed). Database failures are thrown.
std::optional<qint64> move_to_bin(BinKind kind, qint64 id);

struct BinItem {
    qint64 id = 0;
    QString kind; // bin_kind_code
    qint64 record_id = 0;
    QString title; // the record as the landlord knows it (code, name, month and amount)
    QDateTime deleted_at;
    BinContents contents;
};

// Every item in the bin, newest first.
QVector<BinItem> bin_items();

// A restore that cannot be done; the text says why, in the current language.
class BinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromStdString(what()); }
};

// Puts the item back whole: every row with its own identifier, every file in its place.
// Refused (BinError, nothing changed) when an identifier or a unique value (a property's
// code) has been taken since, a record it belongs to is gone, or one of its files is
// missing or its place taken.
void restore_from_bin(qint64 item_id);

// Removes items for good; returns how many went.
int empty_bin_item(qint64 item_id);
int empty_bin();
// Items deleted more than `days` days before today.
int empty_bin_older_than(int days);

// Removes for good every item that holds the tenant's record or one of its contracts, so that
// no copy of their personal data stays in the bin (anonymisation). Returns how many went.
int empty_bin_items_of_tenant(qint64 tenant_id);

// The rows a deletion of the record would take (the record first), each as an object
// {"table", "rowid", "values": {column: value}}, and the files they name inside the data
// folder (paths relative to it). Nothing for a missing record. For the tenant's data export.
QJsonArray record_rows_json(BinKind kind, qint64 id);
QStringList record_files(BinKind kind, qint64 id);

// The setting "bin_keep_days" (90 when absent or unreadable).
int bin_keep_days();

// Finishes the file moves of bin operations that were cut off; called at start and before
// every bin operation.
void settle_bin();

// The folder under the data folder that holds the files of the bin.
inline constexpr const char* BIN_FOLDER = "bin_files";

// For tests: called with the name of each step of a bin operation ("bin_rows_written",
// "bin_committed", "bin_file_moved", "restore_rows_written", "restore_committed",
// "restore_file_moved"), so that a test can stop the process there.
void set_bin_checkpoint(std::function<void(const char*)> checkpoint);

} // namespace core
