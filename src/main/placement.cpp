#include "placement.h"

#include <QRegion>
#include <algorithm>

namespace orvel {

QPoint PlacedPosition(QPoint designed, QSize frame, const std::vector<QRect>& available) {
    if (available.empty()) {
        return designed;
    }
    QRegion desktop;
    for (const QRect& area : available) {
        desktop += area;
    }
    const QRect wanted(designed, frame);
    if (desktop.intersected(wanted) == QRegion(wanted)) {
        return designed;
    }
    // The screen that holds the designed corner, else the first one.
    QRect screen = available.front();
    for (const QRect& area : available) {
        if (area.contains(designed)) {
            screen = area;
            break;
        }
    }
    auto place = [](int at, int length, int low, int span) {
        if (length >= span) {
            return low;  // too big for the screen: keep its top-left edge on it
        }
        return std::clamp(at, low, low + span - length);
    };
    return {place(designed.x(), frame.width(), screen.left(), screen.width()),
            place(designed.y(), frame.height(), screen.top(), screen.height())};
}

}  // namespace orvel
