#include "WlrScreencopy.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "CaptureFailure.h"
#include "OutputTransform.h"
#include "PictureArea.h"
#include "ScreenConversions.h"
#include "kde-output-order-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;

// One output and what the compositor told about it.
struct TOutput {
    uint32_t Global = 0;
    wl_output* Output = nullptr;
    zxdg_output_v1* Xdg = nullptr;
    TWaylandOutput Info;
    QPoint GeometryPosition;   // wl_output's own idea of the position, used without xdg-output

    ~TOutput() {
        if (Xdg) zxdg_output_v1_destroy(Xdg);
        if (Output && wl_output_get_version(Output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(Output);
        else if (Output) wl_output_destroy(Output);
    }
};

// A wl_shm buffer the compositor copies into, kept while the frame's layout stays.
struct TShmBuffer {
    wl_buffer* Buffer = nullptr;
    uint8_t* Bits = nullptr;
    size_t Size = 0;
    uint32_t Format = 0;
    int Width = 0, Height = 0, Stride = 0;

    bool Fits(uint32_t F, int W, int H, int S) const {
        return Buffer && F == Format && W == Width && H == Height && S == Stride;
    }

    bool Create(wl_shm* Shm, uint32_t F, int W, int H, int S) {
        Release();
        const size_t Bytes = size_t(S) * size_t(H);
        const int Fd = memfd_create("screen", MFD_CLOEXEC);
        if (Fd < 0) return false;
        void* At = ftruncate(Fd, off_t(Bytes)) == 0 ? mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0)
                                                    : MAP_FAILED;
        if (At == MAP_FAILED) {
            close(Fd);
            return false;
        }
        // The buffer keeps the pool's memory; neither the pool nor the descriptor is needed after.
        wl_shm_pool* Pool = wl_shm_create_pool(Shm, Fd, int32_t(Bytes));
        Buffer = wl_shm_pool_create_buffer(Pool, 0, W, H, S, F);
        wl_shm_pool_destroy(Pool);
        close(Fd);
        Bits = static_cast<uint8_t*>(At);
        Size = Bytes;
        Format = F;
        Width = W;
        Height = H;
        Stride = S;
        return true;
    }

    void Release() {
        if (Buffer) wl_buffer_destroy(Buffer);
        if (Bits) munmap(Bits, Size);
        *this = {};
    }
};

// One capture request: what the compositor offers, then how the copy ended.
struct TFrame {
    uint32_t Version = 0;
    bool HaveShm = false;
    uint32_t Format = 0;
    int Width = 0, Height = 0, Stride = 0;
    bool BuffersKnown = false;
    bool YInvert = false;
    bool Ready = false;
    bool Failed = false;
    std::vector<QRect> Damage;   // what changed since the client's last copy with damage
};

// A copy asked for and not yet over, its state where the listener finds it.
struct TPendingCopy {
    zwlr_screencopy_frame_v1* Request = nullptr;
    TFrame Frame;
    uint32_t Output = 0;   // the output's global
    int Into = 0;          // which of the two pictures it fills

    TPendingCopy() = default;
    TPendingCopy(const TPendingCopy&) = delete;
    TPendingCopy& operator=(const TPendingCopy&) = delete;
    ~TPendingCopy() {
        if (Request) zwlr_screencopy_frame_v1_destroy(Request);
    }
    bool Over() const { return Frame.Ready || Frame.Failed; }
};

// 32-bit layouts the program can take: as they are, or with red and blue swapped.
bool IsDirect(uint32_t Format) { return Format == WL_SHM_FORMAT_XRGB8888 || Format == WL_SHM_FORMAT_ARGB8888; }
bool IsSwapped(uint32_t Format) { return Format == WL_SHM_FORMAT_XBGR8888 || Format == WL_SHM_FORMAT_ABGR8888; }

// --- listeners: C callbacks that record what arrives ---

void OnGeometry(void* Data, wl_output*, int32_t X, int32_t Y, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t Transform) {
    auto* O = static_cast<TOutput*>(Data);
    O->GeometryPosition = QPoint(X, Y);
    O->Info.Transform = Transform & 7;
}
void OnMode(void* Data, wl_output*, uint32_t Flags, int32_t Width, int32_t Height, int32_t) {
    if (Flags & WL_OUTPUT_MODE_CURRENT) static_cast<TOutput*>(Data)->Info.Mode = QSize(Width, Height);
}
void OnOutputDone(void*, wl_output*) {}
void OnScale(void* Data, wl_output*, int32_t Factor) { static_cast<TOutput*>(Data)->Info.Scale = Factor; }
void OnOutputName(void* Data, wl_output*, const char* Name) {
    auto* O = static_cast<TOutput*>(Data);
    if (O->Info.Name.empty()) O->Info.Name = Name;
}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener OutputListener = {OnGeometry, OnMode, OnOutputDone, OnScale, OnOutputName,
                                           OnOutputDescription};

void OnLogicalPosition(void* Data, zxdg_output_v1*, int32_t X, int32_t Y) {
    static_cast<TOutput*>(Data)->Info.Logical.moveTopLeft(QPoint(X, Y));
}
void OnLogicalSize(void* Data, zxdg_output_v1*, int32_t Width, int32_t Height) {
    static_cast<TOutput*>(Data)->Info.Logical.setSize(QSize(Width, Height));
}
void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void* Data, zxdg_output_v1*, const char* Name) { static_cast<TOutput*>(Data)->Info.Name = Name; }
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener XdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgDone, OnXdgName,
                                                   OnXdgDescription};

void OnBuffer(void* Data, zwlr_screencopy_frame_v1*, uint32_t Format, uint32_t Width, uint32_t Height,
              uint32_t Stride) {
    auto* F = static_cast<TFrame*>(Data);
    // The first layout the program takes as it is wins; one to be swapped only if nothing better.
    if (!IsDirect(Format) && !IsSwapped(Format)) return;
    if (F->HaveShm && (IsDirect(F->Format) || !IsDirect(Format))) return;
    F->HaveShm = true;
    F->Format = Format;
    F->Width = int(Width);
    F->Height = int(Height);
    F->Stride = int(Stride);
    // Before version 3 the one shm offer is all there is.
    if (F->Version < 3) F->BuffersKnown = true;
}
void OnFlags(void* Data, zwlr_screencopy_frame_v1*, uint32_t Flags) {
    static_cast<TFrame*>(Data)->YInvert = Flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}
void OnReady(void* Data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<TFrame*>(Data)->Ready = true;
}
void OnFailed(void* Data, zwlr_screencopy_frame_v1*) { static_cast<TFrame*>(Data)->Failed = true; }
void OnDamage(void* Data, zwlr_screencopy_frame_v1*, uint32_t X, uint32_t Y, uint32_t Width, uint32_t Height) {
    static_cast<TFrame*>(Data)->Damage.emplace_back(int(X), int(Y), int(Width), int(Height));
}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void OnBufferDone(void* Data, zwlr_screencopy_frame_v1*) { static_cast<TFrame*>(Data)->BuffersKnown = true; }
const zwlr_screencopy_frame_v1_listener FrameListener = {OnBuffer, OnFlags,  OnReady,     OnFailed,
                                                         OnDamage, OnDmabuf, OnBufferDone};

// KDE's order of outputs, the first of which is the primary one: names as they come, then done.
struct TOutputOrder {
    std::vector<std::string> Coming;
    std::string First;
};
void OnOrderOutput(void* Data, kde_output_order_v1*, const char* Name) {
    static_cast<TOutputOrder*>(Data)->Coming.emplace_back(Name);
}
void OnOrderDone(void* Data, kde_output_order_v1*) {
    auto* Order = static_cast<TOutputOrder*>(Data);
    Order->First = Order->Coming.empty() ? std::string() : Order->Coming.front();
    Order->Coming.clear();
}
const kde_output_order_v1_listener OrderListener = {OnOrderOutput, OnOrderDone};

void OnSyncDone(void* Data, wl_callback*, uint32_t) { *static_cast<bool*>(Data) = true; }
const wl_callback_listener SyncListener = {OnSyncDone};
}  // namespace

struct TWlrScreencopy::TConnection {
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_shm* Shm = nullptr;
    zwlr_screencopy_manager_v1* Manager = nullptr;
    uint32_t ManagerVersion = 0;
    zxdg_output_manager_v1* XdgManager = nullptr;
    kde_output_order_v1* OrderNotifier = nullptr;
    TOutputOrder Order;
    std::vector<std::unique_ptr<TOutput>> Outputs;
    uint32_t PrimaryGlobal = 0;   // the output the last PrimaryMonitor chose
    QRect Primary;
    // Two pictures: the one handed over last, and the one a waiting copy fills.
    TShmBuffer Shm32[2];
    int Newest = 0;                 // the one holding the newest frame known
    bool HaveNewest = false;
    uint32_t NewestFormat = 0;
    bool NewestYInvert = false;
    uint32_t NewestOutput = 0;
    // A copy with damage left standing by a shot that found nothing changed: while it is not
    // over, nothing on the output changed since the newest frame, and a shot needs no new frame.
    std::unique_ptr<TPendingCopy> Waiting;
    TShmBuffer Shm1;                // one pixel, to learn that the compositor's next frame came
    std::vector<QRect> Changes;     // in the output's buffer, since the picture handed over last
    bool ChangesKnown = false;      // false: all of it counts as changed
    QRect HandedArea;               // the area the last Read handed over
    int HandedTransform = 0;
    std::vector<uint8_t> Turned;   // the capture turned upright, when it needs turning
    int TimeoutMs = DefaultTimeoutMs;
    std::string Error;

    ~TConnection() {
        Waiting.reset();
        Shm32[0].Release();
        Shm32[1].Release();
        Shm1.Release();
        Outputs.clear();
        if (XdgManager) zxdg_output_manager_v1_destroy(XdgManager);
        if (OrderNotifier) kde_output_order_v1_destroy(OrderNotifier);
        if (Manager) zwlr_screencopy_manager_v1_destroy(Manager);
        if (Shm) wl_shm_destroy(Shm);
        if (Registry) wl_registry_destroy(Registry);
        if (Display) wl_display_disconnect(Display);
    }

    bool Failed(std::string Why) {
        if (Error.empty()) Error = std::move(Why);
        return false;
    }

    // --- the registry ---

    static void OnGlobal(void* Data, wl_registry* Registry, uint32_t Name, const char* Interface, uint32_t Version) {
        auto* S = static_cast<TConnection*>(Data);
        const std::string_view Is(Interface);
        if (Is == wl_output_interface.name) {
            auto O = std::make_unique<TOutput>();
            O->Global = Name;
            O->Output = static_cast<wl_output*>(wl_registry_bind(Registry, Name, &wl_output_interface, std::min(Version, 4u)));
            wl_output_add_listener(O->Output, &OutputListener, O.get());
            S->Outputs.push_back(std::move(O));
            S->DescribeOutputs();
        } else if (Is == wl_shm_interface.name) {
            S->Shm = static_cast<wl_shm*>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
        } else if (Is == zwlr_screencopy_manager_v1_interface.name) {
            S->ManagerVersion = std::min(Version, 3u);
            S->Manager = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(Registry, Name, &zwlr_screencopy_manager_v1_interface, S->ManagerVersion));
        } else if (Is == zxdg_output_manager_v1_interface.name) {
            S->XdgManager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(Registry, Name, &zxdg_output_manager_v1_interface, std::min(Version, 3u)));
            S->DescribeOutputs();
        } else if (Is == kde_output_order_v1_interface.name) {
            S->OrderNotifier = static_cast<kde_output_order_v1*>(
                wl_registry_bind(Registry, Name, &kde_output_order_v1_interface, 1));
            kde_output_order_v1_add_listener(S->OrderNotifier, &OrderListener, &S->Order);
        }
    }

    static void OnGlobalRemove(void* Data, wl_registry*, uint32_t Name) {
        auto& Outputs = static_cast<TConnection*>(Data)->Outputs;
        std::erase_if(Outputs, [Name](const std::unique_ptr<TOutput>& O) { return O->Global == Name; });
    }

    static constexpr wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

    // Outputs and the xdg-output manager may be announced in either order.
    void DescribeOutputs() {
        if (!XdgManager) return;
        for (auto& O : Outputs) {
            if (O->Xdg) continue;
            O->Xdg = zxdg_output_manager_v1_get_xdg_output(XdgManager, O->Output);
            zxdg_output_v1_add_listener(O->Xdg, &XdgOutputListener, O.get());
        }
    }

    bool Connect(const char* Name) {
        Display = wl_display_connect(Name);
        if (!Display) return Failed("no Wayland display to connect to");
        Registry = wl_display_get_registry(Display);
        wl_registry_add_listener(Registry, &RegistryListener, this);
        // One round trip for the globals, one for what the outputs then tell.
        return RoundTrip() && RoundTrip();
    }

    bool CanCapture() {
        if (!Manager) return Failed("the compositor offers no wlr-screencopy");
        if (!Shm) return Failed("the compositor offers no shared memory");
        return true;
    }

    // --- waiting, never longer than the timeout ---

    bool Flush(Clock::time_point Deadline) {
        while (wl_display_flush(Display) < 0) {
            if (errno != EAGAIN) return Failed(std::string("the compositor went away: ") + std::strerror(errno));
            pollfd Out{wl_display_get_fd(Display), POLLOUT, 0};
            const int Ready = poll(&Out, 1, MillisecondsLeft(Deadline));
            if (Ready == 0 || (Ready < 0 && errno != EINTR)) return Failed("the compositor did not answer in time");
        }
        return true;
    }

    static int MillisecondsLeft(Clock::time_point Deadline) {
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        return Left > 0 ? int(Left) : 0;
    }

    // Dispatches events until Done holds; false on a broken connection or when time runs out.
    bool DispatchUntil(const std::function<bool()>& Done) {
        const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (true) {
            if (wl_display_dispatch_pending(Display) < 0) return Broken();
            if (Done()) return true;
            if (wl_display_prepare_read(Display) != 0) continue;
            if (!Flush(Deadline)) {
                wl_display_cancel_read(Display);
                return false;
            }
            pollfd In{wl_display_get_fd(Display), POLLIN, 0};
            const int Ready = poll(&In, 1, MillisecondsLeft(Deadline));
            if (Ready <= 0) {
                wl_display_cancel_read(Display);
                if (Ready < 0 && errno == EINTR) continue;
                return Failed("the compositor did not answer in time");
            }
            if (wl_display_read_events(Display) < 0) return Broken();
        }
    }

    bool Broken() {
        const int Code = wl_display_get_error(Display);
        return Failed(std::string("the connection to the compositor broke: ") + std::strerror(Code ? Code : errno));
    }

    bool RoundTrip() {
        bool Done = false;
        wl_callback* Callback = wl_display_sync(Display);
        wl_callback_add_listener(Callback, &SyncListener, &Done);
        const bool Answered = DispatchUntil([&] { return Done; });
        wl_callback_destroy(Callback);
        return Answered;
    }

    // --- outputs ---

    std::vector<TWaylandOutput> Described() const {
        std::vector<TWaylandOutput> List;
        for (const auto& O : Outputs) {
            TWaylandOutput Info = O->Info;
            if (!O->Xdg) Info.Logical = QRect(O->GeometryPosition, Info.Mode / std::max(Info.Scale, 1));
            Info.Primary = !Order.First.empty() && Info.Name == Order.First;
            List.push_back(std::move(Info));
        }
        return List;
    }

    TOutput* Find(uint32_t Global) const {
        for (const auto& O : Outputs) {
            if (O->Global == Global) return O.get();
        }
        return nullptr;
    }

    bool ChooseOutput() {
        const std::vector<TWaylandOutput> List = Described();
        const int Index = ChoosePrimary(List);
        if (Index < 0) return Failed("the compositor shows no output");
        PrimaryGlobal = Outputs[size_t(Index)]->Global;
        Primary = QRect(QPoint(0, 0), TransformedSize(List[size_t(Index)].Mode, List[size_t(Index)].Transform));
        return true;
    }

    // --- capture ---

    // A request for the output's next frame (Region: that part of it, in layout pixels),
    // its buffer still to be given.
    std::unique_ptr<TPendingCopy> Ask(TOutput& Output, int Into, const QRect& Region = {}) {
        auto Copy = std::make_unique<TPendingCopy>();
        Copy->Frame.Version = ManagerVersion;
        Copy->Output = Output.Global;
        Copy->Into = Into;
        Copy->Request = Region.isNull() ? zwlr_screencopy_manager_v1_capture_output(Manager, 0, Output.Output)
                                        : zwlr_screencopy_manager_v1_capture_output_region(
                                              Manager, 0, Output.Output, Region.x(), Region.y(), Region.width(),
                                              Region.height());
        zwlr_screencopy_frame_v1_add_listener(Copy->Request, &FrameListener, &Copy->Frame);
        return Copy;
    }

    // Once the compositor has described the buffer Copy takes: Target fitted to it.
    bool Fit(const TPendingCopy& Copy, TShmBuffer& Target) {
        const TFrame& Frame = Copy.Frame;
        if (Frame.Failed) return Failed("the compositor refused the capture");
        if (!Frame.HaveShm) return Failed("the compositor offers no 32-bit shared-memory capture");
        if (Frame.Width <= 0 || Frame.Height <= 0 || Frame.Stride < Frame.Width * 4) {
            return Failed("the compositor offers a buffer of no sensible size");
        }
        if (!Target.Fits(Frame.Format, Frame.Width, Frame.Height, Frame.Stride) &&
            !Target.Create(Shm, Frame.Format, Frame.Width, Frame.Height, Frame.Stride)) {
            return Failed("no shared memory for the capture");
        }
        return true;
    }

    bool Described(const std::vector<TPendingCopy*>& Copies) {
        return DispatchUntil([&] {
            return std::all_of(Copies.begin(), Copies.end(),
                               [](const TPendingCopy* C) { return C->Frame.BuffersKnown || C->Frame.Failed; });
        });
    }

    // The newest frame is now the one Copy brought.
    void Take(const TPendingCopy& Copy) {
        const TFrame& Frame = Copy.Frame;
        const TShmBuffer& Old = Shm32[Newest];
        const TShmBuffer& New = Shm32[Copy.Into];
        // A frame of another layout (a new mode, another output) changes everything.
        if (!HaveNewest || NewestOutput != Copy.Output ||
            !Old.Fits(New.Format, New.Width, New.Height, New.Stride) || NewestYInvert != Frame.YInvert)
            ChangesKnown = false;
        Changes.insert(Changes.end(), Frame.Damage.begin(), Frame.Damage.end());
        Newest = Copy.Into;
        HaveNewest = true;
        NewestFormat = Frame.Format;
        NewestYInvert = Frame.YInvert;
        NewestOutput = Copy.Output;
    }

    // The output's picture as it is now in Shm32[Newest], and in Changes what changed in it.
    bool Refresh(TOutput& Output) {
        if (ManagerVersion < 2) return CopyWhole(Output);
        // Another output is primary now: its changes were followed since whenever it last was,
        // not since the picture kept, which is of the other one.
        if (HaveNewest && NewestOutput != Output.Global) HaveNewest = false;
        if (!HaveNewest) Waiting.reset();
        if (Waiting) {
            // Whatever the compositor did before this has been told by the end of the round trip.
            if (!RoundTrip()) return false;
            if (!Waiting->Over()) return true;
            if (Waiting->Frame.Failed) HaveNewest = false;
            else Take(*Waiting);
            Waiting.reset();
        }
        return CopyNewFrame(Output);
    }

    // Something changed since the newest frame, or nothing is known: a copy with damage of the
    // compositor's next frame, and one of a single pixel of it, which is done at that frame
    // whatever changed. Where nothing changed, the copy with damage is left standing.
    bool CopyNewFrame(TOutput& Output) {
        auto Copy = Ask(Output, HaveNewest ? 1 - Newest : 0);
        auto Probe = Ask(Output, 0, QRect(0, 0, 1, 1));
        if (!Described({Copy.get(), Probe.get()}) || !Fit(*Copy, Shm32[Copy->Into]) || !Fit(*Probe, Shm1))
            return false;
        zwlr_screencopy_frame_v1_copy_with_damage(Copy->Request, Shm32[Copy->Into].Buffer);
        zwlr_screencopy_frame_v1_copy(Probe->Request, Shm1.Buffer);
        // Both wait for the same frame, the copy first: its news comes before the probe's.
        if (!DispatchUntil([&] { return Probe->Over() || Copy->Frame.Failed; })) return false;
        if (Copy->Frame.Failed || Probe->Frame.Failed) return Failed("the compositor refused the capture");
        if (!Copy->Frame.Ready) {
            // Nothing changed since the newest frame: it stays, and the copy stands.
            if (!HaveNewest) return CopyWhole(Output);
            Waiting = std::move(Copy);
            return true;
        }
        // No copy is left standing after a change: on a screen that keeps changing it would
        // copy the whole output once more at its next change, for a shot that copies anew.
        Take(*Copy);
        return true;
    }

    // The compositor's next frame whole, what changed unknown.
    bool CopyWhole(TOutput& Output) {
        Waiting.reset();
        auto Copy = Ask(Output, 0);
        if (!Described({Copy.get()}) || !Fit(*Copy, Shm32[0])) return false;
        zwlr_screencopy_frame_v1_copy(Copy->Request, Shm32[0].Buffer);
        if (!DispatchUntil([&] { return Copy->Over(); })) return false;
        if (Copy->Frame.Failed) return Failed("the compositor refused the capture");
        Take(*Copy);
        ChangesKnown = false;
        return true;
    }

    // What changed in Area of the upright picture since the last hand-over, in Area's coordinates.
    std::vector<TRect> ChangesWithin(const QRect& Area, int Transform) const {
        std::vector<TRect> Within;
        const TShmBuffer& Picture = Shm32[Newest];
        if (!ChangesKnown || Transform != HandedTransform) {
            Within.push_back(TRectOf(QRect(QPoint(0, 0), Area.size())));
            return Within;
        }
        for (const QRect& Change : Changes) {
            const QRect Upright = UprightArea(Change, QSize(Picture.Width, Picture.Height), Transform) & Area;
            if (!Upright.isEmpty()) Within.push_back(TRectOf(Upright.translated(-Area.topLeft())));
        }
        return Within;
    }

    // The newest picture handed over: what changes next is counted from it.
    void HandOver(const QRect& Area, int Transform) {
        Changes.clear();
        ChangesKnown = true;
        HandedArea = Area;
        HandedTransform = Transform;
    }

    // The captured pixels the way the desktop shows them: the buffer itself when it needs no turning.
    TPixelBuffer Upright(int Transform) {
        const TShmBuffer& Picture = Shm32[Newest];
        TPixelBuffer Buffer{Picture.Bits, Picture.Stride, Picture.Width, Picture.Height, 4};
        const bool Swap = IsSwapped(NewestFormat);
        if (Transform == 0 && !NewestYInvert && !Swap) return Buffer;
        const QSize Size = TransformedSize(QSize(Buffer.Width, Buffer.Height), Transform);
        Turned.resize(size_t(Size.width()) * size_t(Size.height()) * 4);
        TPixelBuffer To{Turned.data(), Size.width() * 4, Size.width(), Size.height(), 4};
        UndoOutputTransform(Buffer, Transform, NewestYInvert, Swap, To);
        return To;
    }
};

TWlrScreencopy::TWlrScreencopy(const char* Display, int TimeoutMs)
    : FDisplay(Display ? Display : ""), FDefaultDisplay(!Display), FTimeoutMs(TimeoutMs) {}

TWlrScreencopy::~TWlrScreencopy() = default;

void TWlrScreencopy::Fail(TConnection& State) {
    std::string Why = std::move(State.Error);
    FState.reset();
    throw ECaptureFailure(std::move(Why));
}

TWlrScreencopy::TConnection& TWlrScreencopy::Connection() {
    if (FState) return *FState;
    auto State = std::make_unique<TConnection>();
    State->TimeoutMs = FTimeoutMs;
    if (!State->Connect(FDefaultDisplay ? nullptr : FDisplay.c_str())) throw ECaptureFailure(std::move(State->Error));
    FState = std::move(State);
    return *FState;
}

void TWlrScreencopy::RequireCapture() {
    TConnection& State = Connection();
    if (State.CanCapture()) return;
    std::string Why = std::move(State.Error);
    State.Error.clear();
    throw ECaptureFailure(std::move(Why), ECaptureFailure::ThisRoute);
}

bool TWlrScreencopy::Connected() {
    try {
        RequireCapture();
        return true;
    } catch (const ECaptureFailure&) {
        return false;
    }
}

std::vector<TWaylandOutput> TWlrScreencopy::Outputs() {
    try {
        TConnection& State = Connection();
        if (!State.RoundTrip()) Fail(State);
        return State.Described();
    } catch (const ECaptureFailure&) {
        return {};
    }
}

TRect TWlrScreencopy::PrimaryMonitor() {
    try {
        TConnection& State = Connection();
        // A round trip first: outputs come and go, and turn, while the program runs.
        if (!State.RoundTrip() || !State.ChooseOutput()) Fail(State);
        return TRectOf(State.Primary);
    } catch (const ECaptureFailure&) {
        return {};
    }
}

TRect TWlrScreencopy::ReadableArea() { return FState ? TRectOf(FState->Primary) : TRect{}; }

std::string TWlrScreencopy::PrimaryName() const {
    const TOutput* O = FState ? FState->Find(FState->PrimaryGlobal) : nullptr;
    return O ? O->Info.Name : std::string();
}

int TWlrScreencopy::Refreshed(TConnection& State) {
    if (!State.CanCapture()) Fail(State);
    TOutput* Output = State.PrimaryGlobal || State.ChooseOutput() ? State.Find(State.PrimaryGlobal) : nullptr;
    if (!Output) State.Failed("the primary output is gone");
    if (!Output || !State.Refresh(*Output)) Fail(State);
    return Output->Info.Transform;
}

TPixelBuffer TWlrScreencopy::Read(const TRect& Area) {
    TConnection& State = Connection();
    const int Transform = Refreshed(State);
    // An area beyond the buffer: the output's size changed since PrimaryMonitor.
    TPixelBuffer Pixels = AreaOf(State.Upright(Transform), Area);
    State.HandOver(QRectOf(Area), Transform);
    return Pixels;
}

bool TWlrScreencopy::ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) {
    if (!FState || !FState->HaveNewest || FState->HandedArea != QRectOf(Area)) return false;
    try {
        TConnection& State = *FState;
        const int Transform = Refreshed(State);
        Pixels = AreaOf(State.Upright(Transform), Area);
        Changed = State.ChangesWithin(QRectOf(Area), Transform);
        State.HandOver(QRectOf(Area), Transform);
        return true;
    } catch (const ECaptureFailure&) {
        // Read tells why, once it has tried anew.
        return false;
    }
}

}  // namespace platform
