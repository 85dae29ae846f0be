/*
 * Builds the settings page with its eight tabs and carries what the user does there to the core.
 * The constructor reads the settings once into m_settings, and the tab builders fill their fields
 * from that copy. Saving takes two routes: the language, owner, notification and exit-backup
 * fields wait for the common save button, while accounts, links, the receipt account, the second
 * backup folder and the bin write at once, and mail has a button of its own. The account and link
 * lists are emptied and read again after each change. A successful save or restore ends with the
 * m_settings_saved callback, through which the rest of the program learns of it.
 */
#include "screens/settings/settings_page.h"

#include "core/files/backup_keeping.h"
#include "core/records/bin.h"
#include "screens/settings/bin_tab.h"
#include "screens/owners/owners_window.h"

#include "app/platform/desktop.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/progress.h"
#include "app/theme.h"
#include "core/files/archive_backup.h"
#include "core/files/backup.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/receipts.h"
#include "core/mail/mail.h"
#include "core/platform/secret_store.h"
#include "database/db.h"
#include "database/settings.h"
#include "screens/common/page_kit.h"
#include "screens/common/page_sheet.h"
#include "screens/import/import_window.h"
#include "screens/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace ui {
namespace {

// The filters of the restore chooser read the same in both languages; the first shows both
// kinds of backup.
const char* const RESTORE_FILTER =
    "CasovelOne backup (*.db *.zip);;SQLite backup (*.db);;ZIP (*.zip);;Όλα τα αρχεία (*.*)";

// Said when the user stopped a long backup or restore.
QString cancelled_text() {
    return core::tr_text("Η εργασία ακυρώθηκε· δεν άλλαξε τίποτα.");
}

// The core's own error types carry their text as a QString, so the casts look for them first. Any
// other exception falls back to what(), read as UTF-8. The reference must be to the caught object
// itself, since a copy sliced to std::exception would make both casts fail.
QString error_text(const std::exception& error) {
    if (const auto* db = dynamic_cast<const core::DbError*>(&error))
        return db->message();
    if (const auto* backup = dynamic_cast<const core::BackupError*>(&error))
        return backup->message();
    return QString::fromUtf8(error.what());
}

// A tab: a white panel with 24 px / 22 px of inner spacing, scrolling when its content is
// taller than the tab.
QWidget* tab_panel(const QString& name, QVBoxLayout*& layout) {
    // The caller gets two things: the scroll area as the returned widget, to be put into the tabs,
    // and the inner panel's layout through the second parameter, to be filled. The scroll area
    // takes ownership of the panel in setWidget.
    auto* content = new QWidget;
    content->setObjectName(name);
    content->setAttribute(Qt::WA_StyledBackground, true);
    // The style rules in settings_style_rules select by this property, not by object name, so
    // every tab made here gets the same look while its name stays its own.
    content->setProperty("settings_part", "tab_panel");
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(8);
    auto* scroll = new QScrollArea;
    // Lets the panel follow the width and height of the tab. Without it the panel would keep its
    // own size, and the stretches at the end of each tab would have no spare room to fill.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setProperty("settings_part", "tab_scroll");
    scroll->setWidget(content);
    return scroll;
}

// Wraps at 650 pixels at most, so that long notes stay readable in a wide window. A caller with
// text that must not be held to that width, such as the database path, lifts the limit afterwards.
QLabel* muted_note(const QString& text, const QString& name = QString()) {
    QLabel* label = styled_label(text, 9, false, page_colors::muted, name);
    label->setWordWrap(true);
    label->setMaximumWidth(650);
    return label;
}

QLineEdit* entry(const char* name, int chars) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    set_width_chars(edit, chars);
    return edit;
}

// A caption above its field.
QWidget* captioned(const QString& caption, QWidget* field) {
    // The holder takes the field over as its child, so it is the holder that goes into a form or
    // row. The page's member pointers still point to the field itself and read its value directly.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(styled_label(caption, 9, false, page_colors::text));
    layout->addWidget(field);
    return holder;
}

// One entry of the account or link list: its name above its second line, buttons right.
QFrame* list_row(const QString& first, const QString& second, const QString& second_style,
                 const QList<QPushButton*>& buttons) {
    auto* row = new QFrame;
    row->setObjectName("list_row");
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet("#list_row { background: #ffffff; border: 1px solid #e2e8f0; }");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 10, 8);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = styled_label(first, 10, true, page_colors::title, "row_name");
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(name);
    auto* detail = new QLabel(second);
    // The second line is text the user typed, such as an IBAN or a link. As plain text, characters
    // that look like markup are shown as they were typed.
    detail->setTextFormat(Qt::PlainText);
    detail->setObjectName("row_detail");
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setStyleSheet(second_style);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    // The buttons appear from left to right in the order of the list; a link row passes {remove,
    // open}, so the delete button stands to the left of the open one.
    for (QPushButton* button : buttons)
        layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

// Empties a list layout completely: takeAt(0) moves the next item to the front each time and gives
// null once nothing is left, which ends the loop.
void clear_list(QVBoxLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A row is often removed from within the click of its own delete button, so it must
            // outlive that click; deleteLater frees it once control is back in the event loop.
            // Hiding it at once keeps it from showing among the new rows until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller. Deleting the item does not delete the
        // widget it stood for, which is why the widget is dealt with separately above.
        delete item;
    }
}

} // namespace

// Only "el" leads to the Greek page; any other language code gets the English one.
QString support_page_address(const QString& language) {
    return QString(PRODUCT_WEB_PAGE) + (language == "el" ? "/support" : "/en/support");
}

SettingsPage::SettingsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_dialogs(context.dialogs), m_settings_saved(context.settings_saved) {
    setObjectName("settings_page");
    // A failed read is reported and the page is built all the same: m_settings stays empty, and
    // each field then shows the fallback its builder passes to setting().
    try {
        m_settings = core::get_all_settings();
    } catch (const core::DbError& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των ρυθμίσεων."), error.message());
    }
    // Must be set before build(), because the about tab takes its label and its address from it.
    // It does not follow the drop-down, so a language chosen but not yet saved has no effect on
    // that tab.
    m_stored_language = setting("language", "el");
    build();
}

// Answers from the copy read in the constructor, not from the database, so a value saved since
// then is not seen here. The fallback is for a missing key only; a key stored with an empty text
// gives the empty text.
QString SettingsPage::setting(const QString& key, const QString& fallback) const {
    return m_settings.value(key, fallback);
}

// The rules match widgets by their settings_part property, which build() and tab_panel set, so a
// widget without it is reached only through a parent that has it. The arguments fill %1 to %5 in
// order: background, font family, text, border and title colour. The pane is drawn one pixel
// higher (top: -1px) so that the selected tab, white like the pane, joins it without a line
// between them.
QString settings_style_rules() {
    return QString("*[settings_part=\"page\"] { background: %1; }"
                   "*[settings_part=\"page\"] QLineEdit, *[settings_part=\"page\"] QComboBox {"
                   " font-family: '%2'; font-size: 10pt; }"
                   "*[settings_part=\"page\"] QCheckBox { font-family: '%2'; font-size: 10pt;"
                   " color: %3; }"
                   "QTabWidget[settings_part=\"tabs\"]::pane { background: #ffffff;"
                   " border: 1px solid %4; top: -1px; }"
                   "QTabWidget[settings_part=\"tabs\"] > QTabBar::tab { font-family: '%2';"
                   " font-size: 10pt; color: %3; background: #e2e8f0; padding: 8px 16px;"
                   " border: 1px solid %4; border-bottom: none; margin-right: 2px; }"
                   "QTabWidget[settings_part=\"tabs\"] > QTabBar::tab:selected {"
                   " background: #ffffff; color: %5; font-weight: bold; }"
                   "*[settings_part=\"tab_panel\"] { background: #ffffff; }"
                   "QScrollArea[settings_part=\"tab_scroll\"] { background: #ffffff;"
                   " border: none; }")
        .arg(page_colors::background, font_family(), page_colors::text, page_colors::border,
             page_colors::title);
}

void SettingsPage::build() {
    // Needed for the page, a QWidget subclass, to paint the background that the style rule for
    // "page" gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("settings_part", "page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 20, 0, 20);
    outer->setSpacing(0);

    QLabel* title = styled_label(tr("Ρυθμίσεις"), 24, true, page_colors::title, "page_title");
    title->setContentsMargins(30, 0, 30, 0);
    outer->addWidget(title);
    QLabel* subtitle =
        styled_label(tr("Γλώσσα, στοιχεία ιδιοκτήτη, ειδοποιήσεις, αντίγραφα ασφαλείας και "
                        "τραπεζικοί σύνδεσμοι."),
                     10, false, page_colors::muted, "page_subtitle");
    subtitle->setContentsMargins(30, 2, 30, 14);
    subtitle->setWordWrap(true);
    outer->addWidget(subtitle);

    // The tabs take their place in the page before their panels are built into them, so that
    // each panel is styled once, where it is shown, rather than again when the tabs move in.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("settings_tabs");
    m_tabs->setDocumentMode(false);
    m_tabs->setProperty("settings_part", "tabs");
    auto* tabs_holder = new QHBoxLayout;
    tabs_holder->setContentsMargins(30, 0, 30, 0);
    tabs_holder->addWidget(m_tabs);
    outer->addLayout(tabs_holder, 1);
    // The order of these calls fixes each tab's index. save_values opens the notifications tab by
    // the number 2 when the days are wrong, so a tab inserted before it or moved across it means
    // changing that number too.
    m_tabs->addTab(build_language_tab(), tr("Γλώσσα"));
    m_tabs->addTab(build_owner_tab(), tr("Στοιχεία Ιδιοκτήτη"));
    m_tabs->addTab(build_notifications_tab(), tr("Ειδοποιήσεις"));
    m_tabs->addTab(build_backup_tab(), QStringLiteral("Backup"));
    m_tabs->addTab(build_links_tab(), tr("Τραπεζικοί Σύνδεσμοι"));
    // Not kept in a member: the tab widget owns it, and refresh_page finds it again by its type.
    m_tabs->addTab(new BinTab(m_dialogs), tr("Κάδος"));
    m_tabs->addTab(build_mail_tab(), QStringLiteral("E-mail"));
    m_tabs->addTab(build_about_tab(), tr("Σχετικά"));

    auto* save_row = new QHBoxLayout;
    save_row->setContentsMargins(30, 14, 30, 0);
    save_row->addStretch(1);
    QPushButton* save_button =
        coloured_button(tr("Αποθήκευση και εφαρμογή"), page_colors::blue, page_colors::blue_dark,
                        10, true, "save_button", 18, 9);
    connect(save_button, &QPushButton::clicked, this, &SettingsPage::save);
    save_row->addWidget(save_button);
    outer->addLayout(save_row);
}

QWidget* SettingsPage::build_language_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("language_tab", layout);
    layout->addWidget(styled_label(tr("Γλώσσα εφαρμογής"), 12, true, page_colors::title));
    m_language = new QComboBox;
    m_language->setObjectName("language_combo");
    m_language->setEditable(false);
    // Each language named in itself, whatever the interface language.
    m_language->addItem(QStringLiteral("Ελληνικά"), "el");
    m_language->addItem(QStringLiteral("English"), "en");
    // Position 0 is Greek and position 1 English. save_values reads the position and not the
    // item's data, so the order of the two entries has to stay as it is. A stored value other than
    // "el" selects English.
    m_language->setCurrentIndex(setting("language", "el") == "el" ? 0 : 1);
    set_width_chars(m_language, 24);
    layout->addWidget(m_language);
    layout->addStretch(1);
    return panel;
}

QWidget* SettingsPage::build_owner_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("owner_tab", layout);
    layout->addWidget(
        styled_label(tr("Στοιχεία Ιδιοκτήτη / Εκμισθωτή"), 12, true, page_colors::title));
    layout->addWidget(muted_note(tr("Χρησιμοποιούνται στις Αποδείξεις.")));

    auto* form = new QGridLayout;
    form->setContentsMargins(0, 6, 0, 0);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    // These three fields are only filled here; what is typed into them is written by save_values,
    // unlike the accounts further down the same tab, which are stored as soon as they are added.
    m_owner_name = entry("owner_name_edit", 40);
    m_owner_name->setText(setting("owner_name", ""));
    m_owner_tax_number = entry("owner_tax_number_edit", 20);
    m_owner_tax_number->setText(setting("owner_tax_number", ""));
    m_owner_address = entry("owner_address_edit", 60);
    m_owner_address->setText(setting("owner_address", ""));
    form->addWidget(captioned(tr("Ονοματεπώνυμο / Επωνυμία"), m_owner_name), 0, 0);
    form->addWidget(captioned(tr("ΑΦΜ"), m_owner_tax_number), 0, 1);
    form->addWidget(captioned(tr("Διεύθυνση"), m_owner_address), 1, 0, 1, 2);
    // Column 2 holds no widget, so giving it the stretch lets it take the spare width and keeps
    // the fields at their own size on the left.
    form->setColumnStretch(2, 1);
    layout->addLayout(form);

    QPushButton* owners = coloured_button(tr("Ιδιοκτήτες…"), "#475569", "#334155", 9, true,
                                          "owners_button", 12, 5);
    connect(owners, &QPushButton::clicked, this,
            [this] { (new OwnersWindow(window(), m_dialogs))->show(); });
    auto* owners_row = new QHBoxLayout;
    owners_row->addWidget(owners);
    owners_row->addWidget(muted_note(tr("Συνιδιοκτήτες και τα ποσοστά τους ανά ακίνητο.")), 1);
    layout->addLayout(owners_row);

    layout->addSpacing(16);
    layout->addWidget(
        styled_label(tr("Τραπεζικοί λογαριασμοί (IBAN)"), 11, true, page_colors::title));
    layout->addWidget(muted_note(tr("Εμφανίζονται στις αποδείξεις, ώστε ο ενοικιαστής να ξέρει "
                                    "πού να κάνει την κατάθεση.")));
    // Stays empty until refresh_owner_accounts fills it at the end of this method; the layout has
    // to be in place by then.
    m_accounts_list = new QVBoxLayout;
    m_accounts_list->setSpacing(6);
    layout->addLayout(m_accounts_list);

    auto* add_row = new QHBoxLayout;
    add_row->setSpacing(10);
    m_account_label = entry("account_label_edit", 22);
    m_account_iban = entry("account_iban_edit", 34);
    add_row->addWidget(captioned(tr("Τράπεζα / Περιγραφή"), m_account_label));
    add_row->addWidget(captioned(QStringLiteral("IBAN"), m_account_iban));
    QPushButton* add = coloured_button(tr("+ Προσθήκη"), page_colors::green,
                                       page_colors::green_dark, 9, true, "add_account_button");
    // Aligned to the bottom so that the button stands level with the fields and not with the
    // captions above them.
    add_row->addWidget(add, 0, Qt::AlignBottom);
    add_row->addStretch(1);
    connect(add, &QPushButton::clicked, this, &SettingsPage::add_account);
    layout->addSpacing(6);
    layout->addLayout(add_row);
    // The account printed on payment receipts and notices; written at once, as the accounts.
    auto* receipt_row = new QHBoxLayout;
    m_receipt_account = new QComboBox;
    m_receipt_account->setObjectName("receipt_account_combo");
    // Keeps the box wide enough for a label with its IBAN even while it has no entries, when its
    // own size would shrink to almost nothing.
    m_receipt_account->setMinimumContentsLength(34);
    receipt_row->addWidget(
        captioned(tr("IBAN στις αποδείξεις και ειδοποιήσεις"), m_receipt_account));
    receipt_row->addStretch(1);
    // The activated signal comes only from a choice the user makes. refresh_owner_accounts clears
    // and refills this box and sets its index from code, which must not write the setting;
    // currentIndexChanged would fire then as well.
    connect(m_receipt_account, &QComboBox::activated, this, [this](int index) {
        try {
            // What is stored is the account's id as text, the data refresh_owner_accounts attaches
            // to each entry, so the choice does not depend on the entry's position or wording.
            core::set_setting(QString::fromLatin1(core::RECEIPT_ACCOUNT_KEY),
                              m_receipt_account->itemData(index).toString());
        } catch (const std::exception& error) {
            show_database_error(tr("Δεν έγινε η αποθήκευση."), error_text(error));
        }
    });
    layout->addSpacing(10);
    layout->addLayout(receipt_row);
    layout->addStretch(1);
    // Called only now because it fills both the list and the receipt box, which must exist first.
    refresh_owner_accounts();
    return panel;
}

QWidget* SettingsPage::build_mail_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("mail_tab", layout);
    layout->addWidget(styled_label(tr("Διακομιστής αλληλογραφίας"), 12, true, page_colors::title));
    layout->addWidget(muted_note(tr("Οι αποδείξεις, οι καρτέλες και οι ειδοποιήσεις στέλνονται "
                                    "από τον δικό σας λογαριασμό. Ο κωδικός φυλάσσεται στην "
                                    "κλειδοθήκη του συστήματος, ποτέ στη βάση δεδομένων.")));
    // The mail values come from their own loader and not from m_settings, and they go back through
    // save_mail; the page's common save button does not touch them.
    const core::MailSettings settings = core::load_mail_settings();
    auto* form = new QGridLayout;
    form->setContentsMargins(0, 6, 0, 0);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    m_mail_host = entry("mail_host_edit", 30);
    m_mail_host->setText(settings.host);
    m_mail_port = entry("mail_port_edit", 8);
    m_mail_port->setText(QString::number(settings.port));
    m_mail_security = new QComboBox;
    m_mail_security->setObjectName("mail_security_combo");
    m_mail_security->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    m_mail_security->addItem(QStringLiteral("TLS"), QStringLiteral("tls"));
    // The entries were added as STARTTLS at 0 and TLS at 1, and this line depends on that order.
    // save_mail reads the entry's data instead, so the order matters only here.
    m_mail_security->setCurrentIndex(settings.security == core::MailSecurity::Tls ? 1 : 0);
    m_mail_user = entry("mail_user_edit", 30);
    m_mail_user->setText(settings.user);
    m_mail_sender = entry("mail_sender_edit", 30);
    m_mail_sender->setText(settings.sender);
    // Starts empty even when a password is already stored. save_mail takes an empty field to mean
    // that no new password was given, so the other values can be changed without typing it again.
    m_mail_password = entry("mail_password_edit", 30);
    m_mail_password->setEchoMode(QLineEdit::Password);
    form->addWidget(captioned(tr("Διακομιστής"), m_mail_host), 0, 0);
    form->addWidget(captioned(tr("Θύρα"), m_mail_port), 0, 1);
    form->addWidget(captioned(tr("Ασφάλεια"), m_mail_security), 0, 2);
    form->addWidget(captioned(tr("Όνομα χρήστη"), m_mail_user), 1, 0);
    form->addWidget(captioned(tr("Αποστολέας (e-mail)"), m_mail_sender), 1, 1, 1, 2);
    form->addWidget(captioned(tr("Κωδικός πρόσβασης"), m_mail_password), 2, 0);
    form->setColumnStretch(3, 1);
    layout->addLayout(form);
    QPushButton* save = coloured_button(tr("Αποθήκευση e-mail"), page_colors::green,
                                        page_colors::green_dark, 9, true, "save_mail_button");
    connect(save, &QPushButton::clicked, this, &SettingsPage::save_mail);
    layout->addSpacing(8);
    layout->addWidget(save, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return panel;
}

// Checks the port and the sender before anything is written, then stores the settings, and the
// password last. A refused value therefore leaves both stores as they were, with the typed text
// still in the fields.
void SettingsPage::save_mail() {
    const QString title = tr("Διακομιστής αλληλογραφίας");
    // Starts from the stored settings and overwrites what the form shows, so a value the form has
    // no field for is carried over unchanged.
    core::MailSettings settings = core::load_mail_settings();
    settings.host = m_mail_host->text().trimmed();
    const std::optional<int> port = core::parse_whole_number(m_mail_port->text());
    // Valid ports run from 1 to 65535: 587 passes, while 0, 65536 and text that is no whole number
    // stop here with the focus on the field.
    if (!port || *port <= 0 || *port > 65535) {
        m_dialogs.warning(this, title, tr("Η θύρα πρέπει να είναι αριθμός από 1 έως 65535."));
        m_mail_port->setFocus();
        return;
    }
    settings.port = *port;
    settings.security = m_mail_security->currentData().toString() == QLatin1String("tls")
                            ? core::MailSecurity::Tls
                            : core::MailSecurity::StartTls;
    settings.user = m_mail_user->text().trimmed();
    settings.sender = m_mail_sender->text().trimmed();
    // An empty sender is accepted. A sender that is filled in is checked only for containing "@".
    if (!settings.sender.isEmpty() && !settings.sender.contains(QLatin1Char('@'))) {
        m_dialogs.warning(this, title, tr("Το email πρέπει να περιέχει το σύμβολο @."));
        m_mail_sender->setFocus();
        return;
    }
    try {
        core::save_mail_settings(settings);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν έγινε η αποθήκευση."), QString::fromUtf8(error.what()));
        return;
    }
    // The password is taken out and the field cleared before the store is tried, so it does not
    // stay on the page whichever way the write ends.
    const QString password = m_mail_password->text();
    m_mail_password->clear();
    // The key is made from the user name and the host, so a password belongs to that pair. With an
    // empty field the write is skipped and the store is left alone. If the write fails, the other
    // settings have already been saved, which is why this is a warning and the closing message is
    // not shown.
    if (!password.isEmpty() &&
        !core::secret_store().write(core::mail_password_key(settings.user, settings.host),
                                    password)) {
        m_dialogs.warning(this, title,
                          tr("Ο κωδικός δεν μπορεί να φυλαχτεί σε αυτόν τον υπολογιστή (δεν "
                             "λειτουργεί κλειδοθήκη του συστήματος). Θα ζητείται σε κάθε "
                             "αποστολή."));
        return;
    }
    m_dialogs.information(this, title, tr("Οι ρυθμίσεις e-mail αποθηκεύτηκαν."));
}

QWidget* SettingsPage::build_notifications_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("notifications_tab", layout);
    m_notifications = new QCheckBox(tr("Αυτόματες ειδοποιήσεις για λήξεις συμφωνητικών"));
    m_notifications->setObjectName("notifications_check");
    // The setting is kept as "1" or "0". A file that has no value yet counts as on here, while the
    // backup at exit counts as off until it is chosen.
    m_notifications->setChecked(setting("expiry_notifications_enabled", "1") == "1");
    layout->addWidget(m_notifications);

    auto* days_row = new QHBoxLayout;
    days_row->setSpacing(8);
    days_row->addWidget(styled_label(tr("Ειδοποίηση πριν από"), 10, false, page_colors::text));
    m_days = entry("days_edit", 8);
    // The stored text is shown as it is, with 30 when there is none. The range of 1 to 365 is
    // applied only when save_values reads the field.
    m_days->setText(setting("expiry_notification_days", "30"));
    days_row->addWidget(m_days);
    days_row->addWidget(styled_label(tr("ημέρες"), 10, false, page_colors::text));
    days_row->addStretch(1);
    layout->addSpacing(6);
    layout->addLayout(days_row);
    layout->addSpacing(6);
    // What the check shows where it runs: Windows also gets a system notification.
#ifdef Q_OS_WIN
    layout->addWidget(muted_note(tr("Ο έλεγχος γίνεται αυτόματα κατά την εκκίνηση και εμφανίζει "
                                    "αναδυόμενο μήνυμα και ειδοποίηση Windows."),
                                 "expiry_check_note"));
#else
    layout->addWidget(muted_note(tr("Ο έλεγχος γίνεται αυτόματα κατά την εκκίνηση και εμφανίζει "
                                    "αναδυόμενο μήνυμα με τα συμφωνητικά που λήγουν."),
                                 "expiry_check_note"));
#endif
    layout->addStretch(1);
    return panel;
}

QWidget* SettingsPage::build_backup_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("backup_tab", layout);
    layout->addWidget(
        styled_label(tr("Φάκελος αντιγράφων ασφαλείας"), 12, true, page_colors::title));

    auto* folder_row = new QHBoxLayout;
    folder_row->setSpacing(10);
    m_backup_folder = new QLineEdit;
    m_backup_folder->setObjectName("backup_folder_edit");
    m_backup_folder->setReadOnly(true);
    // Asking for the folder can fail, and the tab should open even so. The field then shows the
    // default place, Backups under the program's root. It is only a display: save_values asks the
    // core for the folder again and does not read this text.
    try {
        m_backup_folder->setText(QDir::toNativeSeparators(core::get_backups_folder()));
    } catch (const std::exception&) {
        m_backup_folder->setText(
            QDir::toNativeSeparators(QDir(core::get_app_root()).filePath("Backups")));
    }
    folder_row->addWidget(m_backup_folder, 1);
    QPushButton* open = coloured_button(tr("Άνοιγμα Φακέλου CasovelOne"), page_colors::blue,
                                        page_colors::blue_dark, 9, true, "open_folder_button");
    connect(open, &QPushButton::clicked, this, &SettingsPage::open_folder);
    folder_row->addWidget(open);
    layout->addLayout(folder_row);

    layout->addSpacing(6);
    m_auto_backup = new QCheckBox(tr("Αυτόματο backup κατά την έξοδο"));
    m_auto_backup->setObjectName("auto_backup_check");
    m_auto_backup->setChecked(setting("auto_backup", "0") == "1");
    layout->addWidget(m_auto_backup);
    // Whether the backup at exit is a full one; it means something only with the one above.
    m_auto_backup_files = new QCheckBox(tr("Περιλαμβάνει αρχεία"));
    m_auto_backup_files->setObjectName("auto_backup_files_check");
    m_auto_backup_files->setChecked(setting("auto_backup_files", "0") == "1");
    // toggled fires only on a change, so the state at the start has to be set by hand. After that
    // the connection below keeps the second box usable only while the first is ticked. Its own
    // tick is kept and saved even when it is disabled.
    m_auto_backup_files->setEnabled(m_auto_backup->isChecked());
    connect(m_auto_backup, &QCheckBox::toggled, m_auto_backup_files, &QCheckBox::setEnabled);
    auto* files_row = new QHBoxLayout;
    files_row->setContentsMargins(24, 0, 0, 0);
    files_row->addWidget(m_auto_backup_files);
    files_row->addStretch(1);
    layout->addLayout(files_row);
    QLabel* database = muted_note(
        tr("Βάση: %1").arg(QDir::toNativeSeparators(core::database_file())), "database_label");
    // Lifts the 650 pixel limit of muted_note, so that a long path gets the full width, and the
    // next line lets it be selected for copying.
    database->setMaximumWidth(QWIDGETSIZE_MAX);
    database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(database);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(10);
    QPushButton* backup = coloured_button(tr("Δημιουργία Backup"), page_colors::green,
                                          page_colors::green_dark, 10, true, "backup_button");
    QPushButton* full_backup =
        coloured_button(tr("Πλήρες αντίγραφο (με αρχεία)"), page_colors::green,
                        page_colors::green_dark, 10, true, "full_backup_button");
    QPushButton* restore = coloured_button(tr("Επαναφορά Backup"), page_colors::red,
                                           page_colors::red_dark, 10, true, "restore_button");
    connect(backup, &QPushButton::clicked, this, &SettingsPage::do_backup);
    connect(full_backup, &QPushButton::clicked, this, &SettingsPage::do_full_backup);
    connect(restore, &QPushButton::clicked, this, &SettingsPage::do_restore);
    buttons->addWidget(backup);
    buttons->addWidget(full_backup);
    buttons->addWidget(restore);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(muted_note(tr("Το πλήρες αντίγραφο περιέχει και τα συνημμένα των "
                                    "συμφωνητικών, τις φωτογραφίες και τα έγγραφα των ακινήτων "
                                    "και τις αποδείξεις.")));

    // A second copy of every backup, on another disk.
    layout->addSpacing(10);
    layout->addWidget(
        styled_label(tr("Δεύτερος φάκελος αντιγράφων"), 12, true, page_colors::title));
    auto* second_row = new QHBoxLayout;
    second_row->setSpacing(10);
    m_second_folder = new QLineEdit;
    m_second_folder->setObjectName("second_backup_folder_edit");
    m_second_folder->setReadOnly(true);
    // Empty when no second folder has been chosen. The field is read-only and changes only after
    // choose_second_folder or clear_second_folder has stored the new value.
    m_second_folder->setText(QDir::toNativeSeparators(setting("second_backup_folder", "")));
    second_row->addWidget(m_second_folder, 1);
    QPushButton* choose =
        coloured_button(tr("Επιλογή φακέλου"), page_colors::blue, page_colors::blue_dark, 9, true,
                        "second_backup_folder_button");
    QPushButton* none = coloured_button(tr("Κανένας"), page_colors::red, page_colors::red_dark, 9,
                                        true, "second_backup_folder_clear_button");
    connect(choose, &QPushButton::clicked, this, &SettingsPage::choose_second_folder);
    connect(none, &QPushButton::clicked, this, &SettingsPage::clear_second_folder);
    second_row->addWidget(choose);
    second_row->addWidget(none);
    layout->addLayout(second_row);
    layout->addWidget(muted_note(tr("Κάθε αντίγραφο γράφεται και εδώ (ένα USB ή ένας "
                                    "συγχρονισμένος φάκελος). Κρατούνται τα 10 νεότερα "
                                    "αντίγραφα και ένα ανά μήνα για ένα έτος· τα παλαιότερα "
                                    "αφαιρούνται.")));

    // Records kept elsewhere (a spreadsheet) come in through the import window.
    layout->addSpacing(10);
    layout->addWidget(styled_label(tr("Εισαγωγή δεδομένων"), 12, true, page_colors::title));
    layout->addWidget(muted_note(tr("Ακίνητα, ενοικιαστές, συμφωνητικά και πληρωμές από ένα "
                                    "βιβλίο εργασίας Excel ή αρχεία CSV.")));
    auto* import_row = new QHBoxLayout;
    QPushButton* import = coloured_button(tr("Εισαγωγή δεδομένων"), page_colors::blue,
                                          page_colors::blue_dark, 10, true, "import_data_button");
    connect(import, &QPushButton::clicked, this, [this] { open_import_window(m_dialogs, this); });
    import_row->addWidget(import);
    import_row->addStretch(1);
    layout->addLayout(import_row);
    layout->addStretch(1);
    return panel;
}

QWidget* SettingsPage::build_links_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("links_tab", layout);
    layout->addWidget(styled_label(tr("Τραπεζικοί Σύνδεσμοι"), 12, true, page_colors::title));
    layout->addWidget(muted_note(tr("Αποθήκευσε συνδέσμους προς το e-banking της τράπεζάς σου, "
                                    "για γρήγορη πρόσβαση από τις Πληρωμές.")));
    // An empty layout at first, filled by refresh_bank_links at the end of this method and again
    // after each link is added or deleted.
    m_links_list = new QVBoxLayout;
    m_links_list->setSpacing(6);
    layout->addSpacing(4);
    layout->addLayout(m_links_list);

    auto* add_row = new QHBoxLayout;
    add_row->setSpacing(10);
    m_link_name = entry("link_name_edit", 22);
    m_link_url = entry("link_url_edit", 40);
    add_row->addWidget(captioned(tr("Όνομα τράπεζας"), m_link_name));
    add_row->addWidget(captioned(tr("Σύνδεσμος (URL)"), m_link_url));
    QPushButton* add = coloured_button(tr("+ Προσθήκη"), page_colors::green,
                                       page_colors::green_dark, 9, true, "add_link_button");
    add_row->addWidget(add, 0, Qt::AlignBottom);
    add_row->addStretch(1);
    connect(add, &QPushButton::clicked, this, &SettingsPage::add_link);
    layout->addSpacing(6);
    layout->addLayout(add_row);
    layout->addStretch(1);
    refresh_bank_links();
    return panel;
}

QWidget* SettingsPage::build_about_tab() {
    QVBoxLayout* layout = nullptr;
    QWidget* panel = tab_panel("about_tab", layout);
    layout->addWidget(styled_label(QStringLiteral("CasovelOne"), 18, true, page_colors::title));
    layout->addWidget(styled_label(tr("Έκδοση 1.0"), 11, false, page_colors::muted));
    layout->addSpacing(10);
    layout->addWidget(
        styled_label(tr("Διαχείριση ακινήτων, συμφωνητικών και ενοικίων για ιδιοκτήτες."), 10,
                     false, page_colors::muted, "about_footer"));
    layout->addSpacing(12);
    // Labelled in the language stored when the page opened, not the drop-down's choice.
    const QString support_text = m_stored_language == "el"
                                     ? QStringLiteral("Ενημερώσεις & Υποστήριξη")
                                     : QStringLiteral("Updates & Support");
    // "&&": a lone "&" would mark a keyboard shortcut instead of showing.
    QPushButton* support =
        coloured_button(QString(support_text).replace("&", "&&"), page_colors::blue,
                        page_colors::blue_dark, 9, true, "support_button");
    // Worked out once and captured by value, since the click comes long after this method has
    // returned and its local variables are gone.
    const QString address = support_page_address(m_stored_language);
    connect(support, &QPushButton::clicked, this, [this, address] {
        if (!m_dialogs.open_url(QUrl(address)))
            m_dialogs.error(this, QStringLiteral("CasovelOne"),
                            tr("Δεν ήταν δυνατό να ανοίξει ο σύνδεσμος:") + "\n" + address);
    });
    layout->addWidget(support, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return panel;
}

void SettingsPage::show_database_error(const QString& sentence, const QString& error) {
    m_dialogs.error(this, tr("Σφάλμα βάσης"), sentence + "\n\n" + error);
}

// The callback runs only when the settings were really written. That includes the case where the
// backup folder was unavailable, for which save_values warns but still returns true. The callback
// may be unset, hence the test.
void SettingsPage::save() {
    if (save_values() && m_settings_saved)
        m_settings_saved();
}

// Reads the fields of several tabs and writes them in one call, returning true when they were
// stored. The days are checked first because they are the only input that can be refused; after
// that only a failed write stops the save.
bool SettingsPage::save_values() {
    const QString language = m_language->currentIndex() == 0 ? "el" : "en";
    std::optional<int> read_days = core::parse_whole_number(m_days->text());
    // Separates a number that is merely too long to read from text that is no number. When the
    // reading gives nothing, "99999999999" becomes 365 and "-99999999999" becomes 1, while "12a"
    // does not match and goes on to the error below.
    static const QRegularExpression whole(
        QRegularExpression::anchoredPattern(QStringLiteral("\\s*[+-]?[0-9]+\\s*")));
    if (!read_days && whole.match(m_days->text()).hasMatch()) {
        // A whole number too long for the reading still clamps by its sign.
        read_days = m_days->text().trimmed().startsWith('-') ? 1 : 365;
    }
    if (!read_days) {
        m_dialogs.error(this, tr("Ρυθμίσεις"),
                        tr("Οι ημέρες ειδοποίησης πρέπει να είναι αριθμός."));
        // Brings the notifications tab to the front before the focus is set, as the user may have
        // pressed the save button from any tab and would not see the field otherwise.
        m_tabs->setCurrentIndex(2);
        focus_field(m_days);
        return false;
    }
    // Out-of-range numbers are pulled to the nearest end and not refused: 0 becomes 1, 400 becomes
    // 365, and 30 stays 30.
    const int days = std::clamp(*read_days, 1, 365);
    // The setting is the folder's path; a folder that cannot be made now blocks no setting,
    // it is told apart after the save.
    QString backups = QDir(core::get_app_root()).absoluteFilePath(QStringLiteral("Backups"));
    QString folder_failure;
    try {
        backups = core::get_backups_folder();
    } catch (const std::exception& error) {
        folder_failure = QString::fromUtf8(error.what());
    }
    try {
        // One call for all nine values. A setting with its own way of saving, such as the second
        // backup folder or the receipt account, must stay out of this list, or the button could
        // put an old value back over a newer one.
        core::set_settings({
            {"language", language},
            {"backup_folder", QDir::toNativeSeparators(backups)},
            {"auto_backup", m_auto_backup->isChecked() ? "1" : "0"},
            {"auto_backup_files", m_auto_backup_files->isChecked() ? "1" : "0"},
            {"expiry_notifications_enabled", m_notifications->isChecked() ? "1" : "0"},
            {"expiry_notification_days", QString::number(days)},
            {"owner_name", m_owner_name->text().trimmed()},
            {"owner_tax_number", m_owner_tax_number->text().trimmed()},
            {"owner_address", m_owner_address->text().trimmed()},
        });
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν αποθηκεύτηκαν οι ρυθμίσεις."), error_text(error));
        return false;
    }
    // Shows the number that was stored, so 400 turns into 365 before the user's eyes. It happens
    // only after a successful write; on a failure the typed text is left alone.
    m_days->setText(QString::number(days));
    if (!folder_failure.isEmpty()) {
        m_dialogs.warning(this, tr("Ρυθμίσεις"),
                          tr("Οι ρυθμίσεις αποθηκεύτηκαν, αλλά ο φάκελος αντιγράφων ασφαλείας "
                             "δεν είναι διαθέσιμος· τα backup δεν θα γίνονται μέχρι να "
                             "διορθωθεί.") +
                              "\n\n" + folder_failure);
        // Still a success for the caller: the settings are in the file and have to be applied,
        // even though backups cannot be made yet.
        return true;
    }
    m_dialogs.information(this, tr("Ρυθμίσεις"), tr("Οι ρυθμίσεις αποθηκεύτηκαν."));
    return true;
}

void SettingsPage::add_account() {
    const QString label = m_account_label->text().trimmed();
    const QString iban = m_account_iban->text().trimmed();
    // Both texts are trimmed first, so a field with only spaces counts as empty. The focus goes to
    // the label if that is empty, otherwise to the IBAN.
    if (label.isEmpty() || iban.isEmpty()) {
        m_dialogs.warning(this, tr("Τραπεζικοί λογαριασμοί"), tr("Συμπλήρωσε τράπεζα και IBAN."));
        focus_field(label.isEmpty() ? m_account_label : m_account_iban);
        return;
    }
    try {
        core::add_owner_bank_account(label, iban);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν αποθηκεύτηκε ο λογαριασμός."), error_text(error));
        // Reads the list again after a failure too, so that it shows what is really stored. The
        // typed texts are kept for another try; they are cleared only after a success.
        refresh_owner_accounts();
        return;
    }
    m_account_label->clear();
    m_account_iban->clear();
    refresh_owner_accounts();
}

void SettingsPage::delete_account(qint64 account_id) {
    try {
        core::delete_owner_bank_account(account_id);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν διαγράφηκε ο λογαριασμός."), error_text(error));
    }
    // Runs whether or not the deletion worked. After a success the receipt box is refilled too, so
    // it no longer offers the deleted account.
    refresh_owner_accounts();
}

// Rebuilds the visible list and the receipt box from a single reading, so the two agree. It is
// called when the tab is built, after an account is added or deleted, and from refresh_page.
void SettingsPage::refresh_owner_accounts() {
    clear_list(m_accounts_list);
    QVector<core::OwnerBankAccount> accounts;
    std::optional<core::OwnerBankAccount> chosen;
    // If the accounts cannot be read, both lists come out empty after the message. If only the
    // receipt account fails, the accounts already read are still listed, with no entry marked as
    // the chosen one.
    try {
        accounts = core::get_owner_bank_accounts();
        chosen = core::receipt_bank_account();
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των λογαριασμών."), error_text(error));
    }
    if (m_receipt_account) {
        m_receipt_account->clear();
        for (const core::OwnerBankAccount& account : accounts) {
            m_receipt_account->addItem(account.label + QStringLiteral(" · ") + account.iban,
                                       QString::number(account.id));
            // The entry just added is the last one, so its index is the count less one: with three
            // entries in the box the third has index 2.
            if (chosen && chosen->id == account.id)
                m_receipt_account->setCurrentIndex(m_receipt_account->count() - 1);
        }
        // With no accounts there is nothing to choose, so the box is greyed out until the first
        // one is added.
        m_receipt_account->setEnabled(!accounts.isEmpty());
    }
    if (accounts.isEmpty()) {
        m_accounts_list->addWidget(
            muted_note(tr("Δεν έχεις προσθέσει ακόμα κανέναν λογαριασμό."), "accounts_empty"));
        return;
    }
    for (const core::OwnerBankAccount& account : accounts) {
        QPushButton* remove =
            coloured_button(tr("Διαγραφή"), page_colors::red, page_colors::red_dark, 9, true,
                            "delete_account_button", 12, 5);
        // The id is copied for the button's handler. The account itself lives in a local vector
        // that is gone by the time the button is clicked.
        const qint64 id = account.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { delete_account(id); });
        QFrame* row = list_row(account.label, account.iban,
                               "font-family: Consolas, 'DejaVu Sans Mono', monospace; "
                               "font-size: 9pt; color: #64748b; background: transparent;",
                               {remove});
        row->setProperty("record_id", id);
        m_accounts_list->addWidget(row);
    }
}

void SettingsPage::add_link() {
    const QString name = m_link_name->text().trimmed();
    QString url = m_link_url->text().trimmed();
    if (name.isEmpty() || url.isEmpty()) {
        m_dialogs.warning(this, tr("Τραπεζικοί Σύνδεσμοι"), tr("Συμπλήρωσε όνομα και σύνδεσμο."));
        focus_field(name.isEmpty() ? m_link_name : m_link_url);
        return;
    }
    if (!url.startsWith("http://") && !url.startsWith("https://"))
        url = "https://" + url;
    try {
        core::add_bank_link(name, url);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν αποθηκεύτηκε ο σύνδεσμος."), error_text(error));
        refresh_bank_links();
        return;
    }
    m_link_name->clear();
    m_link_url->clear();
    refresh_bank_links();
}

void SettingsPage::delete_link(qint64 link_id) {
    try {
        core::delete_bank_link(link_id);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν διαγράφηκε ο σύνδεσμος."), error_text(error));
    }
    // As with the accounts, the list is read again after a failure as well, so a link that was not
    // deleted stays visible.
    refresh_bank_links();
}

void SettingsPage::open_link(const QString& url) {
    open_web_link(this, m_dialogs, url, tr("Τραπεζικοί Σύνδεσμοι"));
}

// Clears the rows first and then reads, so a failed read ends with the message and the "no links
// yet" note, not with rows from an earlier reading.
void SettingsPage::refresh_bank_links() {
    clear_list(m_links_list);
    QVector<core::BankLink> links;
    try {
        links = core::get_bank_links();
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν ήταν δυνατή η φόρτωση των συνδέσμων."), error_text(error));
    }
    if (links.isEmpty()) {
        m_links_list->addWidget(
            muted_note(tr("Δεν έχεις προσθέσει ακόμα κανέναν σύνδεσμο."), "links_empty"));
        return;
    }
    for (const core::BankLink& link : links) {
        QPushButton* remove =
            coloured_button(tr("Διαγραφή"), page_colors::red, page_colors::red_dark, 9, true,
                            "delete_link_button", 12, 5);
        QPushButton* open =
            coloured_button(tr("Άνοιγμα"), page_colors::blue, page_colors::blue_dark, 9, true,
                            "open_link_button", 12, 5);
        // Both values are copied into the handlers, because the link they come from belongs to a
        // vector that ends with this method.
        const qint64 id = link.id;
        const QString url = link.url;
        connect(remove, &QPushButton::clicked, this, [this, id] { delete_link(id); });
        connect(open, &QPushButton::clicked, this, [this, url] { open_link(url); });
        QFrame* row =
            list_row(link.name, link.url,
                     "font-size: 8pt; color: #64748b; background: transparent;", {remove, open});
        row->setProperty("record_id", id);
        m_links_list->addWidget(row);
    }
}

void SettingsPage::open_folder() {
    open_data_folder(this, m_dialogs);
}

// The common ending of both kinds of backup, called once the file at target has been made. It puts
// together one message from the path, any notes from the making and the result for the copies,
// leaving out the parts that are empty.
void SettingsPage::report_backup(const QString& target, const QStringList& notes) {
    // Done before the message is written, since its result supplies the last part of the text and
    // decides the kind of dialog.
    const core::BackupCopies copies = core::finish_backup(target);
    QString text = tr("Δημιουργήθηκε:\n%1").arg(QDir::toNativeSeparators(target));
    if (!notes.isEmpty())
        text += "\n\n" + notes.join("\n\n");
    const QString more = core::backup_copies_text(copies);
    if (!more.isEmpty())
        text += "\n\n" + more;
    // A copy listed as missing turns the message into a warning, although the backup itself was
    // made; the text is the same in both cases.
    if (copies.missing.isEmpty())
        m_dialogs.information(this, QStringLiteral("Backup"), text);
    else
        m_dialogs.warning(this, QStringLiteral("Backup"), text);
}

// Stores the new folder only after the comparison with the main one, and changes the field only
// after the write. When the method ends early, the field still shows the folder in use.
void SettingsPage::choose_second_folder() {
    const QString chosen =
        m_dialogs.choose_folder(this, tr("Δεύτερος φάκελος αντιγράφων"), m_second_folder->text());
    if (chosen.isEmpty())
        return;
    const QString folder = QFileInfo(chosen).absoluteFilePath();
    QString backups;
    try {
        backups = QFileInfo(core::get_backups_folder()).absoluteFilePath();
    } catch (const std::exception&) {
    }
    // Compares directories, not texts, so the same folder written with and without a closing slash
    // still counts as the same. A copy in the main folder would be no second copy.
    if (QDir(folder) == QDir(backups)) {
        m_dialogs.warning(this, QStringLiteral("Backup"),
                          tr("Ο δεύτερος φάκελος πρέπει να είναι άλλος από τον φάκελο Backups, "
                             "καλύτερα σε άλλο δίσκο."));
        return;
    }
    try {
        core::set_setting("second_backup_folder", folder);
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν έγινε η αποθήκευση."), error_text(error));
        return;
    }
    m_second_folder->setText(QDir::toNativeSeparators(folder));
}

void SettingsPage::clear_second_folder() {
    try {
        // An empty value is how "no second folder" is stored; it is also the fallback the tab uses
        // when the setting has never been written.
        core::set_setting("second_backup_folder", QString());
    } catch (const std::exception& error) {
        show_database_error(tr("Δεν έγινε η αποθήκευση."), error_text(error));
        return;
    }
    m_second_folder->clear();
}

// The database-only backup runs directly in the click, without the progress window of the full
// one. The try block also covers asking for the folder, so an unavailable folder ends in the same
// error box.
void SettingsPage::do_backup() {
    try {
        const QString target = core::create_backup(core::get_backups_folder());
        report_backup(target);
    } catch (const std::exception& error) {
        m_dialogs.error(this, QStringLiteral("Backup"), error_text(error));
    }
}

void SettingsPage::do_full_backup() {
    try {
        // The task writes its results here and this method reads them after run_with_progress has
        // returned. Shared pointers let the task's function keep its own hold on them, so they
        // exist for as long as either side needs them.
        const auto target = std::make_shared<QString>();
        const auto notes = std::make_shared<QStringList>();
        // Asked for before the task starts and passed to it by value, so a folder that cannot be
        // had ends in the error box below without a progress window opening.
        const QString folder = core::get_backups_folder();
        const TaskOutcome outcome =
            run_with_progress(m_dialogs, this, tr("Πλήρες αντίγραφο (με αρχεία)"),
                              tr("Δημιουργία πλήρους αντιγράφου…"),
                              [target, notes, folder](core::TaskProgress& progress) {
                                  *target =
                                      core::create_full_backup(folder, &progress, notes.get());
                              });
        // A cancelled run must not reach report_backup: the target may still be empty, and there
        // is no finished file to copy or announce.
        if (outcome == TaskOutcome::Cancelled)
            m_dialogs.information(this, QStringLiteral("Backup"), cancelled_text());
        else
            report_backup(*target, *notes);
    } catch (const std::exception& error) {
        m_dialogs.error(this, QStringLiteral("Backup"), error_text(error));
    }
}

void SettingsPage::do_restore() {
    // The chooser opens where the program keeps its backups.
    const QString source = m_dialogs.open_file_in(this, tr("Επαναφορά Backup"), RESTORE_FILTER,
                                                  core::get_backups_folder());
    if (source.isEmpty())
        return;
    // Decides two things: how the question is worded and which of the two restores runs below.
    const bool archive = core::is_full_backup_file(source);
    // The question is built from a preview of the chosen file, so the user agrees to that
    // particular backup. Nothing has been restored up to this point, and a "no" simply ends the
    // method.
    const QString question = core::restore_question_text(core::preview_restore(source), archive);
    if (!m_dialogs.ask_yes_no(this, tr("Επαναφορά"), question))
        return;
    try {
        // Filled by whichever branch runs, so that one closing message serves both. renamed is
        // filled only by the full restore; after a database-only one it stays empty and its
        // paragraph is left out.
        QString safety;
        QStringList renamed;
        QStringList removed;
        if (archive) {
            const auto restored = std::make_shared<core::ArchiveRestoreResult>();
            const TaskOutcome outcome = run_with_progress(
                m_dialogs, this, tr("Επαναφορά"), tr("Επαναφορά αντιγράφου…"),
                [restored, source](core::TaskProgress& progress) {
                    *restored = core::restore_full_backup(source, &progress);
                });
            // Returns before the steps at the end of the method: a cancelled restore changed
            // nothing, so there are no pages to build again.
            if (outcome == TaskOutcome::Cancelled) {
                m_dialogs.information(this, tr("Επαναφορά"), cancelled_text());
                return;
            }
            const core::ArchiveRestoreResult& result = *restored;
            // The message names one safety copy: the archive if one was made, otherwise the copy
            // of the database.
            safety =
                result.safety_archive.isEmpty() ? result.safety_database : result.safety_archive;
            renamed = result.renamed;
            removed = result.removed;
        } else {
            safety = core::restore_backup(source, &removed);
        }
        // Only the first paragraph is always present. The removed items and the renamed files are
        // added when their lists have entries, so an ordinary restore gives a short message.
        QString text = tr("Ολοκληρώθηκε.\nBackup ασφαλείας:\n%1\n\nΤο πρόγραμμα φορτώνει τώρα τα "
                          "δεδομένα του αντιγράφου.")
                           .arg(QDir::toNativeSeparators(safety));
        if (!removed.isEmpty())
            text += "\n\n" +
                    tr("Αφαιρέθηκαν από το αρχείο στοιχεία που δεν δημιουργεί το CasovelOne:") +
                    "\n" + removed.join('\n');
        if (!renamed.isEmpty())
            text += "\n\n" + tr("Αρχεία με το ίδιο όνομα και άλλο περιεχόμενο κρατήθηκαν· τα "
                                "αρχεία του αντιγράφου πήραν νέο όνομα:\n%1")
                                 .arg(QDir::toNativeSeparators(renamed.join('\n')));
        m_dialogs.information(this, tr("Επαναφορά"), text);
    } catch (const std::exception& error) {
        m_dialogs.error(this, tr("Επαναφορά"), error_text(error));
        // After a failed restore the method stops here, without settling the bin or telling the
        // program to load new data.
        return;
    }
    // The restored file's own state: its bin's files settled, its settings (the language)
    // read, every page built again from it. This page goes with the others.
    try {
        // A failure here is passed over on purpose: the restore is already done, and the pages
        // must be built again from the new data whatever happens to the bin's files.
        core::settle_bin();
    } catch (const std::exception&) {
    }
    // Has to stay the last step, since this page can be replaced during the call; nothing after it
    // may use a member.
    if (m_settings_saved)
        m_settings_saved();
}

bool SettingsPage::refresh_page() {
    // Asked only while the settings are those the fields were filled from (see KeptPage), so
    // what the landlord typed and has not saved stays; the accounts, links and the bin, which
    // are written at once, are read again.
    refresh_owner_accounts();
    refresh_bank_links();
    // Looks the bin tab up by its type among the page's children, as the page keeps no pointer to
    // it.
    if (auto* bin = findChild<BinTab*>())
        bin->load_items();
    return true;
}

QWidget* show_settings(QWidget* content_area, const PageContext& context) {
    // The page is created as a child of the content area's host, which gives it an owner from the
    // start, and only then mounted. The caller gets a pointer to it, not the ownership.
    auto* page = new SettingsPage(context, page_host(content_area));
    mount_page(content_area, page);
    return page;
}

} // namespace ui
