#include "core/documents/receipts.h"

#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/files/files.h"
#include "core/locale/amount_words.h"
#include "core/platform/platform.h"
#include "database/db.h"
#include "database/rent.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include <cmath>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace core {

namespace {

const QString kDash = QStringLiteral("—");
const QString kGreekFontName = QStringLiteral("CasovelOneGreekFont");
const QString kBuiltInFont = QStringLiteral("Helvetica");

bool english() {
    return get_language() == QLatin1String("en");
}

// The fixed wording of a receipt: English or Greek, by the interface language.
QString pick(const char* en, const char* el) {
    return english() ? QString::fromUtf8(en) : QString::fromUtf8(el);
}

QString stamp_text(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Lengths of the text layout are given at 96 per inch; the layout scales them to the writer.
double points(double pt) {
    return pt * 96.0 / 72.0;
}
double millimetres(double mm) {
    return mm * 96.0 / 25.4;
}

// A receipt that could not be written: the sentence in the interface language, the file and
// the system's reason when there is one.
std::runtime_error write_failure(const QString& sentence, const QString& path,
                                 const QString& reason = QString()) {
    QString text = sentence + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return std::runtime_error(text.toStdString());
}

std::runtime_error receipt_write_failure(const QString& path, const QString& reason) {
    return write_failure(
        pick("The receipt could not be written:", "Δεν ήταν δυνατή η εγγραφή της απόδειξης:"), path,
        reason);
}

void make_parent_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw write_failure(
            pick("The folder could not be created:", "Δεν ήταν δυνατή η δημιουργία του φακέλου:"),
            folder);
}

[[noreturn]] void refuse_receipt_folder(const QString& folder) {
    throw std::runtime_error(pick("The folder for payment receipts is not a private folder of "
                                  "this user; nothing was written:",
                                  "Ο φάκελος των αποδείξεων πληρωμής δεν είναι ιδιωτικός "
                                  "φάκελος αυτού του χρήστη· δεν γράφτηκε τίποτα:")
                                 .append('\n')
                                 .append(QDir::toNativeSeparators(folder))
                                 .toStdString());
}

// This user's folder for payment receipts in the system's temporary folder, where anyone on
// the machine can create names: it is created with owner-only rights, and refused when what
// is there is a link, not a folder, or another user's.
QString private_receipt_folder() {
#ifdef Q_OS_UNIX
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("CasovelOne-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        make_parent_folder(QDir(folder).filePath(QStringLiteral("x")));
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        refuse_receipt_folder(folder);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(name.constData(), S_IRWXU) != 0)
        refuse_receipt_folder(folder);
    return folder;
#else
    // The temporary folder of a Windows user is that user's own.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("CasovelOne"));
    const QFileInfo info(folder);
    if (info.isSymLink() || info.isJunction() || (info.exists() && !info.isDir()))
        refuse_receipt_folder(folder);
    make_parent_folder(QDir(folder).filePath(QStringLiteral("x")));
    return folder;
#endif
}

QString payment_receipt_default_path(qint64 payment_id) {
    return QDir(private_receipt_folder())
        .filePath(QStringLiteral("receipt_%1.html").arg(payment_receipt_number(payment_id)));
}

// Writes `bytes` as the file `path`, replacing what is there, never through a link: the text
// goes into a new file of its own beside it (readable by this user only), which then takes the
// name once closed; a link that stood at `path` is replaced itself, and what it pointed to
// stays as it was. (Windows renames no file that is still open.)
void write_replacing(const QString& path, const QByteArray& bytes) {
    const auto failure = [&path](const QString& reason) {
        return receipt_write_failure(path, reason);
    };
    ReplacementFile file(path);
    if (!file.open())
        throw failure(file.error_string());
    file.file().setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.file().write(bytes) != bytes.size())
        throw failure(file.file().errorString());
    if (!file.commit())
        throw failure(file.error_string());
}

QString pdf_writer_message() {
    return pick("The PDF could not be created. Please install the PDF library.",
                "Δεν ήταν δυνατή η δημιουργία του PDF. Εγκαταστήστε τη βιβλιοθήκη PDF.");
}

} // namespace

QString payment_receipt_number(qint64 payment_id) {
    return QStringLiteral("PM-%1").arg(payment_id, 6, 10, QLatin1Char('0'));
}

QString simple_receipt_number(const QDateTime& made) {
    return QStringLiteral("RC-") + made.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString receipt_money(double amount) {
    return format_money_english(amount);
}

QString escape_html(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QStringLiteral("&amp;");
            break;
        case '<':
            escaped += QStringLiteral("&lt;");
            break;
        case '>':
            escaped += QStringLiteral("&gt;");
            break;
        case '"':
            escaped += QStringLiteral("&quot;");
            break;
        case '\'':
            escaped += QStringLiteral("&#x27;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

PaymentReceiptData get_payment_receipt_data(qint64 payment_id) {
    Connection connection = get_connection();
    Statement statement(connection,
                        "SELECT p.id, p.payment_date, p.amount, p.payment_month, "
                        "p.payment_method, p.reference_number, p.notes, pr.code, pr.address, "
                        "t.full_name, t.company_name, t.email, c.id, t.tax_number, t.id, "
                        "c.declaration_number "
                        "FROM payments p "
                        "JOIN contracts c ON c.id = p.contract_id "
                        "JOIN properties pr ON pr.id = c.property_id "
                        "JOIN tenants t ON t.id = c.tenant_id "
                        "WHERE p.id = ?");
    statement.bind(1, payment_id);
    if (!statement.step())
        throw std::runtime_error(
            pick("Payment not found.", "Η πληρωμή δεν βρέθηκε.").toStdString());
    PaymentReceiptData data;
    data.id = statement.integer(0);
    data.payment_date = statement.text(1);
    data.amount = statement.is_null(2) ? 0.0 : statement.real(2);
    data.payment_month = statement.text(3);
    data.payment_method = statement.text(4);
    data.reference_number = statement.text(5);
    data.notes = statement.text(6);
    data.property_code = statement.text(7);
    data.property_address = statement.text(8);
    data.tenant_name = statement.text(9);
    data.company_name = statement.text(10);
    data.tenant_email = statement.text(11);
    data.contract_id = statement.integer(12);
    data.tenant_tax_number = statement.text(13);
    data.tenant_id = statement.integer(14);
    data.declaration_number = statement.text(15).trimmed();
    return data;
}

QString build_receipt_html(qint64 payment_id, const QString& destination) {
    const PaymentReceiptData data = get_payment_receipt_data(payment_id);

    const QString title = pick("PAYMENT RECEIPT", "ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ");
    const QString tenant = data.tenant_name.isEmpty() ? data.company_name : data.tenant_name;
    const QVector<ReceiptRow> rows = {
        {pick("Receipt No.", "Αριθμός απόδειξης"), payment_receipt_number(data.id)},
        {pick("Payment date", "Ημερομηνία πληρωμής"), data.payment_date},
        {pick("Tenant", "Ενοικιαστής"), tenant},
        {pick("Property", "Ακίνητο"),
         data.property_code + QStringLiteral(" · ") + data.property_address},
        {pick("Payment month", "Μήνας πληρωμής"), data.payment_month},
        {pick("Payment method", "Τρόπος πληρωμής"), tr_text(data.payment_method)},
        {pick("Reference", "Αναφορά"),
         data.reference_number.isEmpty() ? kDash : data.reference_number},
        {pick("Notes", "Σημειώσεις"), data.notes.isEmpty() ? kDash : data.notes},
    };

    QString table;
    for (const ReceiptRow& row : rows) {
        table += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                     .arg(escape_html(row.label), escape_html(row.value));
    }

    const QString style = QStringLiteral(
        "body{font-family:Segoe UI,Arial,sans-serif;color:#0f172a;margin:40px}\n"
        ".sheet{max-width:760px;margin:auto;border:1px solid #cbd5e1;padding:34px}\n"
        "h1{font-size:24px;margin:0 0 6px}\n"
        ".brand{color:#2563eb;font-weight:700}\n"
        ".meta{color:#64748b;margin-bottom:26px}\n"
        "table{width:100%;border-collapse:collapse}\n"
        "th,td{border-bottom:1px solid #e2e8f0;padding:10px;text-align:left}\n"
        "th{width:34%;color:#475569}\n"
        ".amount{margin:28px 0;padding:22px;background:#eff6ff;font-size:27px;"
        "font-weight:700;text-align:center}\n"
        ".sign{margin-top:55px;width:260px;border-top:1px solid #64748b;padding-top:7px;"
        "text-align:center}\n"
        ".owner{margin:10px 0 18px}\n"
        ".owner-name{font-size:17px;font-weight:700}\n"
        ".owner-details{color:#64748b;margin-top:3px}\n"
        "@media print{body{margin:0}.sheet{border:none}}\n");

    // The landlord who issues the receipt, as on the simple receipt; nothing without details.
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    QString owner_block;
    if (!owner.name.isEmpty())
        owner_block +=
            QStringLiteral("<div class=\"owner-name\">%1</div>\n").arg(escape_html(owner.name));
    if (const QString subtitle = owner_subtitle(owner); !subtitle.isEmpty())
        owner_block +=
            QStringLiteral("<div class=\"owner-details\">%1</div>\n").arg(escape_html(subtitle));
    if (!owner_block.isEmpty())
        owner_block = QStringLiteral("<div class=\"owner\">\n%1</div>\n").arg(owner_block);

    const QString amount_line = pick("Amount received", "Ποσό είσπραξης") + QStringLiteral(": ") +
                                receipt_money(data.amount);

    QString html;
    html += QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>%1</title>\n<style>\n%2</style>\n</head>\n<body>\n")
                .arg(escape_html(title), style);
    html += QStringLiteral("<div class=\"sheet\">\n<div class=\"brand\">CASOVELONE</div>\n");
    html += owner_block;
    html += QStringLiteral("<h1>%1</h1>\n").arg(escape_html(title));
    html += QStringLiteral("<div class=\"meta\">%1</div>\n").arg(stamp_text(now()));
    html += QStringLiteral("<table>\n%1</table>\n").arg(table);
    html += QStringLiteral("<div class=\"amount\">%1</div>\n").arg(escape_html(amount_line));
    html += QStringLiteral("<div class=\"sign\">%1</div>\n")
                .arg(escape_html(pick("Signature", "Υπογραφή")));
    html += QStringLiteral("</div>\n</body>\n</html>\n");

    const QString path =
        destination.isEmpty() ? payment_receipt_default_path(payment_id) : destination;
    make_parent_folder(path);
    write_replacing(path, html.toUtf8());
    return QFileInfo(path).absoluteFilePath();
}

OwnerReceiptInfo get_owner_receipt_info() {
    OwnerReceiptInfo owner;
    owner.name = get_setting(QStringLiteral("owner_name"), QString());
    owner.tax_number = get_setting(QStringLiteral("owner_tax_number"), QString());
    owner.address = get_setting(QStringLiteral("owner_address"), QString());
    owner.bank_accounts = get_owner_bank_accounts();
    return owner;
}

QString owner_subtitle(const OwnerReceiptInfo& owner) {
    QStringList parts;
    if (!owner.tax_number.isEmpty())
        parts << pick("Tax no.:", "ΑΦΜ:") + QLatin1Char(' ') + owner.tax_number;
    if (!owner.address.isEmpty())
        parts << owner.address;
    return parts.join(QStringLiteral(" — "));
}

QVector<ReceiptRow> simple_receipt_rows(const SimpleReceipt& receipt, const OwnerReceiptInfo& owner,
                                        const QString& number) {
    const auto or_dash = [](const QString& text) { return text.isEmpty() ? kDash : text; };
    QVector<ReceiptRow> rows;
    rows.append({pick("Reference", "Κωδικός απόδειξης"), number});
    rows.append({pick("Date", "Ημερομηνία"), receipt.receipt_date});
    rows.append({pick("Received from", "Παραλήφθηκε από"), or_dash(receipt.tenant_name)});
    if (!receipt.property_label.isEmpty())
        rows.append({pick("Property", "Ακίνητο"), receipt.property_label});
    rows.append({pick("Description", "Περιγραφή"), or_dash(receipt.description)});
    const QString account_label = pick("Bank account", "Τραπεζικός λογαριασμός");
    for (const OwnerBankAccount& account : owner.bank_accounts)
        rows.append({QStringLiteral("%1 (%2)").arg(account_label, account.label), account.iban});
    rows.append({pick("Notes", "Σημειώσεις"), or_dash(receipt.notes)});
    return rows;
}

QString register_pdf_font() {
    static QString registered;
    if (!registered.isEmpty())
        return registered;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return kBuiltInFont;
    for (const QString& candidate : document_font_files()) {
        if (!QFileInfo::exists(candidate))
            continue;
        const int id = QFontDatabase::addApplicationFont(candidate);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        // Our own name stands for the loaded family wherever a font is asked for by name.
        QFont::removeSubstitutions(kGreekFontName);
        QFont::insertSubstitution(kGreekFontName, families.first());
        registered = kGreekFontName;
        return registered;
    }
    return kBuiltInFont;
}

ParagraphStyle brand_paragraph_style(const QString& font_family) {
    return {QStringLiteral("Brand"), font_family, 11.0, QColor(0x25, 0x63, 0xEB), 4.0};
}

namespace {

ParagraphStyle owner_subtitle_style(const QString& font_family) {
    return {QStringLiteral("OwnerSubtitle"), font_family, 9.0, QColor(0x64, 0x74, 0x8B), 4.0};
}

// The writer's standard styles, as every receipt of ours shows them.
ParagraphStyle title_style(const QString& font_family) {
    return {QStringLiteral("Title"), font_family, 18.0, QColor(0x0F, 0x17, 0x2A), 6.0};
}

ParagraphStyle body_style(const QString& font_family) {
    return {QStringLiteral("BodyText"), font_family, 10.0, QColor(0x0F, 0x17, 0x2A), 0.0};
}

QTextCharFormat char_format(const QString& family, double size, const QColor& color,
                            bool bold = false) {
    QTextCharFormat format;
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(bold);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    return format;
}

// Adds a paragraph whose text goes in as plain characters (no markup is interpreted).
void add_paragraph(QTextCursor& cursor, bool first, const ParagraphStyle& style,
                   const QString& text, Qt::Alignment alignment = Qt::AlignLeft, bool bold = false,
                   double space_before = 0.0) {
    QTextBlockFormat block;
    block.setAlignment(alignment);
    block.setTopMargin(space_before);
    block.setBottomMargin(points(style.space_after));
    const QTextCharFormat format =
        char_format(style.font_family, style.font_size, style.color, bold);
    if (first) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(format);
    } else {
        cursor.insertBlock(block, format);
    }
    cursor.insertText(text, format);
}

void add_detail_table(QTextCursor& cursor, const QVector<ReceiptRow>& rows, const QString& family) {
    const QColor grid(0xE2, 0xE8, 0xF0);
    QTextTableFormat table_format;
    table_format.setAlignment(Qt::AlignHCenter);
    table_format.setTopMargin(millimetres(8));
    table_format.setBorder(points(0.25));
    table_format.setBorderBrush(grid);
    table_format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    table_format.setBorderCollapse(true);
    table_format.setCellSpacing(0);
    table_format.setCellPadding(0);
    table_format.setWidth(QTextLength(QTextLength::FixedLength, millimetres(155)));
    table_format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, millimetres(55)),
         QTextLength(QTextLength::FixedLength, millimetres(100))});

    QTextTable* table = cursor.insertTable(int(rows.size()), 2, table_format);
    const QTextCharFormat label_format = char_format(family, 10, QColor(0x47, 0x55, 0x69));
    const QTextCharFormat value_format = char_format(family, 10, QColor(0x0F, 0x17, 0x2A));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
            cell_format.setLeftPadding(points(8));
            cell_format.setRightPadding(points(6));
            cell_format.setTopPadding(points(6));
            cell_format.setBottomPadding(points(6));
            cell_format.setVerticalAlignment(QTextCharFormat::AlignTop);
            // With collapsed borders the grid is drawn from the cells' own borders.
            cell_format.setBorder(points(0.25));
            cell_format.setBorderBrush(grid);
            cell_format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cell.setFormat(cell_format);
            QTextCursor in_cell = cell.firstCursorPosition();
            const QTextCharFormat& format = c == 0 ? label_format : value_format;
            in_cell.insertText(c == 0 ? rows[r].label : rows[r].value, format);
        }
    }
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

void add_amount_box(QTextCursor& cursor, const QString& text, const QString& family) {
    QTextTableFormat table_format;
    table_format.setAlignment(Qt::AlignHCenter);
    table_format.setTopMargin(millimetres(8));
    // The space above the signature: a paragraph's own top margin is dropped after a table.
    table_format.setBottomMargin(millimetres(30));
    table_format.setBorder(0);
    table_format.setCellSpacing(0);
    table_format.setCellPadding(0);
    table_format.setWidth(QTextLength(QTextLength::FixedLength, millimetres(155)));
    QTextTable* table = cursor.insertTable(1, 1, table_format);
    QTextTableCell cell = table->cellAt(0, 0);
    QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
    cell_format.setBackground(QColor(0xEF, 0xF6, 0xFF));
    cell_format.setTopPadding(points(14));
    cell_format.setBottomPadding(points(14));
    cell_format.setLeftPadding(points(6));
    cell_format.setRightPadding(points(6));
    cell.setFormat(cell_format);
    QTextCursor in_cell = cell.firstCursorPosition();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    in_cell.setBlockFormat(centred);
    const QTextCharFormat format = char_format(family, 16, QColor(0x0F, 0x17, 0x2A));
    in_cell.insertText(text, format);
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

// Starts the block at `position` on a new page when a page end would part its lines: the
// signature line stays with its label.
void keep_block_on_one_page(QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const qreal page = document.pageSize().height();
    if (!block.isValid() || page <= 0)
        return;
    const QRectF box = document.documentLayout()->blockBoundingRect(block);
    if (std::floor(box.top() / page) == std::floor((box.bottom() - 1) / page))
        return;
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
}

// Paints the document page by page inside the writer's margins, the block at
// `keep_together` (when given) on one page.
void paint_document(QTextDocument& document, QPdfWriter& writer, int keep_together = -1) {
    QPainter painter;
    if (!painter.begin(&writer))
        throw PdfWriterError(pdf_writer_message().toStdString());
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    const QSizeF page(writer.width(), writer.height());
    document.setPageSize(page);
    if (keep_together >= 0)
        keep_block_on_one_page(document, keep_together);
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -index * page.height());
        // The layout starts what it moves to the next page exactly on that page's top edge; a
        // page drawn to its full height would draw that text too, clipped out of sight but
        // still in the text a reader extracts. One device unit less leaves it to its page.
        document.drawContents(&painter,
                              QRectF(0, index * page.height(), page.width(), page.height() - 1));
        painter.restore();
    }
    painter.end();
}

// The end of every receipt: the signature line, then the document painted on A4 portrait
// into `file` under the PDF title `pdf_title`.
void finish_receipt(QTextDocument& document, QTextCursor& cursor, const QString& family,
                    const QString& pdf_title, QFile& file) {
    const ParagraphStyle body = body_style(family);
    const QTextCharFormat signature_format = char_format(family, body.font_size, body.color);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(signature_format);
    const int signature = cursor.position();
    cursor.insertText(QString(25, QLatin1Char('_')) + QChar(QChar::LineSeparator) +
                          pick("Signature", "Υπογραφή"),
                      signature_format);
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(pdf_title);
    writer.setCreator(QStringLiteral("CasovelOne"));
    paint_document(document, writer, signature);
}

// The top of every receipt: the owner's name and details, the title and when it was made.
void add_receipt_heading(QTextCursor& cursor, const QString& family, const OwnerReceiptInfo& owner,
                         const QString& title) {
    add_paragraph(cursor, true, brand_paragraph_style(family),
                  owner.name.isEmpty() ? kDash : owner.name);
    const QString subtitle = owner_subtitle(owner);
    if (!subtitle.isEmpty())
        add_paragraph(cursor, false, owner_subtitle_style(family), subtitle);
    add_paragraph(cursor, false, title_style(family), title, Qt::AlignHCenter, true, points(6));
    add_paragraph(cursor, false, body_style(family), stamp_text(now()), Qt::AlignLeft, false,
                  points(6));
}

} // namespace

QString build_simple_receipt_pdf(const SimpleReceipt& receipt, const QString& destination) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw PdfWriterError(pdf_writer_message().toStdString());

    const QString base_number = simple_receipt_number(now());
    const OwnerReceiptInfo owner = get_owner_receipt_info();

    const QString wanted = destination.isEmpty()
                               ? QDir(get_receipts_folder())
                                     .filePath(QStringLiteral("receipt_%1.pdf").arg(base_number))
                               : destination;
    make_parent_folder(wanted);
    // Receipts issued within one second share a time stamp; each still gets its own file
    // and its own number.
    QFile file;
    const int taken = open_new_numbered_file(file, wanted);
    if (taken == 0)
        throw receipt_write_failure(wanted, file.errorString());
    const QString number =
        taken < 2 ? base_number : QStringLiteral("%1-%2").arg(base_number).arg(taken);
    const QString path = QFileInfo(file.fileName()).absoluteFilePath();

    try {
        const QString family = register_pdf_font();
        const QString title = pick("RECEIPT", "ΑΠΟΔΕΙΞΗ");

        QTextDocument document;
        document.setDefaultFont(QFont(family, 10));
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        add_receipt_heading(cursor, family, owner, title);
        add_detail_table(cursor, simple_receipt_rows(receipt, owner, number), family);
        add_amount_box(
            cursor, pick("Amount", "Ποσό") + QStringLiteral(": ") + receipt_money(receipt.amount),
            family);
        finish_receipt(document, cursor, family, title + QLatin1Char(' ') + number, file);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw receipt_write_failure(path, file.errorString());
    } catch (...) {
        // A half-written receipt is no document of the user's: take it away.
        file.close();
        QFile::remove(path);
        throw;
    }
    return path;
}

namespace {

// The receipt's detail rows in print order; empty details are left out, empty values "—".
QVector<ReceiptRow> payment_receipt_rows(const PaymentReceiptData& data, const QString& number,
                                         const OwnerReceiptInfo& owner,
                                         const std::optional<OwnerBankAccount>& account,
                                         qint64 remaining_cents) {
    const auto or_dash = [](const QString& text) { return text.isEmpty() ? kDash : text; };
    const auto joined = [](const QStringList& parts) {
        QStringList kept;
        for (const QString& part : parts)
            if (!part.trimmed().isEmpty())
                kept << part;
        return kept.isEmpty() ? kDash : kept.join(QStringLiteral(" · "));
    };
    const QString tax = pick("Tax no.", "ΑΦΜ");
    QVector<ReceiptRow> rows;
    rows.append({pick("Receipt No.", "Αριθμός απόδειξης"), number});
    rows.append(
        {pick("Landlord", "Εκμισθωτής"),
         joined({owner.name, owner.tax_number.isEmpty() ? QString() : tax + ' ' + owner.tax_number,
                 owner.address})});
    if (account)
        rows.append({QStringLiteral("IBAN"), account->label.isEmpty()
                                                 ? account->iban
                                                 : account->iban + QStringLiteral(" (") +
                                                       account->label + QStringLiteral(")")});
    const QString tenant = data.tenant_name.isEmpty() ? data.company_name : data.tenant_name;
    rows.append(
        {pick("Tenant", "Μισθωτής"),
         joined({tenant, data.tenant_tax_number.isEmpty() ? QString()
                                                          : tax + ' ' + data.tenant_tax_number})});
    rows.append({pick("Property", "Ακίνητο"), joined({data.property_code, data.property_address})});
    if (!data.declaration_number.isEmpty())
        rows.append(
            {pick("Lease declaration no.", "Αριθμός δήλωσης μίσθωσης"), data.declaration_number});
    rows.append({pick("Month paid", "Μήνας μισθώματος"), or_dash(data.payment_month)});
    rows.append({pick("Payment date", "Ημερομηνία πληρωμής"), or_dash(data.payment_date)});
    rows.append({pick("Payment method", "Τρόπος πληρωμής"),
                 data.payment_method.isEmpty() ? kDash : tr_text(data.payment_method)});
    rows.append({pick("Reference", "Αναφορά"), or_dash(data.reference_number)});
    rows.append({pick("Amount in words", "Ολογράφως"), amount_in_words(to_cents(data.amount))});
    rows.append({pick("Still due for the month", "Υπόλοιπο μήνα μετά την πληρωμή"),
                 greek_money(double(std::max<qint64>(remaining_cents, 0)) / 100.0)});
    if (!data.notes.isEmpty())
        rows.append({pick("Notes", "Σημειώσεις"), data.notes});
    return rows;
}

// What the month still owed after this payment: its charge less the contract's payments
// under the same month up to this one (a reprint says what the first print said).
qint64 remaining_after(Connection& connection, const PaymentReceiptData& data) {
    if (data.payment_month.isEmpty())
        return 0;
    const MonthlyCharge charge =
        get_contract_charge_for_month(data.contract_id, data.payment_month, &connection);
    const QVariant paid = connection.scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE contract_id = ? AND "
                       "payment_month = ? AND id <= ?"),
        {data.contract_id, data.payment_month, data.id});
    return to_cents(charge.total) - to_cents(paid.toDouble());
}

void write_payment_receipt(QFile& file, const PaymentReceiptData& data, const QString& number,
                           qint64 remaining_cents) {
    const OwnerReceiptInfo owner = get_owner_receipt_info();
    const QString family = register_pdf_font();
    const QString title = pick("PAYMENT RECEIPT", "ΑΠΟΔΕΙΞΗ ΠΛΗΡΩΜΗΣ");
    QTextDocument document;
    document.setDefaultFont(QFont(family, 10));
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    add_receipt_heading(cursor, family, owner, title);
    add_detail_table(
        cursor, payment_receipt_rows(data, number, owner, receipt_bank_account(), remaining_cents),
        family);
    add_amount_box(cursor,
                   pick("Amount received", "Ποσό είσπραξης") + QStringLiteral(": ") +
                       greek_money(data.amount),
                   family);
    finish_receipt(document, cursor, family, title + QLatin1Char(' ') + number, file);
}

} // namespace

QString payment_receipt_pdf_number(int year, int sequence) {
    return QStringLiteral("ΑΠ-%1-%2").arg(year).arg(sequence, 4, 10, QLatin1Char('0'));
}

std::optional<OwnerBankAccount> receipt_bank_account() {
    const QVector<OwnerBankAccount> accounts = get_owner_bank_accounts();
    if (accounts.isEmpty())
        return std::nullopt;
    const qint64 chosen =
        get_setting(QString::fromLatin1(RECEIPT_ACCOUNT_KEY), QString()).toLongLong();
    for (const OwnerBankAccount& account : accounts)
        if (account.id == chosen)
            return account;
    return accounts.first();
}

QString build_payment_receipt_pdf(qint64 payment_id) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw PdfWriterError(pdf_writer_message().toStdString());
    const PaymentReceiptData data = get_payment_receipt_data(payment_id);
    const QString folder = get_receipts_folder();
    Connection connection = get_connection();
    Transaction transaction(connection);
    QString number;
    QString stored_file;
    {
        Statement row(connection, QStringLiteral("SELECT receipt_number, file_name FROM "
                                                 "payment_receipts WHERE payment_id = ?"));
        row.bind(1, payment_id);
        if (row.step()) {
            number = row.text(0);
            stored_file = row.text(1);
        }
    }
    // A reprint of a receipt whose file is still there is that file.
    if (!number.isEmpty() && !stored_file.isEmpty() &&
        QFileInfo(stored_file).fileName() == stored_file &&
        QFileInfo(QDir(folder).filePath(stored_file)).isFile())
        return QDir(folder).absoluteFilePath(stored_file);
    const bool first_issue = number.isEmpty();
    if (first_issue) {
        const int year = today().year();
        const int sequence = connection
                                 .scalar(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 "
                                                        "FROM payment_receipts WHERE "
                                                        "receipt_year = ?"),
                                         {year})
                                 .toInt();
        number = payment_receipt_pdf_number(year, sequence);
        connection.run(QStringLiteral("INSERT INTO payment_receipts (payment_id, receipt_year, "
                                      "sequence, receipt_number, issued_at) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {payment_id, year, sequence, number, stamp_text(now())});
    }
    const qint64 remaining = remaining_after(connection, data);
    // The number in Latin letters in the file name, which every system and archive keeps.
    const QString stem = QStringLiteral("receipt_") +
                         QString(number).replace(QStringLiteral("ΑΠ"), QStringLiteral("AP"));
    const QString wanted = QDir(folder).filePath(stem + QStringLiteral(".pdf"));
    make_parent_folder(wanted);
    QFile file;
    if (open_new_numbered_file(file, wanted) == 0)
        throw receipt_write_failure(wanted, file.errorString());
    const QString path = QFileInfo(file.fileName()).absoluteFilePath();
    try {
        write_payment_receipt(file, data, number, remaining);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw receipt_write_failure(path, file.errorString());
        connection.run(
            QStringLiteral("UPDATE payment_receipts SET file_name = ? WHERE payment_id = ?"),
            {QFileInfo(path).fileName(), payment_id});
        transaction.commit();
    } catch (...) {
        file.close();
        QFile::remove(path);
        throw;
    }
    return path;
}

std::vector<IssuedReceipt> issued_payment_receipts() {
    Connection connection = get_connection();
    Statement row(connection,
                  QStringLiteral("SELECT r.payment_id, r.receipt_number, r.file_name, "
                                 "r.issued_at, t.full_name, t.company_name, p.payment_month, "
                                 "p.amount FROM payment_receipts r "
                                 "LEFT JOIN payments p ON p.id = r.payment_id "
                                 "LEFT JOIN contracts c ON c.id = p.contract_id "
                                 "LEFT JOIN tenants t ON t.id = c.tenant_id "
                                 "ORDER BY r.receipt_year DESC, r.sequence DESC"));
    std::vector<IssuedReceipt> receipts;
    while (row.step()) {
        IssuedReceipt receipt;
        receipt.payment_id = row.is_null(0) ? 0 : row.integer(0);
        receipt.number = row.text(1);
        receipt.file_name = row.text(2);
        receipt.issued_at = row.text(3);
        const QString name = row.is_null(4) ? QString() : row.text(4);
        receipt.tenant = name.isEmpty() && !row.is_null(5) ? row.text(5) : name;
        receipt.month = row.is_null(6) ? QString() : row.text(6);
        receipt.amount = row.is_null(7) ? 0.0 : row.real(7);
        receipts.push_back(std::move(receipt));
    }
    return receipts;
}

} // namespace core
