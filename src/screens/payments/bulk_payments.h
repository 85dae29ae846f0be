#pragma once

#include "core/oversight/payment_calendar.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

class CodeCombo;
class DataTable;
class Dialogs;

// The window that records a range of past months of one contract, one payment per month
// with the month's exact total, skipping every month that already has a payment.
class BulkPaymentsDialog : public QDialog {
    Q_OBJECT
public:
    // `contracts` are the page's contracts, highest id first.
    BulkPaymentsDialog(QWidget* parent, Dialogs& dialogs,
                       const QVector<core::ContractChoice>& contracts);

    // Called after a successful recording; the page reloads its history, summary and grid.
    std::function<void()> payments_changed;

    void on_dialog_contract_change();
    // The number after the first "#" followed by digits in the drop-down's text, when that
    // contract is one of the page's; none otherwise.
    std::optional<qint64> get_selected_contract_id() const;
    void run_preview();
    void commit_bulk();

    QComboBox* contract_combo() const { return m_contract; }
    QLineEdit* from_edit() const { return m_from; }
    QLineEdit* to_edit() const { return m_to; }
    CodeCombo* method_combo() const { return m_method; }
    DataTable* preview() const { return m_preview; }

private:
    // The shared checks; the contract when they pass.
    std::optional<qint64> checked_contract();
    void guarded(const std::function<void()>& action);
    // Refuses the entry for a month whose total cannot be recorded, naming it.
    void warn_above_limit(const QString& month);

    Dialogs& m_dialogs;
    QHash<qint64, QString> m_contract_choices_by_id;
    QComboBox* m_contract = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    CodeCombo* m_method = nullptr;
    DataTable* m_preview = nullptr;
};

// Reloads the page's contracts through `load_contracts` (which returns them, highest id
// first) and opens the window over `parent`.
BulkPaymentsDialog*
open_bulk_payment_dialog(QWidget* parent, Dialogs& dialogs,
                         const std::function<QVector<core::ContractChoice>()>& load_contracts,
                         const std::function<void()>& payments_changed);

} // namespace ui
