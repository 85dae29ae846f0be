/*
 * Builds the panel for deleted records and carries out what the user asks of them: a restore, a
 * removal for good, an emptying of the whole bin, and a new number of days to keep them. The table
 * links the parts: load_items fills it from the core and stores each record's id in the first
 * column's item, and selected_item reads that id back for the restore and the removal. The cells
 * themselves cannot be edited; a change to the items goes to the core first, and after a success
 * the list is read again. Each handler that calls the core catches its database errors and shows
 * them in a dialog.
 */
#include "screens/settings/bin_tab.h"

#include "app/dialogs.h"
#include "core/records/bin.h"
#include "base/i18n.h"
#include "database/settings.h"
#include "database/sqlite.h"
#include "screens/common/page_kit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {
namespace {

// The values are the table's column indexes, and ColumnCount (4) follows from the order here. The
// constructor gives the header labels by position, so a column added or moved here needs its label
// moved there as well.
enum Column { KindColumn, TitleColumn, DeletedColumn, ContentsColumn, ColumnCount };

// The Greek sentence itself is handed to the translation, so rewording one in this tab also
// changes what is looked up for the other language.
QString text(const char* greek) {
    return core::tr_text(QString::fromUtf8(greek));
}

} // namespace

BinTab::BinTab(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName("bin_tab");
    // A QWidget subclass paints a style sheet background only with this attribute set. The rule
    // below names the tab by its object name, so the table, labels and buttons inside do not take
    // the white background from it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("#bin_tab { background: #ffffff; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(8);
    layout->addWidget(styled_label(text("Κάδος"), 12, true, page_colors::title));
    QLabel* note = styled_label(text("Ό,τι διαγράφεται από τις σελίδες μπαίνει εδώ μαζί με ό,τι "
                                     "παίρνει μαζί του (πληρωμές, περιόδους, συνημμένα) και "
                                     "επανέρχεται ολόκληρο."),
                                9, false, page_colors::muted);
    note->setWordWrap(true);
    layout->addWidget(note);

    m_table = new QTableWidget(0, ColumnCount);
    m_table->setObjectName("bin_table");
    m_table->setHorizontalHeaderLabels(
        {text("Είδος"), text("Εγγραφή"), text("Διαγράφηκε"), text("Πήρε μαζί του")});
    // One whole row at a time: the handlers act on a single record, taken from the current row,
    // whichever of its cells was clicked.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(KindColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(DeletedColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ContentsColumn, QHeaderView::Stretch);
    m_table->setMinimumHeight(180);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* restore = coloured_button(text("Επαναφορά"), page_colors::green,
                                           page_colors::green_dark, 10, true, "bin_restore_button");
    QPushButton* remove = coloured_button(text("Οριστική διαγραφή"), page_colors::red,
                                          page_colors::red_dark, 10, true, "bin_remove_button");
    QPushButton* empty = coloured_button(text("Άδειασμα Κάδου"), page_colors::red,
                                         page_colors::red_dark, 10, true, "bin_empty_button");
    connect(restore, &QPushButton::clicked, this, &BinTab::restore_selected);
    connect(remove, &QPushButton::clicked, this, &BinTab::remove_selected);
    connect(empty, &QPushButton::clicked, this, &BinTab::empty_all);
    buttons->addWidget(restore);
    buttons->addWidget(remove);
    buttons->addWidget(empty);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* keep = new QHBoxLayout;
    keep->setSpacing(10);
    keep->addWidget(styled_label(text("Ημέρες στον Κάδο πριν αδειάσει μόνος του:"), 10, false,
                                 page_colors::text));
    m_keep_days = new QLineEdit;
    m_keep_days->setObjectName("bin_keep_days_edit");
    set_width_chars(m_keep_days, 6);
    // When the stored number cannot be read the field shows 90 instead and the rest of the tab is
    // still built. Nothing is written here; the number reaches the settings only through
    // save_keep_days.
    try {
        m_keep_days->setText(QString::number(core::bin_keep_days()));
    } catch (const core::DbError&) {
        m_keep_days->setText(QStringLiteral("90"));
    }
    keep->addWidget(m_keep_days);
    QPushButton* save = coloured_button(text("Αποθήκευση"), page_colors::blue,
                                        page_colors::blue_dark, 9, true, "bin_keep_days_button");
    connect(save, &QPushButton::clicked, this, &BinTab::save_keep_days);
    keep->addWidget(save);
    keep->addStretch(1);
    layout->addLayout(keep);
    // Comes last because it writes into m_table, which has to exist by now.
    load_items();
}

void BinTab::load_items() {
    // Emptying the table first means a failed read leaves no old rows behind, which could name
    // records the bin no longer holds. It also drops the current row, so after every reload the
    // user has to choose again.
    m_table->setRowCount(0);
    QVector<core::BinItem> items;
    try {
        items = core::bin_items();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"),
                        text("Δεν ήταν δυνατή η φόρτωση του Κάδου.") + "\n\n" + error.message());
        return;
    }
    m_table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const core::BinItem& item = items.at(row);
        auto* kind = new QTableWidgetItem(core::tr_text(core::bin_kind_label(item.kind)));
        // The id travels with the row as hidden data of the first cell; selected_item depends on
        // it being in KindColumn and nowhere else.
        kind->setData(Qt::UserRole, item.id);
        m_table->setItem(row, KindColumn, kind);
        m_table->setItem(row, TitleColumn, new QTableWidgetItem(item.title));
        m_table->setItem(row, DeletedColumn,
                         new QTableWidgetItem(item.deleted_at.toString("dd/MM/yyyy HH:mm")));
        // A record that took nothing with it gives an empty text, shown as a dash so that the cell
        // does not look unloaded.
        const QString contents = core::bin_contents_text(item.contents);
        m_table->setItem(row, ContentsColumn,
                         new QTableWidgetItem(contents.isEmpty() ? QStringLiteral("—") : contents));
    }
}

// Gives the id stored in the current row, or nothing when there is no current row (currentRow is
// then -1) or its first cell has no item. Callers must test the result before using it.
std::optional<qint64> BinTab::selected_item() const {
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, KindColumn))
        return std::nullopt;
    return m_table->item(row, KindColumn)->data(Qt::UserRole).toLongLong();
}

void BinTab::restore_selected() {
    const std::optional<qint64> item = selected_item();
    if (!item) {
        m_dialogs.warning(this, text("Κάδος"), text("Επίλεξε πρώτα ένα στοιχείο του Κάδου."));
        return;
    }
    // The two failures are handled differently. A BinError is a refusal with its own message, and
    // the list is read again so that it shows the bin as it now is; a database error leaves the
    // list and the chosen row alone, so the user can simply try again.
    try {
        core::restore_from_bin(*item);
    } catch (const core::BinError& error) {
        m_dialogs.warning(this, text("Δεν έγινε η επαναφορά"), error.message());
        load_items();
        return;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"),
                        text("Η επαναφορά δεν έγινε· δεν άλλαξε τίποτα.") + "\n\n" +
                            error.message());
        return;
    }
    m_dialogs.information(this, text("Επιτυχία"), text("Το στοιχείο επανήλθε ολόκληρο."));
    load_items();
}

void BinTab::remove_selected() {
    const std::optional<qint64> item = selected_item();
    if (!item) {
        m_dialogs.warning(this, text("Κάδος"), text("Επίλεξε πρώτα ένα στοιχείο του Κάδου."));
        return;
    }
    // The question names the record by its kind and title, read from the row while it is still
    // there. selected_item has already made sure that the row exists.
    const int row = m_table->currentRow();
    const QString what =
        m_table->item(row, KindColumn)->text() + " " + m_table->item(row, TitleColumn)->text();
    if (!m_dialogs.ask_yes_no(this, text("Οριστική διαγραφή"),
                              text("Να διαγραφεί οριστικά από τον Κάδο;") + "\n\n" + what + "\n\n" +
                                  text("Η ενέργεια αυτή δεν μπορεί να αναιρεθεί.")))
        return;
    try {
        core::empty_bin_item(*item);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"), error.message());
        return;
    }
    load_items();
}

// Asks the core to empty the whole bin rather than going through the rows. The number in the
// question is the count of rows shown, so it tells what the user sees and comes from the last
// load_items.
void BinTab::empty_all() {
    if (m_table->rowCount() == 0) {
        m_dialogs.information(this, text("Κάδος"), text("Ο Κάδος είναι άδειος."));
        return;
    }
    if (!m_dialogs.ask_yes_no(this, text("Άδειασμα Κάδου"),
                              text("Να διαγραφούν οριστικά όλα τα στοιχεία του Κάδου (%1);")
                                      .arg(m_table->rowCount()) +
                                  "\n\n" + text("Η ενέργεια αυτή δεν μπορεί να αναιρεθεί.")))
        return;
    try {
        core::empty_bin();
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"), error.message());
        return;
    }
    load_items();
}

void BinTab::save_keep_days() {
    bool ok = false;
    const int days = m_keep_days->text().trimmed().toInt(&ok);
    // Accepts 1 to 3650, both ends included: " 30 " is trimmed and passes, while "0", "3651",
    // "12.5" and an empty field are refused. The typed text stays in the field, which gets the
    // focus for correction.
    if (!ok || days < 1 || days > 3650) {
        m_dialogs.warning(this, text("Κάδος"),
                          text("Οι ημέρες πρέπει να είναι ακέραιος από 1 έως 3650."));
        m_keep_days->setFocus();
        return;
    }
    try {
        core::set_setting("bin_keep_days", QString::number(days));
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"), error.message());
        return;
    }
    m_dialogs.information(this, text("Επιτυχία"), text("Η ρύθμιση του Κάδου αποθηκεύτηκε."));
}

} // namespace ui
