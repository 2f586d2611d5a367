/*
 * Finds which part of a desktop picture shows the primary monitor. The monitor is chosen in
 * logical coordinates, then scaled to the picture's pixels; the whole picture stands in when no
 * usable area results.
 */
#include "DesktopCapture.h"

#include <cmath>

QRect PrimaryMonitorOf(const std::vector<TDesktopMonitor>& Layout) {
    for (const TDesktopMonitor& M : Layout) {
        if (M.Primary && !M.Logical.isEmpty()) return M.Logical;
    }
    // With no usable monitor flagged primary, the one at the origin is preferred, then the first
    // non-empty one.
    for (const TDesktopMonitor& M : Layout) {
        if (M.Logical.topLeft() == QPoint(0, 0) && !M.Logical.isEmpty()) return M.Logical;
    }
    for (const TDesktopMonitor& M : Layout) {
        if (!M.Logical.isEmpty()) return M.Logical;
    }
    return {};
}

QRect PrimaryAreaIn(const std::vector<TDesktopMonitor>& Layout, const QSize& Picture) {
    const QRect Whole(QPoint(0, 0), Picture);
    QRect Desktop;
    for (const TDesktopMonitor& M : Layout) Desktop |= M.Logical;
    const QRect Primary = PrimaryMonitorOf(Layout);
    if (Desktop.isEmpty() || Primary.isEmpty() || Picture.isEmpty()) return Whole;
    // A scaled desktop (scale 2 gives a picture twice the logical size) scales every monitor.
    const double ScaleX = double(Picture.width()) / Desktop.width();
    const double ScaleY = double(Picture.height()) / Desktop.height();
    const auto At = [](int Logical, int Origin, double Scale) { return int(std::lround((Logical - Origin) * Scale)); };
    const QPoint TopLeft(At(Primary.left(), Desktop.left(), ScaleX), At(Primary.top(), Desktop.top(), ScaleY));
    // The far edge is rounded, not the width, so neighbouring monitors share one edge. A logical
    // desktop from -1920, 3840 wide, in a 7680-pixel picture has scale 2: a primary at 0, 1920
    // wide, covers 3840 to 7680.
    const QPoint End(At(Primary.left() + Primary.width(), Desktop.left(), ScaleX),
                     At(Primary.top() + Primary.height(), Desktop.top(), ScaleY));
    const QRect Area = QRect(TopLeft, QSize(End.x() - TopLeft.x(), End.y() - TopLeft.y())) & Whole;
    return Area.isEmpty() ? Whole : Area;
}
