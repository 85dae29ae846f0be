/*
 * Lays out a tax year as two tables, one of contracts and vacant periods and one of expenses per
 * property, and writes them to a workbook or a PDF. tax_year_document gathers all the texts and
 * values first, and both writers work from that result alone. Amounts stay in whole cents while
 * they are added and become doubles in euros when put in a cell; the workbook writes those as
 * numbers, while the PDF first turns them into text. Both tables end with a totals row, and the
 * workbook relies on that position to set it in bold. An invalid QVariant stands for a cell with
 * nothing to show, as distinct from zero.
 */
#include "core/documents/tax_year_export.h"

#include "core/files/files.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "core/tasks/task.h"
#include "core/documents/xlsx_file.h"
#include "database/rent.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace core {
namespace {

// Called once the adding is done, so sums do not gather rounding errors: 123456 cents become
// 1234.56.
double euros(qint64 cents) {
    return double(cents) / 100.0;
}

// The Greek literal is itself the key for the translation, so changing its wording here also
// changes what tr_text looks up.
QString text(const char* greek) {
    return tr_text(QString::fromUtf8(greek));
}

// Counts one row. check() comes before advance(), so a cancelled task can stop before the row is
// counted; a null progress means nobody is following the work.
void step(TaskProgress* progress) {
    if (progress) {
        progress->check();
        progress->advance();
    }
}

// Tests the type stored, not whether the value could be converted. A tax number held as text would
// convert too, and would then lose its leading zeros as a number.
bool is_number(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
}

// The columns holding amounts of money (whose numbers the PDF shows in the money form).
bool is_money(int column) {
    // A money column can still hold text, as TaxMonthlyRent does when the rent changed during the
    // year, so callers test is_number as well before formatting.
    return column == TaxRentDue || column == TaxDuty || column == TaxReceived ||
           column == TaxUncollected || column == TaxPrefilled || column == TaxDifference ||
           column == TaxMonthlyRent;
}

// The table with every amount turned into its money text, for the PDF.
ReportState shown_as_text(const ReportState& table, const std::vector<int>& money_columns) {
    // Title, headings and rows are carried over, and the column rules are left at their defaults
    // because the cells are already finished text. Column positions do not change, since an
    // invalid value becomes an empty string instead of being skipped.
    ReportState shown;
    shown.title = table.title;
    shown.columns = table.columns;
    shown.rows.reserve(table.rows.size());
    for (const QVariantList& row : table.rows) {
        QVariantList cells;
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& value = row[c];
            const bool money =
                std::find(money_columns.begin(), money_columns.end(), c) != money_columns.end();
            if (!value.isValid())
                cells << QString();
            else if (money && is_number(value))
                cells << format_money(value);
            else
                cells << value.toString();
        }
        shown.rows.append(cells);
    }
    return shown;
}

// Built from is_money, so that the workbook, the PDF and tax_year_cell_text agree on which columns
// are money.
std::vector<int> contract_money_columns() {
    std::vector<int> columns;
    for (int c = 0; c < TaxColumnCount; ++c)
        if (is_money(c))
            columns.push_back(c);
    return columns;
}

// Zero-based positions of expenses, receipts and cash result in the rows tax_year_document builds.
// They have to move together with those rows and with tax_year_expense_headings.
const std::vector<int> EXPENSE_MONEY_COLUMNS{3, 4, 5};

// Joins the categories into one cell as "name: amount; name: amount"; a property without
// categories gives an empty text.
QString category_list(const TaxYearExpenses& expenses) {
    QStringList parts;
    for (const TaxYearExpenses::Category& category : expenses.categories)
        parts << tr_text(category.category) + QStringLiteral(": ") +
                     format_money(euros(category.cents));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Greek source texts, translated later by tax_year_document. Headings and cells are paired by
// position alone, so this order must follow the column numbers that tax_year_cell answers to, one
// heading for each.
QStringList tax_year_headings() {
    return {
        "Κωδικός",         "Διεύθυνση",     "Κατηγορία",     "Τ.μ.",         "Κωδικός Ιδιοκτησίας",
        "Ενοικιαστής",     "ΑΦΜ",           "Από",           "Έως",          "Μήνες μίσθωσης",
        "Μηνιαίο μίσθωμα", "Μίσθωμα έτους", "Ψηφιακό τέλος", "Εισπράχθηκαν", "Ανείσπρακτα",
        "Προσυμπληρωμένο", "Διαφορά"};
}

QStringList tax_year_expense_headings() {
    return {"Κωδικός", "Διεύθυνση",    "Έξοδα ανά κατηγορία",
            "Έξοδα",   "Εισπράχθηκαν", "Ταμειακό αποτέλεσμα"};
}

// Works in two stages: the first switch answers columns that apply to a vacant period as well, and
// the second is reached by contracts alone. For a vacant row the money columns therefore come back
// invalid and stay blank instead of showing 0.
QVariant tax_year_cell(const TaxYearRow& row, int column) {
    const bool contract = row.kind == TaxYearRow::Kind::Contract;
    switch (column) {
    case TaxCode:
        return row.property_code;
    case TaxAddress:
        return row.property_address;
    case TaxCategoryColumn:
        return tax_category_text(row.category, get_language());
    case TaxArea:
        // An area that was not recorded gives an empty cell, not 0.
        return row.area ? QVariant(*row.area) : QVariant();
    case TaxRegistry:
        return row.registry_code;
    case TaxTenant:
        return contract ? row.tenant : text("ΚΕΝΟ");
    case TaxTenantNumber:
        return contract ? QVariant(row.tenant_tax_number) : QVariant();
    case TaxFrom:
        return date_text(row.from);
    case TaxTo:
        return date_text(row.to);
    case TaxMonths:
        return row.months;
    default:
        break;
    }
    if (!contract)
        return QVariant();
    switch (column) {
    case TaxMonthlyRent:
        // Two rents cannot share one numeric cell, so a change is given as text, such as "500,00 €
        // → 550,00 €" in Greek. is_number then refuses it, and both writers leave it as it is.
        if (row.rent_changed())
            return format_money(row.rent_first) + QStringLiteral(" → ") +
                   format_money(row.rent_last);
        return round_cents(row.rent_first);
    case TaxRentDue:
        return euros(row.rent_due_cents);
    case TaxDuty:
        return euros(row.duty_cents);
    case TaxReceived:
        return euros(row.received_cents);
    case TaxUncollected:
        return euros(row.uncollected_cents);
    case TaxPrefilled:
        // No prefilled amount and a prefilled amount of zero are different answers: the first is
        // blank, the second is 0.0.
        return row.prefilled_cents ? QVariant(euros(*row.prefilled_cents)) : QVariant();
    case TaxDifference:
        // The condition asks whether the optional holds a value, not whether that value is
        // nonzero, so a difference of exactly 0 cents is still shown.
        if (const std::optional<qint64> difference = row.difference_cents())
            return euros(*difference);
        return QVariant();
    default:
        return QVariant();
    }
}

// Gives the same value as tax_year_cell in display form: empty for an invalid value, money form
// for numeric amounts, two decimals for the area, and plain text for the rest.
QString tax_year_cell_text(const TaxYearRow& row, int column) {
    const QVariant value = tax_year_cell(row, column);
    if (!value.isValid())
        return QString();
    if (is_money(column) && is_number(value))
        return format_money(value);
    // The area as the interface writes numbers ("78,00" in Greek).
    if (column == TaxArea)
        return shown_number(value.toDouble(), 2);
    return value.toString();
}

QString tax_year_warning(const TaxYear& year) {
    if (year.unreadable.isEmpty())
        return QString();
    QStringList contracts;
    // The id fills %1 first, then the four texts go in together through a single arg call. A
    // tenant name that happens to contain something like "%4" is therefore not taken for a
    // placeholder.
    for (const TaxYearUnreadable& contract : year.unreadable)
        contracts << QStringLiteral("#%1 %2 %3 (%4 – %5)")
                         .arg(contract.contract_id)
                         .arg(contract.property_code, contract.tenant, contract.start_text,
                              contract.end_text);
    return text("Συμφωνητικά με ημερομηνία που δεν διαβάζεται: %1")
        .arg(contracts.join(QStringLiteral("; ")));
}

// The extension is given without its point. It is added after the title has been cleaned, because
// cleaning strips points from the ends.
QString tax_year_file_name(int year, const QString& extension) {
    return _safe_report_filename(text("Φορολογικό έτος %1").arg(year)) + QStringLiteral(".") +
           extension;
}

TaxYearDocument tax_year_document(const TaxYear& year, const QString& owner_name,
                                  const QString& owner_tax_number) {
    TaxYearDocument document;
    document.title = text("Φορολογικό έτος %1").arg(year.year);
    // Name and tax number are put in by one arg call, so a "%2" within the name stays as typed.
    // Either one shows a dash when it is blank after trimming.
    document.owner_line =
        text("Ιδιοκτήτης: %1 · ΑΦΜ: %2")
            .arg(owner_name.trimmed().isEmpty() ? QStringLiteral("—") : owner_name.trimmed(),
                 owner_tax_number.trimmed().isEmpty() ? QStringLiteral("—")
                                                      : owner_tax_number.trimmed());
    document.warning = tax_year_warning(year);

    document.contracts.title = document.title;
    for (const QString& heading : tax_year_headings())
        document.contracts.columns << tr_text(heading);
    for (const TaxYearRow& row : year.rows) {
        QVariantList cells;
        for (int c = 0; c < TaxColumnCount; ++c)
            cells << tax_year_cell(row, c);
        document.contracts.rows.append(cells);
    }
    const TaxYearTotals& totals = year.totals;
    QVariantList total_row;
    // Starts with an invalid value in every column so that the assignments below can go by index;
    // columns not assigned there stay blank. This row must be appended last, because the workbook
    // treats the final row as the totals.
    for (int c = 0; c < TaxColumnCount; ++c)
        total_row << QVariant();
    total_row[TaxCode] = text("Σύνολο έτους");
    total_row[TaxRentDue] = euros(totals.rent_due_cents);
    total_row[TaxDuty] = euros(totals.duty_cents);
    total_row[TaxReceived] = euros(totals.received_cents);
    total_row[TaxUncollected] = euros(totals.uncollected_cents);
    total_row[TaxPrefilled] = euros(totals.prefilled_cents);
    document.contracts.rows.append(total_row);

    document.expenses_title = text("Έξοδα και ταμειακό αποτέλεσμα ανά ακίνητο");
    document.expenses.title = document.expenses_title;
    for (const QString& heading : tax_year_expense_headings())
        document.expenses.columns << tr_text(heading);
    // Receipts and cash result are summed here from the properties, while the expenses total is
    // taken from the year's own totals.
    qint64 received = 0, result = 0;
    for (const TaxYearExpenses& property : year.properties) {
        // The order of these six values is tied to the expense headings and to
        // EXPENSE_MONEY_COLUMNS.
        document.expenses.rows.append({property.property_code, property.property_address,
                                       category_list(property), euros(property.expenses_cents),
                                       euros(property.received_cents),
                                       euros(property.cash_result_cents)});
        received = add_cents(received, property.received_cents);
        result = add_cents(result, property.cash_result_cents);
    }
    document.expenses.rows.append({text("Σύνολο έτους"), QVariant(), QVariant(),
                                   euros(totals.expenses_cents), euros(received), euros(result)});
    document.note = text("Το ταμειακό αποτέλεσμα είναι εισπράξεις μείον έξοδα, όχι "
                         "φορολογητέο εισόδημα.");
    return document;
}

// Places both tables on one sheet, one below the other. row_number runs through the whole function
// and the column widths are shared, so the blocks must be written from top to bottom.
void write_tax_year_workbook(const TaxYearDocument& document, const QString& path,
                             TaskProgress* progress) {
    // One step per row, with the totals row of each table included, to match the step() call in
    // write_table.
    if (progress)
        progress->set_total(qint64(document.contracts.rows.size() + document.expenses.rows.size()));
    XlsxFile workbook(path, false);
    lxw_worksheet* sheet = workbook.add_sheet(document.title);
    lxw_format* title = workbook_add_format(workbook.book());
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format* heading = workbook.add_heading_format();
    format_set_text_wrap(heading);
    // A cell takes a single format and formats cannot be layered, so each mix of bold and number
    // form used below needs its own.
    lxw_format* money = workbook_add_format(workbook.book());
    format_set_num_format(money, "#,##0.00");
    lxw_format* total_text = workbook_add_format(workbook.book());
    format_set_bold(total_text);
    lxw_format* total_money = workbook_add_format(workbook.book());
    format_set_bold(total_money);
    format_set_num_format(total_money, "#,##0.00");
    lxw_format* warning = workbook_add_format(workbook.book());
    format_set_font_color(warning, 0xB91C1C);

    const auto check = [&](lxw_error error) { workbook.check(error); };
    const auto write_text = [&](lxw_row_t row, int column, const QString& value,
                                lxw_format* format) {
        // An empty text writes no cell at all, so no format is left on it either.
        if (!value.isEmpty())
            check(worksheet_write_string(sheet, row, lxw_col_t(column), value.toUtf8().constData(),
                                         format));
    };
    // Every column starts 8 characters wide. A text asks for its length plus 2, up to 45: the 7
    // letters of "Κωδικός" give 9, and a text of 60 characters gives 45.
    std::vector<int> widths(TaxColumnCount, 8);
    const auto widen = [&](int column, const QString& value) {
        if (column < int(widths.size()))
            widths[column] = std::max(widths[column], std::min(int(value.size()) + 2, 45));
    };

    lxw_row_t row_number = 0;
    write_text(row_number++, 0, document.title, title);
    write_text(row_number++, 0, document.owner_line, nullptr);
    if (!document.warning.isEmpty())
        write_text(row_number++, 0, document.warning, warning);
    // Leaves an empty row before the first table. Counting from zero, its headings fall on row 3
    // without a warning and on row 4 with one.
    ++row_number;

    // Writes the headings and rows starting at the current row_number and leaves it on the row
    // after the table, where the next block continues.
    const auto write_table = [&](const ReportState& table, const std::vector<int>& money_columns) {
        for (int c = 0; c < table.columns.size(); ++c) {
            write_text(row_number, c, table.columns[c], heading);
            widen(c, table.columns[c]);
        }
        ++row_number;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            step(progress);
            const bool last = r == table.rows.size() - 1;
            const QVariantList& row = table.rows[r];
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& value = row[c];
                const bool money_column =
                    std::find(money_columns.begin(), money_columns.end(), c) != money_columns.end();
                if (is_number(value)) {
                    // Bold depends on the last row and the number form on the column, so a plain
                    // count such as the months gets no decimals even in the totals row.
                    lxw_format* format =
                        money_column ? (last ? total_money : money) : (last ? total_text : nullptr);
                    check(worksheet_write_number(sheet, row_number, lxw_col_t(c), value.toDouble(),
                                                 format));
                    // Measured by the formatted amount, since the bare double has no thousands
                    // separators or fixed decimals to count.
                    widen(c, format_money(value));
                } else if (value.isValid()) {
                    write_text(row_number, c, value.toString(), last ? total_text : nullptr);
                    widen(c, value.toString());
                }
            }
            ++row_number;
        }
    };
    write_table(document.contracts, contract_money_columns());
    ++row_number;
    write_text(row_number++, 0, document.expenses_title, title);
    write_table(document.expenses, EXPENSE_MONEY_COLUMNS);
    write_text(row_number++, 0, document.note, nullptr);
    // Set after both tables are written, because the expenses table uses the same first columns
    // and a column must fit the wider of the two.
    for (int c = 0; c < int(widths.size()); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);

    workbook.commit();
}

// Paints the heading lines, the contracts table, the expenses table and the note in that order,
// with y as the running height on the current page. Failures raised here are ReportExportError,
// and the file at path is replaced only by the final commit.
void write_tax_year_pdf(const TaxYearDocument& document, const QString& path,
                        TaskProgress* progress) {
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw ReportExportError(QDir::toNativeSeparators(target.absolutePath()) +
                                QStringLiteral("\n") +
                                tr_text(QStringLiteral("Ο φάκελος δεν μπόρεσε να δημιουργηθεί.")));
    // Amounts are turned into text beforehand, so the table painter needs no column rules to show
    // them as money.
    const ReportState contracts = shown_as_text(document.contracts, contract_money_columns());
    const ReportState expenses = shown_as_text(document.expenses, EXPENSE_MONEY_COLUMNS);
    // Twice the number of rows, because paint_report_table takes two steps per row, one while
    // measuring and one while painting.
    if (progress)
        progress->set_total(2 * qint64(contracts.rows.size() + expenses.rows.size()));
    // The family is cached after its first lookup. When this runs on another thread, the interface
    // thread must have made that first call already, since the lookup registers fonts.
    const QString family = report_pdf_font_family();

    ReplacementFile output(path);
    if (!output.open())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    {
        // Writer and painter live in an inner block so that both are gone, and have finished with
        // the output file, before it is committed. The painter is declared second and so is
        // destroyed first, while its writer still exists.
        QPdfWriter writer(&output.file());
        // 720 units to the inch and 72 points to the inch give the factor of ten used by pt(): 6
        // points are 60 units.
        writer.setResolution(720);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("CasovelOne"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportExportError(
                QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                tr_text(QStringLiteral("Η εγγραφή του PDF δεν μπόρεσε να ξεκινήσει.")));
        // Ten device units to the point.
        const auto pt = [](double points) { return points * 10.0; };
        const double width = writer.width();
        double y = 0.0;
        // Draws one wrapped paragraph at y across the full width, then moves y down by the height
        // measured plus 4 points, so a text that wraps pushes down what follows it.
        const auto line = [&](const QString& value, double size, bool bold, const QColor& ink) {
            QFont font(family);
            font.setPointSizeF(size);
            font.setBold(bold);
            painter.setFont(font);
            painter.setPen(ink);
            const QRectF room(0, y, width, pt(size * 3));
            const QRectF used = painter.boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, value);
            painter.drawText(room, Qt::AlignLeft | Qt::TextWordWrap, value);
            y += used.height() + pt(4);
        };
        line(document.title, 16, true, Qt::black);
        line(document.owner_line, 10, false, Qt::black);
        if (!document.warning.isEmpty())
            line(document.warning, 9, false, QColor("#b91c1c"));
        y += pt(6);
        // Seventeen columns across the page: a size at which dates and tax numbers keep to
        // one line.
        QFont cell_font(family);
        cell_font.setPointSizeF(6);
        // The table may turn pages by itself; the height returned is on its last page, which is
        // where painting goes on.
        y = paint_report_table(painter, writer, cell_font, contracts, y, progress);
        y += pt(14);
        // Starts a new page when fewer than 60 points are left, so that the expenses title is not
        // stranded at the foot without its table. The printable height is about 5,390 units here,
        // so the break comes once y passes roughly 4,790.
        if (y + pt(60) > writer.height()) {
            writer.newPage();
            y = 0.0;
        }
        line(document.expenses_title, 12, true, Qt::black);
        y = paint_report_table(painter, writer, cell_font, expenses, y, progress);
        y += pt(6);
        // The same test for the closing note, which needs just 20 points.
        if (y + pt(20) > writer.height()) {
            writer.newPage();
            y = 0.0;
        }
        line(document.note, 8, false, QColor("#475569"));
        // Ended explicitly because the result tells whether the PDF was finished; the painter's
        // destructor would end it too but could not report a failure.
        if (!painter.end())
            throw ReportExportError(file_failure_text(path, QString()));
    }
    // Reached only when painting ended without an exception, so an incomplete PDF does not take
    // the place of an earlier file.
    if (!output.commit())
        throw ReportExportError(file_failure_text(path, output.error_string()));
}

} // namespace core
