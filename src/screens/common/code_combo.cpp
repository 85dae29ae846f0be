/*
 * Keeps the page's values in a list parallel to the shown items, so a translated label leads back
 * to its value by position. Reading and selecting try that list first and turn to the translation
 * functions only for text it does not settle.
 */
#include "screens/common/code_combo.h"

#include "base/i18n.h"

namespace ui {

CodeCombo::CodeCombo(QWidget* parent) : QComboBox(parent) {
}

void CodeCombo::set_choices(const QStringList& values) {
    m_values = values;
    clear();
    for (const QString& value : values)
        addItem(core::tr_text(value), value);
    if (!values.isEmpty())
        setCurrentIndex(0);
}

QString CodeCombo::current_value() const {
    const int index = currentIndex();
    // In an editable drop-down the index can stay on a choice while other text is typed, so it
    // counts only while the text still equals that item's label.
    if (index >= 0 && index < m_values.size() && currentText() == itemText(index))
        return m_values.at(index);
    return core::original_value(currentText());
}

void CodeCombo::set_current_value(const QString& value) {
    int index = m_values.indexOf(value);
    if (index < 0) {
        // A label of either language, or a shown text, of one of the choices.
        const QString original = core::original_value(value);
        index = m_values.indexOf(original);
        if (index < 0)
            index = findText(core::tr_text(value));
    }
    if (index >= 0) {
        setCurrentIndex(index);
        if (isEditable())
            setEditText(itemText(index));
    } else if (isEditable()) {
        setEditText(core::tr_text(value));
    } else {
        setCurrentIndex(-1);
    }
}

} // namespace ui
