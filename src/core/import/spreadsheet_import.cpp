/*
 * Turns a spreadsheet file into records to insert, then writes them to the database in one
 * transaction. plan_file() reads the file, a Layout ties the columns of a sheet to the fields of
 * one record kind, and Planner checks the rows through RowReader, marking each as new, already
 * present or refused. Records refer to each other by a Ref, which is either a database id or an
 * index into the plan's own lists. For that reason properties and tenants must be planned and
 * inserted before contracts, and contracts before payments. Planning only runs SELECTs;
 * commit_import() does the inserting.
 */
#include "core/import/spreadsheet_import.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace core::import {
namespace {

// Field positions; each list below follows kind_fields().
enum PropertyField { P_CODE, P_TYPE, P_REGISTRY, P_ADDRESS, P_FLOOR, P_AREA, P_STATUS, P_NOTES };
// Neither T_NAME nor T_TAX alone identifies every tenant: the tax number does when the row has
// one, otherwise the folded name.
enum TenantField { T_NAME, T_COMPANY, T_TAX, T_PHONE, T_EMAIL, T_ADDRESS, T_NOTES };
// The enumerators are plain ints that index Layout::columns and Layout::headings, so a value has
// meaning only with the layout of its own kind. C_START and Y_CONTRACT_START, for example, are
// both 4 but belong to different lists.
enum ContractField {
    C_NUMBER,
    C_PROPERTY,
    C_TENANT_TAX,
    C_TENANT_NAME,
    C_START,
    C_END,
    C_RENT,
    C_DEPOSIT_MONTHS,
    C_DEPOSIT_PAID,
    C_ADJUSTS,
    C_DUTY,
    C_DUTY_RATE,
    C_INCREASE_TYPE,
    C_INCREASE_VALUE,
    C_FREQUENCY,
    C_FIRST_INCREASE,
    C_NOTES
};
// A payment names its contract either by Y_NUMBER or by the four fields that follow it;
// contract_ref() chooses between the two.
enum PaymentField {
    Y_NUMBER,
    Y_PROPERTY,
    Y_TENANT_TAX,
    Y_TENANT_NAME,
    Y_CONTRACT_START,
    Y_MONTH,
    Y_DATE,
    Y_AMOUNT,
    Y_METHOD,
    Y_REFERENCE,
    Y_NOTES
};

// These codes are what a planned record carries, whatever spelling the file used. CodeList also
// takes the label of each code in Greek and English, so a code added here needs a label in both
// for rows written with labels to be read.
const QStringList PROPERTY_TYPES = {"apartment", "house",   "office", "shop",
                                    "warehouse", "parking", "plot",   "other"};
const QStringList PROPERTY_STATUSES = {"available", "rented", "renovation", "maintenance",
                                       "unavailable"};
const QStringList PAYMENT_METHODS = {"bank_deposit",   "cash",          "card",
                                     "standing_order", "bank_transfer", "other"};
// Two of these differ in the plan: "fixed_amount" is stored as "fixed", and "scheduled" is
// recognised only so that plan_contract() can refuse it with its own message.
const QStringList INCREASE_KINDS = {"none", "percentage", "fixed_amount", "scheduled"};

// Declared early because CodeList calls it from inline members above the definition.
QString folded(const QString& text);

// A list of stored codes as rows read them: each code, and its label in either language,
// folded, gives the code; `aliases` are further (text, code) pairs.
class CodeList {
public:
    // Aliases go in after the codes and labels, so an alias that folds to the same text as one of
    // them replaces it.
    CodeList(const QStringList& codes, const QList<QPair<QString, QString>>& aliases = {}) {
        for (const QString& code : codes)
            for (const QString& name :
                 {code, canonical_label(code, "el"), canonical_label(code, "en")})
                m_codes.insert(folded(name), code);
        for (const auto& [text, code] : aliases)
            m_codes.insert(folded(text), code);
    }
    // The written text is folded just as the keys were, so "Office", " OFFICE " and "office" all
    // find the same code. Text that matches nothing gives nullopt, and the caller turns that into
    // a refusal.
    std::optional<QString> find(const QString& written) const {
        const auto found = m_codes.constFind(folded(written));
        if (found == m_codes.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QHash<QString, QString> m_codes;
};

// The list is built on the first call and then shared. Labels are therefore looked up while the
// program runs, not during the construction of the global lists.
const CodeList& property_types() {
    static const CodeList list(PROPERTY_TYPES);
    return list;
}
const CodeList& property_statuses() {
    static const CodeList list(PROPERTY_STATUSES);
    return list;
}
const CodeList& payment_methods() {
    static const CodeList list(PAYMENT_METHODS);
    return list;
}
const CodeList& increase_kinds() {
    // "fixed" is the text plan_contract() puts in the plan for a fixed amount, so a file holding
    // that stored form is read back as "fixed_amount".
    static const CodeList list(INCREASE_KINDS,
                               {{"fixed", "fixed_amount"}, {"fixed_schedule", "scheduled"}});
    return list;
}

// Case, accents and final sigma do not count when a heading or a code is compared.
QString folded(const QString& text) {
    // Plain ASCII has no accents and no sigma, so it can skip the costly decomposition below. Both
    // paths must give the same result for such text, since a key made by one is compared with keys
    // made by the other.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toLower().simplified();
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // loop then drops the mark. Without this step "ό" would stay one character and never equal
    // "ο".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        result += c;
    }
    // Final sigma becomes ordinary sigma, so capitals and small letters meet: "Κωδικός" and
    // "ΚΩΔΙΚΟΣ" both end as "κωδικοσ". simplified() also trims the ends and reduces inner runs of
    // spaces to one.
    result = result.toCaseFolded().replace(QChar(0x03C2), QChar(0x03C3)).simplified();
    return result;
}

// A heading as compared: folded, without the required-field star and a unit in brackets.
QString heading_key(QString heading) {
    // Trimming comes first so that the star is the last character when it is tested.
    heading = heading.trimmed();
    if (heading.endsWith('*'))
        heading.chop(1);
    // Removing the unit may leave spaces behind, which folded() clears. "Ποσό πληρωμής (€) *"
    // loses its star, then its unit, and ends as "ποσο πληρωμησ", the same key as a heading
    // written without either.
    for (const char* unit : {"(€)", "(%)"})
        heading.replace(QString::fromUtf8(unit), QString());
    return folded(heading);
}

// The English of a program text whatever the interface language.
QString english_text(const QString& greek) {
    return translated_text(greek, QStringLiteral("en"));
}

// ---- Reading one row -------------------------------------------------------------------

// The first fault of a row.
struct Refusal {
    // Position in kind_fields() of the row's kind. plan_part() turns it into the heading shown to
    // the user, so it must come from the enum of that same kind.
    int field;
    QString reason;
};

// Where each field of a kind sits in a sheet, and the heading the sheet gives it.
struct Layout {
    RecordKind kind = RecordKind::Properties;
    int heading_row = -1; // index into the sheet's rows
    QVector<int> columns; // per field, -1 when absent
    // The heading as the sheet writes it, trimmed; empty for a field that has no column. Refusals
    // quote it so that the user can find the column.
    QVector<QString> headings;
    // Number of fields that found a column, used to choose between rows and between kinds.
    int matched = 0;
    bool complete = false; // every required field present
};

// Tries one row as the heading row of one kind. Columns may stand in any order and unknown
// headings are ignored; the result is returned even when nothing matches, with `complete` false.
Layout layout_of(const SheetRow& row, int row_index, RecordKind kind) {
    Layout layout;
    layout.kind = kind;
    layout.heading_row = row_index;
    const QVector<Field>& fields = kind_fields(kind);
    layout.columns.fill(-1, fields.size());
    layout.headings.resize(fields.size());
    QHash<QString, int> wanted;
    for (int f = 0; f < fields.size(); ++f) {
        // Both languages lead to the same field, so a sheet with English headings is read under a
        // Greek interface and the other way round.
        const QString greek = QString::fromUtf8(fields[f].greek);
        wanted.insert(heading_key(greek), f);
        wanted.insert(heading_key(english_text(greek)), f);
    }
    for (int c = 0; c < row.cells.size(); ++c) {
        const Cell& cell = row.cells[c];
        // Numbers, dates and other cells that are not text cannot be headings.
        if (cell.kind != Cell::Kind::Text)
            continue;
        const auto found = wanted.constFind(heading_key(cell.text));
        // When two columns carry the same heading the left one keeps the field and the other is
        // ignored, so `matched` counts fields and not columns.
        if (found == wanted.constEnd() || layout.columns[*found] >= 0)
            continue;
        layout.columns[*found] = c;
        layout.headings[*found] = cell.text.trimmed();
        ++layout.matched;
    }
    // A row that matches nothing must not pass, even for a kind that had no required fields at
    // all.
    layout.complete = layout.matched > 0;
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].required && layout.columns[f] < 0)
            layout.complete = false;
    return layout;
}

// The heading row is one of the first rows of a sheet (a title may stand above it).
constexpr int HEADING_SEARCH_ROWS = 10;

// Picks the heading row and the kind together. With `only` set, other kinds are not tried; without
// it, the sheet's kind is whichever complete layout matches the most fields.
std::optional<Layout> find_layout(const Sheet& sheet, std::optional<RecordKind> only) {
    std::optional<Layout> best;
    for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS; ++r) {
        for (const RecordKind kind : RECORD_KINDS) {
            if (only && kind != *only)
                continue;
            Layout layout = layout_of(sheet.rows[r], r, kind);
            // Contracts and payments share several headings, so the number of matches decides
            // between two complete layouts. The strict comparison keeps the earlier row, and
            // within a row the earlier kind, on a tie. With a title in row 0 and headings in row
            // 1, row 0 is not complete and heading_row becomes 1.
            if (layout.complete && (!best || layout.matched > best->matched))
                best = std::move(layout);
        }
    }
    return best;
}

// The missing required headings of `kind` in the sheet's best heading row, for the message.
QStringList missing_headings(const Sheet& sheet, RecordKind kind) {
    // Unlike find_layout(), incomplete rows count here, because the message is needed exactly when
    // no row is complete. The row with the most matches is taken as the one meant to hold the
    // headings.
    std::optional<Layout> best;
    for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS; ++r) {
        Layout layout = layout_of(sheet.rows[r], r, kind);
        if (!best || layout.matched > best->matched)
            best = std::move(layout);
    }
    QStringList missing;
    const QVector<Field>& fields = kind_fields(kind);
    // A sheet without rows leaves `best` unset, and then all required headings are reported as
    // missing.
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].required && (!best || best->columns[f] < 0))
            missing << tr_text(QString::fromUtf8(fields[f].greek));
    return missing;
}

// Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 is written as "0.3" and
// not "0.30000000000000004". A whole number such as 123456789 comes out as its digits, without a
// decimal point, so it can serve as a code or a tax number.
QString number_text(double value) {
    return QString::number(value, 'g', 15);
}

// Gives typed access to one row by field position. An absent column and an empty cell look the
// same to the callers, while a cell that has a value of the wrong form throws a Refusal naming the
// field. The layout and the row are held by reference and must outlive the reader.
class RowReader {
public:
    RowReader(const Layout& layout, const SheetRow& row) : m_layout(layout), m_row(row) {}

    const Cell* cell(int field) const {
        // A row may be shorter than the heading row, so a column the layout knows can still lie
        // past its last cell; that counts as empty.
        const int column = m_layout.columns.value(field, -1);
        if (column < 0 || column >= m_row.cells.size())
            return nullptr;
        const Cell& found = m_row.cells[column];
        // Every reader method goes through here, so a formula error refuses the row as soon as its
        // field is read, even when the field is optional.
        if (found.kind == Cell::Kind::Error)
            throw Refusal{field, tr_text("Το κελί περιέχει σφάλμα: %1").arg(found.text)};
        return found.empty() ? nullptr : &found;
    }
    // Also throws for an error cell, as cell() does.
    bool has(int field) const { return cell(field) != nullptr; }

    // The cell as text, trimmed; a number as the shortest text that keeps it.
    QString text(int field) const {
        const Cell* found = cell(field);
        // An empty string that is not null, so that it is stored as empty text.
        if (!found)
            return QString("");
        if (found->kind == Cell::Kind::Number)
            return number_text(found->number);
        return found->text.trimmed();
    }
    // Text made of spaces alone counts as missing, since text() trims it.
    QString required_text(int field) const {
        const QString value = text(field);
        if (value.isEmpty())
            throw Refusal{field, tr_text("Λείπει η τιμή.")};
        return value;
    }

    // Money: two decimals at most; a number cell loses its floating-point noise first.
    std::optional<double> money(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return std::nullopt;
        // The amount is read from text in both cases, so number cells and text cells pass the same
        // check on decimals.
        const QString written =
            found->kind == Cell::Kind::Number ? number_text(found->number) : found->text.trimmed();
        const AmountReading reading = read_amount(written, NumberRule::Localized);
        if (!reading.amount) {
            if (reading.problem == AmountProblem::TooManyDecimals)
                throw Refusal{
                    field, tr_text("Το ποσό έχει περισσότερα από δύο δεκαδικά: %1").arg(written)};
            throw Refusal{field, tr_text("Μη αναγνώσιμο ποσό: %1").arg(written)};
        }
        // Turns a negative zero into a plain zero; other amounts pass unchanged.
        return *reading.amount == 0 ? 0.0 : *reading.amount;
    }
    std::optional<double> decimal(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return std::nullopt;
        if (found->kind == Cell::Kind::Number)
            return found->number;
        // Typed text may parse to something that is not finite or is out of range, so it is
        // checked here. Number cells are returned above as they are.
        const std::optional<double> value = parse_localized_number(found->text);
        if (!value || !std::isfinite(*value) || !amount_within_limit(*value))
            throw Refusal{field, tr_text("Μη αναγνώσιμος αριθμός: %1").arg(found->text.trimmed())};
        return value;
    }
    // Accepts a number with a zero fraction, so 12.0 gives 12 and 12.5 is refused. Negative values
    // pass; callers that need a positive number test for it themselves.
    std::optional<int> whole(int field) const {
        const std::optional<double> value = decimal(field);
        if (!value)
            return std::nullopt;
        // The limit of 1e9 keeps the conversion to int below in range. A value that is not a
        // number fails the first comparison, because it differs even from itself.
        if (*value != std::floor(*value) || std::fabs(*value) > 1e9)
            throw Refusal{field, tr_text("Πρέπει να είναι ακέραιος αριθμός: %1").arg(text(field))};
        return int(*value);
    }

    // An empty cell gives nullopt, but a cell with unreadable content refuses the row, so a
    // mistyped optional date is not taken for a missing one.
    std::optional<QDate> date(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return std::nullopt;
        if (const std::optional<QDate> read = date_of(*found))
            return read;
        throw Refusal{field, tr_text("Μη αναγνώσιμη ημερομηνία: %1").arg(text(field))};
    }
    QDate required_date(int field) const {
        const std::optional<QDate> value = date(field);
        if (!value)
            throw Refusal{field, tr_text("Λείπει η τιμή.")};
        return *value;
    }
    // "MM/YYYY" from a month, a date or a serial date.
    QString month(int field) const {
        const Cell* found = cell(field);
        if (!found)
            throw Refusal{field, tr_text("Λείπει η τιμή.")};
        // Text is tried as a month first and as a date after that. A number cell goes straight to
        // the date reading, so the serial 45352, which is 1 March 2024, gives "03/2024".
        if (found->kind == Cell::Kind::Text) {
            const QString written = found->text.trimmed();
            if (valid_month(written))
                return month_text(*parse_month(written));
        }
        if (const std::optional<QDate> read = date_of(*found))
            return month_text(*read);
        throw Refusal{field, tr_text("Μη αναγνώσιμος μήνας: %1").arg(text(field))};
    }

    // An empty cell means no. Anything filled in must be recognisable, or the row is refused.
    bool flag(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return false;
        if (found->kind == Cell::Kind::Boolean || found->kind == Cell::Kind::Number) {
            // A number other than 0 or 1 leaves this branch without returning and reaches the
            // refusal at the end.
            if (found->number == 1 || found->number == 0)
                return found->number == 1;
        } else {
            // The entries are written in folded form, without accents and with an ordinary sigma
            // at the end, because they are compared with folded(). An entry spelled "αληθές" would
            // never match.
            static const QSet<QString> yes = {"ναι", "yes", "1", "true", "αληθεσ", "ν", "y"};
            static const QSet<QString> no = {"οχι", "no", "0", "false", "ψευδεσ", "ο", "n"};
            const QString key = folded(found->text);
            if (yes.contains(key))
                return true;
            if (no.contains(key))
                return false;
        }
        throw Refusal{field, tr_text("Μη αναγνώσιμη τιμή Ναι/Όχι: %1").arg(text(field))};
    }

    // A stored code from its code or its label in either language; empty gives `fallback`.
    QString code(int field, const CodeList& codes, const QString& fallback) const {
        const QString written = text(field);
        // Callers that need a value pass an empty fallback and refuse the row themselves, as
        // plan_property() does for the type.
        if (written.isEmpty())
            return fallback;
        if (const std::optional<QString> found = codes.find(written))
            return *found;
        throw Refusal{field, tr_text("Άγνωστος κωδικός: %1").arg(written)};
    }

private:
    static std::optional<QDate> date_of(const Cell& cell) {
        // The upper bound keeps the result at or before 31/12/9999. Serial 45352 gives 1 March
        // 2024, and 45352.75 gives the same day because the fraction is cut off.
        if (cell.kind == Cell::Kind::Number) {
            // Days since 30/12/1899, as spreadsheets count (the time of day is dropped).
            if (cell.number < 1 || cell.number >= 2958466)
                return std::nullopt;
            return QDate(1899, 12, 30).addDays(qint64(std::floor(cell.number)));
        }
        if (cell.kind != Cell::Kind::Text)
            return std::nullopt;
        QString written = cell.text.trimmed();
        // An ISO date with a time ("2024-03-01T00:00:00").
        if (written.size() > 10 && written.at(4) == '-' && written.at(10) == 'T')
            written.truncate(10);
        // The lenient reading gets only text that the strict one has turned down, so where both
        // could read a text the strict result counts.
        if (const std::optional<QDate> strict = parse_date(written))
            return strict;
        return parse_date_lenient(written);
    }

    const Layout& m_layout;
    const SheetRow& m_row;
};

// ---- What the database holds -------------------------------------------------------------

qint64 cents(double amount) {
    return qint64(std::llround(amount * 100.0));
}

// Identity of a contract: the same property, tenant and start date. The letter keeps database ids
// apart from indexes in the plan, so "d3" and "f3" never meet. Property 12 in the database, new
// tenant 3 of the file and 1 March 2024 give "d12|f3|2460371".
QString contract_key(const Ref& property, const Ref& tenant, const QDate& start) {
    const auto ref = [](const Ref& r) {
        return r.id > 0 ? QStringLiteral("d%1").arg(r.id) : QStringLiteral("f%1").arg(r.file);
    };
    return ref(property) + "|" + ref(tenant) + "|" + QString::number(start.toJulianDay());
}

// Identity of a payment: contract, month, day and amount in cents. For contract 7 of the database,
// month 03/2024, 1 March 2024 and 450.50 it is "d7|03/2024|2460371|45050". Comparing whole cents
// avoids comparing doubles.
QString payment_key(const Ref& contract, const QString& month, const QDate& date, double amount) {
    const QString ref = contract.id > 0 ? QStringLiteral("d%1").arg(contract.id)
                                        : QStringLiteral("f%1").arg(contract.file);
    return ref + "|" + month + "|" + QString::number(date.toJulianDay()) + "|" +
           QString::number(cents(amount));
}

// What planning needs to know of the database, read once at the start so that rows are checked
// against hashes and not by a query each. It does not change during planning; what the file adds
// is kept in Planner's own members.
struct Stored {
    QHash<QString, qint64> property_by_code;
    // Lists in order of id. They are created by appending, so a key that is present has at least
    // one id, and tenant_ref() may take the first without a check.
    QHash<QString, QList<qint64>> tenants_by_tax;
    QHash<QString, QList<qint64>> tenants_by_name;
    QSet<qint64> contract_ids;
    // Keys built by contract_key() from database ids alone, so a contract that refers to a new
    // property or tenant of the file can never match one.
    QHash<QString, qint64> contract_by_key;
    QSet<QString> payments;
};

Stored read_stored() {
    Stored stored;
    Connection connection = get_connection();
    // One transaction around the four queries lets them see the same state of the database.
    // Nothing is written, so there is no commit.
    Transaction transaction(connection);
    {
        Statement rows(connection, "SELECT id, code FROM properties");
        // Codes are trimmed because codes from the file are. They are not folded: "A1" and "a1"
        // are two different properties.
        while (rows.step())
            stored.property_by_code.insert(rows.text(1).trimmed(), rows.integer(0));
    }
    {
        Statement rows(connection, "SELECT id, tax_number, full_name FROM tenants ORDER BY id");
        while (rows.step()) {
            const QString tax = rows.text(1).trimmed();
            if (!tax.isEmpty())
                stored.tenants_by_tax[tax].append(rows.integer(0));
            // The name is entered for tenants with a tax number too, because contracts and
            // payments may name them by name alone.
            stored.tenants_by_name[folded(rows.text(2))].append(rows.integer(0));
        }
    }
    {
        Statement rows(connection, "SELECT id, property_id, tenant_id, start_date FROM contracts");
        while (rows.step()) {
            stored.contract_ids.insert(rows.integer(0));
            // A contract whose start date cannot be read has no key, but its id is already
            // recorded, so a payment can still reach it by number.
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
            // Without a month or a date there is no key to compare, so such a payment takes no
            // part in the search for duplicates.
            if (!month || !date)
                continue;
            stored.payments.insert(
                payment_key({rows.integer(0), -1}, month_text(*month), *date, rows.real(3)));
        }
    }
    return stored;
}

// ---- Planning ----------------------------------------------------------------------------

struct SheetPart {
    // Not owned. It points into the workbook or sheet given to plan_workbook() or plan_sheet(),
    // which must live until run() returns.
    const Sheet* sheet;
    Layout layout;
};

// Where a refused row of the file stood, for rows that name it.
struct RefusedAt {
    QString sheet;
    int row = 0;
};

// Fills an ImportPlan from the sheets and remembers what it has seen of the file: accepted records
// by key, and refused rows by the key others would use to name them. run() does the whole work and
// the plan_ methods depend on its order of kinds, because a reference is resolved against the rows
// planned so far.
class Planner {
public:
    Planner(ImportPlan& plan, TaskProgress* progress) : m_plan(plan), m_progress(progress) {}

    void run(const QVector<SheetPart>& parts) {
        m_stored = read_stored();
        qint64 total = 0;
        // Counts the rows below the heading: 12 rows with the heading at index 1 leave 12 - 1 - 1
        // = 10.
        for (const SheetPart& part : parts)
            total += part.sheet->rows.size() - part.layout.heading_row - 1;
        // The rows follow what reading the file has already counted.
        if (m_progress)
            m_progress->set_total(m_progress->done() + total);
        // Rows are appended once each, never copied on growth.
        m_plan.rows.reserve(total);
        // Several sheets may hold the same kind, so the room is added up. It is an upper bound,
        // since present and refused rows add nothing to these lists.
        for (const SheetPart& part : parts) {
            const qsizetype rows = part.sheet->rows.size() - part.layout.heading_row - 1;
            switch (part.layout.kind) {
            case RecordKind::Properties:
                m_plan.properties.reserve(m_plan.properties.size() + rows);
                break;
            case RecordKind::Tenants:
                m_plan.tenants.reserve(m_plan.tenants.size() + rows);
                break;
            case RecordKind::Contracts:
                m_plan.contracts.reserve(m_plan.contracts.size() + rows);
                break;
            case RecordKind::Payments:
                m_plan.payments.reserve(m_plan.payments.size() + rows);
                break;
            }
        }
        // The outer loop goes by kind, so a payments sheet that stands before the contracts sheet
        // still waits for it. This needs RECORD_KINDS to list properties and tenants before
        // contracts, and contracts before payments; otherwise good references would be refused as
        // unknown.
        for (const RecordKind kind : RECORD_KINDS)
            for (const SheetPart& part : parts)
                if (part.layout.kind == kind)
                    plan_part(part);
    }

private:
    // Gives one RowOutcome for each row below the heading, in the order of the sheet. A Refusal
    // ends only its own row; other exceptions leave the planner.
    void plan_part(const SheetPart& part) {
        const Sheet& sheet = *part.sheet;
        for (int r = part.layout.heading_row + 1; r < sheet.rows.size(); ++r) {
            // True when r is a multiple of 1024, so check() is not called on every row.
            if (m_progress && (r & 1023) == 0)
                m_progress->check();
            const SheetRow& row = sheet.rows[r];
            RowReader reader(part.layout, row);
            RowOutcome outcome;
            outcome.kind = part.layout.kind;
            outcome.sheet = sheet.name;
            outcome.row = row.number;
            try {
                // The description is set before the row is planned, so a refused row can still be
                // told apart in the list. The plan_ method adds the record to the plan itself and
                // returns only the outcome.
                switch (part.layout.kind) {
                case RecordKind::Properties:
                    outcome.record = describe(reader, {P_CODE, P_ADDRESS});
                    outcome.outcome = plan_property(reader, outcome);
                    break;
                case RecordKind::Tenants:
                    outcome.record = describe(reader, {T_NAME, T_TAX});
                    outcome.outcome = plan_tenant(reader, outcome);
                    break;
                case RecordKind::Contracts:
                    outcome.record = describe(
                        reader, {C_NUMBER, C_PROPERTY, C_TENANT_TAX, C_TENANT_NAME, C_START},
                        {C_START});
                    outcome.outcome = plan_contract(reader, outcome);
                    break;
                case RecordKind::Payments:
                    outcome.record = describe(
                        reader, {Y_NUMBER, Y_PROPERTY, Y_TENANT_NAME, Y_MONTH, Y_DATE, Y_AMOUNT},
                        {Y_DATE});
                    outcome.outcome = plan_payment(reader, outcome);
                    break;
                }
            } catch (const Refusal& refusal) {
                outcome.outcome = Outcome::Refused;
                // The sheet's own heading is preferred. When the fault is a missing value in a
                // field without a column, there is none, and the program's name for the field is
                // used.
                outcome.column = part.layout.headings.value(refusal.field);
                if (outcome.column.isEmpty())
                    outcome.column = tr_text(
                        QString::fromUtf8(kind_fields(part.layout.kind)[refusal.field].greek));
                outcome.reason = refusal.reason;
            }
            m_plan.rows.append(std::move(outcome));
            if (m_progress)
                m_progress->advance();
        }
    }

    // What a row is about, from the cells it has (an error cell shows as its code).
    static QString describe(const RowReader& reader, std::initializer_list<int> fields,
                            std::initializer_list<int> dates = {}) {
        QStringList parts;
        for (const int field : fields) {
            try {
                QString value = reader.text(field);
                // A date the workbook keeps as a serial number shows as the date it is.
                if (std::find(dates.begin(), dates.end(), field) != dates.end()) {
                    const Cell* cell = reader.cell(field);
                    if (cell && cell->kind == Cell::Kind::Number)
                        if (const std::optional<QDate> date = reader.date(field))
                            value = date_text(*date);
                }
                if (!value.isEmpty())
                    parts << value;
            } catch (const Refusal&) {
                // Stands for an error cell, or for a serial number that is no valid date, and the
                // remaining fields are still shown.
                parts << QStringLiteral("#?");
            }
        }
        return parts.join(QStringLiteral(" · "));
    }

    // Names the row that has to be corrected first, which tells the user more than saying that the
    // record does not exist.
    [[noreturn]] static void refused_reference(int field, const RefusedAt& at) {
        throw Refusal{field, tr_text("Η εγγραφή στην οποία αναφέρεται απορρίφθηκε (%1, γραμμή "
                                     "%2).")
                                 .arg(at.sheet)
                                 .arg(at.row)};
    }

    void note_refused(QHash<QString, RefusedAt>& refused, const QString& key,
                      const RowOutcome& outcome) {
        // The first refused row for a key is the one reported. The key is empty when the row
        // failed before its identifying cell was read, and such a row cannot be named by others.
        if (!key.isEmpty() && !refused.contains(key))
            refused.insert(key, {outcome.sheet, outcome.row});
    }

    Outcome plan_property(const RowReader& reader, const RowOutcome& outcome) {
        // Declared outside the try block so that the handler can note the code even when a later
        // field is at fault.
        QString code;
        try {
            code = reader.required_text(P_CODE);
            NewProperty property;
            property.code = code;
            property.property_type = reader.code(P_TYPE, property_types(), QString());
            if (property.property_type.isEmpty())
                throw Refusal{P_TYPE, tr_text("Λείπει η τιμή.")};
            property.registry_code = reader.text(P_REGISTRY);
            property.address = reader.required_text(P_ADDRESS);
            property.floor = reader.text(P_FLOOR);
            property.square_meters = reader.decimal(P_AREA);
            // An empty area is allowed and stays unset; only a given value must be positive.
            if (property.square_meters && *property.square_meters <= 0)
                throw Refusal{P_AREA, tr_text("Η τιμή πρέπει να είναι θετική.")};
            property.status = reader.code(P_STATUS, property_statuses(), "available");
            property.notes = reader.text(P_NOTES);
            // Checked after all fields are read, so a faulty row is refused even when its code is
            // already known. A second row with the same code in the file counts as present, and
            // the first one is kept.
            if (m_stored.property_by_code.contains(code) || m_file_properties.contains(code))
                return Outcome::Present;
            // The size before the append is the index the new record will get. commit_import()
            // relies on these indexes, so planned records must not be reordered or removed.
            m_file_properties.insert(code, int(m_plan.properties.size()));
            m_plan.properties.append(std::move(property));
            return Outcome::New;
        } catch (const Refusal&) {
            // If an earlier row with this code was accepted, references go to that one and the
            // refused repeat is not noted.
            if (!m_file_properties.contains(code))
                note_refused(m_refused_properties, code, outcome);
            throw;
        }
    }

    // The single place that decides how names compare; it must agree with the folding used for the
    // names in read_stored().
    static QString tenant_name_key(const QString& name) { return folded(name); }

    Outcome plan_tenant(const RowReader& reader, const RowOutcome& outcome) {
        QString name;
        QString tax;
        try {
            // The tax number is read before the required name, so a row without a name can still
            // be noted as refused under its tax number.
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
            // With a tax number, that alone decides, so two people with the same name and
            // different numbers are both added. Without one the folded name decides, and a row
            // matching any known tenant of that name counts as present.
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
            // A list, because several new tenants may share a name; tenant_ref() refuses a name
            // that has more than one.
            m_file_tenants_by_name[tenant_name_key(name)].append(index);
            m_plan.tenants.append(std::move(tenant));
            return Outcome::New;
        } catch (const Refusal&) {
            note_refused(m_refused_tenants, tax.isEmpty() ? tenant_name_key(name) : tax, outcome);
            // Noted under the name as well, since a contract or payment may name this tenant
            // either way.
            if (!tax.isEmpty() && !name.isEmpty())
                note_refused(m_refused_tenants, tenant_name_key(name), outcome);
            throw;
        }
    }

    // Looks among the file's new properties, then in the database, then among the refused rows.
    // Refused rows come last, so a faulty row for a code the database already has does not block
    // the contracts that name it.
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

    Ref tenant_ref(const RowReader& reader, int tax_field, int name_field) const {
        const QString tax = reader.text(tax_field);
        // A tax number settles the matter by itself: when it is unknown the row is refused, and
        // the name is not tried in its place.
        if (!tax.isEmpty()) {
            if (const auto file = m_file_tenants_by_tax.constFind(tax);
                file != m_file_tenants_by_tax.cend())
                return {0, *file};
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
        // New and stored tenants are counted together, so one of each already makes the name
        // ambiguous. File rows found to be present were never added to the file's list, so the
        // same tenant is not counted twice.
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

    Outcome plan_contract(const RowReader& reader, const RowOutcome& outcome) {
        // Read first and kept outside the try block, so that a refusal further down can be noted
        // under this number for the payments that use it.
        std::optional<int> number;
        try {
            number = reader.whole(C_NUMBER);
            NewContract contract;
            // References are resolved before the other fields are read, so a contract whose
            // property or tenant was refused gets that as its reason.
            contract.property = property_ref(reader, C_PROPERTY);
            contract.tenant = tenant_ref(reader, C_TENANT_TAX, C_TENANT_NAME);
            const QDate start = reader.required_date(C_START);
            const QDate end = reader.required_date(C_END);
            // Equal dates are refused too; the end must be at least one day after the start.
            if (end <= start)
                throw Refusal{C_END, tr_text("Η ημερομηνία λήξης πρέπει να είναι μετά την "
                                             "έναρξη.")};
            contract.start_date = date_text(start);
            contract.end_date = date_text(end);
            const std::optional<double> rent = reader.money(C_RENT);
            if (!rent)
                throw Refusal{C_RENT, tr_text("Λείπει η τιμή.")};
            if (*rent <= 0)
                throw Refusal{C_RENT, tr_text("Η τιμή πρέπει να είναι θετική.")};
            contract.monthly_rent = *rent;
            contract.deposit_months = reader.whole(C_DEPOSIT_MONTHS).value_or(0);
            if (contract.deposit_months < 0)
                throw Refusal{C_DEPOSIT_MONTHS, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            contract.deposit_paid = reader.money(C_DEPOSIT_PAID).value_or(0);
            if (contract.deposit_paid < 0)
                throw Refusal{C_DEPOSIT_PAID, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            contract.deposit_adjusts_with_rent = reader.flag(C_ADJUSTS);
            contract.digital_duty_enabled = reader.flag(C_DUTY);
            // 3.6 is used only when the cell is empty or the column is absent. A written 0 is
            // kept, because value_or() replaces a missing value and not a zero.
            contract.digital_duty_rate = reader.decimal(C_DUTY_RATE).value_or(3.6);
            if (contract.digital_duty_rate < 0)
                throw Refusal{C_DUTY_RATE, tr_text("Η τιμή δεν μπορεί να είναι αρνητική.")};
            const QString kind =
                reader.code(C_INCREASE_TYPE, increase_kinds(), "none");
            if (kind == "scheduled")
                throw Refusal{C_INCREASE_TYPE,
                              tr_text("Τα προσυμφωνημένα ποσά ανά έτος δεν εισάγονται από "
                                      "αρχείο· καταχώρησε αυτό το συμφωνητικό στη σελίδα "
                                      "Συμφωνητικά.")};
            // The value, frequency and first date are read only for these two kinds. With "none"
            // they are not looked at, so faulty content in those cells does not refuse the row.
            if (kind == "percentage" || kind == "fixed_amount") {
                const std::optional<double> value = reader.decimal(C_INCREASE_VALUE);
                if (!value)
                    throw Refusal{C_INCREASE_VALUE, tr_text("Λείπει η τιμή.")};
                if (*value <= 0)
                    throw Refusal{C_INCREASE_VALUE, tr_text("Η τιμή πρέπει να είναι θετική.")};
                // An empty cell means every 12 months; a written 0 is refused by the next test.
                const int frequency = reader.whole(C_FREQUENCY).value_or(12);
                if (frequency <= 0)
                    throw Refusal{C_FREQUENCY, tr_text("Η τιμή πρέπει να είναι θετική.")};
                const std::optional<QDate> first = reader.date(C_FIRST_INCREASE);
                contract.increase_type = kind == "percentage" ? "percentage" : "fixed";
                contract.increase_value = *value;
                contract.increase_frequency_months = frequency;
                // Without a date the first increase falls one year after the start: a contract
                // from 1 March 2024 gets 1 March 2025.
                contract.first_increase_date = date_text(first ? *first : add_years(start, 1));
            } else {
                contract.increase_type = "none";
                contract.first_increase_date = QString("");
            }
            contract.notes = reader.text(C_NOTES);

            // The property and tenant are already resolved, so rows that name the same tenant by
            // tax number in one place and by name in another get the same key.
            const QString key = contract_key(contract.property, contract.tenant, start);
            Ref found;
            if (const auto file = m_file_contracts.constFind(key); file != m_file_contracts.cend())
                found = {0, *file};
            else if (const auto db = m_stored.contract_by_key.constFind(key);
                     db != m_stored.contract_by_key.cend())
                found = {*db, -1};
            // Neither lookup may have filled `found`, so a default Ref has to fail both tests: its
            // id must not be positive and its file index must be negative.
            if (found.id > 0 || found.file >= 0) {
                // The number in the file need not be the database id. If row number 12 matches
                // stored contract 40, payments of the file that name 12 go to contract 40.
                if (number)
                    m_file_contract_numbers.insert(*number, found);
                return Outcome::Present;
            }
            const int index = int(m_plan.contracts.size());
            m_file_contracts.insert(key, index);
            if (number)
                m_file_contract_numbers.insert(*number, {0, index});
            m_plan.contracts.append(std::move(contract));
            return Outcome::New;
        } catch (const Refusal&) {
            // A number that already leads to an accepted or present contract of the file stays
            // usable and is not marked as refused.
            if (number && !m_file_contract_numbers.contains(*number))
                m_refused_contract_numbers.insert(*number, {outcome.sheet, outcome.row});
            throw;
        }
    }

    Ref contract_ref(const RowReader& reader) const {
        // With a number given, the property, tenant and start date of the row are not read at all.
        if (const std::optional<int> number = reader.whole(Y_NUMBER)) {
            if (const auto file = m_file_contract_numbers.constFind(*number);
                file != m_file_contract_numbers.cend())
                return *file;
            // Refused numbers are tested before database ids, the reverse of property_ref(). If
            // contract 12 of the file was refused, a payment for 12 must not land on an unrelated
            // stored contract that happens to have id 12.
            if (const auto refused = m_refused_contract_numbers.constFind(*number);
                refused != m_refused_contract_numbers.cend())
                refused_reference(Y_NUMBER, *refused);
            if (m_stored.contract_ids.contains(*number))
                return {*number, -1};
            throw Refusal{Y_NUMBER, tr_text("Δεν υπάρχει συμφωνητικό με αριθμό %1 ούτε στο "
                                            "αρχείο ούτε στη βάση.")
                                        .arg(*number)};
        }
        // Without a number the three parts of contract_key() are needed, so an empty one refuses
        // the row although its column is not marked as required.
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

    // The second parameter is unused: no other row refers to a payment, so a refused one need not
    // be remembered.
    Outcome plan_payment(const RowReader& reader, const RowOutcome&) {
        NewPayment payment;
        payment.contract = contract_ref(reader);
        payment.payment_month = reader.month(Y_MONTH);
        const QDate date = reader.required_date(Y_DATE);
        payment.payment_date = date_text(date);
        const std::optional<double> amount = reader.money(Y_AMOUNT);
        if (!amount)
            throw Refusal{Y_AMOUNT, tr_text("Λείπει η τιμή.")};
        if (*amount <= 0)
            throw Refusal{Y_AMOUNT, tr_text("Η τιμή πρέπει να είναι θετική.")};
        payment.amount = *amount;
        payment.payment_method = reader.code(Y_METHOD, payment_methods(), QString(""));
        payment.reference_number = reader.text(Y_REFERENCE);
        payment.notes = reader.text(Y_NOTES);
        // Method, reference and notes are not part of the key. Two rows with the same contract,
        // month, day and amount count as one payment, and the second is reported as present.
        const QString key = payment_key(payment.contract, payment.payment_month, date, *amount);
        if (m_stored.payments.contains(key) || m_file_payments.contains(key))
            return Outcome::Present;
        m_file_payments.insert(key);
        m_plan.payments.append(std::move(payment));
        return Outcome::New;
    }

    ImportPlan& m_plan;
    TaskProgress* m_progress;
    Stored m_stored;
    // Code to index in m_plan.properties, for accepted rows only. A code in the database is never
    // entered here.
    QHash<QString, int> m_file_properties;
    QHash<QString, RefusedAt> m_refused_properties;
    // Tax number to index in m_plan.tenants.
    QHash<QString, int> m_file_tenants_by_tax;
    QHash<QString, QList<int>> m_file_tenants_by_name;
    // Holds tax numbers and folded names in one table, because tenant_ref() may ask by either.
    QHash<QString, RefusedAt> m_refused_tenants;
    // contract_key() to index in m_plan.contracts.
    QHash<QString, int> m_file_contracts;
    // Number written in the file to the contract it stands for, which may be a new one or one
    // already stored; hence a Ref and not an index.
    QHash<int, Ref> m_file_contract_numbers;
    QHash<int, RefusedAt> m_refused_contract_numbers;
    QSet<QString> m_file_payments;
};

[[noreturn]] void refuse_no_headings() {
    throw ImportError(tr_text("Το αρχείο δεν έχει καμία από τις γνωστές επικεφαλίδες."));
}

} // namespace

// Gives the Greek text. Callers pass it through tr_text() to show it in the interface language.
QString kind_name(RecordKind kind) {
    switch (kind) {
    case RecordKind::Properties:
        return QStringLiteral("Ακίνητα");
    case RecordKind::Tenants:
        return QStringLiteral("Ενοικιαστές");
    case RecordKind::Contracts:
        return QStringLiteral("Συμφωνητικά");
    case RecordKind::Payments:
        return QStringLiteral("Πληρωμές");
    }
    return QString();
}

// The order of each list is the order of the matching enum at the top, and both must change
// together: a field inserted in one alone shifts every later field to the wrong column. The Greek
// text is also the key for the translations.
const QVector<Field>& kind_fields(RecordKind kind) {
    static const QVector<Field> properties = {
        {"Κωδικός", true}, {"Τύπος ακινήτου", true}, {"Κωδικός Ιδιοκτησίας"}, {"Διεύθυνση", true},
        {"Όροφος"},        {"Τετραγωνικά μέτρα"},    {"Κατάσταση"},           {"Παρατηρήσεις"},
    };
    static const QVector<Field> tenants = {
        {"Ονοματεπώνυμο", true}, {"Επωνυμία εταιρείας"}, {"ΑΦΜ"}, {"Τηλέφωνο"}, {"Email"},
        {"Διεύθυνση"},           {"Παρατηρήσεις"},
    };
    // Neither tenant column is required as a heading, since either is enough. tenant_ref() refuses
    // a row in which both are empty.
    static const QVector<Field> contracts = {
        {"Αριθμός συμφωνητικού"},
        {"Κωδικός ακινήτου", true},
        {"ΑΦΜ ενοικιαστή"},
        {"Ενοικιαστής"},
        {"Ημερομηνία έναρξης", true},
        {"Ημερομηνία λήξης", true},
        {"Αρχικό μηνιαίο ενοίκιο", true},
        {"Μήνες εγγύησης"},
        {"Καταβληθείσα εγγύηση"},
        {"Η εγγύηση αναπροσαρμόζεται μαζί με το μίσθωμα"},
        {"Ψηφιακό Τέλος Συναλλαγής"},
        {"Ποσοστό τέλους (%)"},
        {"Τύπος αναπροσαρμογής"},
        {"Τιμή αύξησης"},
        {"Κάθε πόσους μήνες"},
        {"Ημερομηνία πρώτης αύξησης"},
        {"Παρατηρήσεις"},
    };
    // The columns that name the contract are all optional here because there are two ways to name
    // it. A sheet lacking both is still accepted as payments, and its rows are then refused one by
    // one.
    static const QVector<Field> payments = {
        {"Αριθμός συμφωνητικού"},
        {"Κωδικός ακινήτου"},
        {"ΑΦΜ ενοικιαστή"},
        {"Ενοικιαστής"},
        {"Έναρξη συμφωνητικού"},
        {"Μήνας πληρωμής", true},
        {"Ημερομηνία πληρωμής", true},
        {"Ποσό πληρωμής (€)", true},
        {"Τρόπος πληρωμής"},
        {"Αριθμός αναφοράς"},
        {"Παρατηρήσεις"},
    };
    switch (kind) {
    case RecordKind::Properties:
        return properties;
    case RecordKind::Tenants:
        return tenants;
    case RecordKind::Contracts:
        return contracts;
    case RecordKind::Payments:
        // Payments leave the switch and are returned below, which also gives the function a result
        // on every path.
        break;
    }
    return payments;
}

QString field_heading(const Field& field) {
    return tr_text(QString::fromUtf8(field.greek));
}

// Goes through all rows on each call; a match adds 1 and anything else adds 0.
int ImportPlan::count(RecordKind kind, Outcome outcome) const {
    int found = 0;
    for (const RowOutcome& row : rows)
        found += row.kind == kind && row.outcome == outcome;
    return found;
}

int ImportPlan::count(Outcome outcome) const {
    int found = 0;
    for (const RowOutcome& row : rows)
        found += row.outcome == outcome;
    return found;
}

// Each sheet gets the kind its headings fit best. Sheets without a complete heading row are passed
// over in silence, and only a workbook in which no sheet fits is an error.
ImportPlan plan_workbook(const Workbook& workbook, TaskProgress* progress) {
    QVector<SheetPart> parts;
    for (const Sheet& sheet : workbook.sheets)
        if (std::optional<Layout> layout = find_layout(sheet, std::nullopt))
            parts.append({&sheet, std::move(*layout)});
    if (parts.isEmpty())
        refuse_no_headings();
    ImportPlan plan;
    // The plan holds its own records, so nothing in it points into the workbook once run() has
    // returned.
    Planner(plan, progress).run(parts);
    return plan;
}

// The kind is fixed by the caller, so headings that fit another kind are an error here and are not
// used to change it.
ImportPlan plan_sheet(const Sheet& sheet, RecordKind kind, TaskProgress* progress) {
    std::optional<Layout> layout = find_layout(sheet, kind);
    if (!layout) {
        // Separates two messages: a sheet with no known heading of any kind, and one that has some
        // but lacks required headings of the chosen kind.
        bool any = false;
        for (int r = 0; r < sheet.rows.size() && r < HEADING_SEARCH_ROWS && !any; ++r)
            for (const RecordKind other : RECORD_KINDS)
                any = any || layout_of(sheet.rows[r], r, other).matched > 0;
        if (!any)
            refuse_no_headings();
        throw ImportError(
            tr_text("Λείπουν επικεφαλίδες για %1: %2")
                .arg(tr_text(kind_name(kind)), missing_headings(sheet, kind).join(", ")));
    }
    ImportPlan plan;
    Planner(plan, progress).run({{&sheet, std::move(*layout)}});
    return plan;
}

ImportPlan plan_file(const QString& path, RecordKind csv_kind, TaskProgress* progress) {
    // A workbook is a ZIP archive whatever its name says.
    QFile file(path);
    // A file that cannot be opened counts as no archive, so its name alone then decides which
    // reader gets it and reports the failure.
    const bool archive = file.open(QIODevice::ReadOnly) && file.read(4) == "PK\x03\x04";
    file.close();
    // A workbook saved as "list.csv" is still read as a workbook, and a file named .xlsx goes to
    // that reader even when its first bytes do not match. `csv_kind` is not used on this path.
    if (archive || QFileInfo(path).suffix().compare("xlsx", Qt::CaseInsensitive) == 0)
        return plan_workbook(read_xlsx(path, progress), progress);
    const Sheet sheet = read_csv(path, progress);
    return plan_sheet(sheet, csv_kind, progress);
}

// Inserts the records of a plan and reports the numbers per kind. Ids of existing records were
// read while planning, so a plan fits only the database it was made against. Present and refused
// rows are counted from the plan and never written.
ImportSummary commit_import(const ImportPlan& plan, bool all_or_nothing, TaskProgress* progress) {
    ImportSummary summary;
    for (const RecordKind kind : RECORD_KINDS) {
        const int k = int(kind);
        summary.skipped[k] = plan.count(kind, Outcome::Present);
        summary.refused[k] = plan.count(kind, Outcome::Refused);
    }
    const int refused = plan.count(Outcome::Refused);
    // Decided before the database is opened, so a refusal of the whole import writes nothing.
    if (all_or_nothing && refused > 0)
        throw ImportError(tr_text("Δεν καταχωρήθηκε τίποτα: απορρίφθηκαν %1 γραμμές και "
                                  "επιλέχθηκε «Όλα ή τίποτα».")
                              .arg(refused));
    if (progress)
        progress->set_total(plan.properties.size() + plan.tenants.size() + plan.contracts.size() +
                            plan.payments.size());
    // Called before each insert, with the index within its own list, so check() runs on the first
    // record of every list and then once per 1024.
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
    // One transaction covers all four tables. commit() is reached only after the last insert, so
    // an exception on the way leaves nothing committed.
    Connection connection = get_connection();
    Transaction transaction(connection);
    // Entry i is the database id of plan.properties[i]. Each insert must append exactly one id, in
    // order, or contracts would be tied to the wrong property.
    QVector<qint64> property_ids;
    {
        Statement insert(connection,
                         "INSERT INTO properties (code, property_type, address, floor, "
                         "square_meters, status, notes, energy_certificate_path, registry_code) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, '', ?)");
        for (qsizetype i = 0; i < plan.properties.size(); ++i) {
            step(i);
            const NewProperty& p = plan.properties[i];
            insert.reset();
            // The values follow the order of the column list, where registry_code comes last. An
            // area that was not given is bound as an invalid QVariant and becomes NULL, unlike the
            // empty texts.
            insert.bind_all({p.code, p.property_type, p.address, stored(p.floor),
                             p.square_meters ? QVariant(*p.square_meters) : QVariant(), p.status,
                             stored(p.notes), stored(p.registry_code)});
            insert.run();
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
    // A positive id is used as it is, otherwise `file` picks the id given to the new record: with
    // new ids 11, 12 and 15, a Ref of {0, 2} gives 15. The list must already be complete, which is
    // why referenced tables are filled first.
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
                         "first_increase_date, notes, attachment_path) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')");
        for (qsizetype i = 0; i < plan.contracts.size(); ++i) {
            step(i);
            const NewContract& c = plan.contracts[i];
            insert.reset();
            // deposit_paid is bound twice, for the columns deposit and deposit_paid, with the
            // months between them. The flags are stored as 0 or 1.
            insert.bind_all({resolve(c.property, property_ids), resolve(c.tenant, tenant_ids),
                             c.start_date, c.end_date, c.monthly_rent, c.deposit_paid,
                             c.deposit_months, c.deposit_paid, int(c.deposit_adjusts_with_rent),
                             int(c.digital_duty_enabled), c.digital_duty_rate, c.increase_type,
                             c.increase_value, c.increase_frequency_months,
                             stored(c.first_increase_date), stored(c.notes)});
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
            // Parameters are numbered from 1. contract_ids is complete by now, since the contracts
            // were inserted in the block above.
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
    // The last check before the commit; an exception from it still leaves the import uncommitted.
    if (progress)
        progress->check();
    transaction.commit();
    // Every planned record has been inserted at this point, so the sizes of the lists are the
    // numbers added. They are filled in after the commit, when the records are really stored.
    summary.added[int(RecordKind::Properties)] = int(plan.properties.size());
    summary.added[int(RecordKind::Tenants)] = int(plan.tenants.size());
    summary.added[int(RecordKind::Contracts)] = int(plan.contracts.size());
    summary.added[int(RecordKind::Payments)] = int(plan.payments.size());
    return summary;
}

// Gives one line per kind, also for kinds with nothing added. The refused part appears only when
// it is above zero, so a kind with 3 added, 1 skipped and 0 refused shows just the first two
// numbers.
QString summary_text(const ImportSummary& summary) {
    QStringList lines;
    for (const RecordKind kind : RECORD_KINDS) {
        const int k = int(kind);
        QString line = tr_text("%1: προστέθηκαν %2, παραλείφθηκαν %3")
                           .arg(tr_text(kind_name(kind)))
                           .arg(summary.added[k])
                           .arg(summary.skipped[k]);
        if (summary.refused[k] > 0)
            line += tr_text(", απορρίφθηκαν %1").arg(summary.refused[k]);
        lines << line;
    }
    return lines.join('\n');
}

} // namespace core::import
