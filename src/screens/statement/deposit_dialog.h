#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;

namespace ui {

class DateEntry;

// What the landlord typed for a deposit returned or kept.
struct DepositMovementInput {
    double amount = 0.0;
    QDate date;
    QString method; // stored code; empty for a deposit kept
};

// The small form of a deposit returned to the tenant (amount, date, method) or kept by the
// landlord (amount, date). The amount starts at the deposit held, the date at `day`. A typed
// amount or date that does not read keeps the form open with the field marked.
class DepositMovementDialog : public QDialog {
    Q_OBJECT
public:
    DepositMovementDialog(QWidget* parent, bool returned, double held, const QDate& day);
    // The values typed; none until the form was accepted.
    std::optional<DepositMovementInput> input() const { return m_input; }

    QLineEdit* amount_edit() const { return m_amount; }
    DateEntry* date_entry() const { return m_date; }
    QComboBox* method_combo() const { return m_method; }
    void confirm();

private:
    bool m_returned = true;
    QLineEdit* m_amount = nullptr;
    DateEntry* m_date = nullptr;
    QComboBox* m_method = nullptr;
    std::optional<DepositMovementInput> m_input;
};

} // namespace ui
