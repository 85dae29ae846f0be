#include "core/report_export.h"

#include "core/files.h"
#include "core/i18n.h"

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
#include <cstring>
#include <memory>
#include <vector>

namespace core {
namespace {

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

// A text laid out in a width, wrapping at word boundaries or, for a word too long, anywhere.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    double height = 0.0;
};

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
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    laid.layout->endLayout();
    laid.height = std::max(y, QFontMetricsF(font, device).height());
    return laid;
}

// Natural widths fitted into `available`: columns narrower than an equal share keep their
// width, the others share what is left equally (and wrap their texts).
std::vector<double> fit_widths(std::vector<double> natural, double available) {
    double total = 0.0;
    for (double width : natural)
        total += width;
    if (total <= available || natural.empty())
        return natural;
    std::vector<bool> fixed(natural.size(), false);
    double left = available;
    std::size_t open = natural.size();
    bool changed = true;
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

class ReportTablePainter {
public:
    ReportTablePainter(QPainter& painter, QPdfWriter& writer, const QFont& font,
                       const QStringList& heading, const std::vector<QStringList>& body)
        : m_painter(painter), m_writer(writer), m_font(font), m_heading(heading), m_body(body) {}

    // Paints the table from `top`, turning pages as needed.
    void paint(double top) {
        const double page_width = m_writer.width();
        m_page_height = m_writer.height();
        measure(page_width);
        double total = 0.0;
        for (double width : m_widths)
            total += width;
        m_left = std::max(0.0, (page_width - total) / 2.0);

        double y = top;
        const double heading_height = row_height(m_heading);
        // The heading never stands alone at the foot of a page.
        const double first_body = m_body.empty() ? 0.0 : row_height(m_body.front());
        if (y + heading_height + first_body > m_page_height && y > 0.0) {
            m_writer.newPage();
            y = 0.0;
        }
        y += paint_row(m_heading, y, heading_height, HEADING_BACKGROUND, Qt::white);
        bool first_on_page = true;
        for (std::size_t i = 0; i < m_body.size(); ++i) {
            const double height = row_height(m_body[i]);
            if (y + height > m_page_height && !first_on_page) {
                m_writer.newPage();
                y = paint_row(m_heading, 0.0, heading_height, HEADING_BACKGROUND, Qt::white);
                first_on_page = true;
            }
            const QColor background = i % 2 == 0 ? QColor(Qt::white) : STRIPE;
            y += paint_row(m_body[i], y, height, background, Qt::black);
            first_on_page = false;
        }
    }

private:
    void measure(double page_width) {
        const QFontMetricsF metrics(m_font, &m_writer);
        std::vector<double> natural(m_heading.size(), 0.0);
        const auto widen = [&](const QStringList& row) {
            for (int c = 0; c < row.size() && c < int(natural.size()); ++c) {
                double widest = 0.0;
                for (const QString& line : row[c].split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                natural[c] = std::max(natural[c], widest + 2 * pt(4) + pt(1));
            }
        };
        widen(m_heading);
        for (const QStringList& row : m_body)
            widen(row);
        m_widths = fit_widths(natural, page_width);
    }

    double row_height(const QStringList& row) const {
        double height = 0.0;
        for (int c = 0; c < int(m_widths.size()); ++c) {
            const QString text = c < row.size() ? row[c] : QString();
            height = std::max(height, lay_out(text, m_font, &m_writer, inner(c)).height);
        }
        return height + 2 * pt(3);
    }

    double inner(int column) const { return m_widths[column] - 2 * pt(4); }

    double paint_row(const QStringList& row, double y, double height, const QColor& background,
                     const QColor& ink) {
        double x = m_left;
        for (int c = 0; c < int(m_widths.size()); ++c) {
            const QRectF cell(x, y, m_widths[c], height);
            m_painter.fillRect(cell, background);
            const QString text = c < row.size() ? row[c] : QString();
            const Laid laid = lay_out(text, m_font, &m_writer, inner(c));
            m_painter.setPen(ink);
            laid.layout->draw(&m_painter, QPointF(x + pt(4), y + pt(3)));
            x += m_widths[c];
        }
        QPen grid(GRID);
        grid.setWidthF(pt(0.25));
        m_painter.setPen(grid);
        m_painter.setBrush(Qt::NoBrush);
        x = m_left;
        for (double width : m_widths) {
            m_painter.drawRect(QRectF(x, y, width, height));
            x += width;
        }
        return height;
    }

    QPainter& m_painter;
    QPdfWriter& m_writer;
    QFont m_font;
    const QStringList& m_heading;
    const std::vector<QStringList>& m_body;
    std::vector<double> m_widths;
    double m_left = 0.0;
    double m_page_height = 0.0;
};

// --- Workbook ----------------------------------------------------------------------------

// The file, then why it could not be written: the program's words for what the workbook
// library refused, in the interface language, with the system's own words for a failed file
// operation (`system_error`, an errno value, 0 when there is none).
QString error_text(lxw_error error, const QString& path, int system_error = 0) {
    QString reason;
    switch (error) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        reason = tr_text("Ένα κελί έχει περισσότερους από 32.767 χαρακτήρες, όσους χωρά ένα "
                         "κελί του Excel.");
        break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        reason = tr_text("Δεν υπήρχε αρκετή μνήμη.");
        break;
    default:
        reason = tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.");
        if (system_error != 0)
            reason += QStringLiteral("\n") + QString::fromLocal8Bit(std::strerror(system_error));
        break;
    }
    return QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason;
}

bool is_number(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ||
           type == QMetaType::Float;
}

// Characters a cell holds when written as text; numbers in their shortest exact form, and an
// empty cell or a zero counts as nothing.
int cell_chars(const QVariant& value) {
    if (is_number(value)) {
        const double number = value.toDouble();
        if (number == 0.0)
            return 0;
        if (value.typeId() != QMetaType::Double)
            return int(QString::number(value.toLongLong()).size());
        return int(QString::number(number, 'g', QLocale::FloatingPointShortest).size());
    }
    return int(value.toString().toUcs4().size());
}

// Closes the workbook on every path; close() reports the outcome of the write.
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook() {
        if (book)
            workbook_close(book);
    }
    lxw_error close() {
        lxw_workbook* closing = book;
        book = nullptr;
        return workbook_close(closing);
    }
};

} // namespace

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

QString report_pdf_font_family() {
    static const QString family = [] {
        const char* const candidates[] = {"C:/Windows/Fonts/arial.ttf",
                                          "C:/Windows/Fonts/calibri.ttf",
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        for (const char* path : candidates) {
            if (!QFileInfo::exists(QString::fromLatin1(path)))
                continue;
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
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

QString _create_report_pdf(const ReportState& report, const QString& from_text,
                           const QString& to_text, const QString& path) {
    const QFileInfo target(path);
    errno = 0;
    if (!QDir().mkpath(target.absolutePath())) {
        const int system_error = errno;
        throw ReportExportError(
            QDir::toNativeSeparators(target.absolutePath()) + QStringLiteral("\n") +
            (system_error != 0 ? QString::fromLocal8Bit(std::strerror(system_error))
                               : tr_text("Ο φάκελος δεν μπόρεσε να δημιουργηθεί.")));
    }

    QStringList heading = report.columns;
    std::vector<QStringList> body;
    body.reserve(report.rows.size());
    for (const QVariantList& row : report.rows) {
        QStringList cells;
        for (int c = 0; c < heading.size(); ++c)
            cells << (c < row.size() ? report_cell_text(heading[c], row[c]) : QString());
        body.push_back(cells);
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                file.errorString());
    QPdfWriter writer(&file);
    writer.setResolution(RESOLUTION);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("CasovelOne"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                tr_text("Η εγγραφή του PDF δεν μπόρεσε να ξεκινήσει."));

    const QString family = report_pdf_font_family();
    const double width = writer.width();
    double y = 0.0;

    QFont title_font(family);
    title_font.setPointSizeF(18);
    painter.setFont(title_font);
    painter.setPen(Qt::black);
    const Laid title = lay_out(report.title, title_font, &writer, width);
    // Centred line by line within the 22 pt leading.
    for (int i = 0; i < title.layout->lineCount(); ++i) {
        QTextLine line = title.layout->lineAt(i);
        const double x = (width - line.naturalTextWidth()) / 2.0;
        const double leading = pt(22);
        line.draw(&painter, QPointF(x - line.x(), y + (leading - line.height()) / 2.0 - line.y()));
        y += leading;
    }
    y += pt(6) + mm(6);

    QFont period_font(family);
    period_font.setPointSizeF(10);
    painter.setFont(period_font);
    y += pt(6);
    const QString period =
        QStringLiteral("Περίοδος: ") + from_text + QStringLiteral(" - ") + to_text;
    painter.drawText(QRectF(0, y, width, pt(12)), Qt::AlignLeft | Qt::AlignVCenter, period);
    y += pt(12) + mm(4);

    QFont cell_font(family);
    cell_font.setPointSizeF(7);
    ReportTablePainter table(painter, writer, cell_font, heading, body);
    table.paint(y);
    const bool painted = painter.end();
    file.close();
    if (!painted || file.error() != QFileDevice::NoError)
        throw ReportExportError(QDir::toNativeSeparators(path) + QStringLiteral("\n") +
                                (file.error() != QFileDevice::NoError
                                     ? file.errorString()
                                     : tr_text("Το αρχείο δεν μπόρεσε να γραφτεί.")));
    return path;
}

void write_report_workbook(const ReportState& report, const QString& path) {
    const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
    Workbook workbook;
    workbook.book = workbook_new(file.constData());
    if (!workbook.book)
        throw ReportExportError(error_text(LXW_ERROR_CREATING_XLSX_FILE, path));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.book, "Αναφορά");
    lxw_format* heading = workbook_add_format(workbook.book);
    format_set_bold(heading);
    format_set_font_color(heading, 0xFFFFFF);
    format_set_pattern(heading, LXW_PATTERN_SOLID);
    format_set_bg_color(heading, 0x2563EB);
    format_set_align(heading, LXW_ALIGN_CENTER);

    const int columns = int(report.columns.size());
    std::vector<int> chars(columns, 0);
    const auto check = [&](lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw ReportExportError(error_text(error, path));
    };
    for (int c = 0; c < columns; ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), report.columns[c].toUtf8().constData(),
                                     heading));
        chars[c] = std::max(chars[c], cell_chars(report.columns[c]));
    }
    lxw_row_t row_number = 0;
    for (const QVariantList& row : report.rows) {
        ++row_number;
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const QVariant& value = row[c];
            if (is_number(value))
                check(worksheet_write_number(sheet, row_number, lxw_col_t(c), value.toDouble(),
                                             nullptr));
            else if (!value.toString().isEmpty())
                check(worksheet_write_string(sheet, row_number, lxw_col_t(c),
                                             value.toString().toUtf8().constData(), nullptr));
            chars[c] = std::max(chars[c], cell_chars(value));
        }
    }
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(chars[c] + 3, 45),
                             nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    if (columns > 0)
        worksheet_autofilter(sheet, 0, 0, row_number, lxw_col_t(columns - 1));
    errno = 0;
    const lxw_error closed = workbook.close();
    // The workbook is written to its file only now; the system says why that failed.
    const int system_error = errno;
    if (closed != LXW_NO_ERROR)
        throw ReportExportError(error_text(closed, path, system_error));
}

} // namespace core
