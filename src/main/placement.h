// Where the window opens: at its designed position when the whole window fits
// on the available desktop, otherwise moved the least so that it lies wholly
// on one screen, the one that holds its designed corner or else the first (a
// window mostly off-screen looks like one that never started). A window wider
// or taller than that screen starts at its left or top edge.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace orvel {

// designed: the frame's designed top-left; frame: the frame's size; available:
// each screen's available area, the one to fall back on first.
QPoint PlacedPosition(QPoint designed, QSize frame, const std::vector<QRect>& available);

}  // namespace orvel
