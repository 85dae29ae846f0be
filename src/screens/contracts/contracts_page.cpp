/*
 * Builds the page on which contracts are listed, entered, changed and moved to the bin. Properties
 * and tenants are read first, because the drop-downs, the list and the form find names and ids
 * through their maps. Double-clicking a row copies the contract from the database into the form,
 * and m_selected_id then decides whether saving inserts or updates. The form is checked as a whole
 * before one transaction writes the contract, its yearly amounts and its files. Files on disk are
 * deleted only after the commit, and afterwards the form is emptied and the list read again.
 */
#include "screens/contracts/contracts_page.h"

#include "screens/common/bin_delete.h"
#include "screens/owners/contract_tax_dialog.h"

#include "app/dialogs.h"
#include "base/formats.h"
#include "base/paths.h"
#include "base/i18n.h"
#include "core/oversight/kept_figures.h"
#include "core/records/deposits.h"
#include "database/db.h"
#include "database/owners.h"
#include "database/rent.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/contracts/contract_attachments.h"
#include "screens/statement/statement_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The kinds of adjustment as the form handles them. Two of them are stored under other codes, so
// values cross between form and database through increase_kind and stored_increase_code.
const QString INCREASE_NONE = QStringLiteral("none");
const QString INCREASE_PERCENTAGE = QStringLiteral("percentage");
const QString INCREASE_FIXED = QStringLiteral("fixed_amount");
const QString INCREASE_SCHEDULED = QStringLiteral("scheduled");

// The last two values go in together through one call, so neither is searched for placeholders
// left for the other.
QString text_style(int points, bool bold, const char* color) {
    return QStringLiteral("font-family: Arial; font-size: %1pt; font-weight: %2; color: %3;")
        .arg(points)
        .arg(bold ? "bold" : "normal", color);
}

QLabel* styled_label(const QString& text, int points, bool bold, const char* color) {
    auto* label = new QLabel(text);
    // Plain text, so that characters such as "<" in a label are shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    // Font and palette rather than a sheet of its own, which costs far more to style.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(color));
    label->setPalette(palette);
    return label;
}

// A field caption: Arial 9 bold with 8 px above and 4 px below.
QLabel* field_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(text_style(9, true, "#374151") + " margin-top: 8px; margin-bottom: 4px;");
    return label;
}

// Replaces the button's whole sheet, so whatever `extra` held before has to be passed again. The
// save button does this each time it changes between blue and green.
void set_button_colour(QPushButton* button, const char* background, const char* color,
                       const QString& extra = QString()) {
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " padding: 8px 12px; %3 }")
                              .arg(background, color, extra));
}

QPushButton* flat_button(const QString& text, const char* background, const char* color,
                         const QString& extra = QString()) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    set_button_colour(button, background, color, extra);
    return button;
}

// A frame whose background rule names it alone, so the widgets placed in it do not take the colour
// over. The name also becomes its object name.
QFrame* panel(const char* name, const char* background) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: none; }").arg(name, background));
    return frame;
}

const QString SAVE_BUTTON_FONT = QStringLiteral("font-family: Arial; font-size: 10pt;"
                                                " font-weight: bold;");

// A stored amount as plain text: the shortest decimal form with a point, a whole amount
// keeping ".0" (850 -> "850.0"); `whole` writes whole numbers as digits alone.
QString stored_number_text(const QVariant& value, bool whole) {
    if (value.isNull())
        return QString();
    // SQLite can hold text in a numeric column; such a value is shown as it stands, without
    // passing through a number.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const double number = value.toDouble();
    // Used for months and frequencies: 12.0 becomes "12" while 2.5 goes on to the decimal form.
    // The bound of 1e15 lies well within what a double holds exactly and a qint64 can take.
    if (whole && std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    // A form with an exponent is left alone, because ".0" after it would no longer be a number.
    if (std::isfinite(number) && !text.contains('.') && !text.contains('e'))
        text += QStringLiteral(".0");
    return text;
}

// Fills a drop-down with its choices in one step, none chosen: thousands of records are
// one list set, not one item added after another.
void fill_choices(QComboBox* combo, const QStringList& choices) {
    // The first filling gives the drop-down a string list model; later ones find that model and
    // only replace its strings.
    auto* list = qobject_cast<QStringListModel*>(combo->model());
    if (!list) {
        list = new QStringListModel(combo); // replaces, and deletes, the combo's own
        combo->setModel(list);
    }
    list->setStringList(choices);
    // With nothing chosen the current text is empty, which validate_form does not find among the
    // ids and reports as a missing choice.
    combo->setCurrentIndex(-1);
}

// Turns infinities and not-a-number into a missing value. The range checks depend on it:
// not-a-number compares false with everything, so a test such as `<= 0` would not catch it.
std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

void ChoiceMaps::clear() {
    ids.clear();
    descriptions.clear();
    choices.clear();
}

// Registers one record in all three maps and returns its drop-down text, for example "7 - Α12" for
// id 7. The id in front keeps two records with the same description apart. The description is
// inserted last, so a percent sign typed in it is not taken for a placeholder.
QString ChoiceMaps::add(qint64 id, const QString& description) {
    const QString choice = QStringLiteral("%1 - %2").arg(id).arg(description);
    ids.insert(choice, id);
    descriptions.insert(id, description);
    choices.insert(id, choice);
    return choice;
}

// Accepts the stored codes and the form's own, whatever their case or outer spaces: " Fixed "
// gives the fixed amount kind. An unknown or empty code counts as no increase.
QString increase_kind(const QString& stored_code) {
    const QString code = stored_code.trimmed().toLower();
    if (code == "percentage")
        return INCREASE_PERCENTAGE;
    if (code == "fixed" || code == "fixed_amount")
        return INCREASE_FIXED;
    if (code == "fixed_schedule" || code == "scheduled")
        return INCREASE_SCHEDULED;
    return INCREASE_NONE;
}

// The way back from increase_kind: a fixed amount is stored as "fixed" and the scheduled kind as
// "fixed_schedule". A kind sent through both functions comes back unchanged.
QString stored_increase_code(const QString& kind) {
    if (kind == INCREASE_FIXED)
        return QStringLiteral("fixed");
    if (kind == INCREASE_SCHEDULED)
        return QStringLiteral("fixed_schedule");
    if (kind == INCREASE_PERCENTAGE)
        return INCREASE_PERCENTAGE;
    return INCREASE_NONE;
}

// The text of the list's adjustment column, already in the interface language. The value matters
// only for a percentage or a fixed amount; the other two kinds ignore it.
QString increase_description(const QString& stored_code, double value) {
    const QString kind = increase_kind(stored_code);
    if (kind == INCREASE_PERCENTAGE)
        return ContractsPage::tr("Ποσοστό") + " " + core::shown_percent(value, 2);
    if (kind == INCREASE_FIXED)
        return ContractsPage::tr("Σταθερό ποσό") + " " + core::format_money(value);
    if (kind == INCREASE_SCHEDULED)
        return ContractsPage::tr("Προσυμφωνημένα ποσά");
    return ContractsPage::tr("Χωρίς αύξηση");
}

namespace {

// The properties of the drop-down, with those named by the fallback.
struct PropertyChoices {
    ChoiceMaps maps;
    // Properties with nothing to describe them. load_contracts checks this set to write its own
    // translated label instead of the fallback text.
    QSet<qint64> unnamed;
    // The same texts as in the maps, in the order of the query, which is the order the drop-down
    // shows.
    QStringList choices;
};

// Reads only the descriptive columns the table really has, so a database lacking one of them still
// fills the list. The result is kept by load_properties, so it must depend on nothing but the
// database and the language.
PropertyChoices read_property_choices(core::Connection& connection) {
    PropertyChoices read;
    const QStringList existing = core::get_table_columns(connection, "properties");
    QStringList columns;
    for (const char* column : {"code", "address", "property_type"})
        if (existing.contains(column))
            columns << column;
    // Column names are the program's own constants, never user input.
    const QString sql = QStringLiteral("SELECT id%1 FROM properties ORDER BY id DESC")
                            .arg(columns.isEmpty() ? QString() : ", " + columns.join(", "));
    core::Statement statement(connection, sql);
    while (statement.step()) {
        const qint64 id = statement.integer(0);
        QStringList parts;
        // The id is result column 0, so descriptive column i is found at i + 1.
        for (int i = 0; i < columns.size(); ++i) {
            const QString value =
                statement.is_null(i + 1) ? QString() : statement.value(i + 1).toString();
            // The kind of property as the interface names it, never its stored code.
            if (!value.isEmpty())
                parts << (columns[i] == QLatin1String("property_type") ? core::tr_text(value)
                                                                        : value);
        }
        // Empty parts were left out above, so a property with only a code and a kind reads "code -
        // kind" without a doubled dash.
        QString description = parts.join(" - ");
        if (description.isEmpty()) {
            description = QStringLiteral("Ακίνητο #%1").arg(id);
            read.unnamed.insert(id);
        }
        read.choices << read.maps.add(id, description);
    }
    return read;
}

// The tenants of the drop-down.
struct TenantChoices {
    ChoiceMaps maps;
    QStringList choices;
};

// A tenant with a company reads "name - company", one without it just the name. The company column
// is asked for only when the table has it, because naming a missing column would make the whole
// query fail.
TenantChoices read_tenant_choices(core::Connection& connection) {
    TenantChoices read;
    const bool has_company = core::column_exists(connection, "tenants", "company_name");
    core::Statement statement(
        connection, has_company
                        ? "SELECT id, full_name, company_name FROM tenants ORDER BY full_name"
                        : "SELECT id, full_name FROM tenants ORDER BY full_name");
    while (statement.step()) {
        const qint64 id = statement.integer(0);
        const QString name = statement.text(1);
        const QString company = has_company ? statement.text(2) : QString();
        const QString description =
            company.isEmpty() ? name : QStringLiteral("%1 - %2").arg(name, company);
        read.choices << read.maps.add(id, description);
    }
    return read;
}

// A contract of the list as stored; its property and tenant are named by the page.
struct StoredContract {
    // Its property and tenant texts stay empty until load_contracts fills them in.
    ContractListRow row;
    qint64 property_id = 0;
    qint64 tenant_id = 0;
};

// Reads the list, newest id first, without joining the names. That keeps translated text out of
// the kept result, so one copy serves both languages.
std::vector<StoredContract> read_stored_contracts(core::Connection& connection) {
    std::vector<StoredContract> contracts;
    core::Statement statement(connection,
                              "SELECT id, property_id, tenant_id, start_date, end_date, "
                              "monthly_rent, increase_type, increase_value, attachment_path "
                              "FROM contracts ORDER BY id DESC");
    while (statement.step()) {
        StoredContract contract;
        contract.row.id = statement.integer(0);
        contract.property_id = statement.integer(1);
        contract.tenant_id = statement.integer(2);
        contract.row.start_date = statement.text(3);
        contract.row.end_date = statement.text(4);
        contract.row.monthly_rent = statement.value(5);
        // A missing adjustment type or value is read as no increase of 0, so the list needs no
        // special case for it.
        contract.row.increase_type = statement.is_null(6) ? INCREASE_NONE : statement.text(6);
        contract.row.increase_value = statement.is_null(7) ? 0.0 : statement.real(7);
        contract.row.has_attachment = !statement.text(8).isEmpty();
        contracts.push_back(std::move(contract));
    }
    return contracts;
}

} // namespace

// The order of the columns here is the one cell_text switches on, so the two must change together.
// The file column is marked as program text and gets its yes or no untranslated, while the
// adjustment column receives text that is already translated.
ContractsTable::ContractsTable(QWidget* parent)
    : ModelTable({{"ID", 45, ColumnKind::UserData},
                  {"Ακίνητο", 180, ColumnKind::UserData},
                  {"Ενοικιαστής", 190, ColumnKind::UserData},
                  {"Έναρξη", 90, ColumnKind::UserData},
                  {"Λήξη", 90, ColumnKind::UserData},
                  {"Αρχικό ενοίκιο", 105, ColumnKind::UserData},
                  {"Αναπροσαρμογή", 210, ColumnKind::UserData},
                  {"Αρχείο", 70, ColumnKind::ProgramText}},
                 0, parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The signal carries the contract's id, not its row number, so a receiver does not depend on
    // the order of the list.
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit row_activated(row_id(index.row()));
    });
}

// The rows are moved in before set_rows is called, because the function handed over reads m_rows.
// It holds a pointer to this table, not a copy of the data.
void ContractsTable::set_contracts(std::vector<ContractListRow> rows) {
    m_rows = std::move(rows);
    set_rows(int(m_rows.size()), [this](int row, int column) { return cell_text(row, column); });
}

// Formats a cell from the stored row; a row or column out of range gives empty text.
QString ContractsTable::cell_text(int row, int column) const {
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    const ContractListRow& contract = m_rows[size_t(row)];
    switch (column) {
    case 0:
        return QString::number(contract.id);
    case 1:
        return contract.property;
    case 2:
        return contract.tenant;
    case 3:
        return contract.start_date;
    case 4:
        return contract.end_date;
    case 5:
        return core::format_money(contract.monthly_rent);
    case 6:
        return increase_description(contract.increase_type, contract.increase_value);
    case 7:
        return contract.has_attachment ? QStringLiteral("Ναι") : QStringLiteral("Όχι");
    default:
        return QString();
    }
}

// An out-of-range row, including the -1 that selected_id passes when nothing is selected, gives an
// invalid QVariant. Callers test for that with isValid.
QVariant ContractsTable::row_id(int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return QVariant();
    return m_rows[size_t(row)].id;
}

// Returns the id of the selected row nearest the top. The selection model promises no order for
// its rows, so the smallest row number is searched for.
QVariant ContractsTable::selected_id() const {
    if (!selectionModel())
        return QVariant();
    int topmost = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (topmost < 0 || index.row() < topmost)
            topmost = index.row();
    return row_id(topmost);
}

// Looks through the rows one by one for the id, makes the match current and scrolls to it. When
// the id is not listed it returns false and the current row stays as it was.
bool ContractsTable::select_row_by_id(const QVariant& id) {
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (QVariant(m_rows[size_t(row)].id) == id) {
            const QModelIndex index = model()->index(row, 0);
            setCurrentIndex(index);
            scrollTo(index);
            return true;
        }
    }
    return false;
}

// Only builds the widgets; no record is read here. The lists and the starting values come from the
// load methods and clear_form, which show_contracts calls after placing the page.
ContractsPage::ContractsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("contracts_page");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("QWidget#contracts_page { background: #f3f4f6; }");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Every part is built in place, under its parent, so that its widgets are styled once.
    layout->addWidget(build_header(this));

    auto* body = new QWidget(this);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(16, 0, 16, 16);
    m_splitter = new QSplitter(Qt::Horizontal, body);
    m_splitter->setObjectName("contracts_splitter");
    m_splitter->setHandleWidth(6);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(build_form_card(m_splitter));
    m_splitter->addWidget(build_list_card(m_splitter));
    // Extra width goes to the list; the form starts at its minimum width and changes only when the
    // user drags the handle or space runs short.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({m_splitter->widget(0)->minimumWidth(), 650});
    body_layout->addWidget(m_splitter);
    layout->addWidget(body, 1);
}

QWidget* ContractsPage::build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(30, 20, 30, 14);
    layout->setSpacing(4);
    auto* title = styled_label(tr("Συμφωνητικά"), 24, true, "#111827");
    title->setObjectName("page_title");
    layout->addWidget(title);
    layout->addWidget(styled_label(tr("Διαχείριση συμφωνητικών, ποσοστιαίων αυξήσεων και "
                                      "προσυμφωνημένων ενοικίων ανά έτος."),
                                   10, false, "#6b7280"));
    return header;
}

// Builds the form from top to bottom and connects its signals at the end. The handlers read
// widgets from several panels, so connecting earlier could run them while some pointers are not
// yet set.
QWidget* ContractsPage::build_form_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("form_card");
    card->setStyleSheet("QFrame#form_card { background: #ffffff; border: 1px solid #e5e7eb; }");
    card->setMinimumWidth(390);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(1, 1, 1, 1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("form_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The form follows the card's width; on a screen too narrow for both minimums it scrolls
    // sideways rather than cutting fields off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    card_layout->addWidget(scroll);

    auto* form = new QWidget;
    form->setObjectName("contract_form");
    form->setStyleSheet("QWidget#contract_form { background: #ffffff; }");
    scroll->setWidget(form);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(14, 12, 14, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Places a widget across both columns and moves on to the next row. Rows with two fields are
    // placed directly and advance the counter with their second field.
    auto add_full = [&](QWidget* widget) { grid->addWidget(widget, row++, 0, 1, 2); };

    m_form_title = styled_label(tr("Νέο συμφωνητικό"), 14, true, "#111827");
    m_form_title->setObjectName("form_title");
    add_full(m_form_title);

    add_full(field_label(tr("Ακίνητο *")));
    m_property_combo = new QComboBox;
    m_property_combo->setObjectName("property_combo");
    m_property_combo->setMinimumContentsLength(10);
    m_property_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add_full(m_property_combo);

    add_full(field_label(tr("Ενοικιαστής *")));
    m_tenant_combo = new QComboBox;
    m_tenant_combo->setObjectName("tenant_combo");
    m_tenant_combo->setMinimumContentsLength(10);
    m_tenant_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add_full(m_tenant_combo);

    grid->addWidget(field_label(tr("Ημερομηνία έναρξης *")), row, 0);
    grid->addWidget(field_label(tr("Ημερομηνία λήξης *")), row++, 1);
    m_start_date = new DateEntry;
    m_start_date->setObjectName("start_date");
    m_end_date = new DateEntry;
    m_end_date->setObjectName("end_date");
    grid->addWidget(m_start_date, row, 0);
    grid->addWidget(m_end_date, row++, 1);

    add_full(field_label(tr("Αρχικό μηνιαίο ενοίκιο (€) *")));
    m_rent = new QLineEdit;
    m_rent->setObjectName("rent_entry");
    add_full(m_rent);

    add_full(field_label(tr("Εγγύηση")));
    add_full(build_deposit_panel());

    add_full(field_label(tr("Ψηφιακό Τέλος Συναλλαγής")));
    add_full(build_duty_panel());

    add_full(field_label(tr("Τύπος αναπροσαρμογής")));
    m_increase_combo = new CodeCombo;
    m_increase_combo->setObjectName("increase_combo");
    // The drop-down works with the form's kinds, not the stored codes; get_form_values converts
    // the choice when it collects the form.
    m_increase_combo->set_choices(
        {INCREASE_NONE, INCREASE_PERCENTAGE, INCREASE_FIXED, INCREASE_SCHEDULED});
    add_full(m_increase_combo);

    auto* spacer = new QWidget;
    spacer->setFixedHeight(8);
    add_full(spacer);
    add_full(build_increase_panel());
    add_full(build_period_panel());

    add_full(field_label(tr("Συνημμένα αρχεία")));
    m_files_list = new QListWidget;
    m_files_list->setObjectName("files_list");
    // Room for four entries, each the font's height plus 4, and 6 more: with a font 16 pixels high
    // this is 4 * 20 + 6 = 86.
    m_files_list->setFixedHeight(4 * (m_files_list->fontMetrics().height() + 4) + 6);
    add_full(m_files_list);
    add_full(build_files_buttons());

    add_full(field_label(tr("Παρατηρήσεις")));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_text");
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(4 * m_notes->fontMetrics().lineSpacing() + 14);
    add_full(m_notes);

    // The holder gives the button its gap above. load_selected_contract and clear_form show and
    // hide the delete button through this holder, so that the gap disappears along with the
    // button.
    auto add_button = [&](QPushButton* button, int top) {
        auto* holder = new QWidget;
        auto* holder_layout = new QVBoxLayout(holder);
        holder_layout->setContentsMargins(0, top, 0, 0);
        holder_layout->addWidget(button);
        add_full(holder);
        return holder;
    };
    m_delete_button = flat_button(tr("Διαγραφή συμφωνητικού"), "#dc2626", "#ffffff");
    m_delete_button->setObjectName("delete_button");
    m_clear_button = flat_button(tr("Καθαρισμός φόρμας"), "#e5e7eb", "#111827");
    m_clear_button->setObjectName("clear_button");
    m_save_button =
        flat_button(tr("Αποθήκευση συμφωνητικού"), "#2563eb", "#ffffff", SAVE_BUTTON_FONT);
    m_save_button->setObjectName("save_button");
    add_button(m_delete_button, 14);
    add_button(m_clear_button, 8);
    add_button(m_save_button, 8);
    grid->setRowStretch(row, 1);

    // Fires when the choice changes, by the user or by code. The methods that fill the whole form
    // block it and call update_increase_widgets themselves once the fields are set.
    connect(m_increase_combo, &QComboBox::currentIndexChanged, this,
            [this] { update_increase_widgets(); });
    connect(m_duty_enabled, &QCheckBox::toggled, this, [this] { update_digital_fee_preview(); });
    // textChanged also follows setText, so the preview keeps up when the form is filled from a
    // stored contract.
    for (QLineEdit* entry : {m_rent, m_duty_rate}) {
        connect(entry, &QLineEdit::textChanged, this, [this] { update_digital_fee_preview(); });
        connect(entry, &QLineEdit::editingFinished, this, [this] { update_digital_fee_preview(); });
    }
    // Saving, deleting and loading work with the database and may throw, so they run through
    // guarded.
    connect(m_save_button, &QPushButton::clicked, this,
            [this] { guarded([this] { save_contract(); }); });
    connect(m_clear_button, &QPushButton::clicked, this, [this] { clear_form(); });
    connect(m_delete_button, &QPushButton::clicked, this,
            [this] { guarded([this] { delete_contract(); }); });
    // The card is never narrower than its fields need, in either language: where both cards
    // do not fit, the page scrolls sideways rather than the form.
    form->ensurePolished();
    card->setMinimumWidth(std::max(390, form->minimumSizeHint().width() +
                                            scroll->verticalScrollBar()->sizeHint().width() + 4));
    return card;
}

// Lays out the agreed months, the amount received and the choice to adjust the deposit with the
// rent. The label at the bottom stays hidden until show_deposit_held finds movements to report.
QFrame* ContractsPage::build_deposit_panel() {
    QFrame* frame = panel("deposit_panel", "#f9fafb");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(styled_label(tr("Μήνες εγγύησης"), 9, true, "#374151"), 0, 0);
    grid->addWidget(styled_label(tr("Καταβληθείσα εγγύηση (€)"), 9, true, "#374151"), 0, 1);
    m_deposit_months = new QLineEdit;
    m_deposit_months->setObjectName("deposit_months_entry");
    m_deposit_paid = new QLineEdit;
    m_deposit_paid->setObjectName("deposit_paid_entry");
    grid->addWidget(m_deposit_months, 1, 0);
    grid->addWidget(m_deposit_paid, 1, 1);
    m_deposit_adjusts = new QCheckBox(tr("Η εγγύηση αναπροσαρμόζεται μαζί με το μίσθωμα"));
    m_deposit_adjusts->setObjectName("deposit_adjusts_check");
    grid->addWidget(m_deposit_adjusts, 2, 0, 1, 2);

    QFrame* note = panel("deposit_note", "#eff6ff");
    auto* note_layout = new QVBoxLayout(note);
    note_layout->setContentsMargins(8, 6, 8, 6);
    note_layout->setSpacing(2);
    note_layout->addWidget(styled_label(tr("Σημείωση"), 9, true, "#1e3a8a"));
    auto* note_text = styled_label(
        tr("Στο πεδίο «Καταβληθείσα εγγύηση» εισάγετε το συνολικό ποσό που καταβλήθηκε κατά "
           "την υπογραφή του συμφωνητικού.\nΕάν είναι ενεργή η αναπροσαρμογή εγγύησης, η "
           "εφαρμογή θα υπολογίζει αυτόματα την πρόσθετη εγγύηση που απαιτείται μετά από "
           "κάθε αναπροσαρμογή του μισθώματος."),
        8, false, "#374151");
    note_text->setObjectName("deposit_note_text");
    note_text->setWordWrap(true);
    note_text->setMaximumWidth(350);
    note_layout->addWidget(note_text);
    grid->addWidget(note, 3, 0, 1, 2);
    // What is held now, once part of the deposit was applied, returned or kept.
    m_deposit_held = styled_label(QString(), 9, true, "#166534");
    m_deposit_held->setObjectName("deposit_held_label");
    m_deposit_held->setWordWrap(true);
    m_deposit_held->setMaximumWidth(350);
    m_deposit_held->hide();
    grid->addWidget(m_deposit_held, 4, 0, 1, 2);
    return frame;
}

// The amount and the total are output only, written by update_digital_fee_preview. They start at
// zero because no rent has been typed yet.
QFrame* ContractsPage::build_duty_panel() {
    QFrame* frame = panel("duty_panel", "#f9fafb");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    m_duty_enabled = new QCheckBox(tr("Εφαρμογή Ψηφιακού Τέλους Συναλλαγής"));
    m_duty_enabled->setObjectName("duty_check");
    grid->addWidget(m_duty_enabled, 0, 0, 1, 2);

    grid->addWidget(styled_label(tr("Ποσοστό τέλους (%)"), 9, true, "#374151"), 1, 0);
    m_duty_rate = new QLineEdit;
    m_duty_rate->setObjectName("duty_rate_entry");
    m_duty_rate->setFixedWidth(80);
    grid->addWidget(m_duty_rate, 1, 1, Qt::AlignLeft);

    grid->addWidget(styled_label(tr("Ποσό τέλους"), 9, false, "#374151"), 2, 0);
    m_duty_amount = styled_label(core::format_money(0.0), 9, true, "#111827");
    m_duty_amount->setObjectName("duty_amount_label");
    grid->addWidget(m_duty_amount, 2, 1);

    grid->addWidget(styled_label(tr("Σύνολο ενοικίου (με τέλος)"), 9, false, "#166534"), 3, 0);
    m_duty_total = styled_label(core::format_money(0.0), 10, true, "#166534");
    m_duty_total->setObjectName("duty_total_label");
    grid->addWidget(m_duty_total, 3, 1);

    auto* footnote = styled_label(tr("Η μηνιαία πληρωμή υπολογίζεται ως μίσθωμα + τέλος. Η "
                                     "εγγύηση δεν περιλαμβάνει ποτέ το τέλος."),
                                  8, false, "#6b7280");
    footnote->setWordWrap(true);
    grid->addWidget(footnote, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

// One panel serves both the percentage and the fixed amount. update_increase_widgets changes the
// caption over the value and hides the panel for the other kinds.
QFrame* ContractsPage::build_increase_panel() {
    m_increase_panel = panel("increase_panel", "#f9fafb");
    auto* grid = new QGridLayout(m_increase_panel);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_increase_value_label = styled_label(tr("Ποσοστό αύξησης (%)"), 9, true, "#374151");
    m_increase_value_label->setObjectName("increase_value_label");
    grid->addWidget(m_increase_value_label, 0, 0);
    grid->addWidget(styled_label(tr("Κάθε πόσους μήνες"), 9, true, "#374151"), 0, 1);
    m_increase_value = new QLineEdit;
    m_increase_value->setObjectName("increase_value_entry");
    m_increase_value->setMaximumWidth(110);
    m_increase_frequency = new QLineEdit;
    m_increase_frequency->setObjectName("increase_frequency_entry");
    m_increase_frequency->setMaximumWidth(110);
    grid->addWidget(m_increase_value, 1, 0, Qt::AlignLeft);
    grid->addWidget(m_increase_frequency, 1, 1, Qt::AlignLeft);
    auto* first_label = styled_label(tr("Ημερομηνία πρώτης αύξησης"), 9, true, "#374151");
    first_label->setContentsMargins(0, 6, 0, 0);
    grid->addWidget(first_label, 2, 0, 1, 2);
    m_first_increase = new DateEntry;
    m_first_increase->setObjectName("first_increase_entry");
    grid->addWidget(m_first_increase, 3, 0);
    return m_increase_panel;
}

// Builds the list with its two actions and the declaration line. The actions work on the row
// selected in the table, while the declaration line belongs to the contract loaded in the form.
QWidget* ContractsPage::build_list_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("list_card");
    card->setStyleSheet("QFrame#list_card { background: #ffffff; border: 1px solid #e5e7eb; }");
    // The table scrolls sideways within the card when its columns need more.
    card->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    auto* caption_row = new QHBoxLayout;
    caption_row->addWidget(styled_label(tr("Καταχωρημένα συμφωνητικά"), 13, true, "#111827"), 1);
    auto* statement = flat_button(tr("Καρτέλα μισθωτή"), "#7c3aed", "#ffffff");
    statement->setObjectName("statement_button");
    connect(statement, &QPushButton::clicked, this, &ContractsPage::open_statement);
    caption_row->addWidget(statement);
    auto* tax = flat_button(tr("Δήλωση και φορολογικά"), "#475569", "#ffffff");
    tax->setObjectName("contract_tax_button");
    connect(tax, &QPushButton::clicked, this, &ContractsPage::open_contract_tax);
    layout->addLayout(caption_row);
    // On a row of its own, so that the caption row still fits a small screen.
    auto* tax_row = new QHBoxLayout;
    // The lease declaration of the contract chosen; it is changed in the tax dialog.
    m_declaration = styled_label(QString(), 9, false, "#374151");
    m_declaration->setObjectName("declaration_label");
    m_declaration->setWordWrap(true);
    m_declaration->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tax_row->addWidget(m_declaration, 1);
    tax_row->addWidget(tax);
    layout->addLayout(tax_row);

    m_table = new ContractsTable;
    m_table->setObjectName("contracts_table");
    layout->addWidget(m_table, 1);
    connect(m_table, &ContractsTable::row_activated, this,
            [this] { guarded([this] { load_selected_contract(); }); });
    return card;
}

// Uses the selected row of the list, so a contract's statement can be opened without loading it
// into the form.
void ContractsPage::open_statement() {
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid()) {
        m_dialogs.warning(this, tr("Καρτέλα μισθωτή"),
                          tr("Επίλεξε πρώτα ένα συμφωνητικό από τη λίστα."));
        return;
    }
    show_contract_statement(window(), m_dialogs, selected.toLongLong());
}

// Opens the tax details of the selected row, which may be another contract than the one in the
// form.
void ContractsPage::open_contract_tax() {
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid()) {
        m_dialogs.warning(this, tr("Δήλωση μίσθωσης και φορολογικά"),
                          tr("Επίλεξε πρώτα ένα συμφωνητικό από τη λίστα."));
        return;
    }
    auto* dialog = new ContractTaxDialog(window(), m_dialogs, selected.toLongLong(),
                                         QStringLiteral("#") + selected.toString());
    // Reads the declaration line again after a save in the dialog, for the contract that is in the
    // form at that moment. With the page as the receiver, the connection ends when the page is
    // destroyed.
    connect(dialog, &ContractTaxDialog::details_saved, this,
            [this] { guarded([this] { show_declaration(); }); });
    dialog->show();
}

// Runs a handler and turns its exceptions into an error message. Qt does not support exceptions
// passing out of a slot through its event loop, so none of the standard kind may leave here.
void ContractsPage::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα"), error.message());
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
    }
}

// Callers pass the Greek source texts; the translation happens here. A field given as `focus`
// receives the focus after the warning, so the user lands on what needs correcting.
void ContractsPage::warn(const char* title, const char* text, QWidget* focus) {
    m_dialogs.warning(this, tr(title), tr(text));
    if (focus)
        focus_field(focus);
}

// Fills the maps and the drop-down from the same reading, so each choice shown has its id in
// m_properties. It leaves nothing chosen, so a loaded contract has to be put back or the form
// cleared afterwards.
void ContractsPage::load_properties() {
    core::Connection connection = core::get_connection();
    // Kept between openings for the state of the file (read first: a write in between leaves
    // the list newer than that state, which never comes back) and the interface language.
    const PropertyChoices read = core::kept_figures<PropertyChoices>(
        connection, QStringLiteral("contracts page properties ") + core::get_language(),
        read_property_choices);
    m_properties = read.maps;
    m_unnamed_properties = read.unnamed;
    // Keeps the drop-down from reporting changes while its list is replaced and its choice reset.
    const QSignalBlocker blocker(m_property_combo);
    fill_choices(m_property_combo, read.choices);
}

// Works like load_properties, but the kept result needs no language in its key, because names and
// companies are shown as stored.
void ContractsPage::load_tenants() {
    core::Connection connection = core::get_connection();
    const TenantChoices read = core::kept_figures<TenantChoices>(
        connection, QStringLiteral("contracts page tenants"), read_tenant_choices);
    m_tenants = read.maps;
    const QSignalBlocker blocker(m_tenant_combo);
    fill_choices(m_tenant_combo, read.choices);
}

// Has to run after load_properties and load_tenants, since the names come from their maps. The
// database gives only the two ids for each contract.
void ContractsPage::load_contracts() {
    // The connection lives only inside the inner block, so it is released before the rows are
    // named and the table is filled.
    std::vector<StoredContract> stored;
    {
        core::Connection connection = core::get_connection();
        stored = core::kept_figures<std::vector<StoredContract>>(
            connection, QStringLiteral("contracts page list"), read_stored_contracts);
    }
    std::vector<ContractListRow> rows;
    rows.reserve(stored.size());
    for (const StoredContract& contract : stored) {
        ContractListRow row = contract.row;
        // A property that is missing from the map or has no description of its own is labelled in
        // the current language, for example "Ακίνητο #12" in Greek. The tenant below needs only
        // the check for a missing one.
        row.property = m_properties.descriptions.contains(contract.property_id) &&
                               !m_unnamed_properties.contains(contract.property_id)
                           ? m_properties.descriptions.value(contract.property_id)
                           : tr("Ακίνητο #") + QString::number(contract.property_id);
        row.tenant = m_tenants.descriptions.contains(contract.tenant_id)
                         ? m_tenants.descriptions.value(contract.tenant_id)
                         : tr("Ενοικιαστής #") + QString::number(contract.tenant_id);
        rows.push_back(std::move(row));
    }
    m_table->set_contracts(std::move(rows));
}

// Shows the panel that belongs to the chosen adjustment and hides the other. Hidden fields keep
// their contents, so switching to another kind and back loses nothing; validate_form decides which
// of them count.
void ContractsPage::update_increase_widgets() {
    const QString kind = m_increase_combo->current_value();
    if (kind == INCREASE_PERCENTAGE || kind == INCREASE_FIXED) {
        m_increase_value_label->setText(kind == INCREASE_PERCENTAGE ? tr("Ποσοστό αύξησης (%)")
                                                                    : tr("Σταθερή αύξηση (€)"));
        m_increase_panel->show();
        m_period_panel->hide();
        // Proposes the first anniversary, but only into an empty field, so a date already typed or
        // loaded stays. A start of 01/03/2024 proposes 01/03/2025, the same date validate_form
        // takes when the field is left empty.
        if (kind == INCREASE_PERCENTAGE && m_first_increase->text().trimmed().isEmpty()) {
            if (const auto start = core::parse_date(m_start_date->text().trimmed()))
                m_first_increase->setText(core::date_text(core::add_years(*start, 1)));
        }
    } else if (kind == INCREASE_SCHEDULED) {
        m_increase_panel->hide();
        m_period_panel->show();
    } else {
        m_increase_panel->hide();
        m_period_panel->hide();
    }
}

// Recomputes the fee and the total from the fields as they stand. It runs while the user types, so
// a half-typed or unreadable number counts as zero instead of raising a warning.
void ContractsPage::update_digital_fee_preview() {
    // The rent is taken to cents first, as the charge takes the stored rent, so that the
    // preview shows the amount that will be due.
    const double rent =
        core::round_cents(finite(core::parse_localized_number(m_rent->text(), 0.0)).value_or(0.0));
    // Passes the parser the same 3.6 that validate_form does, so the preview and the saved rate
    // follow one rule.
    const double rate =
        finite(core::parse_localized_number(m_duty_rate->text(), 3.6)).value_or(0.0);
    const double duty = core::compute_digital_duty(rent, rate, m_duty_enabled->isChecked());
    // Rounded again because the sum of two cent amounts held as doubles may miss the exact cent by
    // a tiny fraction.
    const double total = core::round_cents(rent + duty);
    m_duty_amount->setText(core::format_money(duty));
    m_duty_total->setText(core::format_money(total));
}

// Collects the form as trimmed text without judging it; reading the numbers and dates is left to
// validate_form. Only the adjustment type is converted here, to the code that is stored.
ContractFormValues ContractsPage::get_form_values() const {
    ContractFormValues values;
    values.property = m_property_combo->currentText().trimmed();
    values.tenant = m_tenant_combo->currentText().trimmed();
    values.start_date = m_start_date->text().trimmed();
    values.end_date = m_end_date->text().trimmed();
    values.monthly_rent = m_rent->text().trimmed();
    values.deposit_months = m_deposit_months->text().trimmed();
    values.deposit_paid = m_deposit_paid->text().trimmed();
    values.digital_duty_rate = m_duty_rate->text().trimmed();
    values.deposit_adjusts_with_rent = m_deposit_adjusts->isChecked();
    values.digital_duty_enabled = m_duty_enabled->isChecked();
    values.increase_type = stored_increase_code(m_increase_combo->current_value());
    values.increase_value = m_increase_value->text().trimmed();
    values.increase_frequency_months = m_increase_frequency->text().trimmed();
    values.first_increase_date = m_first_increase->text().trimmed();
    values.notes = m_notes->toPlainText().trimmed();
    return values;
}

// Checks the form and builds the record to store. It stops at the first problem, warns, points to
// the field and returns nothing, so a returned record has passed every check. Apart from moving
// the focus it changes neither the form nor the database.
std::optional<ContractRecord> ContractsPage::validate_form() {
    const ContractFormValues values = get_form_values();
    ContractRecord record;

    // The chosen text itself is the key to the id, so an empty drop-down fails this test as well.
    if (!m_properties.ids.contains(values.property)) {
        warn("Ακίνητο", "Επίλεξε ακίνητο.", m_property_combo);
        return std::nullopt;
    }
    if (!m_tenants.ids.contains(values.tenant)) {
        warn("Ενοικιαστής", "Επίλεξε ενοικιαστή.", m_tenant_combo);
        return std::nullopt;
    }
    record.property_id = m_properties.ids.value(values.property);
    record.tenant_id = m_tenants.ids.value(values.tenant);

    const auto start = core::parse_date(values.start_date);
    const auto end = core::parse_date(values.end_date);
    if (!start || !end) {
        warn("Ημερομηνίες", "Οι ημερομηνίες πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ.",
             (!start ? m_start_date : m_end_date)->line_edit());
        return std::nullopt;
    }
    // The end must be later than the start; a contract that begins and ends on the same day is
    // refused.
    if (*end <= *start) {
        warn("Ημερομηνίες", "Η ημερομηνία λήξης πρέπει να είναι μετά την έναρξη.",
             m_end_date->line_edit());
        return std::nullopt;
    }
    // Dates are stored as the user typed them, trimmed but not rewritten, once they have been read
    // successfully.
    record.start_date = values.start_date;
    record.end_date = values.end_date;

    // Money in whole cents: an amount typed with more digits after its decimal mark is
    // refused, naming its field, before the other checks of the amounts.
    const core::AmountReading rent_reading =
        core::read_amount(values.monthly_rent, core::NumberRule::Localized);
    const core::AmountReading paid_reading =
        core::read_amount(values.deposit_paid, core::NumberRule::Localized, 0.0);
    if (!rent_reading.amount && rent_reading.problem == core::AmountProblem::TooManyDecimals) {
        warn("Ποσά", "Το ενοίκιο μπορεί να έχει έως δύο δεκαδικά ψηφία.", m_rent);
        return std::nullopt;
    }
    if (!paid_reading.amount && paid_reading.problem == core::AmountProblem::TooManyDecimals) {
        warn("Ποσά", "Η καταβληθείσα εγγύηση μπορεί να έχει έως δύο δεκαδικά ψηφία.",
             m_deposit_paid);
        return std::nullopt;
    }
    const auto rent = finite(rent_reading.amount);
    const auto months = finite(core::parse_localized_number(values.deposit_months, 0.0));
    const auto paid = finite(paid_reading.amount);
    const auto rate = finite(core::parse_localized_number(values.digital_duty_rate, 3.6));
    // Months are read like the other numbers but must have no fraction: 2 passes and 2.5 is
    // refused.
    const bool months_whole = months && *months == std::trunc(*months);
    if (!rent || !months || !months_whole || !paid || !rate) {
        // The fields are tried in the order they have on the form, and the last branch needs no
        // test of its own. A new condition in the check above needs its branch here too.
        QWidget* focus = !rent                        ? m_rent
                         : (!months || !months_whole) ? m_deposit_months
                         : !paid                      ? m_deposit_paid
                                                      : m_duty_rate;
        warn("Ποσά",
             "Το ενοίκιο, οι μήνες εγγύησης, η καταβληθείσα εγγύηση και το ποσοστό τέλους "
             "πρέπει να είναι αριθμοί.",
             focus);
        return std::nullopt;
    }
    // The rent must be above zero; the deposit months, the deposit and the fee rate may be zero.
    if (*rent <= 0 || *months < 0 || *paid < 0 || *rate < 0) {
        QWidget* focus = *rent <= 0    ? m_rent
                         : *months < 0 ? m_deposit_months
                         : *paid < 0   ? m_deposit_paid
                                       : m_duty_rate;
        warn("Ποσά", "Έλεγξε τα ποσά.", focus);
        return std::nullopt;
    }
    record.monthly_rent = *rent;
    record.deposit_months = *months;
    record.deposit_paid = *paid;
    // Both deposit columns receive the amount paid. load_selected_contract relies on `deposit`
    // when a row has no value for `deposit_paid`.
    record.deposit = *paid;
    record.digital_duty_rate = *rate;
    record.deposit_adjusts_with_rent = values.deposit_adjusts_with_rent ? 1 : 0;
    record.digital_duty_enabled = values.digital_duty_enabled ? 1 : 0;
    record.increase_type = values.increase_type;

    // The collected values hold the stored code, so it is turned back into a kind before comparing
    // with the constants.
    const QString kind = increase_kind(values.increase_type);
    if (kind == INCREASE_PERCENTAGE || kind == INCREASE_FIXED) {
        // A fixed increase is money; a percentage is not.
        const core::AmountReading reading =
            kind == INCREASE_FIXED
                ? core::read_amount(values.increase_value, core::NumberRule::DecimalComma)
                : core::AmountReading{core::parse_decimal_comma(values.increase_value)};
        // This can refuse only a fixed amount: a percentage that could be read has its amount set,
        // and may have more than two decimals.
        if (!reading.amount && reading.problem == core::AmountProblem::TooManyDecimals) {
            warn("Αύξηση", "Η σταθερή αύξηση μπορεί να έχει έως δύο δεκαδικά ψηφία.",
                 m_increase_value);
            return std::nullopt;
        }
        const auto value = finite(reading.amount);
        // The frequency is a count of months, so it is read as a whole number and not as an
        // amount.
        const auto frequency = core::parse_whole_number(values.increase_frequency_months);
        if (!value || !frequency) {
            warn("Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι αριθμοί.",
                 !value ? m_increase_value : m_increase_frequency);
            return std::nullopt;
        }
        if (*value <= 0 || *frequency <= 0) {
            warn("Αύξηση", "Η τιμή αύξησης και η συχνότητα πρέπει να είναι θετικά.",
                 *value <= 0 ? m_increase_value : m_increase_frequency);
            return std::nullopt;
        }
        QString first = values.first_increase_date;
        // An empty date means one year after the start: a contract from 15/09/2024 gets
        // 15/09/2025. The calculated date then passes the same check as a typed one.
        if (first.isEmpty())
            first = core::date_text(core::add_years(*start, 1));
        if (!core::valid_date(first)) {
            warn("Αύξηση", "Η πρώτη αύξηση πρέπει να είναι ΗΗ/ΜΜ/ΕΕΕΕ.",
                 m_first_increase->line_edit());
            return std::nullopt;
        }
        record.increase_value = *value;
        record.increase_frequency_months = *frequency;
        record.first_increase_date = first;
    } else {
        // For the other kinds the fields of the hidden panel are ignored and neutral values are
        // stored, whatever was left in them.
        record.increase_value = 0.0;
        record.increase_frequency_months = 12;
        record.first_increase_date = QString("");
    }

    // Yearly amounts are required only for this kind. For the others whatever is in m_periods goes
    // unchecked here, and save_periods writes it all the same.
    if (kind == INCREASE_SCHEDULED) {
        if (m_periods.isEmpty()) {
            warn("Προσυμφωνημένα ποσά", "Πρόσθεσε τουλάχιστον ένα ετήσιο ποσό.", m_period_rent);
            return std::nullopt;
        }
        // The starting rent and the first year's amount describe the same money and must agree.
        // The tolerance absorbs rounding in doubles but lies below one cent: 500.00 against 500.01
        // differs by 0.01 and is refused.
        if (std::fabs(m_periods.first().monthly_rent - *rent) > 0.009) {
            warn("Πρώτο έτος", "Το ποσό του 1ου έτους πρέπει να είναι ίδιο με το αρχικό ενοίκιο.",
                 m_rent);
            return std::nullopt;
        }
    }
    record.notes = values.notes;
    return record;
}

// Checks the form, writes everything in one transaction and then settles the files. On a failure
// the form keeps what the user typed, because it is cleared only after a successful commit.
void ContractsPage::save_contract() {
    const std::optional<ContractRecord> record = validate_form();
    if (!record)
        return;

    // The older single attachment: kept as it is, or emptied (its file deleted after the
    // commit) when the user took it off the file list.
    QStringList files_to_delete;
    QString attachment = m_attachment_path;
    if (m_attachment_removed) {
        if (!m_attachment_path.isEmpty())
            files_to_delete << m_attachment_path;
        attachment = QString("");
    }
    // A null string becomes an empty one, the same value that a removed attachment gets above.
    if (attachment.isNull())
        attachment = QString("");

    const bool is_new = !m_selected_id;
    QStringList new_copies;
    try {
        core::Connection connection = core::get_connection();
        // Declared after the connection, so it is destroyed before it. An exception from a step
        // below skips the commit.
        core::Transaction transaction(connection);
        // One list of values serves both the insert and the update, so its order has to match the
        // column order of both statements. The array behind an initializer list set up this way
        // lives as long as the variable itself.
        const std::initializer_list<QVariant> columns = {record->property_id,
                                                         record->tenant_id,
                                                         record->start_date,
                                                         record->end_date,
                                                         record->monthly_rent,
                                                         record->deposit,
                                                         record->deposit_months,
                                                         record->deposit_paid,
                                                         record->deposit_adjusts_with_rent,
                                                         record->digital_duty_enabled,
                                                         record->digital_duty_rate,
                                                         record->increase_type,
                                                         record->increase_value,
                                                         record->increase_frequency_months,
                                                         record->first_increase_date,
                                                         record->notes,
                                                         attachment};
        qint64 contract_id = 0;
        if (is_new) {
            core::Statement insert(
                connection, "INSERT INTO contracts (property_id, tenant_id, start_date, end_date, "
                            "monthly_rent, deposit, deposit_months, deposit_paid, "
                            "deposit_adjusts_with_rent, digital_duty_enabled, digital_duty_rate, "
                            "increase_type, increase_value, increase_frequency_months, "
                            "first_increase_date, notes, attachment_path) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind_all(columns);
            insert.run();
            // Read straight after the insert, because the inserts of periods and files on the same
            // connection would replace it.
            contract_id = connection.last_insert_id();
        } else {
            contract_id = *m_selected_id;
            core::Statement update(
                connection,
                "UPDATE contracts SET property_id = ?, tenant_id = ?, start_date = ?, "
                "end_date = ?, monthly_rent = ?, deposit = ?, deposit_months = ?, "
                "deposit_paid = ?, deposit_adjusts_with_rent = ?, digital_duty_enabled = ?, "
                "digital_duty_rate = ?, increase_type = ?, increase_value = ?, "
                "increase_frequency_months = ?, first_increase_date = ?, notes = ?, "
                "attachment_path = ? WHERE id = ?");
            update.bind_all(columns);
            // The 17 column values take parameters 1 to 17, so the id in the WHERE clause is the
            // 18th. A new column moves this number too.
            update.bind(18, contract_id);
            update.run();
        }
        // Periods and files refer to the contract by its id, so they can be written only once a
        // new contract has received one.
        save_periods(connection, contract_id);
        save_contract_files(connection, contract_id, files_to_delete, new_copies);
        transaction.commit();
    } catch (const std::runtime_error& error) {
        // Nothing was stored: the copies made for this save reference nothing, and every
        // file that was to be deleted stays.
        for (const QString& copy : new_copies)
            delete_attachment_file(copy);
        m_dialogs.error(this, tr("Σφάλμα"), QString::fromStdString(error.what()));
        return;
    }

    // Only now is it certain that the database no longer refers to these files. A file that cannot
    // be deleted is passed over silently and the save still counts as done.
    for (const QString& path : files_to_delete)
        delete_attachment_file(path);
    m_dialogs.information(this, tr("Επιτυχία"),
                          is_new ? tr("Το συμφωνητικό αποθηκεύτηκε.")
                                 : tr("Το συμφωνητικό ενημερώθηκε."));
    // The form goes back to a new contract, so pressing save again does not write the same one
    // twice. The property and tenant lists are not read again, since saving a contract leaves them
    // unchanged.
    clear_form();
    load_contracts();
}

// Reads the contract, its files and its periods into local values first, and only then touches the
// form. A query that fails on the way therefore leaves the earlier contents and m_selected_id as
// they were.
void ContractsPage::load_selected_contract() {
    const QVariant selected = m_table->selected_id();
    if (!selected.isValid())
        return;
    const qint64 id = selected.toLongLong();

    core::Connection connection = core::get_connection();
    core::Statement statement(
        connection,
        "SELECT property_id, tenant_id, start_date, end_date, monthly_rent, deposit, "
        "deposit_months, deposit_paid, deposit_adjusts_with_rent, digital_duty_enabled, "
        "digital_duty_rate, increase_type, increase_value, increase_frequency_months, "
        "first_increase_date, notes, attachment_path FROM contracts WHERE id = ?");
    statement.bind(1, id);
    // The row may have gone since the list was read; the form then stays as it is.
    if (!statement.step())
        return;
    // Only a NULL gives way to the fallback; a stored zero is kept as zero.
    auto or_default = [&](int column, const QVariant& fallback) {
        return statement.is_null(column) ? fallback : statement.value(column);
    };
    const qint64 property_id = statement.integer(0);
    const qint64 tenant_id = statement.integer(1);
    const QString start_date = statement.text(2);
    const QString end_date = statement.text(3);
    const QVariant rent = statement.value(4);
    const QVariant deposit = or_default(5, 0.0);
    const QVariant deposit_months = or_default(6, 1);
    // Without an amount paid the plain deposit is taken, and without that one 0.0, through the
    // line that reads `deposit`.
    const QVariant deposit_paid = or_default(7, deposit);
    const bool adjusts = or_default(8, 0).toDouble() != 0;
    const bool duty_enabled = or_default(9, 0).toDouble() != 0;
    const QVariant rate = or_default(10, 3.6);
    const QString increase_type = or_default(11, INCREASE_NONE).toString();
    const QVariant increase_value = or_default(12, 0.0);
    const QVariant frequency = or_default(13, 12);
    const QString first_increase = statement.text(14);
    const QString notes = statement.text(15);
    const QString attachment = statement.text(16);

    QVector<ContractFileEntry> files;
    // The attachment from the contract's own row comes first. It has no id and is marked `older`,
    // which is how remove_selected_file and save_contract_files tell it from the rows of
    // contract_files.
    if (!attachment.isEmpty())
        files.append({std::nullopt, attachment, QString(), true});
    {
        core::Statement rows(connection,
                             "SELECT id, file_path FROM contract_files WHERE contract_id = ? "
                             "ORDER BY id");
        rows.bind(1, id);
        while (rows.step())
            files.append({rows.integer(0), rows.text(1), QString(), false});
    }
    QVector<RentPeriod> periods;
    {
        core::Statement rows(connection, "SELECT period_number, start_date, end_date, monthly_rent "
                                         "FROM contract_rent_periods WHERE contract_id = ? "
                                         "ORDER BY period_number");
        rows.bind(1, id);
        while (rows.step())
            periods.append({int(rows.integer(0)), rows.text(1), rows.text(2), rows.real(3)});
    }

    m_selected_id = id;
    m_attachment_path = attachment;
    // Removals noted for the contract shown before must not carry over to this one; the list of
    // removed file ids is emptied below for the same reason.
    m_attachment_removed = false;
    // If the property is no longer in the list, the map gives an empty text that matches no choice
    // and the drop-down stays empty. validate_form then asks for a property before the contract
    // can be saved.
    m_property_combo->setCurrentIndex(
        m_property_combo->findText(m_properties.choices.value(property_id), Qt::MatchExactly));
    m_tenant_combo->setCurrentIndex(
        m_tenant_combo->findText(m_tenants.choices.value(tenant_id), Qt::MatchExactly));
    m_start_date->setText(start_date);
    m_end_date->setText(end_date);
    m_rent->setText(stored_number_text(rent, false));
    m_deposit_months->setText(stored_number_text(deposit_months, true));
    m_deposit_paid->setText(stored_number_text(deposit_paid, false));
    show_deposit_held(id);
    m_duty_rate->setText(stored_number_text(rate, false));
    m_increase_value->setText(stored_number_text(increase_value, false));
    m_increase_frequency->setText(stored_number_text(frequency, true));
    m_first_increase->setText(first_increase);
    {
        // The adjustment panels are updated once at the end, when the dates and amounts are in
        // place, and not halfway through the filling.
        const QSignalBlocker blocker(m_increase_combo);
        m_increase_combo->set_current_value(increase_kind(increase_type));
    }
    m_deposit_adjusts->setChecked(adjusts);
    m_duty_enabled->setChecked(duty_enabled);
    // Called outright, because the signals of the check box and the fields come only when a value
    // really changes.
    update_digital_fee_preview();
    m_notes->setPlainText(notes);

    m_files = files;
    m_removed_file_ids.clear();
    m_periods = periods;

    m_form_title->setText(tr("Επεξεργασία συμφωνητικού #") + QString::number(id));
    m_save_button->setText(tr("Ενημέρωση συμφωνητικού"));
    set_button_colour(m_save_button, "#059669", "#ffffff", SAVE_BUTTON_FONT);
    // Shows the holder made in build_form_card, which holds the button and the gap above it.
    m_delete_button->parentWidget()->show();
    refresh_files_listbox();
    refresh_period_tree();
    update_increase_widgets();
    show_declaration();
}

// Writes the declaration number and date of the loaded contract, for example "Δήλωση μίσθωσης:
// Αριθμός 123 · της 05/02/2024". Either part may be missing, and without both the line says that
// nothing is recorded. The label is emptied first, so no earlier contract's text remains if
// reading fails.
void ContractsPage::show_declaration() {
    m_declaration->clear();
    if (!m_selected_id)
        return;
    const core::ContractTaxDetails details = core::get_contract_tax_details(*m_selected_id);
    QStringList parts;
    if (!details.declaration_number.trimmed().isEmpty())
        parts << tr("Αριθμός") + QStringLiteral(" ") + details.declaration_number.trimmed();
    if (details.declaration_date)
        parts << tr("της %1").arg(core::date_text(*details.declaration_date));
    m_declaration->setText(tr("Δήλωση μίσθωσης") + QStringLiteral(": ") +
                           (parts.isEmpty() ? tr("δεν έχει καταχωρηθεί")
                                            : parts.join(QStringLiteral(" · "))));
}

// Hides the label first and shows it again only when the ledger has movements, so the figures of
// the contract shown before cannot remain. It has its own handler because a failure here must not
// stop the rest of the form from being filled.
void ContractsPage::show_deposit_held(qint64 contract_id) {
    m_deposit_held->hide();
    try {
        core::Connection connection = core::get_connection();
        const core::DepositLedger ledger = core::read_deposit_ledger(connection, contract_id);
        if (ledger.applied_cents + ledger.returned_cents + ledger.kept_cents == 0)
            return;
        // The ledger counts in whole cents; 12550 is shown as 125.50 in the money format.
        const auto money = [](qint64 cents) { return core::format_money(double(cents) / 100.0); };
        m_deposit_held->setText(tr("Κρατείται σήμερα: %1 (συμψηφισμοί %2, επιστροφές %3, "
                                   "παρακράτηση %4)")
                                    .arg(money(ledger.held_cents()), money(ledger.applied_cents),
                                         money(ledger.returned_cents), money(ledger.kept_cents)));
        m_deposit_held->show();
    } catch (const std::exception&) {
        // Without the movements the form still shows the deposit received.
    }
}

// Returns the form to an empty new contract. Pending file additions and removals are dropped, and
// nothing on disk or in the database changes. Resetting m_selected_id is what makes the next save
// an insert.
void ContractsPage::clear_form() {
    m_selected_id.reset();
    m_deposit_held->hide();
    m_declaration->clear();
    m_attachment_path.clear();
    m_attachment_removed = false;
    m_files.clear();
    m_removed_file_ids.clear();
    m_periods.clear();
    for (DateEntry* entry : {m_start_date, m_end_date, m_first_increase})
        entry->clear();
    for (QLineEdit* entry :
         {m_rent, m_deposit_months, m_deposit_paid, m_duty_rate, m_increase_value})
        entry->clear();
    // The starting values of one month, 3.6 and twelve months are the ones load_selected_contract
    // uses for missing columns, so they should be kept the same in both places.
    m_deposit_months->setText("1");
    m_duty_rate->setText("3.6");
    m_deposit_adjusts->setChecked(false);
    m_duty_enabled->setChecked(false);
    update_digital_fee_preview();
    m_increase_frequency->setText("12");
    m_property_combo->setCurrentIndex(-1);
    m_tenant_combo->setCurrentIndex(-1);
    {
        // As in load_selected_contract, the panels are updated once by the call at the end.
        const QSignalBlocker blocker(m_increase_combo);
        m_increase_combo->set_current_value(INCREASE_NONE);
    }
    m_notes->clear();
    m_form_title->setText(tr("Νέο συμφωνητικό"));
    m_save_button->setText(tr("Αποθήκευση συμφωνητικού"));
    set_button_colour(m_save_button, "#2563eb", "#ffffff", SAVE_BUTTON_FONT);
    m_delete_button->parentWidget()->hide();
    refresh_files_listbox();
    refresh_period_tree();
    update_increase_widgets();
}

// Deletes the contract loaded in the form, which need not be the row selected in the list. The
// question to the user is passed to delete_into_bin, and its outcome decides what happens to the
// page.
void ContractsPage::delete_contract() {
    if (!m_selected_id)
        return;
    const BinDeletion deletion =
        delete_into_bin(this, m_dialogs, core::BinKind::Contract, *m_selected_id, tr("Διαγραφή"),
                        tr("Θέλεις να διαγράψεις το συμφωνητικό;"));
    switch (deletion.outcome) {
    // The contract is still there, so the form keeps its contents, including changes not yet
    // saved.
    case BinDeletion::Outcome::Cancelled:
    case BinDeletion::Outcome::Blocked:
        return;
    case BinDeletion::Outcome::Failed:
        m_dialogs.error(this, tr("Σφάλμα"), deletion.error);
        return;
    case BinDeletion::Outcome::Vanished:
        m_dialogs.warning(this, tr("Δεν βρέθηκε"), tr("Το συμφωνητικό δεν υπάρχει πλέον."));
        // A contract that is already gone is treated like a deleted one after the warning: the
        // form is emptied and the list read again, so that it is no longer offered.
        break;
    case BinDeletion::Outcome::Moved:
        break;
    }
    clear_form();
    load_contracts();
}

// Brings a page that is already built up to date. The lists are read before the contracts, which
// take their names from them. clear_form comes last and discards whatever was in the form,
// including the choices reset by the new lists.
bool ContractsPage::refresh_page() {
    try {
        core::data_subfolder(CONTRACT_FILES_FOLDER);
    } catch (const std::runtime_error&) {
        // Built again, the page says what is wrong with the folder.
        return false;
    }
    load_properties();
    load_tenants();
    load_contracts();
    clear_form();
    return true;
}

// Replaces the content area with a newly built and filled page, and returns nullptr when that
// fails. The database and the attachment folder are prepared first, so a problem with either
// appears before any widget is created.
QWidget* show_contracts(QWidget* content_area, const PageContext& context) {
    clear_area(content_area);
    ContractsPage* page = nullptr;
    try {
        core::ensure_database();
        core::data_subfolder(CONTRACT_FILES_FOLDER);
        page = new ContractsPage(context, page_host(content_area));
        // The page is placed before its records are read, so a failure in reading finds it already
        // in the content area, which the handler below clears.
        mount_page(content_area, page);
        page->load_properties();
        page->load_tenants();
        page->load_contracts();
        page->clear_form();
    } catch (const std::runtime_error& error) {
        // The page is not built; the application goes on with an empty content area.
        clear_area(content_area);
        context.dialogs.error(content_area,
                              QCoreApplication::translate("ui::ContractsPage", "Σφάλμα"),
                              QString::fromStdString(error.what()));
        return nullptr;
    }
    return page;
}

} // namespace ui
