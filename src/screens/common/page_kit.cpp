/*
 * Makes the labels, buttons, cards and scroll areas of the card pages, and reads and fills their
 * fields. Looks are shared by way of dynamic properties: page_kit_style_rules writes rules that
 * select on a property, and the functions that make the widgets set that property, so the two
 * sides must use the same names and values. A button whose look is not in the table of shared
 * looks carries its own style sheet instead. The remaining functions shape property labels, find a
 * number after a hash, check a typed amount and fill combos.
 */
#include "screens/common/page_kit.h"

#include "app/theme.h"
#include "base/formats.h"
#include "screens/common/page_sheet.h"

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
    // Plain text shows characters such as "<" as they are, where the automatic format could take
    // the text for markup.
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty())
        label->setObjectName(name);
    QFont font(font_family());
    font.setPointSize(point_size);
    font.setBold(bold);
    label->setFont(font);
    // The colour goes into the palette and the size into the font, so the label needs no style
    // sheet of its own.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
    label->setPalette(palette);
    return label;
}

namespace {

// Holds plain pointers to the colour texts, so these must live as long as the look; the table
// below uses constants. `across` is the padding left and right, `down` above and below, in pixels.
struct ColouredLook {
    const char* background;
    const char* pressed;
    int point_size;
    bool bold;
    int across;
    int down;
};

// The coloured buttons the pages ask for; these are styled by the program's one sheet, any
// other by a sheet of its own.
constexpr ColouredLook SHEET_LOOKS[] = {
    {page_colors::blue, page_colors::blue_dark, 10, true, 18, 9},
    {page_colors::blue, page_colors::blue_dark, 10, true, 18, 10},
    {page_colors::blue, page_colors::blue_dark, 10, true, 14, 7},
    {page_colors::blue, page_colors::blue_dark, 9, true, 14, 7},
    {page_colors::blue, page_colors::blue_dark, 9, true, 12, 5},
    {page_colors::green, page_colors::green_dark, 10, true, 14, 7},
    {page_colors::green, page_colors::green_dark, 9, true, 14, 7},
    {page_colors::red, page_colors::red_dark, 10, true, 14, 7},
    {page_colors::red, page_colors::red_dark, 9, true, 14, 7},
    {page_colors::red, page_colors::red_dark, 9, true, 16, 8},
    {page_colors::red, page_colors::red_dark, 9, true, 12, 5},
    {"#64748b", "#475569", 10, false, 18, 9},
    {"#475569", "#334155", 9, true, 12, 5},
};

// The value that ties a button to its rule. The first look in the table gives
// "2563eb_1d4ed8_10_1_18_9"; since the six fields are all in it, two different looks do not share
// a rule.
QString coloured_key(const ColouredLook& look) {
    return QString("%1_%2_%3_%4_%5_%6")
        .arg(QString::fromLatin1(look.background).remove('#'),
             QString::fromLatin1(look.pressed).remove('#'))
        .arg(look.point_size)
        .arg(look.bold ? 1 : 0)
        .arg(look.across)
        .arg(look.down);
}

// `selector` narrows the rule to buttons with a certain property; left empty, the rule suits a
// sheet set on the button itself. It is filled in last, together with the weight, as the
// highest-numbered placeholder.
QString coloured_rules(const QString& selector, const ColouredLook& look) {
    return QString("QPushButton%8 { background: %1; color: #ffffff; border: none; "
                   "border-radius: 4px; padding: %6px %5px; font-family: '%3'; "
                   "font-size: %4pt; font-weight: %7; }"
                   "QPushButton%8:pressed { background: %2; }")
        .arg(QLatin1String(look.background), QLatin1String(look.pressed), font_family())
        .arg(look.point_size)
        .arg(look.across)
        .arg(look.down)
        .arg(look.bold ? "bold" : "normal", selector);
}

bool in_sheet(const ColouredLook& wanted) {
    // Colours are compared as text, because equal literals need not share an address. The match is
    // exact: blue at 10 pt bold with padding 14 by 7 is found, with 16 by 8 it is not, and a
    // colour written in capitals would not match either.
    for (const ColouredLook& look : SHEET_LOOKS)
        if (qstrcmp(look.background, wanted.background) == 0 &&
            qstrcmp(look.pressed, wanted.pressed) == 0 && look.point_size == wanted.point_size &&
            look.bold == wanted.bold && look.across == wanted.across && look.down == wanted.down)
            return true;
    return false;
}

} // namespace

QString page_kit_style_rules() {
    QString rules;
    for (const ColouredLook& look : SHEET_LOOKS)
        rules += coloured_rules(QString("[coloured=\"%1\"]").arg(coloured_key(look)), look);
    // Tied to the property, as a bare QFrame rule would also put a border around the labels inside
    // a card.
    rules += QString("QFrame[page_card=\"true\"] { background: %1; border: 1px solid %2; }")
                 .arg(page_colors::card, page_colors::border);
    rules += QString("*[page_content=\"true\"] { background: %1; }"
                     "QScrollArea[page_scroll=\"true\"] { background: %1; border: none; }")
                 .arg(page_colors::background);
    return rules;
}

QPushButton* coloured_button(const QString& text, const char* background, const char* pressed,
                             int point_size, bool bold, const QString& name, int across, int down) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    const ColouredLook look{background, pressed, point_size, bold, across, down};
    // The property is set before the button is first shown: a style sheet does not look again at
    // its property selectors when a property changes later. The returned button has no parent yet.
    if (in_sheet(look))
        button->setProperty("coloured", coloured_key(look));
    else
        button->setStyleSheet(coloured_rules(QString(), look));
    return button;
}

QFrame* card_frame(const QString& name) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setProperty("page_card", true);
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
    // A name the caller has given is kept; the style rules go by the property set below, not by
    // the name.
    content->setObjectName(content->objectName().isEmpty() ? "page_content"
                                                           : content->objectName());
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setProperty("page_content", true);
    scroll->setProperty("page_scroll", true);
    // The scroll area takes ownership of the content, so the caller must not delete it separately.
    scroll->setWidget(content);
    return scroll;
}

// With an average character of 7 px, 20 characters give 7 * 20 + 16 = 156 px. The font is read at
// the time of the call, so it has to be set beforehand.
void set_width_chars(QWidget* field, int chars) {
    // Entries carry 5 px of inner spacing on each side and a frame.
    field->setFixedWidth(field->fontMetrics().averageCharWidth() * chars + 16);
    // A combo of fixed width need not measure its every item for a size it cannot take: a
    // list of thousands of records would be laid out text by text on the page's first show.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

QString property_label(const QString& code, const QString& address) {
    // Code "A12" without an address makes "A12 - ", which is cut back to "A12"; two empty parts
    // give an empty text. Hyphens inside, as in "A-12", stay, but one at the outer end of a code
    // or address is lost.
    QString label = code + " - " + address;
    qsizetype first = 0;
    while (first < label.size() && (label.at(first) == ' ' || label.at(first) == '-'))
        ++first;
    qsizetype last = label.size();
    // Stopping at `first` keeps the length from going negative when the text is nothing but blanks
    // and hyphens.
    while (last > first && (label.at(last - 1) == ' ' || label.at(last - 1) == '-'))
        --last;
    return label.mid(first, last - first);
}

std::optional<qint64> id_after_hash(const QString& text) {
    // "Receipt #12 of #15" gives 12, and "#a #7" gives 7, since a hash without a digit right after
    // it is passed over.
    static const QRegularExpression pattern(QStringLiteral("#([0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    // Digits beyond the range of a 64-bit number match the pattern but fail to convert, and count
    // as no id.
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
    // Tested before the general failure, which would otherwise give the message that the amount is
    // not a number. `warn` is called without a check, so it must hold a function.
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
    // The first call replaces the combo's model; later calls find the list model again and just
    // change its texts. Such a model keeps text alone, so callers cannot attach data to an item
    // and have to go by its position or text.
    auto* list = qobject_cast<QStringListModel*>(combo->model());
    if (!list) {
        // The combo deletes the model it made itself.
        list = new QStringListModel(combo);
        combo->setModel(list);
    }
    list->setStringList(items);
    // Comes after the new list, because a combo may choose an item by itself when its model is set
    // or filled. A caller that wants an item chosen must do so after this call.
    combo->setCurrentIndex(-1);
}

} // namespace ui
