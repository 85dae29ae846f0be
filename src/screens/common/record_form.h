#pragma once

#include <QLabel>
#include <QString>

#include <initializer_list>

class QFrame;
class QPushButton;
class QScrollArea;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace ui {

// The look of a flat coloured button: background, background while pressed, text colour.
struct ButtonLook {
    const char* background;
    const char* pressed;
    const char* text;
    int point_size;
    bool bold;
};

namespace looks {
inline constexpr ButtonLook history{"#7c3aed", "#6d28d9", "#ffffff", 10, true};
inline constexpr ButtonLook save{"#2563eb", "#1d4ed8", "#ffffff", 11, true};
inline constexpr ButtonLook update{"#059669", "#047857", "#ffffff", 11, true};
inline constexpr ButtonLook clear{"#e5e7eb", "#d1d5db", "#111827", 10, false};
inline constexpr ButtonLook cancel{"#f59e0b", "#d97706", "#ffffff", 10, true};
inline constexpr ButtonLook remove{"#dc2626", "#b91c1c", "#ffffff", 10, true};
inline constexpr ButtonLook file{"#e5e7eb", "#d1d5db", "#111827", 9, false};
} // namespace looks

// Gives `button` the flat look; the text is left as it is.
void apply_look(QPushButton* button, const ButtonLook& look);
QPushButton* flat_button(const QString& text, const ButtonLook& look, const QString& name);

// The frame shared by the properties and tenants pages: a title and an info line over a
// fixed-width form panel (a button above a scrolled column of fields) and a table panel
// that takes the rest. Texts arrive in the current language.
struct RecordPage {
    QLabel* title = nullptr;
    QLabel* info = nullptr;
    QFrame* form_panel = nullptr;
    QLabel* form_caption = nullptr;
    // Above the scrolled area (the history button goes here).
    QVBoxLayout* form_top = nullptr;
    QScrollArea* scroll = nullptr;
    // The scrolled column of fields.
    QVBoxLayout* fields = nullptr;
    QFrame* table_panel = nullptr;
    QLabel* table_caption = nullptr;
    QLabel* table_hint = nullptr;
    QVBoxLayout* table_layout = nullptr;
};

RecordPage build_record_page(QWidget* page, const QString& title, const QString& info,
                             const QString& form_caption, const QString& table_caption,
                             const QString& table_hint);

// The buttons at the end of a record form.
struct FormButtons {
    QPushButton* save = nullptr; // creates in create mode, updates in edit mode
    QPushButton* clear = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* remove = nullptr;
};

// Adds the save, clear, cancel-editing and delete buttons (object names save_button,
// clear_button, cancel_button, delete_button) one under the other, 8 px apart.
FormButtons add_form_buttons(QVBoxLayout* fields, const QString& delete_text);
// Create mode: a blue save button; edit mode: a green one, and cancel and delete shown.
void show_form_mode(const FormButtons& buttons, bool editing, const QString& save_text);

// Puts a caption above `field` (5 px apart) and leaves 12 px below the field.
QLabel* add_field(QVBoxLayout* fields, const QString& caption, QWidget* field);

// Fits the columns of `table` to its width (ui::fit_columns) with its first `fixed_columns`
// taken at their content's width; a DataTable keeps its own fits for the other columns.
void fit_columns(QTreeView* table, int fixed_columns);

// A word-wrapped label that takes the full height of its text at the width it really gets:
// a layout asks for the height at its own width, which a maximum width (a wrap width) makes
// narrower, so a plain label would be cut to fewer lines than it shows.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text, int wrap_width = QWIDGETSIZE_MAX,
                          QWidget* parent = nullptr);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Lays out buttons side by side with equal widths.
QWidget* button_row(std::initializer_list<QPushButton*> buttons);

} // namespace ui
