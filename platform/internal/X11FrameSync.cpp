#include "X11FrameSync.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>
#include "ScreenSource.h"
#include "SysUtils.h"

namespace platform {

namespace {
// Between two reads of the root: a compositor's frame takes several times this.
constexpr std::chrono::milliseconds ReadAgainAfter(2);

struct TFree {
    void operator()(void* P) const { std::free(P); }
};

xcb_connection_t* QtConnection() {
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    return Connection && !xcb_connection_has_error(Connection) ? Connection : nullptr;
}

int ScreenNumber() {
    char* Host = nullptr;
    int Display = 0, Number = 0;
    if (!xcb_parse_display(nullptr, &Host, &Display, &Number)) Number = 0;
    std::free(Host);
    return Number;
}

xcb_window_t RootOf(xcb_connection_t* Connection) {
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int I = ScreenNumber(); I > 0 && It.rem > 1; --I) xcb_screen_next(&It);
    return It.data ? It.data->root : 0;
}

// Where the widget's Area lies on the root; empty when the server cannot say.
QRect OnRoot(xcb_connection_t* Connection, const TDrawnArea& Drawn) {
    if (!Drawn.Widget) return {};
    QWidget* TopLevel = Drawn.Widget->window();
    const QPoint InTopLevel = Drawn.Widget->mapTo(TopLevel, Drawn.Area.topLeft());
    const auto Window = xcb_window_t(TopLevel->winId());
    const xcb_translate_coordinates_cookie_t Cookie = xcb_translate_coordinates(
        Connection, Window, RootOf(Connection), int16_t(InTopLevel.x()), int16_t(InTopLevel.y()));
    const std::unique_ptr<xcb_translate_coordinates_reply_t, TFree> Reply(
        xcb_translate_coordinates_reply(Connection, Cookie, nullptr));
    if (!Reply) return {};
    return QRect(QPoint(Reply->dst_x, Reply->dst_y), Drawn.Area.size());
}

// The picture as the screen's pixel format holds it, back in 32 bits, for an exact comparison.
QImage AsScreenHoldsIt(const QImage& Picture, QImage::Format ScreenFormat) {
    return Picture.convertToFormat(ScreenFormat).convertToFormat(QImage::Format_RGB32);
}

bool SamePixels(const QImage& A, const QImage& B) {
    if (A.size() != B.size()) return false;
    for (int Y = 0; Y < A.height(); ++Y) {
        const auto* RowA = reinterpret_cast<const QRgb*>(A.constScanLine(Y));
        const auto* RowB = reinterpret_cast<const QRgb*>(B.constScanLine(Y));
        for (int X = 0; X < A.width(); ++X) {
            if ((RowA[X] ^ RowB[X]) & 0xFFFFFFu) return false;
        }
    }
    return true;
}

// One area still to be seen on the root: where, and what it should show there.
struct TExpected {
    QRect OnRoot;
    QImage Pixels;
};

bool Shown(TScreenSource& Source, const TExpected& Expected) {
    const TPixelBuffer Read = Source.Read(Expected.OnRoot);
    const QImage View(Read.Bits, Read.Width, Read.Height, Read.BytesPerLine, Source.ImageFormat());
    return SamePixels(View.convertToFormat(QImage::Format_RGB32), Expected.Pixels);
}

std::vector<TExpected> ExpectedOnRoot(TScreenSource& Source, xcb_connection_t* Connection,
                                      const std::vector<TDrawnArea>& Drawn) {
    std::vector<TExpected> Expected;
    const QRect Root = Source.Root();
    for (const TDrawnArea& Area : Drawn) {
        const QRect At = OnRoot(Connection, Area);
        const QRect Visible = At & Root;
        if (Visible.isEmpty()) continue;
        // Only what lies on the root can be seen there.
        const QImage Pixels = Area.Pixels.copy(Visible.translated(-At.topLeft()));
        Expected.push_back({Visible, AsScreenHoldsIt(Pixels, Source.ImageFormat())});
    }
    return Expected;
}
}  // namespace

bool X11CompositorRuns() {
    xcb_connection_t* Connection = QtConnection();
    if (!Connection) return false;
    const std::string Name = "_NET_WM_CM_S" + std::to_string(ScreenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, TFree> Atom(xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 1, uint16_t(Name.size()), Name.c_str()), nullptr));
    if (!Atom || Atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, TFree> Owner(
        xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, Atom->atom), nullptr));
    return Owner && Owner->owner != XCB_NONE;
}

void AwaitShownOnRoot(TScreenSource& Source, const std::vector<TDrawnArea>& Drawn,
                      std::chrono::steady_clock::time_point Deadline) {
    xcb_connection_t* Connection = QtConnection();
    const QImage::Format Format = Source.ImageFormat();
    // An 8-bit screen's colours depend on its colormap; no compositor runs there anyway.
    if (!Connection || Format == QImage::Format_Invalid || Format == QImage::Format_Indexed8) return;
    try {
        std::vector<TExpected> Waiting = ExpectedOnRoot(Source, Connection, Drawn);
        while (!Waiting.empty()) {
            std::erase_if(Waiting, [&Source](const TExpected& Expected) { return Shown(Source, Expected); });
            if (Waiting.empty() || std::chrono::steady_clock::now() >= Deadline) return;
            std::this_thread::sleep_for(ReadAgainAfter);
        }
    } catch (const EInvalidOperation&) {
        // The root cannot be read: the shot meets that itself and says so.
    }
}

}  // namespace platform
