#include "core/import/bank_statement.h"

#include "base/i18n.h"
#include "core/import/bank_text.h"
#include "core/tasks/task.h"
#include "database/db.h"
#include "database/rent.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <memory>

namespace core::import {

namespace {

// The one place that knows how a row keeps its cells (by position, from the first column):
// every other read of a row goes through these two.
const Cell* cell_at(const SheetRow& row, int column) {
    if (column < 0)
        return nullptr;
    const Cell& cell = row.cell(column);
    return cell.empty() ? nullptr : &cell;
}
// One past the last column that holds a cell.
int column_span(const SheetRow& row) {
    return row.width();
}

// The most rows looked through for a heading row or a bank's title.
constexpr int HEADING_SEARCH_ROWS = 40;
// The largest amount a line may carry, as every money field of the program.
constexpr qint64 MAX_LINE_CENTS = 99999999999;

// One heading of a layout and the field its column holds.
struct HeadingColumn {
    BankField field;
    const char* heading;
};

// National Bank of Greece, the XLSX statement export ("statementexport<dd-mm-yyyy>.xlsx"), as
// the bank's public description of the export gives its Greek headings. "Ποσό συναλλαγής" is
// signed, with a decimal comma, and often stored as text.
const HeadingColumn NBG_HEADINGS[] = {
    {BankField::Date, "Ημερομηνία"},
    {BankField::ValueDate, "Valeur"},
    {BankField::Amount, "Ποσό συναλλαγής"},
    {BankField::Direction, "Χρέωση / Πίστωση"},
    {BankField::Description, "Περιγραφή"},
    {BankField::PayerName, "Ονοματεπώνυμο αντισυμβαλλόμενου"},
    {BankField::PayerIban, "Λογαριασμός αντισυμβαλλόμενου"},
    {BankField::Reference, "Αριθμός αναφοράς"},
};

// Piraeus Bank, the XLSX statement, as publicly described: "Piraeus Bank" in A1, lines from
// row 7 with the category in A, the date (DD/MM/YYYY) in C, the description in D (a long one
// goes on over the following rows, which carry nothing else) and the signed amount in E.
struct PositionLayout {
    int first_row; // from 1
    int category, date, description, amount;
};
constexpr PositionLayout PIRAEUS_XLSX = {7, 0, 2, 3, 4};
constexpr const char* PIRAEUS_TITLE = "piraeus bank";

// Piraeus Bank, the web-banking CSV (Windows-1253, ";"), as publicly described: a heading line
// holding "Ημ/νία" and "Αιτιολογία", then records of ISO date, type, value date, credit,
// debit and balance; a record's details (payer, notes, references) follow on continuation
// lines without a date, written ="…"; opening and closing balance lines carry no amount.
struct CsvLayout {
    const char* heading_a;
    const char* heading_b;
    int date, type, value_date, credit, debit, balance;
};
constexpr CsvLayout PIRAEUS_CSV = {"Ημ/νία", "Αιτιολογία", 0, 1, 2, 3, 4, 5};

// Words that mark a balance line, folded.
const char* const BALANCE_WORDS[] = {"υπολοιπο", "balance"};
// Labels that begin a reference on a continuation line, folded.
const char* const REFERENCE_LABELS[] = {"αρ. αναφορας", "αριθμος αναφορας", "αναφορα", "reference",
                                        "ref"};

QString folded_heading(const QString& text) {
    QString folded = fold_accents(text).simplified();
    folded.replace(QStringLiteral(" /"), QStringLiteral("/"));
    folded.replace(QStringLiteral("/ "), QStringLiteral("/"));
    return folded;
}

bool is_balance_text(const QString& text) {
    const QString folded = fold_accents(text);
    for (const char* word : BALANCE_WORDS)
        if (folded.contains(fold_accents(QString::fromUtf8(word))))
            return true;
    return false;
}

QString normalised_iban(const QString& text) {
    QString iban;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            iban += c.toUpper();
    return iban;
}

bool looks_like_iban(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$"));
    return pattern.match(normalised_iban(text)).hasMatch();
}

// What is kept of a line's description however many rows it goes on over: a bank's own
// description is a few lines, and a longer one is cut rather than kept whole.
constexpr int MAX_DESCRIPTION_CHARS = 2000;

void append_text(QString& to, const QString& more) {
    const QString text = more.simplified();
    if (text.isEmpty() || to.size() >= MAX_DESCRIPTION_CHARS)
        return;
    if (!to.isEmpty())
        to += QLatin1Char(' ');
    to += text.left(MAX_DESCRIPTION_CHARS - to.size());
}

// The rows of a statement: a CSV file's one sheet, or a workbook's first sheet that holds
// rows, read row by row so that only the row in hand is kept (a statement of a hundred
// thousand lines costs the lines it keeps, not the file's cells). Its first rows, where the
// layout is decided, are kept apart.
class StatementRows {
public:
    explicit StatementRows(const QString& path) : m_path(path) {
        m_head.name = QFileInfo(path).fileName();
        const auto keep_head = [this](const SheetRow& row) {
            m_head.rows.append(row);
            return m_head.rows.size() < HEADING_SEARCH_ROWS;
        };
        if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
            m_workbook = std::make_unique<WorkbookFile>(path);
            for (int s = 0; s < m_workbook->sheet_count() && m_head.rows.isEmpty(); ++s) {
                m_workbook->read_rows(s, keep_head);
                m_sheet = s;
            }
        } else {
            read_csv_rows(path, keep_head);
        }
    }

    // The first rows (HEADING_SEARCH_ROWS at most).
    const Sheet& head() const { return m_head; }

    // Every row in order with its index among them, from the first.
    void each(const std::function<void(const SheetRow& row, int index)>& visit,
              TaskProgress* progress) const {
        int index = 0;
        const auto handler = [&](const SheetRow& row) {
            visit(row, index++);
            return true;
        };
        if (!m_workbook) {
            read_csv_rows(m_path, handler, progress);
        } else if (!m_head.rows.isEmpty()) {
            if (progress)
                progress->set_total(m_workbook->sheet_bytes(m_sheet));
            m_workbook->read_rows(m_sheet, handler, progress);
        }
    }

private:
    QString m_path;
    std::unique_ptr<WorkbookFile> m_workbook;
    int m_sheet = 0;
    Sheet m_head;
};

QStringList row_texts(const SheetRow& row) {
    QStringList texts;
    for (int c = 0; c < column_span(row); ++c)
        texts << cell_text(row, c).simplified();
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// The heading row a mapping starts from: the first of the first rows with two or more texts
// that are not numbers.
int likely_heading_row(const Sheet& sheet) {
    const int rows = std::min<int>(sheet.rows.size(), HEADING_SEARCH_ROWS);
    for (int r = 0; r < rows; ++r) {
        int words = 0;
        for (const QString& text : row_texts(sheet.rows.at(r)))
            if (!text.isEmpty() && !parse_bank_amount(text) && !parse_bank_date(text))
                ++words;
        if (words >= 2)
            return r;
    }
    return 0;
}

// The columns of a heading layout in `row`, when its date, amount and description are there.
std::optional<ColumnMapping> match_headings(const SheetRow& row) {
    ColumnMapping mapping;
    const QStringList texts = row_texts(row);
    for (int c = 0; c < texts.size(); ++c) {
        const QString folded = folded_heading(texts.at(c));
        for (const HeadingColumn& column : NBG_HEADINGS)
            if (mapping[column.field] < 0 &&
                folded == folded_heading(QString::fromUtf8(column.heading)))
                mapping[column.field] = c;
    }
    if (mapping[BankField::Date] < 0 || mapping[BankField::Amount] < 0 ||
        mapping[BankField::Description] < 0)
        return std::nullopt;
    return mapping;
}

// The words a statement says credit or debit with, each folded once per read rather than on
// every line. Owned by the read, not by the thread: a per-thread object with a destructor is
// freed at the thread's end, which under Wine's thread library faults.
class DebitWords {
public:
    bool says_debit(const QString& text) {
        if (const auto found = m_known.constFind(text); found != m_known.cend())
            return found.value();
        const QString folded = fold_accents(text).trimmed();
        const bool debit = folded.startsWith(QStringLiteral("χρ")) ||
                           folded.startsWith(QStringLiteral("debit")) ||
                           folded == QStringLiteral("d") || folded == QStringLiteral("χ");
        if (m_known.size() >= 64)
            m_known.clear();
        m_known.insert(text, debit);
        return debit;
    }

private:
    QHash<QString, bool> m_known;
};

// Adds one read line to the statement by its kind.
void keep_line(BankStatement& statement, BankLine&& line) {
    switch (line.kind) {
    case BankLine::Kind::Credit:
        statement.credits.append(std::move(line));
        break;
    case BankLine::Kind::Debit:
        ++statement.debits;
        break;
    case BankLine::Kind::Balance:
        ++statement.balances;
        break;
    }
}

// A cell's amount in cents: a number cell by its value, a text cell as banks write it.
std::optional<qint64> cell_amount(const SheetRow& row, int column) {
    if (const Cell* cell = cell_at(row, column); cell && cell->kind == Cell::Kind::Number) {
        const double value = cell->number;
        if (!std::isfinite(value) || std::fabs(value) * 100.0 > double(MAX_LINE_CENTS))
            return std::nullopt;
        return to_cents(value);
    }
    return parse_bank_amount(cell_text(row, column));
}

// The signed amount of a mapped row: the signed column, else credit less debit; none when the
// row has no readable amount.
std::optional<qint64> mapped_amount(const SheetRow& row, const ColumnMapping& mapping,
                                    DebitWords& words) {
    if (mapping[BankField::Amount] >= 0) {
        std::optional<qint64> amount = cell_amount(row, mapping[BankField::Amount]);
        if (amount && mapping[BankField::Direction] >= 0 &&
            words.says_debit(cell_text(row, mapping[BankField::Direction])))
            amount = -std::llabs(*amount);
        return amount;
    }
    const std::optional<qint64> credit = mapping[BankField::Credit] >= 0
                                             ? cell_amount(row, mapping[BankField::Credit])
                                             : std::nullopt;
    const std::optional<qint64> debit =
        mapping[BankField::Debit] >= 0 ? cell_amount(row, mapping[BankField::Debit]) : std::nullopt;
    if (!credit && !debit)
        return std::nullopt;
    return std::llabs(credit.value_or(0)) - std::llabs(debit.value_or(0));
}

QString mapped_text(const SheetRow& row, const ColumnMapping& mapping, BankField field) {
    return mapping[field] >= 0 ? cell_text(row, mapping[field]).simplified() : QString();
}

void read_mapped_rows(const StatementRows& rows, const ColumnMapping& mapping, int heading_row,
                      BankStatement& statement, TaskProgress* progress) {
    BankLine* last = nullptr;
    bool after_line = false; // the row before was a line, a credit or not
    DebitWords words;
    rows.each(
        [&](const SheetRow& row, int r) {
            if (r <= heading_row)
                return;
            if (progress && (r & 0x3FF) == 0)
                progress->check();
            const std::optional<QDate> date =
                parse_bank_date(cell_text(row, mapping[BankField::Date]));
            const std::optional<qint64> amount = mapped_amount(row, mapping, words);
            const QString description = mapped_text(row, mapping, BankField::Description);
            if (!date) {
                const QString whole = row_texts(row).join(QLatin1Char(' '));
                if (is_balance_text(whole)) {
                    ++statement.balances;
                    last = nullptr;
                    after_line = false;
                } else if (!amount && after_line && !description.isEmpty()) {
                    // A description that goes on over the next row.
                    if (last)
                        append_text(last->description, description);
                } else {
                    ++statement.unreadable;
                }
                return;
            }
            if (!amount || *amount == 0) {
                if (is_balance_text(description) || is_balance_text(row_texts(row).join(' ')))
                    ++statement.balances;
                else
                    ++statement.unreadable;
                last = nullptr;
                after_line = false;
                return;
            }
            after_line = true;
            BankLine line;
            line.row = row.number;
            line.date = *date;
            if (mapping[BankField::ValueDate] >= 0)
                line.value_date = parse_bank_date(cell_text(row, mapping[BankField::ValueDate]))
                                      .value_or(QDate());
            line.kind = *amount > 0 ? BankLine::Kind::Credit : BankLine::Kind::Debit;
            line.cents = std::llabs(*amount);
            line.description = description.left(MAX_DESCRIPTION_CHARS);
            line.payer_name = mapped_text(row, mapping, BankField::PayerName);
            line.payer_iban = normalised_iban(mapped_text(row, mapping, BankField::PayerIban));
            line.reference = mapped_text(row, mapping, BankField::Reference);
            keep_line(statement, std::move(line));
            last = statement.credits.isEmpty() || statement.credits.last().row != row.number
                       ? nullptr
                       : &statement.credits.last();
        },
        progress);
}

bool is_piraeus_xlsx(const Sheet& sheet) {
    return !sheet.rows.isEmpty() && sheet.rows.first().number == 1 &&
           fold_accents(cell_text(sheet.rows.first(), 0)).contains(QLatin1String(PIRAEUS_TITLE));
}

void read_piraeus_xlsx(const StatementRows& rows, BankStatement& statement,
                       TaskProgress* progress) {
    const PositionLayout& layout = PIRAEUS_XLSX;
    BankLine* last = nullptr;
    bool after_line = false;
    rows.each(
        [&](const SheetRow& row, int r) {
            if (row.number < layout.first_row)
                return;
            if (progress && (r & 0x3FF) == 0)
                progress->check();
            const QString category = cell_text(row, layout.category).simplified();
            const QString description = cell_text(row, layout.description).simplified();
            const std::optional<QDate> date = parse_bank_date(cell_text(row, layout.date));
            const std::optional<qint64> amount = cell_amount(row, layout.amount);
            if (!date && !amount) {
                if (is_balance_text(category) || is_balance_text(description)) {
                    ++statement.balances;
                    last = nullptr;
                    after_line = false;
                } else if (after_line && !description.isEmpty() && category.isEmpty()) {
                    if (last)
                        append_text(last->description, description);
                } else {
                    ++statement.unreadable;
                }
                return;
            }
            last = nullptr;
            after_line = false;
            if (!date || !amount || *amount == 0) {
                if (is_balance_text(category) || is_balance_text(description))
                    ++statement.balances;
                else
                    ++statement.unreadable;
                return;
            }
            BankLine line;
            line.row = row.number;
            line.date = *date;
            line.kind = *amount > 0 ? BankLine::Kind::Credit : BankLine::Kind::Debit;
            if (is_balance_text(category))
                line.kind = BankLine::Kind::Balance;
            line.cents = std::llabs(*amount);
            line.description = description.left(MAX_DESCRIPTION_CHARS);
            const bool credit = line.kind == BankLine::Kind::Credit;
            after_line = line.kind != BankLine::Kind::Balance;
            keep_line(statement, std::move(line));
            if (credit)
                last = &statement.credits.last();
        },
        progress);
}

int piraeus_csv_heading(const Sheet& sheet) {
    const QString a = folded_heading(QString::fromUtf8(PIRAEUS_CSV.heading_a));
    const QString b = folded_heading(QString::fromUtf8(PIRAEUS_CSV.heading_b));
    const int rows = std::min<int>(sheet.rows.size(), HEADING_SEARCH_ROWS);
    for (int r = 0; r < rows; ++r) {
        bool has_a = false, has_b = false;
        for (const QString& text : row_texts(sheet.rows.at(r))) {
            const QString folded = folded_heading(text);
            has_a = has_a || folded == a;
            has_b = has_b || folded == b;
        }
        if (has_a && has_b)
            return r;
    }
    return -1;
}

// A detail of a continuation line: the payer's account, a reference, or more description.
void add_detail(BankLine& line, const QString& detail) {
    const QString text = detail.simplified();
    if (text.isEmpty())
        return;
    if (looks_like_iban(text) && line.payer_iban.isEmpty()) {
        line.payer_iban = normalised_iban(text);
        return;
    }
    const QString folded = fold_accents(text);
    for (const char* label : REFERENCE_LABELS) {
        const QString prefix = fold_accents(QString::fromUtf8(label));
        if (folded.startsWith(prefix) && line.reference.isEmpty()) {
            QString rest = text.mid(prefix.size()).trimmed();
            while (rest.startsWith(QLatin1Char(':')) || rest.startsWith(QLatin1Char('.')))
                rest = rest.mid(1).trimmed();
            if (!rest.isEmpty()) {
                line.reference = rest;
                return;
            }
        }
    }
    append_text(line.description, text);
}

void read_piraeus_csv(const StatementRows& rows, int heading, BankStatement& statement,
                      TaskProgress* progress) {
    const CsvLayout& layout = PIRAEUS_CSV;
    BankLine current;
    bool open = false;
    const auto close = [&] {
        if (open)
            keep_line(statement, std::move(current));
        open = false;
        current = BankLine();
    };
    rows.each(
        [&](const SheetRow& row, int r) {
            if (r <= heading)
                return;
            if (progress && (r & 0x3FF) == 0)
                progress->check();
            const std::optional<QDate> date = parse_bank_date(cell_text(row, layout.date));
            const QString type = cell_text(row, layout.type).simplified();
            if (!date) {
                const QString whole = row_texts(row).join(QLatin1Char(' '));
                if (is_balance_text(whole) && !open) {
                    ++statement.balances;
                } else if (is_balance_text(cell_text(row, layout.date)) || is_balance_text(type)) {
                    close();
                    ++statement.balances;
                } else if (open) {
                    for (const QString& text : row_texts(row))
                        add_detail(current, text);
                } else {
                    ++statement.unreadable;
                }
                return;
            }
            close();
            const std::optional<qint64> credit = cell_amount(row, layout.credit);
            const std::optional<qint64> debit = cell_amount(row, layout.debit);
            const qint64 amount = std::llabs(credit.value_or(0)) - std::llabs(debit.value_or(0));
            if (amount == 0) {
                if (is_balance_text(type) || cell_amount(row, layout.balance))
                    ++statement.balances;
                else
                    ++statement.unreadable;
                return;
            }
            current.row = row.number;
            current.date = *date;
            current.value_date =
                parse_bank_date(cell_text(row, layout.value_date)).value_or(QDate());
            current.kind = amount > 0 ? BankLine::Kind::Credit : BankLine::Kind::Debit;
            current.cents = std::llabs(amount);
            current.description = type.left(MAX_DESCRIPTION_CHARS);
            open = true;
        },
        progress);
    close();
}

QString mapping_needed_text() {
    return tr_text("Το αρχείο δεν μοιάζει με καμία γνωστή μορφή κίνησης λογαριασμού. Όρισε μία "
                   "φορά ποια στήλη έχει την ημερομηνία, το ποσό και την περιγραφή· το πρόγραμμα "
                   "θα τη θυμάται για αρχεία με τις ίδιες επικεφαλίδες.");
}

} // namespace

QString bank_field_name(BankField field) {
    static const char* const names[BANK_FIELD_COUNT] = {
        "Ημερομηνία",   "Ημερομηνία αξίας", "Ποσό (με πρόσημο)", "Πίστωση",
        "Χρέωση",       "Χρέωση / Πίστωση", "Περιγραφή",         "Όνομα πληρωτή",
        "IBAN πληρωτή", "Αριθμός αναφοράς"};
    const int index = int(field);
    return index >= 0 && index < BANK_FIELD_COUNT ? QString::fromUtf8(names[index]) : QString();
}

QString layout_name(StatementLayout layout) {
    switch (layout) {
    case StatementLayout::NbgXlsx:
        return QStringLiteral("Εθνική Τράπεζα (XLSX)");
    case StatementLayout::PiraeusXlsx:
        return QStringLiteral("Τράπεζα Πειραιώς (XLSX)");
    case StatementLayout::PiraeusCsv:
        return QStringLiteral("Τράπεζα Πειραιώς (CSV)");
    case StatementLayout::Mapped:
        return QStringLiteral("Αντιστοίχιση στηλών");
    }
    return {};
}

bool ColumnMapping::usable() const {
    return (*this)[BankField::Date] >= 0 &&
           ((*this)[BankField::Amount] >= 0 || (*this)[BankField::Credit] >= 0 ||
            (*this)[BankField::Debit] >= 0);
}

QString ColumnMapping::to_text() const {
    QStringList parts;
    for (int column : columns)
        parts << QString::number(column);
    return parts.join(QLatin1Char(','));
}

std::optional<ColumnMapping> ColumnMapping::from_text(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != BANK_FIELD_COUNT)
        return std::nullopt;
    ColumnMapping mapping;
    for (int i = 0; i < BANK_FIELD_COUNT; ++i) {
        bool ok = false;
        const int column = parts.at(i).toInt(&ok);
        if (!ok || column < -1 || column >= MAX_COLUMNS)
            return std::nullopt;
        mapping.columns[size_t(i)] = column;
    }
    return mapping;
}

MappingNeeded::MappingNeeded(const QString& message, QStringList headings, int heading_row)
    : ImportError(message), m_headings(std::move(headings)), m_heading_row(heading_row) {
}

QString cell_text(const SheetRow& row, int column) {
    const Cell* cell = cell_at(row, column);
    if (!cell || cell->empty())
        return {};
    QString text = cell->text;
    // A CSV written for Excel keeps a text as a formula of itself: ="0012".
    if (text.startsWith(QStringLiteral("=\"")) && text.endsWith(QLatin1Char('"')) &&
        text.size() >= 3)
        text = text.mid(2, text.size() - 3).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text;
}

std::optional<qint64> parse_bank_amount(const QString& raw) {
    QString text;
    for (const QChar c : raw) {
        if (c.isSpace() || c == QChar(0x20AC) || c == QChar(0x00A0) || c == QLatin1Char('\''))
            continue;
        text += c;
    }
    if (text.endsWith(QStringLiteral("EUR"), Qt::CaseInsensitive))
        text.chop(3);
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212))) {
        negative = true;
        text = text.mid(1);
    } else if (text.startsWith(QLatin1Char('+'))) {
        text = text.mid(1);
    } else if (text.endsWith(QLatin1Char('-'))) {
        negative = true;
        text.chop(1);
    }
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        negative = true;
        text = text.mid(1, text.size() - 2);
    }
    // The decimal mark is the last "," or "." when two or fewer digits follow it, or the only
    // mark of its kind; the other is grouping.
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    qsizetype mark = -1;
    if (comma >= 0 && point >= 0)
        mark = std::max(comma, point);
    else if (comma >= 0)
        mark = text.count(QLatin1Char(',')) == 1 ? comma : -1;
    else if (point >= 0)
        mark = text.count(QLatin1Char('.')) == 1 ? point : -1;
    // A lone mark with three digits after it groups thousands ("1.234", "1,234"): money is
    // written with two decimals.
    if (mark >= 0 && (comma < 0 || point < 0) && text.size() - mark - 1 == 3)
        mark = -1;
    qint64 whole = 0;
    qint64 fraction = 0;
    int fraction_digits = 0;
    int digits = 0;
    int third = 0;       // the third decimal, rounded away
    bool beyond = false; // a non-zero digit after it
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i == mark)
            continue;
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (mark >= 0 && i > mark)
                return std::nullopt;
            continue; // grouping
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (mark >= 0 && i > mark) {
            ++fraction_digits;
            if (fraction_digits <= 2)
                fraction = fraction * 10 + digit;
            else if (fraction_digits == 3)
                third = digit;
            else
                beyond = beyond || digit != 0;
        } else {
            if (++digits > 12)
                return std::nullopt;
            whole = whole * 10 + digit;
        }
    }
    if (digits == 0 && fraction_digits == 0)
        return std::nullopt;
    if (fraction_digits == 1)
        fraction *= 10;
    // Half to even, as every amount of the program is rounded.
    if (third > 5 || (third == 5 && (beyond || fraction % 2 == 1)))
        ++fraction;
    const qint64 cents = whole * 100 + fraction;
    if (cents > MAX_LINE_CENTS)
        return std::nullopt;
    return negative ? -cents : cents;
}

std::optional<QDate> parse_bank_date(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A time after the date ("2026-04-03 00:00:00", "03/04/2026 10:12").
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0)
        text = text.left(blank);
    const qsizetype tee = text.indexOf(QLatin1Char('T'));
    if (tee == 10)
        text = text.left(tee);
    // The form nearly every line has, "DD/MM/YYYY" (or with "." or "-"), read without the
    // patterns below, which give the same for it.
    const auto separator = [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-');
    };
    const auto digit = [&text](qsizetype at) {
        const char16_t c = text.at(at).unicode();
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
    };
    if (text.size() == 10 && separator(text.at(2)) && separator(text.at(5))) {
        int values[8];
        bool digits = true;
        const qsizetype places[8] = {0, 1, 3, 4, 6, 7, 8, 9};
        for (int i = 0; i < 8 && digits; ++i)
            digits = (values[i] = digit(places[i])) >= 0;
        if (digits) {
            const QDate date(values[4] * 1000 + values[5] * 100 + values[6] * 10 + values[7],
                             values[2] * 10 + values[3], values[0] * 10 + values[1]);
            return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
        }
    }
    static const QRegularExpression day_first(
        QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{4})$"));
    static const QRegularExpression year_first(
        QStringLiteral("^(\\d{4})[/.\\-](\\d{1,2})[/.\\-](\\d{1,2})$"));
    QRegularExpressionMatch match = day_first.match(text);
    if (match.hasMatch()) {
        const QDate date(match.captured(3).toInt(), match.captured(2).toInt(),
                         match.captured(1).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    match = year_first.match(text);
    if (match.hasMatch()) {
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    // A spreadsheet's serial day (days since 30/12/1899), from 1990 to 2100.
    static const QRegularExpression serial(QStringLiteral("^\\d{5}(\\.\\d+)?$"));
    if (serial.match(text).hasMatch()) {
        const double days = text.toDouble();
        if (days >= 32874 && days <= 73051)
            return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
    }
    return std::nullopt;
}

QString heading_key(const QStringList& headings) {
    QStringList folded;
    for (const QString& heading : headings)
        folded << folded_heading(heading);
    while (!folded.isEmpty() && folded.last().isEmpty())
        folded.removeLast();
    return QString::fromLatin1(
        QCryptographicHash::hash(folded.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

std::optional<ColumnMapping> remembered_mapping(Connection& connection,
                                                const QStringList& headings) {
    if (!connection.table_exists(QStringLiteral("bank_column_mappings")))
        return std::nullopt;
    const QVariant value =
        connection.scalar(QStringLiteral("SELECT mapping FROM bank_column_mappings "
                                         "WHERE heading_key = ?"),
                          {heading_key(headings)});
    if (value.isNull())
        return std::nullopt;
    std::optional<ColumnMapping> mapping = ColumnMapping::from_text(value.toString());
    if (mapping && !mapping->usable())
        return std::nullopt;
    return mapping;
}

void remember_mapping(const QStringList& headings, const ColumnMapping& mapping) {
    Connection connection = get_connection();
    Transaction transaction(connection);
    connection.run(QStringLiteral("INSERT INTO bank_column_mappings (heading_key, mapping) "
                                  "VALUES (?, ?) ON CONFLICT(heading_key) DO UPDATE SET "
                                  "mapping = excluded.mapping, updated_at = CURRENT_TIMESTAMP"),
                   {heading_key(headings), mapping.to_text()});
    transaction.commit();
}

BankStatement read_bank_statement(const QString& path, TaskProgress* progress) {
    const StatementRows file(path);
    // The layout is told by the first rows.
    const Sheet& sheet = file.head();
    BankStatement statement;
    statement.file_name = QFileInfo(path).fileName();
    if (is_piraeus_xlsx(sheet)) {
        statement.layout = StatementLayout::PiraeusXlsx;
        read_piraeus_xlsx(file, statement, progress);
        return statement;
    }
    const int rows = std::min<int>(sheet.rows.size(), HEADING_SEARCH_ROWS);
    for (int r = 0; r < rows; ++r) {
        if (const std::optional<ColumnMapping> mapping = match_headings(sheet.rows.at(r))) {
            statement.layout = StatementLayout::NbgXlsx;
            read_mapped_rows(file, *mapping, r, statement, progress);
            return statement;
        }
    }
    if (const int heading = piraeus_csv_heading(sheet); heading >= 0) {
        statement.layout = StatementLayout::PiraeusCsv;
        read_piraeus_csv(file, heading, statement, progress);
        return statement;
    }
    const int heading = likely_heading_row(sheet);
    const QStringList headings =
        heading < sheet.rows.size() ? row_texts(sheet.rows.at(heading)) : QStringList();
    {
        Connection connection = get_connection();
        if (const std::optional<ColumnMapping> mapping = remembered_mapping(connection, headings)) {
            statement.layout = StatementLayout::Mapped;
            read_mapped_rows(file, *mapping, heading, statement, progress);
            return statement;
        }
    }
    throw MappingNeeded(mapping_needed_text(), headings, heading);
}

BankStatement read_bank_statement_mapped(const QString& path, const ColumnMapping& mapping,
                                         int heading_row, TaskProgress* progress) {
    if (!mapping.usable())
        throw ImportError(tr_text("Η αντιστοίχιση χρειάζεται στήλη ημερομηνίας και στήλη ποσού."));
    const StatementRows file(path);
    BankStatement statement;
    statement.file_name = QFileInfo(path).fileName();
    statement.layout = StatementLayout::Mapped;
    read_mapped_rows(file, mapping, heading_row, statement, progress);
    return statement;
}

} // namespace core::import
