/*
 * Shows a page of reports: the user picks a kind, a date range, a property and a tenant, and sees
 * summary figures and a table that can be exported to Excel or PDF or opened for printing. The
 * filter widgets are read into a filter, a report is built from it, and the cards and table are
 * drawn from that result. The current report is shared by the table, the exports and the print
 * path, together with the scope texts taken when it was built. Changing a filter clears the
 * report, so the exports refuse to run until another build succeeds. The choices have to be loaded
 * before the first build, as the page's entry function does.
 */
#include "screens/reports/reports_page.h"

#include "app/dialogs.h"
#include "app/progress.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/report_export.h"
#include "database/db.h"
#include "screens/common/date_entry.h"
#include "screens/common/export_flow.h"
#include "screens/common/overview_widgets.h"
#include "screens/common/record_form.h"
#include "screens/page.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {
namespace {

constexpr ButtonLook GENERATE{"#2563eb", "#1d4ed8", "#ffffff", 9, true};
constexpr ButtonLook EXCEL{"#059669", "#047857", "#ffffff", 9, true};
constexpr ButtonLook PDF{"#dc2626", "#b91c1c", "#ffffff", 9, true};
constexpr ButtonLook PRINT{"#475569", "#334155", "#ffffff", 9, true};

const char* const CARD_STYLE = "background: #ffffff; border: 1px solid #e2e8f0;";

// Plain text format keeps Qt from reading markup characters in the text as rich text.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet("font-family: 'Segoe UI'; font-size: 8pt; font-weight: bold; "
                         "color: #64748b; border: none;");
    return label;
}

// The object name doubles as the style sheet's id selector, which limits the background and border
// to this frame; without a selector Qt would hand them down to the child widgets as well. The name
// must therefore be usable as an id.
QFrame* card_frame(const char* name) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QString("#%1 { %2 }").arg(name, CARD_STYLE));
    return frame;
}

constexpr int COLUMN_WIDTH = 145;
constexpr int VISIBLE_ROWS = 18;

// Columns whose cells are the program's own words (statuses, yes/no, kinds, "12 μήνες"),
// shown in the current language; months, dates, amounts and the landlord's labels are not.
ColumnKind column_kind(const core::ReportColumn& rule) {
    // The unqualified ColumnKind here is the table's own type, distinct from the core::ColumnKind
    // compared in is_label.
    return rule.program_words ? ColumnKind::ProgramText : ColumnKind::UserData;
}

// The landlord's texts (property and tenant labels) take the room the figures, months and
// dates leave; a report without them shares the room among all its columns.
bool is_label(const core::ReportColumn& rule) {
    return rule.kind == core::ColumnKind::Text && !rule.program_words;
}

// Makes an empty table fitted to the report's columns; render_results adds the rows afterwards. It
// also accepts a report with no columns, which gives a table without headings.
ModelTable* report_table(const core::ReportState& report) {
    // With columns label, month, amount the label stretches and the other two fit their content.
    // With month and amount alone there is no label, so both stretch.
    const bool any_label = std::any_of(report.rules.begin(), report.rules.end(), is_label);
    QVector<TableColumn> headings;
    for (int c = 0; c < report.columns.size(); ++c) {
        // value() gives a default rule when a column has none, where indexing would run past the
        // end of the list.
        const core::ReportColumn rule = report.rules.value(c);
        headings.append({report.columns[c], COLUMN_WIDTH, column_kind(rule),
                         !any_label || is_label(rule) ? ColumnFit::Stretch : ColumnFit::Content});
    }
    auto* table = new ModelTable(headings, VISIBLE_ROWS);
    table->setObjectName("report_table");
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return table;
}

// The Greek message of a refused date, in the current language.
QString date_message(const core::ReportDateError& error) {
    return core::tr_text(error.message());
}

} // namespace

// The report starts as an empty object instead of a null pointer, so the methods can read its
// columns and rows without a null check.
ReportsPage::ReportsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs), m_report(std::make_shared<core::ReportState>()) {
    setObjectName("reports_page");
    build();
}

void ReportsPage::build() {
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("#reports_page, #reports_content { background: #f1f5f9; }");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName("reports_scroll");
    // Lets the content follow the width of the scroll area, so the stretching columns and cards
    // can use the room of a large window.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setObjectName("reports_content");
    content->setAttribute(Qt::WA_StyledBackground, true);
    m_scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(30, 24, 30, 24);
    column->setSpacing(10);

    auto* title = new QLabel(tr("Αναφορές"));
    title->setObjectName("page_title");
    title->setStyleSheet("font-family: 'Segoe UI'; font-size: 25pt; font-weight: bold; "
                         "color: #0f172a;");
    column->addWidget(title);
    auto* subtitle =
        new QLabel(tr("Οικονομικές και διαχειριστικές αναφορές με εξαγωγή σε Excel και PDF."));
    subtitle->setObjectName("page_subtitle");
    subtitle->setStyleSheet("font-family: 'Segoe UI'; font-size: 11pt; color: #64748b;");
    column->addWidget(subtitle);
    column->addSpacing(6);

    column->addWidget(build_filter_card());

    m_count = new QLabel;
    m_count->setObjectName("count_label");
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setStyleSheet("font-family: 'Segoe UI'; font-size: 9pt; color: #64748b;");
    column->addWidget(m_count);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(6);
    cards->addWidget(build_card(tr("Αναμενόμενα"), "#7c3aed", &m_expected, "expected_card"), 1);
    cards->addWidget(build_card(tr("Εισπράξεις"), "#059669", &m_received, "received_card"), 1);
    cards->addWidget(build_card(tr("Υπόλοιπο"), "#dc2626", &m_balance, "balance_card"), 1);
    cards->addWidget(build_card(tr("Ψηφιακό τέλος"), "#0891b2", &m_duty, "duty_card"), 1);
    column->addLayout(cards);

    QFrame* table_card = card_frame("table_card");
    m_table_layout = new QVBoxLayout(table_card);
    m_table_layout->setContentsMargins(12, 12, 12, 12);
    // A table without columns holds the place in the layout, because both clear_results and
    // render_results work by replacing the table that is already there.
    m_table = report_table({});
    m_table_layout->addWidget(m_table);
    column->addWidget(table_card);
    // Takes up the spare height, so the page's parts stay together at the top in a tall window.
    column->addStretch(1);

    for (QLabel* value : {m_expected, m_received, m_balance, m_duty})
        value->setText(core::format_money(0.0));
}

QWidget* ReportsPage::build_filter_card() {
    QFrame* card = card_frame("filter_card");
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    const QString captions[] = {tr("Αναφορά"), tr("Από"), tr("Έως"), tr("Ακίνητο"),
                                tr("Ενοικιαστής")};
    // Captions sit in grid row 0 and their fields in row 1 of the same column, so the order of the
    // captions must match the columns used below. Equal stretch gives the five fields equal shares
    // of the width.
    for (int c = 0; c < 5; ++c) {
        grid->addWidget(caption(captions[c]), 0, c);
        grid->setColumnStretch(c, 1);
    }

    m_kind = new QComboBox;
    m_kind->setObjectName("kind_combo");
    // The item shows the translated name but carries the untranslated kind as its data.
    // current_filter reads the data, so the language on screen does not affect which report is
    // built.
    for (const QString& kind : core::report_kinds())
        m_kind->addItem(core::tr_text(kind), kind);
    m_kind->setMinimumContentsLength(24);
    grid->addWidget(m_kind, 1, 0);

    // The default range runs from 1 January of the current year to today: on 15 March 2024 it is 1
    // January 2024 to 15 March 2024. The date is read once, so both fields agree even around
    // midnight.
    const QDate today = core::today();
    m_from = new DateEntry;
    m_from->setObjectName("from_entry");
    m_from->set_width_chars(13);
    m_from->setText(core::date_text(QDate(today.year(), 1, 1)));
    grid->addWidget(m_from, 1, 1);
    m_to = new DateEntry;
    m_to->setObjectName("to_entry");
    m_to->set_width_chars(13);
    m_to->setText(core::date_text(today));
    grid->addWidget(m_to, 1, 2);

    m_property = new QComboBox;
    m_property->setObjectName("property_combo");
    m_property->setMinimumContentsLength(24);
    grid->addWidget(m_property, 1, 3);
    m_tenant = new QComboBox;
    m_tenant->setObjectName("tenant_combo");
    m_tenant->setMinimumContentsLength(24);
    grid->addWidget(m_tenant, 1, 4);
    // Twenty-four characters wide where there is room; narrower in a small window rather
    // than pushing the last fields out of sight.
    for (QComboBox* combo : {m_kind, m_property, m_tenant}) {
        // The size hint comes from the minimum contents length and not from the longest item, so a
        // long property or tenant label cannot widen the whole row.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumWidth(120);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto* generate = flat_button(tr("Δημιουργία αναφοράς"), GENERATE, "generate_button");
    auto* excel = flat_button(QStringLiteral("Excel"), EXCEL, "excel_button");
    auto* pdf = flat_button(QStringLiteral("PDF"), PDF, "pdf_button");
    auto* print = flat_button(tr("Εκτύπωση"), PRINT, "print_button");
    for (QPushButton* button : {generate, excel, pdf, print}) {
        button->setMinimumWidth(button == generate ? 150 : 80);
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 2, 0, 1, 5);

    // The signals are connected after the fields have their starting values. Setting a value later
    // in this function would run clear_results while the count label, the cards and the table are
    // still to be created by build().
    connect(generate, &QPushButton::clicked, this, [this] { _safe_build(); });
    // What is shown always answers the choices on screen: a changed choice takes the old
    // report away until the next build.
    for (QComboBox* combo : {m_kind, m_property, m_tenant})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { clear_results(); });
    for (DateEntry* field : {m_from, m_to})
        connect(field, &DateEntry::textChanged, this, [this] { clear_results(); });
    connect(excel, &QPushButton::clicked, this, &ReportsPage::export_excel);
    connect(pdf, &QPushButton::clicked, this, &ReportsPage::export_pdf);
    connect(print, &QPushButton::clicked, this, &ReportsPage::print_current_report);
    return card;
}

// Builds one summary card and hands its value label back through `value`, so the page can change
// the figure later. The label belongs to the card through its layout, and its object name is the
// card's name plus \"_value\", for example \"duty_card_value\".
QWidget* ReportsPage::build_card(const QString& title, const char* colour, QLabel** value,
                                 const char* name) {
    QFrame* card = card_frame(name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(12);
    auto* bar = new QFrame;
    bar->setFixedWidth(5);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QString("background: %1; border: none;").arg(colour));
    row->addWidget(bar);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 10, 0, 10);
    texts->setSpacing(4);
    auto* heading = new QLabel(title);
    heading->setStyleSheet("font-family: 'Segoe UI'; font-size: 8pt; color: #64748b; "
                           "border: none;");
    texts->addWidget(heading);
    *value = new QLabel;
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setObjectName(QString(name) + "_value");
    (*value)->setStyleSheet("font-family: 'Segoe UI'; font-size: 15pt; font-weight: bold; "
                            "color: #0f172a; border: none;");
    texts->addWidget(*value);
    row->addLayout(texts, 1);
    return card;
}

// Refills the property and tenant lists from the database and leaves both on their first entry.
// Changing the lists emits index changes that reach clear_results, so a caller that wants to keep
// the shown report must block the signals of both boxes.
void ReportsPage::load_filter_choices() {
    m_property->clear();
    m_tenant->clear();
    // The first entry of each list carries no data. That invalid value is how current_filter and
    // _safe_build recognise \"all\", and refresh_page relies on this entry being at index 0.
    m_property->addItem(tr("Όλα"));
    m_tenant->addItem(tr("Όλοι"));
    std::vector<core::ReportChoice> properties, tenants;
    try {
        // Both lists are read in full before either box gets a record. If the second read fails,
        // neither box is filled and both still offer their \"all\" entry.
        core::Connection connection = core::get_connection();
        properties = core::load_property_choices(connection);
        tenants = core::load_tenant_choices(connection);
    } catch (const core::DbError& error) {
        // The page still works over all records.
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), error.message());
        return;
    }
    for (const core::ReportChoice& choice : properties)
        m_property->addItem(choice.label, choice.id);
    for (const core::ReportChoice& choice : tenants)
        m_tenant->addItem(choice.label, choice.id);
}

// Collects the choices as they stand on screen. The dates go on as typed text; a refused one comes
// back from the build as a ReportDateError, which _safe_build shows.
core::ReportFilter ReportsPage::current_filter() const {
    core::ReportFilter filter;
    filter.kind = m_kind->currentData().toString();
    filter.from_text = m_from->text();
    filter.to_text = m_to->text();
    // An entry without data leaves the id unset, so the report is not narrowed to one property;
    // the tenant below works the same way.
    if (const QVariant id = m_property->currentData(); id.isValid())
        filter.property_id = id.toLongLong();
    if (const QVariant id = m_tenant->currentData(); id.isValid())
        filter.tenant_id = id.toLongLong();
    return filter;
}

// Builds and shows the report for the current choices, turning failures into an error box and a
// false result. Handlers are tried in order, so the general one stands last and the date and
// database errors keep their own messages.
bool ReportsPage::_safe_build() {
    const QString title = tr("Σφάλμα αναφοράς");
    try {
        // The pointer is assigned after build_report has returned. If that throws, the previous
        // report, its scope and the table on screen all stay as they were and still match each
        // other.
        m_report = std::make_shared<const core::ReportState>(core::build_report(current_filter()));
    } catch (const core::ReportDateError& error) {
        m_dialogs.error(this, title, date_message(error));
        return false;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, title, error.message());
        return false;
    } catch (const std::exception& error) {
        m_dialogs.error(
            this, title,
            tr("Δεν δημιουργήθηκε η αναφορά.\n\n%1").arg(QString::fromUtf8(error.what())));
        return false;
    }
    // The scope keeps the filter texts the report was built with, for the exported document.
    // \"All\" is stored as an empty string, not as its label.
    m_scope = {m_from->text(), m_to->text(),
               m_property->currentData().isValid() ? m_property->currentText() : QString(),
               m_tenant->currentData().isValid() ? m_tenant->currentText() : QString()};
    render_results();
    return true;
}

// Puts the page back to its state before a build: no columns, no count and zero amounts. It runs
// on each edit of a date field, so the early return spares rebuilding the table on further
// keystrokes. The count text is checked too, since a build sets it even for zero rows.
void ReportsPage::clear_results() {
    if (m_report->columns.isEmpty() && m_report->rows.isEmpty() && m_count->text().isEmpty())
        return;
    // A new empty report replaces the pointer instead of the old object being emptied, because the
    // old table's cell function still shares that object until the table is deleted.
    m_report = std::make_shared<const core::ReportState>();
    m_scope = {};
    m_count->clear();
    for (QLabel* value : {m_expected, m_received, m_balance, m_duty})
        value->setText(core::format_money(0.0));
    ModelTable* table = report_table(*m_report);
    // The layout hands back the item that held the old table; it is ours to delete.
    delete m_table_layout->replaceWidget(m_table, table);
    // Replacing a widget in a layout does not destroy it; the old table would stay a child of the
    // card, so it is deleted before the pointer moves on.
    delete m_table;
    m_table = table;
}

void ReportsPage::render_results() {
    const core::ReportState& report = *m_report;
    m_count->setText(QString("%1 %2").arg(report.rows.size()).arg(tr("εγγραφές")));
    m_expected->setText(core::format_money(report.summary.expected));
    m_received->setText(core::format_money(report.summary.received));
    m_balance->setText(core::format_money(report.summary.balance));
    m_duty->setText(core::format_money(report.summary.digital_duty));
    // A new table for the kind's columns, showing the report's own rows: their texts are made
    // as they are shown, so the rows are not kept a second time.
    ModelTable* table = report_table(report);
    // The function holds its own shared pointer to the report, so the rows live as long as this
    // table does, even after m_report points to a newer one. A row with fewer cells than columns
    // gives an empty value through value(), while the row index itself must be in range.
    table->set_rows(int(report.rows.size()), [shown = m_report](int row, int column) {
        return core::report_cell_text(shown->rules.value(column),
                                      shown->rows.at(row).value(column));
    });
    // The layout hands back the item that held the old table; it is ours to delete.
    delete m_table_layout->replaceWidget(m_table, table);
    delete m_table;
    m_table = table;
}

// Tells by the columns, not the rows, whether there is a report: one with headings but no records
// can still be exported. Otherwise it shows a warning titled with the caller's action.
bool ReportsPage::has_report(const QString& action) {
    if (!m_report->columns.isEmpty())
        return true;
    m_dialogs.warning(this, action, tr("Δημιούργησε πρώτα μία αναφορά."));
    return false;
}

// Turns the current report and its scope into an export request, as PDF or Excel according to
// `pdf`. An exception while the document is made is shown here, so callers simply stop on an empty
// result without a second message.
std::optional<ExportRequest> ReportsPage::export_request(const QString& action, bool pdf) {
    try {
        return document_export(
            action, core::tr_text(m_report->title),
            std::make_shared<const core::Document>(core::report_document(*m_report, m_scope)),
            pdf);
    } catch (const std::exception& error) {
        m_dialogs.error(this, action, export_failure_text(error, QString()));
        return std::nullopt;
    }
}

void ReportsPage::export_excel() {
    const QString action = tr("Εξαγωγή");
    // The running check comes first, so a click during an export is ignored silently and does not
    // raise the missing report warning.
    if (export_running() || !has_report(action))
        return;
    if (const std::optional<ExportRequest> request = export_request(action, false))
        run_export(this, m_dialogs, *request);
}

void ReportsPage::export_pdf() {
    const QString action = tr("Εξαγωγή PDF");
    if (export_running() || !has_report(tr("Εξαγωγή")))
        return;
    if (const std::optional<ExportRequest> request = export_request(action, true))
        run_export(this, m_dialogs, *request);
}

// Writes the report as a PDF straight to a path in the reports folder and opens it. Each step that
// fails ends the method, so the closing confirmation appears only when the file was both written
// and opened.
void ReportsPage::print_current_report() {
    const QString action = tr("Εκτύπωση");
    if (export_running() || !has_report(action))
        return;
    const std::optional<ExportRequest> request = export_request(action, true);
    if (!request)
        return;
    QString path;
    try {
        // The folder lookup is inside the try as well, so an exception from it ends in the error
        // box like one from making the path.
        path = core::report_print_path(_default_reports_folder(), core::tr_text(m_report->title),
                                       core::now());
    } catch (const std::exception& error) {
        m_dialogs.error(this, action, export_failure_text(error, QString()));
        return;
    }
    // A copy that failed or was cancelled leaves nothing behind, under any name.
    if (!write_export_at(this, m_dialogs, *request, path))
        return;
    // The copy is opened with the default application, from which the user prints; nothing is
    // sent to a printer directly.
    if (!_open_generated_file(path)) {
        // The file has already been written at this point and is left in place, so the message
        // gives its path for the user to open by hand.
        m_dialogs.error(
            this, action,
            tr("Δεν ήταν δυνατό να ανοίξει το αρχείο:\n%1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // This confirmation has no English rendering: it reads the same in both languages.
    m_dialogs.information(this, action,
                          QString::fromUtf8("Η αναφορά δημιουργήθηκε ως PDF και άνοιξε για "
                                            "εκτύπωση.\n\nΑποθηκεύτηκε εδώ:\n%1")
                              .arg(QDir::toNativeSeparators(path)));
}

bool ReportsPage::_open_generated_file(const QString& path) {
    // The path is made absolute first, because a file URL made from a relative path would not
    // point to a definite place.
    return m_dialogs.open_url(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString ReportsPage::_default_reports_folder() const {
    return core::get_reports_folder();
}

// Reloads the choices and builds the report again, returning whether the build succeeded. The kind
// and the dates are not touched, so they carry over by themselves.
bool ReportsPage::refresh_page() {
    // The report chosen stays chosen, made again from the file as it is now; a property or
    // tenant no longer there gives way to all of them.
    const QVariant property = m_property->currentData();
    // The ids are saved before the lists are emptied and are looked up again by id, so a renamed
    // or moved entry is still found.
    const QVariant tenant = m_tenant->currentData();
    {
        // Without the blockers, emptying and refilling the boxes would call clear_results and take
        // the shown report away before the new one is built. They end with this block, so later
        // choices by the user are noticed again.
        const QSignalBlocker quiet_property(m_property);
        const QSignalBlocker quiet_tenant(m_tenant);
        load_filter_choices();
        // findData returns -1 for an id that is gone, and max turns that into 0, the \"all\"
        // entry. The same happens when the reload failed and the list holds nothing else.
        if (property.isValid())
            m_property->setCurrentIndex(std::max(0, m_property->findData(property)));
        if (tenant.isValid())
            m_tenant->setCurrentIndex(std::max(0, m_tenant->findData(tenant)));
    }
    return _safe_build();
}

// Creates the page, puts it in the content area, then loads the choices and builds the first
// report, in that order because the build reads the filter boxes. The page is returned even when
// that build fails, so the user can change the filters and try again.
QWidget* show_reports(QWidget* content_area, const PageContext& context) {
    auto* page = new ReportsPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_filter_choices();
    page->_safe_build();
    return page;
}

} // namespace ui
