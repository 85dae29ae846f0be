/*
 * Writes a finished ImportPlan to the database inside one transaction and counts what was added,
 * skipped and refused. Properties and tenants go in first, then contracts, payments, owners and
 * shares, because later records need the ids given to earlier ones. A Ref in the plan holds either
 * a stored id or an index into one of the plan's lists, and resolve turns the index into the id
 * noted at the insert. The single commit comes after the last insert.
 */
#include "core/import/spreadsheet_import.h"

#include "base/i18n.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/sqlite.h"

namespace core::import {

// Refused rows are left out and the rest is written, unless all_or_nothing is set: then a single
// refused row throws before the database is opened.
ImportSummary commit_import(const ImportPlan& plan, bool all_or_nothing, TaskProgress* progress) {
    ImportSummary summary;
    for (const RecordKind kind : RECORD_KINDS) {
        const int k = int(kind);
        // The summary's arrays are indexed by the number of the kind.
        summary.skipped[k] = plan.count(kind, Outcome::Present);
        summary.refused[k] = plan.count(kind, Outcome::Refused);
    }
    const int refused = plan.count(Outcome::Refused);
    if (all_or_nothing && refused > 0)
        throw ImportError(tr_text("Δεν καταχωρήθηκε τίποτα: απορρίφθηκαν %1 γραμμές και "
                                  "επιλέχθηκε «Όλα ή τίποτα».")
                              .arg(refused));
    if (progress)
        progress->set_total(plan.properties.size() + plan.tenants.size() + plan.contracts.size() +
                            plan.payments.size() + plan.shares.size());
    // Advances by one for each row, but calls check() only at indexes 0, 1024, 2048 and so on,
    // starting anew with each list. Owners are not in the total above, and so their loop does not
    // call this.
    const auto step = [progress](qsizetype index) {
        if (!progress)
            return;
        if ((index & 1023) == 0)
            progress->check();
        progress->advance();
    };
    // Empty text, never SQL NULL, for the texts the forms write.
    const auto stored = [](const QString& text) { return text.isNull() ? QString("") : text; };

    // A database of an older layout may lack the tenants' company column.
    if (!plan.tenants.isEmpty())
        ensure_company_name_column();
    // The connection and its transaction come after the column check, because the tenant insert
    // below names company_name.
    Connection connection = get_connection();
    Transaction transaction(connection);
    // Entry i is the database id of plan.properties[i]. Every insert has to append exactly one id,
    // in order, or the contracts and shares that refer to index i would get another property.
    QVector<qint64> property_ids;
    {
        Statement insert(connection,
                         "INSERT INTO properties (code, property_type, address, floor, "
                         "square_meters, status, notes, energy_certificate_path, registry_code, "
                         "electricity_supply_number, kaek) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?)");
        for (qsizetype i = 0; i < plan.properties.size(); ++i) {
            step(i);
            const NewProperty& p = plan.properties[i];
            // One prepared statement serves all rows, so it is reset before the next values are
            // bound.
            insert.reset();
            // An area that was not given is bound as an empty QVariant, while missing texts go
            // through stored and become empty texts.
            insert.bind_all({p.code, p.property_type, p.address, stored(p.floor),
                             p.square_meters ? QVariant(*p.square_meters) : QVariant(), p.status,
                             stored(p.notes), stored(p.registry_code),
                             stored(p.electricity_supply_number), stored(p.kaek)});
            insert.run();
            // The id has to be read before the next insert on this connection replaces it.
            property_ids.append(connection.last_insert_id());
        }
    }
    QVector<qint64> tenant_ids;
    {
        Statement insert(connection,
                         "INSERT INTO tenants (full_name, company_name, tax_number, phone, email, "
                         "address, notes) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (qsizetype i = 0; i < plan.tenants.size(); ++i) {
            step(i);
            const NewTenant& t = plan.tenants[i];
            insert.reset();
            insert.bind_all({t.full_name, stored(t.company_name), stored(t.tax_number),
                             stored(t.phone), stored(t.email), stored(t.address), stored(t.notes)});
            insert.run();
            tenant_ids.append(connection.last_insert_id());
        }
    }
    // A positive id is a record that was already stored. Otherwise ref.file counts from 0 among
    // the new ones: {0, 2} gives the id of the third record inserted.
    const auto resolve = [](const Ref& ref, const QVector<qint64>& new_ids) {
        return ref.id > 0 ? ref.id : new_ids.at(ref.file);
    };
    QVector<qint64> contract_ids;
    {
        Statement insert(connection,
                         "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                         "monthly_rent, deposit, deposit_months, deposit_paid, "
                         "deposit_adjusts_with_rent, digital_duty_enabled, digital_duty_rate, "
                         "increase_type, increase_value, increase_frequency_months, "
                         "first_increase_date, notes, attachment_path, declaration_number, "
                         "declaration_date) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)");
        for (qsizetype i = 0; i < plan.contracts.size(); ++i) {
            step(i);
            const NewContract& c = plan.contracts[i];
            insert.reset();
            // The values follow the order of the columns. The amount c.deposit_paid is given
            // twice, for deposit and for deposit_paid, with the months between them. An empty
            // declaration date is bound as an empty QVariant, not as an empty text.
            insert.bind_all({resolve(c.property, property_ids), resolve(c.tenant, tenant_ids),
                             c.start_date, c.end_date, c.monthly_rent, c.deposit_paid,
                             c.deposit_months, c.deposit_paid, int(c.deposit_adjusts_with_rent),
                             int(c.digital_duty_enabled), c.digital_duty_rate, c.increase_type,
                             c.increase_value, c.increase_frequency_months,
                             stored(c.first_increase_date), stored(c.notes),
                             stored(c.declaration_number),
                             c.declaration_date.isEmpty() ? QVariant()
                                                          : QVariant(c.declaration_date)});
            insert.run();
            contract_ids.append(connection.last_insert_id());
        }
    }
    {
        Statement insert(connection, "INSERT INTO payments (contract_id, payment_month, "
                                     "payment_date, amount, payment_method, reference_number, "
                                     "notes) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (qsizetype i = 0; i < plan.payments.size(); ++i) {
            step(i);
            const NewPayment& p = plan.payments[i];
            insert.reset();
            // Positions count from 1 and follow the column list. Binding one by one builds no list
            // of values for each payment.
            insert.bind(1, resolve(p.contract, contract_ids));
            insert.bind(2, p.payment_month);
            insert.bind(3, p.payment_date);
            insert.bind(4, p.amount);
            insert.bind(5, stored(p.payment_method));
            insert.bind(6, stored(p.reference_number));
            insert.bind(7, stored(p.notes));
            insert.run();
        }
    }
    // New owners have to be written before the shares, which find them by their index in
    // plan.owners.
    QVector<qint64> owner_ids;
    {
        Statement insert(connection, "INSERT INTO owners (name, tax_number, address) "
                                     "VALUES (?, ?, '')");
        for (const NewOwner& owner : plan.owners) {
            insert.reset();
            insert.bind_all({owner.name, stored(owner.tax_number)});
            insert.run();
            owner_ids.append(connection.last_insert_id());
        }
    }
    {
        Statement insert(connection, "INSERT INTO property_owners (property_id, owner_id, share) "
                                     "VALUES (?, ?, ?)");
        for (qsizetype i = 0; i < plan.shares.size(); ++i) {
            // The step comes before the test below, so a property that needs no row still counts
            // towards the total.
            step(i);
            const NewShares& shares = plan.shares[i];
            // The first owner alone is the default and needs no row.
            if (shares.owners.size() == 1 && shares.owners.front().first.id == FIRST_OWNER_ID)
                continue;
            const qint64 property = resolve(shares.property, property_ids);
            // Rows already there for the property are removed first, so the new shares replace
            // them and do not add to them.
            connection.run("DELETE FROM property_owners WHERE property_id = ?", {property});
            for (const auto& [owner, share] : shares.owners) {
                insert.reset();
                insert.bind_all({property, resolve(owner, owner_ids), share});
                insert.run();
            }
        }
    }
    // The last check stands before the commit, while nothing has been made permanent yet.
    if (progress)
        progress->check();
    transaction.commit();
    summary.added[int(RecordKind::Properties)] = int(plan.properties.size());
    summary.added[int(RecordKind::Tenants)] = int(plan.tenants.size());
    summary.added[int(RecordKind::Contracts)] = int(plan.contracts.size());
    summary.added[int(RecordKind::Payments)] = int(plan.payments.size());
    // Shares are counted by rows of the file, as the other kinds are: one entry of plan.shares
    // holds all the owners of a property and may come from several rows.
    summary.added[int(RecordKind::OwnerShares)] = plan.count(RecordKind::OwnerShares, Outcome::New);
    return summary;
}

} // namespace core::import
