#pragma once
// Layer-internal: what the program's windows have just drawn is on the screen before the screen
// is read. A compositor shows a window's new pixels only at its next frame, so a shot taken the
// moment a click redraws the button would otherwise catch the button as it was.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

namespace platform {

// An area a window drew directly and showed at once, and its pixels as the window has them.
struct TDrawnArea {
    QPointer<QWidget> Widget;
    QRect Area;          // in Widget's coordinates
    QImage Pixels;
    std::chrono::steady_clock::time_point DrawnAt;   // the last drawing in it
    // Puts the area on the screen again, as it is.
    std::function<void()> ShowAgain;
};

// Waits until the areas are shown, at most a short while (a stalled compositor still gets its
// shot); no wait where no compositor stands between the windows and the screen.
void AwaitShown(const std::vector<TDrawnArea>& Drawn);

}  // namespace platform
