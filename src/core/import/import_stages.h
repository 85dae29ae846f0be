#pragma once

// The stages of an import, shared by its files: the stored codes and the headings (codes),
// reading one row's cells by its fields (reading), deciding every row against the database
// (planning), writing the plan (commit) and telling what was done (summary).

#include "base/formats.h"
#include "base/i18n.h"
#include "core/import/spreadsheet_import.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QDate>
#include <QSet>

#include <cmath>
#include <optional>

namespace core::import::detail {

// Field positions; each list below follows kind_fields().
enum PropertyField {
    P_CODE,
    P_TYPE,
    P_REGISTRY,
    P_ADDRESS,
    P_FLOOR,
    P_AREA,
    P_STATUS,
    P_NOTES,
    P_SUPPLY,
    P_KAEK
};
enum TenantField { T_NAME, T_COMPANY, T_TAX, T_PHONE, T_EMAIL, T_ADDRESS, T_NOTES };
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
    C_NOTES,
    C_DECLARATION_NUMBER,
    C_DECLARATION_DATE
};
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
enum ShareField { S_PROPERTY, S_OWNER_TAX, S_OWNER_NAME, S_SHARE };

inline const QStringList PROPERTY_TYPES = {"apartment", "house",   "office", "shop",
                                           "warehouse", "parking", "plot",   "other"};
inline const QStringList PROPERTY_STATUSES = {"available", "rented", "renovation", "maintenance",
                                              "unavailable"};
inline const QStringList PAYMENT_METHODS = {"bank_deposit",   "cash",          "card",
                                            "standing_order", "bank_transfer", "other"};
inline const QStringList INCREASE_KINDS = {"none", "percentage", "fixed_amount", "scheduled"};

QString folded(const QString& text);

// A list of stored codes as rows read them: each code, and its label in either language,
// folded, gives the code; `aliases` are further (text, code) pairs.
class CodeList {
public:
    CodeList(const QStringList& codes, const QList<QPair<QString, QString>>& aliases = {}) {
        for (const QString& code : codes)
            for (const QString& name :
                 {code, canonical_label(code, "el"), canonical_label(code, "en")})
                m_codes.insert(folded(name), code);
        for (const auto& [text, code] : aliases)
            m_codes.insert(folded(text), code);
    }
    std::optional<QString> find(const QString& written) const {
        // A code written as stored ("cash") is found as it stands: folding leaves it so.
        if (const auto exact = m_codes.constFind(written); exact != m_codes.constEnd())
            return *exact;
        const auto found = m_codes.constFind(folded(written));
        if (found == m_codes.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    QHash<QString, QString> m_codes;
};

const CodeList& property_types();
const CodeList& property_statuses();
const CodeList& payment_methods();
const CodeList& increase_kinds();

// A heading as compared: folded, without the required-field star and a unit in brackets.
QString heading_key(QString heading);
// The English of a program text whatever the interface language.
QString english_text(const QString& greek);

// ---- Reading one row -------------------------------------------------------------------

// The first fault of a row.
struct Refusal {
    int field;
    QString reason;
};

// Where each field of a kind sits in a sheet, and the heading the sheet gives it.
struct Layout {
    RecordKind kind = RecordKind::Properties;
    int heading_row = -1; // index into the sheet's rows
    QVector<int> columns; // per field, -1 when absent
    QVector<QString> headings;
    int matched = 0;
    bool complete = false; // every required field present
};

Layout layout_of(const SheetRow& row, int row_index, RecordKind kind);

// The heading row is one of the first rows of a sheet (a title may stand above it).
constexpr int HEADING_SEARCH_ROWS = 10;

std::optional<Layout> find_layout(const Sheet& sheet, std::optional<RecordKind> only);
// The missing required headings of `kind` in the sheet's best heading row, for the message.
QStringList missing_headings(const Sheet& sheet, RecordKind kind);

QString number_text(double value);

class RowReader {
public:
    RowReader(const Layout& layout, const SheetRow& row) : m_layout(layout), m_row(row) {}

    const Cell* cell(int field) const {
        const int column = m_layout.columns.value(field, -1);
        if (column < 0)
            return nullptr;
        const Cell& found = m_row.cell(column);
        if (found.kind == Cell::Kind::Error)
            throw Refusal{field, tr_text("Το κελί περιέχει σφάλμα: %1").arg(found.text)};
        return found.empty() ? nullptr : &found;
    }
    bool has(int field) const { return cell(field) != nullptr; }

    // The cell as text, trimmed; a number as the shortest text that keeps it.
    QString text(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return QString("");
        if (found->kind == Cell::Kind::Number)
            return number_text(found->number);
        return found->text.trimmed();
    }
    QString required_text(int field) const {
        const QString value = text(field);
        if (value.isEmpty())
            throw Refusal{field, tr_text("Λείπει η τιμή.")};
        return value;
    }

    // Money: two decimals at most, a text read by `rule`, the rule of the form where the field
    // is typed; a number cell loses its floating-point noise first (and has no thousands
    // marks, so its "." is its decimal point).
    std::optional<double> money(int field, NumberRule rule) const {
        const Cell* found = cell(field);
        if (!found)
            return std::nullopt;
        const bool number = found->kind == Cell::Kind::Number;
        if (number && amount_within_limit(found->number)) {
            // Whole cents within the noise of a double's fifteen digits: the number as the
            // workbook shows it; more digits are refused below with the number's text.
            const double hundredfold = found->number * 100.0;
            const double whole_cents = std::round(hundredfold);
            if (std::fabs(hundredfold - whole_cents) <=
                std::max(1.0, std::fabs(hundredfold)) * 1e-13)
                return whole_cents == 0 ? 0.0 : whole_cents / 100.0;
        }
        const QString written = number ? number_text(found->number) : found->text.trimmed();
        const AmountReading reading =
            read_amount(written, number ? NumberRule::DecimalComma : rule);
        if (!reading.amount) {
            if (reading.problem == AmountProblem::TooManyDecimals)
                throw Refusal{
                    field, tr_text("Το ποσό έχει περισσότερα από δύο δεκαδικά: %1").arg(written)};
            throw Refusal{field, tr_text("Μη αναγνώσιμο ποσό: %1").arg(written)};
        }
        return *reading.amount == 0 ? 0.0 : *reading.amount;
    }
    // A number that is not money, a text read by `rule` as its form reads it
    // (NumberRule::Localized or NumberRule::DecimalComma).
    std::optional<double> decimal(int field, NumberRule rule = NumberRule::Localized) const {
        const Cell* found = cell(field);
        if (!found)
            return std::nullopt;
        if (found->kind == Cell::Kind::Number)
            return found->number;
        const std::optional<double> value = rule == NumberRule::DecimalComma
                                                ? parse_decimal_comma(found->text.trimmed())
                                                : parse_localized_number(found->text);
        if (!value || !std::isfinite(*value) || !amount_within_limit(*value))
            throw Refusal{field, tr_text("Μη αναγνώσιμος αριθμός: %1").arg(found->text.trimmed())};
        return value;
    }
    std::optional<int> whole(int field) const {
        const std::optional<double> value = decimal(field);
        if (!value)
            return std::nullopt;
        if (*value != std::floor(*value) || std::fabs(*value) > 1e9)
            throw Refusal{field, tr_text("Πρέπει να είναι ακέραιος αριθμός: %1").arg(text(field))};
        return int(*value);
    }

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
    // The month (its first day) from a month "MM/YYYY", a date or a serial date.
    QDate month_date(int field) const {
        const Cell* found = cell(field);
        if (!found)
            throw Refusal{field, tr_text("Λείπει η τιμή.")};
        if (found->kind == Cell::Kind::Text) {
            if (const std::optional<QDate> month = plain_month(found->text))
                return *month;
            if (const std::optional<QDate> month = parse_month(found->text))
                return *month;
        }
        if (const std::optional<QDate> read = date_of(*found))
            return QDate(read->year(), read->month(), 1);
        throw Refusal{field, tr_text("Μη αναγνώσιμος μήνας: %1").arg(text(field))};
    }
    // "MM/YYYY" from a month, a date or a serial date.
    QString month(int field) const { return month_text(month_date(field)); }

    bool flag(int field) const {
        const Cell* found = cell(field);
        if (!found)
            return false;
        if (found->kind == Cell::Kind::Boolean || found->kind == Cell::Kind::Number) {
            if (found->number == 1 || found->number == 0)
                return found->number == 1;
        } else {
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
        if (written.isEmpty())
            return fallback;
        if (const std::optional<QString> found = codes.find(written))
            return *found;
        throw Refusal{field, tr_text("Άγνωστος κωδικός: %1").arg(written)};
    }

private:
    static std::optional<QDate> date_of(const Cell& cell) {
        if (cell.kind == Cell::Kind::Number) {
            // Days since 30/12/1899, as spreadsheets count (the time of day is dropped).
            if (cell.number < 1 || cell.number >= 2958466)
                return std::nullopt;
            return QDate(1899, 12, 30).addDays(qint64(std::floor(cell.number)));
        }
        if (cell.kind != Cell::Kind::Text)
            return std::nullopt;
        QString written = cell.text.trimmed();
        if (const std::optional<QDate> plain = plain_date(written))
            return plain;
        // An ISO date with a time ("2024-03-01T00:00:00").
        if (written.size() > 10 && written.at(4) == '-' && written.at(10) == 'T')
            written.truncate(10);
        if (const std::optional<QDate> strict = parse_date(written))
            return strict;
        return parse_date_lenient(written);
    }

    // Digits of `text` from `at`, `count` of them, as a number; -1 when one is no digit.
    static int digits(QStringView text, qsizetype at, qsizetype count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    }

public:
    // "DD/MM/YYYY" and "MM/YYYY" as nearly every row writes them, read without the general
    // rules (which give the same day for them); anything else is left to those rules.
    static std::optional<QDate> plain_date(QStringView text) {
        if (text.size() != 10 || text[2] != u'/' || text[5] != u'/')
            return std::nullopt;
        const QDate date(digits(text, 6, 4), digits(text, 3, 2), digits(text, 0, 2));
        if (!date.isValid() || date.year() < 1)
            return std::nullopt;
        return date;
    }
    static std::optional<QDate> plain_month(QStringView text) {
        if (text.size() != 7 || text[2] != u'/')
            return std::nullopt;
        const QDate month(digits(text, 3, 4), digits(text, 0, 2), 1);
        if (!month.isValid() || month.year() < 1)
            return std::nullopt;
        return month;
    }

private:
    const Layout& m_layout;
    const SheetRow& m_row;
};

} // namespace core::import::detail
