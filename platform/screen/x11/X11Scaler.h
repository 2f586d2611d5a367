#pragma once
// Layer-internal: the X server scaling a part of the root by nearest neighbour itself (RENDER:
// a transform and the "nearest" filter on a picture of the root, composited into a pixmap of
// the target's size), so that only the target's pixels travel. Used only where the server's
// choice of pixels is the stretch's own (Stretch.h), and checked against the server once.
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

// One axis of the server's transform, in 16.16 fixed point: a target pixel D, its centre at
// D + 0.5, samples the source at Scale * (D + 0.5) + Offset.
struct TNearestAxis {
    int32_t Scale = 0;
    int32_t Offset = 0;
    bool operator==(const TNearestAxis&) const = default;
};

// The transform under which a server sampling "nearest" (the source pixel whose span holds the
// sample point, a point on a pixel's edge belonging to either side) picks, for every target
// pixel D in 0..DestLength-1, the source pixel SourceStart + D * SourceLength / DestLength, the
// stretch's rule. None where no 16.16 transform does for every D: the fixed point's rounding of
// the step then drifts by more than the rule's room at some D.
std::optional<TNearestAxis> NearestAxis(int SourceStart, int SourceLength, int DestLength);

class TX11Scaler {
public:
    // Ready for Area of the root into pictures of Size, where the server has RENDER 0.6 or
    // later, a picture format for the root's visual, a transform for both axes, and picks the
    // stretch's pixels in a test of its own. Otherwise not Ready, and nothing is left on the
    // server.
    TX11Scaler(xcb_connection_t* Connection, xcb_window_t Root, int Depth, int BitsPerPixel, const QRect& Area,
               const QSize& Size);
    TX11Scaler(const TX11Scaler&) = delete;
    TX11Scaler& operator=(const TX11Scaler&) = delete;

    bool Ready() const { return FReady; }
    bool Serves(const QRect& Area, const QSize& Size) const { return FArea == Area && FSize == Size; }
    QSize Size() const { return FSize; }
    // The scaled picture, drawn anew; the pixmap to read it from. The composite's error, if any,
    // is asked for with Succeeded once a later reply has come.
    xcb_void_cookie_t Draw();
    bool Succeeded(xcb_void_cookie_t Drawn);
    xcb_pixmap_t Target() const { return FTarget; }
    // Lets go of the server's objects, while the connection is still the one they were made on.
    void Release(xcb_connection_t* Live);

private:
    bool Create(xcb_window_t Root, int Depth, int BitsPerPixel);
    bool PicksTheStretchsPixels(xcb_window_t Root, int Depth, int BitsPerPixel, uint32_t Format);

    xcb_connection_t* FConnection;
    QRect FArea;
    QSize FSize;
    TNearestAxis FColumns, FRows;
    uint32_t FRootPicture = 0;
    uint32_t FTargetPicture = 0;
    xcb_pixmap_t FTarget = 0;
    bool FReady = false;
};

}  // namespace platform
