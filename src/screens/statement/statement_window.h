#pragma once

#include "core/oversight/statement.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

namespace ui {

class DateEntry;
class DepositMovementDialog;
class Dialogs;
class ModelTable;

// The tenant statement of a contract ("Καρτέλα μισθωτή"): a non-modal window over the main
// window with a chooser of the contracts it was opened for, the statement's header, its table
// of months and payments, the totals and the end-of-lease settlement, and exports to PDF and
// to a workbook in the Reports folder. A lease still running is settled at a day typed in the
// settlement field; an ended one is settled at its end.
class StatementWindow : public QDialog {
    Q_OBJECT
public:
    // `choices` must not be empty; the one with `initial` (else the first) is shown.
    StatementWindow(QWidget* parent, Dialogs& dialogs, std::vector<core::StatementChoice> choices,
                    qint64 initial);

    // Builds the statement of the chosen contract at the settlement day typed (today when the
    // field is empty). A refused day or a database failure is shown in a box and the window
    // keeps what it showed. True when built.
    bool load();
    // Writes the statement into the Reports folder under a new name and opens it.
    void export_pdf();
    void export_excel();
    // The arrears notice of the statement (each month that owes, the total, a deadline of 15
    // days and the owner's IBAN) into the Reports folder, opened.
    void export_arrears_notice();
    // Sends the last PDF made here (or the statement's, made first) to the tenant by e-mail.
    void send_by_mail();
    // At the settlement day (today without one): the deposit held pays the months that still
    // owe, oldest first, after the landlord agrees; the statement is built again.
    void apply_deposit();
    // Asks amount, date (and for a return, the method) and records the deposit returned or
    // kept; a refusal is shown in a box and nothing is written.
    void record_deposit(bool returned);
    // Tests fill the deposit form here instead of its modal run.
    void set_deposit_dialog_hook(std::function<void(DepositMovementDialog&)> hook) {
        m_deposit_dialog_hook = std::move(hook);
    }

    QComboBox* contract_combo() const { return m_contracts; }
    DateEntry* settle_entry() const { return m_settle; }
    ModelTable* table() const { return m_table; }
    const std::optional<core::ContractStatement>& statement() const { return m_statement; }
    // The file the last export wrote; empty before one succeeds.
    QString last_export() const { return m_last_export; }

private:
    void show_statement();
    QFrame* build_deposit_frame();
    QDate deposit_day() const;
    void export_file(bool pdf);

    Dialogs& m_dialogs;
    std::vector<core::StatementChoice> m_choices;
    std::optional<core::ContractStatement> m_statement;
    QString m_last_export;
    QString m_notice_export; // the last arrears notice written

    QComboBox* m_contracts = nullptr;
    DateEntry* m_settle = nullptr;
    QGridLayout* m_header = nullptr;
    ModelTable* m_table = nullptr;
    QGridLayout* m_totals = nullptr;
    QLabel* m_settlement_title = nullptr;
    QGridLayout* m_settlement = nullptr;
    QGridLayout* m_deposit = nullptr;
    QPushButton* m_apply_deposit = nullptr;
    QPushButton* m_return_deposit = nullptr;
    QPushButton* m_keep_deposit = nullptr;
    std::function<void(DepositMovementDialog&)> m_deposit_dialog_hook;
};

// The statement of one contract (the contracts page, the contract history window). A missing
// contract or a database failure is shown in a box and gives nullptr.
StatementWindow* show_contract_statement(QWidget* parent, Dialogs& dialogs, qint64 contract_id);

// The statements of every contract of a tenant, newest first, the newest shown. Without a
// tenant, or for a tenant without contracts, a box says so and nullptr is returned.
StatementWindow* show_tenant_statement(QWidget* parent, Dialogs& dialogs,
                                       std::optional<qint64> tenant_id);

} // namespace ui
