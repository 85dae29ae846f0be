#include "screens/common/page_kit.h"

#include "app/theme.h"
#include "base/formats.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringListModel>

namespace ui {

QLabel* styled_label(const QString& text, int point_size, bool bold, const char* color,
                     const QString& name) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        label->setObjectName(name);
    QFont font(font_family());
    font.setPointSize(point_size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
    label->setPalette(palette);
    return label;
}

QPushButton* coloured_button(const QString& text, const char* background, const char* pressed,
                             int point_size, bool bold, const QString& name, int across, int down) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: %1; color: #ffffff; border: none; "
                                  "border-radius: 4px; padding: %6px %5px; font-family: '%3'; "
                                  "font-size: %4pt; font-weight: %7; }"
                                  "QPushButton:pressed { background: %2; }")
                              .arg(background, pressed, font_family())
                              .arg(point_size)
                              .arg(across)
                              .arg(down)
                              .arg(bold ? "bold" : "normal"));
    return button;
}

QFrame* card_frame(const QString& name) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QString("#%1 { background: %2; border: 1px solid %3; }")
                            .arg(name, page_colors::card, page_colors::border));
    return card;
}

QScrollArea* page_scroll_area(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("page_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Below the content's minimum width it scrolls sideways rather than cutting fields off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content->setObjectName(content->objectName().isEmpty() ? "page_content"
                                                           : content->objectName());
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(
        QString("#%1 { background: %2; }").arg(content->objectName(), page_colors::background));
    scroll->setStyleSheet(
        QString("QScrollArea { background: %1; border: none; }").arg(page_colors::background));
    scroll->setWidget(content);
    return scroll;
}

void set_width_chars(QWidget* field, int chars) {
    // Entries carry 5 px of inner spacing on each side and a frame.
    field->setFixedWidth(field->fontMetrics().averageCharWidth() * chars + 16);
}

QString property_label(const QString& code, const QString& address) {
    QString label = code + " - " + address;
    qsizetype first = 0;
    while (first < label.size() && (label.at(first) == ' ' || label.at(first) == '-'))
        ++first;
    qsizetype last = label.size();
    while (last > first && (label.at(last - 1) == ' ' || label.at(last - 1) == '-'))
        --last;
    return label.mid(first, last - first);
}

std::optional<qint64> id_after_hash(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("#([0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

std::optional<double>
read_positive_amount(QLineEdit* field,
                     const std::function<void(const QString& message, QWidget* field)>& warn) {
    const auto text = [](const char* greek) { return QCoreApplication::translate("ui", greek); };
    const core::AmountReading reading =
        core::read_amount(field->text(), core::NumberRule::DecimalComma);
    if (!reading.amount && reading.problem == core::AmountProblem::TooManyDecimals) {
        warn(text("Το ποσό μπορεί να έχει έως δύο δεκαδικά ψηφία."), field);
        return std::nullopt;
    }
    if (!reading.amount) {
        warn(text("Το ποσό πρέπει να είναι αριθμός."), field);
        return std::nullopt;
    }
    if (*reading.amount <= 0) {
        warn(text("Το ποσό πρέπει να είναι μεγαλύτερο από μηδέν."), field);
        return std::nullopt;
    }
    return reading.amount;
}

void set_combo_items(QComboBox* combo, const QStringList& items) {
    auto* list = qobject_cast<QStringListModel*>(combo->model());
    if (!list) {
        // The combo deletes the model it made itself.
        list = new QStringListModel(combo);
        combo->setModel(list);
    }
    list->setStringList(items);
    combo->setCurrentIndex(-1);
}

} // namespace ui
