/*
 * Builds the form for a deposit movement and turns the typed text into a DepositMovementInput. The
 * constructor fills the fields from the held sum and the day it is given. The OK button leads to
 * confirm(), which reads both fields, marks the bad ones and accepts the form once both are good.
 * The caller then reads input(), which stays empty when the form was cancelled.
 */
#include "screens/statement/deposit_dialog.h"

#include "base/formats.h"
#include "base/i18n.h"
#include "database/rent.h"
#include "screens/common/date_entry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

QString deposit_text(const char* text) {
    return QCoreApplication::translate("Statement", text);
}

// These codes are kept as item data beside the translated text, so the value handed on does not
// change with the interface language.
const char* const METHODS[] = {"bank_transfer", "bank_deposit", "cash", "other"};

void mark(QWidget* field, bool wrong) {
    field->setStyleSheet(wrong ? QStringLiteral("border: 1px solid #dc2626;") : QString());
}

} // namespace

DepositMovementDialog::DepositMovementDialog(QWidget* parent, bool returned, double held,
                                             const QDate& day)
    : QDialog(parent), m_returned(returned) {
    setObjectName("deposit_movement_dialog");
    setWindowTitle(returned ? deposit_text("Επιστροφή εγγύησης")
                            : deposit_text("Παρακράτηση εγγύησης"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_amount = new QLineEdit(core::format_amount(held));
    m_amount->setObjectName("deposit_amount_edit");
    form->addRow(deposit_text("Ποσό") + QStringLiteral(":"), m_amount);
    m_date = new DateEntry;
    m_date->setObjectName("deposit_date_entry");
    m_date->setText(core::date_text(day));
    form->addRow(deposit_text("Ημερομηνία") + QStringLiteral(":"), m_date);
    // For a deposit kept, no combo is made and m_method stays null; confirm() relies on that.
    if (returned) {
        m_method = new QComboBox;
        m_method->setObjectName("deposit_method_combo");
        for (const char* code : METHODS)
            m_method->addItem(core::tr_text(QString::fromLatin1(code)), QString::fromLatin1(code));
        form->addRow(deposit_text("Τρόπος πληρωμής") + QStringLiteral(":"), m_method);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("deposit_ok_button");
    buttons->button(QDialogButtonBox::Ok)->setText(deposit_text("Αποθήκευση"));
    buttons->button(QDialogButtonBox::Cancel)->setText(deposit_text("Ακύρωση"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DepositMovementDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void DepositMovementDialog::confirm() {
    const core::AmountReading amount =
        core::read_amount(m_amount->text(), core::NumberRule::Localized);
    const std::optional<QDate> date = core::parse_date(m_date->text().trimmed());
    // The optional is tested before it is read. The comparison is made in cents, so an amount that
    // comes to 0 cents is refused.
    const bool amount_ok = amount.amount && core::to_cents(*amount.amount) > 0 &&
                           core::amount_within_limit(*amount.amount);
    // Both fields are marked before the return, so two mistakes show together and a corrected
    // field loses its border.
    mark(m_amount, !amount_ok);
    mark(m_date, !date);
    if (!amount_ok || !date)
        return;
    // Stored before accept(), so that the values are there when the modal run ends.
    m_input = DepositMovementInput{*amount.amount, *date,
                                   m_method ? m_method->currentData().toString() : QString()};
    accept();
}

} // namespace ui
