#include "XwaylandFrameSync.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

namespace platform {

namespace {
struct TFree {
    void operator()(void* P) const { std::free(P); }
};

int MillisecondsUntil(std::chrono::steady_clock::time_point Deadline) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(Left.count(), 0));
}

// Qt's connection, once the server has taken every request sent on it so far.
void AwaitQtRequestsTaken() {
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection || xcb_connection_has_error(Connection)) return;
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
}

// One window's frame count, asked on a connection of our own: Qt's event thread takes every
// event on its own connection.
class TWindowFrames {
public:
    TWindowFrames(xcb_connection_t* Connection, xcb_window_t Window)
        : FConnection(Connection), FWindow(Window), FEvents(xcb_generate_id(Connection)) {
        xcb_present_select_input(Connection, FEvents, Window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        FQueue = xcb_register_for_special_xge(Connection, &xcb_present_id, FEvents, nullptr);
    }
    ~TWindowFrames() {
        xcb_present_select_input(FConnection, FEvents, FWindow, 0);
        if (FQueue) xcb_unregister_for_special_event(FConnection, FQueue);
    }
    TWindowFrames(const TWindowFrames&) = delete;
    TWindowFrames& operator=(const TWindowFrames&) = delete;

    // The frame count once it reaches Target (0: as it is now); false at Deadline.
    bool AwaitFrame(uint64_t Target, uint64_t& Reached, std::chrono::steady_clock::time_point Deadline) {
        if (!FQueue) return false;
        const uint32_t Serial = ++FSerial;
        xcb_present_notify_msc(FConnection, FWindow, Serial, Target, 0, 0);
        xcb_flush(FConnection);
        for (;;) {
            while (xcb_generic_event_t* Event = xcb_poll_for_special_event(FConnection, FQueue)) {
                const auto* Complete = reinterpret_cast<xcb_present_complete_notify_event_t*>(Event);
                const bool Ours = Complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                                  Complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && Complete->serial == Serial;
                if (Ours) Reached = Complete->msc;
                std::free(Event);
                if (Ours) return true;
            }
            const int Left = MillisecondsUntil(Deadline);
            if (xcb_connection_has_error(FConnection) || Left <= 0) return false;
            pollfd Fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            if (poll(&Fd, 1, Left) < 0) return false;
        }
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FWindow;
    xcb_present_event_t FEvents;
    xcb_special_event_t* FQueue = nullptr;
    uint32_t FSerial = 0;
};

bool HasPresent(xcb_connection_t* Connection) {
    const xcb_query_extension_reply_t* Present = xcb_get_extension_data(Connection, &xcb_present_id);
    if (!Present || !Present->present) return false;
    const std::unique_ptr<xcb_present_query_version_reply_t, TFree> Version(xcb_present_query_version_reply(
        Connection, xcb_present_query_version(Connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr));
    return bool(Version);
}
}  // namespace

void AwaitXwaylandFrames(const std::vector<uint32_t>& Windows, std::chrono::steady_clock::time_point Deadline) {
    if (Windows.empty()) return;
    // The drawing has reached Xwayland before the frames are counted from here.
    AwaitQtRequestsTaken();
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> Connection(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
    if (xcb_connection_has_error(Connection.get()) || !HasPresent(Connection.get())) return;
    for (const uint32_t Window : Windows) {
        TWindowFrames Frames(Connection.get(), Window);
        uint64_t Now = 0, Reached = 0;
        // The first frame may be one Xwayland had already handed over; the drawing goes with the
        // next one at the latest.
        if (!Frames.AwaitFrame(0, Now, Deadline) || !Frames.AwaitFrame(Now + 2, Reached, Deadline)) return;
    }
}

}  // namespace platform
