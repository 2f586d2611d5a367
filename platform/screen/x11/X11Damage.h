#pragma once
// Layer-internal: what changed on the X screen since it was last asked (the DAMAGE extension on
// the root window), so that a shot reads and stretches only that.
#include <QRect>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

class TX11Damage {
public:
    // Starts following the root's changes from now on, where the server has DAMAGE and XFIXES.
    TX11Damage(xcb_connection_t* Connection, xcb_window_t Root);
    TX11Damage(const TX11Damage&) = delete;
    TX11Damage& operator=(const TX11Damage&) = delete;

    // False where the server cannot tell what changed (no extension, or a request refused).
    bool Available() const { return FDamage != 0; }
    // The areas changed since the last call (or since following began), forgotten by the
    // server as they are handed over; requests already made by others are all in them.
    // Empty and no longer Available when the server refuses.
    std::vector<QRect> TakeChanges();
    // Lets go of the server's objects, while the connection is still the one they were made on.
    void Release(xcb_connection_t* Live);

private:
    xcb_connection_t* FConnection;
    uint32_t FDamage = 0;
    uint32_t FRegion = 0;
};

// The rows that changes touch, as bands that do not overlap, each as wide as the changes in it
// and clipped to Within; a few bands however many changes, so the reads stay few.
std::vector<QRect> ChangedBands(std::vector<QRect> Changes, const QRect& Within);

}  // namespace platform
