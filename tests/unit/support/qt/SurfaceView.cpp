// The Qt client widget's back buffer, and the window as the screen shows it.
#include "SurfaceView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include "ClientSurface.h"
#include "Widgets.h"

namespace surface {

// Shows a form's client surface from both sides: the back buffer as the client widget holds it,
// and the pixels the screen gives back for the frame window. RunUntil keeps Qt's event loop going
// while a test waits, and TOtherWindow wraps a bare QWidget that can take the activation.
platform::TPixelStore& Buffer(platform::TForm& Form) { return *platform::QtWindow(Form).Surface->Buffer(); }

platform::TColor OnScreen(platform::TForm& Form, int X, int Y) {
    QWidget* Frame = platform::QtWindow(Form).Frame.get();
    const QImage Shown = Frame->screen()->grabWindow(Frame->winId()).toImage();
    // The grab covers the whole frame widget, so the client point is first moved by the surface's
    // place within it.
    const QRgb Rgb = Shown.pixel(platform::QtWindow(Form).Surface->mapTo(Frame, QPoint(X, Y)));
    // TColor keeps red in the low byte, the reverse of QRgb: red 255, green 128, blue 0 gives
    // 0x0080FF.
    return platform::TColor(qRed(Rgb) | (qGreen(Rgb) << 8) | (qBlue(Rgb) << 16));
}

void Expose(platform::TForm& Form) {
    // repaint() paints at once, where update() would only queue it.
    platform::QtWindow(Form).Surface->repaint();
    QCoreApplication::processEvents();
}

const platform::TControl* Captured(platform::TForm& Form) { return platform::QtWindow(Form).Surface->Router().Captured(); }

void RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!Done() && Clock.elapsed() < TimeoutMs);
}

struct TOtherWindow::TWindow {
    QWidget Widget;
};

TOtherWindow::TOtherWindow() : FWindow(std::make_unique<TWindow>()) {}
// Defaulted here because unique_ptr can delete a TWindow only where the type is complete.
TOtherWindow::~TOtherWindow() = default;

void TOtherWindow::Show() {
    FWindow->Widget.show();
    FWindow->Widget.activateWindow();
}

void TOtherWindow::Hide() { FWindow->Widget.hide(); }

bool TOtherWindow::Active() const { return FWindow->Widget.isActiveWindow(); }

}  // namespace surface
