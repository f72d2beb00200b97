/*
 * Keeps a text view's scroll position in whole lines and character steps. Font metrics and client
 * size give the ranges, and the positions are clamped to them. The line count is not stored, so
 * callers pass the current one with each vertical update.
 */
#include "monitor/MonitorView.h"

#include "monitor/MonitorRing.h"

#include <algorithm>

namespace lumora {

void MonitorView::setFont(int averageCharWidth, int lineHeight)
{
    charWidth_ = std::max(1, averageCharWidth);
    lineHeight_ = std::max(1, lineHeight);
    widest_ = 24 * charWidth_ + 50;
}

int MonitorView::linesFit() const
{
    return clientHeight_ / lineHeight_;
}

void MonitorView::resize(int width, int height, int lineCount)
{
    // Must be read before the range changes, because maxTop_ is replaced below and top_ may be
    // clamped.
    const bool atBottom = top_ == maxTop_;
    clientWidth_ = width;
    clientHeight_ = height;
    updateVerticalRange(lineCount);
    if (atBottom)
        top_ = maxTop_;
    updateHorizontalRange();
}

void MonitorView::updateVerticalRange(int lineCount)
{
    maxTop_ = std::max(0, lineCount - linesFit());
    top_ = std::clamp(top_, 0, maxTop_);
}

void MonitorView::updateHorizontalRange()
{
    const int q = (widest_ - clientWidth_) / charWidth_;
    hMax_ = q < -1 ? 0 : q + 1;
    hPos_ = std::clamp(hPos_, 0, hMax_);
}

void MonitorView::followNewest(int lineCount)
{
    if (lineCount == linesFit() + top_ + 1)
        ++top_;
}

void MonitorView::setTopLine(int line)
{
    top_ = std::clamp(line, 0, maxTop_);
}

void MonitorView::setHorizontal(int position)
{
    hPos_ = std::clamp(position, 0, hMax_);
}

bool MonitorView::noteLineWidth(int pixels)
{
    if (pixels <= widest_)
        return false;
    widest_ = pixels + charWidth_;
    updateHorizontalRange();
    return true;
}

std::pair<int, int> MonitorView::linesToPaint(int updateTop, int updateBottom, int lineCount) const
{
    const int first = std::max(0, updateTop / lineHeight_ + top_ - 1);
    const int last = std::min({kMonitorLines, updateBottom / lineHeight_ + top_ + 1, lineCount});
    return {first, std::max(first, last)};
}

}  // namespace lumora
