/*
 * Builds the common frame of a record page and fills it with captioned fields and flat buttons.
 * Looks travel by dynamic property: apply_look and build_record_page set record_look and
 * record_part on widgets, and record_form_style_rules writes the rules that select on those same
 * values, so both sides must change together. build_record_page comes first and returns the
 * layouts to which add_field and add_form_buttons append; show_form_mode then sets the buttons for
 * creating or editing. Column fitting and a wrapping label complete the kit.
 */
#include "screens/common/record_form.h"

#include "app/table_behaviour.h"
#include "screens/common/page_sheet.h"
#include "screens/common/data_table.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVector>
#include <algorithm>

namespace ui {
namespace {

const QColor TITLE_COLOUR(0x11, 0x18, 0x27);
const QColor MUTED_COLOUR(0x6b, 0x72, 0x80);

// A label's size, weight and colour through its font and palette, not a sheet of its own:
// labels are the commonest widgets of a record page, and a sheet per widget is what makes a
// page slow to style. The family stays the page's.
void set_label_look(QLabel* label, int point_size, bool bold, const QColor& colour) {
    QFont font = label->font();
    font.setPointSize(point_size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

namespace {

// The record pages' button looks, styled by the program's one sheet.
const std::pair<const char*, ButtonLook> SHEET_LOOKS[] = {
    {"history", looks::history}, {"save", looks::save},     {"update", looks::update},
    {"clear", looks::clear},     {"cancel", looks::cancel}, {"remove", looks::remove},
    {"file", looks::file},
};

// Chained arg calls fill the lowest place markers left, so their order matters: three colours take
// %1 to %3, the size %4, then the weight and the selector %5 and %6. With the "save" selector the
// rule begins QPushButton[record_look="save"]; with an empty one it applies to the button that
// owns the sheet.
QString look_rules(const QString& selector, const ButtonLook& look) {
    return QString("QPushButton%6 { background: %1; color: %3; border: none; "
                   "border-radius: 4px; padding: 7px 6px; font-family: Arial; "
                   "font-size: %4pt; font-weight: %5; }"
                   "QPushButton%6:pressed { background: %2; }")
        .arg(look.background, look.pressed, look.text)
        .arg(look.point_size)
        .arg(look.bold ? "bold" : "normal", selector);
}

// The colours are compared by their characters, since two equal literals may have different
// addresses. The size counts too: looks::clear and looks::file differ only in 10 against 9 points.
bool same_look(const ButtonLook& a, const ButtonLook& b) {
    return qstrcmp(a.background, b.background) == 0 && qstrcmp(a.pressed, b.pressed) == 0 &&
           qstrcmp(a.text, b.text) == 0 && a.point_size == b.point_size && a.bold == b.bold;
}

} // namespace

// A button inside the scrolled column also matches the white viewport rule, but keeps its colour
// because its own rule names a class as well as a property and so is more specific.
QString record_form_style_rules() {
    QString rules;
    for (const auto& [key, look] : SHEET_LOOKS)
        rules += look_rules(QString("[record_look=\"%1\"]").arg(QLatin1String(key)), look);
    // The page, its panels and the font of its labels and entries.
    rules += "*[record_part=\"page\"] { background: #f3f4f6; }"
             "*[record_part=\"page\"] QLabel { font-family: Arial; }"
             "*[record_part=\"page\"] QLineEdit, *[record_part=\"page\"] QPlainTextEdit,"
             " *[record_part=\"page\"] QListWidget, *[record_part=\"page\"] QComboBox {"
             " font-family: Arial; font-size: 10pt; }"
             "QFrame[record_part=\"form_panel\"], QFrame[record_part=\"table_panel\"] {"
             " background: #ffffff; border: 1px solid #e5e7eb; border-radius: 6px; }"
             "*[record_part=\"fields\"] { background: #ffffff; }"
             "*[record_part=\"viewport\"], *[record_part=\"viewport\"] * {"
             " background: #ffffff; }";
    return rules;
}

// A look found in SHEET_LOOKS only marks the button for the common sheet; another look gives the
// button a sheet of its own.
void apply_look(QPushButton* button, const ButtonLook& look) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    for (const auto& [key, known] : SHEET_LOOKS)
        if (same_look(known, look)) {
            // A look changed on a shown button takes its own sheet away again.
            if (!button->styleSheet().isEmpty())
                button->setStyleSheet(QString());
            button->setProperty("record_look", QByteArray(key));
            // Changing a property does not restyle a widget that is already polished, so the style
            // is taken off and put on again for the selectors to be matched anew. A button not yet
            // polished is matched when it first is.
            if (button->testAttribute(Qt::WA_WState_Polished)) {
                button->style()->unpolish(button);
                button->style()->polish(button);
            }
            return;
        }
    // An invalid QVariant removes the property, so the rule of an earlier look stops matching and
    // cannot mix with the button's own sheet.
    button->setProperty("record_look", QVariant());
    button->setStyleSheet(look_rules(QString(), look));
}

// The button has no parent until the caller puts it in a layout or widget.
QPushButton* flat_button(const QString& text, const ButtonLook& look, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    apply_look(button, look);
    return button;
}

// The page must not have a layout yet, because this installs one. The widgets made here become its
// descendants, and the returned pointers are valid only as long as they live.
RecordPage build_record_page(QWidget* page, const QString& title, const QString& info,
                             const QString& form_caption, const QString& table_caption,
                             const QString& table_hint) {
    RecordPage parts;
    // Without this attribute a QWidget subclass may not paint the background its style sheet gives
    // it.
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setObjectName(page->objectName().isEmpty() ? "record_page" : page->objectName());
    page->setProperty("record_part", "page");

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setSpacing(0);

    parts.title = new QLabel(title);
    // Plain text shows the title as written, even if it holds characters that look like markup;
    // the info line does the same.
    parts.title->setTextFormat(Qt::PlainText);
    parts.title->setObjectName("page_title");
    set_label_look(parts.title, 24, true, TITLE_COLOUR);
    outer->addWidget(parts.title);
    parts.info = new QLabel(info);
    parts.info->setTextFormat(Qt::PlainText);
    parts.info->setObjectName("page_info");
    set_label_look(parts.info, 11, false, MUTED_COLOUR);
    outer->addWidget(parts.info);
    outer->addSpacing(16);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(15);
    outer->addLayout(body, 1);

    parts.form_panel = new QFrame;
    parts.form_panel->setObjectName("form_panel");
    parts.form_panel->setFixedWidth(320);
    parts.form_panel->setProperty("record_part", "form_panel");
    auto* form = new QVBoxLayout(parts.form_panel);
    form->setContentsMargins(15, 12, 15, 15);
    form->setSpacing(10);
    parts.form_caption = new QLabel(form_caption);
    parts.form_caption->setObjectName("form_caption");
    set_label_look(parts.form_caption, 12, true, TITLE_COLOUR);
    form->addWidget(parts.form_caption);
    // Starts empty and lies outside the scrolled area, so what a page puts here stays in view
    // while the fields scroll.
    parts.form_top = new QVBoxLayout;
    parts.form_top->setSpacing(0);
    form->addLayout(parts.form_top);

    parts.scroll = new QScrollArea;
    parts.scroll->setObjectName("form_scroll");
    // The column follows the viewport's width, which matters because there is no horizontal bar to
    // reach a part that sticks out. The vertical bar stays on, so the fields keep their width when
    // the form grows or shrinks.
    parts.scroll->setWidgetResizable(true);
    parts.scroll->setFrameShape(QFrame::NoFrame);
    parts.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    parts.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* column = new QWidget;
    column->setObjectName("form_fields");
    column->setProperty("record_part", "fields");
    parts.fields = new QVBoxLayout(column);
    parts.fields->setContentsMargins(0, 0, 8, 0);
    parts.fields->setSpacing(0);
    parts.scroll->setWidget(column);
    // The viewport is a widget of its own between the scroll area and the column, so it needs its
    // own mark to turn white.
    parts.scroll->viewport()->setProperty("record_part", "viewport");
    form->addWidget(parts.scroll, 1);
    body->addWidget(parts.form_panel);

    parts.table_panel = new QFrame;
    parts.table_panel->setObjectName("table_panel");
    parts.table_panel->setProperty("record_part", "table_panel");
    parts.table_layout = new QVBoxLayout(parts.table_panel);
    parts.table_layout->setContentsMargins(15, 12, 15, 15);
    parts.table_layout->setSpacing(4);
    parts.table_caption = new QLabel(table_caption);
    parts.table_caption->setObjectName("table_caption");
    set_label_look(parts.table_caption, 12, true, TITLE_COLOUR);
    parts.table_layout->addWidget(parts.table_caption);
    parts.table_hint = new QLabel(table_hint);
    parts.table_hint->setObjectName("table_hint");
    set_label_look(parts.table_hint, 9, false, MUTED_COLOUR);
    parts.table_layout->addWidget(parts.table_hint);
    parts.table_layout->addSpacing(6);
    // Only this panel stretches sideways: on a page 1000 px wide it gets 1000 - 60 (margins) - 320
    // (form) - 15 (gap) = 605 px.
    body->addWidget(parts.table_panel, 1);
    return parts;
}

// The save button has no text and all four buttons are left visible, so show_form_mode has to
// follow before the form is used.
FormButtons add_form_buttons(QVBoxLayout* fields, const QString& delete_text) {
    FormButtons buttons;
    buttons.save = flat_button(QString(), looks::save, "save_button");
    buttons.clear = flat_button(QCoreApplication::translate("ui::RecordForm", "Καθαρισμός φόρμας"),
                                looks::clear, "clear_button");
    buttons.cancel =
        flat_button(QCoreApplication::translate("ui::RecordForm", "Ακύρωση επεξεργασίας"),
                    looks::cancel, "cancel_button");
    buttons.remove = flat_button(delete_text, looks::remove, "delete_button");
    for (QPushButton* button : {buttons.save, buttons.clear, buttons.cancel, buttons.remove}) {
        fields->addWidget(button);
        // The gap is a separate layout item: it also follows the last button and remains when
        // show_form_mode hides the button above it.
        fields->addSpacing(8);
    }
    return buttons;
}

void show_form_mode(const FormButtons& buttons, bool editing, const QString& save_text) {
    buttons.save->setText(save_text);
    // Both looks are in SHEET_LOOKS, so changing mode changes a property and not a style sheet.
    apply_look(buttons.save, editing ? looks::update : looks::save);
    buttons.cancel->setVisible(editing);
    buttons.remove->setVisible(editing);
}

// The caption label is returned so that the caller can change or hide it along with the field.
QLabel* add_field(QVBoxLayout* fields, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption);
    set_label_look(label, 10, false, TITLE_COLOUR);
    fields->addWidget(label);
    fields->addSpacing(5);
    fields->addWidget(field);
    fields->addSpacing(12);
    return label;
}

void fit_columns(QTreeView* table, int fixed_columns) {
    QVector<ColumnFit> fits;
    if (const auto* data_table = qobject_cast<DataTable*>(table))
        fits = data_table->column_fits();
    // The list grows to one entry per column but is never cut. A plain tree of 5 columns with
    // fixed_columns 2 ends as Content, Content, Auto, Auto, Auto.
    fits.resize(std::max<qsizetype>(fits.size(), table->header()->count()), ColumnFit::Auto);
    for (int column = 0; column < fixed_columns && column < fits.size(); ++column)
        fits[column] = ColumnFit::Content;
    // The second argument is a list of fits, so this calls the other overload and not this
    // function again.
    fit_columns(static_cast<QAbstractItemView*>(table), fits);
}

WrappedLabel::WrappedLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent) {
    setWordWrap(true);
    setMaximumWidth(wrap_width);
    // A layout asks heightForWidth only of a widget whose size policy declares it.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With a wrap width of 200 and a layout offering 500, the height is worked out for 200, the width
// at which the text will wrap.
int WrappedLabel::heightForWidth(int width) const {
    return QLabel::heightForWidth(std::min(width, maximumWidth()));
}

// The width is capped first and the height taken from it, so the two belong together: a hint 350
// wide with a wrap width of 200 becomes 200 by the text's height at 200.
QSize WrappedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    const int width = std::min(hint.width(), maximumWidth());
    return {width, heightForWidth(width)};
}

// Only the width is capped, so the minimum hint does not exceed the wrap width.
QSize WrappedLabel::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return {std::min(hint.width(), maximumWidth()), hint.height()};
}

// Equal stretch factors share the width. The row has no parent until the caller places it.
QWidget* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QPushButton* button : buttons)
        layout->addWidget(button, 1);
    return row;
}

} // namespace ui
