/*
 * Turns a chosen file into a plan of rows, shows the outcome of each row, and writes records only
 * when the user then presses the import button. A successful load_file stores the path and the
 * plan together, and show_plan carries that pair into the table model, the labels and the button.
 * import_rows commits the very plan that is on show, then drops it so that the same plan cannot be
 * committed twice. The window and its model share one read-only plan, so set_plan has to follow
 * each change of m_plan.
 */
#include "screens/import/import_window.h"

#include "app/dialogs.h"
#include "app/progress.h"
#include "core/i18n.h"
#include "core/paths.h"
#include "database/sqlite.h"
#include "screens/common/export_flow.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

using core::import::ImportPlan;
using core::import::Outcome;
using core::import::RecordKind;

namespace {

const char* const TEMPLATE_FILE_NAME = "CasovelOne_import_template.xlsx";

// A function rather than a constant, so the title is looked up at each call. Borrowing
// ImportWindow::tr keeps the text in that class's translation context although this is a free
// function.
QString window_title() {
    return ImportWindow::tr("Εισαγωγή δεδομένων");
}

} // namespace

// A full model reset is needed because both the row count and every cell may change. A null plan
// is allowed and gives an empty table.
void ImportPreviewModel::set_plan(std::shared_ptr<const ImportPlan> plan) {
    beginResetModel();
    m_plan = std::move(plan);
    endResetModel();
}

// The table is flat, so a valid parent has no children. Without a plan there are no rows, though
// columnCount still reports all the columns and the headings stay visible.
int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_plan ? 0 : int(m_plan->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    // Valid rows run from 0 to size - 1: with a plan of five rows, row 5 gets an empty value
    // instead of reading past the end.
    if (!m_plan || !index.isValid() || index.row() >= m_plan->rows.size())
        return {};
    const core::import::RowOutcome& row = m_plan->rows.at(index.row());
    // The background depends on the outcome alone, so the whole row is tinted, while the stronger
    // text colour below is limited to the Result column.
    if (role == Qt::BackgroundRole) {
        switch (row.outcome) {
        case Outcome::New:
            return QColor("#ecfdf5");
        case Outcome::Present:
            return QColor("#f8fafc");
        case Outcome::Refused:
            return QColor("#fef2f2");
        }
    }
    if (role == Qt::ForegroundRole && index.column() == Result) {
        switch (row.outcome) {
        case Outcome::New:
            return QColor("#047857");
        case Outcome::Present:
            return QColor("#64748b");
        case Outcome::Refused:
            return QColor("#b91c1c");
        }
    }
    // Tooltips get the same text as the cell, so a long reason that is cut off in the unwrapped
    // table can be read by hovering.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Sheet:
        return row.sheet;
    case Row:
        return row.row;
    case Kind:
        return core::tr_text(core::import::kind_name(row.kind));
    case Record:
        return row.record;
    case Result:
        switch (row.outcome) {
        case Outcome::New:
            return core::tr_text("Νέα εγγραφή");
        case Outcome::Present:
            return core::tr_text("Υπάρχει ήδη — παραλείπεται");
        case Outcome::Refused:
            return core::tr_text("Απορρίπτεται");
        }
        return {};
    case FieldColumn:
        return row.column;
    case Reason:
        return row.reason;
    default:
        return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the Column enum, because the section number is the index: section 4 is
    // Result and reads "Αποτέλεσμα". A new column needs a heading here, a width in the constructor
    // and a case in data().
    static const char* const headings[ColumnCount] = {"Φύλλο",      "Γραμμή", "Είδος", "Εγγραφή",
                                                      "Αποτέλεσμα", "Στήλη",  "Αιτία"};
    return section >= 0 && section < ColumnCount ? core::tr_text(headings[section]) : QVariant();
}

ImportWindow::ImportWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    // The style sheet below selects the dialog by this object name, so the two must change
    // together. The selector also keeps the background from spreading to the child widgets.
    setObjectName("import_window");
    setWindowTitle(window_title());
    resize_within_screen(this, 1040, 640);
    setStyleSheet(
        QStringLiteral("QDialog#import_window { background: %1; }").arg(page_colors::background));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(styled_label(window_title(), 18, true, page_colors::title));
    QLabel* intro = styled_label(
        tr("Διάβασε ένα βιβλίο εργασίας Excel (XLSX) με φύλλα ακινήτων, ενοικιαστών, "
           "συμφωνητικών και πληρωμών, ή ένα αρχείο CSV με ένα είδος εγγραφών. Πριν καταχωρηθεί "
           "οτιδήποτε, βλέπεις τι θα γίνει με κάθε γραμμή."),
        10, false, page_colors::muted);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    QPushButton* template_button =
        coloured_button(tr("Λήψη προτύπου"), "#475569", "#334155", 10, true, "template_button");
    QPushButton* choose_button = coloured_button(tr("Επιλογή αρχείου…"), page_colors::blue,
                                                 page_colors::blue_dark, 10, true, "choose_button");
    controls->addWidget(template_button);
    controls->addWidget(choose_button);
    controls->addSpacing(16);
    controls->addWidget(
        styled_label(tr("Είδος εγγραφών αρχείου CSV:"), 9, false, page_colors::text));
    m_csv_kind = new QComboBox;
    m_csv_kind->setObjectName("csv_kind_combo");
    // Each item carries its kind as a number, which csv_kind() reads back. The choice therefore
    // does not depend on the item's translated text or its position.
    for (const RecordKind kind : core::import::RECORD_KINDS)
        m_csv_kind->addItem(tr_kind(kind), int(kind));
    controls->addWidget(m_csv_kind);
    controls->addStretch(1);
    layout->addLayout(controls);

    m_file_label =
        styled_label(tr("Δεν έχει επιλεγεί αρχείο"), 9, false, page_colors::text, "file_label");
    m_file_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_file_label);
    m_summary = styled_label(QString(), 10, true, page_colors::title, "summary_label");
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_model = new ImportPreviewModel(this);
    m_table = new QTableView;
    m_table->setObjectName("preview_table");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setWordWrap(false);
    m_table->setStyleSheet("QTableView { background: white; border: 1px solid #e2e8f0; }");
    const int widths[ImportPreviewModel::ColumnCount] = {100, 60, 100, 220, 180, 150, 280};
    // Widths can be set only once the header has sections, so this follows setModel. It works
    // before a file is loaded because columnCount does not depend on the plan.
    for (int c = 0; c < ImportPreviewModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // The first six columns take 810 pixels; in a wider table the Reason column fills what is
    // left, whatever its own width in the list above.
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_all_or_nothing =
        new QCheckBox(tr("Όλα ή τίποτα: αν απορριφθεί έστω μία γραμμή, δεν καταχωρείται τίποτα"));
    m_all_or_nothing->setObjectName("all_or_nothing_check");
    // The strict mode is the default: the user has to untick the box before a plan with refused
    // rows can be written.
    m_all_or_nothing->setChecked(true);
    bottom->addWidget(m_all_or_nothing);
    bottom->addStretch(1);
    m_import_button = coloured_button(tr("Καταχώρηση νέων εγγραφών"), page_colors::green,
                                      page_colors::green_dark, 10, true, "commit_button");
    // Stays off until show_plan finds at least one new row.
    m_import_button->setEnabled(false);
    QPushButton* close_button =
        coloured_button(tr("Κλείσιμο"), "#64748b", "#475569", 10, false, "close_button");
    bottom->addWidget(m_import_button);
    bottom->addWidget(close_button);
    layout->addLayout(bottom);

    connect(template_button, &QPushButton::clicked, this, &ImportWindow::download_template);
    connect(choose_button, &QPushButton::clicked, this, &ImportWindow::choose_file);
    connect(m_import_button, &QPushButton::clicked, this, &ImportWindow::import_rows);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_csv_kind, &QComboBox::currentIndexChanged, this, [this] {
        // A CSV file's rows are read again as the kind now chosen.
        if (!m_path.isEmpty() && !m_path.endsWith(".xlsx", Qt::CaseInsensitive))
            load_file(m_path);
    });
}

QString ImportWindow::tr_kind(RecordKind kind) {
    return core::tr_text(core::import::kind_name(kind));
}

RecordKind ImportWindow::csv_kind() const {
    return RecordKind(m_csv_kind->currentData().toInt());
}

void ImportWindow::download_template() {
    ExportRequest request;
    request.action = tr("Λήψη προτύπου");
    request.progress_label = tr("Λήψη προτύπου");
    request.file_name = QString::fromLatin1(TEMPLATE_FILE_NAME);
    request.filter = QStringLiteral("Excel (*.xlsx)");
    request.saved_text = tr("Το πρότυπο αποθηκεύτηκε:\n%1");
    // The callback captures nothing and receives its path as an argument, so it depends on no
    // state of this window.
    request.write = [](const QString& path, core::TaskProgress& progress) {
        progress.check();
        core::import::write_import_template(path);
    };
    run_export(this, m_dialogs, request);
}

void ImportWindow::choose_file() {
    const QString path =
        m_dialogs.open_file(this, window_title(), tr("Βιβλίο εργασίας ή CSV (*.xlsx *.csv *.txt)"));
    // An empty path means that no file was picked, and the preview already on show is then left as
    // it is.
    if (!path.isEmpty())
        load_file(path);
}

bool ImportWindow::load_file(const QString& path) {
    // The earlier file is dropped before the reading starts, so a refused or cancelled read leaves
    // an empty preview and a disabled button, not rows that belong to another file.
    m_path.clear();
    m_plan.reset();
    show_plan();
    // The task fills a fresh plan that the model does not know yet, so the table never sees a
    // half-read one. The lambda's own shared pointer keeps it alive while the task runs.
    auto plan = std::make_shared<ImportPlan>();
    // Read here because the task runs off the interface thread, where widgets must not be touched.
    const RecordKind kind = csv_kind();
    try {
        const TaskOutcome outcome =
            run_with_progress(m_dialogs, this, window_title(), tr("Ανάγνωση αρχείου…"),
                              [plan, path, kind](core::TaskProgress& progress) {
                                  *plan = core::import::plan_file(path, kind, &progress);
                              });
        // Cancelling is the user's own choice, so it gets no message.
        if (outcome == TaskOutcome::Cancelled)
            return false;
    } catch (const core::import::ImportError& error) {
        m_dialogs.error(this, window_title(), error.message());
        return false;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, window_title(),
                        tr("Δεν ήταν δυνατή η φόρτωση των εγγραφών.") + "\n\n" + error.message());
        return false;
    } catch (const std::exception& error) {
        // The general handler must stay last: placed first, it would also take those of the two
        // types above that derive from std::exception, and their message() would be lost.
        m_dialogs.error(this, window_title(), QString::fromUtf8(error.what()));
        return false;
    }
    // Both members are set before show_plan, which treats a non-empty path as proof that m_plan is
    // not null.
    m_path = path;
    m_plan = std::move(plan);
    show_plan();
    return true;
}

// Brings the widgets in line with m_path and m_plan. An empty path selects the blank state;
// otherwise the plan is dereferenced without a check, so the two must be set and cleared together.
void ImportWindow::show_plan() {
    m_model->set_plan(m_plan);
    if (m_path.isEmpty()) {
        m_file_label->setText(tr("Δεν έχει επιλεγεί αρχείο"));
        m_summary->clear();
        m_import_button->setEnabled(false);
        return;
    }
    m_file_label->setText(QDir::toNativeSeparators(m_path));
    const int fresh = m_plan->count(Outcome::New);
    m_summary->setText(tr("Νέες: %1 · Υπάρχουν ήδη: %2 · Απορρίπτονται: %3")
                           .arg(fresh)
                           .arg(m_plan->count(Outcome::Present))
                           .arg(m_plan->count(Outcome::Refused)));
    // Refused rows do not disable the button, since the check box can still change. With 3 new and
    // 2 refused rows it is enabled, and import_rows decides at the click.
    m_import_button->setEnabled(fresh > 0);
}

void ImportWindow::import_rows() {
    if (!m_plan)
        return;
    const QString title = window_title();
    // Repeats the button's condition because this method is public and can be called without the
    // button.
    if (m_plan->count(Outcome::New) == 0) {
        m_dialogs.information(this, title, tr("Δεν υπάρχει τίποτα νέο για καταχώρηση."));
        return;
    }
    const bool all_or_nothing = m_all_or_nothing->isChecked();
    const int refused = m_plan->count(Outcome::Refused);
    // With the box ticked, 3 new and 2 refused rows end here with a warning that names 2 rows,
    // before any task starts. The plan stays, so unticking the box and pressing again goes on.
    if (all_or_nothing && refused > 0) {
        m_dialogs.warning(this, title,
                          tr("Δεν καταχωρήθηκε τίποτα: απορρίφθηκαν %1 γραμμές και επιλέχθηκε "
                             "«Όλα ή τίποτα».")
                              .arg(refused));
        return;
    }
    // The task hands its result back through this shared object, which is read only after the run
    // has ended without cancellation or error. The check box value is likewise copied beforehand,
    // so the task touches no widget.
    auto summary = std::make_shared<core::import::ImportSummary>();
    const std::shared_ptr<const ImportPlan> plan = m_plan;
    try {
        const TaskOutcome outcome =
            run_with_progress(m_dialogs, this, title, tr("Καταχώρηση εγγραφών…"),
                              [plan, summary, all_or_nothing](core::TaskProgress& progress) {
                                  *summary =
                                      core::import::commit_import(*plan, all_or_nothing, &progress);
                              });
        // Returning here, or from the handlers below, leaves m_plan and the preview in place, so
        // the user can try again without choosing the file anew.
        if (outcome == TaskOutcome::Cancelled) {
            m_dialogs.information(this, title,
                                  core::tr_text("Η εργασία ακυρώθηκε· δεν άλλαξε τίποτα."));
            return;
        }
    } catch (const core::import::ImportError& error) {
        m_dialogs.warning(this, title, error.message());
        return;
    } catch (const std::exception& error) {
        m_dialogs.error(this, title,
                        tr("Δεν έγινε η εισαγωγή.") + "\n\n" + QString::fromUtf8(error.what()));
        return;
    }
    // After the commit the outcomes marked as new are out of date. Clearing plan and path makes
    // show_plan empty the table and disable the button.
    m_plan.reset();
    const QString path = m_path;
    m_path.clear();
    show_plan();
    // show_plan has just blanked both labels, so the result and the saved path have to be written
    // after it.
    m_summary->setText(core::import::summary_text(*summary));
    m_file_label->setText(QDir::toNativeSeparators(path));
    // The callback is optional, and calling an empty std::function would throw. It must not delete
    // this window, whose members are still used for the message that follows.
    if (imported)
        imported();
    m_dialogs.information(this, title,
                          tr("Η εισαγωγή ολοκληρώθηκε.") + "\n\n" +
                              core::import::summary_text(*summary));
}

ImportWindow* open_import_window(Dialogs& dialogs, QWidget* parent,
                                 std::function<void()> imported) {
    auto* window = new ImportWindow(dialogs, parent);
    // The window deletes itself when closed, so the returned pointer is valid only until then.
    // show() returns at once; whatever the callback refers to must therefore live as long as the
    // window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    window->imported = std::move(imported);
    window->show();
    return window;
}

} // namespace ui
