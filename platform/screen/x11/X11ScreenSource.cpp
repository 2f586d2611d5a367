#include "X11ScreenSource.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include "CaptureFailure.h"
#include "XcbOwned.h"
#include "EventLoop.h"
#include "ScreenConversions.h"
#include "X11Damage.h"
#include "X11Scaler.h"

namespace platform {

namespace {
template <typename T>
using TXcbPtr = TXcbOwned<T>;

// Waits for a reply; an error comes back here, not into Qt's event queue.
template <typename Reply, typename Cookie>
TXcbPtr<Reply> AwaitReply(Reply* (*Get)(xcb_connection_t*, Cookie, xcb_generic_error_t**), xcb_connection_t* Connection,
                          Cookie Request) {
    xcb_generic_error_t* Error = nullptr;
    TXcbPtr<Reply> Answer(Get(Connection, Request, &Error));
    std::free(Error);
    return Answer;
}

xcb_connection_t* QtConnection() {
    if (!qGuiApp) return nullptr;
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    return Connection && !xcb_connection_has_error(Connection) ? Connection : nullptr;
}

// The screen Qt runs on: the one DISPLAY names.
const xcb_screen_t* DefaultScreen(xcb_connection_t* Connection) {
    char* Host = nullptr;
    int Display = 0, Number = 0;
    if (!xcb_parse_display(nullptr, &Host, &Display, &Number)) Number = 0;
    std::free(Host);
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int I = 0; I < Number && It.rem > 1; ++I) xcb_screen_next(&It);
    return It.data;
}

const xcb_visualtype_t* RootVisual(const xcb_screen_t* Screen) {
    for (auto D = xcb_screen_allowed_depths_iterator(Screen); D.rem; xcb_depth_next(&D)) {
        for (auto V = xcb_depth_visuals_iterator(D.data); V.rem; xcb_visualtype_next(&V)) {
            if (V.data->visual_id == Screen->root_visual) return V.data;
        }
    }
    return nullptr;
}

const xcb_format_t* PixmapFormat(xcb_connection_t* Connection, int Depth) {
    const xcb_setup_t* Setup = xcb_get_setup(Connection);
    for (auto F = xcb_setup_pixmap_formats_iterator(Setup); F.rem; xcb_format_next(&F)) {
        if (F.data->depth == Depth) return F.data;
    }
    return nullptr;
}

bool HasMonitors(xcb_connection_t* Connection) {
    const xcb_query_extension_reply_t* Ext = xcb_get_extension_data(Connection, &xcb_randr_id);
    if (!Ext || !Ext->present) return false;
    const auto Version =
        AwaitReply(xcb_randr_query_version_reply, Connection, xcb_randr_query_version(Connection, 1, 5));
    return Version && (Version->major_version > 1 || Version->minor_version >= 5);
}

bool HasShm(xcb_connection_t* Connection) {
    const xcb_query_extension_reply_t* Ext = xcb_get_extension_data(Connection, &xcb_shm_id);
    if (!Ext || !Ext->present) return false;
    return bool(AwaitReply(xcb_shm_query_version_reply, Connection, xcb_shm_query_version(Connection)));
}

// The server's layout of the root's pixels (little-endian images only).
std::optional<TPixelLayout> LayoutOf(int BitsPerPixel, const xcb_visualtype_t& Visual, bool LittleEndian) {
    if (!LittleEndian) return std::nullopt;
    const uint32_t R = Visual.red_mask, G = Visual.green_mask, B = Visual.blue_mask;
    const bool EightBitsEach = R == 0xFF0000 && G == 0xFF00 && B == 0xFF;
    if (BitsPerPixel == 32 && EightBitsEach) return TPixelLayout{pf32bit};
    // Depth 30: ten bits a channel; shots reduce them to the bitmap's eight.
    if (BitsPerPixel == 32 && R == 0x3FF00000 && G == 0xFFC00 && B == 0x3FF) return TPixelLayout{pf32bit, true};
    if (BitsPerPixel == 24 && EightBitsEach) return TPixelLayout{pf24bit};
    if (BitsPerPixel == 16 && R == 0xF800 && G == 0x7E0 && B == 0x1F) return TPixelLayout{pf16bit};
    if (BitsPerPixel == 16 && R == 0x7C00 && G == 0x3E0 && B == 0x1F) return TPixelLayout{pf15bit};
    if (BitsPerPixel == 8) return TPixelLayout{pf8bit};
    return std::nullopt;
}

// Who scales a whole read: SCREENSHOT_X11_SCALING=server or program settles it (to compare
// the two); otherwise whichever costs less at the size.
enum class TScaling { Cheaper, Server, Program };

TScaling ScalingAsked() {
    const char* Asked = std::getenv("SCREENSHOT_X11_SCALING");
    if (!Asked) return TScaling::Cheaper;
    if (std::string_view(Asked) == "server") return TScaling::Server;
    if (std::string_view(Asked) == "program") return TScaling::Program;
    return TScaling::Cheaper;
}

// The server scales where the area holds at least this many times the target's pixels.
constexpr int64_t ServerScalingRatio = 4;

// A System V segment the server writes shots into; marked for removal as soon as the server
// has it, so nothing outlives the program however it ends.
struct TSegment {
    xcb_shm_seg_t Id = 0;
    uint8_t* Address = nullptr;
    size_t Size = 0;

    bool Create(xcb_connection_t* Connection, size_t Bytes) {
        const int ShmId = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
        if (ShmId < 0) return false;
        void* At = shmat(ShmId, nullptr, 0);
        if (At == reinterpret_cast<void*>(-1)) {
            shmctl(ShmId, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t Seg = xcb_generate_id(Connection);
        TXcbPtr<xcb_generic_error_t> Error(
            xcb_request_check(Connection, xcb_shm_attach_checked(Connection, Seg, uint32_t(ShmId), 0)));
        shmctl(ShmId, IPC_RMID, nullptr);
        if (Error) {
            shmdt(At);
            return false;
        }
        Id = Seg;
        Address = static_cast<uint8_t*>(At);
        Size = Bytes;
        return true;
    }

    void Release(xcb_connection_t* Connection) {
        if (!Address) return;
        if (Connection) {
            xcb_shm_detach(Connection, Id);
            xcb_flush(Connection);
        }
        shmdt(Address);
        *this = {};
    }
};
}  // namespace

struct TX11ScreenSource::TConnection {
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
    QRect RootRect;
    int Depth = 0;
    int BitsPerPixel = 0;
    int ScanlinePad = 32;
    std::optional<TPixelLayout> Layout;
    xcb_colormap_t Colormap = 0;
    int ColormapEntries = 0;
    bool Monitors = false;
    bool Shm = false;
    TSegment Segment;
    TXcbPtr<xcb_get_image_reply_t> PlainReply;
    // What changed since the segment was last filled, and the area it then held (null where it
    // holds nothing whole).
    std::unique_ptr<TX11Damage> Damage;
    QRect Mirrored;
    // The server's own scaling, for the area and size it was made for (not Ready where the
    // server cannot do it as the stretch does), and who scales a whole read.
    std::unique_ptr<TX11Scaler> Scaler;
    TScaling Scaling = TScaling::Cheaper;

    // The server scales where it reads so much less than the whole area that this costs both
    // sides less than the program's read and stretch (measured: bench/series_bench.py
    // --scaling server,program; 2160p holds 7.7 times 1200x900, 1080p 1.9 times).
    bool ScalesOnServer(const QRect& Area, const QSize& Size) const {
        if (Scaling == TScaling::Program || Size.width() > Area.width() || Size.height() > Area.height()) return false;
        if (Scaling == TScaling::Server) return true;
        return int64_t(Area.width()) * Area.height() >= ServerScalingRatio * int64_t(Size.width()) * Size.height();
    }

    // Area scaled to Size by the server, read from its pixmap; the area's changes followed from
    // here on, as after a whole read.
    bool ReadScaled(const QRect& Area, const QSize& Size, TPixelBuffer& Out) {
        if (!Scaler || !Scaler->Serves(Area, Size)) {
            if (Scaler) Scaler->Release(Connection);
            Scaler = std::make_unique<TX11Scaler>(Connection, Root, Depth, BitsPerPixel, Area, Size);
            LogScreen(Scaler->Ready() ? "X11: the server scales the whole screen (RENDER)"
                                      : "X11: the program scales the whole screen");
        }
        if (!Scaler->Ready()) return false;
        Mirrored = QRect();
        if (!Damage) Damage = std::make_unique<TX11Damage>(Connection, Root);
        Damage->ForgetChanges();   // all of them are in the picture that follows
        const xcb_void_cookie_t Drawn = Scaler->Draw();
        const QRect Whole(QPoint(0, 0), Size);
        if (!(Shm ? ReadShared(Scaler->Target(), Whole, Out) : ReadPlain(Scaler->Target(), Whole, Out))) return false;
        if (!Scaler->Succeeded(Drawn)) {
            Scaler->Release(Connection);   // refused once: the program scales from now on
            return false;
        }
        if (Damage->Available()) Mirrored = Area;
        return true;
    }

    // Changes over most of the rows are read whole where the server scales, at less cost.
    bool ScaledWholeIsCheaper(const QRect& Area, const std::vector<QRect>& Bands) const {
        if (!Scaler || !Scaler->Ready() || !Scaler->Serves(Area, Scaler->Size())) return false;
        int64_t Rows = 0;
        for (const QRect& Band : Bands) Rows += Band.height();
        return Rows * 4 >= int64_t(Area.height()) * 3;
    }

    int BytesPerLine(int Width) const {
        const int64_t Bits = int64_t(Width) * BitsPerPixel;
        return int((Bits + ScanlinePad - 1) / ScanlinePad * ScanlinePad / 8);
    }

    // Through the kept segment; false when shared memory cannot serve (remote display, refused).
    bool ReadShared(const QRect& Area, TPixelBuffer& Out) { return ReadShared(Root, Area, Out); }
    bool ReadShared(xcb_drawable_t From, const QRect& Area, TPixelBuffer& Out) {
        const int Stride = BytesPerLine(Area.width());
        const size_t Bytes = size_t(Stride) * size_t(Area.height());
        if (Bytes > Segment.Size) {
            Segment.Release(Connection);
            if (!Segment.Create(Connection, Bytes)) return false;
        }
        const auto Reply =
            AwaitReply(xcb_shm_get_image_reply, Connection,
                       xcb_shm_get_image(Connection, From, int16_t(Area.x()), int16_t(Area.y()), uint16_t(Area.width()),
                                         uint16_t(Area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, Segment.Id, 0));
        if (!Reply) return false;
        Out = {Segment.Address, Stride, Area.width(), Area.height(), BitsPerPixel / 8};
        return true;
    }

    // The whole area into the segment; from here on the changes to it are followed.
    bool ReadWhole(const QRect& Area, TPixelBuffer& Out) {
        Mirrored = QRect();
        if (!Damage) Damage = std::make_unique<TX11Damage>(Connection, Root);
        Damage->ForgetChanges();   // all of them are in the read that follows
        if (!ReadShared(Area, Out)) return false;
        if (Damage->Available()) Mirrored = Area;
        return true;
    }

    // The changed rows of the mirrored area into their places in the segment, all requests sent
    // before the first answer is awaited.
    bool ReadBands(const std::vector<QRect>& Bands) {
        if (Bands.empty()) return true;
        const int Stride = BytesPerLine(Mirrored.width());
        // After the server's scaling the segment holds only the scaled picture.
        const size_t Bytes = size_t(Stride) * size_t(Mirrored.height());
        if (Bytes > Segment.Size) {
            Segment.Release(Connection);
            if (!Segment.Create(Connection, Bytes)) return false;
        }
        std::vector<xcb_shm_get_image_cookie_t> Requests;
        for (const QRect& Band : Bands) {
            const uint32_t Offset = uint32_t(Band.top() - Mirrored.top()) * uint32_t(Stride);
            Requests.push_back(xcb_shm_get_image(Connection, Root, int16_t(Mirrored.x()), int16_t(Band.top()),
                                                 uint16_t(Mirrored.width()), uint16_t(Band.height()), ~0u,
                                                 XCB_IMAGE_FORMAT_Z_PIXMAP, Segment.Id, Offset));
        }
        bool All = true;
        for (const auto Request : Requests) All = bool(AwaitReply(xcb_shm_get_image_reply, Connection, Request)) && All;
        return All;
    }

    // A plain GetImage: the pixels travel through the socket.
    bool ReadPlain(const QRect& Area, TPixelBuffer& Out) { return ReadPlain(Root, Area, Out); }
    bool ReadPlain(xcb_drawable_t From, const QRect& Area, TPixelBuffer& Out) {
        PlainReply = AwaitReply(xcb_get_image_reply, Connection,
                                xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, From, int16_t(Area.x()),
                                              int16_t(Area.y()), uint16_t(Area.width()), uint16_t(Area.height()), ~0u));
        if (!PlainReply) return false;
        const int Stride = BytesPerLine(Area.width());
        if (xcb_get_image_data_length(PlainReply.get()) < int64_t(Stride) * Area.height()) return false;
        Out = {xcb_get_image_data(PlainReply.get()), Stride, Area.width(), Area.height(), BitsPerPixel / 8};
        return true;
    }
};

TX11ScreenSource* TX11ScreenSource::FForgottenAtExit = nullptr;

TX11ScreenSource::TX11ScreenSource() = default;

TX11ScreenSource::~TX11ScreenSource() {
    Forget();
    if (FForgottenAtExit == this) FForgottenAtExit = nullptr;
}

void TX11ScreenSource::ForgetAtExit() {
    if (FForgottenAtExit) FForgottenAtExit->Forget();
}

void TX11ScreenSource::Forget() {
    if (!FState) return;
    // Only talk to the server while Qt's connection is still the one we attached on.
    xcb_connection_t* Live = QtConnection() == FState->Connection ? FState->Connection : nullptr;
    FState->Segment.Release(Live);
    if (FState->Damage) FState->Damage->Release(Live);
    if (FState->Scaler) FState->Scaler->Release(Live);
    FState.reset();
}

TX11ScreenSource::TConnection* TX11ScreenSource::ConnectionState() {
    xcb_connection_t* Connection = QtConnection();
    if (FState && FState->Connection == Connection) return FState.get();
    Forget();
    if (!Connection) return nullptr;
    FState = std::make_unique<TConnection>();
    FState->Connection = Connection;
    const xcb_screen_t* Screen = DefaultScreen(Connection);
    const xcb_visualtype_t* Visual = Screen ? RootVisual(Screen) : nullptr;
    const xcb_format_t* Pixmap = Screen ? PixmapFormat(Connection, Screen->root_depth) : nullptr;
    if (Screen) {
        FState->Root = Screen->root;
        FState->RootRect = QRect(0, 0, Screen->width_in_pixels, Screen->height_in_pixels);
        FState->Depth = Screen->root_depth;
        FState->Colormap = Screen->default_colormap;
    }
    if (Visual && Pixmap) {
        FState->BitsPerPixel = Pixmap->bits_per_pixel;
        FState->ScanlinePad = Pixmap->scanline_pad;
        FState->ColormapEntries = Visual->colormap_entries;
        const bool LittleEndian = xcb_get_setup(Connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        FState->Layout = LayoutOf(FState->BitsPerPixel, *Visual, LittleEndian);
    }
    FState->Monitors = HasMonitors(Connection);
    FState->Shm = HasShm(Connection);
    FState->Scaling = ScalingAsked();
    // Shutdown hooks run while the toolkit's connection is still open: the last moment to detach.
    if (!FForgottenAtExit) {
        FForgottenAtExit = this;
        EventLoop().AtShutdown(&TX11ScreenSource::ForgetAtExit);
    }
    return FState.get();
}

bool TX11ScreenSource::Connected() { return ConnectionState() != nullptr; }

void TX11ScreenSource::BeginShot(TEventOrigin) { FShotBegun = true; }

TRect TX11ScreenSource::ReadableArea() {
    const TConnection* State = ConnectionState();
    return State ? TRectOf(State->RootRect) : TRect{};
}

TRect TX11ScreenSource::PrimaryMonitor() { return TRectOf(PrimaryArea()); }

QRect TX11ScreenSource::PrimaryArea() {
    TConnection* State = ConnectionState();
    if (!State) return {};
    // Both requests go out before either answer is awaited: one round trip. The root's size
    // is asked for too, as a RandR resize changes it after start-up.
    // A shot reads what changed since the last one next: that question goes out with them.
    if (std::exchange(FShotBegun, false) && State->Damage && !State->Mirrored.isNull()) State->Damage->AskChanges();
    const xcb_get_geometry_cookie_t Geometry = xcb_get_geometry(State->Connection, State->Root);
    xcb_randr_get_monitors_cookie_t Monitors{};
    if (State->Monitors) Monitors = xcb_randr_get_monitors(State->Connection, State->Root, 1);
    if (const auto Root = AwaitReply(xcb_get_geometry_reply, State->Connection, Geometry)) {
        State->RootRect = QRect(0, 0, Root->width, Root->height);
    }
    if (!State->Monitors) return State->RootRect;
    const auto Reply = AwaitReply(xcb_randr_get_monitors_reply, State->Connection, Monitors);
    if (!Reply) return State->RootRect;
    QRect First;
    for (auto M = xcb_randr_get_monitors_monitors_iterator(Reply.get()); M.rem; xcb_randr_monitor_info_next(&M)) {
        const QRect Area(M.data->x, M.data->y, M.data->width, M.data->height);
        if (Area.isEmpty()) continue;
        if (M.data->primary) return Area;
        if (First.isNull()) First = Area;
    }
    return First.isNull() ? State->RootRect : First;
}

bool TX11ScreenSource::OnXwayland() {
    const TConnection* State = ConnectionState();
    if (!State) return false;
    xcb_connection_t* Connection = State->Connection;
    static constexpr char Extension[] = "XWAYLAND";
    const auto Query = AwaitReply(xcb_query_extension_reply, Connection,
                                  xcb_query_extension(Connection, sizeof Extension - 1, Extension));
    if (Query && Query->present) return true;
    const xcb_query_extension_reply_t* RandR = xcb_get_extension_data(Connection, &xcb_randr_id);
    if (!RandR || !RandR->present) return false;
    const auto Resources = AwaitReply(xcb_randr_get_screen_resources_current_reply, Connection,
                                      xcb_randr_get_screen_resources_current(Connection, State->Root));
    if (!Resources) return false;
    const xcb_randr_output_t* Outputs = xcb_randr_get_screen_resources_current_outputs(Resources.get());
    const int Count = xcb_randr_get_screen_resources_current_outputs_length(Resources.get());
    for (int I = 0; I < Count; ++I) {
        const auto Info = AwaitReply(xcb_randr_get_output_info_reply, Connection,
                                     xcb_randr_get_output_info(Connection, Outputs[I], Resources->config_timestamp));
        if (!Info) continue;
        const std::string_view Name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(Info.get())),
                                    size_t(xcb_randr_get_output_info_name_length(Info.get())));
        if (Name.starts_with("XWAYLAND")) return true;
    }
    return false;
}

TPixelFormat TX11ScreenSource::PixelFormat() {
    const TConnection* State = ConnectionState();
    if (!State) return pf24bit;
    // A layout of 16 or 8 bits is what such bitmaps hold; 24 and 32 bits take pf24bit.
    if (State->Layout && (State->Layout->Format == pf16bit || State->Layout->Format == pf15bit ||
                          State->Layout->Format == pf8bit)) {
        return State->Layout->Format;
    }
    if (State->Depth == 16) return pf16bit;
    if (State->Depth == 15) return pf15bit;
    if (State->Depth == 8) return pf8bit;
    return pf24bit;
}

std::vector<TColor> TX11ScreenSource::Palette() {
    const TConnection* State = ConnectionState();
    if (!State || PixelFormat() != pf8bit) return {};
    std::vector<TColor> Entries(256, 0);
    std::vector<uint32_t> Pixels(size_t(std::clamp(State->ColormapEntries, 1, 256)));
    for (size_t I = 0; I < Pixels.size(); ++I) Pixels[I] = uint32_t(I);
    const auto Reply =
        AwaitReply(xcb_query_colors_reply, State->Connection,
                   xcb_query_colors(State->Connection, State->Colormap, uint32_t(Pixels.size()), Pixels.data()));
    if (!Reply) return Entries;
    const xcb_rgb_t* Colors = xcb_query_colors_colors(Reply.get());
    const int Count = std::min(xcb_query_colors_colors_length(Reply.get()), 256);
    for (int I = 0; I < Count; ++I) {
        Entries[size_t(I)] = RGB(Colors[I].red >> 8, Colors[I].green >> 8, Colors[I].blue >> 8);
    }
    return Entries;
}

std::optional<TPixelLayout> TX11ScreenSource::PixelLayout() {
    const TConnection* State = ConnectionState();
    return State ? State->Layout : std::nullopt;
}

TPixelBuffer TX11ScreenSource::Read(const TRect& Within) {
    const QRect Area = QRectOf(Within);
    TConnection* State = ConnectionState();
    if (!State) throw ECaptureFailure("no X server");
    if (!State->Layout) throw ECaptureFailure("the root's pixel layout is none the program reads");
    if (Area.isEmpty() || !State->RootRect.contains(Area)) throw ECaptureFailure("the area is not within the root");
    TPixelBuffer Out{};
    if (State->Shm && State->ReadWhole(Area, Out)) return Out;
    // Shared memory failed once: it will not start working later on this connection.
    if (State->Shm) {
        State->Shm = false;
        State->Segment.Release(State->Connection);
    }
    if (!State->ReadPlain(Area, Out)) throw ECaptureFailure("the server sent no image");
    return Out;
}

bool TX11ScreenSource::ReadChanges(const TRect& Within, TPixelBuffer& Pixels, std::vector<TRect>& Changed) {
    const QRect Area = QRectOf(Within);
    TConnection* State = ConnectionState();
    if (!State || !State->Shm || State->Mirrored.isNull() || State->Mirrored != Area || !State->RootRect.contains(Area))
        return false;
    const std::vector<QRect> Bands = ChangedBands(State->Damage->TakeChanges(), Area);
    if (!State->Damage->Available() || State->ScaledWholeIsCheaper(Area, Bands) || !State->ReadBands(Bands)) {
        State->Mirrored = QRect();
        return false;
    }
    Pixels = {State->Segment.Address, State->BytesPerLine(Area.width()), Area.width(), Area.height(),
              State->BitsPerPixel / 8};
    Changed.clear();
    for (const QRect& Band : Bands) Changed.push_back(TRectOf(Band.translated(-Area.topLeft())));
    return true;
}

bool TX11ScreenSource::ReadScaled(const TRect& Within, int Width, int Height, TPixelBuffer& Pixels) {
    const QRect Area = QRectOf(Within);
    const QSize Size(Width, Height);
    TConnection* State = ConnectionState();
    if (!State || !State->Layout || State->Layout->TenBitChannels || Area.isEmpty() || Size.isEmpty() ||
        !State->RootRect.contains(Area) || !State->ScalesOnServer(Area, Size))
        return false;
    return State->ReadScaled(Area, Size, Pixels);
}

}  // namespace platform
