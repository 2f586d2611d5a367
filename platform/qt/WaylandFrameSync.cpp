#include "WaylandFrameSync.h"

#include <QGuiApplication>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace platform {

namespace {
int MillisecondsUntil(std::chrono::steady_clock::time_point Deadline) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(Left.count(), 0));
}

// The frame callbacks asked for, on a queue of their own: Qt's event thread dispatches only its
// own queue, so these are answered here alone.
class TFrameCallbacks {
public:
    explicit TFrameCallbacks(wl_display* Display) : FDisplay(Display), FQueue(wl_display_create_queue(Display)) {}
    ~TFrameCallbacks() {
        // Those the compositor has not answered yet: nothing may arrive for them any more.
        for (wl_callback* Callback : FCallbacks)
            if (Callback) wl_callback_destroy(Callback);
        wl_event_queue_destroy(FQueue);
    }
    TFrameCallbacks(const TFrameCallbacks&) = delete;
    TFrameCallbacks& operator=(const TFrameCallbacks&) = delete;

    // The callback goes with a commit of its own: the buffer Qt attached stays as it is.
    void Ask(wl_surface* Surface) {
        auto* Wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(Surface));
        if (!Wrapper) return;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Wrapper), FQueue);
        wl_callback* Callback = wl_surface_frame(Wrapper);
        wl_proxy_wrapper_destroy(Wrapper);
        if (!Callback) return;
        FCallbacks.push_back(Callback);
        wl_callback_add_listener(Callback, &Listener, this);
        wl_surface_commit(Surface);
        ++FPending;
    }

    void Await(std::chrono::steady_clock::time_point Deadline) {
        wl_display_flush(FDisplay);
        while (FPending > 0 && MillisecondsUntil(Deadline) > 0) {
            if (wl_display_prepare_read_queue(FDisplay, FQueue) != 0) {
                if (wl_display_dispatch_queue_pending(FDisplay, FQueue) < 0) return;
                continue;
            }
            // Qt's event thread may be reading too: libwayland hands each queue its events,
            // whichever thread reads them.
            wl_display_flush(FDisplay);
            pollfd Fd{wl_display_get_fd(FDisplay), POLLIN, 0};
            if (poll(&Fd, 1, MillisecondsUntil(Deadline)) > 0) {
                if (wl_display_read_events(FDisplay) < 0) return;
            } else {
                wl_display_cancel_read(FDisplay);
            }
            if (wl_display_dispatch_queue_pending(FDisplay, FQueue) < 0) return;
        }
    }

private:
    static void Done(void* Data, wl_callback* Callback, uint32_t) {
        auto* Self = static_cast<TFrameCallbacks*>(Data);
        for (wl_callback*& Asked : Self->FCallbacks)
            if (Asked == Callback) Asked = nullptr;
        wl_callback_destroy(Callback);
        --Self->FPending;
    }
    static constexpr wl_callback_listener Listener{&TFrameCallbacks::Done};

    wl_display* FDisplay;
    wl_event_queue* FQueue;
    std::vector<wl_callback*> FCallbacks;
    int FPending = 0;
};
}  // namespace

void AwaitFramesShown(const std::vector<QWindow*>& Windows, std::chrono::steady_clock::time_point Deadline) {
    QPlatformNativeInterface* Native = QGuiApplication::platformNativeInterface();
    if (!Native || Windows.empty()) return;
    auto* Display = static_cast<wl_display*>(Native->nativeResourceForIntegration("wl_display"));
    if (!Display) return;
    TFrameCallbacks Callbacks(Display);
    for (QWindow* Window : Windows) {
        if (auto* Surface = static_cast<wl_surface*>(Native->nativeResourceForWindow("surface", Window)))
            Callbacks.Ask(Surface);
    }
    Callbacks.Await(Deadline);
}

}  // namespace platform
