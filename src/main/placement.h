// Where the window opens: at its designed position when the whole window fits
// on the available desktop, otherwise moved the least so that it lies wholly
// on one screen, the one that holds its designed corner or else the first (a
// window mostly off-screen looks like one that never started). A window wider
// or taller than that screen starts at its left or top edge.
#pragma once

#include <vector>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWindow;

namespace orvel {

// designed: the frame's designed top-left; frame: the frame's size; available:
// each screen's available area, the one to fall back on first.
QPoint PlacedPosition(QPoint designed, QSize frame, const std::vector<QRect>& available);

// The margins of window's frame as the platform draws it around the client
// area, in device-independent pixels; null while it has no frame yet. On
// Windows they come from the window itself (its visible frame), as Qt's own
// may leave out the borders (under wine, for one); elsewhere they are Qt's.
QMargins DrawnFrameMargins(QWindow& window);

}  // namespace orvel
