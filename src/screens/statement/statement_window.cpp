/*
 * Shows a contract's statement in a window and acts on it: exports, mail and deposit movements.
 * The two show functions at the end collect the contract choices and pass them to open_window,
 * which shows the window once its first load has worked. load() turns the chosen contract and
 * settlement day into m_statement, and show_statement() spreads that over the grids, the table and
 * the deposit buttons. The actions work from m_statement and return at once while it is empty. The
 * deposit actions call load() again after a change, so that the figures follow.
 */
#include "screens/statement/statement_window.h"

#include "app/platform/desktop.h"
#include "app/table_behaviour.h"
#include "app/dialogs.h"
#include "app/progress.h"
#include "app/theme.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "core/documents/report_export.h"
#include "core/oversight/statement_export.h"
#include "core/oversight/deposit_lines.h"
#include "core/records/deposits.h"
#include "core/mail/mail.h"
#include "core/oversight/notices.h"
#include "screens/common/date_entry.h"
#include "screens/common/export_flow.h"
#include "screens/common/overview_widgets.h"
#include "screens/common/record_form.h"
#include "screens/common/send_mail.h"
#include "screens/page.h"
#include "screens/statement/deposit_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace ui {
namespace {

QString statement_text(const char* text) {
    return QCoreApplication::translate("Statement", text);
}

// The plain text format matters for values that come from records: with QLabel's automatic
// detection, a value holding something like "<b>" would be read as markup instead of being shown
// as typed.
QLabel* plain_label(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Replaces what the grid shows with the lines, `columns` label/value pairs to a row.
void fill_grid(QGridLayout* grid, const QVector<core::StatementLine>& lines, int columns,
               const QString& object_prefix) {
    // takeAt() hands the layout item to the caller but leaves its widget alive in the frame. Both
    // are deleted here; otherwise the labels of the previous statement would stay visible under
    // the new ones.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const int row = i / columns;
        const int column = (i % columns) * 2;
        auto* label =
            plain_label(lines[i].label + QStringLiteral(":"), "color: #64748b; font-size: 9pt;");
        auto* value = plain_label(lines[i].value, "color: #0f172a; font-size: 9pt; "
                                                  "font-weight: bold;");
        // The number is the position of the line in the list, so the name of a given figure shifts
        // when a line is added or left out before it.
        value->setObjectName(object_prefix + QString::number(i));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, column, Qt::AlignTop);
        grid->addWidget(value, row, column + 1, Qt::AlignTop);
    }
}

// Picks the background of a table row from its kind. Only a month row also looks at its figures: a
// balance of 1 cent or more turns it red, while zero or a negative balance leaves it white.
QColor row_colour(core::StatementRowKind kind, const core::DocumentRow& row) {
    switch (kind) {
    case core::StatementRowKind::Month: {
        if (row[core::StatementBalanceColumn].cents() > 0)
            return colors::red_bg;
        return QColor("#ffffff");
    }
    case core::StatementRowKind::Payment:
        return QColor("#f8fafc");
    case core::StatementRowKind::Section:
        return QColor("#e2e8f0");
    case core::StatementRowKind::Advance:
        return colors::blue_bg;
    case core::StatementRowKind::Unmatched:
        return colors::yellow_bg;
    case core::StatementRowKind::UnrecognisedPayment:
        return QColor("#ffedd5");
    }
    // Reached by a kind that has no case above; the result is then an invalid QColor.
    return {};
}

} // namespace

// Builds the widgets and connects them but reads no statement, so the table stays empty until
// load() is called. `dialogs` is kept by reference and has to outlive the window.
StatementWindow::StatementWindow(QWidget* parent, Dialogs& dialogs,
                                 std::vector<core::StatementChoice> choices, qint64 initial)
    : QDialog(parent), m_dialogs(dialogs), m_choices(std::move(choices)) {
    setObjectName("statement_window");
    // Closing the window also deletes it, so a pointer returned by the show functions must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize_within_screen(this, 1100, 760);
    setStyleSheet("#statement_window { background: #ffffff; }");
    setWindowTitle(statement_text(core::STATEMENT_TITLE));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* heading = plain_label(statement_text(core::STATEMENT_TITLE),
                                "font-size: 14pt; font-weight: bold; color: #111827;");
    heading->setObjectName("statement_heading");
    // The exports beside the title, so that the row of choices below fits a small screen.
    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(8);
    title_row->addWidget(heading);
    title_row->addStretch(1);
    layout->addLayout(title_row);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(plain_label(statement_text("Συμφωνητικό") + QStringLiteral(":"), ""));
    m_contracts = new QComboBox;
    m_contracts->setObjectName("statement_contract_combo");
    // Stays at 0 when no choice has the id `initial`, which selects the first contract. The
    // contract id travels as item data, and load() reads it back from there.
    int current = 0;
    for (int i = 0; i < int(m_choices.size()); ++i) {
        m_contracts->addItem(m_choices[size_t(i)].label, m_choices[size_t(i)].contract_id);
        if (m_choices[size_t(i)].contract_id == initial)
            current = i;
    }
    m_contracts->setCurrentIndex(current);
    m_contracts->setMinimumContentsLength(28);
    controls->addWidget(m_contracts, 1);
    controls->addSpacing(12);
    controls->addWidget(plain_label(statement_text("Εκκαθάριση στις") + QStringLiteral(":"), ""));
    m_settle = new DateEntry;
    m_settle->setObjectName("statement_settle_entry");
    m_settle->set_width_chars(11);
    controls->addWidget(m_settle);
    auto* settle =
        flat_button(statement_text("Εκκαθάριση"), looks::update, "statement_settle_button");
    controls->addWidget(settle);
    auto* pdf = flat_button(statement_text("Εξαγωγή PDF"), looks::save, "statement_pdf_button");
    auto* excel =
        flat_button(statement_text("Εξαγωγή Excel"), looks::save, "statement_excel_button");
    title_row->addWidget(pdf);
    title_row->addWidget(excel);
    auto* notice =
        flat_button(statement_text("Ειδοποίηση οφειλής"), looks::file, "statement_notice_button");
    auto* send =
        flat_button(statement_text("Αποστολή με e-mail"), looks::file, "statement_send_button");
    title_row->addWidget(notice);
    title_row->addWidget(send);
    connect(notice, &QPushButton::clicked, this, &StatementWindow::export_arrears_notice);
    connect(send, &QPushButton::clicked, this, &StatementWindow::send_by_mail);
    layout->addLayout(controls);

    auto* header_frame = new QFrame;
    header_frame->setObjectName("statement_header");
    // The selector names this one frame. QLabel is itself a QFrame, so a plain "QFrame" rule would
    // draw the border around each label inside as well.
    header_frame->setStyleSheet(
        "QFrame#statement_header { background: #f8fafc; border: 1px solid #e2e8f0; }");
    m_header = new QGridLayout(header_frame);
    m_header->setContentsMargins(10, 8, 10, 8);
    m_header->setHorizontalSpacing(10);
    m_header->setVerticalSpacing(3);
    // Columns 1 and 3 hold the values of the two pairs in a row, so they share the spare width
    // while the labels in 0 and 2 keep theirs.
    m_header->setColumnStretch(1, 1);
    m_header->setColumnStretch(3, 1);
    layout->addWidget(header_frame);

    // show_statement() copies the cells of core::statement_table across by position, so these
    // columns have to stand in the same order as the cells of that table.
    m_table = new ModelTable({{"Μήνας", 80, ColumnKind::UserData},
                              {"Ημερομηνία", 95, ColumnKind::UserData},
                              {"Μίσθωμα", 95, ColumnKind::UserData},
                              {"Ψηφιακό\nτέλος", 95, ColumnKind::UserData},
                              {"Οφειλή\nμήνα", 95, ColumnKind::UserData},
                              {"Πληρωμή", 95, ColumnKind::UserData},
                              {"Τρόπος", 110, ColumnKind::UserData},
                              {"Αριθμός\nαναφοράς", 140, ColumnKind::UserData},
                              {"Υπόλοιπο\nμήνα", 100, ColumnKind::UserData},
                              {"Τρέχον\nυπόλοιπο", 110, ColumnKind::UserData}},
                             0);
    m_table->setObjectName("statement_table");
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The method and the reference give way to the figures (whole a hover away), so that the
    // running balance stays in view on a 1024 px screen.
    {
        // One entry for each of the ten columns, counted from 0: 6 is «Τρόπος» and 7 is «Αριθμός
        // αναφοράς». A column added or moved before them changes both numbers and the size of the
        // vector.
        QVector<ColumnFit> fits(10, ColumnFit::Content);
        fits[6] = ColumnFit::GiveWay;
        fits[7] = ColumnFit::GiveWay;
        fit_columns(m_table, fits);
    }
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(14);
    auto* totals_frame = new QFrame;
    totals_frame->setObjectName("statement_totals");
    totals_frame->setStyleSheet(
        "QFrame#statement_totals { background: #f8fafc; border: 1px solid #e2e8f0; }");
    auto* totals_layout = new QVBoxLayout(totals_frame);
    totals_layout->setContentsMargins(10, 8, 10, 8);
    totals_layout->addWidget(plain_label(statement_text("Σύνολα"),
                                         "font-weight: bold; color: #0f172a; font-size: 10pt;"));
    m_totals = new QGridLayout;
    m_totals->setVerticalSpacing(3);
    m_totals->setColumnStretch(1, 1);
    totals_layout->addLayout(m_totals);
    // The stretch takes the spare height, so the lines stay at the top when a neighbouring frame
    // is taller.
    totals_layout->addStretch(1);
    bottom->addWidget(totals_frame, 1);

    auto* settlement_frame = new QFrame;
    settlement_frame->setObjectName("statement_settlement");
    settlement_frame->setStyleSheet(
        "QFrame#statement_settlement { background: #fffbeb; border: 1px solid #fde68a; }");
    auto* settlement_layout = new QVBoxLayout(settlement_frame);
    settlement_layout->setContentsMargins(10, 8, 10, 8);
    m_settlement_title = plain_label(statement_text("Εκκαθάριση μίσθωσης"),
                                     "font-weight: bold; color: #92400e; font-size: 10pt;");
    settlement_layout->addWidget(m_settlement_title);
    m_settlement = new QGridLayout;
    m_settlement->setVerticalSpacing(3);
    m_settlement->setColumnStretch(1, 1);
    settlement_layout->addLayout(m_settlement);
    settlement_layout->addStretch(1);
    bottom->addWidget(settlement_frame, 1);
    // This call also creates m_deposit and the three deposit buttons, which show_statement() uses
    // without a null test, so it has to come before the first load().
    bottom->addWidget(build_deposit_frame(), 1);
    layout->addLayout(bottom);

    // Connected after the combo has been filled and its index set. Connected earlier, the first
    // item added would already change the current index and start load() while m_table and the
    // grids are still null.
    connect(m_contracts, &QComboBox::currentIndexChanged, this, [this] {
        // Another lease: the settlement day typed for the previous one does not carry over.
        m_settle->clear();
        load();
    });
    // The lambda drops the result of load(), which has already told the user about a failure in a
    // box.
    connect(settle, &QPushButton::clicked, this, [this] { load(); });
    connect(pdf, &QPushButton::clicked, this, &StatementWindow::export_pdf);
    connect(excel, &QPushButton::clicked, this, &StatementWindow::export_excel);
}

// Works in three steps: read the day, build the statement, fill the widgets. A failure in the
// first two leaves m_statement as it was, while the combo may already stand on another contract.
// This is why the other methods take the contract id from m_statement and not from the combo.
bool StatementWindow::load() {
    const qint64 contract_id = m_contracts->currentData().toLongLong();
    // Stays empty for an empty field, and the choice of the day is then left to build_statement().
    // Spaces alone count as an empty field.
    std::optional<QDate> settle_at;
    const QString typed = m_settle->text().trimmed();
    if (!typed.isEmpty()) {
        settle_at = core::parse_date(typed);
        if (!settle_at) {
            // A day of the right shape that no calendar has ("31/02/2026") is named as such.
            m_dialogs.warning(this, statement_text(core::STATEMENT_TITLE),
                              core::date_shaped(typed)
                                  ? statement_text("Η ημερομηνία %1 δεν υπάρχει.").arg(typed)
                                  : statement_text("Η ημερομηνία εκκαθάρισης πρέπει να είναι στη "
                                                   "μορφή ΗΗ/ΜΜ/ΕΕΕΕ."));
            m_settle->line_edit()->setFocus();
            return false;
        }
    }
    try {
        // The assignment happens after build_statement() has returned, so an exception leaves the
        // earlier statement in place. A StatementError carries a message that is translated for
        // the user; the general handler after it treats other exceptions as database failures and
        // shows their raw text.
        m_statement = core::build_statement(contract_id, settle_at);
    } catch (const core::StatementError& error) {
        m_dialogs.error(this, statement_text(core::STATEMENT_TITLE),
                        core::tr_text(error.message()));
        return false;
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα βάσης δεδομένων"),
                        statement_text("Δεν ήταν δυνατή η φόρτωση της καρτέλας.") + "\n\n" +
                            QString::fromUtf8(error.what()));
        return false;
    }
    // Kept apart from the block above because m_statement already holds the new statement here. A
    // failure while filling the widgets is not reported as a database failure.
    try {
        show_statement();
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα"), QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// Needs m_statement to be set, since it is dereferenced without a test; load() calls it right
// after the assignment. It replaces the previous contents of each part, so it can run any number
// of times on the same window.
void StatementWindow::show_statement() {
    const core::ContractStatement& statement = *m_statement;
    setWindowTitle(statement_text(core::STATEMENT_TITLE) + QStringLiteral(" — ") +
                   statement.header.tenant_label());
    fill_grid(m_header, core::statement_header_lines(statement), 2, "statement_header_value_");

    // statement_table() fills `kinds` beside the rows, and the loop reads both with the same
    // index: kinds[i] describes table.rows[i].
    QVector<core::StatementRowKind> kinds;
    const core::DocumentTable table = core::statement_table(statement, &kinds);
    std::vector<TableRow> shown;
    shown.reserve(size_t(table.rows.size()));
    for (int i = 0; i < table.rows.size(); ++i) {
        QStringList texts;
        for (const core::Cell& cell : table.rows[i])
            texts << core::cell_text(cell);
        shown.push_back({texts, row_colour(kinds[i], table.rows[i])});
    }
    m_table->set_rows(std::move(shown));

    fill_grid(m_totals, core::statement_total_lines(statement), 1, "statement_total_value_");
    const QVector<core::StatementLine> settlement = core::settlement_lines(statement);
    // The title's parent is the settlement frame, so this hides or shows the whole box and not
    // just the title. Without settlement lines, the totals and the deposit share the width.
    m_settlement_title->parentWidget()->setVisible(!settlement.isEmpty());
    fill_grid(m_settlement, settlement, 1, "statement_settlement_value_");
    fill_grid(m_deposit, core::deposit_movement_lines(statement), 1, "statement_deposit_value_");
    // Returning or keeping needs a deposit in hand; setting it off also needs a debt. With 50000
    // cents held and a balance of 0, the return and keep buttons are enabled and the set-off
    // button is not. With nothing held, all three are disabled.
    const bool held = statement.deposit.held_cents() > 0;
    m_apply_deposit->setEnabled(held && statement.balance_cents > 0);
    m_return_deposit->setEnabled(held);
    m_keep_deposit->setEnabled(held);
}

// Makes the deposit box with its grid and three buttons, and stores the grid and the buttons in
// members for show_statement(). The frame has no parent when it is returned; it gets one when the
// constructor adds it to the window's layout.
QFrame* StatementWindow::build_deposit_frame() {
    auto* frame = new QFrame;
    frame->setObjectName("statement_deposit");
    frame->setStyleSheet(
        "QFrame#statement_deposit { background: #f0fdf4; border: 1px solid #bbf7d0; }");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(plain_label(statement_text("Κινήσεις εγγύησης"),
                                  "font-weight: bold; color: #166534; font-size: 10pt;"));
    m_deposit = new QGridLayout;
    m_deposit->setVerticalSpacing(3);
    m_deposit->setColumnStretch(1, 1);
    layout->addLayout(m_deposit);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    m_apply_deposit = flat_button(statement_text("Συμψηφισμός εγγύησης"), looks::update,
                                  "statement_apply_deposit_button");
    m_return_deposit =
        flat_button(statement_text("Επιστροφή…"), looks::file, "statement_return_deposit_button");
    m_keep_deposit =
        flat_button(statement_text("Παρακράτηση…"), looks::file, "statement_keep_deposit_button");
    buttons->addWidget(m_apply_deposit);
    buttons->addWidget(m_return_deposit);
    buttons->addWidget(m_keep_deposit);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_apply_deposit, &QPushButton::clicked, this, &StatementWindow::apply_deposit);
    // Both buttons lead to the same method: true records a deposit returned to the tenant, false
    // one kept by the landlord.
    connect(m_return_deposit, &QPushButton::clicked, this, [this] { record_deposit(true); });
    connect(m_keep_deposit, &QPushButton::clicked, this, [this] { record_deposit(false); });
    return frame;
}

// Reads the day from the statement that was built, not from the settlement field. A date typed
// there without a new load has no effect on deposit movements.
QDate StatementWindow::deposit_day() const {
    if (m_statement && m_statement->settlement)
        return m_statement->settlement->date;
    return core::today();
}

// Asks first, then lets the core spread the deposit over the months that owe, and loads the
// statement again. Answering no leaves everything as it was.
void StatementWindow::apply_deposit() {
    if (!m_statement)
        return;
    // The id and the day are copied before the question opens, so the call after it uses the same
    // day the question named, whatever happens to m_statement meanwhile.
    const qint64 contract_id = m_statement->contract_id;
    const QDate day = deposit_day();
    // The sum named in the question is the smaller of the deposit and the debt. With 80000 cents
    // held and 45000 owed it is 45000, shown as 450; with 30000 held it is 30000. A negative
    // balance counts as 0. The figure serves the text alone: the core call gets just the contract
    // and the day.
    const qint64 budget = std::min(m_statement->deposit.held_cents(),
                                   std::max<qint64>(m_statement->balance_cents, 0));
    if (!m_dialogs.ask_yes_no(
            this, statement_text("Συμψηφισμός εγγύησης"),
            statement_text("Η εγγύηση που κρατείται (%1) θα εξοφλήσει τους μήνες με οφειλή, "
                           "παλαιότερο πρώτα, ως πληρωμές «Από την εγγύηση» με ημερομηνία %2. "
                           "Συνέχεια;")
                .arg(core::format_money(double(budget) / 100.0), core::date_text(day))))
        return;
    try {
        const core::DepositApplication application =
            core::apply_deposit_to_arrears(contract_id, day);
        QStringList months;
        for (const auto& month : application.months)
            months << month.month_text;
        // Loaded before the message, so that the window behind the box already shows the new
        // balance. load() replaces m_statement, and the message is therefore made from
        // `application`.
        load();
        m_dialogs.information(this, statement_text("Συμψηφισμός εγγύησης"),
                              statement_text("Εξοφλήθηκαν %1 μήνες από την εγγύηση: %2.")
                                  .arg(application.months.size())
                                  .arg(months.join(QStringLiteral(", "))));
    } catch (const core::DepositError& error) {
        // A DepositError is shown as a warning with its translated message, other exceptions as a
        // database error with their own text. Neither path loads the statement again.
        m_dialogs.warning(this, statement_text("Συμψηφισμός εγγύησης"),
                          core::tr_text(error.message()));
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα βάσης δεδομένων"),
                        QString::fromUtf8(error.what()));
    }
}

// Runs the deposit form and passes its values to the core, which writes the movement. The same
// path serves both directions; `returned` decides the title, the fields of the form and the code
// that is stored.
void StatementWindow::record_deposit(bool returned) {
    if (!m_statement)
        return;
    const qint64 contract_id = m_statement->contract_id;
    const QString title =
        returned ? statement_text("Επιστροφή εγγύησης") : statement_text("Παρακράτηση εγγύησης");
    // Held cents become the amount the form starts with, so 65050 cents give 650.5. The user may
    // lower it to record a part of the deposit.
    DepositMovementDialog dialog(this, returned, double(m_statement->deposit.held_cents()) / 100.0,
                                 deposit_day());
    // With a hook set, the form is never run modally: the hook fills the fields and calls
    // confirm() itself. Both ways end at input(), so the code after this does not differ.
    if (m_deposit_dialog_hook)
        m_deposit_dialog_hook(dialog);
    else
        dialog.exec();
    // Empty when the form was cancelled, or when a hook left it without a confirm() that
    // succeeded. Nothing is recorded then.
    const std::optional<DepositMovementInput> input = dialog.input();
    if (!input)
        return;
    try {
        // For a deposit kept, the form has no method field and input->method is an empty string.
        core::record_deposit_movement(
            contract_id, QString::fromUtf8(returned ? core::DEPOSIT_RETURNED : core::DEPOSIT_KEPT),
            input->date, input->amount, input->method);
        load();
    } catch (const core::DepositError& error) {
        m_dialogs.warning(this, title, core::tr_text(error.message()));
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα βάσης δεδομένων"),
                        QString::fromUtf8(error.what()));
    }
}

void StatementWindow::export_pdf() {
    export_file(true);
}

void StatementWindow::export_excel() {
    export_file(false);
}

// Makes the document from m_statement and hands it to run_export(), for the PDF and the workbook
// alike. It does nothing while export_running() reports an export under way or before a statement
// is loaded.
void StatementWindow::export_file(bool pdf) {
    if (export_running() || !m_statement)
        return;
    std::shared_ptr<const core::Document> document;
    try {
        // The texts are made here, in the interface language, before the work starts.
        document = std::make_shared<const core::Document>(core::statement_document(*m_statement));
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα"), QString::fromUtf8(error.what()));
        return;
    }
    const ExportRequest request =
        document_export(pdf ? statement_text("Εξαγωγή PDF") : statement_text("Εξαγωγή Excel"),
                        core::statement_file_title(*m_statement), document, pdf);
    // The path is replaced only when run_export() returns one, so a failed or abandoned export
    // keeps the previous path. A workbook replaces it too, and send_by_mail() then makes a PDF
    // first.
    if (const std::optional<QString> written = run_export(this, m_dialogs, request))
        m_last_export = *written;
}

// Follows the same path as export_file(), but always as a PDF and only for a statement that owes.
void StatementWindow::export_arrears_notice() {
    if (!m_statement)
        return;
    const QString action = statement_text("Ειδοποίηση οφειλής");
    // Tested before export_running(), so a statement without debt gets its answer even during
    // another export. A balance of exactly 0 counts as no debt.
    if (m_statement->balance_cents <= 0) {
        m_dialogs.information(this, action, core::tr_text(core::DEPOSIT_NO_ARREARS));
        return;
    }
    if (export_running())
        return;
    std::shared_ptr<const core::Document> document;
    try {
        // The notice is dated today, even when the statement was settled at another day.
        document = std::make_shared<const core::Document>(
            core::arrears_notice(*m_statement, core::today()));
    } catch (const std::exception& error) {
        m_dialogs.error(this, action, QString::fromUtf8(error.what()));
        return;
    }
    const ExportRequest request =
        document_export(action, core::arrears_notice_title(*m_statement), document, true);
    if (const std::optional<QString> written = run_export(this, m_dialogs, request)) {
        // Both members get the same path. send_by_mail() compares them to tell a notice from a
        // statement, and a later statement export changes m_last_export alone, which ends the
        // match.
        m_last_export = *written;
        m_notice_export = *written;
    }
}

void StatementWindow::send_by_mail() {
    if (!m_statement)
        return;
    // The document sent is the last PDF made here (the statement or the arrears notice);
    // without one, the statement's PDF is made first.
    if (!m_last_export.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ||
        !QFile::exists(m_last_export))
        export_pdf();
    // export_pdf() returns no result, so the path is tested again. If it is still empty or still
    // names a workbook, no PDF was written and there is nothing to send.
    if (!m_last_export.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return;
    qint64 tenant = 0;
    try {
        tenant = core::contract_tenant_id(m_statement->contract_id);
    } catch (const std::exception& error) {
        m_dialogs.error(this, statement_text("Σφάλμα βάσης δεδομένων"),
                        QString::fromUtf8(error.what()));
        return;
    }
    // The title follows the file: the notice's title when the last export was the notice,
    // otherwise the statement's.
    send_document_by_mail(this, m_dialogs, tenant, m_last_export,
                          m_last_export == m_notice_export
                              ? core::arrears_notice_title(*m_statement)
                              : core::statement_file_title(*m_statement));
}

namespace {

// Shared last step of both show functions. It returns nullptr when the first load fails; load()
// has told the user why by then, so callers need no box of their own.
StatementWindow* open_window(QWidget* parent, Dialogs& dialogs,
                             std::vector<core::StatementChoice> choices, qint64 initial) {
    auto* window = new StatementWindow(parent, dialogs, std::move(choices), initial);
    // Loaded before show(), so a failure never leaves an empty window on the screen. The window is
    // deleted by hand because WA_DeleteOnClose acts on closing, and this one was never opened.
    if (!window->load()) {
        delete window;
        return nullptr;
    }
    window->show();
    window->raise();
    return window;
}

} // namespace

// Looks the contract up first, so that two cases stay apart: an exception is a failed read and
// gives an error box, an empty result is a contract that does not exist and gives a warning.
StatementWindow* show_contract_statement(QWidget* parent, Dialogs& dialogs, qint64 contract_id) {
    std::optional<core::StatementChoice> choice;
    try {
        choice = core::contract_statement_choice(contract_id);
    } catch (const std::exception& error) {
        dialogs.error(parent, statement_text("Σφάλμα βάσης δεδομένων"),
                      statement_text("Δεν ήταν δυνατή η φόρτωση της καρτέλας.") + "\n\n" +
                          QString::fromUtf8(error.what()));
        return nullptr;
    }
    if (!choice) {
        dialogs.warning(parent, statement_text(core::STATEMENT_TITLE),
                        statement_text(core::STATEMENT_NOT_FOUND));
        return nullptr;
    }
    // The chooser gets this one contract as its single entry.
    return open_window(parent, dialogs, {*choice}, contract_id);
}

// Offers the tenant's contracts in the chooser. An empty `tenant_id` means that no tenant is
// selected and is answered before the database is read.
StatementWindow* show_tenant_statement(QWidget* parent, Dialogs& dialogs,
                                       std::optional<qint64> tenant_id) {
    if (!tenant_id) {
        dialogs.warning(parent, statement_text(core::STATEMENT_TITLE),
                        statement_text("Επίλεξε πρώτα έναν ενοικιαστή από τον πίνακα."));
        return nullptr;
    }
    std::vector<core::StatementChoice> choices;
    try {
        choices = core::tenant_statement_choices(*tenant_id);
    } catch (const std::exception& error) {
        dialogs.error(parent, statement_text("Σφάλμα βάσης δεδομένων"),
                      statement_text("Δεν ήταν δυνατή η φόρτωση της καρτέλας.") + "\n\n" +
                          QString::fromUtf8(error.what()));
        return nullptr;
    }
    // The window needs at least one choice, and front() below is not defined on an empty vector,
    // so this test has to come first.
    if (choices.empty()) {
        dialogs.information(parent, statement_text(core::STATEMENT_TITLE),
                            statement_text("Ο ενοικιαστής δεν έχει συμφωνητικά."));
        return nullptr;
    }
    // Copied before the call: the order in which arguments are evaluated is not fixed, so reading
    // front() beside std::move(choices) could meet a vector already emptied. That the first entry
    // is the newest depends on the order tenant_statement_choices() returns.
    const qint64 newest = choices.front().contract_id;
    return open_window(parent, dialogs, std::move(choices), newest);
}

} // namespace ui
