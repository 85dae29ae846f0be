#pragma once

#include <QComboBox>
#include <QStringList>

namespace ui {

// A drop-down of stored codes or Greek texts. It shows each value in the current language
// and reads back the value the page gave, whatever the language.
class CodeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CodeCombo(QWidget* parent = nullptr);

    // Replaces the choices; the first becomes current.
    void set_choices(const QStringList& values);
    QStringList choices() const { return m_values; }
    // The code or Greek text of the current choice; for text typed into an editable
    // drop-down, the typed text read back to its code or Greek text.
    QString current_value() const;
    // Selects the choice holding `value` (given as code, Greek text or shown label).
    void set_current_value(const QString& value);

private:
    QStringList m_values;
};

} // namespace ui
