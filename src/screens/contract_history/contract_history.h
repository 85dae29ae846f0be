#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace ui {

class DataTable;
class Dialogs;

// Whose contracts the window shows. When both ids are given the property wins.
struct HistorySubject {
    std::optional<qint64> property_id;
    std::optional<qint64> tenant_id;
    // Shown after the title: the property code or tenant name as typed, already in the
    // current language when it is a program text.
    QString subject_label;
};

// One contract as the window shows it.
struct HistoryRow {
    qint64 contract_id = 0;
    QString start_date;
    QString end_date;
    QVariant monthly_rent;
    QString other_party;
    QString attachment_path;
    bool has_files = false;
};

// The contract's status on `today`: "?" for a damaged date, else "Μελλοντικό", "Ληγμένο"
// or "Ενεργό" (both ends inclusive; a missing date leaves that end open).
QString contract_status(const HistoryRow& row, const QDate& today);

// A non-modal window over the main window listing every contract of a property or a
// tenant, oldest start first (damaged start dates before all others). Without any id it
// warns and returns nullptr.
class ContractHistoryWindow : public QDialog {
    Q_OBJECT
public:
    ContractHistoryWindow(QWidget* parent, Dialogs& dialogs, const HistorySubject& subject,
                          const QVector<HistoryRow>& rows);

    DataTable* table() const { return m_table; }
    const QVector<HistoryRow>& rows() const { return m_rows; }
    // Opens every existing file of the selected contract.
    void open_files_for_selected();
    // Opens the tenant statement of the selected contract.
    void open_statement_for_selected();

private:
    Dialogs& m_dialogs;
    QVector<HistoryRow> m_rows;
    DataTable* m_table = nullptr;
};

ContractHistoryWindow* show_contract_history(QWidget* parent, Dialogs& dialogs,
                                             const HistorySubject& subject);

} // namespace ui
