// The form windows' part in a shot: their fresh drawing shown first, the toolkit's primary screen.
#include <QGuiApplication>
#include <QScreen>

#include "ClientSurface.h"
#include "FormWindow.h"
#include "FrameSync.h"
#include "QtRects.h"

namespace platform {

void AwaitDrawingShown() { AwaitShown(TakeFlushedDrawing()); }

TRect DesktopPrimaryMonitor() {
    const QScreen* Primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return Primary ? AsTRect(Primary->geometry()) : TRect{};
}

}  // namespace platform
