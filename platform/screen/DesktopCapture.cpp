/*
 * Finds the primary monitor's rectangle within a picture of the whole desktop, and describes a
 * picture's pixels as a buffer to take such a rectangle from.
 */
#include "DesktopCapture.h"

#include <cmath>
#include "PictureArea.h"
#include "ScreenConversions.h"

namespace platform {

TPixelBuffer AreaOf(QImage& Picture, const QRect& Area) {
    const TPixelBuffer Whole{Picture.bits(), int(Picture.bytesPerLine()), Picture.width(), Picture.height(), 4};
    return AreaOf(Whole, TRectOf(Area));
}

QRect PrimaryAreaIn(const std::vector<TWaylandOutput>& Layout, const QSize& Picture) {
    const QRect Whole(QPoint(0, 0), Picture);
    QRect Desktop;
    for (const TWaylandOutput& O : Layout) Desktop |= O.Logical;
    const int Index = ChoosePrimary(Layout);
    // Past this line Desktop is wider and higher than zero, so the scales can divide by it.
    if (Desktop.isEmpty() || Index < 0 || Layout[size_t(Index)].Logical.isEmpty() || Picture.isEmpty()) return Whole;
    const QRect Primary = Layout[size_t(Index)].Logical;
    // A scaled desktop (scale 2 gives a picture twice the logical size) scales every monitor.
    const double ScaleX = double(Picture.width()) / Desktop.width();
    const double ScaleY = double(Picture.height()) / Desktop.height();
    const auto At = [](int Logical, int Origin, double Scale) { return int(std::lround((Logical - Origin) * Scale)); };
    const QPoint TopLeft(At(Primary.left(), Desktop.left(), ScaleX), At(Primary.top(), Desktop.top(), ScaleY));
    // The far edge is rounded, not the size, so adjoining monitors share an edge. With monitors
    // 1920 wide at -1920 and 0 in a picture 7680 wide, the second spans 3840 to 7680.
    const QPoint End(At(Primary.left() + Primary.width(), Desktop.left(), ScaleX),
                     At(Primary.top() + Primary.height(), Desktop.top(), ScaleY));
    const QRect Area = QRect(TopLeft, QSize(End.x() - TopLeft.x(), End.y() - TopLeft.y())) & Whole;
    return Area.isEmpty() ? Whole : Area;
}

}  // namespace platform
