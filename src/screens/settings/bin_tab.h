#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;
class QTableWidget;

namespace ui {

class Dialogs;

// The settings page's "Κάδος": what the pages deleted, when and with what; a chosen item is
// restored whole or removed for good, or the whole bin is emptied, each after a question.
// The number of days items are kept (the setting "bin_keep_days") is saved here too.
class BinTab : public QWidget {
    Q_OBJECT
public:
    explicit BinTab(Dialogs& dialogs, QWidget* parent = nullptr);

    void load_items();
    void restore_selected();
    void remove_selected();
    void empty_all();
    void save_keep_days();
    QTableWidget* table() const { return m_table; }

private:
    std::optional<qint64> selected_item() const;

    Dialogs& m_dialogs;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_keep_days = nullptr;
};

} // namespace ui
