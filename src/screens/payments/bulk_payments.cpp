/*
 * Records a run of past months of one contract in one go. Choosing a contract fills in its first
 * month, the preview lists what would happen to each month of the range, and the commit records
 * the months that have no payment yet. Preview and commit both pass through checked_contract() and
 * work out the range again from the two fields, so a commit needs no preview before it and follows
 * what the fields say at that moment. Slots run inside guarded(), which turns an exception into an
 * error dialog. After a recording the window calls payments_changed and closes.
 */
#include "screens/payments/bulk_payments.h"

#include "app/dialogs.h"
#include "base/clock.h"
#include "base/formats.h"
#include "base/i18n.h"
#include "database/sqlite.h"
#include "screens/common/code_combo.h"
#include "screens/common/data_table.h"
#include "screens/payments/payment_calendar.h"
#include "screens/payments/payments_page.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <exception>

namespace ui {
namespace {

// The Greek text is itself the key of the translation, looked up in the "Payments" context, so
// changing a text here also means changing its entry in the translations.
QString text(const char* greek) {
    return QCoreApplication::translate("Payments", greek);
}

// Stays above the three colours below: globals of one file are initialised in the order they are
// written, and those copy their values out of this one.
const PaymentColors COLORS;
const QColor WILL_CREATE = COLORS.green_dark;
const QColor ALREADY_RECORDED = COLORS.muted;
const QColor ABOVE_LIMIT = COLORS.red;

} // namespace

BulkPaymentsDialog::BulkPaymentsDialog(QWidget* parent, Dialogs& dialogs,
                                       const QVector<core::ContractChoice>& contracts)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName("bulk_window");
    // Closing the window also destroys it, so a pointer kept from outside has to be one that
    // notices this, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(text("Μαζική Καταχώρηση Πληρωμών"));
    setMinimumSize(680, 560);
    resize(680, 640);
    setStyleSheet("#bulk_window { background: #ffffff; }");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(0);
    auto* heading = new QLabel(text("Μαζική Καταχώρηση Πληρωμών"));
    heading->setObjectName("bulk_heading");
    heading->setStyleSheet("font-size: 13pt; font-weight: bold; color: #0f172a;");
    layout->addWidget(heading);
    layout->addSpacing(5);
    auto* explanation = new QLabel(
        text("Για συμφωνητικά που ήδη τρέχουν εδώ και καιρό: επίλεξε συμφωνητικό και εύρος μηνών, "
             "και θα δημιουργηθεί μία πληρωμή για κάθε μήνα με το ακριβές αναμενόμενο ποσό "
             "(ενοίκιο + Ψηφιακό Τέλος). Μήνες που έχουν ήδη πληρωμή παραλείπονται αυτόματα, δεν "
             "διπλοκαταχωρούνται."));
    explanation->setObjectName("bulk_explanation");
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(640);
    explanation->setStyleSheet("color: " + COLORS.muted.name() + ";");
    layout->addWidget(explanation);
    layout->addSpacing(12);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    form->setColumnStretch(1, 1);
    m_contract = new QComboBox;
    m_contract->setObjectName("bulk_contract");
    m_contract->setStyleSheet("font-size: 10pt;");
    // The size hint of the drop-down does not follow its longest entry, so a long contract label
    // cannot push the window wider.
    m_contract->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const core::ContractChoice& choice : contracts) {
        m_contract->addItem(choice.label);
        m_contract_choices_by_id.insert(choice.id, choice.label);
    }
    // A combo box selects its first entry as soon as one is added. Clearing that makes the user
    // choose, and doing it before the signal is connected keeps the change handler from running
    // for a choice nobody made.
    m_contract->setCurrentIndex(-1);
    connect(m_contract, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { on_dialog_contract_change(); }); });
    form->addWidget(new QLabel(text("Συμφωνητικό")), 0, 0);
    form->addWidget(m_contract, 0, 1, 1, 3);

    // Twelve digits plus 16 pixels, measured in the window's font: with digits 7 pixels wide the
    // field gets 12 * 7 + 16 = 100 pixels.
    const int month_width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 16;
    m_from = new QLineEdit;
    m_from->setObjectName("bulk_from");
    m_from->setFixedWidth(month_width);
    // The range ends at the current month by default. Its start stays empty until a contract is
    // chosen, since it comes from that contract.
    m_to = new QLineEdit(core::month_text(core::today()));
    m_to->setObjectName("bulk_to");
    m_to->setFixedWidth(month_width);
    form->addWidget(new QLabel(text("Από μήνα (ΜΜ/ΕΕΕΕ)")), 1, 0);
    auto* months = new QHBoxLayout;
    months->setSpacing(8);
    months->addWidget(m_from);
    months->addSpacing(15);
    months->addWidget(new QLabel(text("Έως μήνα (ΜΜ/ΕΕΕΕ)")));
    months->addWidget(m_to);
    months->addStretch(1);
    form->addLayout(months, 1, 1, 1, 3);

    m_method = new CodeCombo;
    m_method->setObjectName("bulk_method");
    m_method->setStyleSheet("font-size: 10pt;");
    m_method->set_choices(PAYMENT_METHODS);
    form->addWidget(new QLabel(text("Μέθοδος πληρωμής")), 2, 0);
    form->addWidget(m_method, 2, 1, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addSpacing(12);

    m_preview = new DataTable({{"Μήνας", 100, ColumnKind::UserData},
                               {"Ποσό", 120, ColumnKind::UserData},
                               {"Κατάσταση", 200, ColumnKind::ProgramText}});
    m_preview->setObjectName("bulk_preview");
    m_preview->setSelectionMode(QAbstractItemView::NoSelection);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for about eight lines of text plus 40 pixels: with a font 16 pixels high this is 8 * 16
    // + 40 = 168. Any extra height of the window goes to the table through its stretch factor.
    m_preview->setMinimumHeight(8 * m_preview->fontMetrics().height() + 40);
    layout->addWidget(m_preview, 1);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    auto* preview = new QPushButton(text("Προεπισκόπηση"));
    preview->setObjectName("bulk_preview_button");
    preview->setFlat(true);
    preview->setCursor(Qt::PointingHandCursor);
    preview->setStyleSheet("QPushButton { background: #e2e8f0; color: #334155; border: none; "
                           "padding: 8px 12px; font-size: 10pt; }"
                           "QPushButton:pressed { background: #cbd5e1; }");
    connect(preview, &QPushButton::clicked, this, [this] { guarded([this] { run_preview(); }); });
    auto* record = new QPushButton(text("Καταχώρηση όλων"));
    record->setObjectName("bulk_commit_button");
    record->setFlat(true);
    record->setCursor(Qt::PointingHandCursor);
    record->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; "
                       "padding: 8px 12px; font-size: 10pt; font-weight: bold; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(COLORS.green.name(), COLORS.green_dark.name()));
    connect(record, &QPushButton::clicked, this, [this] { guarded([this] { commit_bulk(); }); });
    buttons->addWidget(preview);
    buttons->addStretch(1);
    buttons->addWidget(record);
    layout->addLayout(buttons);
}

// Qt does not support exceptions that leave a slot, so the slots of this window run their work
// through here. What commit_bulk() does not catch itself, such as a failed read before the
// recording, ends up here too.
void BulkPaymentsDialog::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"),
                        core::tr_text(QString::fromStdString(error.what())));
    }
}

// A label holding "#12" gives 12, provided the map filled by the constructor has that id. With
// nothing chosen the text is empty and does not match; a number too long for 64 bits fails the
// conversion. Both give none, like an unknown id.
std::optional<qint64> BulkPaymentsDialog::get_selected_contract_id() const {
    static const QRegularExpression number(QStringLiteral("#(\\d+)"));
    const QRegularExpressionMatch match = number.match(m_contract->currentText());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    if (!ok || !m_contract_choices_by_id.contains(id))
        return std::nullopt;
    return id;
}

// An unreadable end date still lets the start month be filled in; an unreadable start date empties
// the field instead. The warning comes last, when the field already has its final content.
void BulkPaymentsDialog::on_dialog_contract_change() {
    const std::optional<qint64> contract = get_selected_contract_id();
    if (!contract)
        return;
    const std::optional<core::UnreadableContractDate> unreadable =
        core::unreadable_contract_date(*contract);
    if (unreadable && unreadable->is_start) {
        // The month of an earlier choice is no start of this contract.
        m_from->clear();
    } else {
        // An empty answer leaves the field as it was.
        const QString start = core::contract_start_month(*contract);
        if (!start.isEmpty())
            m_from->setText(start);
    }
    if (unreadable)
        warn_unreadable_contract_date(m_dialogs, this, *unreadable,
                                      m_contract_choices_by_id.value(*contract));
}

// The checks run in a fixed order: a contract is chosen, its dates can be read, both months are
// well formed. The first that fails shows its own message and ends the call, so the user sees one
// dialog at a time and the callers just return on none.
std::optional<qint64> BulkPaymentsDialog::checked_contract() {
    const std::optional<qint64> contract = get_selected_contract_id();
    if (!contract) {
        m_dialogs.warning(this, text("Μαζική Καταχώρηση"), text("Επίλεξε πρώτα συμφωνητικό."));
        return std::nullopt;
    }
    // Months of a contract whose period cannot be read would be priced against a wrong one.
    if (const std::optional<core::UnreadableContractDate> unreadable =
            core::unreadable_contract_date(*contract)) {
        warn_unreadable_contract_date(m_dialogs, this, *unreadable,
                                      m_contract_choices_by_id.value(*contract));
        return std::nullopt;
    }
    if (!core::valid_month(m_from->text().trimmed()) ||
        !core::valid_month(m_to->text().trimmed())) {
        m_dialogs.error(this, text("Μαζική Καταχώρηση"),
                        text("Οι μήνες πρέπει να είναι σε μορφή ΜΜ/ΕΕΕΕ."));
        return std::nullopt;
    }
    return contract;
}

void BulkPaymentsDialog::run_preview() {
    // Cleared before the checks, so a refused preview leaves an empty table rather than the rows
    // of an earlier contract or range.
    m_preview->clear_rows();
    const std::optional<qint64> contract = checked_contract();
    if (!contract)
        return;
    const QStringList range = core::bulk_month_range(m_from->text(), m_to->text());
    for (const core::BulkPreviewRow& row : core::bulk_preview(*contract, range)) {
        // The limit matters just for a payment that would be created. A month already paid is
        // therefore shown as recorded whatever its amount, and text and colour below test the two
        // conditions in the same order.
        const bool above_limit = !row.already_paid && !core::amount_within_limit(row.amount);
        const QString status = row.already_paid ? QStringLiteral("Ήδη καταχωρημένη")
                               : above_limit ? QStringLiteral("Πάνω από το όριο ποσού")
                                             : QStringLiteral("Θα δημιουργηθεί");
        const int index =
            m_preview->add_row({row.month, core::format_money(row.amount), status}, row.month);
        m_preview->set_row_foreground(index, row.already_paid ? ALREADY_RECORDED
                                             : above_limit    ? ABOVE_LIMIT
                                                              : WILL_CREATE);
    }
}

// Nothing is written until the months are known, the limit holds for them and the user agrees. The
// existing payments are read again here, so a month paid since the preview is left out.
void BulkPaymentsDialog::commit_bulk() {
    const std::optional<qint64> contract = checked_contract();
    if (!contract)
        return;
    const QStringList range = core::bulk_month_range(m_from->text(), m_to->text());
    const QStringList months =
        core::bulk_months_to_create(range, core::bulk_existing_months(*contract));
    if (months.isEmpty()) {
        m_dialogs.information(
            this, text("Μαζική Καταχώρηση"),
            text("Δεν υπάρχει κάτι να καταχωρηθεί — όλοι οι μήνες έχουν ήδη πληρωμή."));
        return;
    }
    // Checked before the question, so the user is not asked to confirm a recording that would then
    // be refused. One month above the limit stops the whole range.
    if (const std::optional<QString> month = core::bulk_month_above_limit(*contract, months)) {
        warn_above_limit(*month);
        return;
    }
    // The number asked about counts the months still to be created, not the whole range: for six
    // months of which two are already paid it is 4.
    if (!m_dialogs.ask_yes_no(
            this, text("Επιβεβαίωση"),
            text("Θα δημιουργηθούν %1 πληρωμές (μία ανά μήνα). Συνέχεια;").arg(months.size())))
        return;
    int created = 0;
    try {
        // The success message uses the count this call returns, not the length of the list the
        // user agreed to.
        created = core::commit_bulk_payments(*contract, months, m_method->current_value());
    } catch (const core::AmountLimitError& error) {
        // The limit can still be exceeded at this point if a rent changed after the check above.
        // It gets the same warning, with the month the error carries, and the window stays open.
        warn_above_limit(error.month);
        return;
    } catch (const core::DbError& error) {
        m_dialogs.error(this, text("Σφάλμα βάσης"), error.message());
        return;
    }
    m_dialogs.information(this, text("Επιτυχία"), text("Καταχωρήθηκαν %1 πληρωμές.").arg(created));
    // The page reloads before the window closes. If the reload throws, guarded() reports it and
    // the close below is skipped.
    if (payments_changed)
        payments_changed();
    close();
}

void BulkPaymentsDialog::warn_above_limit(const QString& month) {
    m_dialogs.warning(this, text("Μαζική Καταχώρηση"),
                      text("Το σύνολο του μήνα %1 ξεπερνά το όριο των %2 ανά πληρωμή. Δεν "
                           "καταχωρήθηκε καμία πληρωμή.")
                          .arg(month, core::format_money(core::MAX_AMOUNT)));
}

BulkPaymentsDialog*
open_bulk_payment_dialog(QWidget* parent, Dialogs& dialogs,
                         const std::function<QVector<core::ContractChoice>()>& load_contracts,
                         const std::function<void()>& payments_changed) {
    // The contracts are read before the window is created, so a failing read leaves no half-built
    // window behind. Without a loader the window opens with an empty drop-down.
    const QVector<core::ContractChoice> contracts =
        load_contracts ? load_contracts() : QVector<core::ContractChoice>();
    auto* window = new BulkPaymentsDialog(parent, dialogs, contracts);
    window->payments_changed = payments_changed;
    // The window is not modal: show() returns at once and the caller gets the pointer while the
    // window is open. That pointer is valid until the window closes.
    window->show();
    window->raise();
    return window;
}

} // namespace ui
