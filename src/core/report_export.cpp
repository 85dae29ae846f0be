/*
 * Turns a finished report, or a table document with lines of text around it, into a PDF or an
 * Excel workbook, and builds and claims names for the files. Both PDF writers hand their table to
 * one painter, which first measures the rows to settle column widths, then lays out and paints
 * them one at a time, turning pages as it goes. Both workbook writers stream rows in rising order
 * and set column widths last, from character counts gathered on the way. Output goes through an
 * object that has to be committed at the end, so an exception on the way leaves before that
 * commit. Failures met here are thrown as ReportExportError, and an optional progress object is
 * asked before each row whether to stop.
 */
#include "core/report_export.h"

#include "core/xlsx_file.h"

#include "core/files.h"
#include "core/formats.h"
#include "core/i18n.h"
#include "core/platform.h"
#include "core/task.h"
#include "core/xlsx_file.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace core {
namespace {

// --- PDF ---------------------------------------------------------------------------------

// Device units per point: the writer runs at 720 dots per inch, ten to the point, so that
// 0.25 pt lines and 3 pt paddings land on whole units.
constexpr int RESOLUTION = 720;
// 720 / 72 = 10 units to a point, so pt(3) is 30 units and pt(0.25) is 2.5.
constexpr double UNITS_PER_PT = RESOLUTION / 72.0;
double pt(double points) {
    return points * UNITS_PER_PT;
}
// 25.4 mm make one inch, so mm(25.4) is 720 units and mm(4) about 113.
double mm(double millimetres) {
    return millimetres * RESOLUTION / 25.4;
}

const QColor HEADING_BACKGROUND("#2563EB");
const QColor GRID("#CBD5E1");
const QColor STRIPE("#F8FAFC");
const QColor TOTALS_BACKGROUND("#EFF6FF");

// A text laid out in a width, wrapping at word boundaries or, for a word too long, anywhere.
struct Laid {
    // QTextLayout cannot be copied, so a Laid can only be moved; the pointer also keeps the layout
    // at one address while vectors of cells grow.
    std::unique_ptr<QTextLayout> layout;
    double height = 0.0;
};

// Breaks the text into lines no wider than `width` and stacks them from y = 0, so each line's own
// position is relative to the top left of the text. The device must be the one painted on: it
// decides the units in which the font is measured.
Laid lay_out(const QString& text, const QFont& font, QPaintDevice* device, double width) {
    Laid laid;
    laid.layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    double y = 0.0;
    for (QTextLine line = laid.layout->createLine(); line.isValid();
         line = laid.layout->createLine()) {
        // A very narrow column can leave zero or less for its text once the padding is taken off;
        // one unit is the least a line is given.
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    laid.layout->endLayout();
    // An empty text still counts as one line of the font, so a row of empty cells does not
    // collapse.
    laid.height = std::max(y, QFontMetricsF(font, device).height());
    return laid;
}

// Natural widths fitted into `available`: columns narrower than an equal share keep their
// width, the others share what is left equally (and wrap their texts).
std::vector<double> fit_widths(std::vector<double> natural, double available) {
    // Example: widths 100, 500 and 900 into 900. The equal share is 300, so the 100 is kept and
    // 800 remains for two columns. The share is now 400, which neither of them fits, so both
    // become 400 and the sum is 900 again.
    double total = 0.0;
    for (double width : natural)
        total += width;
    if (total <= available || natural.empty())
        return natural;
    std::vector<bool> fixed(natural.size(), false);
    double left = available;
    std::size_t open = natural.size();
    bool changed = true;
    // Each column that keeps its width leaves more for the others, which can bring a further
    // column under the new share; the passes go on until one changes nothing.
    while (changed && open > 0) {
        changed = false;
        const double share = left / double(open);
        for (std::size_t i = 0; i < natural.size(); ++i) {
            if (!fixed[i] && natural[i] <= share) {
                fixed[i] = true;
                left -= natural[i];
                --open;
                changed = true;
            }
        }
    }
    if (open > 0) {
        const double share = left / double(open);
        for (std::size_t i = 0; i < natural.size(); ++i)
            if (!fixed[i])
                natural[i] = share;
    }
    return natural;
}

// The texts of one report row as the PDF writes them, aligned with the (Greek) headings; the
// program's own words in the current language.
QStringList row_texts(const QStringList& heading, const QVariantList& row) {
    // The result has one text per heading: cells missing from a short row become empty and surplus
    // ones are dropped.
    QStringList cells;
    cells.reserve(heading.size());
    for (int c = 0; c < heading.size(); ++c) {
        QString text = c < row.size() ? report_cell_text(heading[c], row[c]) : QString();
        if (is_program_text_column(heading[c]))
            text = tr_text(text);
        cells << text;
    }
    return cells;
}

// The headings in the current language.
QStringList shown_headings(const QStringList& columns) {
    QStringList shown;
    shown.reserve(columns.size());
    for (const QString& column : columns)
        shown << tr_text(column);
    return shown;
}

// The totals row's texts, its label in the current language; empty without a totals row.
QStringList totals_texts(const ReportState& report) {
    // The label sits in the first cell, which is translated only when that column is not a money
    // column; otherwise it holds an amount. A report that has a totals row must have at least one
    // column.
    const QVariantList totals = report_totals_row(report);
    if (totals.isEmpty())
        return {};
    QStringList texts = row_texts(report.columns, totals);
    if (!is_money_column(report.columns.first()))
        texts[0] = tr_text(texts[0]);
    return texts;
}

// Counts one step of the work and stops it when it was asked to stop.
void step(TaskProgress* progress) {
    // Work without a progress object is allowed and runs to the end. The stop request is looked at
    // before the step is counted, and no result is tested here, so a stop has to leave check() as
    // an exception.
    if (progress) {
        progress->check();
        progress->advance();
    }
}

// One table row laid out in its columns; `height` is that of its tallest cell, without the
// cell padding.
struct LaidRow {
    std::vector<Laid> cells;
    double height = 0.0;
};

// Paints the report's table page by page. Each row is laid out once, when it is painted, so
// memory stays that of one row whatever the length of the report. A row that does not fit
// what is left of a page moves to the next; a row taller than a whole page is painted as far
// as it fits, between lines of text, and continues on the next page under the repeated
// heading row.
class ReportTablePainter {
public:
    // The painter, writer and report are kept by reference and must outlive this object. Headings
    // and totals are turned into shown texts once, here, while body rows are converted again in
    // each pass.
    ReportTablePainter(QPainter& painter, QPdfWriter& writer, const QFont& font,
                       const ReportState& report, TaskProgress* progress)
        : m_painter(painter), m_writer(writer), m_font(font), m_report(report),
          m_progress(progress), m_headings(shown_headings(report.columns)),
          m_totals(totals_texts(report)) {}

    // Called before every page the table turns, to finish the page it leaves (a page number).
    void set_page_finisher(std::function<void()> finisher) { m_finish_page = std::move(finisher); }
    // Where the table ended on its last page.
    double bottom() const { return m_y; }

    // Paints the table from `top`, turning pages as needed.
    void paint(double top) {
        // The order matters: measure() fills the column widths that every later layout needs, and
        // the heading must be laid out before any body row, because its height decides how much
        // room a page has.
        const double page_width = m_writer.width();
        m_page_height = m_writer.height();
        measure(page_width);
        double total = 0.0;
        for (double width : m_widths)
            total += width;
        // A table narrower than the page is centred; one that fills it starts at the left edge.
        m_left = std::max(0.0, (page_width - total) / 2.0);

        m_heading = lay_out_row(m_headings);
        m_y = top;
        // The heading never stands alone at the foot of a page: the first line of the first
        // row comes with it.
        const double first_body = m_report.rows.isEmpty()
                                      ? 0.0
                                      : outer(first_line_height(lay_out_row(first_row_texts())));
        // Nothing is gained by turning a page whose top the table already starts at, hence the
        // test on m_y.
        if (m_y + outer(m_heading.height) + first_body > m_page_height && m_y > 0.0) {
            // Not new_page(), which would paint the heading as well and so put it on the page
            // twice.
            turn_page();
            m_y = 0.0;
        }
        paint_heading();
        // The second pass over the rows. Stripes follow the row's index in the report and not its
        // place on the page, so the alternation runs on across page turns.
        for (qsizetype i = 0; i < m_report.rows.size(); ++i) {
            step(m_progress);
            const QColor background = i % 2 == 0 ? QColor(Qt::white) : STRIPE;
            paint_body_row(lay_out_row(row_texts(m_report.columns, m_report.rows[i])), background);
        }
        if (!m_totals.isEmpty())
            paint_body_row(lay_out_row(m_totals, bold_font()), TOTALS_BACKGROUND);
    }

private:
    // Space above and below the text of a cell, 30 units each; the space left and right is 4 pt
    // and is added separately in measure() and inner().
    static double padding() { return pt(3); }
    QFont bold_font() const {
        QFont bold = m_font;
        bold.setBold(true);
        return bold;
    }
    static double outer(double content_height) { return content_height + 2 * padding(); }

    // The tallest first line among the cells, that is, the least height that shows a beginning of
    // every cell.
    static double first_line_height(const LaidRow& row) {
        double height = 0.0;
        for (const Laid& cell : row.cells)
            height = std::max(height, cell.layout->lineCount() > 0 ? cell.layout->lineAt(0).height()
                                                                   : cell.height);
        return height;
    }

    QStringList first_row_texts() const {
        return row_texts(m_report.columns, m_report.rows.front());
    }

    // The first pass over the rows, needed because a column's width depends on its widest text
    // anywhere in the report. Only the widths are kept; the texts are made again when the row is
    // painted.
    void measure(double page_width) {
        const QFontMetricsF metrics(m_font, &m_writer);
        const QFontMetricsF bold_metrics(bold_font(), &m_writer);
        std::vector<double> natural(m_report.columns.size(), 0.0);
        const auto widen = [&](const QStringList& row, const QFontMetricsF& measure) {
            for (int c = 0; c < row.size() && c < int(natural.size()); ++c) {
                // A text with line breaks asks for the width of its longest line, not of the whole
                // text.
                double widest = 0.0;
                for (const QString& line : row[c].split(QLatin1Char('\n')))
                    widest = std::max(widest, measure.horizontalAdvance(line));
                // Two paddings of 40 units plus 10 spare. A text 200 wide asks for 290, and
                // inner() then gives it 210, so rounding does not wrap a text that just fits.
                natural[c] = std::max(natural[c], widest + 2 * pt(4) + pt(1));
            }
        };
        // Measured with the plain font because paint() lays the heading out in it; the totals are
        // measured in bold for the same reason. Changing either font means changing it in both
        // places.
        widen(m_headings, metrics);
        if (!m_totals.isEmpty())
            widen(m_totals, bold_metrics);
        for (const QVariantList& row : m_report.rows) {
            step(m_progress);
            widen(row_texts(m_report.columns, row), metrics);
        }
        m_widths = fit_widths(natural, page_width);
    }

    // The width left for text. It must take off the same 4 pt on each side that measure() adds and
    // paint_slice() indents by.
    double inner(int column) const { return m_widths[column] - 2 * pt(4); }

    LaidRow lay_out_row(const QStringList& row) const { return lay_out_row(row, m_font); }
    // Makes exactly one cell per column, empty where the row is short; paint_slice() relies on
    // this when it indexes the cells by column.
    LaidRow lay_out_row(const QStringList& row, const QFont& font) const {
        LaidRow laid;
        laid.cells.reserve(m_widths.size());
        for (int c = 0; c < int(m_widths.size()); ++c) {
            laid.cells.push_back(
                lay_out(c < row.size() ? row[c] : QString(), font, &m_writer, inner(c)));
            laid.height = std::max(laid.height, laid.cells.back().height);
        }
        return laid;
    }

    // Marks the page as having no body row yet. paint_body_row() reads this to tell that a further
    // page turn would gain nothing.
    void paint_heading() {
        paint_slice(m_heading, 0.0, m_heading.height, HEADING_BACKGROUND, Qt::white);
        m_first_on_page = true;
    }

    // The finisher has to run before newPage(), since whatever is painted after it lands on the
    // new page. The table's last page is never turned here, so finishing that one is up to the
    // caller.
    void turn_page() {
        if (m_finish_page)
            m_finish_page();
        m_writer.newPage();
    }

    void new_page() {
        turn_page();
        m_y = 0.0;
        paint_heading();
    }

    // The last offset at or before `limit` (within the row's content) that cuts no line of
    // text in any cell.
    static double break_before(const LaidRow& row, double limit) {
        double cut = limit;
        bool moved = true;
        while (moved) {
            moved = false;
            for (const Laid& cell : row.cells) {
                for (int i = 0; i < cell.layout->lineCount(); ++i) {
                    const QTextLine line = cell.layout->lineAt(i);
                    if (line.y() < cut && line.y() + line.height() > cut) {
                        cut = line.y();
                        moved = true;
                    }
                }
            }
        }
        return cut;
    }

    void paint_body_row(const LaidRow& row, const QColor& background) {
        // The content height a row can have on a fresh page under the heading. Example with 900 of
        // it, 350 left on this page and a row of 2000 in lines of 100: 0 to 300 is painted here,
        // 300 to 1200 on the next page, and 1200 to 2000 on the one after.
        const double page_room = m_page_height - outer(m_heading.height) - 2 * padding();
        double from = 0.0;
        for (;;) {
            const double room = m_page_height - m_y - 2 * padding();
            // Also ends a row that was split: only the part from `from` on has to fit.
            if (row.height - from <= room) {
                paint_slice(row, from, row.height, background, Qt::black);
                m_first_on_page = false;
                return;
            }
            // A row that fits on a page of its own starts on the next page.
            if (from == 0.0 && row.height <= page_room && !m_first_on_page) {
                // Reached only when a body row already stands on this page. Directly under a
                // heading the row is split instead, even if it would fit on a page of its own,
                // because moving it would leave that heading alone.
                new_page();
                continue;
            }
            double cut = break_before(row, from + room);
            // No whole line fits in the room. A fresh page is tried first; if this one is already
            // fresh, the line itself is cut. That cut lies at least 10 units further on, so the
            // loop advances even when the heading leaves no room at all.
            if (cut <= from) {
                if (!m_first_on_page) {
                    new_page();
                    continue;
                }
                // A single line taller than a page: cut where the page ends.
                cut = from + std::max(room, pt(1));
            }
            // Here `cut` is greater than `from`, and new_page() sets the flag that blocks both
            // `continue` branches, so each round either paints something or is followed by one
            // that does.
            paint_slice(row, from, cut, background, Qt::black);
            from = cut;
            new_page();
        }
    }

    // Paints the part of the row's content from `from` to `to` at the current height as one
    // band of cells, and moves below it.
    void paint_slice(const LaidRow& row, double from, double to, const QColor& background,
                     const QColor& ink) {
        // Every slice gets its own padding above and below, so a split row looks like a complete
        // band on each page.
        const double height = outer(to - from);
        double x = m_left;
        for (int c = 0; c < int(m_widths.size()); ++c) {
            const QRectF cell(x, m_y, m_widths[c], height);
            m_painter.fillRect(cell, background);
            m_painter.setPen(ink);
            const QTextLayout& layout = *row.cells[std::size_t(c)].layout;
            bool clipped = false;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                // A line belongs to the slice in which its top lies. The tolerance of 0.01 absorbs
                // rounding, so a line starting exactly at a cut is left out of the slice above and
                // painted once, in the slice below.
                if (line.y() < from - 0.01 || line.y() >= to - 0.01)
                    continue;
                // Happens only when a line had to be cut through. The clip keeps it inside the
                // cell, and save and restore keep the clip away from the next cell.
                if (line.y() + line.height() > to + 0.01 && !clipped) {
                    m_painter.save();
                    m_painter.setClipRect(cell);
                    clipped = true;
                }
                // draw() adds the line's own position to this point, so taking off `from` brings
                // the start of the slice to the top. With from = 300 and m_y = 150, a line at 300
                // is drawn at 150 + 30 = 180.
                line.draw(&m_painter, QPointF(x + pt(4), m_y + padding() - from));
            }
            if (clipped)
                m_painter.restore();
            x += m_widths[c];
        }
        // The borders come in a pass of their own after the fills; otherwise the background of
        // each cell would cover half of the border it shares with the cell on its left.
        QPen grid(GRID);
        grid.setWidthF(pt(0.25));
        m_painter.setPen(grid);
        m_painter.setBrush(Qt::NoBrush);
        x = m_left;
        for (double width : m_widths) {
            m_painter.drawRect(QRectF(x, m_y, width, height));
            x += width;
        }
        m_y += height;
    }

    QPainter& m_painter;
    QPdfWriter& m_writer;
    QFont m_font;
    const ReportState& m_report;
    // May be null, when nobody follows the work.
    TaskProgress* m_progress;
    std::function<void()> m_finish_page;
    QStringList m_headings;
    QStringList m_totals;
    // Full column widths including padding, in device units; empty until measure() has run.
    std::vector<double> m_widths;
    LaidRow m_heading;
    double m_left = 0.0;
    double m_page_height = 0.0;
    // The top of the next band, counted from the top of the current page's printable area; it goes
    // back to 0 with each page turn.
    double m_y = 0.0;
    // True from the painting of a heading until a body row has ended on that page.
    bool m_first_on_page = true;
};

// --- Workbook ----------------------------------------------------------------------------

bool is_number(const QVariant& value) {
    // Goes by the stored type, not by the look of the value: a string of digits is text, and so is
    // an integer type not listed here.
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
           type == QMetaType::Float;
}

// Characters a cell holds when written as text; numbers in their shortest exact form, and an
// empty cell or a zero counts as nothing.
int cell_chars(const QVariant& value) {
    // 1250.5 counts as 6 characters. Separators and decimals that a cell format adds later are not
    // included.
    if (is_number(value)) {
        const double number = value.toDouble();
        if (number == 0.0)
            return 0;
        if (value.typeId() != QMetaType::Double)
            return int(QString::number(value.toLongLong()).size());
        return int(QString::number(number, 'g', QLocale::FloatingPointShortest).size());
    }
    // Counted in code points, so a character that takes two UTF-16 units counts once.
    return int(value.toString().toUcs4().size());
}

} // namespace

// what() carries the general sentence followed by the detail, in UTF-8; the detail is also kept by
// itself.
ReportExportError::ReportExportError(const QString& detail)
    : std::runtime_error(
          (QString::fromUtf8(REPORT_SAVE_FAILED) + QStringLiteral("\n") + detail).toStdString()),
      m_detail(detail) {
}

QString _safe_report_filename(const QString& title) {
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]+"));
    QString name = title;
    name.replace(forbidden, QStringLiteral("_"));
    const auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('_');
    };
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && strip(name.at(first)))
        ++first;
    while (last > first && strip(name.at(last - 1)))
        --last;
    name = name.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("CasovelOne_Report") : name;
}

// Claims the name by creating the file and closing it empty, so the path returned already exists.
// The name is read back from the QFile because it can differ from the one wanted when that was
// taken. The folder is not made here, unlike in reserve_report_file().
QString report_print_path(const QString& folder, const QString& title, const QDateTime& when) {
    const QString name = _safe_report_filename(title) + QStringLiteral("_") +
                         when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                         QStringLiteral(".pdf");
    const QString wanted = QDir(folder).filePath(name);
    QFile file;
    if (open_new_numbered_file(file, wanted) == 0)
        throw ReportExportError(QDir::toNativeSeparators(wanted) + QStringLiteral("\n") +
                                file.errorString());
    file.close();
    return file.fileName();
}

// `top` and the result are device units from the top of the page; the result refers to the page on
// which the table ended, which need not be the one it began on. No page finisher is set, so pages
// turned here get no number.
double paint_report_table(QPainter& painter, QPdfWriter& writer, const QFont& font,
                          const ReportState& table, double top, TaskProgress* progress) {
    ReportTablePainter painting(painter, writer, font, table, progress);
    painting.paint(top);
    return painting.bottom();
}

// Worked out on the first call and kept for the rest of the run. The first candidate file that
// exists, loads and names a family wins; files that fail are passed over, and without a usable one
// the family is Helvetica.
QString report_pdf_font_family() {
    static const QString family = [] {
        for (const QString& path : document_font_files()) {
            if (!QFileInfo::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        return QStringLiteral("Helvetica");
    }();
    return family;
}

// An empty property or tenant means no restriction and is shown as the word for "all". Labels are
// translated, while names and period texts appear as given.
QString report_scope_line(const ReportScope& scope) {
    const QString property =
        scope.property.isEmpty() ? tr_text(QStringLiteral("Όλα")) : scope.property;
    const QString tenant = scope.tenant.isEmpty() ? tr_text(QStringLiteral("Όλοι")) : scope.tenant;
    return tr_text(QStringLiteral("Περίοδος:")) + QLatin1Char(' ') + scope.from_text +
           QStringLiteral(" - ") + scope.to_text + QStringLiteral(" · ") +
           tr_text(QStringLiteral("Ακίνητο:")) + QLatin1Char(' ') + property +
           QStringLiteral(" · ") + tr_text(QStringLiteral("Ενοικιαστής:")) + QLatin1Char(' ') +
           tenant;
}

QString _create_report_pdf(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress) {
    const QFileInfo target(path);
    // Cleared first so that a value left by an earlier call is not reported as the reason; if it
    // is still 0 after a failure, a general sentence is used.
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        const int system_error = errno;
        throw ReportExportError(
            QDir::toNativeSeparators(target.absolutePath()) + QStringLiteral("\n") +
            (system_error != 0 ? QString::fromLocal8Bit(std::strerror(system_error))
                               : tr_text("Ο φάκελος δεν μπόρεσε να δημιουργηθεί.")));
    }
    // Each row counts twice, once when the column widths are measured and once when it is painted.
    if (progress)
        progress->set_total(2 * qint64(report.rows.size()));
    const QString family = report_pdf_font_family();

    ReplacementFile output(path);
    if (!output.open())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    {
        // The writer and painter live in an inner block so that both are gone, and the PDF is
        // completely written, before the output is committed.
        QPdfWriter writer(&output.file());
        writer.setResolution(RESOLUTION);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        const QString title_text = tr_text(report.title);
        writer.setTitle(title_text);
        writer.setCreator(QStringLiteral("CasovelOne"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                    tr_text("Η εγγραφή του PDF δεν μπόρεσε να ξεκινήσει."));

        // The printable width, without the margins: 297 - 20 = 277 mm, about 7852 units.
        const double width = writer.width();
        double y = 0.0;

        QFont title_font(family);
        title_font.setPointSizeF(18);
        painter.setFont(title_font);
        painter.setPen(Qt::black);
        const Laid title = lay_out(title_text, title_font, &writer, width);
        // Centred line by line within the 22 pt leading.
        for (int i = 0; i < title.layout->lineCount(); ++i) {
            QTextLine line = title.layout->lineAt(i);
            // Centred by the width of the text itself, since the line's set width is that of the
            // whole page.
            const double x = (width - line.naturalTextWidth()) / 2.0;
            const double leading = pt(22);
            line.draw(&painter,
                      QPointF(x - line.x(), y + (leading - line.height()) / 2.0 - line.y()));
            y += leading;
        }
        y += pt(6) + mm(6);

        QFont period_font(family);
        period_font.setPointSizeF(10);
        painter.setFont(period_font);
        y += pt(6);
        const Laid period = lay_out(report_scope_line(scope), period_font, &writer, width);
        for (int i = 0; i < period.layout->lineCount(); ++i) {
            QTextLine line = period.layout->lineAt(i);
            line.draw(&painter, QPointF(-line.x(), y + (pt(12) - line.height()) / 2.0 - line.y()));
            y += pt(12);
        }
        y += mm(4);

        QFont cell_font(family);
        cell_font.setPointSizeF(7);
        paint_report_table(painter, writer, cell_font, report, y, progress);
        // Ending the painter finishes the document, so a failure that shows only at this point
        // must still prevent the commit.
        if (!painter.end())
            throw ReportExportError(file_failure_text(path, QString()));
    }
    if (!output.commit())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    return path;
}

// Row 0 holds the scope line, row 1 the headings, the report's rows follow, and the totals come
// last if there are any. Amounts are written as numbers, so they can be calculated with.
void write_report_workbook(const ReportState& report, const ReportScope& scope, const QString& path,
                           TaskProgress* progress) {
    if (progress)
        progress->set_total(qint64(report.rows.size()));
    // Rows go to a temporary file as they are written instead of staying in memory.
    XlsxFile workbook(path, true);
    lxw_worksheet* sheet = workbook.add_sheet(tr_text(QStringLiteral("Αναφορά")));
    lxw_format* heading = workbook.add_heading_format();
    format_set_align(heading, LXW_ALIGN_CENTER);
    lxw_format* totals_format = workbook_add_format(workbook.book());
    format_set_bold(totals_format);

    const int columns = int(report.columns.size());
    std::vector<int> chars(columns, 0);
    const auto check = [&](lxw_error error) { workbook.check(error); };
    // The scope line stands alone in the first row and takes no part in the column widths.
    check(worksheet_write_string(sheet, 0, 0, report_scope_line(scope).toUtf8().constData(),
                                 nullptr));
    constexpr lxw_row_t heading_row = 1;
    // With three report rows the headings are in row 1, the data in rows 2 to 4 and the totals in
    // row 5, outside the filter range that ends at 4.
    const auto last_report_row = lxw_row_t(heading_row + report.rows.size());
    // Set before the rows are written: rows streamed to disk are past the library's checks.
    worksheet_freeze_panes(sheet, heading_row + 1, 0);
    // Sorting or filtering moves the report's rows only; the totals row stays under them.
    if (columns > 0)
        check(worksheet_autofilter(sheet, heading_row, 0, last_report_row, lxw_col_t(columns - 1)));
    for (int c = 0; c < columns; ++c) {
        const QString shown = tr_text(report.columns[c]);
        check(worksheet_write_string(sheet, heading_row, lxw_col_t(c), shown.toUtf8().constData(),
                                     heading));
        chars[c] = std::max(chars[c], cell_chars(shown));
    }
    // Must be called with rising row numbers: in the streaming mode a row that has been left can
    // no longer be written to.
    const auto write_row = [&](lxw_row_t row_number, const QVariantList& row, lxw_format* format) {
        for (int c = 0; c < columns && c < row.size(); ++c) {
            QVariant value = row[c];
            // Only the program's own words are translated: whole columns of them, and the label in
            // the first cell of the totals row, which is recognised by its format.
            if (!is_number(value) &&
                (is_program_text_column(report.columns[c]) || (format == totals_format && c == 0)))
                value = tr_text(value.toString());
            if (is_number(value))
                check(worksheet_write_number(sheet, row_number, lxw_col_t(c), value.toDouble(),
                                             format));
            else if (!value.toString().isEmpty())
                check(worksheet_write_string(sheet, row_number, lxw_col_t(c),
                                             value.toString().toUtf8().constData(), format));
            // Counts the value after translation, as it stands in the sheet.
            chars[c] = std::max(chars[c], cell_chars(value));
        }
    };
    // Starts at the heading's row and is raised before each write, so the first report row lands
    // directly below the headings.
    lxw_row_t row_number = heading_row;
    for (const QVariantList& row : report.rows) {
        step(progress);
        write_row(++row_number, row, nullptr);
    }
    if (const QVariantList totals = report_totals_row(report); !totals.isEmpty())
        write_row(++row_number, totals, totals_format);
    // Known only now that every row has been counted. Three characters are added and 45 is the
    // limit: 12 characters give a width of 15, and 60 give 45.
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(chars[c] + 3, 45),
                             nullptr);
    workbook.commit();
}

// --- Documents of one table between lines of text ----------------------------------------

namespace {

// Every number is shown as money, whatever its column; other values keep their text unchanged.
QString document_cell_text(const QVariant& value) {
    return is_number(value) ? format_money(value) : value.toString();
}

// Makes the folder of `path`; throws ReportExportError with the system's reason.
void make_folder_of(const QString& path) {
    // A folder that already exists counts as success.
    const QFileInfo target(path);
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        const int system_error = errno;
        throw ReportExportError(
            QDir::toNativeSeparators(target.absolutePath()) + QStringLiteral("\n") +
            (system_error != 0 ? QString::fromLocal8Bit(std::strerror(system_error))
                               : tr_text("Ο φάκελος δεν μπόρεσε να δημιουργηθεί.")));
    }
}

} // namespace

// Text lines, table and closing lines share one running height `y`, and whichever part turns a
// page finishes the old one first, so page numbers run on through the whole document.
QString write_table_document_pdf(const TableDocument& document, const QString& path,
                                 TaskProgress* progress) {
    make_folder_of(path);
    if (progress)
        progress->set_total(2 * qint64(document.rows.size()));
    const QString family = report_pdf_font_family();
    // The painter lays out texts; the rows become texts once, as the PDF shows them.
    ReportState table;
    // The painter treats this as a report: headings still pass through tr_text(), cells through
    // report_cell_text(), and report_totals_row() is asked for a totals row.
    table.title = document.title;
    table.columns = document.columns;
    table.rows.reserve(document.rows.size());
    for (const QVariantList& row : document.rows) {
        QVariantList texts;
        texts.reserve(row.size());
        for (const QVariant& value : row)
            texts.append(document_cell_text(value));
        table.rows.append(std::move(texts));
    }

    ReplacementFile output(path);
    if (!output.open())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    {
        QPdfWriter writer(&output.file());
        writer.setResolution(RESOLUTION);
        // The bottom margin holds the page number.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 16), QPageLayout::Millimeter));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("CasovelOne"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                    tr_text("Η εγγραφή του PDF δεν μπόρεσε να ξεκινήσει."));
        const double width = writer.width();
        const double height = writer.height();
        QFont page_font(family);
        page_font.setPointSizeF(8);
        int page = 1;
        // Called exactly once for each page, before it is left. It can come in the middle of the
        // table or between lines of text, so the painter's font and pen are saved and restored.
        // The number starts 4 mm below the printable area and is 12 pt (about 4.2 mm) high, well
        // within the 16 mm margin.
        const auto finish_page = [&] {
            painter.save();
            painter.setFont(page_font);
            painter.setPen(QColor("#64748B"));
            painter.drawText(QRectF(0, height + mm(4), width, pt(12)), Qt::AlignCenter,
                             document.page_text.arg(page));
            painter.restore();
            ++page;
        };
        double y = 0.0;
        // Lines of text, each wrapped to the page width, turning the page when one no longer
        // fits.
        const auto paint_lines = [&](const QStringList& lines, const QFont& font) {
            painter.setFont(font);
            painter.setPen(Qt::black);
            for (const QString& text : lines) {
                const Laid laid = lay_out(text, font, &writer, width);
                // A text taller than a page is left where it is when the page is still empty,
                // since turning would only add a blank page.
                if (y + laid.height > height && y > 0.0) {
                    finish_page();
                    writer.newPage();
                    y = 0.0;
                }
                laid.layout->draw(&painter, QPointF(0, y));
                y += laid.height + pt(2);
            }
        };

        QFont title_font(family);
        title_font.setPointSizeF(16);
        title_font.setBold(true);
        paint_lines({document.title}, title_font);
        y += pt(4);
        QFont line_font(family);
        line_font.setPointSizeF(9);
        paint_lines(document.lines_before, line_font);
        y += mm(3);

        QFont cell_font(family);
        cell_font.setPointSizeF(7.5);
        ReportTablePainter painter_of_table(painter, writer, cell_font, table, progress);
        // Must be set before paint(), or pages turned inside the table would go without a number
        // and the count would fall behind.
        painter_of_table.set_page_finisher(finish_page);
        painter_of_table.paint(y);
        // Continues on the page where the table ended; if the closing lines do not fit there,
        // paint_lines() turns the page.
        y = painter_of_table.bottom() + mm(4);
        QFont after_font(family);
        after_font.setPointSizeF(9.5);
        paint_lines(document.lines_after, after_font);
        // No page turn follows the last page, so its number is painted here, while the painter is
        // still active.
        finish_page();
        if (!painter.end())
            throw ReportExportError(file_failure_text(path, QString()));
    }
    if (!output.commit())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    return path;
}

// Example with two lines before and three rows: title in row 0, lines in 1 and 2, row 3 blank,
// headings in 4, data in 5 to 7, row 8 blank, closing lines from 9. Texts are written as given,
// without translation.
void write_table_document_workbook(const TableDocument& document, const QString& path,
                                   TaskProgress* progress) {
    make_folder_of(path);
    if (progress)
        progress->set_total(qint64(document.rows.size()));
    XlsxFile workbook(path, true);
    lxw_worksheet* sheet = workbook.add_sheet(document.sheet_name);
    lxw_format* title = workbook_add_format(workbook.book());
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format* heading = workbook.add_heading_format();
    format_set_align(heading, LXW_ALIGN_CENTER);
    lxw_format* money = workbook_add_format(workbook.book());
    format_set_num_format(money, "#,##0.00");
    lxw_format* strong = workbook_add_format(workbook.book());
    format_set_bold(strong);

    const auto check = [&](lxw_error error) { workbook.check(error); };
    const int columns = int(document.columns.size());
    std::vector<int> chars(std::max(columns, 1), 0);
    lxw_row_t row_number = 0;
    // Lines of text sit in the first column and spill over the empty cells beside them.
    const auto write_line = [&](const QString& text, lxw_format* format) {
        if (!text.isEmpty())
            check(worksheet_write_string(sheet, row_number, 0, text.toUtf8().constData(), format));
        // Moves on even for an empty text, which therefore leaves a blank row as a spacer.
        ++row_number;
    };
    write_line(document.title, title);
    for (const QString& line : document.lines_before)
        write_line(line, nullptr);
    ++row_number;
    // Kept because row_number moves on with the data, while the frozen part at the end has to stop
    // right below the headings.
    const lxw_row_t heading_row = row_number;
    for (int c = 0; c < columns; ++c) {
        check(worksheet_write_string(sheet, row_number, lxw_col_t(c),
                                     document.columns[c].toUtf8().constData(), heading));
        chars[size_t(c)] = std::max(chars[size_t(c)], cell_chars(document.columns[c]));
    }
    for (const QVariantList& row : document.rows) {
        step(progress);
        ++row_number;
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const QVariant& value = row[c];
            // Every number gets the money format, whole numbers included; an empty value leaves
            // its cell unwritten.
            if (is_number(value))
                check(worksheet_write_number(sheet, row_number, lxw_col_t(c), value.toDouble(),
                                             money));
            else if (!value.toString().isEmpty())
                check(worksheet_write_string(sheet, row_number, lxw_col_t(c),
                                             value.toString().toUtf8().constData(), nullptr));
            // The two extra characters make room for what the money format adds: 1250.5 counts 6
            // but is shown as 1,250.50, which takes 8. Texts get the same allowance.
            chars[size_t(c)] = std::max(chars[size_t(c)], cell_chars(value) + 2);
        }
    }
    // The counter stands on the last row written, so adding 2 leaves one blank row before the
    // closing lines.
    row_number += 2;
    for (const QString& line : document.lines_after)
        write_line(line, strong);
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(chars[size_t(c)] + 3, 45),
                             nullptr);
    // Freezes everything down to the headings, so the title and the lines before the table stay in
    // view as well.
    worksheet_freeze_panes(sheet, heading_row + 1, 0);
    workbook.commit();
}

// Claims a name as report_print_path() does, but for any extension (given without its dot) and
// after making the folder. The empty file left behind holds the name until the caller writes to
// the returned path.
QString reserve_report_file(const QString& folder, const QString& title, const QDateTime& when,
                            const QString& extension) {
    const QString name = _safe_report_filename(title) + QStringLiteral("_") +
                         when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                         QStringLiteral(".") + extension;
    const QString wanted = QDir(folder).filePath(name);
    make_folder_of(wanted);
    QFile file;
    if (open_new_numbered_file(file, wanted) == 0)
        throw ReportExportError(QDir::toNativeSeparators(wanted) + QStringLiteral("\n") +
                                file.errorString());
    file.close();
    return file.fileName();
}

} // namespace core
