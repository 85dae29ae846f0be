/*
 * Derives the figures of a rental tax return from a built tax year: rent paid in ways not
 * recognised, exempt rent, uncollected months and payments for earlier years. The lookups for
 * leases, properties, periods and legal steps are read into hashes first, then each contract row
 * is worked through month by month. owner_tax_return cuts a finished return to one owner without
 * touching the database. Both paths end in estimate_of, which must run last because it adds up the
 * finished rows.
 */
#include "core/oversight/tax_return.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/ledger.h"
#include "database/owners.h"
#include "database/rent.h"

#include <QHash>

#include <algorithm>

namespace core {
namespace {

// A date that is missing or unreadable stays unset. Without a start the exemption is not applied
// at all, and without an end the lease is ignored when earlier lettings are looked for.
struct Lease {
    qint64 property_id = 0;
    std::optional<QDate> start;
    std::optional<QDate> end;
    bool exemption = false;
    QString property_code;
    QString tenant;
};

struct Property {
    std::optional<double> area;
    bool residential = false;
};

} // namespace

QDate tax_return_deadline(int income_year) {
    // For income of 2024 this is 15 July 2025. It is also the last day on which a legal step still
    // counts for an uncollected month.
    return QDate(income_year + 1, 7, 15);
}

QString uncollected_status_text(const UncollectedMonth& month) {
    if (month.court_document)
        return tr_text("Δεν φορολογείται (δικαστικό έγγραφο της %1)")
            .arg(date_text(*month.court_document));
    return tr_text("Φορολογείται ως εισπραχθέν: χωρίς δικαστικό έγγραφο");
}

TaxReturn build_tax_return(int year, std::optional<qint64> owner_id) {
    // Connection, transaction and cut belong together here. Nothing is written, so the transaction
    // is not committed.
    Connection connection = get_connection();
    // The year, the return and the shares from one state of the database.
    Transaction reading(connection);
    const TaxYear whole = build_tax_year(connection, year);
    TaxReturn result = build_tax_return(connection, whole);
    // The cut is applied to the finished return, so exemption and court documents are judged on
    // the whole property before any amount is split.
    if (owner_id)
        result = owner_tax_return(result, *owner_id, get_all_property_shares(connection));
    return result;
}

// The connection should show the same state of the database that `whole` was built from; otherwise
// a contract in its rows may have no lease here.
TaxReturn build_tax_return(Connection& connection, const TaxYear& whole) {
    const int year = whole.year;
    TaxReturn result;
    result.year = year;

    QHash<qint64, Lease> leases;
    {
        // The left joins keep a contract whose property or tenant record is gone, so its rent is
        // still matched and only the code or name is empty.
        Statement rows(connection,
                       "SELECT c.id, c.property_id, c.start_date, c.end_date, "
                       "c.vacant_home_exemption, p.code, t.full_name, t.company_name "
                       "FROM contracts c LEFT JOIN properties p ON p.id = c.property_id "
                       "LEFT JOIN tenants t ON t.id = c.tenant_id");
        while (rows.step()) {
            // The values are assigned by position, so their order has to follow the fields of
            // Lease.
            Lease lease{rows.integer(1),
                        parse_date_lenient(rows.text(2)),
                        parse_date_lenient(rows.text(3)),
                        !rows.is_null(4) && rows.integer(4) != 0,
                        rows.text(5),
                        {}};
            const QString name = rows.text(6).trimmed();
            // The person's name comes first, and the company name stands in only when it is blank.
            lease.tenant = name.isEmpty() ? rows.text(7).trimmed() : name;
            leases.insert(rows.integer(0), lease);
        }
    }
    QHash<qint64, Property> properties;
    {
        Statement rows(connection, "SELECT id, property_type, square_meters FROM properties");
        while (rows.step()) {
            Property property;
            if (!rows.is_null(2))
                property.area = rows.real(2);
            const TaxCategory category = tax_category_of(rows.text(1));
            property.residential =
                category == TaxCategory::Residential || category == TaxCategory::DetachedHouse;
            properties.insert(rows.integer(0), property);
        }
    }
    // Periods a property was used by an owner or given free: not vacant for the exemption.
    QHash<qint64, QVector<QPair<QDate, QDate>>> not_vacant;
    {
        Statement rows(connection, "SELECT property_id, start_date, end_date FROM "
                                   "property_periods WHERE kind <> 'vacant'");
        while (rows.step()) {
            const auto from = parse_date_lenient(rows.text(1));
            const auto to = parse_date_lenient(rows.text(2));
            // A period with an unreadable end or start is passed over, as it cannot be compared
            // with the lease.
            if (from && to)
                not_vacant[rows.integer(0)].append({*from, *to});
        }
    }
    // Legal steps by contract, oldest first.
    QHash<qint64, QVector<QDate>> steps;
    {
        Statement rows(connection, "SELECT contract_id, step_date FROM contract_legal_steps");
        while (rows.step())
            if (const auto date = parse_date_lenient(rows.text(1)))
                steps[rows.integer(0)].append(*date);
        for (QVector<QDate>& dates : steps)
            std::sort(dates.begin(), dates.end());
    }
    // Payments of the year for months of earlier years, read with the year's payments.
    for (const TaxYearEarlierPayment& payment : whole.earlier_payments) {
        // A payment whose contract is not among the leases has no property to be listed or shared
        // under, so it is left out.
        const auto lease = leases.constFind(payment.contract_id);
        if (lease == leases.constEnd())
            continue;
        result.earlier_years.append({payment.contract_id, lease->property_id, lease->property_code,
                                     lease->tenant, payment.month_text, payment.paid_on,
                                     payment.cents});
    }
    std::stable_sort(
        result.earlier_years.begin(), result.earlier_years.end(),
        [](const EarlierYearRent& a, const EarlierYearRent& b) { return a.paid_on < b.paid_on; });

    const QDate deadline = tax_return_deadline(year);
    for (const TaxYearRow& source : whole.rows) {
        if (!source.is_contract())
            continue;
        // A contract not found gives a default Lease, which has no exemption, so its rent is
        // treated as ordinary.
        const Lease lease = leases.value(source.contract_id);
        TaxReturnRow row;
        row.contract_id = source.contract_id;
        row.property_id = source.property_id;
        row.exemption = lease.exemption;
        row.rent_due_cents = source.rent_due_cents;
        for (const TaxYearMonth& month : source.let_months) {
            const qint64 rent = month.rent_cents;
            const qint64 received = month.received_cents;
            const auto cash = whole.unrecognised_cash.constFind({source.contract_id, month.number});
            // Only the rent part of the cash counts, and no more than the rent received that
            // month: if that part is 45000 cents but 40000 was received, 40000 is added.
            if (cash != whole.unrecognised_cash.constEnd())
                row.unrecognised_cents += std::min(received, rent_part_of(*cash, month.charge));
            const bool exempt =
                lease.exemption && lease.start && is_exempt_month(*lease.start, month.month);
            if (exempt)
                ++row.exempt_months;
            // A month paid in full or beyond gives zero instead of a negative amount, and so never
            // lowers what other months leave uncollected.
            const qint64 uncollected = std::max<qint64>(rent - received, 0);
            if (uncollected <= 0) {
                if (exempt)
                    row.exempt_cents += rent;
                continue;
            }
            UncollectedMonth item;
            item.month_text = month.month_text;
            item.cents = uncollected;
            // The steps are sorted, so the first one that fits is the earliest. For March 2024 a
            // step on 15 July 2025 still counts and one on 16 July does not; a step dated before
            // the month is ignored.
            for (const QDate& step : steps.value(source.contract_id))
                if (step >= month.month && step <= deadline) {
                    item.court_document = step;
                    break;
                }
            // Take rent of 50000 cents with 20000 received in an exempt month. With a court
            // document 30000 is untaxed and 20000 exempt; without one nothing is untaxed and the
            // full 50000 is exempt.
            if (!item.taxed())
                row.untaxed_uncollected_cents += item.cents;
            // The exempt rent is of the rent declared: an uncollected part spared by a court
            // document is not declared at all, so it is not exempt on top.
            if (exempt)
                row.exempt_cents += item.taxed() ? rent : rent - uncollected;
            row.uncollected.append(item);
        }
        if (lease.exemption && lease.start) {
            ExemptionFacts facts;
            facts.lease_start = *lease.start;
            facts.lease_end = lease.end;
            const Property property = properties.value(source.property_id);
            facts.area = property.area;
            facts.residential = property.residential;
            // Looks three years back from the start of the lease. For a start on 1 September 2024,
            // another lease of the property that ended on 1 September 2021 counts as let, and one
            // that ended the day before does not.
            const QDate before = lease.start->addYears(-3);
            for (auto other = leases.cbegin(); other != leases.cend(); ++other)
                if (other.key() != source.contract_id && other->property_id == source.property_id &&
                    other->start && other->end && *other->start < *lease.start &&
                    *other->end >= before)
                    facts.let_in_previous_years = true;
            // Overlap test against the same three years: the period must begin before the lease
            // and end no earlier than that first day.
            for (const auto& [from, to] : not_vacant.value(source.property_id))
                if (from < *lease.start && to >= before)
                    facts.let_in_previous_years = true;
            row.exemption_warnings = exemption_warnings(facts);
        }
        result.rows.append(row);
    }
    result.estimate = estimate_of(result);
    return result;
}

// Exemption months, warnings and court documents are copied as they are, since they concern the
// lease and the property; only amounts are split.
TaxReturn owner_tax_return(const TaxReturn& whole, qint64 owner_id,
                           const QHash<qint64, QVector<OwnerShare>>& stored_shares) {
    TaxReturn result;
    result.year = whole.year;
    result.owner_id = owner_id;
    const auto shares_of = [&](qint64 property_id) {
        return shares_or_first_owner(stored_shares.value(property_id));
    };
    const auto holds = [&](qint64 property_id) {
        for (const OwnerShare& share : shares_of(property_id))
            if (share.owner_id == owner_id)
                return true;
        return false;
    };
    for (const TaxReturnRow& source : whole.rows) {
        if (!holds(source.property_id))
            continue;
        const QVector<OwnerShare> shares = shares_of(source.property_id);
        TaxReturnRow row = source;
        row.rent_due_cents = owner_part(source.rent_due_cents, shares, owner_id);
        row.unrecognised_cents = owner_part(source.unrecognised_cents, shares, owner_id);
        row.exempt_cents = owner_part(source.exempt_cents, shares, owner_id);
        // Added up again from the cut months so that the sum matches the months listed. At two
        // equal shares, two months of 101 cents give the first owner 51 + 51 = 102, while
        // splitting 202 would give 101.
        row.untaxed_uncollected_cents = 0;
        for (UncollectedMonth& item : row.uncollected) {
            item.cents = owner_part(item.cents, shares, owner_id);
            if (!item.taxed())
                row.untaxed_uncollected_cents += item.cents;
        }
        result.rows.append(row);
    }
    for (const EarlierYearRent& source : whole.earlier_years) {
        if (!holds(source.property_id))
            continue;
        EarlierYearRent rent = source;
        rent.cents = owner_part(source.cents, shares_of(source.property_id), owner_id);
        result.earlier_years.append(rent);
    }
    // Computed anew from the owner's own rows, because tax by bands on a part of the rent is not
    // that part of the whole tax.
    result.estimate = estimate_of(result);
    return result;
}

// The rows record what is not recognised, so the recognised rent is what remains: gross 1000000
// less 200000 gives 800000. Limits are left to estimate_tax, which clamps its input.
TaxEstimate estimate_of(const TaxReturn& result) {
    qint64 gross = 0, unrecognised = 0, exempt = 0;
    for (const TaxReturnRow& row : result.rows) {
        gross += row.gross_cents();
        unrecognised += row.unrecognised_cents;
        exempt += row.exempt_cents;
    }
    return estimate_tax(result.year, gross, gross - unrecognised, exempt);
}

} // namespace core
