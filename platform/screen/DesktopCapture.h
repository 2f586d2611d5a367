#pragma once
// Layer-internal: a screen route of a Wayland desktop that is reached over D-Bus (KWin's
// screenshot interface, the desktop portal). Each hands over its monitor as a 24-bit X server
// would: 32-bit pixels, bytes B, G, R, unused.
#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>
#include "PixelStore.h"
#include "WaylandOutput.h"

namespace platform {

class TDesktopCapture {
public:
    virtual ~TDesktopCapture() = default;
    // Takes the monitor as it is now. Throws ECaptureFailure when the route cannot deliver.
    virtual void Grab() = 0;
    // The monitor of the last Grab, at 0, 0, in its buffer pixels; empty before the first.
    virtual QRect Monitor() const = 0;
    // Area within Monitor() of the last Grab, valid until the next Grab or Read.
    virtual TPixelBuffer Read(const QRect& Area) = 0;
};

// Area of a route's last picture (32-bit), valid while the picture is; throws ECaptureFailure
// when Area is empty or not all within it.
TPixelBuffer AreaOf(QImage& Picture, const QRect& Area);

// Where the primary monitor (ChoosePrimary) lies in a picture of the whole desktop: the
// layout's bounding box, scaled as a whole to Picture. The whole picture when the layout is
// unknown or does not fit.
QRect PrimaryAreaIn(const std::vector<TWaylandOutput>& Layout, const QSize& Picture);

}  // namespace platform
