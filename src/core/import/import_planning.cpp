/*
 * Decides row by row what an import would do, without writing to the database. read_stored loads
 * what the database holds; the Planner compares each row with that and with the rows planned
 * before it, marks it New, Present or Refused, and collects the new records in an ImportPlan.
 * Kinds follow the order of RECORD_KINDS, because contracts look up properties and tenants, and
 * payments look up contracts. Owners' shares are only gathered on the way and decided in finish,
 * after the last row. plan_workbook and plan_sheet take sheets held in memory, while plan_file
 * streams its rows.
 */
#include "core/import/import_stages.h"

#include "core/tasks/task.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace core::import {

using namespace detail;

namespace {

// ---- What the database holds -------------------------------------------------------------

qint64 cents(double amount) {
    // Rounds because a double seldom holds cents exactly: 19.99 * 100.0 comes out just below 1999,
    // and cutting it off would give 1998.
    return qint64(std::llround(amount * 100.0));
}

// Property, tenant and start date identify a contract; end date and rent play no part. The letters
// keep a stored id apart from an index in the file: stored property 7, new tenant 0 and 1 January
// 2024 give "d7|f0|2460311".
QString contract_key(const Ref& property, const Ref& tenant, const QDate& start) {
    const auto ref = [](const Ref& r) {
        return r.id > 0 ? QStringLiteral("d%1").arg(r.id) : QStringLiteral("f%1").arg(r.file);
    };
    return ref(property) + "|" + ref(tenant) + "|" + QString::number(start.toJulianDay());
}

// A payment as duplicates are found: its contract, month, date and amount in cents. Kept as
// numbers, so 150,000 of them take a few megabytes.
struct PaymentKey {
    qint64 contract = 0; // a stored contract's id, or -(1 + its index among the file's new ones)
    qint64 month = 0;    // the month's first day as a Julian day
    qint64 day = 0;
    qint64 cents = 0;
    bool operator==(const PaymentKey&) const = default;
};

// QSet needs this beside operator==. Keys that compare equal must hash equal, so no field may be
// hashed that the comparison leaves out.
size_t qHash(const PaymentKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.contract, key.month, key.day, key.cents);
}

// New contracts take the negative numbers, so they cannot meet a stored id: index 0 gives -1 and
// index 4 gives -5. The amount is compared in whole cents, not as a double.
PaymentKey payment_key(const Ref& contract, const QDate& month, const QDate& date, double amount) {
    return {contract.id > 0 ? contract.id : -1 - qint64(contract.file), month.toJulianDay(),
            date.toJulianDay(), cents(amount)};
}

// A snapshot of the database taken before planning, arranged for lookup. Tenants and owners are
// kept as lists by name because several may share one; a reference by such a name is refused, not
// guessed.
struct Stored {
    QHash<QString, qint64> property_by_code;
    QHash<QString, QList<qint64>> tenants_by_tax;
    QHash<QString, QList<qint64>> tenants_by_name;
    // Lets a payment name a stored contract by its number alone.
    QSet<qint64> contract_ids;
    QHash<QString, qint64> contract_by_key;
    QSet<PaymentKey> payments;
    // Where several owners share a tax number, the one with the lowest id is kept.
    QHash<QString, qint64> owner_by_tax;
    QHash<QString, QList<qint64>> owners_by_name;
    // Stored shares by property, (owner, share) by owner id.
    QHash<qint64, QVector<QPair<qint64, int>>> shares;
};

// All queries run inside one transaction, so the tables are read as they stood at one moment. Each
// block ends its statement before the next one starts.
Stored read_stored() {
    Stored stored;
    Connection connection = get_connection();
    Transaction transaction(connection);
    {
        Statement rows(connection, "SELECT id, code FROM properties");
        // Codes are trimmed but not folded, so upper and lower case count as different codes.
        while (rows.step())
            stored.property_by_code.insert(rows.text(1).trimmed(), rows.integer(0));
    }
    {
        // The order by id matters: tenant_ref takes the first entry for a tax number, which is
        // thus the oldest id.
        Statement rows(connection, "SELECT id, tax_number, full_name FROM tenants ORDER BY id");
        while (rows.step()) {
            const QString tax = rows.text(1).trimmed();
            if (!tax.isEmpty())
                stored.tenants_by_tax[tax].append(rows.integer(0));
            stored.tenants_by_name[folded(rows.text(2))].append(rows.integer(0));
        }
    }
    {
        Statement rows(connection, "SELECT id, property_id, tenant_id, start_date FROM contracts");
        while (rows.step()) {
            stored.contract_ids.insert(rows.integer(0));
            // A contract whose start date cannot be read gets no key; a payment can still name it
            // by its number.
            const std::optional<QDate> start = parse_date_lenient(rows.text(3));
            if (start)
                stored.contract_by_key.insert(
                    contract_key({rows.integer(1), -1}, {rows.integer(2), -1}, *start),
                    rows.integer(0));
        }
    }
    {
        Statement rows(connection, "SELECT contract_id, payment_month, payment_date, amount "
                                   "FROM payments");
        while (rows.step()) {
            const std::optional<QDate> month = parse_month(rows.text(1));
            const std::optional<QDate> date = parse_date_lenient(rows.text(2));
            // Without a readable month and date there is no key to compare, so such a stored
            // payment never marks a row of the file as present.
            if (!month || !date)
                continue;
            stored.payments.insert(payment_key({rows.integer(0), -1}, *month, *date, rows.real(3)));
        }
    }
    {
        Statement rows(connection, "SELECT id, name, tax_number FROM owners ORDER BY id");
        while (rows.step()) {
            const QString tax = rows.is_null(2) ? QString() : rows.text(2).trimmed();
            if (!tax.isEmpty() && !stored.owner_by_tax.contains(tax))
                stored.owner_by_tax.insert(tax, rows.integer(0));
            const QString name = rows.text(1).trimmed();
            if (!name.isEmpty())
                stored.owners_by_name[folded(name)].append(rows.integer(0));
        }
    }
    {
        // The order by owner makes each list comparable with the sorted list that decide_shares
        // builds.
        Statement rows(connection, "SELECT property_id, owner_id, share FROM property_owners "
                                   "ORDER BY property_id, owner_id");
        while (rows.step())
            stored.shares[rows.integer(0)].append({rows.integer(1), int(rows.integer(2))});
    }
    return stored;
}

// ---- Planning ----------------------------------------------------------------------------

struct SheetPart {
    // Not owned: the sheet has to live until the planner's run is over.
    const Sheet* sheet;
    Layout layout;
};

// Where a refused row of the file stood, for rows that name it.
struct RefusedAt {
    QString sheet;
    int row = 0;
};

// Plans one import, and serves for one plan. Use it either through run, which does everything, or
// by calling plan_row for each row in the order of the kinds and then finish once. The plan_
// functions signal a bad row by throwing Refusal, which plan_row turns into a refused outcome, so
// one bad row does not stop the others. The plan is filled through a reference and has to outlive
// the planner.
class Planner {
public:
    Planner(ImportPlan& plan, TaskProgress* progress) : m_plan(plan), m_progress(progress) {
        // The database is read once, here; changes made to it while rows are being planned are not
        // seen.
        m_stored = read_stored();
    }

    // Sheets held whole.
    void run(const QVector<SheetPart>& parts) {
        qint64 total = 0;
        // Only rows below the heading row count: 10 rows with the headings at index 2 leave 10 - 2
        // - 1 = 7.
        for (const SheetPart& part : parts)
            total += part.sheet->rows.size() - part.layout.heading_row - 1;
        // The rows follow what reading the file has already counted.
        if (m_progress)
            m_progress->set_total(m_progress->done() + total);
        // The kinds form the outer loop, so the order of the sheets in the workbook does not
        // matter: contracts standing on the first sheet still wait for the properties on the last.
        for (const RecordKind kind : RECORD_KINDS)
            for (const SheetPart& part : parts)
                if (part.layout.kind == kind)
                    for (int r = part.layout.heading_row + 1; r < part.sheet->rows.size(); ++r) {
                        plan_row(part.layout, part.sheet->name, part.sheet->rows[r]);
                        if (m_progress)
                            m_progress->advance();
                    }
        finish();
    }

    // One data row of a sheet laid out as `layout`; rows of the kinds named by others
    // (properties, tenants, contracts) come before the rows that name them.
    void plan_row(const Layout& layout, const QString& sheet, const SheetRow& row) {
        // Calls check() at every 1024th row, counted over all sheets.
        if (m_progress && (++m_planned & 1023) == 0)
            m_progress->check();
        RowReader reader(layout, row);
        RowOutcome outcome;
        outcome.kind = layout.kind;
        outcome.sheet = sheet;
        outcome.row = row.number;
        try {
            switch (layout.kind) {
            case RecordKind::Properties:
                // The description is made before planning, so the row can still be named when
                // plan_property throws. The same holds for the other kinds.
                outcome.record = describe(reader, {P_CODE, P_ADDRESS});
                outcome.outcome = plan_property(reader, outcome);
                break;
            case RecordKind::Tenants:
                outcome.record = describe(reader, {T_NAME, T_TAX});
                outcome.outcome = plan_tenant(reader, outcome);
                break;
            case RecordKind::Contracts:
                outcome.record =
                    describe(reader, {C_NUMBER, C_PROPERTY, C_TENANT_TAX, C_TENANT_NAME, C_START},
                             {C_START});
                outcome.outcome = plan_contract(reader, outcome);
                break;
            case RecordKind::Payments:
                outcome.record = describe(
                    reader, {Y_NUMBER, Y_PROPERTY, Y_TENANT_NAME, Y_MONTH, Y_DATE, Y_AMOUNT},
                    {Y_DATE}, {Y_MONTH});
                outcome.outcome = plan_payment(reader, outcome);
                break;
            case RecordKind::OwnerShares:
                outcome.record =
                    describe(reader, {S_PROPERTY, S_OWNER_TAX, S_OWNER_NAME, S_SHARE});
                // The entry is added before it is filled: when plan_share throws halfway, the row
                // keeps its place and whatever was read so far, above all its property key, which
                // finish groups by.
                m_pending_shares.append(PendingShare{});
                plan_share(reader, m_pending_shares.back());
                break;
            }
        } catch (const Refusal& refusal) {
            outcome.outcome = Outcome::Refused;
            // The heading as the file writes it is preferred; when the file lacks that column, the
            // program's own name for the field is shown.
            outcome.column = layout.headings.value(refusal.field);
            if (outcome.column.isEmpty())
                outcome.column =
                    tr_text(QString::fromUtf8(kind_fields(layout.kind)[refusal.field].greek));
            outcome.reason = refusal.reason;
        }
        // What the preview shows of a row is a line: texts from the file (a heading, a value
        // in a reason) are cut to a length a line can show.
        outcome.record = shortened(outcome.record);
        outcome.column = shortened(outcome.column);
        outcome.reason = shortened(outcome.reason, 4 * PREVIEW_CHARS);
        // Rows that are present or refused count as well, because the plan keeps an outcome for
        // each of them.
        keep(16 + outcome.record.size() + outcome.column.size() + outcome.reason.size());
        // A share is decided with the other shares of its property, once all are read.
        if (layout.kind == RecordKind::OwnerShares)
            m_pending_shares.back().outcome = outcome;
        else
            m_plan.rows.append(outcome);
    }

    // Decides the owners' shares read so far, property by property, and adds their rows to
    // the plan in file order. Called once every row has been read.
    void finish() {
        // A QHash has no fixed order, so the keys are also listed as they first appear. This makes
        // the order of new shares and new owners in the plan follow the file.
        QVector<QString> order;
        QHash<QString, QVector<int>> groups;
        for (int i = 0; i < m_pending_shares.size(); ++i) {
            const PendingShare& pending = m_pending_shares[i];
            // A row refused before its property was known belongs to no group; it keeps its own
            // reason and does not affect other rows.
            if (pending.property_key.isEmpty())
                continue;
            if (!groups.contains(pending.property_key))
                order.append(pending.property_key);
            groups[pending.property_key].append(i);
        }
        for (const QString& key : order)
            decide_shares(groups.value(key));
        // The outcomes are copied only now, because deciding a group can change the outcome of any
        // of its rows.
        for (const PendingShare& pending : m_pending_shares)
            m_plan.rows.append(pending.outcome);
        m_pending_shares.clear();
    }

private:
    // What a row is about, from the cells it has (an error cell shows as its code).
    static QString describe(const RowReader& reader, std::initializer_list<int> fields,
                            std::initializer_list<int> dates = {},
                            std::initializer_list<int> months = {}) {
        QStringList parts;
        for (const int field : fields) {
            // Each field has its own try, so one unreadable cell shows as "#?" while the others
            // still appear.
            try {
                QString value = reader.text(field);
                // A date the workbook keeps as a serial number shows as the date it is.
                if (std::find(dates.begin(), dates.end(), field) != dates.end()) {
                    // Only number cells are converted; a date written as text is shown as the file
                    // has it. The cell can be null, which the next line tests.
                    const Cell* cell = reader.cell(field);
                    if (cell && cell->kind == Cell::Kind::Number)
                        if (const std::optional<QDate> date = reader.date(field))
                            value = date_text(*date);
                }
                // A month the workbook keeps as a date shows as "MM/YYYY".
                if (std::find(months.begin(), months.end(), field) != months.end()) {
                    const Cell* cell = reader.cell(field);
                    if (cell && cell->kind == Cell::Kind::Number)
                        value = reader.month(field);
                }
                if (!value.isEmpty())
                    parts << value;
            } catch (const Refusal&) {
                parts << QStringLiteral("#?");
            }
        }
        return parts.join(QStringLiteral(" · "));
    }

    // One row of owners' shares as read, waiting for the others of its property.
    struct PendingShare {
        RowOutcome outcome;
        QString property_key; // empty when the row was refused before its property was known
        // Either a stored property or one the file adds, as property_ref returns it.
        Ref property;
        QString property_code;
        qint64 owner_id = 0;  // a stored owner, or 0 for one the import adds
        QString owner_key;    // who the owner is, for finding the same owner twice
        QString owner_name, owner_tax;
        // In the unit of WHOLE_SHARE, which stands for 100,00 %, so shares are added as whole
        // numbers.
        int share = 0;
    };

    // Fills pending step by step and returns no outcome, since a share alone cannot be judged. The
    // property comes first: a refusal after that point leaves the key set, and decide_shares then
    // refuses the property's other rows too.
    void plan_share(const RowReader& reader, PendingShare& pending) {
        const QString code = reader.required_text(S_PROPERTY);
        pending.property = property_ref(reader, S_PROPERTY);
        pending.property_code = code;
        pending.property_key = pending.property.id > 0
                                   ? QStringLiteral("d%1").arg(pending.property.id)
                                   : QStringLiteral("f%1").arg(pending.property.file);
        // A number cell showing 12345678 becomes "012345678" below; a text cell stays as written,
        // whatever its length.
        QString tax = reader.text(S_OWNER_TAX);
        // A tax number the workbook keeps as a number has lost its leading zeros.
        if (const Cell* cell = reader.cell(S_OWNER_TAX);
            cell && cell->kind == Cell::Kind::Number && tax.size() < 9 &&
            std::all_of(tax.begin(), tax.end(), [](QChar c) { return c.isDigit(); }))
            tax = tax.rightJustified(9, QLatin1Char('0'));
        const QString name = reader.text(S_OWNER_NAME);
        if (tax.isEmpty() && name.isEmpty())
            throw Refusal{S_OWNER_NAME, tr_text("Γράψε το ΑΦΜ ή το ονοματεπώνυμο του "
                                                "ιδιοκτήτη.")};
        pending.owner_tax = tax;
        pending.owner_name = name;
        // A tax number, when given, decides alone: the name is not compared with the stored one
        // and is needed only for an owner who is not stored yet.
        if (!tax.isEmpty()) {
            if (const auto stored = m_stored.owner_by_tax.constFind(tax);
                stored != m_stored.owner_by_tax.cend())
                pending.owner_id = *stored;
            else if (name.isEmpty())
                throw Refusal{S_OWNER_NAME, tr_text("Δεν υπάρχει ιδιοκτήτης με ΑΦΜ %1· γράψε και "
                                                    "το ονοματεπώνυμό του.")
                                                .arg(tax)};
            // The letters tell the keys apart: "d" for a stored owner, "t" for a new one by tax
            // number, "n" for a new one by name. A stored owner gets the same "d" key whichever
            // way the row names him, so writing him twice is noticed.
            pending.owner_key = pending.owner_id ? QStringLiteral("d%1").arg(pending.owner_id)
                                                 : QStringLiteral("t") + tax;
        } else {
            // Names are compared folded, so case and accents do not count. Two stored owners of
            // one name cannot be told apart, and the row has to give the tax number.
            const QList<qint64> stored = m_stored.owners_by_name.value(folded(name));
            if (stored.size() > 1)
                throw Refusal{S_OWNER_NAME, tr_text("Περισσότεροι από ένας ιδιοκτήτες λέγονται "
                                                    "%1· γράψε το ΑΦΜ.")
                                                .arg(name)};
            if (!stored.isEmpty())
                pending.owner_id = stored.first();
            pending.owner_key = pending.owner_id ? QStringLiteral("d%1").arg(pending.owner_id)
                                                 : QStringLiteral("n") + folded(name);
        }
        const QString written = reader.text(S_SHARE);
        const std::optional<int> share = parse_share(written);
        if (!share)
            throw Refusal{S_SHARE, tr_text("Το ποσοστό πρέπει να είναι από 0,01 έως 100 με έως "
                                           "δύο δεκαδικά: %1")
                                       .arg(written)};
        pending.share = *share;
        keep(kept(pending.owner_key, pending.owner_name, pending.owner_tax,
                  pending.property_code));
    }

    // The rows of one property's shares: refused together when one of them is, when an owner
    // is written twice or when they do not add up to 100,00 %; skipped when the property
    // already has exactly these shares; refused when it has others.
    void decide_shares(const QVector<int>& rows) {
        // Rows that were already refused keep their own reason; the others get the common one. So
        // the user sees both the real cause and the rows that fell with it.
        const auto refuse_all = [&](const QString& reason) {
            for (const int i : rows) {
                RowOutcome& outcome = m_pending_shares[i].outcome;
                if (outcome.outcome == Outcome::Refused)
                    continue;
                outcome.outcome = Outcome::Refused;
                outcome.column = tr_text("Ποσοστό ιδιοκτησίας (%)");
                outcome.reason = shortened(reason, 4 * PREVIEW_CHARS);
            }
        };
        // A group has at least one row, as finish creates it by appending one. The reference stays
        // valid because nothing below adds to or removes from m_pending_shares.
        const PendingShare& first = m_pending_shares[rows.first()];
        const QString code = first.property_code;
        // This test has to come before the sum: a refused row may have no share read, and the
        // total would then be wrong for a misleading reason.
        for (const int i : rows) {
            const RowOutcome& outcome = m_pending_shares[i].outcome;
            if (outcome.outcome == Outcome::Refused) {
                refuse_all(tr_text("Μια άλλη γραμμή του ακινήτου %1 απορρίφθηκε (%2, γραμμή %3).")
                               .arg(code, outcome.sheet)
                               .arg(outcome.row));
                return;
            }
        }
        // Compared by owner_key, so the same stored owner given once by tax number and once by
        // name is found here.
        QSet<QString> owners;
        qint64 sum = 0;
        for (const int i : rows) {
            const PendingShare& pending = m_pending_shares[i];
            if (owners.contains(pending.owner_key)) {
                refuse_all(tr_text("Ο ιδιοκτήτης %1 γράφεται δύο φορές για το ακίνητο %2.")
                               .arg(pending.owner_tax.isEmpty() ? pending.owner_name
                                                                : pending.owner_tax,
                                    code));
                return;
            }
            owners.insert(pending.owner_key);
            sum += pending.share;
        }
        // The sum must match exactly, with no tolerance: 33,33 three times makes 99,99 and is
        // refused, while 33,33, 33,33 and 33,34 pass.
        if (sum != WHOLE_SHARE) {
            // The sum is capped at 999999 for the message only, which keeps the cast to int within
            // range.
            refuse_all(tr_text("Τα ποσοστά του ακινήτου %1 αθροίζουν %2 αντί για 100,00 %.")
                           .arg(code, share_text(int(std::min<qint64>(sum, 999999)))));
            return;
        }
        // Only a stored property can already have shares; one that the file adds goes straight to
        // the new shares below.
        if (first.property.id > 0) {
            QVector<QPair<qint64, int>> stored = m_stored.shares.value(first.property.id);
            const bool own = !stored.isEmpty();
            // A property without rows belongs wholly to the first owner, so a file that says just
            // that is marked present and not new.
            if (!own)
                stored = {{FIRST_OWNER_ID, WHOLE_SHARE}};
            QVector<QPair<qint64, int>> written;
            bool all_stored = true;
            for (const int i : rows) {
                // An owner the import would add has id 0 and cannot be among the stored ones.
                all_stored = all_stored && m_pending_shares[i].owner_id > 0;
                written.append({m_pending_shares[i].owner_id, m_pending_shares[i].share});
            }
            // Sorted by owner id, as read_stored delivers the stored list, since the comparison of
            // the two goes entry by entry.
            std::sort(written.begin(), written.end());
            if (all_stored && written == stored) {
                for (const int i : rows)
                    m_pending_shares[i].outcome.outcome = Outcome::Present;
                return;
            }
            // Shares that were entered before are not overwritten by an import. A property still
            // on the default passes and gets its first shares.
            if (own) {
                refuse_all(tr_text("Το ακίνητο %1 έχει ήδη άλλα ποσοστά ιδιοκτητών· άλλαξέ τα "
                                   "στο παράθυρο Στοιχεία Ε2 του ακινήτου.")
                               .arg(code));
                return;
            }
        }
        NewShares shares;
        shares.property = first.property;
        for (const int i : rows) {
            const PendingShare& pending = m_pending_shares[i];
            Ref owner{pending.owner_id, -1};
            if (pending.owner_id == 0) {
                // An owner new to the database is added once, however many properties name him:
                // the second property finds his index here and refers to the same entry of
                // m_plan.owners.
                const auto known = m_new_owners.constFind(pending.owner_key);
                if (known != m_new_owners.cend()) {
                    owner.file = *known;
                } else {
                    // The size before the append is the index that the new owner will have.
                    owner.file = int(m_plan.owners.size());
                    m_new_owners.insert(pending.owner_key, owner.file);
                    m_plan.owners.append({pending.owner_name, pending.owner_tax});
                }
            }
            shares.owners.append({owner, pending.share});
        }
        m_plan.shares.append(std::move(shares));
    }

    // Names the sheet and row of the record that failed, so the user corrects that row and not the
    // one referring to it.
    [[noreturn]] static void refused_reference(int field, const RefusedAt& at) {
        throw Refusal{field, tr_text("Η εγγραφή στην οποία αναφέρεται απορρίφθηκε (%1, γραμμή "
                                     "%2).")
                                 .arg(at.sheet)
                                 .arg(at.row)};
    }

    void note_refused(QHash<QString, RefusedAt>& refused, const QString& key,
                      const RowOutcome& outcome) {
        // The first refusal of a key is kept, and an empty key, from a row refused before it could
        // be read, is ignored.
        if (!key.isEmpty() && !refused.contains(key))
            refused.insert(key, {outcome.sheet, outcome.row});
    }

    // The whole row is checked before duplicates are looked for, so a row with a known code but a
    // bad value is refused, not marked present. The code is declared outside the try because the
    // handler needs it.
    Outcome plan_property(const RowReader& reader, const RowOutcome& outcome) {
        QString code;
        try {
            code = reader.required_text(P_CODE);
            NewProperty property;
            property.code = code;
            // The empty default makes a missing type detectable on the next line, whereas a
            // missing status simply becomes "available".
            property.property_type = reader.code(P_TYPE, property_types(), QString());
            if (property.property_type.isEmpty())
                throw Refusal{P_TYPE, tr_text("Λείπει η τιμή.")};
            property.registry_code = reader.text(P_REGISTRY);
            property.address = reader.required_text(P_ADDRESS);
            property.floor = reader.text(P_FLOOR);
            // As the properties form reads it: "1.200" and "1,2" are both 1,2 m².
            property.square_meters = reader.decimal(P_AREA, NumberRule::DecimalComma);
            if (property.square_meters && *property.square_meters <= 0)
                throw Refusal{P_AREA, tr_text("Η τιμή πρέπει να είναι θετική.")};
            property.status = reader.code(P_STATUS, property_statuses(), "available");
            property.notes = reader.text(P_NOTES);
            property.electricity_supply_number = reader.text(P_SUPPLY);
            property.kaek = reader.text(P_KAEK);
            // A code repeated within the file counts as present too: the first row wins and later
            // ones are skipped.
            if (m_stored.property_by_code.contains(code) || m_file_properties.contains(code))
                return Outcome::Present;
            m_file_properties.insert(code, int(m_plan.properties.size()));
            // Counted before the move below, which may leave the texts empty.
            keep(kept(property.code, property.property_type, property.address, property.floor,
                      property.status, property.notes, property.registry_code,
                      property.electricity_supply_number, property.kaek));
            m_plan.properties.append(std::move(property));
            return Outcome::New;
        } catch (const Refusal&) {
            // When an earlier row with this code was accepted, rows naming the code can use that
            // one, so the refusal is not noted.
            if (!m_file_properties.contains(code))
                note_refused(m_refused_properties, code, outcome);
            throw;
        }
    }

    static QString tenant_name_key(const QString& name) { return folded(name); }

    // Works as plan_property does, with the tax number as the identity when there is one and the
    // folded name otherwise. The tax number is read first, so a row refused for a missing name can
    // still be noted under it.
    Outcome plan_tenant(const RowReader& reader, const RowOutcome& outcome) {
        QString name;
        QString tax;
        try {
            tax = reader.text(T_TAX);
            name = reader.required_text(T_NAME);
            NewTenant tenant;
            tenant.full_name = name;
            tenant.company_name = reader.text(T_COMPANY);
            tenant.tax_number = tax;
            tenant.phone = reader.text(T_PHONE);
            tenant.email = reader.text(T_EMAIL);
            if (!tenant.email.isEmpty() && !tenant.email.contains('@'))
                throw Refusal{T_EMAIL, tr_text("Το email πρέπει να περιέχει «@».")};
            tenant.address = reader.text(T_ADDRESS);
            tenant.notes = reader.text(T_NOTES);
            // Two rows with one name but different tax numbers are two tenants. Without a tax
            // number, a name already used by a stored tenant, or by a new one of the file, makes
            // the row present.
            const bool present = tax.isEmpty()
                                     ? (m_stored.tenants_by_name.contains(tenant_name_key(name)) ||
                                        m_file_tenants_by_name.contains(tenant_name_key(name)))
                                     : (m_stored.tenants_by_tax.contains(tax) ||
                                        m_file_tenants_by_tax.contains(tax));
            if (present)
                return Outcome::Present;
            const int index = int(m_plan.tenants.size());
            if (!tax.isEmpty())
                m_file_tenants_by_tax.insert(tax, index);
            // Tenants with a tax number are listed by name as well, so that a contract may name
            // them either way.
            m_file_tenants_by_name[tenant_name_key(name)].append(index);
            keep(kept(tenant.full_name, tenant.company_name, tenant.tax_number, tenant.phone,
                      tenant.email, tenant.address, tenant.notes));
            m_plan.tenants.append(std::move(tenant));
            return Outcome::New;
        } catch (const Refusal&) {
            // Noted under both keys when both are known, because a contract may refer to the
            // tenant by tax number or by name.
            note_refused(m_refused_tenants, tax.isEmpty() ? tenant_name_key(name) : tax, outcome);
            if (!tax.isEmpty() && !name.isEmpty())
                note_refused(m_refused_tenants, tenant_name_key(name), outcome);
            throw;
        }
    }

    // Looks among the file's new properties, then the stored ones, then the refused ones. The
    // stored ones come before the refused: a faulty row for a property the database already has
    // does not block the contracts that name it.
    Ref property_ref(const RowReader& reader, int field) const {
        const QString code = reader.required_text(field);
        if (const auto file = m_file_properties.constFind(code); file != m_file_properties.cend())
            return {0, *file};
        if (const auto db = m_stored.property_by_code.constFind(code);
            db != m_stored.property_by_code.cend())
            return {*db, -1};
        if (const auto refused = m_refused_properties.constFind(code);
            refused != m_refused_properties.cend())
            refused_reference(field, *refused);
        throw Refusal{
            field,
            tr_text("Δεν υπάρχει ακίνητο με κωδικό %1 ούτε στο αρχείο ούτε στη βάση.").arg(code)};
    }

    // A tax number, when written, decides alone, and failing to find it refuses the row without
    // trying the name. The name is used only when the tax number is empty.
    Ref tenant_ref(const RowReader& reader, int tax_field, int name_field) const {
        const QString tax = reader.text(tax_field);
        if (!tax.isEmpty()) {
            if (const auto file = m_file_tenants_by_tax.constFind(tax);
                file != m_file_tenants_by_tax.cend())
                return {0, *file};
            // Several stored tenants may carry the same number; the first is the one with the
            // lowest id.
            if (const auto db = m_stored.tenants_by_tax.constFind(tax);
                db != m_stored.tenants_by_tax.cend())
                return {db->first(), -1};
            if (const auto refused = m_refused_tenants.constFind(tax);
                refused != m_refused_tenants.cend())
                refused_reference(tax_field, *refused);
            throw Refusal{tax_field, tr_text("Δεν υπάρχει ενοικιαστής %1 ούτε στο αρχείο ούτε "
                                             "στη βάση.")
                                         .arg(tax)};
        }
        const QString name = reader.text(name_field);
        if (name.isEmpty())
            throw Refusal{name_field, tr_text("Λείπει η τιμή.")};
        const QString key = tenant_name_key(name);
        const QList<int> in_file = m_file_tenants_by_name.value(key);
        const QList<qint64> in_database = m_stored.tenants_by_name.value(key);
        // New and stored tenants of the name are counted together. A tenant row found present is
        // not added to the file's list, so the same person is not counted twice.
        if (in_file.size() + in_database.size() > 1)
            throw Refusal{name_field, tr_text("Περισσότεροι από ένας ενοικιαστές λέγονται %1· "
                                              "γράψε το ΑΦΜ.")
                                          .arg(name)};
        if (!in_file.isEmpty())
            return {0, in_file.first()};
        if (!in_database.isEmpty())
            return {in_database.first(), -1};
        if (const auto refused = m_refused_tenants.constFind(key);
            refused != m_refused_tenants.cend())
            refused_reference(name_field, *refused);
        throw Refusal{
            name_field,
            tr_text("Δεν υπάρχει ενοικιαστής %1 ούτε στο αρχείο ούτε στη βάση.").arg(name)};
    }

    // Refusals pass down the chain: a refused property or tenant refuses the contract, whose
    // number is then noted so that its payments are refused with a pointer to this row.
    Outcome plan_contract(const RowReader& reader, const RowOutcome& outcome) {
        // The contract's number as the file writes it ("12", "2019-01"): what the file's
        // payments name it by.
        QString number;
        try {
            number = reader.text(C_NUMBER);
            NewContract contract;
            contract.property = property_ref(reader, C_PROPERTY);
            contract.tenant = tenant_ref(reader, C_TENANT_TAX, C_TENANT_NAME);
            const QDate start = reader.required_date(C_START);
            const QDate end = reader.required_date(C_END);
            // A contract ending on the day it starts is refused as well.
            if (end <= start)
                throw Refusal{C_END, tr_text("Η ημερομηνία λήξης πρέπει να είναι μετά την "
                                             "έναρξη.")};
            contract.start_date = date_text(start);
            contract.end_date = date_text(end);
            const std::optional<double> rent = reader.money(C_RENT, NumberRule::Localized);
            if (!rent)
                throw Refusal{C_RENT, tr_text("Λείπει η τιμή.")};
            if (*rent <= 0)
                throw Refusal{C_RENT, tr_text("Η τιμή πρέπει να είναι θετική.")};
            contract.monthly_rent = *rent;
            // An empty cell means no deposit months, and further down no deposit paid.
            contract.deposit_months = reader.whole(C_DEPOSIT_MONTHS).value_or(0);
            if (contract.deposit_months < 0)
                throw Refusal{C_DEPOSIT_MONTHS, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            contract.deposit_paid = reader.money(C_DEPOSIT_PAID, NumberRule::Localized).value_or(0);
            if (contract.deposit_paid < 0)
                throw Refusal{C_DEPOSIT_PAID, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            contract.deposit_adjusts_with_rent = reader.flag(C_ADJUSTS);
            contract.digital_duty_enabled = reader.flag(C_DUTY);
            // An empty cell gives 3.6 whether or not the duty is switched on.
            contract.digital_duty_rate = reader.decimal(C_DUTY_RATE).value_or(3.6);
            if (contract.digital_duty_rate < 0)
                throw Refusal{C_DUTY_RATE, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            const QString kind = reader.code(C_INCREASE_TYPE, increase_kinds(), "none");
            if (kind == "scheduled")
                throw Refusal{C_INCREASE_TYPE,
                              tr_text("Τα προσυμφωνημένα ποσά ανά έτος δεν εισάγονται από "
                                      "αρχείο· καταχώρησε αυτό το συμφωνητικό στη σελίδα "
                                      "Συμφωνητικά.")};
            // The cells for value, frequency and first date are read only for these two kinds; for
            // "none" they are not looked at, so whatever they hold cannot refuse the row.
            if (kind == "percentage" || kind == "fixed_amount") {
                // A fixed increase is money, two decimals at most; a percentage is not.
                const std::optional<double> value =
                    kind == "fixed_amount"
                        ? reader.money(C_INCREASE_VALUE, NumberRule::DecimalComma)
                        : reader.decimal(C_INCREASE_VALUE, NumberRule::DecimalComma);
                if (!value)
                    throw Refusal{C_INCREASE_VALUE, tr_text("Λείπει η τιμή.")};
                if (*value <= 0)
                    throw Refusal{C_INCREASE_VALUE, tr_text("Η τιμή πρέπει να είναι θετική.")};
                // Without a frequency the increase comes every 12 months; a written zero or
                // negative number is refused.
                const int frequency = reader.whole(C_FREQUENCY).value_or(12);
                if (frequency <= 0)
                    throw Refusal{C_FREQUENCY, tr_text("Η τιμή πρέπει να είναι θετική.")};
                const std::optional<QDate> first = reader.date(C_FIRST_INCREASE);
                contract.increase_type = kind == "percentage" ? "percentage" : "fixed";
                contract.increase_value = *value;
                contract.increase_frequency_months = frequency;
                // Without a date the first increase falls one year after the start, whatever the
                // frequency: a start on 1 March 2024 gives 1 March 2025.
                contract.first_increase_date = date_text(first ? *first : add_years(start, 1));
            } else {
                contract.increase_type = "none";
                contract.first_increase_date = QString("");
            }
            contract.notes = reader.text(C_NOTES);
            contract.declaration_number = reader.text(C_DECLARATION_NUMBER);
            if (const std::optional<QDate> declared = reader.date(C_DECLARATION_DATE))
                contract.declaration_date = date_text(*declared);

            const QString key = contract_key(contract.property, contract.tenant, start);
            // Left at its defaults it means nothing was found: the test below takes a positive id
            // or an index from 0 up as a hit.
            Ref found;
            if (const auto file = m_file_contracts.constFind(key); file != m_file_contracts.cend())
                found = {0, *file};
            else if (const auto db = m_stored.contract_by_key.constFind(key);
                     db != m_stored.contract_by_key.cend())
                found = {*db, -1};
            if (found.id > 0 || found.file >= 0) {
                // A skipped contract still registers its number, so that payments naming it reach
                // the right record. If the file's contract "12" is stored under id 40, its
                // payments go to 40 and not to whatever the database holds as 12.
                if (!number.isEmpty())
                    m_file_contract_numbers.insert(number, found);
                return Outcome::Present;
            }
            const int index = int(m_plan.contracts.size());
            m_file_contracts.insert(key, index);
            if (!number.isEmpty())
                m_file_contract_numbers.insert(number, {0, index});
            keep(kept(contract.start_date, contract.end_date, contract.increase_type,
                      contract.first_increase_date, contract.notes, contract.declaration_number,
                      contract.declaration_date));
            m_plan.contracts.append(std::move(contract));
            return Outcome::New;
        } catch (const Refusal&) {
            // Not noted when an earlier row with this number was accepted, since payments then
            // belong to that one.
            if (!number.isEmpty() && !m_file_contract_numbers.contains(number))
                m_refused_contract_numbers.insert(number, {outcome.sheet, outcome.row});
            throw;
        }
    }

    Ref contract_ref(const RowReader& reader) const {
        // A number names a contract of the file by its text, else a stored one by its number.
        if (const QString number = reader.text(Y_NUMBER); !number.isEmpty()) {
            // The order of the three lookups matters. The file's own numbers come first, then its
            // refused ones, and only then the ids of the database: a payment for the file's
            // refused contract "12" must not land on an unrelated stored contract with id 12.
            if (const auto file = m_file_contract_numbers.constFind(number);
                file != m_file_contract_numbers.cend())
                return *file;
            if (const auto refused = m_refused_contract_numbers.constFind(number);
                refused != m_refused_contract_numbers.cend())
                refused_reference(Y_NUMBER, *refused);
            if (const std::optional<int> id = parse_whole_number(number);
                id && m_stored.contract_ids.contains(*id))
                return {*id, -1};
            throw Refusal{Y_NUMBER, tr_text("Δεν υπάρχει συμφωνητικό με αριθμό %1 ούτε στο "
                                            "αρχείο ούτε στη βάση.")
                                        .arg(number)};
        }
        // Without a number, the property, the tenant and the start date are all needed, as
        // together they form the contract's key.
        const Ref property = property_ref(reader, Y_PROPERTY);
        const Ref tenant = tenant_ref(reader, Y_TENANT_TAX, Y_TENANT_NAME);
        const QDate start = reader.required_date(Y_CONTRACT_START);
        const QString key = contract_key(property, tenant, start);
        if (const auto file = m_file_contracts.constFind(key); file != m_file_contracts.cend())
            return {0, *file};
        if (const auto db = m_stored.contract_by_key.constFind(key);
            db != m_stored.contract_by_key.cend())
            return {*db, -1};
        throw Refusal{Y_CONTRACT_START, tr_text("Κανένα συμφωνητικό στο αρχείο ή στη βάση δεν "
                                                "έχει αυτό το ακίνητο, τον ενοικιαστή και την "
                                                "έναρξη.")};
    }

    // The outcome parameter is not used: no other row refers to a payment, so a refused one need
    // not be noted.
    Outcome plan_payment(const RowReader& reader, const RowOutcome&) {
        NewPayment payment;
        payment.contract = contract_ref(reader);
        const QDate month = reader.month_date(Y_MONTH);
        payment.payment_month = shared(month_text(month));
        const QDate date = reader.required_date(Y_DATE);
        payment.payment_date = shared(date_text(date));
        // As the payments form reads it: "1,234.56" is refused there, and so here.
        const std::optional<double> amount = reader.money(Y_AMOUNT, NumberRule::Payments);
        if (!amount)
            throw Refusal{Y_AMOUNT, tr_text("Λείπει η τιμή.")};
        if (*amount <= 0)
            throw Refusal{Y_AMOUNT, tr_text("Η τιμή πρέπει να είναι θετική.")};
        payment.amount = *amount;
        // The method may be missing and is then kept as an empty text.
        payment.payment_method = reader.code(Y_METHOD, payment_methods(), QString(""));
        payment.reference_number = reader.text(Y_REFERENCE);
        payment.notes = reader.text(Y_NOTES);
        // Method, reference and notes are not part of the key, so a payment differing only in
        // these is present. For example, 850,00 paid on 5 March 2024 for that month on the file's
        // first new contract gives {-1, 2460371, 2460375, 85000}.
        const PaymentKey key = payment_key(payment.contract, month, date, *amount);
        if (m_stored.payments.contains(key) || m_file_payments.contains(key))
            return Outcome::Present;
        m_file_payments.insert(key);
        keep(kept(payment.payment_month, payment.payment_date, payment.payment_method,
                  payment.reference_number, payment.notes));
        m_plan.payments.append(std::move(payment));
        return Outcome::New;
    }

    // What the plan keeps, counted as the readers count what they keep: a plan of a file of
    // many large cells is refused before it outgrows the same bound.
    template <typename... Texts> static qint64 kept(const Texts&... texts) {
        // CELL_COST is added once for the whole record, then the length of each text: lengths 2, 0
        // and 3 give CELL_COST + 5.
        return (CELL_COST + ... + texts.size());
    }
    // The count only grows. Reaching MAX_CHARACTERS exactly is still allowed; one more refuses the
    // whole import, not just the row.
    void keep(qint64 characters) {
        m_kept += characters;
        if (m_kept > MAX_CHARACTERS)
            refuse_beyond_memory_budget();
    }

    static constexpr qsizetype PREVIEW_CHARS = 120;
    // The ellipsis counts towards the limit: 200 characters become 119 and the sign, 120 in all.
    static QString shortened(const QString& text, qsizetype most = PREVIEW_CHARS) {
        return text.size() <= most ? text : text.left(most - 1) + QChar(0x2026);
    }

    // One copy of each month and date text among the many payments that share it.
    QString shared(const QString& text) {
        // QString shares its data between copies, so returning the stored text lets all payments
        // of a month hold one buffer.
        const auto found = m_shared_texts.constFind(text);
        if (found != m_shared_texts.cend())
            return *found;
        // Bounds the table itself. Beyond that many different texts, new ones are returned as they
        // are, which costs memory but changes no result.
        if (m_shared_texts.size() < 100000)
            m_shared_texts.insert(text, text);
        return text;
    }

    // Not owned, and filled while the rows are read. The indexes in the m_file_ tables point into
    // its lists, so nothing may be removed from or reordered in those lists.
    ImportPlan& m_plan;
    TaskProgress* m_progress;
    qint64 m_planned = 0;
    qint64 m_kept = 0;
    QHash<QString, QString> m_shared_texts;
    Stored m_stored;
    // From a property's code to its index in m_plan.properties; it holds accepted new ones only.
    QHash<QString, int> m_file_properties;
    QHash<QString, RefusedAt> m_refused_properties;
    QHash<QString, int> m_file_tenants_by_tax;
    // A list for each folded name, since the file may add several tenants who share it.
    QHash<QString, QList<int>> m_file_tenants_by_name;
    // Holds tax numbers and folded names side by side as keys.
    QHash<QString, RefusedAt> m_refused_tenants;
    QHash<QString, int> m_file_contracts;
    // From the number the file writes to the contract meant, which is either a new one or one
    // already stored.
    QHash<QString, Ref> m_file_contract_numbers;
    QHash<QString, RefusedAt> m_refused_contract_numbers;
    QSet<PaymentKey> m_file_payments;
    QVector<PendingShare> m_pending_shares;
    // From owner_key to the index in m_plan.owners.
    QHash<QString, int> m_new_owners;
};

[[noreturn]] void refuse_no_headings() {
    throw ImportError(tr_text("Το αρχείο δεν έχει καμία από τις γνωστές επικεφαλίδες."));
}

} // namespace

// Sheets whose headings are not recognised are passed over without a word; the workbook is refused
// only when no sheet fits.
ImportPlan plan_workbook(const Workbook& workbook, TaskProgress* progress) {
    QVector<SheetPart> parts;
    for (const Sheet& sheet : workbook.sheets)
        if (std::optional<Layout> layout = find_layout(sheet, std::nullopt))
            parts.append({&sheet, std::move(*layout)});
    if (parts.isEmpty())
        refuse_no_headings();
    ImportPlan plan;
    Planner(plan, progress).run(parts);
    return plan;
}

namespace {

// Chooses between two messages: when at least one known heading of any kind stands in the first
// rows, the missing ones are listed; otherwise the file is said to have none at all.
[[noreturn]] void refuse_missing_headings(const Sheet& sheet, RecordKind kind) {
    bool any = false;
    for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS && !any; ++r)
        for (const RecordKind other : RECORD_KINDS)
            any = any || layout_of(sheet.rows[r], r, other).matched > 0;
    if (!any)
        refuse_no_headings();
    throw ImportError(tr_text("Λείπουν επικεφαλίδες για %1: %2")
                          .arg(tr_text(kind_name(kind)), missing_headings(sheet, kind).join(", ")));
}

// The first rows of a sheet read row by row, where its headings are looked for.
Sheet first_rows(const QString& name, const std::function<void(const RowHandler&)>& read) {
    Sheet sheet;
    sheet.name = name;
    // Returning false ends the reading, so no more than HEADING_SEARCH_ROWS rows are held, however
    // long the sheet is.
    read([&sheet](const SheetRow& row) {
        sheet.rows.append(row);
        return sheet.rows.size() < HEADING_SEARCH_ROWS;
    });
    return sheet;
}

// Hands the data rows below the heading row (its index among the rows with cells) to the
// planner.
RowHandler data_rows(Planner& planner, const Layout& layout, const QString& sheet) {
    // The handler holds references to the planner, the layout and the sheet's name, so all three
    // must live until the reading ends. The counter belongs to the handler, and each reading
    // therefore needs a new one.
    return [&planner, &layout, &sheet, seen = 0](const SheetRow& row) mutable {
        // With the headings at index 2, the rows counted 0, 1 and 2 are passed over and the row at
        // 3 is the first to be planned.
        if (seen++ > layout.heading_row)
            planner.plan_row(layout, sheet, row);
        return true;
    };
}

} // namespace

// The kind is given by the caller and not found from the headings, so a sheet that does not fit
// that kind is refused.
ImportPlan plan_sheet(const Sheet& sheet, RecordKind kind, TaskProgress* progress) {
    std::optional<Layout> layout = find_layout(sheet, kind);
    if (!layout)
        refuse_missing_headings(sheet, kind);
    ImportPlan plan;
    Planner(plan, progress).run({{&sheet, std::move(*layout)}});
    return plan;
}

// Reads the file twice: first its opening rows, to find the headings, then all rows straight into
// the planner. The content never has to be held whole, unlike in plan_sheet and plan_workbook.
ImportPlan plan_file(const QString& path, RecordKind csv_kind, TaskProgress* progress) {
    // A workbook is a ZIP archive whatever its name says.
    QFile file(path);
    // These four bytes begin a ZIP archive. A file that cannot be opened gives false here and is
    // then judged by its suffix alone.
    const bool archive = file.open(QIODevice::ReadOnly) && file.read(4) == "PK\x03\x04";
    file.close();
    ImportPlan plan;
    if (archive || QFileInfo(path).suffix().compare("xlsx", Qt::CaseInsensitive) == 0) {
        const WorkbookFile workbook(path);
        // Each sheet's headings from its first rows; then the sheets read again, row by row,
        // in the order of their kinds, so the rows others name are planned first.
        QVector<QPair<int, Layout>> sheets;
        for (int s = 0; s < workbook.sheet_count(); ++s) {
            const Sheet head = first_rows(workbook.sheet_name(s), [&](const RowHandler& handler) {
                workbook.read_rows(s, handler);
            });
            if (std::optional<Layout> layout = find_layout(head, std::nullopt))
                sheets.append({s, std::move(*layout)});
        }
        if (sheets.isEmpty())
            refuse_no_headings();
        // The total is in bytes of the sheets that will be read, and progress is handed to
        // read_rows. The planner must not set a total of its own here, as run does.
        if (progress) {
            qint64 total = 0;
            for (const auto& [s, layout] : sheets)
                total += workbook.sheet_bytes(s);
            progress->set_total(total);
        }
        Planner planner(plan, progress);
        for (const RecordKind kind : RECORD_KINDS)
            for (const auto& [s, layout] : sheets)
                if (layout.kind == kind) {
                    // Kept in a variable because the handler refers to it while the rows are read.
                    const QString name = workbook.sheet_name(s);
                    workbook.read_rows(s, data_rows(planner, layout, name), progress);
                }
        // run does this itself; here it has to be called by hand, or the owners' shares would
        // never reach the plan.
        planner.finish();
        return plan;
    }
    // A CSV file has no sheet names, so the file's name takes that place in the outcomes shown to
    // the user.
    const Sheet head = first_rows(QFileInfo(path).fileName(),
                                  [&](const RowHandler& handler) { read_csv_rows(path, handler); });
    // A CSV file holds one kind of record, which the caller states in csv_kind.
    const std::optional<Layout> layout = find_layout(head, csv_kind);
    if (!layout)
        refuse_missing_headings(head, csv_kind);
    Planner planner(plan, progress);
    read_csv_rows(path, data_rows(planner, *layout, head.name), progress);
    planner.finish();
    return plan;
}

} // namespace core::import
