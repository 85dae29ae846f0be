#pragma once

#include "database/owners.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace ui {

class DateEntry;
class Dialogs;

// What the tax authority knows of one lease: its declaration (number and date, which tenants
// need for their own return), whether it is under the three-year exemption of homes that stood
// vacant, and the legal steps against its unpaid rent (with a court document before the
// return's deadline, uncollected rent is not taxed).
class ContractTaxDialog : public QDialog {
    Q_OBJECT
public:
    ContractTaxDialog(QWidget* parent, Dialogs& dialogs, qint64 contract_id,
                      const QString& contract_label);

    bool save_contract_tax();
    bool add_legal_step();
    void delete_legal_step();
    void load_legal_steps();

    QLineEdit* number_edit() const { return m_number; }
    DateEntry* date_entry() const { return m_date; }
    QCheckBox* exemption_check() const { return m_exemption; }
    QComboBox* step_kind() const { return m_step_kind; }
    DateEntry* step_date() const { return m_step_date; }
    QTableWidget* steps_table() const { return m_steps; }

signals:
    // The declaration and the exemption were saved.
    void details_saved();

private:
    Dialogs& m_dialogs;
    qint64 m_contract_id = 0;
    QVector<core::LegalStep> m_step_rows;
    QLineEdit* m_number = nullptr;
    DateEntry* m_date = nullptr;
    QCheckBox* m_exemption = nullptr;
    QComboBox* m_step_kind = nullptr;
    DateEntry* m_step_date = nullptr;
    QTableWidget* m_steps = nullptr;
};

} // namespace ui
