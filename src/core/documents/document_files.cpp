#include "core/documents/document_files.h"

#include "core/files/files.h"
#include "base/i18n.h"
#include "core/documents/report_export.h"
#include "core/tasks/task.h"
#include "core/documents/xlsx_file.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace core {
namespace {

// Counts one step of the work and stops it when it was asked to stop.
void step(TaskProgress* progress) {
    if (progress) {
        progress->check();
        progress->advance();
    }
}

qint64 row_count(const Document& document) {
    qint64 rows = 0;
    for (const DocumentTable& table : document.tables)
        rows += table.rows.size();
    return rows;
}

// Makes the folder of `path`; throws ReportExportError with the system's reason.
void make_folder_of(const QString& path) {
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

// Figures, months and dates keep to one line; texts wrap.
bool is_figure(ColumnKind kind) {
    return kind != ColumnKind::Text;
}

// Amounts, rates and counts are right-aligned, so that their digits line up.
bool is_right_aligned(ColumnKind kind) {
    return kind == ColumnKind::Money || kind == ColumnKind::Rate || kind == ColumnKind::Count ||
           kind == ColumnKind::Number;
}

// --- PDF ---------------------------------------------------------------------------------

// Device units per point: the writer runs at 720 dots per inch, ten to the point, so that
// 0.25 pt lines and 3 pt paddings land on whole units.
constexpr int RESOLUTION = 720;
constexpr double UNITS_PER_PT = RESOLUTION / 72.0;
double pt(double points) {
    return points * UNITS_PER_PT;
}
double mm(double millimetres) {
    return millimetres * RESOLUTION / 25.4;
}

const QColor HEADING_BACKGROUND("#2563EB");
const QColor GRID("#CBD5E1");
const QColor STRIPE("#F8FAFC");
const QColor TOTALS_BACKGROUND("#EFF6FF");
const QColor WARNING_INK("#B91C1C");
const QColor ISSUER_INK("#2563EB");
const QColor MUTED_INK("#64748B");
const QColor FIELD_GRID("#E2E8F0");
const QColor FIELD_LABEL_INK("#475569");
const QColor BODY_INK("#0F172A");

// Labelled fields and the amount box are a block of this width (or the page's, when
// narrower), centred; the labels take the first FIELD_LABEL_MM of it.
constexpr double FIELD_BLOCK_MM = 155.0;
constexpr double FIELD_LABEL_MM = 55.0;
constexpr double FIELD_POINT_SIZE = 10.0;

constexpr double CELL_POINT_SIZE = 8.0;
constexpr double CELL_SIDE_PT = 4.0;
constexpr double CELL_PADDING_PT = 3.0;

static_assert(CELL_POINT_SIZE >= PDF_SMALLEST_POINT_SIZE);
static_assert(FIELD_POINT_SIZE >= PDF_SMALLEST_POINT_SIZE);

// A text laid out in a width, wrapping at word boundaries or, for a word too long, anywhere.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0.0;
};

Laid lay_out(const QString& text, const QFont& font, QPaintDevice* device, double width,
             Qt::Alignment alignment = Qt::AlignLeft) {
    Laid laid;
    // A new line in a text starts a line of its own.
    laid.layout = std::make_unique<QTextLayout>(
        QString(text).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator)), font, device);
    QTextOption option(alignment | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    double y = 0.0;
    for (QTextLine line = laid.layout->createLine(); line.isValid();
         line = laid.layout->createLine()) {
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    laid.layout->endLayout();
    laid.height = std::max(y, QFontMetricsF(font, device).height());
    return laid;
}

// Widths between each column's least (its longest word, or its whole figure) and its natural
// width (its longest line), within `available`: the room above the least widths is shared in
// proportion to what each column would still take.
std::vector<double> fit_widths(const std::vector<double>& least, const std::vector<double>& natural,
                               double available) {
    double natural_total = 0.0, least_total = 0.0;
    for (std::size_t i = 0; i < natural.size(); ++i) {
        natural_total += natural[i];
        least_total += least[i];
    }
    if (natural_total <= available || natural.empty())
        return natural;
    std::vector<double> widths = least;
    const double room = std::max(available - least_total, 0.0);
    const double wanted = natural_total - least_total;
    if (wanted > 0.0)
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] += room * (natural[i] - least[i]) / wanted;
    return widths;
}

struct LaidRow {
    std::vector<Laid> cells;
    double height = 0.0;
};

// The page the writer paints on, with its page numbers and its record.
class PdfPages {
public:
    PdfPages(QPainter& painter, QPdfWriter& writer, QString page_text, QString family,
             PdfRecord& record)
        : m_painter(painter), m_writer(writer), m_page_text(std::move(page_text)),
          m_family(std::move(family)), m_record(record) {
        m_record.pages = 1;
    }

    QPainter& painter() { return m_painter; }
    QPdfWriter& writer() { return m_writer; }
    double width() const { return m_writer.width(); }
    double height() const { return m_writer.height(); }
    double y = 0.0;

    QFont font(double points, bool bold = false) {
        QFont font(m_family);
        font.setPointSizeF(points);
        font.setBold(bold);
        if (m_record.smallest_point_size == 0.0 || points < m_record.smallest_point_size)
            m_record.smallest_point_size = points;
        return font;
    }

    // Finishes the page (its number) and starts the next.
    void turn() {
        finish();
        m_writer.newPage();
        ++m_record.pages;
        y = 0.0;
    }

    // The page number at the foot of the page.
    void finish() {
        if (m_page_text.isEmpty())
            return;
        const QFont page_font = font(PDF_SMALLEST_POINT_SIZE);
        m_painter.save();
        m_painter.setFont(page_font);
        m_painter.setPen(QColor("#64748B"));
        m_painter.drawText(QRectF(0, height() + mm(4), width(), pt(12)), Qt::AlignCenter,
                           m_page_text.arg(m_record.pages));
        m_painter.restore();
    }

    // Lines of text, each wrapped to the page width, turning the page when one no longer fits.
    void lines(const QStringList& texts, double points, bool bold, const QColor& ink,
               Qt::Alignment alignment = Qt::AlignLeft) {
        const QFont text_font = font(points, bold);
        for (const QString& text : texts) {
            const Laid laid = lay_out(text, text_font, &m_writer, width(), alignment);
            if (y + laid.height > height() && y > 0.0)
                turn();
            m_painter.setFont(text_font);
            m_painter.setPen(ink);
            laid.layout->draw(&m_painter, QPointF(0, y));
            y += laid.height + pt(2);
        }
    }

    PdfRecord& record() { return m_record; }

private:
    QPainter& m_painter;
    QPdfWriter& m_writer;
    QString m_page_text;
    QString m_family;
    PdfRecord& m_record;
};

// How a band of cells looks: a table's (a heading row on every page, stripes, figures to the
// right) or a block of labelled fields (no heading, plain rows, a light grid, the labels in
// their own ink).
struct BandStyle {
    bool heading = true;
    bool stripes = true;
    bool figures_right = true;
    double side_pt = CELL_SIDE_PT;
    double padding_pt = CELL_PADDING_PT;
    QColor grid = GRID;
    // The ink of each column of the band; black for a column without one.
    std::vector<QColor> inks;
};

// Paints one band of a table's columns page by page: the heading row on every page, a row
// that does not fit what is left of a page moved to the next, a row taller than a whole page
// painted as far as it fits, between lines of text, and continued on the next page. Each row
// is laid out when it is painted, so memory stays that of one row.
class BandPainter {
public:
    BandPainter(PdfPages& pages, const DocumentTable& table, const std::vector<int>& columns,
                const std::vector<double>& widths, const QFont& font, const QFont& bold,
                TaskProgress* progress, BandStyle style = {})
        : m_pages(pages), m_table(table), m_columns(columns), m_widths(widths), m_font(font),
          m_bold(bold), m_progress(progress), m_style(std::move(style)) {
        double total = 0.0;
        for (double width : m_widths)
            total += width;
        m_left = std::max(0.0, (m_pages.width() - total) / 2.0);
    }

    void paint() {
        if (m_style.heading) {
            Texts headings;
            for (int c : m_columns)
                headings.texts << m_table.columns[c].heading;
            m_heading = lay_out_row(headings, m_bold);
        }
        // The heading never stands alone at the foot of a page: the first line of the first
        // row comes with it.
        const double first_body =
            m_table.rows.isEmpty()
                ? 0.0
                : outer(first_line_height(lay_out_row(texts(m_table.rows.front()), m_font)));
        if (m_pages.y + heading_room() + first_body > m_pages.height() && m_pages.y > 0.0)
            m_pages.turn();
        paint_heading();
        for (qsizetype i = 0; i < m_table.rows.size(); ++i) {
            step(m_progress);
            const QColor background = i % 2 == 0 || !m_style.stripes ? QColor(Qt::white) : STRIPE;
            paint_body_row(lay_out_row(texts(m_table.rows[i]), m_font), background);
        }
        if (m_table.has_totals())
            paint_body_row(lay_out_row(texts(m_table.totals_row()), m_bold), TOTALS_BACKGROUND);
    }

private:
    double padding() const { return pt(m_style.padding_pt); }
    double outer(double content_height) const { return content_height + 2 * padding(); }
    double inner(std::size_t i) const { return m_widths[i] - 2 * pt(m_style.side_pt); }
    double heading_room() const { return m_style.heading ? outer(m_heading.height) : 0.0; }

    // The shown texts of a row's cells in this band, and which of them are figures.
    struct Texts {
        QStringList texts;
        std::vector<bool> figures;
    };
    Texts texts(const DocumentRow& row) const {
        Texts shown;
        for (int c : m_columns) {
            const Cell cell = c < row.size() ? row[c] : Cell();
            shown.texts << cell_text(cell);
            shown.figures.push_back(m_style.figures_right && !cell.empty() &&
                                    is_right_aligned(cell.kind()));
        }
        return shown;
    }

    double first_line_height(const LaidRow& row) const {
        double height = 0.0;
        for (const Laid& cell : row.cells)
            height = std::max(height, cell.layout->lineCount() > 0 ? cell.layout->lineAt(0).height()
                                                                   : cell.height);
        return height;
    }

    // Figures are right-aligned, texts (and headings) left.
    LaidRow lay_out_row(const Texts& row, const QFont& font) const {
        LaidRow laid;
        laid.cells.reserve(m_widths.size());
        for (std::size_t i = 0; i < m_widths.size(); ++i) {
            const bool figure = i < row.figures.size() && row.figures[i];
            laid.cells.push_back(lay_out(int(i) < row.texts.size() ? row.texts[int(i)] : QString(),
                                         font, &m_pages.writer(), inner(i),
                                         figure ? Qt::AlignRight : Qt::AlignLeft));
            laid.height = std::max(laid.height, laid.cells.back().height);
        }
        return laid;
    }

    void paint_heading() {
        if (m_style.heading)
            paint_slice(m_heading, 0.0, m_heading.height, HEADING_BACKGROUND, true);
        m_first_on_page = true;
    }

    void new_page() {
        m_pages.turn();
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
        const double page_room = m_pages.height() - heading_room() - 2 * padding();
        double from = 0.0;
        for (;;) {
            const double room = m_pages.height() - m_pages.y - 2 * padding();
            if (row.height - from <= room) {
                paint_slice(row, from, row.height, background, false);
                m_first_on_page = false;
                return;
            }
            // A row that fits on a page of its own starts on the next page.
            if (from == 0.0 && row.height <= page_room && !m_first_on_page) {
                new_page();
                continue;
            }
            double cut = break_before(row, from + room);
            if (cut <= from) {
                if (!m_first_on_page) {
                    new_page();
                    continue;
                }
                // A single line taller than a page: cut where the page ends.
                cut = from + std::max(room, pt(1));
            }
            paint_slice(row, from, cut, background, false);
            from = cut;
            new_page();
        }
    }

    QColor ink_of(std::size_t column, bool heading) const {
        if (heading)
            return Qt::white;
        return column < m_style.inks.size() ? m_style.inks[column] : QColor(Qt::black);
    }

    // Paints the part of the row's content from `from` to `to` at the current height as one
    // band of cells, and moves below it.
    void paint_slice(const LaidRow& row, double from, double to, const QColor& background,
                     bool heading) {
        QPainter& painter = m_pages.painter();
        const double height = outer(to - from);
        const double y = m_pages.y;
        double x = m_left;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const QRectF cell(x, y, m_widths[c], height);
            painter.fillRect(cell, background);
            painter.setPen(ink_of(c, heading));
            const QTextLayout& layout = *row.cells[c].layout;
            bool clipped = false;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                if (line.y() < from - 0.01 || line.y() >= to - 0.01)
                    continue;
                if (line.y() + line.height() > to + 0.01 && !clipped) {
                    painter.save();
                    painter.setClipRect(cell);
                    clipped = true;
                }
                line.draw(&painter, QPointF(x + pt(m_style.side_pt), y + padding() - from));
            }
            if (clipped)
                painter.restore();
            x += m_widths[c];
        }
        QPen grid(m_style.grid);
        grid.setWidthF(pt(0.25));
        painter.setPen(grid);
        painter.setBrush(Qt::NoBrush);
        x = m_left;
        for (double width : m_widths) {
            painter.drawRect(QRectF(x, y, width, height));
            x += width;
        }
        m_pages.y += height;
    }

    PdfPages& m_pages;
    const DocumentTable& m_table;
    const std::vector<int>& m_columns;
    const std::vector<double>& m_widths;
    QFont m_font;
    QFont m_bold;
    TaskProgress* m_progress;
    BandStyle m_style;
    LaidRow m_heading;
    double m_left = 0.0;
    bool m_first_on_page = true;
};

// The least and natural width of every column of the table, its headings in bold.
void measure(const DocumentTable& table, const QFont& font, const QFont& bold, QPaintDevice* device,
             std::vector<double>& least, std::vector<double>& natural, TaskProgress* progress) {
    const QFontMetricsF metrics(font, device);
    const QFontMetricsF bold_metrics(bold, device);
    const double sides = 2 * pt(CELL_SIDE_PT) + pt(1);
    least.assign(std::size_t(table.columns.size()), sides);
    natural.assign(std::size_t(table.columns.size()), sides);
    const auto widen = [&](int c, const QString& text, const QFontMetricsF& measure, bool figure) {
        double widest_line = 0.0, widest_word = 0.0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const double width = measure.horizontalAdvance(line);
            widest_line = std::max(widest_line, width);
            if (figure)
                widest_word = std::max(widest_word, width);
            else
                for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    widest_word = std::max(widest_word, measure.horizontalAdvance(word));
        }
        natural[std::size_t(c)] = std::max(natural[std::size_t(c)], widest_line + sides);
        least[std::size_t(c)] = std::max(least[std::size_t(c)], widest_word + sides);
    };
    for (int c = 0; c < table.columns.size(); ++c)
        widen(c, table.columns[c].heading, bold_metrics, false);
    const auto widen_row = [&](const DocumentRow& row, const QFontMetricsF& measure) {
        for (int c = 0; c < table.columns.size() && c < row.size(); ++c)
            widen(c, cell_text(row[c]), measure, is_figure(table.columns[c].kind));
    };
    for (const DocumentRow& row : table.rows) {
        step(progress);
        widen_row(row, metrics);
    }
    // The totals row's label and figures keep to one line.
    if (table.has_totals()) {
        const DocumentRow totals = table.totals_row();
        for (int c = 0; c < table.columns.size() && c < totals.size(); ++c)
            widen(c, cell_text(totals[c]), bold_metrics, true);
    }
}

// The columns of each band: all of them when their least widths fit the page; otherwise as
// many as fit, in order, each band after the first led by the first column again.
std::vector<std::vector<int>> bands_of(const std::vector<double>& least, double available) {
    std::vector<std::vector<int>> bands;
    if (least.empty())
        return {{}};
    const bool repeat_first = least[0] <= available / 3.0;
    std::vector<int> band;
    double used = 0.0;
    for (int c = 0; c < int(least.size()); ++c) {
        if (!band.empty() && used + least[std::size_t(c)] > available &&
            !(repeat_first && band.size() == 1 && !bands.empty())) {
            bands.push_back(band);
            band.clear();
            used = 0.0;
            if (repeat_first) {
                band.push_back(0);
                used = least[0];
            }
        }
        band.push_back(c);
        used += least[std::size_t(c)];
    }
    bands.push_back(band);
    return bands;
}

void paint_table(PdfPages& pages, const DocumentTable& table, TaskProgress* progress) {
    if (!table.title.isEmpty()) {
        // A title never stands alone at the foot of a page.
        if (pages.y + pt(60) > pages.height() && pages.y > 0.0)
            pages.turn();
        pages.lines({table.title}, 12, true, Qt::black);
        pages.y += pt(2);
    }
    if (table.columns.isEmpty())
        return;
    const QFont font = pages.font(CELL_POINT_SIZE);
    const QFont bold = pages.font(CELL_POINT_SIZE, true);
    std::vector<double> least, natural;
    measure(table, font, bold, &pages.writer(), least, natural, progress);
    const double available = pages.width();
    const std::vector<std::vector<int>> bands = bands_of(least, available);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const std::vector<int>& columns = bands[b];
        std::vector<double> band_least, band_natural;
        for (int c : columns) {
            band_least.push_back(least[std::size_t(c)]);
            band_natural.push_back(natural[std::size_t(c)]);
        }
        const std::vector<double> widths = fit_widths(band_least, band_natural, available);
        if (b > 0)
            pages.turn();
        BandPainter(pages, table, columns, widths, font, bold, b == 0 ? progress : nullptr).paint();
        ++pages.record().bands;
    }
    if (table.has_totals())
        ++pages.record().totals_rows;
}

// The left edge and width of the block the fields and the amount box share.
std::pair<double, double> field_block(const PdfPages& pages) {
    const double width = std::min(mm(FIELD_BLOCK_MM), pages.width());
    return {(pages.width() - width) / 2.0, width};
}

// The labelled fields as a grid of two columns, the labels in their own ink; a field taller
// than what is left of a page goes on over the next, between lines of its text.
void paint_fields(PdfPages& pages, const QVector<DocumentField>& fields) {
    if (fields.isEmpty())
        return;
    DocumentTable grid;
    grid.columns = {{QString(), ColumnKind::Text}, {QString(), ColumnKind::Text}};
    grid.rows.reserve(fields.size());
    for (const DocumentField& field : fields)
        grid.rows.push_back({Cell::text(field.label), field.value});
    const double width = field_block(pages).second;
    const double label = width * FIELD_LABEL_MM / FIELD_BLOCK_MM;
    const std::vector<int> columns{0, 1};
    const std::vector<double> widths{label, width - label};
    BandStyle style;
    style.heading = false;
    style.stripes = false;
    style.figures_right = false;
    style.side_pt = 7.0;
    style.padding_pt = 6.0;
    style.grid = FIELD_GRID;
    style.inks = {FIELD_LABEL_INK, BODY_INK};
    BandPainter(pages, grid, columns, widths, pages.font(FIELD_POINT_SIZE),
                pages.font(FIELD_POINT_SIZE, true), nullptr, style)
        .paint();
}

// The amount in a box of its own, the figure large and its words under it, never parted by
// a page end.
void paint_amount(PdfPages& pages, const DocumentAmount& amount) {
    const auto [left, width] = field_block(pages);
    const double side = pt(6), above = pt(14);
    const double inner = width - 2 * side;
    const QFont large = pages.font(16);
    const Laid figure = lay_out(amount.label + QStringLiteral(": ") + cell_text(amount.value),
                                large, &pages.writer(), inner, Qt::AlignHCenter);
    std::optional<Laid> words;
    QFont small;
    if (!amount.words.isEmpty()) {
        small = pages.font(FIELD_POINT_SIZE);
        const QString text = amount.words_label.isEmpty()
                                 ? amount.words
                                 : amount.words_label + QStringLiteral(": ") + amount.words;
        words = lay_out(text, small, &pages.writer(), inner, Qt::AlignHCenter);
    }
    const double height = 2 * above + figure.height + (words ? pt(4) + words->height : 0.0);
    pages.y += mm(8);
    if (pages.y + height > pages.height() && pages.y > mm(8))
        pages.turn();
    QPainter& painter = pages.painter();
    painter.fillRect(QRectF(left, pages.y, width, height), TOTALS_BACKGROUND);
    painter.setPen(BODY_INK);
    painter.setFont(large);
    figure.layout->draw(&painter, QPointF(left + side, pages.y + above));
    if (words) {
        painter.setPen(MUTED_INK);
        painter.setFont(small);
        words->layout->draw(&painter,
                            QPointF(left + side, pages.y + above + figure.height + pt(4)));
    }
    pages.y += height;
}

// The line to sign on and its label under it, well below what comes before, both on one
// page.
void paint_signature(PdfPages& pages, const QString& label) {
    const QString line(25, QLatin1Char('_'));
    const QFont font = pages.font(FIELD_POINT_SIZE);
    const double needed = lay_out(line, font, &pages.writer(), pages.width()).height +
                          lay_out(label, font, &pages.writer(), pages.width()).height + pt(2);
    double space = mm(30);
    if (pages.y + space + needed > pages.height() && pages.y > 0.0) {
        pages.turn();
        space = 0.0;
    }
    pages.y += space;
    pages.lines({line, label}, FIELD_POINT_SIZE, false, BODY_INK);
}

// --- Workbook ----------------------------------------------------------------------------

// Characters a cell's text takes, for the column widths.
int chars_of(const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, int(line.toUcs4().size()));
    return widest;
}

struct WorkbookFormats {
    lxw_format* title = nullptr;
    lxw_format* table_title = nullptr;
    lxw_format* heading = nullptr;
    lxw_format* warning = nullptr;
    lxw_format* strong = nullptr;
    // By kind, plain and bold (totals).
    lxw_format* money[2] = {};
    lxw_format* rate[2] = {};
    lxw_format* date[2] = {};
    lxw_format* count[2] = {};
    lxw_format* number[2] = {};
    lxw_format* text[2] = {};
};

WorkbookFormats make_formats(XlsxFile& workbook) {
    lxw_workbook* book = workbook.book();
    WorkbookFormats formats;
    formats.title = workbook_add_format(book);
    format_set_bold(formats.title);
    format_set_font_size(formats.title, 14);
    formats.table_title = workbook_add_format(book);
    format_set_bold(formats.table_title);
    format_set_font_size(formats.table_title, 12);
    formats.heading = workbook.add_heading_format();
    format_set_text_wrap(formats.heading);
    format_set_align(formats.heading, LXW_ALIGN_CENTER);
    format_set_align(formats.heading, LXW_ALIGN_VERTICAL_CENTER);
    formats.warning = workbook_add_format(book);
    format_set_font_color(formats.warning, 0xB91C1C);
    formats.strong = workbook_add_format(book);
    format_set_bold(formats.strong);
    for (int bold = 0; bold < 2; ++bold) {
        const auto make = [&](const char* number_format) {
            lxw_format* format = workbook_add_format(book);
            if (number_format)
                format_set_num_format(format, number_format);
            if (bold)
                format_set_bold(format);
            return format;
        };
        formats.money[bold] = make(WORKBOOK_MONEY_FORMAT);
        formats.rate[bold] = make(WORKBOOK_RATE_FORMAT);
        formats.date[bold] = make(WORKBOOK_DATE_FORMAT);
        formats.count[bold] = make("0");
        formats.number[bold] = make("#,##0.00");
        formats.text[bold] = make(nullptr);
    }
    return formats;
}

class SheetWriter {
public:
    SheetWriter(XlsxFile& workbook, lxw_worksheet* sheet, const WorkbookFormats& formats)
        : m_workbook(workbook), m_sheet(sheet), m_formats(formats) {}

    lxw_row_t row = 0;

    void text(int column, const QString& value, lxw_format* format, bool counts = true) {
        if (value.isEmpty())
            return;
        m_workbook.check(worksheet_write_string(m_sheet, row, lxw_col_t(column),
                                                value.toUtf8().constData(), format));
        if (counts)
            widen(column, chars_of(value));
    }

    void cell(int column, const Cell& value, bool bold) {
        if (value.empty())
            return;
        const int b = bold ? 1 : 0;
        const auto number = [&](double figure, lxw_format* format) {
            m_workbook.check(
                worksheet_write_number(m_sheet, row, lxw_col_t(column), figure, format));
        };
        switch (value.kind()) {
        case ColumnKind::Text:
            text(column, value.text_value(), m_formats.text[b]);
            return;
        case ColumnKind::Money:
            number(value.number_value(), m_formats.money[b]);
            break;
        case ColumnKind::Rate:
            number(value.number_value() / 100.0, m_formats.rate[b]);
            break;
        case ColumnKind::Count:
            number(value.number_value(), m_formats.count[b]);
            break;
        case ColumnKind::Number:
            number(value.number_value(), m_formats.number[b]);
            break;
        case ColumnKind::Date: {
            const QDate& date = value.date_value();
            lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0.0};
            m_workbook.check(worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &when,
                                                      m_formats.date[b]));
            break;
        }
        case ColumnKind::Month:
            text(column, cell_text(value), m_formats.text[b]);
            return;
        }
        // Figures take their shown text's room, and a little for the symbol.
        widen(column, chars_of(cell_text(value)) + 1);
    }

    void widen(int column, int chars) {
        if (column >= int(m_widths.size()))
            m_widths.resize(std::size_t(column) + 1, 8);
        m_widths[std::size_t(column)] =
            std::max(m_widths[std::size_t(column)], std::min(chars + 3, 45));
    }

    void set_widths() {
        for (std::size_t c = 0; c < m_widths.size(); ++c)
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), m_widths[c], nullptr);
    }

private:
    XlsxFile& m_workbook;
    lxw_worksheet* m_sheet;
    const WorkbookFormats& m_formats;
    std::vector<int> m_widths;
};

} // namespace

PdfRecord write_document_pdf(const Document& document, const QString& path,
                             TaskProgress* progress) {
    make_folder_of(path);
    if (progress)
        progress->set_total(2 * row_count(document));
    const QString family = report_pdf_font_family();
    PdfRecord record;

    ReplacementFile output(path);
    if (!output.open())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    {
        QPdfWriter writer(&output.file());
        writer.setResolution(RESOLUTION);
        // The bottom margin holds the page number.
        const bool portrait = document.orientation == PageOrientation::Portrait;
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
            portrait ? QMarginsF(20, 20, 20, 20) : QMarginsF(10, 10, 10, 16),
            QPageLayout::Millimeter));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("CasovelOne"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                    tr_text("Η εγγραφή του PDF δεν μπόρεσε να ξεκινήσει."));
        PdfPages pages(painter, writer, document.page_text, family, record);
        if (!document.issuer.isEmpty())
            pages.lines({document.issuer}, 11, false, ISSUER_INK);
        if (!document.issuer_details.isEmpty())
            pages.lines({document.issuer_details}, 9, false, MUTED_INK);
        if (!document.issuer.isEmpty() || !document.issuer_details.isEmpty())
            pages.y += pt(6);
        pages.lines({document.title}, 16, true, Qt::black);
        pages.y += pt(2);
        if (!document.scope.isEmpty())
            pages.lines({document.scope}, 10, false, Qt::black);
        pages.lines(document.lines, 9, false, Qt::black);
        if (!document.warning.isEmpty())
            pages.lines({document.warning}, 9, false, WARNING_INK);
        pages.y += mm(3);
        if (!document.fields.isEmpty()) {
            pages.y += mm(5);
            paint_fields(pages, document.fields);
        }
        if (document.amount)
            paint_amount(pages, *document.amount);
        for (const DocumentTable& table : document.tables) {
            paint_table(pages, table, progress);
            pages.y += mm(5);
        }
        pages.lines(document.notes, 9, false, Qt::black);
        if (!document.signature.isEmpty())
            paint_signature(pages, document.signature);
        pages.finish();
        if (!painter.end())
            throw ReportExportError(file_failure_text(path, QString()));
    }
    if (!output.commit())
        throw ReportExportError(file_failure_text(path, output.error_string()));
    return record;
}

void write_document_workbook(const Document& document, const QString& path,
                             TaskProgress* progress) {
    make_folder_of(path);
    if (progress)
        progress->set_total(row_count(document));
    // Rows go to a temporary file as they are written instead of staying in memory.
    XlsxFile workbook(path, true);
    lxw_worksheet* sheet =
        workbook.add_sheet(document.sheet_name.isEmpty() ? document.title : document.sheet_name);
    const WorkbookFormats formats = make_formats(workbook);
    SheetWriter out(workbook, sheet, formats);

    // Lines of text sit in the first column and spill over the empty cells beside them; they
    // take no part in the column widths.
    const auto line = [&](const QString& text, lxw_format* format) {
        out.text(0, text, format, false);
        ++out.row;
    };
    line(document.title, formats.title);
    if (!document.issuer.isEmpty())
        line(document.issuer, formats.strong);
    if (!document.issuer_details.isEmpty())
        line(document.issuer_details, nullptr);
    if (!document.scope.isEmpty())
        line(document.scope, nullptr);
    for (const QString& text : document.lines)
        line(text, nullptr);
    if (!document.warning.isEmpty())
        line(document.warning, formats.warning);
    ++out.row;
    // Fields: the label in the first column, the value typed in the second.
    for (const DocumentField& field : document.fields) {
        out.text(0, field.label, formats.strong);
        out.cell(1, field.value, false);
        ++out.row;
    }
    if (document.amount) {
        out.text(0, document.amount->label, formats.strong);
        out.cell(1, document.amount->value, true);
        ++out.row;
        if (!document.amount->words.isEmpty()) {
            out.text(0, document.amount->words_label, formats.strong);
            out.text(1, document.amount->words, nullptr, false);
            ++out.row;
        }
    }
    if (!document.fields.isEmpty() || document.amount)
        ++out.row;

    const bool single = document.tables.size() == 1;
    if (single && !document.tables.first().columns.isEmpty()) {
        // Set before the rows are written: rows streamed to disk are past the library's checks.
        const DocumentTable& table = document.tables.first();
        const lxw_row_t heading_row = out.row + (table.title.isEmpty() ? 0 : 1);
        worksheet_freeze_panes(sheet, heading_row + 1, 0);
        // Sorting or filtering moves the table's rows only; the totals row stays under them.
        workbook.check(worksheet_autofilter(sheet, heading_row, 0,
                                            lxw_row_t(heading_row + table.rows.size()),
                                            lxw_col_t(table.columns.size() - 1)));
    }
    for (const DocumentTable& table : document.tables) {
        if (!table.title.isEmpty())
            line(table.title, formats.table_title);
        for (int c = 0; c < table.columns.size(); ++c)
            out.text(c, table.columns[c].heading, formats.heading);
        ++out.row;
        for (const DocumentRow& row : table.rows) {
            step(progress);
            for (int c = 0; c < table.columns.size() && c < row.size(); ++c)
                out.cell(c, row[c], false);
            ++out.row;
        }
        if (table.has_totals()) {
            const DocumentRow totals = table.totals_row();
            for (int c = 0; c < totals.size(); ++c)
                out.cell(c, totals[c], true);
            ++out.row;
        }
        ++out.row;
    }
    for (const QString& text : document.notes)
        line(text, formats.strong);
    out.set_widths();
    workbook.commit();
}

} // namespace core
