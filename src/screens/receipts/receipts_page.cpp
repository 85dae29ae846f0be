/*
 * Turns a contract, a description, an amount and a date into a PDF receipt, and lists the payment
 * receipts already issued so that one can be opened or mailed. The widgets are made once in
 * build(); load_contracts() and load_issued_receipts() fill the two lists when the page is shown
 * and again at a refresh. generate_receipt() takes a contract id from the chooser, reads that
 * contract's parties from the database, checks the fields and hands a SimpleReceipt to core. Rows
 * of the issued list and elements of m_issued_receipts share one order, and selected_receipt()
 * depends on it.
 */
#include "screens/receipts/receipts_page.h"

#include "app/dialogs.h"
#include "app/platform/desktop.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/receipts.h"
#include "core/locale/amount_words.h"
#include "core/locale/currency.h"
#include "core/mail/mail.h"
#include "database/db.h"
#include "screens/common/date_entry.h"
#include "screens/common/page_kit.h"
#include "screens/common/record_chooser.h"
#include "screens/common/send_mail.h"
#include "screens/page.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

// The parsing is left to id_after_hash, so this rule for "#" numbers has one implementation and an
// empty optional passes straight through to the caller.
std::optional<qint64> resolve_contract_id(const QString& text) {
    return id_after_hash(text);
}

// Makes the widgets without filling the lists; load_contracts() and load_issued_receipts() have to
// run before there is anything to choose.
ReceiptsPage::ReceiptsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs) {
    setObjectName("receipts_page");
    build();
}

// Lays out two cards in a scroll area, the receipt form above and the issued receipts below. It
// must run once, and before any other method, because those use the widget pointers set here
// without a null check.
void ReceiptsPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setObjectName("receipts_content");
    outer->addWidget(page_scroll_area(content));

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(styled_label(tr("Αποδείξεις"), 20, true, page_colors::title, "page_title"));
    layout->addSpacing(4);
    QLabel* subtitle = styled_label(
        tr("Δημιουργία απλής απόδειξης (π.χ. αναδρομή ρεύματος/κοινοχρήστων) με τα στοιχεία "
           "ενοικιαστή και ιδιοκτήτη συμπληρωμένα αυτόματα."),
        10, false, page_colors::muted, "page_subtitle");
    subtitle->setWordWrap(true);
    subtitle->setMaximumWidth(700);
    subtitle->setAlignment(Qt::AlignLeft);
    layout->addWidget(subtitle);
    layout->addSpacing(16);

    QFrame* card = card_frame("receipt_card");
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(0, 0, 0, 24);
    card_layout->setSpacing(0);
    auto* form = new QGridLayout;
    form->setContentsMargins(24, 22, 24, 22);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    // Column 1, the fields, takes the spare width, while the captions in column 0 stay as wide as
    // their text.
    form->setColumnStretch(1, 1);
    const auto caption = [](const QString& text) {
        return styled_label(text, 10, true, page_colors::text);
    };

    // Chosen by typing part of its number, property or tenant: one list of labels, however
    // many contracts.
    m_contract = new RecordChooser;
    m_contract->setObjectName("contract_chooser");
    m_contract->line_edit()->setObjectName("contract_edit");
    m_contract->line_edit()->setPlaceholderText(tr("Αναζήτηση με αριθμό, ακίνητο ή ενοικιαστή"));
    // Room for about 60 average characters of a label, plus 30 pixels for the frame and arrow;
    // derived from the font so that it follows the text size.
    m_contract->setMinimumWidth(m_contract->fontMetrics().averageCharWidth() * 60 + 30);
    form->addWidget(caption(tr("Συμφωνητικό")), 0, 0);
    form->addWidget(m_contract, 0, 1);

    m_description = new QLineEdit;
    m_description->setObjectName("description_edit");
    m_description->setMinimumWidth(m_description->fontMetrics().averageCharWidth() * 50 + 16);
    form->addWidget(caption(tr("Περιγραφή")), 1, 0);
    form->addWidget(m_description, 1, 1);

    // The symbol is read once, while the page is built. refresh_page() does not touch this
    // caption, so a currency changed later shows when the page is next made.
    QString symbol = QStringLiteral("€");
    try {
        symbol = core::get_currency_symbol();
    } catch (const core::DbError&) {
        // The euro stands in while the setting cannot be read.
    }
    m_amount_label = caption(tr("Ποσό") + " (" + symbol + ")");
    m_amount_label->setObjectName("amount_label");
    m_amount = new QLineEdit;
    m_amount->setObjectName("amount_edit");
    set_width_chars(m_amount, 20);
    form->addWidget(m_amount_label, 2, 0);
    form->addWidget(m_amount, 2, 1, Qt::AlignLeft);

    m_date = new DateEntry;
    m_date->setObjectName("date_entry");
    m_date->line_edit()->setObjectName("date_edit");
    m_date->set_width_chars(15);
    // Starts with today's date, which the user may overwrite; generate_receipt() later takes the
    // text just as it stands.
    m_date->setText(core::date_text(core::today()));
    form->addWidget(caption(tr("Ημερομηνία")), 3, 0);
    form->addWidget(m_date, 3, 1, Qt::AlignLeft);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName("notes_edit");
    // Without this the Tab key would type a tab character into the notes instead of moving on to
    // the next widget.
    m_notes->setTabChangesFocus(true);
    // Three text lines high plus 14 pixels for the frame and margins: with a line spacing of 16
    // that is 3 * 16 + 14 = 62.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
    m_notes->setMinimumWidth(m_notes->fontMetrics().averageCharWidth() * 50 + 16);
    form->addWidget(caption(tr("Παρατηρήσεις")), 4, 0, Qt::AlignTop);
    form->addWidget(m_notes, 4, 1);
    card_layout->addLayout(form);
    // The fields' font is set on them alone: a style sheet over the whole page would restyle
    // every widget in it.
    QFont field_font(font_family());
    field_font.setPointSize(10);
    for (QWidget* field : std::initializer_list<QWidget*>{m_contract->line_edit(), m_description,
                                                          m_amount, m_date->line_edit(), m_notes})
        field->setFont(field_font);

    // Empty until a receipt has been written; generate_receipt() then puts the file's path here.
    m_status = styled_label(QString(), 9, false, page_colors::muted, "status_label");
    m_status->setWordWrap(true);
    m_status->setMaximumWidth(700);
    m_status->setAlignment(Qt::AlignLeft);
    // Lets the user select the path with the mouse and copy it.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setContentsMargins(24, 0, 0, 0);
    card_layout->addWidget(m_status);
    card_layout->addSpacing(8);

    QPushButton* generate =
        coloured_button(tr("Δημιουργία & Εκτύπωση Απόδειξης (PDF)"), page_colors::blue,
                        page_colors::blue_dark, 10, true, "generate_button", 18, 10);
    // "&&": a lone "&" would mark a keyboard shortcut instead of showing.
    generate->setText(generate->text().replace("&", "&&"));
    connect(generate, &QPushButton::clicked, this, &ReceiptsPage::generate_receipt);
    auto* button_row = new QHBoxLayout;
    button_row->setContentsMargins(24, 0, 24, 0);
    button_row->addWidget(generate);
    // The stretch takes the rest of the row, so the button keeps its own width at the left.
    button_row->addStretch(1);
    card_layout->addLayout(button_row);

    auto* card_row = new QHBoxLayout;
    card_row->setContentsMargins(0, 0, 0, 0);
    card_row->addWidget(card);
    layout->addLayout(card_row);

    // The payment receipts issued from the payments page, newest first.
    layout->addSpacing(16);
    QFrame* issued = card_frame("issued_receipts_card");
    auto* issued_layout = new QVBoxLayout(issued);
    issued_layout->setContentsMargins(24, 18, 24, 18);
    issued_layout->setSpacing(8);
    issued_layout->addWidget(
        styled_label(tr("Αποδείξεις πληρωμής που εκδόθηκαν"), 11, true, page_colors::title));
    m_issued = new QListWidget;
    m_issued->setObjectName("issued_receipts_list");
    // Tall enough for about six rows even when few or no receipts have been issued.
    m_issued->setMinimumHeight(m_issued->fontMetrics().lineSpacing() * 6 + 12);
    issued_layout->addWidget(m_issued);
    QPushButton* open = coloured_button(tr("Άνοιγμα"), page_colors::blue, page_colors::blue_dark, 9,
                                        true, "open_receipt_button");
    QPushButton* send = coloured_button(tr("Αποστολή με e-mail"), page_colors::green,
                                        page_colors::green_dark, 9, true, "send_receipt_button");
    connect(open, &QPushButton::clicked, this, &ReceiptsPage::open_issued_receipt);
    connect(send, &QPushButton::clicked, this, &ReceiptsPage::send_issued_receipt);
    auto* issued_buttons = new QHBoxLayout;
    issued_buttons->addWidget(open);
    issued_buttons->addWidget(send);
    issued_buttons->addStretch(1);
    issued_layout->addLayout(issued_buttons);
    auto* issued_row = new QHBoxLayout;
    issued_row->addWidget(issued);
    layout->addLayout(issued_row);
    // Spare height goes below the cards instead of being spread between them.
    layout->addStretch(1);
}

// Empties the widget and the vector together before reading, so after a failed read both are empty
// and no row is left pointing at a receipt that is gone.
void ReceiptsPage::load_issued_receipts() {
    m_issued->clear();
    m_issued_receipts.clear();
    try {
        m_issued_receipts = core::issued_payment_receipts();
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Σφάλμα βάσης δεδομένων"), QString::fromUtf8(error.what()));
        return;
    }
    for (const core::IssuedReceipt& receipt : m_issued_receipts) {
        QStringList parts{receipt.number, receipt.issued_at};
        // A payment_id of 0 marks a receipt whose payment was deleted, so tenant, month and amount
        // are not shown. The row then reads "number · issued_at · η πληρωμή διαγράφηκε" in place
        // of the usual five parts.
        if (receipt.payment_id == 0)
            parts << tr("η πληρωμή διαγράφηκε");
        else
            parts << receipt.tenant << receipt.month << core::greek_money(receipt.amount);
        // One item per receipt, in vector order. Sorting or filtering the widget alone would make
        // selected_receipt() return the wrong receipt.
        m_issued->addItem(parts.join(QStringLiteral(" · ")));
    }
}

// Maps the current row to its receipt, or warns and returns null. The pointer leads into
// m_issued_receipts and is good only until load_issued_receipts() next clears that vector, so
// callers must not keep it.
const core::IssuedReceipt* ReceiptsPage::selected_receipt() {
    const int row = m_issued->currentRow();
    // currentRow() is -1 when nothing is chosen, as after the list was cleared; the upper bound
    // guards the vector access below.
    if (row < 0 || row >= int(m_issued_receipts.size())) {
        m_dialogs.warning(this, tr("Αποδείξεις"), tr("Επίλεξε πρώτα μια απόδειξη."));
        return nullptr;
    }
    return &m_issued_receipts[size_t(row)];
}

// Opens by one of two routes: with a payment, core supplies the PDF from the payment's id; without
// one, there is no payment to build from and the stored file name in the receipts folder is all
// that remains.
void ReceiptsPage::open_issued_receipt() {
    const core::IssuedReceipt* receipt = selected_receipt();
    if (!receipt)
        return;
    QString path;
    try {
        // A receipt whose file went is made again, with its own number.
        path = receipt->payment_id ? core::build_payment_receipt_pdf(receipt->payment_id)
                                   : QDir(core::get_receipts_folder()).filePath(receipt->file_name);
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Αποδείξεις"), QString::fromUtf8(error.what()));
        return;
    }
    // The path is named in the message, in the platform's own separators, so that the user can
    // look for the file by hand.
    if (!open_document(m_dialogs, path))
        m_dialogs.error(this, tr("Αποδείξεις"),
                        tr("Δεν ήταν δυνατό να ανοίξει το αρχείο:") + "\n" +
                            QDir::toNativeSeparators(path));
}

// Unlike opening, sending needs the payment itself, because both the PDF and the tenant's id are
// looked up through payment_id.
void ReceiptsPage::send_issued_receipt() {
    const core::IssuedReceipt* receipt = selected_receipt();
    if (!receipt)
        return;
    // Stops here for a deleted payment, before a lookup is made with id 0.
    if (!receipt->payment_id) {
        m_dialogs.warning(this, tr("Αποστολή με e-mail"), tr("η πληρωμή διαγράφηκε"));
        return;
    }
    QString path;
    qint64 tenant = 0;
    // Both lookups finish before the send flow starts, so a failure in either one shows an error
    // and no mail is begun.
    try {
        path = core::build_payment_receipt_pdf(receipt->payment_id);
        tenant = core::get_payment_receipt_data(receipt->payment_id).tenant_id;
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Αποδείξεις"), QString::fromUtf8(error.what()));
        return;
    }
    send_document_by_mail(this, m_dialogs, tenant, path,
                          tr("Απόδειξη πληρωμής") + QStringLiteral(" ") + receipt->number);
}

namespace {

// The contract's property label and tenant name as the database computes them, so that a
// list of thousands of contracts costs one text per contract: "{code} - {address}" stripped
// of blanks and hyphens at both ends, and "{full name}" or "{full name} - {company}" when
// the company is not blank (white space of every kind counting as blank).
struct PartyColumns {
    // Both members hold SQL expressions, not values; they are pasted into a SELECT that names the
    // properties table p and the tenants table t.
    QString property;
    QString tenant;
};

// Builds the two expressions. With has_company false an empty literal replaces the column, so the
// CASE falls to the plain name and a database without company_name can still be queried.
PartyColumns party_columns(bool has_company) {
    const QString company =
        has_company ? QStringLiteral("COALESCE(t.company_name, '')") : QStringLiteral("''");
    // Character codes handed to SQLite's trim(), which by default strips only the ordinary space
    // (32). With tab, no-break space (160) and the other blanks listed, a company made up of them
    // counts as empty.
    const QString blanks = QStringLiteral(
        "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, "
        "8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)");
    // The second argument of trim is a set of characters, so both blanks and hyphens go from the
    // ends. Code "A1" with no address gives "A1 - " and then "A1"; an address "Main 5" with no
    // code gives "Main 5".
    return {QStringLiteral("trim(COALESCE(p.code, '') || ' - ' || COALESCE(p.address, ''), ' -')"),
            QStringLiteral("CASE WHEN trim(%1, %2) = '' THEN COALESCE(t.full_name, '') "
                           "ELSE COALESCE(t.full_name, '') || ' - ' || %1 END")
                .arg(company, blanks)};
}

// Shared by the list and the single lookup, so both see the same contracts. The joins are inner: a
// contract whose property or tenant row is missing is neither listed nor found.
const char* const CONTRACT_PARTIES = "FROM contracts c JOIN properties p ON p.id = c.property_id "
                                     "JOIN tenants t ON t.id = c.tenant_id";

} // namespace

// Fills the chooser and m_contract_choices from one query, newest id first. A typical label is
// "#12 | A1 - Main 5 | Name".
void ReceiptsPage::load_contracts() {
    m_contract_choices.clear();
    QVector<ChoosableRecord> records;
    try {
        core::Connection connection = core::get_connection();
        // The column is tested for first, because a query naming a column that does not exist
        // would fail as a whole.
        const PartyColumns columns =
            party_columns(core::column_exists(connection, "tenants", "company_name"));
        // Only the identifier and the label: "#{id} | {property} | {tenant}".
        core::Statement statement(
            connection,
            QStringLiteral("SELECT c.id, '#' || c.id || ' | ' || %1 || ' | ' || %2 "
                           "%3 ORDER BY c.id DESC")
                .arg(columns.property, columns.tenant, QString::fromLatin1(CONTRACT_PARTIES)));
        // Both lists grow in step, so position n means the same contract in each.
        while (statement.step()) {
            records.append({statement.integer(0), statement.text(1)});
            m_contract_choices << records.back().label;
        }
    } catch (const core::DbError& error) {
        // The page stays usable with an empty contract list.
        m_contract_choices.clear();
        // An error can come after some rows were read; those are dropped from both lists so that a
        // partial list is not taken for the full one.
        records.clear();
        m_dialogs.error(this, tr("Σφάλμα βάσης"),
                        tr("Δεν ήταν δυνατή η φόρτωση των συμφωνητικών.") + "\n\n" +
                            error.message());
    }
    // Runs after a failure too, which replaces the chooser's earlier records with the empty list.
    m_contract->set_records(records);
}

std::optional<QPair<QString, QString>> ReceiptsPage::contract_parties(qint64 contract_id) {
    core::Connection connection = core::get_connection();
    const PartyColumns columns =
        party_columns(core::column_exists(connection, "tenants", "company_name"));
    // Tenant comes first and property second, the reverse of the label in load_contracts().
    // generate_receipt() unpacks the pair in this order, and as both are strings the compiler
    // would not notice a swap.
    core::Statement statement(connection, QStringLiteral("SELECT %1, %2 %3 WHERE c.id = ?")
                                              .arg(columns.tenant, columns.property,
                                                   QString::fromLatin1(CONTRACT_PARTIES)));
    statement.bind(1, contract_id);
    if (!statement.step())
        return std::nullopt;
    return QPair<QString, QString>(statement.text(0), statement.text(1));
}

// Shows the message first and then moves the focus, so the user lands in the field to correct; a
// null focus leaves it where it was.
void ReceiptsPage::warn(const QString& text, QWidget* focus) {
    m_dialogs.warning(this, tr("Αποδείξεις"), text);
    if (focus)
        focus_field(focus);
}

// Checks contract, description and amount in that order and stops at the first that fails, so one
// message appears at a time and no PDF is begun from an incomplete form.
void ReceiptsPage::generate_receipt() {
    // The contract's tenant and property as they stand now; a contract removed since it was
    // listed is no choice.
    const std::optional<qint64> contract_id = m_contract->current_id();
    std::optional<QPair<QString, QString>> parties;
    if (contract_id) {
        try {
            parties = contract_parties(*contract_id);
        } catch (const core::DbError& error) {
            m_dialogs.error(this, tr("Σφάλμα βάσης"),
                            tr("Δεν ήταν δυνατή η φόρτωση των συμφωνητικών.") + "\n\n" +
                                error.message());
            return;
        }
    }
    // Reached with no contract chosen as well as with one deleted meanwhile; both are answered as
    // a missing choice.
    if (!parties) {
        warn(tr("Επίλεξε συμφωνητικό."), m_contract);
        return;
    }
    // Trimmed before the test, so a description of spaces alone counts as empty.
    const QString description = m_description->text().trimmed();
    if (description.isEmpty()) {
        warn(tr("Συμπλήρωσε περιγραφή."), m_description);
        return;
    }
    // The helper is given warn() as a callback, so its messages carry this page's title and the
    // focus goes to the amount; without an amount the method then simply ends.
    const std::optional<double> amount = read_positive_amount(
        m_amount, [this](const QString& message, QWidget* field) { warn(message, field); });
    if (!amount)
        return;
    const auto& [tenant_name, property] = *parties;
    core::SimpleReceipt receipt;
    receipt.description = description;
    receipt.amount = *amount;
    // Printed as typed: the date field is not checked here.
    receipt.receipt_date = m_date->text();
    receipt.tenant_name = tenant_name;
    receipt.property_label = property;
    receipt.notes = m_notes->toPlainText().trimmed();

    QString path;
    try {
        path = core::build_simple_receipt_pdf(receipt);
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Αποδείξεις"), QString::fromUtf8(error.what()));
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // Set before the file is opened, so the path stays readable on the page even when opening
    // fails.
    m_status->setText(core::tr_text("Η απόδειξη (PDF) δημιουργήθηκε: ") + shown);
    if (!open_document(m_dialogs, path))
        m_dialogs.error(this, tr("Αποδείξεις"),
                        tr("Δεν ήταν δυνατό να ανοίξει το αρχείο:") + "\n" + shown);
}

// Returns true even when a list could not be read, as the loaders show database errors themselves.
bool ReceiptsPage::refresh_page() {
    // The contracts to choose from and the receipts issued; what was typed for the next
    // receipt stays.
    load_contracts();
    load_issued_receipts();
    return true;
}

// The page is mounted before the lists are read, so an error dialog raised while loading has a
// page already in place as its parent.
QWidget* show_receipts(QWidget* content_area, const PageContext& context) {
    auto* page = new ReceiptsPage(context, page_host(content_area));
    mount_page(content_area, page);
    page->load_contracts();
    page->load_issued_receipts();
    return page;
}

} // namespace ui
