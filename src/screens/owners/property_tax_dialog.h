#pragma once

#include "database/owners.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace ui {

class DateEntry;
class Dialogs;

// What the form Ε2 needs of one property beyond its record: its owners' shares (every owner
// with a field; the shares must add up to exactly 100,00 %), the electricity supply number
// and ΚΑΕΚ, and the periods it was not let, by what they were (vacant, own use, free
// concession to a tax number).
class PropertyTaxDialog : public QDialog {
    Q_OBJECT
public:
    PropertyTaxDialog(QWidget* parent, Dialogs& dialogs, qint64 property_id,
                      const QString& property_label);

    // Saves the shares and the numbers; refused with a warning unless the shares are whole.
    bool save_property_tax();
    bool add_period();
    void delete_period();
    void load_periods();

    QLineEdit* share_edit(qint64 owner_id) const;
    QLineEdit* supply_edit() const { return m_supply; }
    QLineEdit* kaek_edit() const { return m_kaek; }
    QComboBox* period_kind() const { return m_period_kind; }
    DateEntry* period_from() const { return m_period_from; }
    DateEntry* period_to() const { return m_period_to; }
    QLineEdit* period_tax_number() const { return m_period_tax_number; }
    QTableWidget* periods_table() const { return m_periods; }
    QLabel* share_sum() const { return m_sum; }

private:
    void show_sum();

    Dialogs& m_dialogs;
    qint64 m_property_id = 0;
    QVector<core::Owner> m_owners;
    QVector<QLineEdit*> m_shares; // one per owner, in the order of m_owners
    QVector<core::PropertyPeriod> m_period_rows;
    QLabel* m_sum = nullptr;
    QLineEdit* m_supply = nullptr;
    QLineEdit* m_kaek = nullptr;
    QComboBox* m_period_kind = nullptr;
    DateEntry* m_period_from = nullptr;
    DateEntry* m_period_to = nullptr;
    QLineEdit* m_period_tax_number = nullptr;
    QTableWidget* m_periods = nullptr;
};

} // namespace ui
