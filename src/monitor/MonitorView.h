// The scrolling rules of the Monitor window, in lines (vertical) and
// average character widths (horizontal): the ranges, the resize rule that
// keeps a view at the bottom there, and the rule that makes a view showing
// the newest line follow the next one.
#pragma once

#include <utility>

namespace lumora {

class MonitorView {
public:
    // The label font's metrics. The widest line starts at 24 average
    // characters + 50 pixels.
    void setFont(int averageCharWidth, int lineHeight);
    int averageCharWidth() const { return charWidth_; }
    int lineHeight() const { return lineHeight_; }

    // Whole lines that fit the client height.
    int linesFit() const;
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }

    // A new client size (not for a minimized window). A view that showed the
    // last lines goes on showing them.
    void resize(int width, int height, int lineCount);

    void updateVerticalRange(int lineCount);
    void updateHorizontalRange();
    // After a new line was added: when it is just below a view that showed
    // the newest line, the view moves down one line.
    void followNewest(int lineCount);

    int topLine() const { return top_; }
    int maxTopLine() const { return maxTop_; }
    void setTopLine(int line);
    int horizontal() const { return hPos_; }
    int maxHorizontal() const { return hMax_; }
    void setHorizontal(int position);

    int widestLine() const { return widest_; }
    // A line drawn this wide; true when it was wider than any seen, which
    // widens the horizontal range (the window is then painted once more).
    bool noteLineWidth(int pixels);

    // Lines [first, last) to draw for an update band of client rows.
    std::pair<int, int> linesToPaint(int updateTop, int updateBottom, int lineCount) const;
    int lineX() const { return charWidth_ * (1 - hPos_); }
    int lineY(int line) const { return (line - top_) * lineHeight_; }

private:
    int charWidth_ = 8;
    int lineHeight_ = 16;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int top_ = 0;
    int maxTop_ = 0;
    int hPos_ = 0;
    int hMax_ = 0;
    int widest_ = 24 * 8 + 50;
};

}  // namespace lumora
