#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>

namespace core {

// A tenant's personal data: everything the program holds about one tenant, given to them in
// one archive, and, once their last lease is long over and settled, taken out of the books
// while every amount stays.
//
// The export follows the same foreign keys as a deletion into the bin: the tenant's record,
// their leases and every row that names those (payments, rent periods, attachment records,
// pre-filled tax amounts, and any later table that refers to them, such as a send log), as
// "data.json", with every document those rows name under "documents/" at its path in the data
// folder. Written under a ".part" name and renamed once complete, owner-only.
//
// Anonymisation replaces the tenant's personal fields (every column of the record but its
// identifier and time of entry: the name by "Ανώνυμος μισθωτής #<id>", the rest emptied),
// empties the notes of their leases and payments, removes the lease documents (records and
// files) and every bin item that holds a copy of their data, in one transaction with SQLite's
// secure delete so that no freed page keeps the old text. Amounts, dates and months stay, so
// every report, statement and tax figure is what it was.

// The setting "anonymise_after_years" (5 when absent or unreadable).
int anonymise_after_years();

// Whether the tenant may be anonymised today: a former tenant whose every lease ended more
// than `years` years ago and owes nothing. `reason` (current language) says why not.
struct AnonymisationCheck {
    bool allowed = false;
    QString reason;
    std::optional<QDate> last_end;
};
AnonymisationCheck check_anonymisation(qint64 tenant_id, int years);

// Refused (throws PersonalDataError with the reason) when check_anonymisation does not allow
// it with anonymise_after_years().
void anonymise_tenant(qint64 tenant_id);

class PersonalDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromStdString(what()); }
};

// "CasovelOne_tenant_<id>_YYYYMMDD_HHMMSS.zip".
QString tenant_export_file_name(qint64 tenant_id);

// Writes the archive at `target` ("-2", "-3", ... when taken); returns the path written.
// Throws PersonalDataError for a missing tenant or a file that could not be written.
QString export_tenant_data(qint64 tenant_id, const QString& target);

} // namespace core
