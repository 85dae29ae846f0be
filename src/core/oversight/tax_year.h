#pragma once

#include "database/rent.h"
#include "database/sqlite.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace core {

// The tax year: one calendar year's rents laid out as the landlord declares them on the
// rental-income form, and checked against the amounts the tax authority pre-fills.
//
// One TaxYear is one computation over one state of the database: the contracts, properties,
// tenants, expenses and pre-filled amounts are read inside the month ledger's read
// transaction, and every contract-month of the year is priced and set against its payments
// by that one ledger (never a query per month). Amounts are kept in whole cents; every total
// is the sum of the rows' cent figures, so a total always equals what the rows show added up.
// What the page or an export shows (language, formats) stays with the caller.

// The use a property is declared under on the form, from its type. The words are the form's
// own and are translated explicitly (tax_category_text), never through the text table, where
// the same Greek words name property types.
enum class TaxCategory { Residential, DetachedHouse, Professional, Storage, Parking, Plot, Other };

// The category of a stored property type (a code such as "apartment", or an older Greek
// label); an unknown type is Other.
TaxCategory tax_category_of(const QString& property_type);
// The form's words for the category: "Κατοικία", "Μονοκατοικία", ... in Greek, "Residential",
// "Detached house", ... when `language` is "en".
QString tax_category_text(TaxCategory category, const QString& language);

// The rent part of `paid_cents` paid for a month of `charge`: the payments capped at the
// month's total and split between rent and duty in proportion, rounded to cents.
qint64 rent_part_of(qint64 paid_cents, const MonthlyCharge& charge);

// Differences between our rent due and the pre-filled amount up to this many cents are not
// highlighted (rounding on either side); every difference of a cent or more is counted.
inline constexpr qint64 TAX_DIFFERENCE_TOLERANCE_CENTS = 100;

// One let month of a contract row, as the ledger priced it and set its payments against it.
struct TaxYearMonth {
    qint64 number = 0;  // year * 12 + month - 1
    QDate month;        // its first day
    QString month_text; // "MM/YYYY"
    MonthlyCharge charge;
    qint64 rent_cents = 0;
    qint64 received_cents = 0; // the rent part of what was paid for it
};

// One row of the year: a contract, or a span in which the property was not let, named by what
// it was: vacant ("ΚΕΝΟ", also whatever was not entered), used by an owner, or given free of
// charge to a named tax number. A plot of land that is not let has no row.
struct TaxYearRow {
    enum class Kind { Contract, Vacant, OwnUse, FreeConcession };
    Kind kind = Kind::Contract;

    qint64 property_id = 0;
    QString property_code;
    QString property_address;
    TaxCategory category = TaxCategory::Other;
    std::optional<double> area; // m²; absent when not stored
    QString registry_code;      // the ΑΤΑΚ
    QString floor;
    QString electricity_supply_number;
    QString kaek;
    // The owner's share of the property in hundredths of a percent, in an owner's year only.
    std::optional<int> share;

    // Let (or not) from-to within the year: a contract's own dates clipped to the year; a
    // vacant span from the first day of its first month to the last day of its last month; an
    // own use or a free concession its entered dates clipped to the months not let.
    QDate from;
    QDate to;
    int months = 0; // months of the year in the row (a partial first or last month counts)
    QString beneficiary_tax_number; // free concession only

    // Contract rows only.
    qint64 contract_id = 0;
    QString tenant; // full name, else the company
    QString tenant_tax_number;
    double rent_first = 0.0;   // monthly rent in force in the first let month of the year
    double rent_last = 0.0;    // ... and in the last; differs when the rent changed
    qint64 rent_due_cents = 0; // the rent of each let month, without the digital duty
    qint64 duty_cents = 0;     // the digital duty of those months
    qint64 received_cents = 0; // the rent part of what was paid for those months
    qint64 uncollected_cents = 0;
    QStringList owing_months; // "MM/YYYY" of the months that still owe rent
    std::optional<qint64> prefilled_cents;
    QString declaration_number; // the lease's declaration to the tax authority
    std::optional<QDate> declaration_date;
    // Every let month of the row in the year, oldest first: the property's whole figures, in
    // an owner's year too (an owner's part is taken of the row's sums, not month by month).
    QVector<TaxYearMonth> let_months;

    bool is_contract() const { return kind == Kind::Contract; }
    // The rent in force was not the same at the year's first and last let month.
    bool rent_changed() const;
    // Pre-filled minus rent due; absent when nothing was typed.
    std::optional<qint64> difference_cents() const;
    // The pre-filled amount is off by more than the tolerance: highlighted.
    bool differs() const;
    // The pre-filled amount is off by a cent or more: counted.
    bool differs_at_all() const;
};

// The expenses of one property in the year, by category as stored, and its cash result.
struct TaxYearExpenses {
    qint64 property_id = 0;
    QString property_code;
    QString property_address;
    struct Category {
        QString category; // as stored (a Greek program text, or "other")
        qint64 cents = 0;
        // The part of `cents` borne by one owner alone, by owner id (the rest follows the
        // property's shares).
        QHash<qint64, qint64> borne_cents;
    };
    QVector<Category> categories; // in order of first appearance by date
    qint64 expenses_cents = 0;
    qint64 received_cents = 0; // the received column of its contract rows (by rent month)
    // Payments dated within the year, whatever month they are for (the money that came in).
    qint64 paid_in_year_cents = 0;
    qint64 cash_result_cents = 0; // paid within the year minus expenses
};

// A contract of which a date cannot be read: shown in a warning, not laid out.
struct TaxYearUnreadable {
    qint64 contract_id = 0;
    QString property_code;
    QString tenant;
    QString start_text;
    QString end_text;
};

struct TaxYearTotals {
    qint64 rent_due_cents = 0;
    qint64 duty_cents = 0;
    qint64 received_cents = 0;
    qint64 uncollected_cents = 0;
    qint64 expenses_cents = 0;
    qint64 prefilled_cents = 0; // of the rows that have one
    int differing = 0;          // contract rows whose pre-filled amount differs by a cent or more
    int unchecked = 0;          // contract rows without a pre-filled amount
    int vacant_spans = 0;       // own use and free concession are not vacancy
    int other_spans = 0;        // spans of own use or free concession
    qint64 paid_in_year_cents = 0;
};

// A payment made within the year for a month of an earlier year.
struct TaxYearEarlierPayment {
    qint64 contract_id = 0;
    QString month_text;
    QDate paid_on;
    qint64 cents = 0;
};

struct TaxYear {
    int year = 0;
    QVector<TaxYearRow> rows;            // by property code, then from-date
    QVector<TaxYearExpenses> properties; // every property, by code
    QVector<TaxYearUnreadable> unreadable;
    TaxYearTotals totals;
    // Read with the payments dated in the year, in the same pass, for the return: cash
    // received for a month of the year on or after the day rent had to go through a bank (by
    // contract and month number, the payments' amounts added), and the payments of the year
    // for months of earlier years, in the order stored.
    QHash<QPair<qint64, qint64>, qint64> unrecognised_cash;
    QVector<TaxYearEarlierPayment> earlier_payments;
};

// The previous calendar year of the program's "today".
int default_tax_year();

// Builds the year on its own connection; DbError reaches the caller.
TaxYear build_tax_year(int year);
// The same on `connection` (which must not be inside a write).
TaxYear build_tax_year(Connection& connection, int year);

// The years the page offers, oldest first: from the earliest year a contract starts in (or
// the default year, when earlier) to the current year.
QVector<int> tax_year_choices();

// Sets the pre-filled amount of the contract's row in a built year (absent: none) and counts
// the rows that differ and those not checked again, as a new build would.
void apply_prefilled(TaxYear& year, qint64 contract_id, std::optional<double> amount);

// Stores the amount the landlord read on the pre-filled form for the contract and year, or
// forgets it when `amount` is absent. Rounded to cents. Throws DbError; std::invalid_argument
// for an amount that is negative or beyond what the program shows.
void save_prefilled_amount(int year, qint64 contract_id, std::optional<double> amount);

} // namespace core
