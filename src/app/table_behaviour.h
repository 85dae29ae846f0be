#pragma once

class QApplication;

namespace ui {

// Installs, once, the behaviours every table view and scrollable area of the program gets:
// centred headings and columns, and the mouse wheel going to the nearest scrollable thing
// under the pointer.
void install_table_behaviours(QApplication& app);

} // namespace ui
