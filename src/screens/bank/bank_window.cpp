/*
 * Turns a bank statement's credits, or a month's rents, into recorded payments. BankReviewWindow
 * reads a file, gets proposals for its credits and keeps one LineChoice beside each, at the same
 * index; the line buttons change that choice, BankReviewModel draws it, and record_confirmed()
 * passes on the confirmed ones and then proposes afresh. MonthCloseWindow loads a month's
 * contracts into an editable table and records the ticked rows in one call. In both windows
 * payments are recorded from the record button's handler, after its checks, and payments_written
 * then tells the opener.
 */
#include "screens/bank/bank_window.h"

#include "app/dialogs.h"
#include "app/progress.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/rent.h"
#include "database/sqlite.h"
#include "screens/common/date_entry.h"
#include "screens/common/page_kit.h"
#include "screens/page.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace ui {

using core::import::Allocation;
using core::import::BankField;
using core::import::BankStatement;
using core::import::ColumnMapping;
using core::import::Proposal;
using core::import::ProposalKind;
using core::import::StatementReview;

namespace {

// A function and not a constant, so the title is translated at each use and follows the language
// current at that moment.
QString review_title() {
    return core::tr_text("Κίνηση λογαριασμού");
}

QString close_title() {
    return core::tr_text("Κλείσιμο μήνα");
}

// Amounts stay whole cents everywhere else in the review and become a fraction just here, for
// display: 123456 cents are formatted as 1234.56.
QString money(qint64 cents) {
    return core::format_money(double(cents) / 100.0);
}

// The pale row colour of a proposal; kind_foreground() gives the strong shade of the same kind for
// its name. A new kind needs a case in both, or it falls through to an invalid colour.
QColor kind_background(ProposalKind kind) {
    switch (kind) {
    case ProposalKind::Exact:
        return QColor("#ecfdf5");
    case ProposalKind::Partial:
        return QColor("#fffbeb");
    case ProposalKind::Over:
        return QColor("#eff6ff");
    case ProposalKind::Ambiguous:
        return QColor("#fff7ed");
    case ProposalKind::Unmatched:
        return QColor("#fef2f2");
    case ProposalKind::Duplicate:
        return QColor("#f1f5f9");
    }
    return {};
}

QColor kind_foreground(ProposalKind kind) {
    switch (kind) {
    case ProposalKind::Exact:
        return QColor("#047857");
    case ProposalKind::Partial:
        return QColor("#b45309");
    case ProposalKind::Over:
        return QColor("#1d4ed8");
    case ProposalKind::Ambiguous:
        return QColor("#c2410c");
    case ProposalKind::Unmatched:
        return QColor("#b91c1c");
    case ProposalKind::Duplicate:
        return QColor("#64748b");
    }
    return {};
}

// Tells whether a proposal's own allocations may be taken over as the line's starting choice. For
// an ambiguous, unmatched or duplicate line show_review() leaves the choice empty, which is what
// makes confirm_selected() refuse it.
bool proposes_payments(ProposalKind kind) {
    return kind == ProposalKind::Exact || kind == ProposalKind::Partial ||
           kind == ProposalKind::Over;
}

// Sets up the look and the row selection that both windows share. The table has no parent until a
// layout takes it, and it does not own the model, so the caller gives the model a parent. Editing
// is left to the caller, since one table is read-only and the other is not.
QTableView* make_table(QAbstractItemModel* model, const QString& name) {
    auto* table = new QTableView;
    table->setObjectName(name);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(24);
    table->setWordWrap(false);
    table->setStyleSheet("QTableView { background: white; border: 1px solid #e2e8f0; }");
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The mapping window: one drop-down of the file's headings per field.
std::optional<ColumnMapping> ask_mapping_window(QWidget* parent, const QStringList& headings) {
    QDialog dialog(parent);
    dialog.setWindowTitle(core::tr_text("Αντιστοίχιση στηλών"));
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* intro = styled_label(
        core::tr_text("Διάλεξε τη στήλη κάθε στοιχείου. Χρειάζονται η ημερομηνία και το ποσό "
                      "(με πρόσημο, ή πίστωση και χρέωση)."),
        10, false, page_colors::muted);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    // Kept in field order, so that the drop-down at position f can be read back into the mapping's
    // column f once the dialog is accepted.
    QVector<QComboBox*> combos;
    for (int f = 0; f < core::import::BANK_FIELD_COUNT; ++f) {
        auto* combo = new QComboBox;
        // The first entry is the one a new drop-down starts on, so a field the user leaves alone
        // yields -1, meaning no column.
        combo->addItem(QStringLiteral("—"), -1);
        // The column's index is stored with the heading, so two columns with the same heading stay
        // apart. An empty heading is shown by its position counted from one: column 2 appears as
        // "(3)".
        for (int c = 0; c < headings.size(); ++c)
            combo->addItem(
                headings.at(c).isEmpty() ? QStringLiteral("(%1)").arg(c + 1) : headings.at(c), c);
        form->addRow(core::tr_text(core::import::bank_field_name(BankField(f))), combo);
        combos.append(combo);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The mapping is returned as chosen, even without a date or an amount column; load_mapped() is
    // where that is checked.
    ColumnMapping mapping;
    for (int f = 0; f < core::import::BANK_FIELD_COUNT; ++f)
        mapping.columns[size_t(f)] = combos.at(f)->currentData().toInt();
    return mapping;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The review's table.

void BankReviewModel::set_review(std::shared_ptr<const BankStatement> statement,
                                 std::shared_ptr<const StatementReview> review,
                                 const QVector<LineChoice>* choices) {
    // The statement and the review are shared, but the choices are a plain pointer to the window's
    // own vector, which must outlive its use here. All three change inside one model reset, so
    // that a view does not ask for a row of the new review with the old choices.
    beginResetModel();
    m_statement = std::move(statement);
    m_review = std::move(review);
    m_choices = choices;
    endResetModel();
}

// The whole row is announced, not one cell, because a choice shows in several columns (contract,
// months, reason, decision) and also sets the background of the line.
void BankReviewModel::line_changed(int row) {
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// A valid parent means a child row, and a table has none. Before a review is set the model is
// simply empty.
int BankReviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_review ? 0 : int(m_review->proposals.size());
}

int BankReviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BankReviewModel::data(const QModelIndex& index, int role) const {
    // The choices get no bounds check of their own, so the vector must hold one entry for each
    // proposal. show_review() fills it that way before it calls set_review().
    if (!m_review || !m_statement || !index.isValid() || index.row() >= m_review->proposals.size())
        return {};
    const Proposal& proposal = m_review->proposals.at(index.row());
    // The row counts proposals while proposal.line counts the statement's credits. The two numbers
    // may differ, so a credit is reached through its proposal and not by the row.
    const core::import::BankLine& line = m_statement->credits.at(proposal.line);
    const LineChoice& choice = m_choices->at(index.row());
    // Being ignored outweighs the kind: an ignored exact match turns grey like any other ignored
    // line, while the text in its kind column keeps the colour of the kind.
    if (role == Qt::BackgroundRole)
        return choice.action == LineChoice::Action::Ignore ? QColor("#f8fafc")
                                                           : kind_background(proposal.kind);
    if (role == Qt::ForegroundRole && index.column() == Kind)
        return kind_foreground(proposal.kind);
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip gives the same text as the cell, which lets the user read what a narrow column
    // cuts off, as word wrap is turned off in make_table().
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Date:
        return core::date_text(line.date);
    case Amount:
        return money(line.cents);
    case Payer:
        return line.payer_name.isEmpty() ? line.payer_iban : line.payer_name;
    case Description:
        return line.reference.isEmpty() ? line.description
                                        : line.description + QStringLiteral(" · ") + line.reference;
    case Kind:
        return core::tr_text(core::import::proposal_kind_name(proposal.kind));
    case Contract: {
        QStringList labels;
        std::set<qint64> shown;
        // Adds a contract's label once, in order of first appearance. A credit split over 03/2025
        // and 04/2025 of the same contract has two allocations but shows one label. An id that the
        // review does not know is passed over.
        const auto add = [&](qint64 id) {
            if (!shown.insert(id).second)
                return;
            if (const core::import::ContractOption* option = m_review->contract(id))
                labels << option->label;
        };
        for (const Allocation& allocation : choice.allocations)
            add(allocation.contract_id);
        // Without allocations the candidates are listed instead, so an ambiguous line shows what
        // there is to choose from, for example two labels joined by " / ".
        if (choice.allocations.isEmpty())
            for (const qint64 id : proposal.candidates)
                add(id);
        return labels.join(QStringLiteral(" / "));
    }
    case Months: {
        // Lists each allocation as its month and amount, so a credit of 50000 cents split over two
        // months shows both parts, with a comma between them.
        QStringList parts;
        for (const Allocation& allocation : choice.allocations)
            parts << allocation.month + QStringLiteral(" ") + money(allocation.cents);
        return parts.join(QStringLiteral(", "));
    }
    case Reason:
        // Once the user has set the contract and month, the reason given for the original proposal
        // no longer explains the line, so it is replaced.
        return choice.chosen ? core::tr_text("Επιλογή του χρήστη") : proposal.reason;
    case Decision:
        switch (choice.action) {
        case LineChoice::Action::Pending:
            return core::tr_text("Εκκρεμεί");
        case LineChoice::Action::Confirm:
            return core::tr_text("Επιβεβαιώθηκε");
        case LineChoice::Action::Ignore:
            return core::tr_text("Παραβλέπεται");
        }
        return {};
    default:
        return {};
    }
}

QVariant BankReviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so a new column needs its heading at the same position. The array
    // is static but holds the untranslated texts; translation happens at each call and follows the
    // current language.
    static const char* const headings[ColumnCount] = {"Ημερομηνία", "Ποσό",    "Πληρωτής",
                                                      "Περιγραφή",  "Πρόταση", "Συμφωνητικό",
                                                      "Μήνες",      "Αιτία",   "Απόφαση"};
    return section >= 0 && section < ColumnCount ? core::tr_text(headings[section]) : QVariant();
}

// ---------------------------------------------------------------------------------------
// The review window.

BankReviewWindow::BankReviewWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("bank_review_window");
    setWindowTitle(review_title());
    resize_within_screen(this, 1180, 680);
    setStyleSheet(QStringLiteral("QDialog#bank_review_window { background: %1; }")
                      .arg(page_colors::background));
    // The question for a column mapping sits in a replaceable function. This default opens the
    // mapping window, and a caller can put in another source of answers; load_file() treats an
    // empty function as no answer.
    ask_mapping = [this](const QStringList& headings) {
        return ask_mapping_window(this, headings);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(styled_label(review_title(), 18, true, page_colors::title));
    QLabel* intro = styled_label(
        core::tr_text("Διάβασε την κίνηση του λογαριασμού σου (XLSX ή CSV της τράπεζας): κάθε "
                      "πίστωση παίρνει μια πρόταση μισθώματος. Επιβεβαίωσε, διάλεξε άλλο "
                      "συμφωνητικό και μήνα, ή παράβλεψε κάθε γραμμή· τίποτα δεν καταχωρείται "
                      "πριν πατήσεις «Καταχώρηση επιβεβαιωμένων»."),
        10, false, page_colors::muted);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* controls = new QHBoxLayout;
    QPushButton* choose = coloured_button(core::tr_text("Επιλογή αρχείου…"), page_colors::blue,
                                          page_colors::blue_dark, 10, true, "choose_button");
    QPushButton* close_month = coloured_button(core::tr_text("Κλείσιμο μήνα…"), "#0d9488",
                                               "#0f766e", 10, true, "month_close_button");
    controls->addWidget(choose);
    controls->addWidget(close_month);
    m_file_label = styled_label(core::tr_text("Δεν έχει επιλεγεί αρχείο"), 9, false,
                                page_colors::text, "file_label");
    m_file_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    controls->addSpacing(12);
    controls->addWidget(m_file_label, 1);
    layout->addLayout(controls);
    m_summary = styled_label(QString(), 10, true, page_colors::title, "summary_label");
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    // The window is the model's parent and so its owner, because the view only refers to it. The
    // model reports no rows until show_review() gives it a review.
    m_model = new BankReviewModel(this);
    m_table = make_table(m_model, "review_table");
    // Cells cannot be typed into; a line changes through the buttons below the table, which keep
    // its allocations and its decision in step.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[BankReviewModel::ColumnCount] = {90, 95, 170, 220, 120, 220, 170, 260, 100};
    for (int c = 0; c < BankReviewModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    layout->addWidget(m_table, 1);

    auto* line_row = new QHBoxLayout;
    line_row->setSpacing(8);
    QPushButton* confirm =
        coloured_button(core::tr_text("Επιβεβαίωση γραμμής"), page_colors::green,
                        page_colors::green_dark, 9, true, "confirm_line_button", 10, 6);
    QPushButton* ignore = coloured_button(core::tr_text("Παράβλεψη γραμμής"), "#64748b", "#475569",
                                          9, true, "ignore_line_button", 10, 6);
    line_row->addWidget(confirm);
    line_row->addWidget(ignore);
    line_row->addSpacing(16);
    line_row->addWidget(styled_label(core::tr_text("Συμφωνητικό:"), 9, false, page_colors::text));
    m_contract = new QComboBox;
    m_contract->setObjectName("choice_contract_combo");
    m_contract->setMinimumContentsLength(28);
    // Keeps the drop-down at a width of about 28 characters, so that a long contract label does
    // not push the other controls of the row aside.
    m_contract->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    line_row->addWidget(m_contract, 1);
    line_row->addWidget(
        styled_label(core::tr_text("Μήνας (ΜΜ/ΕΕΕΕ):"), 9, false, page_colors::text));
    m_month = new QLineEdit;
    m_month->setObjectName("choice_month_edit");
    set_width_chars(m_month, 9);
    line_row->addWidget(m_month);
    QPushButton* apply = coloured_button(core::tr_text("Ορισμός στη γραμμή"), "#475569", "#334155",
                                         9, true, "choose_line_button", 10, 6);
    line_row->addWidget(apply);
    layout->addLayout(line_row);

    auto* bottom = new QHBoxLayout;
    QPushButton* all_exact =
        coloured_button(core::tr_text("Επιβεβαίωση όλων των ακριβών"), page_colors::blue,
                        page_colors::blue_dark, 10, true, "confirm_exact_button");
    bottom->addWidget(all_exact);
    bottom->addStretch(1);
    m_record = coloured_button(core::tr_text("Καταχώρηση επιβεβαιωμένων"), page_colors::green,
                               page_colors::green_dark, 10, true, "record_button");
    // Nothing is confirmed yet. From here on show_summary() decides whether this button can be
    // pressed.
    m_record->setEnabled(false);
    QPushButton* close =
        coloured_button(core::tr_text("Κλείσιμο"), "#64748b", "#475569", 10, false, "close_button");
    bottom->addWidget(m_record);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // No exception may leave a slot: each handler shows what escapes it.
    const auto guarded = [this](std::function<void()> handler) {
        // The returned function holds its own copy of the handler, because the connection lives on
        // long after this constructor has ended. What it catches is shown in a message and the
        // window stays open.
        return [this, handler] {
            try {
                handler();
            } catch (const std::exception& error) {
                m_dialogs.error(this, review_title(), QString::fromUtf8(error.what()));
            }
        };
    };
    connect(choose, &QPushButton::clicked, this, guarded([this] { choose_file(); }));
    connect(close_month, &QPushButton::clicked, this, guarded([this] { open_month_close(); }));
    connect(confirm, &QPushButton::clicked, this, guarded([this] { confirm_selected(); }));
    connect(ignore, &QPushButton::clicked, this, guarded([this] { ignore_selected(); }));
    connect(apply, &QPushButton::clicked, this, guarded([this] { choose_for_selected(); }));
    connect(all_exact, &QPushButton::clicked, this, guarded([this] { confirm_all_exact(); }));
    connect(m_record, &QPushButton::clicked, this, guarded([this] { record_confirmed(); }));
    // Goes through the reject() of this class, as Escape and the window's close button do, so that
    // each way out asks about unrecorded confirmations.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists because make_table() has already set the model. Setting another
    // model on the table would create a new selection model, and this connection would not follow
    // it.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The choice fields start from the selected line's contract and first month.
                if (!m_review || !current.isValid())
                    return;
                // The row is a valid index for both the choices and the proposals, since
                // show_review() builds one choice per proposal in the same order.
                const LineChoice& choice = m_choices.at(current.row());
                const Proposal& proposal = m_review->proposals.at(current.row());
                // An ambiguous line has no allocation yet, so its first candidate is offered. With
                // no candidate either, value(0) gives 0.
                qint64 contract = choice.allocations.isEmpty()
                                      ? proposal.candidates.value(0)
                                      : choice.allocations.first().contract_id;
                // A contract that is not in the list gives -1, and the drop-down then keeps what
                // it showed before instead of becoming empty.
                const int at = m_contract->findData(contract);
                if (at >= 0)
                    m_contract->setCurrentIndex(at);
                // A line without allocations starts from the month of the credit's own date: a
                // credit dated 05/03/2025 suggests March 2025.
                if (!choice.allocations.isEmpty())
                    m_month->setText(choice.allocations.first().month);
                else
                    m_month->setText(core::month_text(m_statement->credits.at(proposal.line).date));
            });
}

void BankReviewWindow::choose_file() {
    const QString path = m_dialogs.open_file(
        this, review_title(), core::tr_text("Κίνηση λογαριασμού (*.xlsx *.csv *.txt)"));
    if (!path.isEmpty())
        load_file(path);
}

// Counted anew from the choices at each call, so there is no separate counter that could drift
// away from them.
int BankReviewWindow::confirmed_count() const {
    return int(std::count_if(m_choices.begin(), m_choices.end(), [](const LineChoice& c) {
        return c.action == LineChoice::Action::Confirm;
    }));
}

// Asks before closing only when confirmed lines would be lost. Lines that are pending or ignored
// go without a question. Answering no leaves the window open with all choices intact.
void BankReviewWindow::reject() {
    if (m_review && confirmed_count() > 0 &&
        !m_dialogs.ask_yes_no(this, review_title(),
                              core::tr_text("Οι επιβεβαιώσεις αυτού του αρχείου δεν έχουν "
                                            "καταχωρηθεί και θα χαθούν. Συνέχεια;")))
        return;
    QDialog::reject();
}

bool BankReviewWindow::load_file(const QString& path) {
    // A new file replaces all choices, so confirmed lines are protected by the same question as on
    // closing. It comes before the reading, so that a refusal costs no time.
    if (m_review && confirmed_count() > 0 &&
        !m_dialogs.ask_yes_no(this, review_title(),
                              core::tr_text("Οι επιβεβαιώσεις αυτού του αρχείου δεν έχουν "
                                            "καταχωρηθεί και θα χαθούν. Συνέχεια;")))
        return false;
    // Reading and proposing fill fresh objects, and the members are replaced only after both have
    // succeeded. A cancelled or failed load therefore leaves the earlier file and its choices on
    // screen.
    auto statement = std::make_shared<BankStatement>();
    auto review = std::make_shared<StatementReview>();
    // Copied out of the handler, so that the questions about the mapping are asked after the try
    // block has ended and a failure inside load_mapped() is not taken for one of this reading.
    std::optional<core::import::MappingNeeded> needed;
    try {
        // The task shares ownership of both objects through its captures, so they stay alive for
        // as long as it needs them. Proposing comes second because it works on the lines just
        // read.
        const TaskOutcome outcome =
            run_with_progress(m_dialogs, this, review_title(), core::tr_text("Ανάγνωση αρχείου…"),
                              [statement, review, path](core::TaskProgress& progress) {
                                  *statement = core::import::read_bank_statement(path, &progress);
                                  *review = core::import::propose_statement(*statement, &progress);
                              });
        if (outcome == TaskOutcome::Cancelled)
            return false;
    } catch (const core::import::MappingNeeded& mapping) {
        needed = mapping;
    } catch (const core::import::ImportError& error) {
        m_dialogs.error(this, review_title(), error.message());
        return false;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, review_title(),
                        core::tr_text("Δεν ήταν δυνατή η φόρτωση των εγγραφών.") + "\n\n" +
                            error.message());
        return false;
    }
    if (needed) {
        // What load_mapped() needs later is noted before the user is asked: the path, the headings
        // shown in the mapping window, and the row where the headings were found.
        m_pending_path = path;
        m_pending_headings = needed->headings();
        m_pending_heading_row = needed->heading_row();
        if (!m_dialogs.ask_yes_no(this, review_title(),
                                  needed->message() + "\n\n" +
                                      core::tr_text("Να οριστεί τώρα η αντιστοίχιση στηλών;")))
            return false;
        const std::optional<ColumnMapping> mapping =
            ask_mapping ? ask_mapping(m_pending_headings) : std::nullopt;
        // A dismissed mapping window counts as a file not loaded. Otherwise the result is that of
        // the second reading, which shows the review itself.
        return mapping && load_mapped(*mapping);
    }
    // Reached after a complete reading only. show_review() reads these three members, so they are
    // set before it is called.
    m_path = path;
    m_statement = std::move(statement);
    m_review = std::move(review);
    show_review();
    return true;
}

bool BankReviewWindow::load_mapped(const ColumnMapping& mapping) {
    // The path is set by a load_file() that met headings it could not place, and cleared here
    // after success. Without one there is no file to apply a mapping to.
    if (m_pending_path.isEmpty())
        return false;
    // The mapping window accepts any choice, even none at all, so the need for a date and an
    // amount column is enforced here, before the file is read again.
    if (!mapping.usable()) {
        m_dialogs.warning(this, review_title(),
                          core::tr_text("Η αντιστοίχιση χρειάζεται στήλη ημερομηνίας και στήλη "
                                        "ποσού."));
        return false;
    }
    auto statement = std::make_shared<BankStatement>();
    auto review = std::make_shared<StatementReview>();
    // Local copies for the task, which then has no need to touch the window's members while it
    // runs.
    const QString path = m_pending_path;
    const int heading_row = m_pending_heading_row;
    try {
        const TaskOutcome outcome = run_with_progress(
            m_dialogs, this, review_title(), core::tr_text("Ανάγνωση αρχείου…"),
            [statement, review, path, mapping, heading_row](core::TaskProgress& progress) {
                *statement =
                    core::import::read_bank_statement_mapped(path, mapping, heading_row, &progress);
                *review = core::import::propose_statement(*statement, &progress);
            });
        if (outcome == TaskOutcome::Cancelled)
            return false;
        // Remembered only once the file has been read and proposed with it, so a mapping that
        // fails or is cancelled is not kept. It stays inside the try, so that an import or
        // database error from this call is also shown and ends the load.
        core::import::remember_mapping(m_pending_headings, mapping);
    } catch (const core::import::ImportError& error) {
        m_dialogs.error(this, review_title(), error.message());
        return false;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, review_title(),
                        core::tr_text("Δεν ήταν δυνατή η φόρτωση των εγγραφών.") + "\n\n" +
                            error.message());
        return false;
    }
    m_path = path;
    m_pending_path.clear();
    m_statement = std::move(statement);
    m_review = std::move(review);
    show_review();
    return true;
}

void BankReviewWindow::show_review() {
    // Rebuilds the choices from the review, then refreshes the model, the contract list, the file
    // label and the summary from them. It also serves as the way to empty the window, when both
    // the statement and the review are null.
    m_choices.clear();
    if (m_review)
        for (const Proposal& proposal : m_review->proposals) {
            LineChoice choice;
            // Allocations are copied for exact, partial and over proposals. The line still starts
            // as pending, so a proposal alone does not lead to a payment.
            if (proposes_payments(proposal.kind))
                choice.allocations = proposal.allocations;
            // A credit already recorded by an earlier import starts as ignored, and
            // confirm_selected() and choose_for_selected() both refuse to change that.
            if (proposal.kind == ProposalKind::Duplicate)
                choice.action = LineChoice::Action::Ignore;
            m_choices.append(choice);
        }
    // Comes after the loop, since the model looks up a choice for each proposal as soon as the
    // view draws it. The vector is a member, so its address stays the same when its contents are
    // rebuilt.
    m_model->set_review(m_statement, m_review, &m_choices);
    // The list belongs to one review, so it is emptied first and filled with the contracts of the
    // new one. The id is kept as item data for choose_for_selected().
    m_contract->clear();
    if (m_review)
        for (const core::import::ContractOption& option : m_review->contracts)
            m_contract->addItem(option.label, option.id);
    if (m_statement)
        m_file_label->setText(QDir::toNativeSeparators(m_path) + QStringLiteral(" · ") +
                              core::tr_text(core::import::layout_name(m_statement->layout)));
    else
        m_file_label->setText(core::tr_text("Δεν έχει επιλεγεί αρχείο"));
    show_summary();
}

void BankReviewWindow::show_summary() {
    // Without a review there is nothing to count or to record, so the old totals must not remain
    // beside an empty table.
    if (!m_review || !m_statement) {
        m_summary->clear();
        m_record->setEnabled(false);
        return;
    }
    const int confirmed = confirmed_count();
    // The nine placeholders are filled in the order of the calls, so the order of the counts
    // matters. The confirmed count has its own text with its own %1 and is joined on afterwards.
    m_summary->setText(
        core::tr_text("Πιστώσεις: %1 (ακριβείς %2 · μερικές %3 · υπερβαίνουν %4 · αμφίσημες %5 · "
                      "χωρίς αντιστοίχιση %6 · διπλές %7) · εκτός: χρεώσεις %8, υπόλοιπα %9")
            .arg(m_review->proposals.size())
            .arg(m_review->count(ProposalKind::Exact))
            .arg(m_review->count(ProposalKind::Partial))
            .arg(m_review->count(ProposalKind::Over))
            .arg(m_review->count(ProposalKind::Ambiguous))
            .arg(m_review->count(ProposalKind::Unmatched))
            .arg(m_review->count(ProposalKind::Duplicate))
            .arg(m_statement->debits)
            .arg(m_statement->balances) +
        QStringLiteral(" · ") + core::tr_text("Επιβεβαιωμένες: %1").arg(confirmed));
    // Called after each change of a choice, so the button follows the confirmed lines: ignoring
    // the last confirmed one turns it off again.
    m_record->setEnabled(confirmed > 0);
}

// Gives the row the line buttons act on, or warns the user and gives nothing. Callers simply
// return on an empty result, and with a row they can use m_review without a further check.
std::optional<int> BankReviewWindow::selected_line() {
    const QModelIndex current = m_table->selectionModel()->currentIndex();
    if (!m_review || !current.isValid()) {
        m_dialogs.warning(this, review_title(), core::tr_text("Επίλεξε πρώτα μια γραμμή."));
        return std::nullopt;
    }
    return current.row();
}

void BankReviewWindow::confirm_selected() {
    const std::optional<int> line = selected_line();
    if (!line)
        return;
    // The same row number finds the proposal and its choice. The proposal is left as it was made,
    // and only the choice changes.
    const Proposal& proposal = m_review->proposals.at(*line);
    LineChoice& choice = m_choices[*line];
    if (proposal.kind == ProposalKind::Duplicate) {
        m_dialogs.warning(this, review_title(),
                          core::tr_text("Η κίνηση καταχωρήθηκε σε προηγούμενη εισαγωγή"));
        return;
    }
    if (choice.allocations.isEmpty()) {
        // An ambiguous or unmatched line is never confirmed without the user's own choice.
        m_dialogs.warning(this, review_title(),
                          core::tr_text("Διάλεξε πρώτα συμφωνητικό και μήνα για αυτή τη γραμμή."));
        return;
    }
    // This also brings back a line that was ignored earlier, as ignoring keeps its allocations.
    choice.action = LineChoice::Action::Confirm;
    m_model->line_changed(*line);
    show_summary();
}

void BankReviewWindow::ignore_selected() {
    const std::optional<int> line = selected_line();
    if (!line)
        return;
    // The allocations stay in the choice, so a later confirmation finds them again. While the line
    // is ignored, planned_except() leaves them out.
    m_choices[*line].action = LineChoice::Action::Ignore;
    m_model->line_changed(*line);
    show_summary();
}

QVector<Allocation> BankReviewWindow::planned_except(int line) const {
    QVector<Allocation> planned;
    // Pending lines count as well as confirmed ones, since their proposals still stand. The line
    // itself is left out, or its own earlier allocations would be counted against its new choice.
    for (int i = 0; i < m_choices.size(); ++i)
        if (i != line && m_choices.at(i).action != LineChoice::Action::Ignore)
            planned += m_choices.at(i).allocations;
    return planned;
}

void BankReviewWindow::choose_for_selected() {
    const std::optional<int> line = selected_line();
    if (!line)
        return;
    if (m_review->proposals.at(*line).kind == ProposalKind::Duplicate) {
        m_dialogs.warning(this, review_title(),
                          core::tr_text("Η κίνηση καταχωρήθηκε σε προηγούμενη εισαγωγή"));
        return;
    }
    // An empty drop-down has no data and gives 0, which the next check turns away together with
    // any other id that is not positive.
    const qint64 contract = m_contract->currentData().toLongLong();
    if (contract <= 0) {
        m_dialogs.warning(this, review_title(), core::tr_text("Επίλεξε πρώτα συμφωνητικό."));
        m_contract->setFocus();
        return;
    }
    const QString month = m_month->text().trimmed();
    const std::optional<QDate> first = core::parse_month(month);
    // The text has to pass both checks: parse_month() supplies the first day used below, and
    // valid_month() must accept the month as typed. On failure the focus goes back to the field
    // and the line is unchanged.
    if (!first || !core::valid_month(month)) {
        m_dialogs.warning(this, review_title(),
                          core::tr_text("Ο μήνας πρέπει να είναι σε μορφή ΜΜ/ΕΕΕΕ."));
        m_month->setFocus();
        return;
    }
    // The full amount of the credit is divided, whatever the earlier proposal had given to other
    // contracts or months.
    const qint64 cents = m_statement->credits.at(m_review->proposals.at(*line).line).cents;
    LineChoice& choice = m_choices[*line];
    // The chosen month is written again from the parsed date, so the allocation gets the program's
    // own form and not the typed one. The result replaces the line's earlier allocations.
    choice.allocations = core::import::allocate_choice(contract, core::month_text(*first), cents,
                                                       planned_except(*line));
    // Marks the line as the user's own, which changes the reason shown and keeps
    // confirm_all_exact() from touching it.
    choice.chosen = true;
    // A successful choice confirms the line at once, even if it was ignored before. If nothing
    // could be allocated the line goes back to pending, since a confirmed line without allocations
    // would record no payment.
    choice.action =
        choice.allocations.isEmpty() ? LineChoice::Action::Pending : LineChoice::Action::Confirm;
    m_model->line_changed(*line);
    show_summary();
}

void BankReviewWindow::confirm_all_exact() {
    if (!m_review)
        return;
    for (int i = 0; i < m_choices.size(); ++i) {
        LineChoice& choice = m_choices[i];
        // Only untouched exact proposals are confirmed. A line the user has ignored stays ignored,
        // and one set by hand keeps the state it was given, even if its original proposal was
        // exact.
        if (m_review->proposals.at(i).kind == ProposalKind::Exact && !choice.chosen &&
            choice.action == LineChoice::Action::Pending) {
            choice.action = LineChoice::Action::Confirm;
            m_model->line_changed(i);
        }
    }
    show_summary();
}

int BankReviewWindow::record_confirmed() {
    if (!m_review)
        return 0;
    // Each decision carries the credit's index in the statement, not the table row, together with
    // the allocations as they now stand. Pending and ignored lines are left out.
    QVector<core::import::LineDecision> decisions;
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices.at(i).action == LineChoice::Action::Confirm)
            decisions.append({m_review->proposals.at(i).line, m_choices.at(i).allocations});
    if (decisions.isEmpty()) {
        m_dialogs.information(this, review_title(),
                              core::tr_text("Δεν υπάρχει επιβεβαιωμένη γραμμή."));
        return 0;
    }
    // One line can give several payments, so both numbers are shown in the question: two lines,
    // one of them split over two months, make 3 payments from 2 lines.
    int payments = 0;
    for (const core::import::LineDecision& decision : decisions)
        payments += int(decision.allocations.size());
    if (!m_dialogs.ask_yes_no(this, review_title(),
                              core::tr_text("Θα καταχωρηθούν %1 πληρωμές από %2 γραμμές. "
                                            "Συνέχεια;")
                                  .arg(payments)
                                  .arg(decisions.size())))
        return 0;
    core::import::ConfirmSummary summary;
    try {
        // After an error the method returns before anything in the window changes, so the
        // confirmations are still there and the user can try again.
        summary = core::import::confirm_statement(*m_statement, *m_review, decisions);
    } catch (const core::import::ImportError& error) {
        m_dialogs.warning(this, review_title(), error.message());
        return 0;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, core::tr_text("Σφάλμα βάσης"),
                        core::tr_text("Δεν έγινε η καταχώρηση.") + "\n\n" + error.message());
        return 0;
    }
    // The opener is told straight after the write, before the new review is made, so that it hears
    // of the payments even if that review is cancelled or fails.
    if (payments_written)
        payments_written();
    QString text = core::tr_text("Καταχωρήθηκαν %1 πληρωμές (%2).")
                       .arg(summary.payments)
                       .arg(money(summary.cents));
    // The summary may report lines left out as already recorded, so the number of payments written
    // can be lower than the number asked about above.
    if (summary.duplicates > 0)
        text += "\n" + core::tr_text("Παραλείφθηκαν %1 γραμμές που είχαν ήδη καταχωρηθεί.")
                           .arg(summary.duplicates);
    // What is now stored is seen by a fresh review of the same file.
    auto review = std::make_shared<StatementReview>();
    // The statement in memory is used again, so the file itself is not read a second time. The
    // task shares ownership of it through its capture.
    const std::shared_ptr<const BankStatement> statement = m_statement;
    try {
        if (run_with_progress(m_dialogs, this, review_title(), core::tr_text("Ανάγνωση αρχείου…"),
                              [statement, review](core::TaskProgress& progress) {
                                  *review = core::import::propose_statement(*statement, &progress);
                              }) == TaskOutcome::Cancelled)
            review.reset();
    } catch (const std::exception&) {
        // The payments are written; a review that cannot be made again shows nothing stale.
        review.reset();
    }
    // The new review replaces the old one, whose proposals were made before these payments
    // existed.
    m_review = review;
    // If no new review could be made, the statement and the path go too, and show_review() then
    // draws an empty window instead of half of the old state.
    if (!m_review) {
        m_statement.reset();
        m_path.clear();
    }
    // Rebuilds the choices from scratch, so the lines just recorded are no longer confirmed and a
    // second press does not send the same decisions again. The message follows, with the table
    // already up to date.
    show_review();
    m_dialogs.information(this, core::tr_text("Επιτυχία"), text);
    return summary.payments;
}

void BankReviewWindow::open_month_close() {
    auto* window = new MonthCloseWindow(m_dialogs, this);
    // The window is shown without waiting and frees itself when closed, so no pointer to it is
    // kept here.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    // Forwards to this window's callback by looking it up at the time of the call. A callback set
    // or replaced after the month window has opened is therefore still reached.
    window->payments_written = [this] {
        if (payments_written)
            payments_written();
    };
    window->show();
}

// ---------------------------------------------------------------------------------------
// The month's close.

class MonthCloseWindow::Model : public QAbstractTableModel {
public:
    // The order matters beyond the names: the widths and headings are listed by it, and the
    // right-aligned money columns are taken as the range from Due to AmountColumn.
    enum Column {
        Record,
        ContractColumn,
        Due,
        Paid,
        Remaining,
        AmountColumn,
        DateColumn,
        ColumnCount
    };
    // One contract's line: the figures as loaded, and beside them what the user enters. The
    // entries stay as text until record_selected() reads them, so an unfinished or wrong value can
    // remain in the table for correction.
    struct Row {
        core::CloseRow close;
        bool record = false;
        QString amount; // what to record, as typed
        QString date;   // "" for the common date
    };
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows as a whole, so ticks, typed amounts and typed dates of the earlier rows
    // are lost.
    void set_rows(QVector<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QVector<Row>& rows() const { return m_rows; }
    // The date a row without its own date is recorded with, shown in that row.
    void set_common_date(const QString& date) {
        m_common_date = date;
        // An empty table has no last row to name: the range would end at row -1, so the signal is
        // left out. The date itself is kept and shows once rows arrive.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, DateColumn), index(int(m_rows.size()) - 1, DateColumn));
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    // Adds to the usual flags what the user may change: the tick, the amount and the date. The
    // label and the loaded sums stay read-only.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == Record)
            flags |= Qt::ItemIsUserCheckable;
        if (index.column() == AmountColumn || index.column() == DateColumn)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row& row = m_rows.at(index.row());
        if (role == Qt::CheckStateRole && index.column() == Record)
            return row.record ? Qt::Checked : Qt::Unchecked;
        // The colour follows the loaded balance and not the tick or the typed amount: 25000 cents
        // left give an orange row, 0 or less a green one.
        if (role == Qt::BackgroundRole)
            return row.close.remaining_cents > 0 ? QColor("#fff7ed") : QColor("#ecfdf5");
        // The muted colour tells a date taken from the common field from one typed for this row.
        if (role == Qt::ForegroundRole && index.column() == DateColumn && row.date.isEmpty())
            return QColor(page_colors::muted);
        if (role == Qt::TextAlignmentRole && index.column() >= Due &&
            index.column() <= AmountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case ContractColumn:
            return row.close.label;
        case Due:
            return money(row.close.due_cents);
        case Paid:
            return money(row.close.paid_cents);
        case Remaining:
            return money(row.close.remaining_cents);
        case AmountColumn:
            return row.amount;
        case DateColumn:
            // The common date is given for display only. An editor opened on the cell starts
            // empty, so looking at it and leaving does not turn the common date into the row's
            // own.
            return row.date.isEmpty() && role == Qt::DisplayRole ? m_common_date : row.date;
        default:
            return {};
        }
    }
    // Stores the entry without judging it; amounts and dates are checked when they are recorded.
    // Clearing a date cell makes the row follow the common date again.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.row() >= m_rows.size())
            return false;
        Row& row = m_rows[index.row()];
        // Each editable column accepts just its own role. Any other pairing returns false and
        // changes nothing, so the view is not told of a change.
        if (role == Qt::CheckStateRole && index.column() == Record)
            row.record = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole && index.column() == AmountColumn)
            row.amount = value.toString().trimmed();
        else if (role == Qt::EditRole && index.column() == DateColumn)
            row.date = value.toString().trimmed();
        else
            return false;
        emit dataChanged(index, index);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Same scheme as in the review: one untranslated heading per column number, translated
        // when the view asks for it.
        static const char* const headings[ColumnCount] = {
            "Καταχώρηση", "Συμφωνητικό", "Οφειλόμενο",         "Πληρωμένο",
            "Υπόλοιπο",   "Ποσό",        "Ημερομηνία πληρωμής"};
        return section >= 0 && section < ColumnCount ? core::tr_text(headings[section])
                                                     : QVariant();
    }

private:
    QVector<Row> m_rows;
    QString m_common_date;
};

MonthCloseWindow::MonthCloseWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("month_close_window");
    setWindowTitle(close_title());
    resize_within_screen(this, 1000, 620);
    setStyleSheet(QStringLiteral("QDialog#month_close_window { background: %1; }")
                      .arg(page_colors::background));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(styled_label(close_title(), 18, true, page_colors::title));
    QLabel* intro = styled_label(
        core::tr_text("Όλα τα συμφωνητικά σε ισχύ τον μήνα, με ό,τι οφείλεται, ό,τι πληρώθηκε "
                      "και ό,τι μένει. Σημείωσε όσα πληρώθηκαν, με την πραγματική ημερομηνία, "
                      "και καταχώρησέ τα μαζί."),
        10, false, page_colors::muted);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(
        styled_label(core::tr_text("Μήνας (ΜΜ/ΕΕΕΕ):"), 9, false, page_colors::text));
    m_month = new QLineEdit(core::month_text(core::today()));
    m_month->setObjectName("close_month_edit");
    set_width_chars(m_month, 9);
    controls->addWidget(m_month);
    QPushButton* show = coloured_button(core::tr_text("Εμφάνιση"), "#475569", "#334155", 9, true,
                                        "close_show_button", 10, 6);
    controls->addWidget(show);
    controls->addSpacing(16);
    controls->addWidget(
        styled_label(core::tr_text("Ημερομηνία πληρωμής:"), 9, false, page_colors::text));
    m_date = new DateEntry;
    m_date->setObjectName("close_date_entry");
    // Set before the field's change signal is connected below, so the model does not hear of this
    // first date; load_month() passes it on.
    m_date->setText(core::date_text(core::today()));
    controls->addWidget(m_date);
    controls->addWidget(
        styled_label(core::tr_text("Μέθοδος πληρωμής:"), 9, false, page_colors::text));
    m_method = new QComboBox;
    m_method->setObjectName("close_method_combo");
    // The translated name is shown and the code is kept as item data. record_selected() sends the
    // code, so what it passes on does not depend on the interface language.
    for (const char* code :
         {"bank_transfer", "bank_deposit", "cash", "card", "standing_order", "other"})
        m_method->addItem(core::tr_text(QString::fromLatin1(code)), QString::fromLatin1(code));
    controls->addWidget(m_method);
    controls->addStretch(1);
    layout->addLayout(controls);

    m_model = new Model(this);
    m_table = make_table(m_model, "close_table");
    // Double click, the edit key, or a click on a cell already selected opens the editor. The
    // model's flags limit this to the amount and date columns.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    const int widths[Model::ColumnCount] = {90, 300, 100, 100, 100, 100, 140};
    for (int c = 0; c < Model::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_totals = styled_label(QString(), 10, true, page_colors::title, "close_totals");
    bottom->addWidget(m_totals, 1);
    QPushButton* record =
        coloured_button(core::tr_text("Καταχώρηση επιλεγμένων"), page_colors::green,
                        page_colors::green_dark, 10, true, "close_record_button");
    QPushButton* close =
        coloured_button(core::tr_text("Κλείσιμο"), "#64748b", "#475569", 10, false, "close_button");
    bottom->addWidget(record);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    const auto guarded = [this](std::function<void()> handler) {
        return [this, handler] {
            try {
                handler();
            } catch (const std::exception& error) {
                m_dialogs.error(this, close_title(), QString::fromUtf8(error.what()));
            }
        };
    };
    // Follows the date at each keystroke, so rows without their own date show the text as it is
    // being typed, even before it is a complete date.
    connect(m_date->line_edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->set_common_date(text.trimmed()); });
    connect(show, &QPushButton::clicked, this, guarded([this] { load_month(); }));
    connect(m_month, &QLineEdit::returnPressed, this, guarded([this] { load_month(); }));
    connect(record, &QPushButton::clicked, this, guarded([this] { record_selected(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Shows the current month at once. No button handler surrounds this call, so it needs its own
    // catch; otherwise an exception would leave the constructor and no window would open.
    try {
        load_month();
    } catch (const std::exception& error) {
        m_dialogs.error(this, close_title(), QString::fromUtf8(error.what()));
    }
}

void MonthCloseWindow::load_month() {
    // Loads the contracts of the typed month with their totals. On a wrong month or a database
    // error it returns early, with the earlier table and its month unchanged.
    const QString text = m_month->text().trimmed();
    const std::optional<QDate> month = core::parse_month(text);
    if (!month || !core::valid_month(text)) {
        m_dialogs.warning(this, close_title(),
                          core::tr_text("Ο μήνας πρέπει να είναι σε μορφή ΜΜ/ΕΕΕΕ."));
        m_month->setFocus();
        return;
    }
    QVector<core::CloseRow> rows;
    try {
        rows = core::load_month_close(*month);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, core::tr_text("Σφάλμα βάσης"),
                        core::tr_text("Δεν ήταν δυνατή η φόρτωση των εγγραφών.") + "\n\n" +
                            error.message());
        return;
    }
    // Set only after the rows have been loaded, so that it names the month on screen.
    // record_selected() uses it, not the text field, which may since have been edited.
    m_shown_month = *month;
    QVector<Model::Row> model_rows;
    qint64 due = 0, paid = 0, remaining = 0;
    for (const core::CloseRow& row : rows) {
        Model::Row model_row;
        model_row.close = row;
        // Suggests the whole remaining sum: with 45000 cents due and 25000 left, the cell starts
        // from 250.0. When nothing remains it starts empty, and the user can still type an amount.
        model_row.amount =
            row.remaining_cents > 0 ? core::format_amount(row.remaining_cents / 100.0) : QString();
        model_rows.append(model_row);
        due = core::add_cents(due, row.due_cents);
        paid = core::add_cents(paid, row.paid_cents);
        remaining = core::add_cents(remaining, row.remaining_cents);
    }
    m_model->set_rows(std::move(model_rows));
    // New rows have no date of their own, so the model must know the common one. On the first load
    // this is where it gets it.
    m_model->set_common_date(m_date->text().trimmed());
    // All three sums go into one call of arg(), which fills the placeholders together. The totals
    // describe the month as loaded and do not follow ticks or typed amounts.
    m_totals->setText(core::tr_text("Οφειλόμενο %1 · Πληρωμένο %2 · Υπόλοιπο %3")
                          .arg(money(due), money(paid), money(remaining)));
}

int MonthCloseWindow::record_selected() {
    // No month has been loaded yet, for instance because the first load failed, so there are no
    // rows to record.
    if (!m_shown_month.isValid())
        return 0;
    QVector<core::ClosePayment> payments;
    const QString common_date = m_date->text().trimmed();
    const QString method = m_method->currentData().toString();
    // Checks every ticked row and collects its payment before anything is written. The first wrong
    // row ends the method, so a mistake in row 5 also holds back rows 1 to 4. Rows without a tick
    // are not checked.
    for (int r = 0; r < m_model->rows().size(); ++r) {
        const Model::Row& row = m_model->rows().at(r);
        if (!row.record)
            continue;
        const core::AmountReading amount =
            core::read_amount(row.amount, core::NumberRule::Payments);
        // A ticked row needs a readable amount above zero and within the limit. The null test
        // comes first, because the other two read the value.
        if (!amount.amount || *amount.amount <= 0 || !core::amount_within_limit(*amount.amount)) {
            m_dialogs.warning(this, close_title(),
                              core::tr_text("Το ποσό της γραμμής %1 πρέπει να είναι θετικός "
                                            "αριθμός με δύο το πολύ δεκαδικά.")
                                  .arg(r + 1));
            // Moves to the cell at fault. The message counts rows from one while the model counts
            // from zero, so the row at r = 2 is reported as 3.
            m_table->setCurrentIndex(m_model->index(r, Model::AmountColumn));
            return 0;
        }
        // The row's own date wins; the common date fills in for rows where none was typed. It is
        // checked here for each such row, so a wrong common date is reported with the first ticked
        // row that uses it.
        const QString date = row.date.isEmpty() ? common_date : row.date;
        if (!core::parse_date(date)) {
            m_dialogs.warning(this, close_title(),
                              core::tr_text("Η ημερομηνία της γραμμής %1 πρέπει να είναι σε μορφή "
                                            "ΗΗ/ΜΜ/ΕΕΕΕ.")
                                  .arg(r + 1));
            m_table->setCurrentIndex(m_model->index(r, Model::DateColumn));
            return 0;
        }
        // The date is written again from its parsed value, so the payment carries the program's
        // own form. The amount goes back to whole cents, and all rows share the one payment
        // method.
        payments.append({row.close.contract_id, core::to_cents(*amount.amount),
                         core::date_text(*core::parse_date(date)), method, QString()});
    }
    if (payments.isEmpty()) {
        m_dialogs.information(this, close_title(),
                              core::tr_text("Σημείωσε πρώτα τις γραμμές που θα καταχωρηθούν."));
        return 0;
    }
    int written = 0;
    try {
        // All payments go in a single call, for the month on screen. If it raises a database
        // error, the ticks and entries remain in the table for another try.
        written = core::record_month_close(m_shown_month, payments);
    } catch (const core::DbError& error) {
        m_dialogs.error(this, core::tr_text("Σφάλμα βάσης"),
                        core::tr_text("Δεν έγινε η καταχώρηση.") + "\n\n" + error.message());
        return 0;
    }
    if (payments_written)
        payments_written();
    m_dialogs.information(this, core::tr_text("Επιτυχία"),
                          core::tr_text("Καταχωρήθηκαν %1 πληρωμές.").arg(written));
    // Loads the month again so that the new payments show in the paid and remaining sums. The
    // fresh rows come without ticks, so pressing the button again does not repeat the payments.
    load_month();
    return written;
}

// Opens the review and returns at once, without waiting for the user. The callback is set before
// the window is shown. The window deletes itself when closed, so the returned pointer must not be
// used after that.
BankReviewWindow* open_bank_review_window(Dialogs& dialogs, QWidget* parent,
                                          std::function<void()> payments_written) {
    auto* window = new BankReviewWindow(dialogs, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    window->payments_written = std::move(payments_written);
    window->show();
    return window;
}

} // namespace ui
