#pragma once

#include "screens/page.h"
#include "core/tasks/task.h"
#include "core/oversight/tax_year.h"
#include "core/oversight/tax_year_export.h"
#include "core/oversight/tax_year_form.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTreeView;

namespace ui {

class Dialogs;
class ModelTable;
struct PageContext;

// The rows of a built tax year, one per contract or span not let, each contract row beside its
// return figures. The pre-filled amount of a contract row can be typed in place: it is stored
// at once (through `save`) and the row's difference follows; what cannot be read or stored is
// told by `save` and changes nothing.
class TaxYearModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads and stores what was typed for the row; false (after telling the user) when it
    // could not. `amount` is what was stored (absent: the amount was emptied).
    using Save = std::function<bool(const core::TaxYearRow& row, const QString& typed,
                                    std::optional<double>& amount)>;
    TaxYearModel(Save save, QObject* parent = nullptr);

    void set_form(std::shared_ptr<core::TaxYearForm> form);
    const core::TaxYear* year() const { return m_form ? &m_form->year : nullptr; }
    const core::TaxYearForm* form() const { return m_form.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void prefilled_changed();

private:
    const core::TaxReturnRow* tax_of(const core::TaxYearRow& row) const;

    Save m_save;
    std::shared_ptr<core::TaxYearForm> m_form;
};

// The tax year page: a year and an owner chooser ("Όλοι": the whole properties; an owner: that
// owner's share of every figure), the year's rents per contract grouped by property with the
// spans not let, what matches each row to the pre-filled form and the return's figures, the
// pre-filled amounts to check against (the owner's own in an owner's view), totals cards, the
// uncollected months with their status, the rents of earlier years collected in the year, the
// estimate of the tax, the expenses and cash result per property, and the exports (workbook,
// PDF, and form Ε411) in the interface language. Every figure comes from the core's form of
// the year; the page only arranges it.
class TaxYearPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    explicit TaxYearPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    // Builds the chosen year for the chosen owner; a failure shows the error box and keeps
    // what was shown.
    bool load_year(int year);
    int chosen_year() const;
    // The chosen owner; none for "Όλοι".
    std::optional<qint64> chosen_owner() const;
    // Chooses the owner (none: "Όλοι") and builds the year for them; false when not offered.
    bool choose_owner(std::optional<qint64> owner_id);
    const core::TaxYear* year() const { return m_model->year(); }
    const core::TaxYearForm* form() const { return m_model->form(); }
    QTreeView* table() const { return m_table; }

    void export_excel();
    void export_pdf();
    void export_e411();

private:
    void build();
    void show_totals();
    bool save_prefilled(const core::TaxYearRow& row, const QString& typed,
                        std::optional<double>& amount);
    void fill_owners();
    void show_estimate();
    // Exports the year's document (or the Ε411 lines) through the one export flow.
    void export_file(bool pdf, bool e411);

    Dialogs& m_dialogs;
    TaxYearModel* m_model = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_owner = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_estimate = nullptr;
    QTreeView* m_table = nullptr;
    ModelTable* m_uncollected = nullptr;
    QLabel* m_earlier_title = nullptr;
    ModelTable* m_earlier = nullptr;
    ModelTable* m_expenses = nullptr;
};

} // namespace ui
