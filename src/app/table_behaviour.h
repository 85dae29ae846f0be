#pragma once

#include <QStyledItemDelegate>

class QApplication;

namespace ui {

// Installs, once, the behaviours every table view and scrollable area of the program gets:
// centred headings and columns, and the mouse wheel going to the nearest scrollable thing
// under the pointer.
void install_table_behaviours(QApplication& app);

// Draws every cell centred whatever alignment its item asks for; a positive row height
// fixes the height of the rows.
class CentredItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CentredItemDelegate(int row_height = 0, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_row_height = 0;
};

} // namespace ui
