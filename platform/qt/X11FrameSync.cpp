#include "X11FrameSync.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include "ScreenConversions.h"
#include "ScreenSource.h"
#include "SysUtils.h"

namespace platform {

namespace {
// Without a frame on the areas for this long, the compositor is given their pixels again.
constexpr std::chrono::milliseconds NudgeAfter(40);
// The first frame on an area after the wait begins may have been begun before the window's
// drawing reached the compositor, with the window's older pixels; the one after it was begun
// once that one was on the screen. Only from the second frame on does a match show the new
// pixels rather than old ones that look the same (a button raised before its press and again
// after the release, while the frame with the press is still to come).
constexpr int FramesProvingNothing = 1;
// Set in a damage event's level when more rectangles of the same drawing follow.
constexpr uint8_t DamageNotifyMore = 0x80;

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
    std::function<void()> ShowAgain;
    int Frames = 0;   // drawn on it since the wait began
};

std::vector<QRect> Places(const std::vector<TExpected>& Waiting) {
    std::vector<QRect> Areas;
    for (const TExpected& Expected : Waiting) Areas.push_back(Expected.OnRoot);
    return Areas;
}

bool Shown(TScreenSource& Source, const TExpected& Expected) {
    const TPixelBuffer Read = Source.Read(TRectOf(Expected.OnRoot));
    const QImage View(Read.Bits, Read.Width, Read.Height, Read.BytesPerLine, ImageFormatOf(Source.PixelLayout()));
    return SamePixels(View.convertToFormat(QImage::Format_RGB32), Expected.Pixels);
}

std::vector<TExpected> ExpectedOnRoot(TScreenSource& Source, xcb_connection_t* Connection,
                                      const std::vector<TDrawnArea>& Drawn) {
    std::vector<TExpected> Expected;
    const QRect Root = QRectOf(Source.ReadableArea());
    for (const TDrawnArea& Area : Drawn) {
        const QRect At = OnRoot(Connection, Area);
        const QRect Visible = At & Root;
        if (Visible.isEmpty()) continue;
        // Only what lies on the root can be seen there.
        const QImage Pixels = Area.Pixels.copy(Visible.translated(-At.topLeft()));
        Expected.push_back({Visible, AsScreenHoldsIt(Pixels, ImageFormatOf(Source.PixelLayout())), Area.ShowAgain, 0});
    }
    return Expected;
}
// Those of Waiting that the frames just drawn (NewFrames, one count for each) do not show.
std::vector<TExpected> StillWaiting(TScreenSource& Source, std::vector<TExpected> Waiting,
                                    const std::vector<int>& NewFrames) {
    std::vector<TExpected> Still;
    for (size_t I = 0; I < Waiting.size(); ++I) {
        TExpected& Expected = Waiting[I];
        Expected.Frames += NewFrames[I];
        const bool Proven = NewFrames[I] > 0 && Expected.Frames > FramesProvingNothing && Shown(Source, Expected);
        if (!Proven) Still.push_back(std::move(Expected));
    }
    return Still;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point Deadline) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(Left.count(), 0));
}

// The compositor's drawing on the root, reported on a connection of our own (Qt's event thread
// takes every event on its own). Only frames drawn after it starts count: an earlier frame may
// match the window's pixels by chance (the same look drawn twice) while a later one, begun in
// the middle of the window's drawing, is still on its way. Each drawing on the root counts as
// a frame, its rectangles together.
class TRootDamage {
public:
    TRootDamage() : FConnection(xcb_connect(nullptr, &FScreen)) {
        if (xcb_connection_has_error(FConnection)) return;
        const xcb_query_extension_reply_t* Damage = xcb_get_extension_data(FConnection, &xcb_damage_id);
        if (!Damage || !Damage->present) return;
        const std::unique_ptr<xcb_damage_query_version_reply_t, TFree> Version(xcb_damage_query_version_reply(
            FConnection, xcb_damage_query_version(FConnection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (!Version) return;
        FNotify = uint8_t(Damage->first_event + XCB_DAMAGE_NOTIFY);
        FDamage = xcb_generate_id(FConnection);
        xcb_damage_create(FConnection, FDamage, RootOf(FConnection), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        // Answered only once the damage object exists: what it reports comes after this.
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        FWorks = !xcb_connection_has_error(FConnection);
    }
    ~TRootDamage() { xcb_disconnect(FConnection); }
    TRootDamage(const TRootDamage&) = delete;
    TRootDamage& operator=(const TRootDamage&) = delete;

    bool Works() const { return FWorks; }

    // How many frames were drawn on each of Areas since the last call, once there is one on
    // any of them; none at Deadline.
    std::vector<int> AwaitFrames(const std::vector<QRect>& Areas, std::chrono::steady_clock::time_point Deadline) {
        const std::vector<int> None(Areas.size(), 0);
        std::vector<int> Frames = None;
        std::vector<bool> InDrawing(Areas.size(), false);
        for (;;) {
            bool Drawn = false;
            while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection)) {
                if ((Event->response_type & 0x7F) == FNotify)
                    Drawn |= Count(Areas, *reinterpret_cast<xcb_damage_notify_event_t*>(Event), InDrawing, Frames);
                std::free(Event);
            }
            if (xcb_connection_has_error(FConnection)) return None;
            if (Drawn) return Frames;
            const int Left = MillisecondsUntil(Deadline);
            if (Left <= 0) return None;
            pollfd Fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            if (poll(&Fd, 1, Left) < 0) return None;
        }
    }

private:
    // A frame drawn elsewhere on the root says nothing of the areas: a compositor may put a
    // frame on the screen piece by piece.
    static bool Touches(const QRect& Area, const xcb_damage_notify_event_t& Event) {
        return Area.intersects(QRect(Event.area.x, Event.area.y, Event.area.width, Event.area.height));
    }

    // Notes which areas one rectangle of a drawing touches; at its last rectangle, counts a
    // frame on each of them. True when that frame touched any.
    static bool Count(const std::vector<QRect>& Areas, const xcb_damage_notify_event_t& Event,
                      std::vector<bool>& InDrawing, std::vector<int>& Frames) {
        for (size_t I = 0; I < Areas.size(); ++I) InDrawing[I] = InDrawing[I] || Touches(Areas[I], Event);
        if (Event.level & DamageNotifyMore) return false;
        bool Any = false;
        for (size_t I = 0; I < Areas.size(); ++I) {
            if (InDrawing[I]) ++Frames[I], Any = true;
            InDrawing[I] = false;
        }
        return Any;
    }

    int FScreen = 0;
    xcb_connection_t* FConnection;
    xcb_damage_damage_t FDamage = 0;
    uint8_t FNotify = 0;
    bool FWorks = false;
};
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
    const QImage::Format Format = ImageFormatOf(Source.PixelLayout());
    // An 8-bit screen's colours depend on its colormap; no compositor runs there anyway.
    if (!Connection || Format == QImage::Format_Invalid || Format == QImage::Format_Indexed8) return;
    try {
        // Its replies come after the window's own drawing has reached the server.
        std::vector<TExpected> Waiting = ExpectedOnRoot(Source, Connection, Drawn);
        if (Waiting.empty()) return;
        TRootDamage Damage;
        if (!Damage.Works()) return;
        auto Nudge = std::chrono::steady_clock::now() + NudgeAfter;
        while (!Waiting.empty()) {
            const std::vector<int> Frames = Damage.AwaitFrames(Places(Waiting), std::min(Deadline, Nudge));
            const bool Painted = std::any_of(Frames.begin(), Frames.end(), [](int New) { return New > 0; });
            Waiting = StillWaiting(Source, std::move(Waiting), Frames);
            const auto Now = std::chrono::steady_clock::now();
            if (Waiting.empty() || Now >= Deadline) break;
            if (!Painted && Now < Nudge) continue;
            // A frame that missed the newest pixels, one that cannot tell, or none: a compositor
            // may have taken the window's pixels in the middle of its drawing and missed what
            // came after. Shown again, they are news to it, and its next frame comes soon.
            for (const TExpected& Expected : Waiting) Expected.ShowAgain();
            xcb_flush(Connection);
            Nudge = Now + NudgeAfter;
        }
    } catch (const EInvalidOperation&) {
        // The root cannot be read: the shot meets that itself and says so.
    }
}

}  // namespace platform
