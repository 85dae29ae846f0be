#pragma once

#include "core/import/workbook_reader.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace core {
class TaskProgress;
}

namespace core::import {

// One import is one plan and, if the user goes on, one commit. Planning reads the file's rows
// against one state of the database (one read transaction) and decides the outcome of every
// row: new, already present (skipped), or refused with the sheet, row, column and reason in the
// interface language. Nothing is written while planning. The commit then writes every new row
// of the plan in one transaction: all of them, or nothing.
//
// Rows name each other the way a landlord's spreadsheet does: a contract names its property by
// code and its tenant by tax number (else full name); a payment names its contract by the
// contract's number, or by property code, tenant and contract start date. A row may name a
// record that a row of the same file adds. Sheets are known by their headings (the form labels,
// in Greek or English, in any order; other columns are ignored).
//
// What stays with the caller: the plan is a snapshot; the caller commits it while nothing else
// writes to the database (the import window is modal).

// Owners' shares name a property by its code and an owner by tax number (else name): one row
// per owner of a property, whose percentages must add up to exactly 100,00 % or every row of
// that property is refused. An owner the database does not know is added by that name. The
// shares of a property already stored are left as they are (the rows are skipped when equal,
// refused when they differ); a stored property without shares of its own (the first owner's
// wholly) takes those of the file.
enum class RecordKind { Properties, Tenants, Contracts, Payments, OwnerShares };
inline constexpr int RECORD_KIND_COUNT = 5;
inline constexpr std::array<RecordKind, RECORD_KIND_COUNT> RECORD_KINDS = {
    RecordKind::Properties, RecordKind::Tenants, RecordKind::Contracts, RecordKind::Payments,
    RecordKind::OwnerShares};

// The kind's name as a Greek program text ("Ακίνητα"); pages translate it.
QString kind_name(RecordKind kind);

// One column a sheet of a kind may carry.
struct Field {
    const char* greek; // the heading, a Greek program text (its English is the text table's)
    bool required = false;
};
// The columns of a kind, in template order.
const QVector<Field>& kind_fields(RecordKind kind);
// The heading of a field in the current language.
QString field_heading(const Field& field);

enum class Outcome { New, Present, Refused };

struct RowOutcome {
    RecordKind kind = RecordKind::Properties;
    QString sheet;
    int row = 0;    // the row's number in its sheet or file
    QString record; // what the row is about, as the file writes it
    Outcome outcome = Outcome::New;
    QString column; // refused: the heading of the column at fault, as the file writes it
    QString reason; // refused: why, in the interface language
};

// The outcomes of a plan's rows, kept compactly: a small record a row and the texts of all
// rows in one block, so a plan of 150,000 rows stays a few megabytes. Each row is given back
// as a RowOutcome (a copy), by index or in order.
class RowOutcomes {
public:
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    RowOutcome at(qsizetype index) const;
    RowOutcome operator[](qsizetype index) const { return at(index); }
    void append(const RowOutcome& row);
    int count(RecordKind kind, Outcome outcome) const;
    int count(Outcome outcome) const;

    class const_iterator {
    public:
        const_iterator(const RowOutcomes* rows, qsizetype index) : m_rows(rows), m_index(index) {}
        RowOutcome operator*() const { return m_rows->at(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const RowOutcomes* m_rows;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Packed {
        RecordKind kind;
        Outcome outcome;
        qint32 sheet; // index into m_sheets
        qint32 row;
        qint64 text;   // where the row's record, column and reason start in m_texts
        qint32 record; // their lengths
        qint32 column;
        qint32 reason;
    };
    QVector<Packed> m_rows;
    QStringList m_sheets;
    QString m_texts;
};

// A reference to a record: one of the database (`id`) or a new row of the same import
// (`file`, its index among the new rows of its kind).
struct Ref {
    qint64 id = 0;
    int file = -1;
};

struct NewProperty {
    QString code, property_type, address, floor, status, notes, registry_code;
    QString electricity_supply_number, kaek;
    std::optional<double> square_meters;
};
struct NewTenant {
    QString full_name, company_name, tax_number, phone, email, address, notes;
};
struct NewContract {
    Ref property, tenant;
    QString start_date, end_date;
    double monthly_rent = 0;
    int deposit_months = 0;
    double deposit_paid = 0;
    bool deposit_adjusts_with_rent = false;
    bool digital_duty_enabled = false;
    double digital_duty_rate = 3.6;
    QString increase_type;
    double increase_value = 0;
    int increase_frequency_months = 12;
    QString first_increase_date, notes;
    // The lease declaration to the tax authority; the date "DD/MM/YYYY" or empty.
    QString declaration_number, declaration_date;
};
struct NewPayment {
    Ref contract;
    QString payment_month, payment_date;
    double amount = 0;
    QString payment_method, reference_number, notes;
};

struct NewOwner {
    QString name, tax_number;
};
// The whole set of shares of one property (in hundredths of a percent, adding up to 10000);
// an owner is a stored one (`id`) or a new one of the plan (`file`, into `owners`).
struct NewShares {
    Ref property;
    QVector<QPair<Ref, int>> owners;
};

struct ImportPlan {
    // Every data row of the file, in the order they were decided (properties, tenants,
    // contracts, payments; within a kind in file order).
    RowOutcomes rows;
    QVector<NewProperty> properties;
    QVector<NewTenant> tenants;
    QVector<NewContract> contracts;
    QVector<NewPayment> payments;
    QVector<NewOwner> owners;
    QVector<NewShares> shares;

    int count(RecordKind kind, Outcome outcome) const;
    int count(Outcome outcome) const;
};

// The plan of a workbook: every sheet whose headings make it one kind of record.
ImportPlan plan_workbook(const Workbook& workbook, TaskProgress* progress = nullptr);
// The plan of one CSV file whose rows are records of `kind`.
ImportPlan plan_sheet(const Sheet& sheet, RecordKind kind, TaskProgress* progress = nullptr);
// Reads `path` (XLSX, or CSV of `csv_kind` for any other name) and plans it. A file that
// cannot be read, or has none of the known headings, throws ImportError. The file is read row
// by row as it is planned (a workbook's sheets in the order of their kinds), never held whole;
// `progress` is told the bytes read.
ImportPlan plan_file(const QString& path, RecordKind csv_kind, TaskProgress* progress = nullptr);

struct ImportSummary {
    std::array<int, RECORD_KIND_COUNT> added{};
    std::array<int, RECORD_KIND_COUNT> skipped{};
    std::array<int, RECORD_KIND_COUNT> refused{};
};

// Writes the new rows of `plan` in one transaction. With `all_or_nothing` a plan with any
// refused row writes nothing and throws ImportError. A database failure rolls everything
// back and passes the DbError on.
ImportSummary commit_import(const ImportPlan& plan, bool all_or_nothing,
                            TaskProgress* progress = nullptr);
// What an import added and skipped, in the interface language, one line per kind.
QString summary_text(const ImportSummary& summary);

// Writes the import template to `path` (replacing a file there only once complete): one sheet
// per kind with the headings in the current language and one example row, and a sheet of
// instructions with the codes in both languages and the formats.
void write_import_template(const QString& path);

} // namespace core::import
