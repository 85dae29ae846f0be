#pragma once

#include "core/import/spreadsheet_import.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace ui {

class Dialogs;

// The rows of an import plan as the preview shows them; texts of the program are given in the
// interface language, the file's own texts as they are.
class ImportPreviewModel : public QAbstractTableModel {
public:
    enum Column { Sheet, Row, Kind, Record, Result, FieldColumn, Reason, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void set_plan(std::shared_ptr<const core::import::ImportPlan> plan);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const core::import::ImportPlan> m_plan;
};

// The "Import data" window: downloads the template, reads a workbook or a CSV file into a
// preview of every row with its outcome, and writes the new rows in one transaction. Reading
// and writing run off the interface thread behind the progress window.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    explicit ImportWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    void download_template();
    void choose_file();
    // Reads and plans `path`; false (with the message shown) when it was refused.
    bool load_file(const QString& path);
    void import_rows();

    const core::import::ImportPlan* plan() const { return m_plan.get(); }
    QTableView* preview() const { return m_table; }

    // Called after an import wrote records, so that the page behind shows them.
    std::function<void()> imported;

private:
    static QString tr_kind(core::import::RecordKind kind);
    void show_plan();
    core::import::RecordKind csv_kind() const;

    Dialogs& m_dialogs;
    QString m_path;
    std::shared_ptr<const core::import::ImportPlan> m_plan;
    ImportPreviewModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QComboBox* m_csv_kind = nullptr;
    QLabel* m_file_label = nullptr;
    QLabel* m_summary = nullptr;
    QCheckBox* m_all_or_nothing = nullptr;
    QPushButton* m_import_button = nullptr;
};

// Opens the window over `parent`, modal, closing itself when done.
ImportWindow* open_import_window(Dialogs& dialogs, QWidget* parent,
                                 std::function<void()> imported = {});

} // namespace ui
