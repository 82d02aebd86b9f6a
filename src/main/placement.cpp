/*
 * Fits a window's frame onto the desktop and measures the frame around its client area. The
 * position comes from plain rectangles alone. The margins are asked of the live window, with Qt's
 * own as the last resort on Windows and the whole answer elsewhere.
 */
#include "main/placement.h"

#include <algorithm>
#include <cmath>

#include <QRegion>
#include <QWindow>

#ifdef _WIN32
#include <windows.h>

#include <dwmapi.h>
#endif

namespace orvel {

QPoint PlacedPosition(QPoint designed, QSize frame, const std::vector<QRect>& available) {
    if (available.empty()) {
        return designed;
    }
    // Joined into one region, so a window lying across two adjoining screens still counts as
    // fitting.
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
        // The return above keeps clamp's upper bound over low. With low 0, span 1920 and length
        // 800, 1500 becomes 1120.
        return std::clamp(at, low, low + span - length);
    };
    return {place(designed.x(), frame.width(), screen.left(), screen.width()),
            place(designed.y(), frame.height(), screen.top(), screen.height())};
}

QMargins DrawnFrameMargins(QWindow& window) {
#ifdef _WIN32
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    RECT frame{};
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)) ||
        frame.right <= frame.left) {
        if (!GetWindowRect(hwnd, &frame)) {
            return window.frameMargins();
        }
    }
    RECT client{};
    POINT corner{0, 0};
    // The client rectangle starts at 0,0, so adding the corner's screen position to its right and
    // bottom gives its far edges.
    if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &corner)) {
        return window.frameMargins();
    }
    const qreal ratio = window.devicePixelRatio();
    auto logical = [ratio](long pixels) {
        // Rounded up so that a thin border still counts: 1 pixel at ratio 1.5 gives 1.
        return static_cast<int>(std::ceil(std::max(0L, pixels) / ratio));
    };
    return QMargins(logical(corner.x - frame.left), logical(corner.y - frame.top),
                    logical(frame.right - (corner.x + client.right)),
                    logical(frame.bottom - (corner.y + client.bottom)));
#else
    return window.frameMargins();
#endif
}

}  // namespace orvel
