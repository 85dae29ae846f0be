/*
 * Shows what needs attention across the leases: unpaid rent, deposits to top up, ended contracts
 * that still owe, declarations to file, expiries and coming rent increases. refresh() reads the
 * figures into m_data and m_declarations, and build() then makes a whole new content widget from
 * them and swaps it for the old one. refresh_page() skips that work when a new reading equals the
 * figures held. For an increase picked in its table, a notice can be exported and mailed; the
 * path, title and contract of the last export are kept for the mailing.
 */
#include "screens/reminders/reminders_page.h"

#include "app/dialogs.h"
#include "app/theme.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/clock.h"
#include "core/mail/mail.h"
#include "core/oversight/notices.h"
#include "database/rent.h"
#include "screens/common/export_flow.h"
#include "screens/common/overview_widgets.h"
#include "screens/common/send_mail.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace ui {
namespace {

using namespace core::reminders;

// Gives the cards and tables one money format.
QString money(double value) {
    return core::format_money(value);
}

// Plain text is forced because a QLabel otherwise guesses the format, and a text containing tags
// would be rendered as markup. The caller's style comes last, so it can override the shared part.
QLabel* text_label(const QString& text, const QString& name, const QString& style) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet("font-family: 'Segoe UI'; background: transparent; border: none; " +
                         style);
    return label;
}

} // namespace

// Fixes the measurements once, so that the five cards of build_stats() look alike.
QFrame* create_stat_card(const QString& name, const QString& title, const QString& value,
                         const QString& subtitle, const QColor& accent) {
    return figure_card(name, title, value, subtitle, accent, {16, 13, 19, 4, 2});
}

// Makes a titled white card with a table in it. The name also gives the inner object names:
// "rent_card" yields "rent_card_title" and "rent_card_table". The table belongs to the card;
// `table` receives a pointer for filling it and may be null.
QFrame* create_table(const QString& name, const QString& title, const QVector<TableColumn>& columns,
                     int rows_high, const QVector<int>& sharing, ModelTable** table) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The "#name" selector keeps the border and background on this frame; a bare QFrame rule would
    // also reach the labels and the table inside, which are frames themselves.
    card->setStyleSheet(
        QString("QFrame#%1 { background: #ffffff; border: 1px solid #e2e8f0; }").arg(name));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(13, 14, 13, 13);
    layout->setSpacing(0);
    auto* caption =
        text_label(title, name + "_title", "font-size: 12pt; font-weight: bold; color: #0f172a;");
    caption->setContentsMargins(1, 0, 0, 0);
    layout->addWidget(caption);
    layout->addSpacing(8);
    auto* view = new ModelTable(columns, rows_high);
    view->setObjectName(name + "_table");
    // `sharing` holds zero-based column indexes: {1, 2} in the rent table means Ακίνητο and
    // Ενοικιαστής.
    share_width(view, sharing);
    layout->addWidget(view);
    if (table)
        *table = view;
    return card;
}

// Leaves the page with an empty layout. Content, and with it m_content, appears at the first
// successful refresh().
RemindersPage::RemindersPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName("reminders_page");
    // A QWidget subclass does not paint a style sheet background unless this attribute is set, so
    // the colour below depends on it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("QWidget#reminders_page { background: #f1f5f9; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Reads first and builds second, each with its own error dialog. On false the content on screen is
// still the earlier one, or none on a first load, as build() swaps at its very end.
bool RemindersPage::refresh() {
    try {
        m_data = load_data();
        m_declarations = core::lease_declarations_due(core::today());
    } catch (const std::exception& error) {
        m_context.dialogs.error(this, tr("Σφάλμα βάσης"),
                                tr("Δεν φορτώθηκαν οι υπενθυμίσεις.") + "\n\n" +
                                    QString::fromUtf8(error.what()));
        return false;
    }
    try {
        build();
    } catch (const std::exception& error) {
        m_context.dialogs.error(this, tr("Σφάλμα"), QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// Makes the sections from the figures already read and touches no database, so refresh() must have
// loaded them beforehand.
void RemindersPage::build() {
    // Built in place (hidden until it takes the old content's place below), so that its
    // widgets are styled once.
    auto* content = new QWidget(this);
    content->hide();
    content->setObjectName("reminders_content");
    // Sections are added to the layout returned here, inside the scroll page, and not to `content`
    // itself.
    QVBoxLayout* layout = build_scroll_page(content);
    layout->addWidget(build_header());
    layout->addWidget(build_stats());

    const QColor red_bg = colors::red_bg;
    const QColor yellow_bg = colors::yellow_bg;

    // Filled by create_table() through its last argument. ColumnKind::ProgramText marks the
    // columns with the program's own wording, here the status; the other columns are UserData.
    ModelTable* rent_table = nullptr;
    QFrame* rent = create_table("rent_card", tr("Ανεξόφλητα και μερικώς πληρωμένα μισθώματα"),
                                {{"Μήνας", 80, ColumnKind::UserData},
                                 {"Ακίνητο", 210, ColumnKind::UserData},
                                 {"Ενοικιαστής", 190, ColumnKind::UserData},
                                 {"Χρέωση", 95, ColumnKind::UserData},
                                 {"Πληρωμένο", 95, ColumnKind::UserData},
                                 {"Υπόλοιπο", 95, ColumnKind::UserData},
                                 {"Κατάσταση", 90, ColumnKind::ProgramText}},
                                9, {1, 2}, &rent_table);
    {
        // Thousands of open months on a large portfolio: each row is written when shown. The
        // table keeps its own copy, as the page's figures are replaced at a refresh.
        const auto items = std::make_shared<const std::vector<RentItem>>(m_data.rent_items);
        // Passes a row count and two functions, one for a cell's text and one for a row's colour.
        // Both hold `items` through a shared pointer, so the data lives as long as the table may
        // ask for it.
        rent_table->set_rows(
            int(items->size()),
            [items](int row, int column) -> QString {
                // A row outside the data, such as -1, gives an empty text instead of reading past
                // the vector.
                if (row < 0 || size_t(row) >= items->size())
                    return QString();
                const RentItem& item = (*items)[size_t(row)];
                // The case numbers follow the order of the column list above; moving a column
                // there means renumbering here.
                switch (column) {
                case 0:
                    return item.month;
                case 1:
                    return item.property;
                case 2:
                    return item.tenant;
                case 3:
                    return money(item.expected);
                case 4:
                    return money(item.paid);
                case 5:
                    return money(item.balance);
                case 6:
                    return item.status;
                default:
                    return QString();
                }
            },
            [items, red_bg, yellow_bg](int row) {
                // The default QColor is an invalid one, meaning no colour of its own for a row
                // outside the data.
                if (row < 0 || size_t(row) >= items->size())
                    return QColor();
                // Yellow for a month paid in part, red for one with nothing paid towards it.
                return (*items)[size_t(row)].partial ? yellow_bg : red_bg;
            });
    }
    std::vector<TableRow> rows;

    ModelTable* deposit_table = nullptr;
    QFrame* deposit = create_table("deposit_card", tr("Εκκρεμείς συμπληρώσεις εγγύησης"),
                                   {{"Ακίνητο", 240, ColumnKind::UserData},
                                    {"Ενοικιαστής", 220, ColumnKind::UserData},
                                    {"Απαιτούμενη", 120, ColumnKind::UserData},
                                    {"Καταβληθείσα", 120, ColumnKind::UserData},
                                    {"Διαφορά", 120, ColumnKind::UserData}},
                                   6, {0, 1}, &deposit_table);
    rows.clear();
    // A top-up still owed is shown in yellow throughout; the difference comes from the item and is
    // not worked out here.
    for (const DepositItem& item : m_data.deposit_items)
        rows.push_back({{item.property, item.tenant, money(item.required), money(item.paid),
                         money(item.difference)},
                        yellow_bg});
    deposit_table->set_rows(std::move(rows));

    ModelTable* ended_table = nullptr;
    QFrame* ended = create_table("ended_card", tr("Ληγμένα συμφωνητικά με οφειλή"),
                                 {{"Συμφωνητικό", 240, ColumnKind::UserData},
                                  {"Ενοικιαστής", 200, ColumnKind::UserData},
                                  {"Λήξη", 95, ColumnKind::UserData},
                                  {"Ληξιπρόθεσμη οφειλή", 110, ColumnKind::UserData},
                                  {"Εγγύηση που κρατείται", 120, ColumnKind::UserData},
                                  {"Καθαρό μετά την εγγύηση", 120, ColumnKind::UserData}},
                                 6, {0, 1}, &ended_table);
    // The vector was moved into the previous table, which leaves it valid but with unspecified
    // content, so it has to be cleared before it is filled again.
    rows.clear();
    // Red when money is still owed after the deposit is counted, yellow otherwise. The test is
    // made in whole cents so that a rounding remainder does not decide the colour: a net of 0.50
    // is 50 cents and red, a net of 0 is yellow.
    for (const EndedItem& item : m_data.ended_items)
        rows.push_back({{QString("#%1 - %2").arg(item.contract_id).arg(item.property), item.tenant,
                         core::date_text(item.end), money(item.arrears), money(item.deposit_held),
                         money(item.net)},
                        core::to_cents(item.net) > 0 ? red_bg : yellow_bg});
    ended_table->set_rows(std::move(rows));

    ModelTable* declaration_table = nullptr;
    QFrame* declaration =
        create_table("declaration_card", tr("Δηλώσεις μίσθωσης προς υποβολή"),
                     {{"Προθεσμία", 100, ColumnKind::UserData},
                      {"Αφορά", 130, ColumnKind::ProgramText},
                      {"Ημερομηνία", 100, ColumnKind::UserData},
                      {"Ακίνητο", 180, ColumnKind::UserData},
                      {"Ενοικιαστής", 180, ColumnKind::UserData}},
                     6, {3, 4}, &declaration_table);
    rows.clear();
    // Built from m_declarations, which is read separately from m_data; red marks an overdue filing
    // and yellow one still to come.
    for (const core::DeclarationDue& item : m_declarations) {
        // Whatever is neither Start nor Increase is labelled as the end of the lease, so a new
        // kind of event would need its own branch here.
        const char* event = item.event == core::DeclarationDue::Event::Start ? "Έναρξη μίσθωσης"
                            : item.event == core::DeclarationDue::Event::Increase
                                ? "Αναπροσαρμογή μισθώματος"
                                : "Λήξη μίσθωσης";
        rows.push_back({{core::date_text(item.due), QString::fromUtf8(event),
                         core::date_text(item.event_date), item.property_code, item.tenant},
                        item.overdue ? red_bg : yellow_bg});
    }
    declaration_table->set_rows(std::move(rows));

    ModelTable* expiry_table = nullptr;
    QFrame* expiry = create_table("expiry_card", tr("Λήξεις συμφωνητικών"),
                                  {{"Ημερομηνία", 100, ColumnKind::UserData},
                                   {"Ημέρες", 65, ColumnKind::UserData},
                                   {"Ακίνητο", 180, ColumnKind::UserData},
                                   {"Ενοικιαστής", 170, ColumnKind::UserData}},
                                  6, {2, 3}, &expiry_table);
    rows.clear();
    // Expiries carry no urgency by colour; the second column gives the days as a plain number.
    for (const ExpiryItem& item : m_data.expiry_items)
        rows.push_back(
            {{core::date_text(item.date), QString::number(item.days), item.property, item.tenant},
             colors::blue_bg});
    expiry_table->set_rows(std::move(rows));

    ModelTable* increase_table = nullptr;
    QFrame* increase = create_table("increase_card", tr("Επόμενες αναπροσαρμογές"),
                                    {{"Ημερομηνία", 100, ColumnKind::UserData},
                                     {"Αύξηση", 90, ColumnKind::UserData},
                                     {"Ακίνητο", 180, ColumnKind::UserData},
                                     {"Ενοικιαστής", 170, ColumnKind::UserData}},
                                    6, {2, 3}, &increase_table);
    rows.clear();
    // Rows go in with the order of m_data.increase_items, because chosen_increase() uses the
    // table's row number as an index into that vector.
    for (const IncreaseItem& item : m_data.increase_items)
        rows.push_back({{core::date_text(item.date), item.value, item.property, item.tenant},
                        colors::green_bg});
    increase_table->set_rows(std::move(rows));
    // Kept for chosen_increase(). It must be set again at each build, since the previous table is
    // destroyed along with the old content.
    m_increase_table = increase_table;
    {
        // The notice of the increase chosen in the table, and its sending by e-mail.
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 8, 0, 0);
        auto* notice = solid_button(tr("Ειδοποίηση αύξησης"), "increase_notice_button",
                                    colors::green, colors::green_dark, 9, 10, 5);
        auto* send = solid_button(tr("Αποστολή με e-mail"), "increase_send_button", colors::blue,
                                  colors::blue_dark, 9, 10, 5);
        // The lambda drops both the button's checked flag and the path returned; `this` as context
        // ends the connection when the page goes.
        connect(notice, &QPushButton::clicked, this, [this] { export_increase_notice(); });
        connect(send, &QPushButton::clicked, this, [this] { send_increase_notice(); });
        buttons->addWidget(notice);
        buttons->addWidget(send);
        buttons->addStretch(1);
        // The cast holds because create_table() gives its card a QVBoxLayout; a different layout
        // there would break this line.
        static_cast<QVBoxLayout*>(increase->layout())->addLayout(buttons);
    }

    QWidget* const panel = layout->parentWidget();
    // Puts a card in a holder that supplies the outer margins, so the card's border does not run
    // to the page's edge.
    auto wrap = [panel](QWidget* card, const QMargins& margins) {
        auto* holder = new QWidget(panel);
        auto* holder_layout = new QVBoxLayout(holder);
        holder_layout->setContentsMargins(margins);
        holder_layout->addWidget(card);
        return holder;
    };
    layout->addWidget(wrap(rent, QMargins(30, 0, 30, 12)));
    layout->addWidget(wrap(deposit, QMargins(30, 0, 30, 12)));
    layout->addWidget(wrap(ended, QMargins(30, 0, 30, 12)));
    layout->addWidget(wrap(declaration, QMargins(30, 0, 30, 12)));
    auto* pair = new QWidget(panel);
    auto* pair_layout = new QHBoxLayout(pair);
    pair_layout->setContentsMargins(30, 0, 30, 24);
    pair_layout->setSpacing(14);
    // With the Ignored policy the cards' own width hints do not count, and equal stretch then
    // splits the row in half however wide each table would like to be.
    for (QFrame* card : {expiry, increase}) {
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pair_layout->addWidget(card, 1);
    }
    layout->addWidget(pair);
    layout->addStretch(1);

    // The new page replaces the old one only now that it is complete.
    if (m_content) {
        // Taken out of the layout and hidden at once, as the deletion comes later and both
        // contents would otherwise show together for a moment.
        this->layout()->removeWidget(m_content);
        m_content->hide();
        // Deleted later and not on the spot: the refresh may come from the button inside this very
        // content, whose click is still being handled.
        m_content->deleteLater();
    }
    m_content = content;
    this->layout()->addWidget(content);
    // Needed because the widget was hidden explicitly above, and such a widget does not appear
    // just by joining a visible layout.
    content->show();
}

// Part of the replaceable content, so the title and the refresh button are made anew at each
// build.
QWidget* RemindersPage::build_header() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(30, 24, 30, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(text_label(tr("Υπενθυμίσεις"), "page_title",
                                "font-size: 25pt; font-weight: bold; color: #0f172a;"));
    texts->addWidget(text_label(tr("Ανεξόφλητα μισθώματα, συμπληρώσεις εγγύησης, λήξεις και "
                                   "επόμενες αναπροσαρμογές."),
                                "page_subtitle", "font-size: 11pt; color: #64748b;"));
    row->addLayout(texts, 1);
    auto* refresh_button =
        solid_button(tr("Ανανέωση"), "refresh_button", colors::blue, colors::blue_dark, 9, 15, 8);
    // The result is not needed here, as refresh() has already shown any error.
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
    row->addWidget(refresh_button, 0, Qt::AlignVCenter);
    return header;
}

// Reads m_data alone; the totals come ready from the loading, and the counts are the sizes of the
// same vectors that fill the tables.
QWidget* RemindersPage::build_stats() {
    // Five to a row where they fit; on a narrower page they wrap rather than cut a figure.
    auto* box = new CardFlow(5);
    box->setObjectName("reminder_stats");
    QGridLayout* row = box->grid();
    row->setContentsMargins(30, 0, 30, 14);
    row->setSpacing(14);
    // The deposit and ended cards choose the singular for exactly one: 1 gives "1 συμφωνητικό",
    // while 0 and 3 give "0 συμφωνητικά" and "3 συμφωνητικά". The number is put in before
    // tr_text() sees the sentence, so what is translated is the finished text.
    QFrame* cards[] = {
        create_stat_card("rent_stat", tr("Υπόλοιπο μισθωμάτων"), money(m_data.rent_total),
                         tr("Ενεργές μισθώσεις · %1 μήνες")
                             .arg(core::shown_number(double(m_data.rent_items.size()), 0)),
                         colors::red),
        create_stat_card("deposit_stat", tr("Συμπλήρωση εγγυήσεων"), money(m_data.deposit_total),
                         core::tr_text((m_data.deposit_items.size() == 1
                                            ? QString("%1 συμφωνητικό")
                                            : QString("%1 συμφωνητικά"))
                                           .arg(m_data.deposit_items.size())),
                         colors::orange),
        create_stat_card(
            "ended_stat", tr("Οφειλές ληγμένων"), money(m_data.ended_total),
            core::tr_text((m_data.ended_items.size() == 1 ? QString("%1 ληγμένο συμφωνητικό")
                                                          : QString("%1 ληγμένα συμφωνητικά"))
                              .arg(m_data.ended_items.size())),
            colors::red),
        create_stat_card("expiry_stat", tr("Λήξεις 60 ημερών"),
                         core::shown_number(double(m_data.expiry_items.size()), 0),
                         tr("Συμφωνητικά που λήγουν σύντομα"), colors::blue),
        create_stat_card("increase_stat", tr("Αυξήσεις 90 ημερών"),
                         core::shown_number(double(m_data.increase_items.size()), 0),
                         tr("Προγραμματισμένες αναπροσαρμογές"), colors::green),
    };
    for (QFrame* card : cards) {
        // Lets the flow set the widths; otherwise a long figure or caption would make its card
        // wider than its neighbours.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box->add_card(card);
    }
    return box;
}

// Finds the increase to act on, or tells the user why there is none and returns null. The pointer
// leads into m_data and is good only until the figures are next loaded.
const IncreaseItem* RemindersPage::chosen_increase() {
    const QString title = tr("Ειδοποίηση αύξησης");
    // An empty list gets its own message, since asking the user to select a row would make no
    // sense there.
    if (m_data.increase_items.empty()) {
        m_context.dialogs.information(this, title,
                                      tr("Δεν υπάρχουν προγραμματισμένες "
                                         "αναπροσαρμογές."));
        return nullptr;
    }
    // The row is -1 when nothing is selected or no table has been built yet. A single increase is
    // then taken without a selection, while with three of them the user is asked to pick one.
    int row = m_increase_table ? m_increase_table->currentIndex().row() : -1;
    if (row < 0 && m_data.increase_items.size() == 1)
        row = 0;
    // Covers a missing selection and also a row beyond the vector, before the index is used.
    if (row < 0 || row >= int(m_data.increase_items.size())) {
        m_context.dialogs.warning(this, title, tr("Επίλεξε πρώτα μια αναπροσαρμογή."));
        return nullptr;
    }
    return &m_data.increase_items[size_t(row)];
}

// Writes the notice for the chosen increase and returns its path, or an empty string when nothing
// was chosen, another export is under way, the figures could not be read or no file came of it.
QString RemindersPage::export_increase_notice() {
    const IncreaseItem* item = chosen_increase();
    if (!item)
        return QString();
    const QString action = tr("Ειδοποίηση αύξησης");
    // Tested before the document is prepared, so no reading is done for an export that could not
    // start.
    if (export_running())
        return QString();
    // A shared pointer to a const document, so the export can hold the document without copying it
    // or being able to change it.
    std::shared_ptr<const core::Document> document;
    QString file_title;
    try {
        // The increase is looked up by contract and date; the texts shown in the table row are not
        // used for the notice.
        const core::RentIncrease increase = core::rent_increase(item->contract_id, item->date);
        document = std::make_shared<const core::Document>(
            core::rent_increase_notice(increase, core::today()));
        file_title = core::rent_increase_notice_title(increase);
    } catch (const std::exception& error) {
        m_context.dialogs.error(this, action, QString::fromUtf8(error.what()));
        return QString();
    }
    // Comes back empty when no file was written. That empties m_last_notice too, which
    // send_increase_notice() reads as nothing to send.
    const std::optional<QString> written =
        run_export(this, m_context.dialogs, document_export(action, file_title, document, true));
    m_last_notice = written.value_or(QString());
    m_last_notice_title = file_title;
    m_last_notice_contract = item->contract_id;
    return m_last_notice;
}

// Mails a notice to the tenant of the chosen increase, exporting one first when none is at hand. A
// notice deleted from disk since its export counts as not at hand.
void RemindersPage::send_increase_notice() {
    const IncreaseItem* item = chosen_increase();
    if (!item)
        return;
    // The notice of this increase made here last, or a new one.
    if (m_last_notice.isEmpty() || m_last_notice_contract != item->contract_id ||
        !QFileInfo::exists(m_last_notice))
        export_increase_notice();
    // Reached with an empty path when the export above ran without producing a file; the error or
    // cancellation has had its turn, so the method ends quietly.
    if (m_last_notice.isEmpty())
        return;
    qint64 tenant = 0;
    try {
        // The mail flow needs the tenant's id, which is looked up from the contract; a failure
        // stops the sending before it starts.
        tenant = core::contract_tenant_id(item->contract_id);
    } catch (const std::exception& error) {
        m_context.dialogs.error(this, tr("Σφάλμα βάσης"), QString::fromUtf8(error.what()));
        return;
    }
    send_document_by_mail(this, m_context.dialogs, tenant, m_last_notice, m_last_notice_title);
}

// Avoids a rebuild when nothing changed, which keeps the scroll position and the selected increase
// as the user left them.
bool RemindersPage::refresh_page() {
    // The same figures leave the page as it shows them; other figures make its content anew,
    // and a failure builds the whole page again rather than leave the earlier figures shown.
    try {
        // The declarations are read only when the other figures match, since one difference is
        // enough to rebuild. They are compared as of today, so a filing that falls due overnight
        // also counts as a change.
        if (load_data() == m_data && core::lease_declarations_due(core::today()) == m_declarations)
            return true;
    } catch (const std::exception&) {
        // Said by the reading below.
    }
    // Reads everything a second time instead of reusing the comparison's data, so that loading and
    // its error dialog stay in one place.
    return refresh();
}

// The page is mounted while still empty and filled afterwards. It is returned even when the first
// load fails; the user then sees the error dialog and a page without content.
QWidget* show_reminders(QWidget* content_area, const PageContext& context) {
    auto* page = new RemindersPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->refresh();
    return page;
}

} // namespace ui
