#pragma once

#include <QHeaderView>
#include <QString>

namespace ui {

// Which headings go over two lines.
enum class HeadingBreak {
    NearestMiddle, // a heading of several words, at the space nearest its middle
    TwoWordsOnly,  // only a heading of exactly two words
};

// `heading` with its break as a line break; the heading itself when it is not broken.
QString two_line_heading(const QString& heading, HeadingBreak rule);

// A horizontal heading whose headings of several words take two lines ("Αρχικό" over
// "ενοίκιο"), so that a column of figures is no wider than its figures. Every heading is as
// tall as two lines, so that two views side by side keep their rows level.
class TwoLineHeader : public QHeaderView {
public:
    TwoLineHeader(QWidget* parent, HeadingBreak rule);

protected:
    QSize sectionSizeFromContents(int section) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int section) const override;

private:
    HeadingBreak m_rule;
};

} // namespace ui
