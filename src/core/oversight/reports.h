#pragma once

#include "core/documents/document.h"
#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>
#include <stdexcept>
#include <vector>

namespace core {

// The seven report kinds, by their Greek names, in the order the page offers them.
inline constexpr const char* REPORT_INCOME_BY_MONTH = "Έσοδα ανά μήνα";
inline constexpr const char* REPORT_INCOME_BY_PROPERTY = "Έσοδα ανά ακίνητο";
inline constexpr const char* REPORT_OUTSTANDING = "Οφειλές";
inline constexpr const char* REPORT_CONTRACTS = "Συμφωνητικά";
inline constexpr const char* REPORT_DEPOSITS = "Εγγυήσεις";
inline constexpr const char* REPORT_DIGITAL_DUTY = "Ψηφιακό τέλος";
inline constexpr const char* REPORT_UPCOMING_INCREASES = "Επερχόμενες αυξήσεις";
QStringList report_kinds();

// The four totals shown on the cards; 0 unless the kind sets them.
struct ReportSummary {
    double expected = 0.0;
    double received = 0.0;
    double balance = 0.0;
    double digital_duty = 0.0;
};

// What a report column holds and how its totals cell is found, set where each kind is built
// (never read from its heading): the kind of its values, its total rule (a Given total is the
// figure of a card), and whether its cells are the program's own words (statuses, yes/no,
// kinds, "12 μήνες"), shown and exported in the current language; months, dates, amounts and
// the landlord's labels are not.
struct ReportColumn {
    ColumnKind kind = ColumnKind::Text;
    TotalRule total = TotalRule::None;
    Cell given;
    bool program_words = false;
};

// A built report, all in Greek. Each row is aligned with `columns` and `rules`: amounts and
// rates are doubles, the contract identifier a qint64, months and dates texts ("MM/YYYY", the
// dates as stored), an increase's value a core::Cell (a rate or an amount; its toString() is
// its shown text), everything else text.
struct ReportState {
    QString title = QStringLiteral("Αναφορά");
    QStringList columns;
    QVector<ReportColumn> rules;
    QVector<QVariantList> rows;
    ReportSummary summary;
};

// What the landlord chose: the kind by its Greek name, the two date fields as typed, and
// optionally one property and one tenant.
struct ReportFilter {
    QString kind = REPORT_INCOME_BY_MONTH;
    QString from_text;
    QString to_text;
    std::optional<qint64> property_id;
    std::optional<qint64> tenant_id;
};

// A date field that cannot be read, or From after To; the text is the Greek message.
class ReportDateError : public std::runtime_error {
public:
    explicit ReportDateError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

inline constexpr const char* REPORT_DATE_FORMAT_ERROR =
    "Οι ημερομηνίες πρέπει να είναι στη μορφή ΗΗ/ΜΜ/ΕΕΕΕ.";
inline constexpr const char* REPORT_DATE_ORDER_ERROR =
    "Η ημερομηνία Από δεν μπορεί να είναι μετά την Έως.";

struct ReportPeriod {
    QDate from;
    QDate to;
};

// Both fields read leniently (DD/MM/YYYY, YYYY-MM-DD, DD-MM-YYYY, blanks trimmed); throws
// ReportDateError when either cannot be read or From is after To.
ReportPeriod get_dates(const QString& from_text, const QString& to_text);

// The first day of From's month, then every first of month up to that of To's month.
std::vector<QDate> selected_months(const QDate& from, const QDate& to);

// One contract as the reports see it, joined with its property and tenant.
struct ReportContract {
    qint64 id = 0;
    QString start_text;
    QString end_text;
    std::optional<QDate> start; // absent when the stored date cannot be read
    std::optional<QDate> end;
    double monthly_rent = 0.0;
    QString increase_type; // as stored; "none" when missing
    double increase_value = 0.0;
    int increase_frequency_months = 12; // whole, at least 1; 12 when missing or 0
    QString first_increase_date;
    std::optional<QDate> first_month; // first day of the start's month
    std::optional<QDate> last_month;  // first day of the end's month
    QString property_code;
    QString property_address;
    QString tenant_name;
    QString tenant_company;

    QString property_label() const;
    QString tenant_label() const;
    // Partial first and last months count as whole months.
    bool active_in(const QDate& month) const;
};

// Every contract whose property and tenant exist, restricted to the chosen property and/or
// tenant, in identifier order.
std::vector<ReportContract> load_contracts(Connection& connection,
                                           std::optional<qint64> property_id = {},
                                           std::optional<qint64> tenant_id = {});

// Builds the chosen report on one connection (charges and payments through one month
// ledger). Throws ReportDateError for the dates, DbError for the database and
// std::invalid_argument for an unknown kind.
ReportState build_report(const ReportFilter& filter);
// The same on `connection` for `today` (the clock's day everywhere else); kept between
// calls while the file is unchanged (core/oversight/kept_figures.h).
ReportState build_report(Connection& connection, const ReportFilter& filter, const QDate& today);

// A choice of the property or tenant filter: the label shown and the record it selects.
struct ReportChoice {
    QString label;
    qint64 id = 0;
};

// Properties labelled "code - address" ordered by code, and tenants labelled with the full
// name (and " - " and the company when there is one) ordered by full name. Where labels are
// equal each gets " (#id)", so every record can be chosen on its own.
std::vector<ReportChoice> load_property_choices(Connection& connection);
std::vector<ReportChoice> load_tenant_choices(Connection& connection);

// The typed cell of a report value in its column: numbers of money, rate and count columns
// as such, month and date texts read as months and dates (a text that cannot be read stays a
// text), a core::Cell as it is, anything else its text; an invalid value is an empty cell.
// Program words stay Greek here.
Cell report_cell(const ReportColumn& column, const QVariant& value);
// Its shown text: "1.234,50 €", "3.60%", "03/2025", "01/01/2024", "42".
QString report_cell_text(const ReportColumn& column, const QVariant& value);

inline constexpr const char* REPORT_TOTAL_LABEL = "Σύνολο";

} // namespace core
