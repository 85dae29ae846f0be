// The agreed amounts per contract year and the attached files of the contracts form. Both
// live in memory while the form is open and are written by the contract's save.
#include "screens/contracts/contracts_page.h"

#include "app/dialogs.h"
#include "base/formats.h"
#include "database/sqlite.h"
#include "screens/common/data_table.h"
#include "screens/common/date_entry.h"
#include "screens/contracts/contract_attachments.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace ui {
namespace {

// The button has no parent yet; the layout it is added to gives it one. `name` becomes the object
// name, by which a style sheet or a lookup can find it.
QPushButton* small_button(const QString& text, const char* background, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #ffffff;"
                                         " border: none; padding: 5px 8px; }")
                              .arg(background));
    return button;
}

} // namespace

// Creates the panel without a parent; build_form_card puts it in the form's grid, which then owns
// it. The style rule is tied to the object name, so the background does not spread to the labels
// and buttons inside.
QFrame* ContractsPage::build_period_panel() {
    m_period_panel = new QFrame;
    m_period_panel->setObjectName("period_panel");
    m_period_panel->setStyleSheet("QFrame#period_panel { background: #f9fafb; border: none; }");
    auto* layout = new QVBoxLayout(m_period_panel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    auto* title = new QLabel(tr("Προσυμφωνημένα ποσά ανά έτος"));
    title->setStyleSheet("font-family: Arial; font-size: 10pt; font-weight: bold;"
                         " color: #111827;");
    layout->addWidget(title);

    m_period_table = new DataTable({{"Έτος", 45, ColumnKind::UserData},
                                    {"Από", 90, ColumnKind::UserData},
                                    {"Έως", 90, ColumnKind::UserData},
                                    {"Ενοίκιο", 85, ColumnKind::UserData}});
    m_period_table->setObjectName("period_table");
    // Five rows (the table's rows are 30 px high) under the heading.
    m_period_table->setFixedHeight(m_period_table->header()->sizeHint().height() + 5 * 30 +
                                   2 * m_period_table->frameWidth());
    layout->addWidget(m_period_table);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_period_rent = new QLineEdit;
    m_period_rent->setObjectName("period_rent_entry");
    row->addWidget(m_period_rent, 1);
    QPushButton* add = small_button(tr("Προσθήκη έτους"), "#2563eb", "add_period_button");
    QPushButton* remove = small_button(tr("Αφαίρεση"), "#dc2626", "remove_period_button");
    row->addWidget(add);
    row->addWidget(remove);
    layout->addLayout(row);

    connect(add, &QPushButton::clicked, this, [this] { add_period(); });
    connect(remove, &QPushButton::clicked, this, [this] { remove_period(); });
    return m_period_panel;
}

// The three buttons act on the file list that build_form_card places just above them. Equal
// stretch gives them the same share of the width.
QWidget* ContractsPage::build_files_buttons() {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(2);
    QPushButton* add = small_button(tr("Προσθήκη"), "#2563eb", "add_files_button");
    QPushButton* open = small_button(tr("Άνοιγμα"), "#059669", "open_file_button");
    QPushButton* remove = small_button(tr("Αφαίρεση"), "#6b7280", "remove_file_button");
    for (QPushButton* button : {add, open, remove})
        row->addWidget(button, 1);
    connect(add, &QPushButton::clicked, this, [this] { add_files(); });
    connect(open, &QPushButton::clicked, this, [this] { open_selected_file(); });
    connect(remove, &QPushButton::clicked, this, [this] { remove_selected_file(); });
    return holder;
}

// Rebuilds the table from m_periods, which is the only source of its rows. Each row carries the
// period number as its id, and remove_period looks the period up by that number.
void ContractsPage::refresh_period_tree() {
    m_period_table->clear_rows();
    for (const RentPeriod& period : m_periods)
        m_period_table->add_row({QString::number(period.number), period.start_date, period.end_date,
                                 core::format_money(period.monthly_rent)},
                                period.number);
}

// Appends the next contract year with the rent typed. For a contract from 15/03/2024 to 14/03/2026
// the first call gives 15/03/2024 to 14/03/2025 and the second 15/03/2025 to 14/03/2026. A third
// would start on 15/03/2026, after the end, and is refused.
void ContractsPage::add_period() {
    const auto start = core::parse_date(m_start_date->text().trimmed());
    const auto end = core::parse_date(m_end_date->text().trimmed());
    if (!start || !end) {
        warn("Ημερομηνίες", "Συμπλήρωσε πρώτα σωστές ημερομηνίες συμφωνητικού.");
        return;
    }
    const core::AmountReading reading =
        core::read_amount(m_period_rent->text().trimmed(), core::NumberRule::DecimalComma);
    // An infinite or not-a-number amount is treated as missing, because the comparison with zero
    // further down would let it through.
    std::optional<double> rent = reading.amount;
    if (rent && !std::isfinite(*rent))
        rent.reset();
    // Too many decimals gets a message of its own; whatever else could not be read falls to the
    // general request for an amount below.
    if (!rent && reading.problem == core::AmountProblem::TooManyDecimals) {
        warn("Ποσό", "Το συμφωνημένο ενοίκιο του έτους μπορεί να έχει έως δύο δεκαδικά ψηφία.",
             m_period_rent);
        return;
    }
    if (!rent) {
        warn("Ποσό", "Γράψε το συμφωνημένο μηνιαίο ενοίκιο του έτους.", m_period_rent);
        return;
    }
    if (*rent <= 0) {
        warn("Ποσό", "Το ποσό πρέπει να είναι θετικό.", m_period_rent);
        return;
    }
    // The next number follows from the count, which holds because remove_period renumbers the rest
    // from 1.
    const int number = int(m_periods.size()) + 1;
    // Each year is counted from the contract's start, not from the row before it, so the first
    // period begins on the start date itself.
    const QDate period_start = core::add_years(*start, number - 1);
    if (period_start > *end) {
        warn("Περίοδος", "Δεν υπάρχει άλλο έτος μέσα στη διάρκεια του συμφωνητικού.");
        return;
    }
    // A year ends the day before the next anniversary; the last one on the contract end.
    QDate period_end = std::min(core::add_years(*start, number), *end);
    if (period_end != *end)
        period_end = period_end.addDays(-1);
    m_periods.append({number, core::date_text(period_start), core::date_text(period_end), *rent});
    m_period_rent->clear();
    refresh_period_tree();
}

// Removes the selected period from memory only; the database changes when the contract is saved.
// Without a selection nothing happens.
void ContractsPage::remove_period() {
    const QVariant selected = m_period_table->selected_id();
    if (!selected.isValid())
        return;
    const int number = selected.toInt();
    for (int i = 0; i < m_periods.size(); ++i) {
        if (m_periods[i].number == number) {
            m_periods.removeAt(i);
            break;
        }
    }
    // Numbers must run from 1 without gaps, since add_period takes the next one from the size of
    // the list.
    for (int i = 0; i < m_periods.size(); ++i)
        m_periods[i].number = i + 1;
    refresh_period_tree();
}

// Replaces the contract's stored periods with those in memory. Deleting first means that removed
// and renumbered rows need no comparison with the old ones. save_contract calls it inside its
// transaction, so a failure later in the save brings the old periods back.
void ContractsPage::save_periods(core::Connection& connection, qint64 contract_id) {
    connection.run("DELETE FROM contract_rent_periods WHERE contract_id = ?", {contract_id});
    core::Statement insert(connection,
                           "INSERT INTO contract_rent_periods (contract_id, period_number, "
                           "start_date, end_date, monthly_rent) VALUES (?, ?, ?, ?, ?)");
    for (const RentPeriod& period : m_periods) {
        // One prepared statement serves all the rows, so it is reset before it takes the next set
        // of values.
        insert.reset();
        insert.bind_all(
            {contract_id, period.number, period.start_date, period.end_date, period.monthly_rent});
        insert.run();
    }
}

// Rows are added in the order of m_files, and selected_file_row depends on that to use a list row
// as an index. A file not yet saved shows the name of its source, a saved one the name of its
// copy.
void ContractsPage::refresh_files_listbox() {
    m_files_list->clear();
    // File names are the landlord's own data: shown as they are in every language.
    for (const ContractFileEntry& entry : m_files)
        m_files_list->addItem(
            attachment_file_name(entry.source.isEmpty() ? entry.stored_path : entry.source));
}

void ContractsPage::add_files() {
    // The file chooser shows its title and filters as written, in both languages.
    const QStringList chosen = m_dialogs.open_files(
        this, QStringLiteral("Προσθήκη αρχείων συμφωνητικού"),
        QStringLiteral("Όλα τα αρχεία (*.*);;"
                       "Έγγραφα & Εικόνες (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"));
    // Only the source path is remembered, with no id and no stored path. The copy is made by
    // save_contract_files, so leaving the form unsaved leaves no file behind.
    for (const QString& path : chosen)
        m_files.append({std::nullopt, QString(), path, false});
    if (!chosen.isEmpty())
        refresh_files_listbox();
}

// Returns an index into m_files. It warns by itself when nothing is selected, so callers just
// return on an empty result.
std::optional<int> ContractsPage::selected_file_row() {
    const QList<QListWidgetItem*> selected = m_files_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_files_list->row(selected.first());
    if (row < 0 || row >= m_files.size()) {
        warn("Αρχείο", "Επίλεξε πρώτα ένα αρχείο από τη λίστα.");
        return std::nullopt;
    }
    return row;
}

// A file added since the last save is opened from where the user picked it, a saved one from its
// stored copy.
void ContractsPage::open_selected_file() {
    const std::optional<int> row = selected_file_row();
    if (!row)
        return;
    const ContractFileEntry& entry = m_files.at(*row);
    const QString path =
        entry.source.isEmpty() ? get_absolute_attachment_path(entry.stored_path) : entry.source;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        warn("Αρχείο", "Το αρχείο δεν βρέθηκε.");
        return;
    }
    // A failure of the system to open it is not reported.
    m_dialogs.open_url(QUrl::fromLocalFile(path));
}

// Takes the entry off the list and notes what the save has to do. The older single attachment
// raises a flag, a stored file leaves its id, and a file not yet saved needs nothing more. No file
// is deleted here.
void ContractsPage::remove_selected_file() {
    const std::optional<int> row = selected_file_row();
    if (!row)
        return;
    const ContractFileEntry entry = m_files.takeAt(*row);
    if (entry.older)
        m_attachment_removed = true;
    else if (entry.id)
        m_removed_file_ids.append(*entry.id);
    refresh_files_listbox();
}

// Carries out the removals and additions noted while the form was open, inside the caller's
// transaction. Files cannot be rolled back, so paths to delete are only collected for after the
// commit, and new copies are reported for removal if the save fails.
void ContractsPage::save_contract_files(core::Connection& connection, qint64 contract_id,
                                        QStringList& files_to_delete, QStringList& new_copies) {
    for (const qint64 id : m_removed_file_ids) {
        // The path has to be read before the row is deleted. Matching on contract_id as well keeps
        // the statement to files of this contract.
        const QVariant path =
            connection.scalar("SELECT file_path FROM contract_files WHERE id = ? AND "
                              "contract_id = ?",
                              {id, contract_id});
        if (path.isValid() && !path.isNull())
            files_to_delete << path.toString();
        connection.run("DELETE FROM contract_files WHERE id = ? AND contract_id = ?",
                       {id, contract_id});
    }
    for (const ContractFileEntry& entry : m_files) {
        // Only files chosen in this session are copied. Stored ones already have a row, and the
        // older attachment is kept in the contract's own row.
        if (entry.id || entry.source.isEmpty() || entry.older)
            continue;
        const QString stored = create_attachment_copy(entry.source);
        // Noted before the insert, so that a failing insert still leaves the caller the path of
        // the copy to remove.
        new_copies << stored;
        connection.run("INSERT INTO contract_files (contract_id, file_path) VALUES (?, ?)",
                       {contract_id, stored});
    }
}

} // namespace ui
