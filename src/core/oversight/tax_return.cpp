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

struct Lease {
    qint64 property_id = 0;
    std::optional<QDate> start;
    std::optional<QDate> end;
    bool exemption = false;
};

struct Property {
    std::optional<double> area;
    bool residential = false;
};

struct MonthKey {
    qint64 contract_id;
    qint64 month;
    bool operator==(const MonthKey& other) const = default;
};
size_t qHash(const MonthKey& key, size_t seed) {
    return qHashMulti(seed, key.contract_id, key.month);
}

} // namespace

QDate tax_return_deadline(int income_year) {
    return QDate(income_year + 1, 7, 15);
}

QString uncollected_status_text(const UncollectedMonth& month) {
    if (month.court_document)
        return tr_text("Δεν φορολογείται (δικαστικό έγγραφο της %1)")
            .arg(date_text(*month.court_document));
    return tr_text("Φορολογείται ως εισπραχθέν: χωρίς δικαστικό έγγραφο");
}

TaxReturn build_tax_return(int year, std::optional<qint64> owner_id) {
    Connection connection = get_connection();
    const TaxYear whole = build_tax_year(connection, year);

    TaxReturn result;
    result.year = year;
    result.owner_id = owner_id;
    const QHash<qint64, QVector<OwnerShare>> stored_shares = get_all_property_shares(connection);
    const auto shares_of = [&](qint64 property_id) {
        return shares_or_first_owner(stored_shares.value(property_id));
    };
    // The owner's part of a property's figure; the whole when no owner is asked for.
    const auto part = [&](qint64 property_id, qint64 cents) {
        return owner_id ? owner_part(cents, shares_of(property_id), *owner_id) : cents;
    };
    const auto holds = [&](qint64 property_id) {
        if (!owner_id)
            return true;
        for (const OwnerShare& share : shares_of(property_id))
            if (share.owner_id == *owner_id)
                return true;
        return false;
    };

    // Everything below is read inside this ledger's read transaction.
    MonthLedger ledger(connection);
    QHash<qint64, Lease> leases;
    {
        Statement rows(connection, "SELECT id, property_id, start_date, end_date, "
                                   "vacant_home_exemption FROM contracts");
        while (rows.step())
            leases.insert(rows.integer(0), {rows.integer(1), parse_date_lenient(rows.text(2)),
                                            parse_date_lenient(rows.text(3)),
                                            !rows.is_null(4) && rows.integer(4) != 0});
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
    // Cash received for a month of the year on or after the day rent had to go through a
    // bank; and payments of the year for months of earlier years.
    QHash<MonthKey, qint64> cash_after_bank_rule;
    {
        Statement rows(connection, "SELECT contract_id, payment_month, amount, payment_method, "
                                   "payment_date FROM payments ORDER BY id");
        while (rows.step()) {
            const qint64 contract = rows.integer(0);
            const std::optional<qint64> month = program_month(rows.utf8(1));
            const std::optional<QDate> paid_on = parse_date_lenient(rows.text(4));
            if (!month || !paid_on)
                continue;
            const int month_year = int(*month / 12);
            const qint64 cents = to_cents(rows.is_null(2) ? 0.0 : rows.real(2));
            if (month_year == year && !recognised_for_tax(*paid_on, rows.text(3)))
                cash_after_bank_rule[{contract, *month}] += cents;
            if (paid_on->year() == year && month_year < year && leases.contains(contract)) {
                const qint64 property = leases.value(contract).property_id;
                if (!holds(property))
                    continue;
                result.earlier_years.append(
                    {contract, property, rows.text(1), *paid_on, part(property, cents)});
            }
        }
        std::stable_sort(result.earlier_years.begin(), result.earlier_years.end(),
                         [](const EarlierYearRent& a, const EarlierYearRent& b) {
                             return a.paid_on < b.paid_on;
                         });
    }

    const QDate deadline = tax_return_deadline(year);
    qint64 gross = 0, unrecognised = 0, exempt = 0;
    for (const TaxYearRow& source : whole.rows) {
        if (source.kind != TaxYearRow::Kind::Contract || !holds(source.property_id))
            continue;
        const Lease lease = leases.value(source.contract_id);
        TaxReturnRow row;
        row.contract_id = source.contract_id;
        row.property_id = source.property_id;
        row.exemption = lease.exemption;
        qint64 unrecognised_whole = 0, exempt_whole = 0;
        QVector<UncollectedMonth> owing;
        ledger.walk(
            source.contract_id, QDate(source.from.year(), source.from.month(), 1),
            QDate(source.to.year(), source.to.month(), 1), [&](const LedgerMonth& month) {
                const qint64 rent = to_cents(month.charge.rent);
                const qint64 received = rent_part_of(to_cents(month.paid), month.charge);
                if (const auto cash =
                        cash_after_bank_rule.constFind({source.contract_id, month.number});
                    cash != cash_after_bank_rule.constEnd())
                    unrecognised_whole += std::min(received, rent_part_of(*cash, month.charge));
                if (lease.exemption && lease.start && is_exempt_month(*lease.start, month.month)) {
                    exempt_whole += rent;
                    ++row.exempt_months;
                }
                const qint64 uncollected = std::max<qint64>(rent - received, 0);
                if (uncollected <= 0)
                    return;
                UncollectedMonth item;
                item.month_text = month.month_text;
                item.cents = uncollected;
                for (const QDate& step : steps.value(source.contract_id))
                    if (step >= month.month && step <= deadline) {
                        item.court_document = step;
                        break;
                    }
                owing.append(item);
            });
        row.rent_due_cents = part(source.property_id, source.rent_due_cents);
        row.unrecognised_cents = part(source.property_id, unrecognised_whole);
        row.exempt_cents = part(source.property_id, exempt_whole);
        for (UncollectedMonth& item : owing) {
            item.cents = part(source.property_id, item.cents);
            if (!item.taxed())
                row.untaxed_uncollected_cents += item.cents;
        }
        row.uncollected = owing;
        if (lease.exemption && lease.start) {
            ExemptionFacts facts;
            facts.lease_start = *lease.start;
            facts.lease_end = lease.end;
            const Property property = properties.value(source.property_id);
            facts.area = property.area;
            facts.residential = property.residential;
            const QDate before = lease.start->addYears(-3);
            for (auto other = leases.cbegin(); other != leases.cend(); ++other)
                if (other.key() != source.contract_id && other->property_id == source.property_id &&
                    other->start && other->end && *other->start < *lease.start &&
                    *other->end >= before)
                    facts.let_in_previous_years = true;
            for (const auto& [from, to] : not_vacant.value(source.property_id))
                if (from < *lease.start && to >= before)
                    facts.let_in_previous_years = true;
            row.exemption_warnings = exemption_warnings(facts);
        }
        gross += row.gross_cents();
        unrecognised += row.unrecognised_cents;
        exempt += row.exempt_cents;
        result.rows.append(row);
    }
    result.estimate = estimate_tax(year, gross, gross - unrecognised, exempt);
    return result;
}

} // namespace core
