/*
 * Breaks column headings at one space and makes room for the second line. Measuring and painting
 * both call two_line_heading with the same rule, so the width reserved fits the text drawn.
 */
#include "screens/common/two_line_header.h"

#include <QStringList>
#include <QStyleOption>

#include <algorithm>
#include <cstdlib>

namespace ui {

QString two_line_heading(const QString& heading, HeadingBreak rule) {
    if (rule == HeadingBreak::TwoWordsOnly) {
        // Empty parts count as words, so a double space makes three and the heading stays whole.
        const QStringList words = heading.split(QLatin1Char(' '));
        return words.size() == 2 ? words.join(QLatin1Char('\n')) : heading;
    }
    // For "aa bb cccc" the middle is 5 and the spaces are at 2 and 5, so the second becomes the
    // break. On a tie the earlier space stays.
    const qsizetype middle = heading.size() / 2;
    qsizetype best = -1;
    for (qsizetype at = heading.indexOf(' '); at >= 0; at = heading.indexOf(' ', at + 1))
        if (best < 0 || std::abs(at - middle) < std::abs(best - middle))
            best = at;
    if (best < 0)
        return heading;
    QString text = heading;
    text[best] = QLatin1Char('\n');
    return text;
}

TwoLineHeader::TwoLineHeader(QWidget* parent, HeadingBreak rule)
    : QHeaderView(Qt::Horizontal, parent), m_rule(rule) {
}

QSize TwoLineHeader::sectionSizeFromContents(int section) const {
    QSize size = QHeaderView::sectionSizeFromContents(section);
    if (!model())
        return size;
    const QString text = model()->headerData(section, orientation()).toString();
    const QString lines = two_line_heading(text, m_rule);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The base width holds the whole text plus its surroundings, so only the text's share is
    // exchanged: 120 with a text of 100 and a widest line of 60 gives 80.
    if (lines != text) {
        int widest = 0;
        for (const QString& line : lines.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        size.setWidth(size.width() - metrics.horizontalAdvance(text) + widest);
    }
    size.setHeight(size.height() + metrics.lineSpacing());
    return size;
}

void TwoLineHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int section) const {
    QHeaderView::initStyleOptionForIndex(option, section);
    option->text = two_line_heading(option->text, m_rule);
}

} // namespace ui
