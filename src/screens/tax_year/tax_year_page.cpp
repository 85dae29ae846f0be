/*
 * Shows the rents of one tax year, for whole properties or one owner's share, lets the user type a
 * contract's prefilled amount, and exports the result as a workbook or PDF. load_year builds one
 * TaxYearForm and gives it to TaxYearModel; the main table reads its cells from there, and the
 * warnings, lower tables, cards and estimate are filled from the same form. A typed amount goes
 * from the model's setData through save_prefilled to the database, and enters the form after the
 * save succeeds, which redraws the totals. IdentityColumns overlays the main table and listens to
 * its header, scroll bars and model.
 */
#include "screens/tax_year/tax_year_page.h"

#include "app/dialogs.h"
#include "screens/common/two_line_header.h"
#include "app/progress.h"
#include "app/table_behaviour.h"
#include "core/files/files.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/report_export.h"
#include "core/documents/document.h"
#include "database/rent.h"
#include "database/settings.h"
#include "database/sqlite.h"
#include "screens/common/export_flow.h"
#include "screens/common/overview_widgets.h"
#include "screens/common/record_form.h"
#include "screens/page.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace ui {
namespace {

constexpr ButtonLook EXCEL{"#059669", "#047857", "#ffffff", 9, true};
constexpr ButtonLook PDF{"#dc2626", "#b91c1c", "#ffffff", 9, true};
constexpr ButtonLook E411{"#475569", "#334155", "#ffffff", 9, true};
// The row height and the visible row count together fix the table's height in build(): 12 rows of
// 30 pixels take 360, and further rows are reached with the vertical scroll bar. Both views must
// be given the same row height, or the overlay's rows drift from the table's.
constexpr int ROW_HEIGHT = 30;
constexpr int VISIBLE_ROWS = 12;
constexpr FigureCardLook CARD_LOOK{12, 8, 14, 4, 2};

const QColor VACANT_BACKGROUND("#f1f5f9");
const QColor DIFFERS_BACKGROUND("#fee2e2");
const QColor DIFFERS_INK("#b91c1c");
const QColor EDITABLE_BACKGROUND("#fffbeb");

// The property's code and the tenant stay at the left of the table while its money columns
// are scrolled into view: a second view over the same rows shows only those two columns and
// follows the table's rows, selection and column widths.
class IdentityColumns : public QObject {
public:
    // The table must already have its header and model, since the model, the selection model and
    // the column order are taken from it here. A model set on the table later would not reach the
    // overlay. Both this object and the second view are children of the table, so they are
    // destroyed with it and nobody else needs to keep a pointer.
    IdentityColumns(QTreeView* table, int row_height) : QObject(table), m_table(table) {
        m_frozen = new QTreeView(table);
        m_frozen->setObjectName("tax_year_identity");
        // The same heading as the table's, so that both views' rows line up.
        m_frozen->setHeader(new TwoLineHeader(m_frozen, HeadingBreak::TwoWordsOnly));
        m_frozen->setModel(table->model());
        // Must come after setModel, which gives a view a fresh selection model of its own. Sharing
        // the table's one makes a row selected in either view appear selected in both.
        m_frozen->setSelectionModel(table->selectionModel());
        set_up_record_view(m_frozen, row_height);
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The right border is 2 pixels wide, and place() adds the same 2 to the overlay's width so
        // that the border does not cover the tenant's text.
        m_frozen->setStyleSheet("QTreeView#tax_year_identity { border: none; "
                                "border-right: 2px solid #cbd5e1; }");
        m_frozen->header()->setStretchLastSection(false);
        m_frozen->header()->setSectionsMovable(false);
        // Whose row and what it owes read together: the code, the tenant and the money
        // columns first, the property's and lease's details after them. Only the page
        // shows them so; the exports keep the declaration's order.
        // The return's figures follow the check, the co-ownership share beside them.
        static const int shown_order[] = {
            core::TaxCode,         core::TaxTenant,         core::TaxRentDue,
            core::TaxDuty,         core::TaxReceived,       core::TaxUncollected,
            core::TaxPrefilled,    core::TaxDifference,     core::TaxTaxable,
            core::TaxShare,        core::TaxUntaxedUncollected, core::TaxUnrecognised,
            core::TaxExemptMonths, core::TaxExemptRent};
        // moveSection works with visual positions, and each move shifts the sections after it, so
        // the current position of a column is looked up again every time. The 14 listed columns
        // land at places 0 to 13, and the columns not listed end up behind them in their former
        // order. The logical column numbers do not change, so the model and the export are
        // unaffected.
        for (QTreeView* view : {table, m_frozen})
            for (int place = 0; place < int(std::size(shown_order)); ++place)
                view->header()->moveSection(view->header()->visualIndex(shown_order[place]),
                                            place);
        // The other columns are hidden instead of being left out of a smaller model, so a column
        // number means the same in both views and frozen() can be asked about either.
        for (int column = 0; column < core::TaxColumnCount; ++column)
            m_frozen->setColumnHidden(column, !frozen(column));
        // The two vertical scroll bars drive each other, so the wheel works over the overlay as
        // well as over the table. The pair does not loop, because a scroll bar emits valueChanged
        // only when its value really changes.
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged,
                m_frozen->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged,
                table->verticalScrollBar(), &QScrollBar::setValue);
        // A resized code or tenant column is copied to the overlay at once. place() runs for the
        // other columns too, since their widths can change whether and how far the table is
        // scrolled.
        connect(table->header(), &QHeaderView::sectionResized, this,
                [this](int column, int, int size) {
                    if (frozen(column))
                        m_frozen->setColumnWidth(column, size);
                    place();
                });
        connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { place(); });
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
        // A reset replaces the rows, which can change the scroll position and the column widths,
        // so the overlay is laid out again. set_form triggers this on every load.
        connect(table->model(), &QAbstractItemModel::modelReset, this, [this] { place(); });
        // Resizing and showing the table reach the overlay as events and not through the signals
        // connected above, hence the filter.
        table->installEventFilter(this);
        place();
    }

    // Takes the logical column number, which stays valid however the header sections have been
    // moved.
    static bool frozen(int column) { return column == core::TaxCode || column == core::TaxTenant; }

protected:
    // The event is only observed: the base class's answer is returned, so the table still handles
    // its own resize and show.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_table && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    // Over the table's own code and tenant; shown only once the table scrolls sideways.
    void place() {
        int width = 0;
        for (const int column : {int(core::TaxCode), int(core::TaxTenant)}) {
            m_frozen->setColumnWidth(column, m_table->columnWidth(column));
            width += m_table->columnWidth(column);
        }
        // The overlay is a child of the table itself and not of its viewport, so it starts inside
        // the frame, beside the heading. Its height is heading plus viewport, which leaves the
        // horizontal scroll bar uncovered.
        const int frame = m_table->frameWidth();
        m_frozen->setGeometry(frame, frame, width + 2,
                              m_table->viewport()->height() + m_table->header()->height());
        m_frozen->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
        // At position 0 the table's own code and tenant are already at the left edge, so the
        // overlay would only draw them twice.
        m_frozen->setVisible(m_table->horizontalScrollBar()->value() > 0);
    }

    QTreeView* m_table;
    QTreeView* m_frozen;
};

} // namespace

// The save function is called by setData before a typed amount is taken over. It returns false to
// refuse the text and passes the parsed amount back through its last argument.
TaxYearModel::TaxYearModel(Save save, QObject* parent)
    : QAbstractTableModel(parent), m_save(std::move(save)) {
}

// Replaces all rows at once. The reset tells both views to drop what they remember about the old
// rows, so the form must not be swapped outside the begin and end calls. A null form is allowed
// and gives an empty table.
void TaxYearModel::set_form(std::shared_ptr<core::TaxYearForm> form) {
    beginResetModel();
    m_form = std::move(form);
    endResetModel();
}

// Gives null for a span without a contract and while no form is set, so the result has to be
// treated as optional. The cell text function receives it as it is.
const core::TaxReturnRow* TaxYearModel::tax_of(const core::TaxYearRow& row) const {
    return m_form && row.is_contract() ? m_form->return_row(row.contract_id) : nullptr;
}

// The views are tree views, so they also ask for the children of a row. A valid parent must give 0
// here, or the flat list would appear to have nested rows.
int TaxYearModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_form ? 0 : int(m_form->year.rows.size());
}

int TaxYearModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : core::TaxColumnCount;
}

// The section is checked against the column count before the heading is fetched, as the list is
// indexed with it directly. Columns without an explanation fall through to the empty value, which
// shows no tooltip.
QVariant TaxYearModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= core::TaxColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return core::tr_text(core::tax_year_headings().at(section));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case core::TaxReceived:
            return core::tr_text(QStringLiteral("Ό,τι πληρώθηκε για τους μήνες μισθώματος του "
                                                "έτους, όποτε κι αν πληρώθηκε: αυτό δηλώνεται "
                                                "στο Ε2."));
        case core::TaxUnrecognised:
            return core::tr_text(QStringLiteral("Μετρητά από 01/04/2026: δεν αναγνωρίζονται "
                                                "φορολογικά και δεν έχουν τη μείωση 5 %."));
        case core::TaxUntaxedUncollected:
            return core::tr_text(QStringLiteral("Ανείσπρακτα με δικαστικό έγγραφο πριν από την "
                                                "προθεσμία της δήλωσης: δεν φορολογούνται "
                                                "(υποβάλλεται το Ε411)."));
        case core::TaxTaxable:
            return core::tr_text(QStringLiteral("Μίσθωμα έτους μείον τα ανείσπρακτα με "
                                                "δικαστικό έγγραφο και το απαλλασσόμενο, πριν "
                                                "από τη μείωση 5 %."));
        default:
            break;
        }
    }
    return QVariant();
}

// The single place that decides what can be edited: the prefilled amount of a contract row.
// setData asks this method again, so both the editor and a direct call follow the same rule.
Qt::ItemFlags TaxYearModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_form && index.isValid() && index.column() == core::TaxPrefilled &&
        m_form->year.rows.at(index.row()).is_contract())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TaxYearModel::data(const QModelIndex& index, int role) const {
    if (!m_form || !index.isValid() || index.row() >= m_form->year.rows.size())
        return QVariant();
    const core::TaxYearRow& row = m_form->year.rows.at(index.row());
    const int column = index.column();
    const bool vacant = !row.is_contract();
    // Limits the mark to the two cells that express the difference, so the rest of a differing row
    // keeps its normal colours.
    const bool flagged =
        row.differs() && (column == core::TaxPrefilled || column == core::TaxDifference);
    switch (role) {
    case Qt::DisplayRole:
        return core::tax_year_cell_text(row, column, tax_of(row));
    // A stored 499950 cents is divided by 100 and shown with two decimals. Without an amount the
    // editor opens on an empty string, and an empty string typed back is what clears the amount in
    // save_prefilled.
    case Qt::EditRole:
        // The stored amount to edit, as the interface writes it ("4.999,50" in Greek); the
        // money fields' rule reads either form back.
        if (column == core::TaxPrefilled && row.prefilled_cents)
            return core::shown_number(double(*row.prefilled_cents) / 100.0, 2);
        return QString();
    // The order of the tests matters for the prefilled column: a differing amount explains why it
    // is red, and the hint about double-clicking appears only when there is no difference to
    // report.
    case Qt::ToolTipRole:
        if (column == core::TaxUncollected && !row.owing_months.isEmpty())
            return core::tr_text(QStringLiteral("Μήνες με οφειλή: %1"))
                .arg(row.owing_months.join(QStringLiteral(", ")));
        if (column == core::TaxTenant)
            return core::tax_year_cell_text(row, column, tax_of(row));
        if (column == core::TaxDeclaration && row.is_contract() &&
            row.declaration_number.isEmpty())
            return core::tr_text(QStringLiteral("Δεν έχει καταχωρηθεί αριθμός δήλωσης μίσθωσης."));
        if (flagged)
            return core::tr_text(QStringLiteral("Διαφέρει πάνω από 1,00 € από το μίσθωμα έτους."));
        if (column == core::TaxPrefilled && !vacant)
            return core::tr_text(
                QStringLiteral("Διπλό κλικ για να γράψεις το ποσό του προσυμπληρωμένου."));
        return QVariant();
    // The first match wins. The red of a difference therefore covers the pale tint of an editable
    // cell, and a vacant row keeps its grey in the prefilled column, where nothing can be typed.
    case Qt::BackgroundRole:
        if (flagged)
            return DIFFERS_BACKGROUND;
        if (vacant)
            return VACANT_BACKGROUND;
        if (column == core::TaxPrefilled)
            return EDITABLE_BACKGROUND;
        return QColor(Qt::white);
    case Qt::ForegroundRole:
        if (flagged)
            return DIFFERS_INK;
        if (vacant && column == core::TaxTenant)
            return QColor("#64748b");
        return QVariant();
    case Qt::FontRole:
        // Bold for the vacant mark only: a flagged amount keeps the width its column fits.
        if (vacant && column == core::TaxTenant) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// Returning false keeps the old amount in the cell. The flags test also guarantees that a form is
// set and the row is a contract, which save_prefilled relies on when it reads the form without
// checking it.
bool TaxYearModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // A copy and not a reference, so the row handed to the save function and used after it stays
    // the same while the form's year is being changed.
    const core::TaxYearRow row = m_form->year.rows.at(index.row());
    std::optional<double> amount;
    if (!m_save(row, value.toString().trimmed(), amount))
        return false;
    // Runs only after the save has succeeded, so the table does not show an amount that was
    // refused. An empty optional is passed on as well and means the amount was cleared.
    core::apply_prefilled(m_form->year, row.contract_id, amount);
    // The whole table is announced as changed and not just the edited cell, because the difference
    // and the colours depend on the same amount. The signal after it makes the page redraw its
    // totals.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, core::TaxColumnCount - 1));
    emit prefilled_changed();
    return true;
}

TaxYearPage::TaxYearPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("tax_year_page");
    // The model has to exist before build(), which attaches it to the table. It is a child of the
    // page, so its save function, which captures the page, is not kept beyond the page's life.
    m_model = new TaxYearModel(
        [this](const core::TaxYearRow& row, const QString& typed, std::optional<double>& amount) {
            return save_prefilled(row, typed, amount);
        },
        this);
    build();
}

// Creates the widgets and fills the two combos, but loads no year. Several steps depend on their
// order: the table gets its header and model before its widths, the overlay comes after those, and
// the combos are connected last.
void TaxYearPage::build() {
    QVBoxLayout* column = build_scroll_page(this);
    column->setContentsMargins(30, 24, 30, 24);
    column->setSpacing(10);

    auto* title = new QLabel(tr("Φορολογικό έτος"));
    title->setObjectName("page_title");
    title->setStyleSheet("font-family: 'Segoe UI'; font-size: 25pt; font-weight: bold; "
                         "color: #0f172a;");
    column->addWidget(title);
    auto* subtitle = new QLabel(tr("Τα μισθώματα του έτους όπως δηλώνονται στο Ε2, με έλεγχο "
                                   "έναντι του προσυμπληρωμένου."));
    subtitle->setObjectName("page_subtitle");
    subtitle->setStyleSheet("font-family: 'Segoe UI'; font-size: 11pt; color: #64748b;");
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto* year_caption = new QLabel(tr("Έτος"));
    year_caption->setStyleSheet("font-family: 'Segoe UI'; font-size: 10pt; font-weight: bold; "
                                "color: #334155;");
    bar->addWidget(year_caption);
    m_year = new QComboBox;
    m_year->setObjectName("year_combo");
    m_year->setMinimumWidth(90);
    bar->addWidget(m_year);
    bar->addSpacing(12);
    auto* owner_caption = new QLabel(tr("Ιδιοκτήτης"));
    owner_caption->setStyleSheet(year_caption->styleSheet());
    bar->addWidget(owner_caption);
    m_owner = new QComboBox;
    m_owner->setObjectName("owner_combo");
    m_owner->setMinimumWidth(160);
    m_owner->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_owner->setToolTip(tr("«Όλοι»: τα ακίνητα ολόκληρα. Ένας ιδιοκτήτης: το μερίδιό του σε "
                           "κάθε ποσό, όπως το δηλώνει στο δικό του Ε2."));
    bar->addWidget(m_owner);
    bar->addStretch(1);
    auto* excel = flat_button(QStringLiteral("Excel"), EXCEL, "excel_button");
    auto* pdf = flat_button(QStringLiteral("PDF"), PDF, "pdf_button");
    auto* e411 = flat_button(QStringLiteral("Ε411"), E411, "e411_button");
    e411->setToolTip(tr("Τα ανείσπρακτα μισθώματα με δικαστικό έγγραφο, για το έντυπο Ε411 "
                        "(βιβλίο εργασίας)."));
    for (QPushButton* button : {excel, pdf, e411}) {
        button->setMinimumWidth(80);
        bar->addWidget(button);
    }
    column->addLayout(bar);

    m_warning = new QLabel;
    m_warning->setObjectName("warning_label");
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet("font-family: 'Segoe UI'; font-size: 9pt; color: #b91c1c; "
                             "background: #fef2f2; border: 1px solid #fecaca; padding: 6px;");
    m_warning->hide();
    column->addWidget(m_warning);

    // Six to a row where they fit; on a narrower page they wrap rather than cut a figure.
    auto* cards = new CardFlow(6);
    cards->setObjectName("tax_year_cards");
    cards->grid()->setSpacing(6);
    // The names are more than labels for styling: show_totals looks up the value label as the
    // card's name plus "_value", for example "duty_card_value". A name changed here and not there
    // leaves that card without a figure and raises no error.
    const struct {
        const char* name;
        const char* title;
        const char* accent;
    } card_list[] = {
        {"rent_due_card", "Μίσθωμα έτους", "#7c3aed"},
        {"duty_card", "Ψηφιακό τέλος", "#0891b2"},
        {"received_card", "Εισπράχθηκαν", "#059669"},
        {"uncollected_card", "Ανείσπρακτα", "#dc2626"},
        {"expenses_card", "Έξοδα", "#d97706"},
        {"check_card", "Έλεγχος προσυμπληρωμένου", "#475569"},
    };
    for (const auto& card : card_list) {
        QFrame* frame = figure_card(card.name, core::tr_text(QString::fromUtf8(card.title)),
                                    QString(), QString(), QColor(card.accent), CARD_LOOK);
        // An ignored width hint lets the cards share the row's width, so a long title does not
        // make its own card wider than the others.
        frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cards->add_card(frame);
    }
    if (auto* received = cards->findChild<QFrame*>("received_card"))
        received->setToolTip(tr("Ό,τι πληρώθηκε για τους μήνες μισθώματος του έτους, όποτε κι "
                                "αν πληρώθηκε: αυτό δηλώνεται στο Ε2."));
    column->addWidget(cards);

    // The estimate of the tax: each owner concerned, one line each.
    m_estimate = new QLabel;
    m_estimate->setObjectName("estimate_label");
    m_estimate->setTextFormat(Qt::PlainText);
    m_estimate->setWordWrap(true);
    m_estimate->setStyleSheet("font-family: 'Segoe UI'; font-size: 9pt; color: #1e293b; "
                              "background: #f8fafc; border: 1px solid #cbd5e1; padding: 6px;");
    m_estimate->setToolTip(tr("Εκτίμηση με τις κλίμακες του έτους: η μείωση 5 % μόνο στο "
                              "μίσθωμα που αναγνωρίζεται φορολογικά· τον φόρο τον ορίζει η "
                              "εκκαθάριση της δήλωσης."));
    column->addWidget(m_estimate);

    m_table = new QTreeView;
    m_table->setObjectName("tax_year_table");
    m_table->setHeader(new TwoLineHeader(m_table, HeadingBreak::TwoWordsOnly));
    m_table->setModel(m_model);
    set_up_record_view(m_table, ROW_HEIGHT);
    // These triggers apply to the whole table, but an editor opens only where the model's flags
    // allow it, so typing over any other cell changes nothing.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->header()->setStretchLastSection(false);
    // Indexed by logical column, like the widths below, so moving the header sections later does
    // not disturb it.
    QVector<ColumnFit> fits(core::TaxColumnCount, ColumnFit::Content);
    // The address keeps at least its heading's width: a table this wide scrolls sideways
    // rather than cutting it to a few letters. The tenant (or what a span not let was) is
    // shown whole, as it names the row beside the code while the table scrolls.
    fits[core::TaxAddress] = ColumnFit::Stretch;
    for (int c = 0; c < core::TaxColumnCount; ++c)
        m_table->setColumnWidth(c, c == core::TaxAddress || c == core::TaxTenant ? 160 : 90);
    fit_columns(m_table, fits);
    // Applies the style sheet's font to the heading first, since the size hint read for the height
    // below depends on it.
    m_table->header()->ensurePolished();
    // The height is the heading, at least 32 pixels, plus the visible rows, the frame on both
    // sides and 2 spare pixels. With a heading of 32 and a frame of 1 that is 32 + 360 + 2 + 2 =
    // 396. The table scrolls inside this height while the page scrolls around it.
    m_table->setFixedHeight(std::max(m_table->header()->sizeHint().height(), 32) +
                            VISIBLE_ROWS * ROW_HEIGHT + 2 * m_table->frameWidth() + 2);
    new IdentityColumns(m_table, ROW_HEIGHT);
    column->addWidget(m_table);
    connect(m_model, &TaxYearModel::prefilled_changed, this, &TaxYearPage::show_totals);

    // Adds the heading to the page at the point where it is called, so the calls must stand
    // directly before the table they introduce. The label is returned for a caller that has to
    // change the text later.
    const auto section_title = [&](const QString& text, const char* name) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setStyleSheet("font-family: 'Segoe UI'; font-size: 13pt; font-weight: bold; "
                             "color: #0f172a;");
        column->addWidget(label);
        return label;
    };
    section_title(tr("Ανείσπρακτα μισθώματα του έτους"), "uncollected_title");
    m_uncollected = new ModelTable({{"Κωδικός", 90, ColumnKind::UserData, ColumnFit::Content},
                                    {"Ενοικιαστής", 200, ColumnKind::UserData, ColumnFit::Stretch},
                                    {"Μήνας", 80, ColumnKind::UserData, ColumnFit::Content},
                                    {"Ποσό", 100, ColumnKind::UserData, ColumnFit::Content},
                                    {"Φορολογική μεταχείριση", 320, ColumnKind::UserData,
                                     ColumnFit::Stretch}},
                                   4);
    m_uncollected->setObjectName("uncollected_table");
    m_uncollected->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_uncollected);

    // Left empty here because the text contains the year; load_year writes it on each load.
    m_earlier_title = section_title(QString(), "earlier_title");
    m_earlier = new ModelTable({{"Κωδικός", 90, ColumnKind::UserData, ColumnFit::Content},
                                {"Ενοικιαστής", 200, ColumnKind::UserData, ColumnFit::Stretch},
                                {"Μήνας", 80, ColumnKind::UserData, ColumnFit::Content},
                                {"Ημερομηνία πληρωμής", 110, ColumnKind::UserData,
                                 ColumnFit::Content},
                                {"Ποσό", 100, ColumnKind::UserData, ColumnFit::Content}},
                               3);
    m_earlier->setObjectName("earlier_table");
    m_earlier->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_earlier);

    auto* expenses_title = new QLabel(tr("Έξοδα και ταμειακό αποτέλεσμα ανά ακίνητο"));
    expenses_title->setObjectName("expenses_title");
    expenses_title->setStyleSheet("font-family: 'Segoe UI'; font-size: 13pt; font-weight: bold; "
                                  "color: #0f172a;");
    column->addWidget(expenses_title);
    QVector<TableColumn> expense_columns;
    // The headings come from the core, while load_year fills the cells by position: code, address,
    // categories, expenses, payments and cash result. Columns 1 and 2, the address and the
    // categories, hold long text and therefore stretch. A heading added or moved in the core needs
    // the same change in load_year.
    const QStringList headings = core::tax_year_expense_headings();
    for (int c = 0; c < headings.size(); ++c)
        expense_columns.append({headings[c], c == 1 || c == 2 ? 220 : 110, ColumnKind::UserData,
                                c == 1 || c == 2 ? ColumnFit::Stretch : ColumnFit::Content});
    m_expenses = new ModelTable(expense_columns, 6);
    m_expenses->setObjectName("expenses_table");
    m_expenses->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_expenses);
    auto* note = new QLabel(tr("Το ταμειακό αποτέλεσμα είναι οι πληρωμές με ημερομηνία μέσα "
                               "στο έτος (για όποιον μήνα κι αν αφορούν) μείον τα έξοδα, όχι "
                               "φορολογητέο εισόδημα."));
    note->setObjectName("cash_note");
    note->setWordWrap(true);
    note->setStyleSheet("font-family: 'Segoe UI'; font-size: 9pt; color: #64748b;");
    column->addWidget(note);
    column->addStretch(1);

    QVector<int> years;
    try {
        years = core::tax_year_choices();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), error.message());
        // The combo still gets one year to offer when the list cannot be read, so chosen_year()
        // has a value to return.
        years = {core::default_tax_year()};
    }
    // The year is stored as item data besides the text, because chosen_year, load_year and
    // refresh_page read or search the data.
    for (int year : years)
        m_year->addItem(QString::number(year), year);
    m_year->setCurrentIndex(m_year->findData(core::default_tax_year()));
    fill_owners();
    // Connected only after both combos are filled, otherwise adding the first item would already
    // start a load. An index of -1 means that nothing is selected, so there is nothing to load.
    connect(m_year, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            load_year(m_year->itemData(index).toInt());
    });
    connect(m_owner, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            load_year(chosen_year());
    });
    connect(excel, &QPushButton::clicked, this, &TaxYearPage::export_excel);
    connect(pdf, &QPushButton::clicked, this, &TaxYearPage::export_pdf);
    connect(e411, &QPushButton::clicked, this, &TaxYearPage::export_e411);
}

// Ends with the first item selected, the one for all owners, so a caller that wants to keep a
// chosen owner must read it before and select it again afterwards. If the owners cannot be read,
// the error is shown and that first item is the only one left.
void TaxYearPage::fill_owners() {
    // Clearing and refilling changes the current index, and each change would otherwise load the
    // year again.
    const QSignalBlocker quiet(m_owner);
    m_owner->clear();
    m_owner->addItem(tr("Όλοι"), QVariant());
    QVector<core::Owner> owners;
    try {
        owners = core::get_owners();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), error.message());
    }
    for (const core::Owner& owner : owners)
        m_owner->addItem(owner.name.trimmed().isEmpty() ? tr("(χωρίς όνομα)") : owner.name,
                         owner.id);
}

// The item for all owners carries an invalid value in place of an id. It becomes an empty
// optional, which load_year passes on to get the properties whole.
std::optional<qint64> TaxYearPage::chosen_owner() const {
    const QVariant data = m_owner->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toLongLong();
}

// An owner who is not in the list gives false and leaves the selection alone. Choosing the owner
// already selected emits no signal, so the year is loaded directly and the result of that load is
// returned. Another owner is loaded through the combo's signal, and true then says that the owner
// was found and selected.
bool TaxYearPage::choose_owner(std::optional<qint64> owner_id) {
    const int index = owner_id ? m_owner->findData(*owner_id) : 0;
    if (index < 0)
        return false;
    if (index == m_owner->currentIndex())
        return load_year(chosen_year());
    m_owner->setCurrentIndex(index);
    return true;
}

int TaxYearPage::chosen_year() const {
    return m_year->currentData().toInt();
}

// The form is built completely before any widget is touched. If that fails, the error is shown,
// false is returned, and the tables keep the form they had.
bool TaxYearPage::load_year(int year) {
    std::shared_ptr<core::TaxYearForm> form;
    try {
        form = std::make_shared<core::TaxYearForm>(
            core::build_tax_year_form(year, chosen_owner()));
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), error.message());
        return false;
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
        return false;
    }
    // Brings the combo into line when the year was passed in by a caller. The signal is blocked
    // because it would call this method a second time for the same year.
    if (const int index = m_year->findData(year); index >= 0 && index != m_year->currentIndex()) {
        const QSignalBlocker quiet(m_year);
        m_year->setCurrentIndex(index);
    }
    m_model->set_form(form);
    const core::TaxYear* built = &form->year;
    // A share has meaning for one owner only, so the column is hidden while the properties are
    // shown whole.
    m_table->setColumnHidden(core::TaxShare, !form->owner_id);
    // Hidden while the columns were first fitted: at least its heading's width once shown.
    if (form->owner_id)
        m_table->setColumnWidth(core::TaxShare,
                                std::max(m_table->columnWidth(core::TaxShare),
                                         m_table->header()->sectionSizeHint(core::TaxShare)));
    // Collects all messages first, one to a line, so the label can be hidden altogether when there
    // are none.
    QStringList warnings;
    if (const QString unreadable = core::tax_year_warning(*built); !unreadable.isEmpty())
        warnings << unreadable;
    warnings << core::tax_year_exemption_warnings(*form);
    m_warning->setText(warnings.join(QStringLiteral("\n")));
    m_warning->setVisible(!warnings.isEmpty());

    // The uncollected months with their status, and the rents of earlier years.
    QHash<qint64, const core::TaxYearRow*> contracts;
    // The pointers refer to rows inside the form, which the local shared pointer keeps alive to
    // the end of this method. The rows must not be added to or removed while the index is in use.
    for (const core::TaxYearRow& row : built->rows)
        if (row.is_contract())
            contracts.insert(row.contract_id, &row);
    // A month's status text follows only its court document (or its lack of one): made once
    // for each, not once for each of thousands of months.
    QHash<QDate, QString> status_texts;
    // The date of the court document is the key, and a null date stands for having none. Five
    // months, three without a document and two with the same one, need just two texts.
    const auto status_text = [&status_texts](const core::UncollectedMonth& month) {
        const QDate document = month.court_document.value_or(QDate());
        auto found = status_texts.constFind(document);
        if (found == status_texts.constEnd())
            found = status_texts.insert(document, core::uncollected_status_text(month));
        return *found;
    };
    std::vector<TableRow> owing;
    for (const core::TaxReturnRow& tax : form->tax.rows) {
        // The lookup gives a null pointer for a return row whose contract is not among the year's
        // rows. Its months are still listed, with empty code and tenant.
        const core::TaxYearRow* row = contracts.value(tax.contract_id);
        for (const core::UncollectedMonth& month : tax.uncollected)
            owing.push_back({{row ? row->property_code : QString(), row ? row->tenant : QString(),
                              month.month_text, core::money_text(month.cents), status_text(month)},
                             month.taxed() ? QColor("#fef2f2") : QColor()});
    }
    m_uncollected->set_rows(std::move(owing));
    m_earlier_title->setText(
        tr("Μισθώματα προηγούμενων ετών που εισπράχθηκαν το %1 (δηλώνονται χωριστά)").arg(year));
    std::vector<TableRow> earlier;
    for (const core::EarlierYearRent& rent : form->tax.earlier_years)
        earlier.push_back({{rent.property_code, rent.tenant, rent.month_text,
                            core::date_text(rent.paid_on), core::money_text(rent.cents)},
                           QColor()});
    m_earlier->set_rows(std::move(earlier));

    std::vector<TableRow> rows;
    for (const core::TaxYearExpenses& property : built->properties) {
        rows.push_back(
            {{property.property_code, property.property_address,
              core::tax_year_category_list(property), core::money_text(property.expenses_cents),
              core::money_text(property.paid_in_year_cents),
              core::money_text(property.cash_result_cents)},
             property.cash_result_cents < 0 ? QColor("#fef2f2") : QColor()});
    }
    m_expenses->set_rows(std::move(rows));
    // Comes after set_form, since the totals and the estimate are read back from the model and not
    // from the local form.
    show_totals();
    return true;
}

// Also runs after every saved prefilled amount, through prefilled_changed, so it must rely on
// nothing but the model's current year. Without a year it leaves the cards as they are.
void TaxYearPage::show_totals() {
    const core::TaxYear* built = m_model->year();
    if (!built)
        return;
    const core::TaxYearTotals& totals = built->totals;
    // Finds the label by its object name each time, and a missing label is passed over silently.
    const auto set = [this](const char* name, const QString& value) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name) + "_value"))
            label->setText(value);
    };
    set("rent_due_card", core::money_text(totals.rent_due_cents));
    set("duty_card", core::money_text(totals.duty_cents));
    set("received_card", core::money_text(totals.received_cents));
    set("uncollected_card", core::money_text(totals.uncollected_cents));
    set("expenses_card", core::money_text(totals.expenses_cents));
    set("check_card", tr("%1 διαφέρουν").arg(totals.differing));
    if (auto* label = findChild<QLabel*>("check_card_description"))
        label->setText(
            tr("%1 χωρίς έλεγχο · %2 κενά").arg(totals.unchecked).arg(totals.vacant_spans));
    show_estimate();
}

// Writes one title line and then a line for each owner's return, or a single sentence in their
// place when there are none. The whole text is rebuilt each time, so nothing from an earlier load
// remains.
void TaxYearPage::show_estimate() {
    const core::TaxYearForm* form = m_model->form();
    if (!form)
        return;
    QStringList lines;
    lines << tr("Εκτίμηση φόρου εισοδήματος από ενοίκια %1").arg(form->year.year);
    for (const core::OwnerReturn& owned : form->owner_returns) {
        const core::TaxEstimate& figures = owned.tax.estimate;
        // All six values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, an owner's name containing something like "%2" would be filled in by the
        // next value. The percent sign in "5 %" is followed by a space, so it is not taken for a
        // marker.
        QString line = tr("%1: ακαθάριστο %2 · μείωση 5 % %3 · απαλλασσόμενο %4 · φορολογητέο "
                          "%5 · φόρος %6")
                           .arg(owned.owner.name.trimmed().isEmpty() ? tr("(χωρίς όνομα)")
                                                                     : owned.owner.name.trimmed(),
                                core::money_text(figures.gross_cents),
                                core::money_text(figures.deduction_cents),
                                core::money_text(figures.exempt_cents),
                                core::money_text(figures.taxable_cents),
                                core::money_text(figures.tax_cents));
        if (!figures.bands_known)
            line += QStringLiteral(" ") + tr("(με τις κλίμακες του τελευταίου γνωστού έτους)");
        lines << line;
    }
    if (form->owner_returns.isEmpty())
        lines << tr("Κανένας ιδιοκτήτης με μερίδιο σε ακίνητο.");
    m_estimate->setText(lines.join(QStringLiteral("\n")));
}

// Called by the model with the typed text already trimmed. On true the amount holds what was
// stored, empty for a cleared cell; on false the user has been told why and the model ignores the
// amount.
bool TaxYearPage::save_prefilled(const core::TaxYearRow& row, const QString& typed,
                                 std::optional<double>& amount) {
    const QString title = tr("Προσυμπληρωμένο");
    // An emptied amount means the row is not checked yet.
    amount.reset();
    if (!typed.isEmpty()) {
        // The money fields' checked rule: "12.000" has three decimals and "12000,555" a third
        // cent, and both are refused rather than stored as 12,00 € or rounded.
        const core::AmountReading reading = core::read_amount(typed, core::NumberRule::Localized);
        // Tested before the general check so that too many decimals get their own message, as the
        // other one would not tell the user what to correct.
        if (!reading.amount && reading.problem == core::AmountProblem::TooManyDecimals) {
            m_dialogs.warning(this, title, tr("Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία."));
            return false;
        }
        amount = reading.amount;
        // Catches text that gave no amount, negative amounts and those over the limit. Zero passes
        // the sign test, so a typed 0 is not the same as an emptied cell.
        if (!amount || *amount < 0.0 || !core::amount_within_limit(*amount)) {
            m_dialogs.warning(this, title, tr("Το ποσό πρέπει να είναι θετικός αριθμός."));
            return false;
        }
    }
    try {
        // With an owner selected the amount is stored for that owner and contract; otherwise it is
        // stored for the contract as a whole. The two are saved by different calls, so a figure
        // typed in one view must not be expected to replace the one in the other.
        if (const std::optional<qint64> owner = m_model->form()->owner_id)
            core::save_owner_prefilled_amount(m_model->year()->year, row.contract_id, *owner,
                                              amount);
        else
            core::save_prefilled_amount(m_model->year()->year, row.contract_id, amount);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), error.message());
        return false;
    } catch (const std::exception& error) {
        m_dialogs.error(this, title, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// The three buttons share this path: Excel passes false and false, PDF true and false, and E411
// false and true, so the E411 list is written as a workbook. Nothing happens while another export
// is running or before a form has been loaded.
void TaxYearPage::export_file(bool pdf, bool e411) {
    const core::TaxYearForm* form = m_model->form();
    if (export_running() || !form)
        return;
    // The document is built from the form before the export starts and is shared as const, so the
    // export is handed a finished document and does not need the form, which the user may replace
    // by choosing another year.
    std::shared_ptr<const core::Document> shown;
    try {
        shown = std::make_shared<const core::Document>(e411 ? core::e411_document(*form)
                                                            : core::tax_year_form_document(*form));
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
        return;
    }
    // The suggested name: the title in the interface language, with the owner's name.
    const QString stem = e411 ? core::e411_file_stem(*form) : core::tax_year_form_file_stem(*form);
    run_export(this, m_dialogs,
               document_export(pdf ? tr("Εξαγωγή PDF") : tr("Εξαγωγή"), stem, shown, pdf));
}

void TaxYearPage::export_excel() {
    export_file(false, false);
}

void TaxYearPage::export_pdf() {
    export_file(true, false);
}

void TaxYearPage::export_e411() {
    export_file(false, true);
}

// Returns true when the page could be updated in place. False asks for a new page: the years could
// not be read or differ in number or order, the selected owner is gone, or the load failed.
bool TaxYearPage::refresh_page() {
    // The years offered follow the leases: another set of years builds the page again.
    QVector<int> years;
    try {
        years = core::tax_year_choices();
    } catch (const core::DbError&) {
        return false;
    }
    if (years.size() != m_year->count())
        return false;
    for (int i = 0; i < years.size(); ++i)
        if (m_year->itemData(i).toInt() != years.at(i))
            return false;
    // The owner chosen stays chosen while the file still has them.
    const std::optional<qint64> owner = chosen_owner();
    // Refilling selects all owners again, which is why the chosen id was read on the line before.
    fill_owners();
    if (owner) {
        const int index = m_owner->findData(*owner);
        if (index < 0)
            return false;
        // Blocked so that restoring the owner does not load the year; the single load at the end
        // does it with both combos settled.
        const QSignalBlocker quiet(m_owner);
        m_owner->setCurrentIndex(index);
    }
    return load_year(chosen_year());
}

// The page is returned even if this first load fails; load_year has then shown the error, and the
// table stays empty until a year is loaded.
QWidget* show_tax_year(QWidget* content_area, const PageContext& context) {
    auto* page = new TaxYearPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_year(page->chosen_year());
    return page;
}

} // namespace ui
