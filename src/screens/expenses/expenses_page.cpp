/*
 * Shows the recorded expenses in a table and edits them one at a time in a form above it. The
 * loaders read properties and expenses from the database; the rows are sorted here and handed to a
 * table model, which the view draws. Selecting a row fills the form and stores its id, and that
 * stored id decides whether saving updates the row or inserts a new one. Clearing the form drops
 * the id and the selection together. Owner choices follow the chosen property, so the property has
 * to be set before the owner.
 */
#include "screens/expenses/expenses_page.h"

#include "screens/common/bin_delete.h"

#include "app/dialogs.h"
#include "app/table_behaviour.h"
#include "app/theme.h"
#include "base/clock.h"
#include "core/locale/currency.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/db.h"
#include "database/owners.h"
#include "screens/common/date_entry.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

// These Greek texts are the keys passed to the translation, and the first one is what an emptied
// form shows. An expense whose category is not in this list still opens, because
// set_category_choices() can append one extra text.
const QStringList CATEGORIES = {
    "Επισκευές / Συντήρηση",
    "Ασφάλιστρα",
    "Αμοιβές διαχείρισης / μεσιτικά",
    "Τόκοι δανείου",
    "Ενεργειακό Πιστοποιητικό / Έλεγχοι",
    "Κοινόχρηστα",
    "Λοιπά",
};

namespace {

constexpr int ROW_HEIGHT = 30;
// With 30 pixels a row, the table body takes 30 * 10 = 300 pixels, and build() adds 38 for a fixed
// height of 338.
constexpr int VISIBLE_ROWS = 10;

// The width is a minimum in pixels; the view widens the column when its translated heading needs
// more.
struct ColumnSpec {
    const char* heading;
    int width;
};
// Indexed by column number, so the entries must stand in the order of the column enumerators that
// data() switches on. A column added to the enum without an entry here would get a null heading
// and width 0.
const ColumnSpec COLUMNS[ExpensesModel::ColumnCount] = {
    {"Ημερομηνία", 90}, {"Ακίνητο", 220}, {"Κατηγορία", 220}, {"Ποσό", 100}, {"Παρατηρήσεις", 220},
};

} // namespace

// Reads the id back out of a combo text that load_properties() made: "#12 | ..." gives 12. The two
// formats have to change together.
std::optional<qint64> resolve_property_id(const QString& text) {
    return id_after_hash(text);
}

// Newest date first, rows with an unreadable date last, and the higher id first where dates tie.
// For example, ids 4 and 9 on the same day come out as 9, 4.
void sort_expenses(QVector<ExpenseRow>& rows) {
    struct Keyed {
        std::optional<QDate> date;
        const ExpenseRow* row;
    };
    // Each date is parsed once here instead of at every comparison. The entries point into `rows`,
    // so `rows` must not change until the sorted copy is complete.
    QVector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const ExpenseRow& row : rows)
        keyed.push_back({core::parse_date(row.expense_date.trimmed()), &row});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Exactly one of the two has a date, and that one goes first. Past this test both have a
        // date or neither does, which keeps the ordering consistent for std::sort.
        if (a.date.has_value() != b.date.has_value())
            return a.date.has_value();
        if (a.date && *a.date != *b.date)
            return *a.date > *b.date;
        // Ids settle equal dates and pairs without dates, so the result does not depend on the
        // order the database returned.
        return a.row->id > b.row->id;
    });
    QVector<ExpenseRow> sorted;
    sorted.reserve(rows.size());
    for (const Keyed& entry : keyed)
        sorted.push_back(*entry.row);
    // Replacing `rows` ends the validity of the pointers in `keyed`, so it has to be the last
    // step.
    rows = std::move(sorted);
}

ExpensesModel::ExpensesModel(QObject* parent) : QAbstractTableModel(parent) {
}

// The symbol travels with the rows because data() formats amounts with it; both change inside one
// model reset, so the view cannot draw new rows with the old symbol.
void ExpensesModel::set_rows(QVector<ExpenseRow> rows, const QString& currency_symbol) {
    beginResetModel();
    m_rows = std::move(rows);
    m_symbol = currency_symbol;
    // The old hover number could lie past the end of a shorter list, and set_hovered_row() would
    // later build an index from it.
    m_hovered = -1;
    endResetModel();
}

// A value of -1 means that no row is hovered, and a row past the end is treated the same way.
void ExpensesModel::set_hovered_row(int row) {
    if (row >= m_rows.size())
        row = -1;
    if (row == m_hovered)
        return;
    const int previous = m_hovered;
    m_hovered = row;
    // Only the row left and the row entered are repainted. Moving from row 2 to row 5 signals 2
    // and 5; leaving the table from row 5 signals 5 alone, since -1 is skipped.
    for (const int changed : {previous, row})
        if (changed >= 0)
            emit dataChanged(index(changed, 0), index(changed, ColumnCount - 1),
                             {Qt::BackgroundRole});
}

int ExpensesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children here. Without the zero, the tree view
    // would show the whole list again beneath each row.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExpensesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExpensesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ExpenseRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return row.expense_date;
        case PropertyColumn:
            return row.property_label;
        case CategoryColumn:
            return core::tr_text(row.category);
        case AmountColumn:
            return core::format_money_symbol(row.amount, m_symbol);
        case NotesColumn:
            return row.notes;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The hover colour is tested before the stripes, so it wins on even and odd rows alike.
        if (index.row() == m_hovered)
            return QColor("#e8f1ff");
        return QColor(index.row() % 2 == 0 ? "#ffffff" : "#f5f8fc");
    // Gives the expense id for a cell in any column, since the column is not looked at.
    case Qt::UserRole:
        return row.id;
    default:
        return {};
    }
}

// Headings are translated when asked for. The view's constructor calls this too, to measure the
// text it will really show.
QVariant ExpensesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return core::tr_text(QString::fromUtf8(COLUMNS[section].heading));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

ExpensesView::ExpensesView(ExpensesModel* model, QWidget* parent)
    : QTreeView(parent), m_model(model) {
    setModel(model);
    // One row at a time: the row shown selected is the row the delete button removes.
    set_up_record_view(this, ROW_HEIGHT);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
    // A column is never narrower than its heading (the Greek "Ημερομηνία" needs more than 90).
    QFont bold = header()->font();
    // Measured in bold, which is wider than the normal weight in most fonts.
    bold.setBold(true);
    const QFontMetrics heading_font(bold);
    for (int column = 0; column < ExpensesModel::ColumnCount; ++column) {
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        // The larger of the two widths wins: a date heading 75 pixels wide needs 75 + 24 = 99,
        // which beats the 90 in the table, while one of 60 needs 84 and leaves the 90.
        setColumnWidth(
            column, std::max(COLUMNS[column].width, heading_font.horizontalAdvance(heading) + 24));
    }
}

void ExpensesView::mouseMoveEvent(QMouseEvent* event) {
    // The row is looked up by height alone, at x = 0, so the whole line lights up wherever the
    // pointer stands across it. Below the last row the index is invalid and the highlight goes
    // out.
    const QModelIndex index = indexAt(QPoint(0, event->position().toPoint().y()));
    m_model->set_hovered_row(index.isValid() ? index.row() : -1);
    QTreeView::mouseMoveEvent(event);
}

bool ExpensesView::viewportEvent(QEvent* event) {
    // No mouse move arrives once the pointer is outside, so without this the last hovered row
    // would stay coloured.
    if (event->type() == QEvent::Leave)
        m_model->set_hovered_row(-1);
    return QTreeView::viewportEvent(event);
}

ExpensesPage::ExpensesPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("expenses_page");
    try {
        // Must come before build(), which writes the symbol into the amount caption. If the
        // setting cannot be read, the page still opens, with the euro sign.
        m_symbol = core::get_currency_symbol();
    } catch (const core::DbError&) {
        m_symbol = QStringLiteral("€");
    }
    build();
}

void ExpensesPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setObjectName("expenses_content");
    content->setStyleSheet(QString("QLineEdit, QComboBox, QPlainTextEdit { font-family: '%1'; "
                                   "font-size: 10pt; }")
                               .arg(font_family()));
    outer->addWidget(page_scroll_area(content));

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(styled_label(tr("Έξοδα"), 20, true, page_colors::title, "page_title"));
    layout->addSpacing(4);
    QLabel* subtitle = styled_label(tr("Καταγραφή εξόδων ανά ακίνητο (π.χ. επισκευές, "
                                       "ασφάλιστρα, αμοιβές διαχείρισης)."),
                                    10, false, page_colors::muted, "page_subtitle");
    subtitle->setWordWrap(true);
    subtitle->setMaximumWidth(700);
    layout->addWidget(subtitle);
    layout->addSpacing(16);

    QFrame* form_card = card_frame("form_card");
    auto* form = new QGridLayout(form_card);
    form->setContentsMargins(24, 22, 24, 22);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setColumnStretch(1, 1);
    const auto caption = [](const QString& text) {
        return styled_label(text, 10, true, page_colors::text);
    };

    m_form_title = styled_label(tr("Νέο έξοδο"), 12, true, page_colors::title, "form_title");
    form->addWidget(m_form_title, 0, 0, 1, 2);
    form->setRowMinimumHeight(0, 30);

    m_property = new QComboBox;
    m_property->setObjectName("property_combo");
    set_width_chars(m_property, 55);
    form->addWidget(caption(tr("Ακίνητο")), 1, 0);
    form->addWidget(m_property, 1, 1, Qt::AlignLeft);
    // The slot reads m_owner when the signal fires, not when it is connected. The combo created
    // further down must therefore exist before this one receives its first items.
    connect(m_property, &QComboBox::currentIndexChanged, this, [this] {
        // The owner chosen stays when the new property has that owner too.
        const QVariant owner = m_owner->currentData();
        load_owner_choices(owner.isValid() ? std::optional<qint64>(owner.toLongLong())
                                           : std::nullopt,
                           false);
    });

    // Who bears the expense: the property's owners by their shares, or one of them alone.
    m_owner = new QComboBox;
    m_owner->setObjectName("owner_combo");
    set_width_chars(m_owner, 40);
    form->addWidget(caption(tr("Βαρύνει")), 2, 0);
    form->addWidget(m_owner, 2, 1, Qt::AlignLeft);

    m_category = new QComboBox;
    m_category->setObjectName("category_combo");
    set_category_choices();
    set_width_chars(m_category, 40);
    form->addWidget(caption(tr("Κατηγορία")), 3, 0);
    form->addWidget(m_category, 3, 1, Qt::AlignLeft);

    m_amount_label = caption(tr("Ποσό") + " (" + m_symbol + ")");
    m_amount_label->setObjectName("amount_label");
    m_amount = new QLineEdit;
    m_amount->setObjectName("amount_edit");
    set_width_chars(m_amount, 20);
    form->addWidget(m_amount_label, 4, 0);
    form->addWidget(m_amount, 4, 1, Qt::AlignLeft);

    m_date = new DateEntry;
    m_date->setObjectName("date_entry");
    m_date->line_edit()->setObjectName("date_edit");
    m_date->set_width_chars(15);
    m_date->setText(core::date_text(core::today()));
    form->addWidget(caption(tr("Ημερομηνία")), 5, 0);
    form->addWidget(m_date, 5, 1, Qt::AlignLeft);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_edit");
    // Tab moves on to the next field instead of typing a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for three lines of text plus 14 pixels: a line spacing of 16 gives 16 * 3 + 14 = 62.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
    set_width_chars(m_notes, 50);
    form->addWidget(caption(tr("Παρατηρήσεις")), 6, 0, Qt::AlignTop);
    form->addWidget(m_notes, 6, 1, Qt::AlignLeft);

    m_save = coloured_button(tr("Αποθήκευση Εξόδου"), page_colors::blue, page_colors::blue_dark, 10,
                             true, "save_button", 18, 9);
    connect(m_save, &QPushButton::clicked, this, &ExpensesPage::save_expense);
    QPushButton* clear = coloured_button(tr("Καθαρισμός φόρμας"), "#64748b", "#475569", 10, false,
                                         "clear_button", 18, 9);
    connect(clear, &QPushButton::clicked, this, &ExpensesPage::clear_form);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_save);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    form->addLayout(buttons, 7, 0, 1, 2);
    form->setRowMinimumHeight(7, 46);
    layout->addWidget(form_card);
    layout->addSpacing(24);

    QFrame* list_card = card_frame("list_card");
    auto* list = new QVBoxLayout(list_card);
    list->setContentsMargins(24, 22, 24, 22);
    list->setSpacing(10);
    list->addWidget(styled_label(tr("Καταχωρημένα έξοδα"), 12, true, page_colors::title));
    // Owned by the page, since setModel() does not give a view ownership of its model.
    m_model = new ExpensesModel(this);
    m_table = new ExpensesView(m_model);
    m_table->setObjectName("expenses_table");
    // Ten rows under the heading; the wheel scrolls it (the table has no bar of its own).
    m_table->setFixedHeight(ROW_HEIGHT * VISIBLE_ROWS + 38);
    // Selecting an expense opens it in the form for editing.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { load_selected_expense(); });
    list->addWidget(m_table);
    QPushButton* remove = coloured_button(tr("Διαγραφή Επιλεγμένου"), page_colors::red,
                                          page_colors::red_dark, 9, true, "delete_button", 16, 8);
    connect(remove, &QPushButton::clicked, this, &ExpensesPage::delete_selected);
    list->addWidget(remove, 0, Qt::AlignLeft);
    layout->addWidget(list_card);
    layout->addStretch(1);
}

// The focus moves after the warning call has returned; with a null `focus` it is left alone, for
// messages that concern no single field.
void ExpensesPage::warn(const QString& text, QWidget* focus) {
    m_dialogs.warning(this, tr("Έξοδα"), text);
    if (focus)
        focus_field(focus);
}

// Fills the id-to-label map and the combo from the same rows, so the ids offered are the ones
// save_expense() accepts. After a database error, both hold whatever was read before it.
void ExpensesPage::load_properties() {
    m_properties.clear();
    QStringList choices;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT id, code, address FROM properties ORDER BY code, id");
        while (statement.step()) {
            const qint64 id = statement.integer(0);
            const QString label = property_label(statement.text(1), statement.text(2));
            m_properties.insert(id, label);
            choices << QStringLiteral("#%1 | %2").arg(id).arg(label);
        }
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν ήταν δυνατή η φόρτωση των ακινήτων.") + "\n\n" + error.message());
    }
    set_combo_items(m_property, choices);
}

// The query sets no order, because the dates are day-first text: as text "02/01/2025" sorts after
// "01/02/2025", though it is the earlier day. sort_expenses() compares parsed dates instead. After
// an error, the rows read so far are still shown.
void ExpensesPage::load_expenses() {
    QVector<ExpenseRow> rows;
    try {
        core::Connection connection = core::get_connection();
        core::Statement statement(connection,
                                  "SELECT e.id, e.expense_date, p.code, p.address, e.category, "
                                  "e.amount, e.notes FROM expenses e "
                                  "JOIN properties p ON p.id = e.property_id");
        while (statement.step()) {
            ExpenseRow row;
            row.id = statement.integer(0);
            row.expense_date = statement.text(1);
            row.property_label = property_label(statement.text(2), statement.text(3));
            row.category = statement.text(4);
            row.amount = statement.real(5);
            // Notes may be null in the database; the form and the table then get an empty text.
            row.notes = statement.is_null(6) ? QString() : statement.text(6);
            rows.push_back(row);
        }
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν ήταν δυνατή η φόρτωση των εξόδων.") + "\n\n" + error.message());
    }
    sort_expenses(rows);
    // The reset also drops the table's selection without a selectionChanged signal, so reloading
    // the list does not load a row into the form.
    m_model->set_rows(std::move(rows), m_symbol);
}

// Checks property, amount and date in that order; the first that fails warns, puts the focus on
// its field and returns before the database is opened.
void ExpensesPage::save_expense() {
    const std::optional<qint64> property_id = resolve_property_id(m_property->currentText());
    if (!property_id || !m_properties.contains(*property_id)) {
        warn(tr("Επίλεξε ακίνητο."), m_property);
        return;
    }
    // The shown category read back: the Greek text, or `other` for the English "Other".
    const QString category = core::original_value(m_category->currentText());
    const std::optional<double> amount = read_positive_amount(
        m_amount, [this](const QString& message, QWidget* field) { warn(message, field); });
    // The reader has been given warn() as its way to report, so there is no message to add here.
    if (!amount)
        return;
    const QString date_text = m_date->text().trimmed();
    const std::optional<QDate> date = core::parse_date(date_text);
    if (!date) {
        // Two different mistakes get two messages: 31/02/2025 has the right shape but names no
        // real day, while "tomorrow" has the wrong shape.
        if (core::date_shaped(date_text))
            warn(tr("Η ημερομηνία %1 δεν υπάρχει.").arg(date_text), m_date->line_edit());
        else
            warn(tr("Η ημερομηνία πρέπει να έχει μορφή ΗΗ/ΜΜ/ΕΕΕΕ."), m_date->line_edit());
        return;
    }
    const QString notes = m_notes->toPlainText().trimmed();
    const QVariant owner_data = m_owner->currentData();
    // The first owner entry carries no data, so it becomes a null owner_id, meaning that all
    // owners bear the expense by their shares.
    const QVariant owner = owner_data.isValid() ? QVariant(owner_data.toLongLong()) : QVariant();
    try {
        core::Connection connection = core::get_connection();
        core::Transaction transaction(connection);
        // The id set by load_selected_expense() chooses between update and insert. It is empty
        // after clear_form(), so a cleared form adds a new expense.
        if (m_selected_expense_id) {
            const int changed = connection.run(
                "UPDATE expenses SET property_id = ?, expense_date = ?, category = ?, "
                "amount = ?, notes = ?, owner_id = ? WHERE id = ?",
                {*property_id, core::date_text(*date), category, *amount, notes, owner,
                 *m_selected_expense_id});
            if (changed == 0) {
                // Deleted meanwhile: nothing to update, and nothing is added in its place.
                transaction.commit();
                warn(tr("Το έξοδο δεν υπάρχει πλέον."), nullptr);
                clear_form();
                load_expenses();
                return;
            }
        } else {
            connection.run("INSERT INTO expenses (property_id, expense_date, category, amount, "
                           "notes, owner_id) VALUES (?, ?, ?, ?, ?, ?)",
                           {*property_id, core::date_text(*date), category, *amount, notes,
                            owner});
        }
        transaction.commit();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"), error.message());
        // Returning here leaves the form and the stored id untouched, so the entry can be saved
        // again without retyping.
        return;
    }
    clear_form();
    load_expenses();
}

void ExpensesPage::load_selected_expense() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // An emptied selection leaves the form as it is; emptying the form is the work of
    // clear_form().
    if (selected.isEmpty())
        return;
    const ExpenseRow& row = m_model->row_at(selected.first().row());
    m_selected_expense_id = row.id;
    std::optional<qint64> property_id;
    std::optional<qint64> owner_id;
    try {
        core::Connection connection = core::get_connection();
        // The table row holds only the property's label, so its id and the owner's are read by
        // expense id. A null property here is taken to mean that the expense was deleted since the
        // list was loaded.
        const QVariant stored =
            connection.scalar("SELECT property_id FROM expenses WHERE id = ?", {row.id});
        if (!stored.isNull())
            property_id = stored.toLongLong();
        const QVariant owner =
            connection.scalar("SELECT owner_id FROM expenses WHERE id = ?", {row.id});
        if (!owner.isNull())
            owner_id = owner.toLongLong();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν ήταν δυνατή η φόρτωση των εξόδων.") + "\n\n" + error.message());
        clear_form();
        return;
    }
    if (!property_id) {
        warn(tr("Το έξοδο δεν υπάρχει πλέον."), nullptr);
        clear_form();
        load_expenses();
        return;
    }
    // Stays -1 when the property is not in the combo. The field is then blank, and saving asks for
    // a property.
    int property_index = -1;
    for (int i = 0; i < m_property->count(); ++i) {
        if (resolve_property_id(m_property->itemText(i)) == property_id) {
            property_index = i;
            break;
        }
    }
    m_property->setCurrentIndex(property_index);
    // Has to follow the property change, whose signal fills the owner list for the new property
    // with the owner shown before. This call replaces that with the expense's own owner, even one
    // who no longer holds a share.
    load_owner_choices(owner_id, true);
    const QString shown_category = core::tr_text(row.category);
    // The category is added when it is not one of the fixed ones; otherwise findText() would
    // return -1 and the field would go blank.
    set_category_choices(shown_category);
    m_category->setCurrentIndex(m_category->findText(shown_category));
    // The amount goes into the field with a decimal comma in place of the point.
    m_amount->setText(core::format_amount(row.amount).replace(QLatin1Char('.'), QLatin1Char(',')));
    m_date->setText(row.expense_date);
    m_notes->setPlainText(row.notes);
    set_edit_mode(true);
}

// Rebuilds the owner list for the property now shown. Take a property with owners 3 and 5 and
// `chosen` 8: with `keep_other`, owner 8 is appended and selected; without it, the choice falls
// back to the first entry.
void ExpensesPage::load_owner_choices(std::optional<qint64> chosen, bool keep_other) {
    const QSignalBlocker blocker(m_owner);
    m_owner->clear();
    // Added without data, and that is how save_expense() tells "all owners" from a single one. It
    // goes in before any query, so the list has a usable entry even when the database fails.
    m_owner->addItem(tr("Όλοι οι ιδιοκτήτες, κατά τα ποσοστά τους"));
    const std::optional<qint64> property_id = resolve_property_id(m_property->currentText());
    QVector<core::Owner> owners;
    try {
        if (property_id && m_properties.contains(*property_id))
            owners = core::get_property_owners(*property_id);
        // An owner who no longer holds a share is still offered for the expense they bear.
        if (chosen && keep_other &&
            std::none_of(owners.begin(), owners.end(),
                         [&](const core::Owner& owner) { return owner.id == *chosen; }))
            for (const core::Owner& owner : core::get_owners())
                if (owner.id == *chosen)
                    owners.append(owner);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν ήταν δυνατή η φόρτωση των ιδιοκτητών.") + "\n\n" +
                            error.message());
    }
    for (const core::Owner& owner : owners) {
        m_owner->addItem(owner.name.trimmed().isEmpty() ? tr("Πρώτος ιδιοκτήτης") : owner.name,
                         owner.id);
        // The entry just added is the last one, so its index is count() - 1.
        if (chosen && owner.id == *chosen)
            m_owner->setCurrentIndex(m_owner->count() - 1);
    }
    if (!chosen || m_owner->currentIndex() < 0)
        m_owner->setCurrentIndex(0);
}

// Starts from the fixed list each time, so an extra category from an expense opened earlier
// disappears on the next call.
void ExpensesPage::set_category_choices(const QString& extra) {
    const QSignalBlocker blocker(m_category);
    m_category->clear();
    for (const QString& category : CATEGORIES)
        m_category->addItem(core::tr_text(category));
    if (!extra.isEmpty() && m_category->findText(extra) < 0)
        m_category->addItem(extra);
}

void ExpensesPage::set_edit_mode(bool editing) {
    // Editing mode reads the stored id, so m_selected_expense_id must be set before this is called
    // with true.
    m_form_title->setText(editing ? tr("Επεξεργασία εξόδου #%1").arg(*m_selected_expense_id)
                                  : tr("Νέο έξοδο"));
    m_save->setText(editing ? tr("Ενημέρωση Εξόδου") : tr("Αποθήκευση Εξόδου"));
}

void ExpensesPage::delete_selected() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        warn(tr("Επίλεξε πρώτα μία γραμμή από τον πίνακα."), nullptr);
        return;
    }
    // Copied as a number, because the list is reloaded below and a reference to the row would not
    // outlive that.
    const qint64 id = m_model->row_at(selected.first().row()).id;
    const BinDeletion deletion =
        delete_into_bin(this, m_dialogs, core::BinKind::Expense, id, tr("Επιβεβαίωση διαγραφής"),
                        tr("Θέλεις να διαγράψεις αυτό το έξοδο;"));
    if (deletion.outcome == BinDeletion::Outcome::Cancelled)
        return;
    if (deletion.outcome == BinDeletion::Outcome::Failed) {
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν έγινε η διαγραφή του εξόδου.") + "\n\n" + deletion.error);
        return;
    }
    // An empty stored id equals no number, so a form holding a new entry is kept. If the form
    // shows the deleted expense, it is emptied so that a later save does not aim at an id that is
    // gone.
    if (m_selected_expense_id == id)
        clear_form();
    load_expenses();
}

void ExpensesPage::clear_form() {
    // The id goes first, so the form is already back to adding a new expense while the fields are
    // reset.
    m_selected_expense_id.reset();
    set_edit_mode(false);
    {
        // Emptying the selection must not load the row it leaves.
        const QSignalBlocker blocker(m_table->selectionModel());
        m_table->selectionModel()->clearSelection();
    }
    // The blocked signal is also what tells the view to redraw, so the old highlight would stay on
    // screen without this.
    m_table->viewport()->update();
    // This may fire the property signal, which carries the current owner over. The explicit owner
    // reload that follows resets it to "all owners", also when the index was already -1 and no
    // signal came.
    m_property->setCurrentIndex(-1);
    load_owner_choices(std::nullopt, false);
    set_category_choices();
    m_category->setCurrentIndex(0);
    m_amount->clear();
    m_date->setText(core::date_text(core::today()));
    m_notes->clear();
}

// Comes back with fresh lists and an empty form; anything typed but not saved is dropped.
// clear_form() runs last, so a property selected while the combo was refilled does not remain.
bool ExpensesPage::refresh_page() {
    // The currency symbol is a setting: with the settings the page was built with (see
    // KeptPage) the caption and the list keep theirs.
    load_properties();
    load_expenses();
    clear_form();
    return true;
}

// The constructor only builds the widgets and reads the currency symbol, so both lists have to be
// loaded here before the page is of use.
QWidget* show_expenses(QWidget* content_area, const PageContext& context) {
    auto* page = new ExpensesPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_properties();
    page->load_expenses();
    return page;
}

} // namespace ui
