#pragma once

#include "core/tasks/task.h"
#include "core/oversight/tax_year.h"
#include "core/oversight/tax_year_export.h"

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

// The rows of a built tax year, one per contract or vacant span. The pre-filled amount of a
// contract row can be typed in place: it is stored at once (through `save`) and the row's
// difference follows; what cannot be read or stored goes to `failed` and changes nothing.
class TaxYearModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads and stores what was typed for the row; false (after telling the user) when it
    // could not. `amount` is what was stored (absent: the amount was emptied).
    using Save = std::function<bool(const core::TaxYearRow& row, const QString& typed,
                                    std::optional<double>& amount)>;
    TaxYearModel(Save save, QObject* parent = nullptr);

    void set_year(std::shared_ptr<core::TaxYear> year);
    const core::TaxYear* year() const { return m_year.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void prefilled_changed();

private:
    Save m_save;
    std::shared_ptr<core::TaxYear> m_year;
};

// The tax year page: a year chooser, the year's rents per contract grouped by property with
// the vacant spans, the pre-filled amounts to check against, totals cards, the expenses and
// cash result per property, and the export to a workbook and a PDF in the interface language.
// Every figure comes from the core's tax year; the page only arranges it.
class TaxYearPage : public QWidget {
    Q_OBJECT
public:
    explicit TaxYearPage(const PageContext& context, QWidget* parent = nullptr);

    // Builds the chosen year; a failure shows the error box and keeps what was shown.
    bool load_year(int year);
    int chosen_year() const;
    const core::TaxYear* year() const { return m_model->year(); }
    QTreeView* table() const { return m_table; }

    void export_excel();
    void export_pdf();

private:
    void build();
    void show_totals();
    bool save_prefilled(const core::TaxYearRow& row, const QString& typed,
                        std::optional<double>& amount);
    // The document of the year as shown, in the interface language; none (after the error
    // box) when the owner's details cannot be read.
    std::shared_ptr<const core::Document> document();
    // Exports the year's document through the one export flow.
    void export_file(bool pdf);

    Dialogs& m_dialogs;
    TaxYearModel* m_model = nullptr;
    QComboBox* m_year = nullptr;
    QLabel* m_warning = nullptr;
    QTreeView* m_table = nullptr;
    ModelTable* m_expenses = nullptr;
};

} // namespace ui
