/*
 * Receives a screen-cast node's frames from PipeWire and copies the newest one out on demand.
 * Connect sets up a loop thread, a context, a core connection and a stream; from then on the
 * callbacks in TStreamState run on that thread, hold back the latest buffer and signal the loop.
 * The caller waits in WaitForFrame or WaitForQuiet and takes the pixels with CopyNewest, under the
 * loop's lock that the callbacks run under too. Disconnect tears everything down, and also runs
 * before a new connection and on destruction.
 */
#include "PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <cstring>
#include <mutex>
#include <unistd.h>
#include "CaptureFailure.h"

namespace platform {

namespace {
// Where blue, green and red sit in a pixel of each format the stream may bring.
struct TLayout {
    uint32_t Format;
    // Byte offsets in memory order within a four-byte pixel: xRGB holds x, R, G, B, so blue sits
    // at 3, green at 2 and red at 1.
    int B, G, R;
};

// Must cover the formats that VideoFormats offers: one agreed on without an entry here leaves
// Layout null, and CopyNewest then returns false.
constexpr TLayout Layouts[] = {
    {SPA_VIDEO_FORMAT_BGRx, 0, 1, 2}, {SPA_VIDEO_FORMAT_BGRA, 0, 1, 2}, {SPA_VIDEO_FORMAT_RGBx, 2, 1, 0},
    {SPA_VIDEO_FORMAT_RGBA, 2, 1, 0}, {SPA_VIDEO_FORMAT_xRGB, 3, 2, 1}, {SPA_VIDEO_FORMAT_ARGB, 3, 2, 1},
    {SPA_VIDEO_FORMAT_xBGR, 1, 2, 3}, {SPA_VIDEO_FORMAT_ABGR, 1, 2, 3},
};

const TLayout* LayoutOf(uint32_t Format) {
    for (const TLayout& L : Layouts) {
        if (L.Format == Format) return &L;
    }
    return nullptr;
}

void InitPipeWire() {
    // Several streams, on whatever threads, share the one pw_init that has to come before other
    // PipeWire calls.
    static std::once_flag Once;
    std::call_once(Once, [] { pw_init(nullptr, nullptr); });
}

// The pod is built in the memory behind B and is usable only while that lives. The first entry of
// an enum choice is its default, hence BGRx twice and a count of 9 for eight formats.
const spa_pod* VideoFormats(spa_pod_builder& B) {
    spa_rectangle DefaultSize{1920, 1080}, MinSize{1, 1}, MaxSize{16384, 16384};
    // 0/1 stands for a variable rate, which lets a source match that sends frames only when the
    // screen changes.
    spa_fraction DefaultRate{0, 1}, MinRate{0, 1}, MaxRate{1000, 1};
    spa_pod_frame Frame;
    spa_pod_builder_push_object(&B, &Frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&B, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
                        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                                               SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
                        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&DefaultSize, &MinSize, &MaxSize),
                        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&DefaultRate, &MinRate, &MaxRate),
                        0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&B, &Frame));
}

// Memory the CPU can read: no DMA-BUF, which would need a GPU to map here.
const spa_pod* MemoryBuffers(spa_pod_builder& B) {
    spa_pod_frame Frame;
    spa_pod_builder_push_object(&B, &Frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    // One buffer may sit in Held for a long time, so at least one more must remain for the
    // compositor to fill. A single block, because the readers below look at datas[0] only.
    spa_pod_builder_add(&B, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_blocks,
                        SPA_POD_Int(1), SPA_PARAM_BUFFERS_dataType,
                        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&B, &Frame));
}

bool Usable(const pw_buffer* Buffer) {
    const spa_buffer* B = Buffer->buffer;
    if (B->n_datas < 1 || !B->datas[0].data || !B->datas[0].chunk || B->datas[0].chunk->size == 0) return false;
    if (B->datas[0].type != SPA_DATA_MemFd && B->datas[0].type != SPA_DATA_MemPtr) return false;
    // The header is optional: a buffer without one passes, and only a header that says corrupted
    // rules it out.
    const auto* Header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(B, SPA_META_Header, sizeof(spa_meta_header)));
    return !Header || !(Header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
}

// Brings a row into blue, green, red order: RGBx bytes 10, 20, 30, x come out as 30, 20, 10, 0.
// The straight copy keeps the source's fourth byte, so its value must not be relied on.
void CopyRow(const uint8_t* From, uint8_t* To, int Width, const TLayout& L) {
    if (L.B == 0 && L.G == 1 && L.R == 2) {
        std::memcpy(To, From, size_t(Width) * 4);
        return;
    }
    for (int X = 0; X < Width; ++X, From += 4, To += 4) {
        To[0] = From[L.B];
        To[1] = From[L.G];
        To[2] = From[L.R];
        To[3] = 0;
    }
}
}  // namespace

// The callbacks get this object's address as their user data, so it must stay in place until the
// loop has stopped.
struct TPipeWireStream::TStreamState {
    pw_thread_loop* Loop = nullptr;
    pw_context* Context = nullptr;
    pw_core* Core = nullptr;
    pw_stream* Stream = nullptr;
    spa_hook CoreListener{};
    spa_hook StreamListener{};
    // PipeWire keeps pointers to these tables and to the hooks above, so they live here and not on
    // Connect's stack.
    pw_core_events CoreEvents{};
    pw_stream_events StreamEvents{};
    // The rest is guarded by the loop's lock.
    spa_video_info_raw Format{};
    const TLayout* Layout = nullptr;
    // The newest usable frame, dequeued and not yet given back; null until the first one comes.
    pw_buffer* Held = nullptr;
    uint64_t Frames = 0;   // how many have come
    // Once set it stays set; a new Connect starts with a fresh state.
    bool Broken = false;

    static TStreamState* Of(void* Data) { return static_cast<TStreamState*>(Data); }

    static void StateChanged(void* Data, pw_stream_state, pw_stream_state State, const char*) {
        if (State != PW_STREAM_STATE_ERROR && State != PW_STREAM_STATE_UNCONNECTED) return;
        Of(Data)->Broken = true;
        // Wakes a waiting caller, which then sees Broken instead of sitting out its timeout. With
        // false the loop's thread does not pause for the waiter to accept the signal.
        pw_thread_loop_signal(Of(Data)->Loop, false);
    }

    static void CoreError(void* Data, uint32_t Id, int, int, const char*) {
        // An error on another object does not mean that the connection is gone.
        if (Id != PW_ID_CORE) return;
        Of(Data)->Broken = true;
        pw_thread_loop_signal(Of(Data)->Loop, false);
    }

    static void ParamChanged(void* Data, uint32_t Id, const spa_pod* Param) {
        TStreamState* S = Of(Data);
        // A null Param means the format was cleared; the last Format and Layout then stay as they
        // are.
        if (!Param || Id != SPA_PARAM_Format) return;
        uint32_t MediaType = 0, MediaSubtype = 0;
        if (spa_format_parse(Param, &MediaType, &MediaSubtype) < 0 || MediaType != SPA_MEDIA_TYPE_video ||
            MediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
            return;
        }
        spa_video_info_raw Info{};
        if (spa_format_video_raw_parse(Param, &Info) < 0) return;
        S->Format = Info;
        S->Layout = LayoutOf(Info.format);
        uint8_t Space[512];
        spa_pod_builder B{};
        spa_pod_builder_init(&B, Space, sizeof Space);
        const spa_pod* Params[] = {MemoryBuffers(B)};
        // Buffers are negotiated after the format, so their requirements go out from here and not
        // from Connect.
        pw_stream_update_params(S->Stream, Params, 1);
    }

    // A buffer taken back (the size changed) must not stay held.
    static void RemoveBuffer(void* Data, pw_buffer* Buffer) {
        if (Of(Data)->Held == Buffer) Of(Data)->Held = nullptr;
    }

    // Keeps only the newest frame; every older one goes straight back to the compositor.
    static void Process(void* Data) {
        TStreamState* S = Of(Data);
        pw_buffer* Newest = nullptr;
        while (pw_buffer* B = pw_stream_dequeue_buffer(S->Stream)) {
            if (!Usable(B)) {
                pw_stream_queue_buffer(S->Stream, B);
                continue;
            }
            // With A and B both waiting, A is Newest first and goes back as soon as B proves
            // usable.
            if (Newest) pw_stream_queue_buffer(S->Stream, Newest);
            Newest = B;
        }
        if (!Newest) return;
        // The old frame is given up only now, with a new one in hand, so a still screen that sends
        // nothing more can be copied again.
        if (S->Held) pw_stream_queue_buffer(S->Stream, S->Held);
        S->Held = Newest;
        ++S->Frames;
        pw_thread_loop_signal(S->Loop, false);
    }
};

TPipeWireStream::TPipeWireStream() = default;

TPipeWireStream::~TPipeWireStream() { Disconnect(); }

// Takes over Fd: pw_context_connect_fd closes it, on failure too, and the exit before that call
// closes it here. A normal return does not yet mean that frames come; WaitForFrame shows that.
void TPipeWireStream::Connect(int Fd, uint32_t Node) {
    Disconnect();
    InitPipeWire();
    FState = std::make_unique<TStreamState>();
    TStreamState& S = *FState;
    S.Loop = pw_thread_loop_new("screen-cast", nullptr);
    S.Context = S.Loop ? pw_context_new(pw_thread_loop_get_loop(S.Loop), nullptr, 0) : nullptr;
    if (!S.Context || pw_thread_loop_start(S.Loop) < 0) {
        if (Fd >= 0) close(Fd);
        Disconnect();
        throw ECaptureFailure("no PipeWire loop");
    }
    // The thread already runs: the lock keeps callbacks out while core, stream and listeners are
    // half set up.
    pw_thread_loop_lock(S.Loop);
    S.Core = pw_context_connect_fd(S.Context, Fd, nullptr, 0);
    if (S.Core) {
        S.CoreEvents.version = PW_VERSION_CORE_EVENTS;
        S.CoreEvents.error = &TStreamState::CoreError;
        pw_core_add_listener(S.Core, &S.CoreListener, &S.CoreEvents, &S);
        S.Stream = pw_stream_new(S.Core, "screenshot",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    }
    // Stays negative when the core or the stream could not be made, so these failures share the
    // exit after the unlock.
    int Result = -1;
    if (S.Stream) {
        S.StreamEvents.version = PW_VERSION_STREAM_EVENTS;
        S.StreamEvents.state_changed = &TStreamState::StateChanged;
        S.StreamEvents.param_changed = &TStreamState::ParamChanged;
        S.StreamEvents.remove_buffer = &TStreamState::RemoveBuffer;
        S.StreamEvents.process = &TStreamState::Process;
        pw_stream_add_listener(S.Stream, &S.StreamListener, &S.StreamEvents, &S);
        uint8_t Space[1024];
        spa_pod_builder B{};
        spa_pod_builder_init(&B, Space, sizeof Space);
        const spa_pod* Params[] = {VideoFormats(B)};
        // MAP_BUFFERS provides the data pointers that Usable asks for. Without RT_PROCESS, Process
        // runs on the loop's thread and under its lock, as the shared fields require.
        Result = pw_stream_connect(S.Stream, PW_DIRECTION_INPUT, Node,
                                   pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), Params, 1);
    }
    pw_thread_loop_unlock(S.Loop);
    if (Result < 0) {
        // Taken before Disconnect frees the state that S refers to.
        const bool Reached = S.Core != nullptr;
        Disconnect();
        throw ECaptureFailure(Reached ? "the stream did not connect" : "no connection to PipeWire");
    }
}

bool TPipeWireStream::WaitForFrame(int TimeoutMs) {
    if (!FState) return false;
    TStreamState& S = *FState;
    pw_thread_loop_lock(S.Loop);
    timespec Deadline{};
    pw_thread_loop_get_time(S.Loop, &Deadline, int64_t(TimeoutMs) * SPA_NSEC_PER_MSEC);
    // Any signal may end a wait, so the condition is tested anew. The deadline is absolute, so
    // repeated wakes do not stretch the timeout; a frame already held returns at once.
    while (!S.Held && !S.Broken) {
        if (pw_thread_loop_timed_wait_full(S.Loop, &Deadline) != 0) break;
    }
    const bool Ready = S.Held && !S.Broken;
    pw_thread_loop_unlock(S.Loop);
    return Ready;
}

// Returns once no frame has come for QuietMs, or after about TimeoutMs in all. With 100 and 500
// and frames at 40 and 90 ms, it returns at about 190 ms.
void TPipeWireStream::WaitForQuiet(int QuietMs, int TimeoutMs) {
    if (!FState) return;
    TStreamState& S = *FState;
    pw_thread_loop_lock(S.Loop);
    timespec End{};
    pw_thread_loop_get_time(S.Loop, &End, int64_t(TimeoutMs) * SPA_NSEC_PER_MSEC);
    for (;;) {
        const uint64_t Seen = S.Frames;
        timespec Quiet{};
        pw_thread_loop_get_time(S.Loop, &Quiet, int64_t(QuietMs) * SPA_NSEC_PER_MSEC);
        // When the quiet time would run past the end, one last wait follows, which stops at the
        // next frame or at the end.
        const bool PastEnd = Quiet.tv_sec > End.tv_sec || (Quiet.tv_sec == End.tv_sec && Quiet.tv_nsec > End.tv_nsec);
        // Woken by each new frame: a wait that runs out with none is the quiet.
        while (S.Frames == Seen && !S.Broken) {
            if (pw_thread_loop_timed_wait_full(S.Loop, PastEnd ? &End : &Quiet) != 0) break;
        }
        if (S.Frames == Seen || S.Broken || PastEnd) break;
    }
    pw_thread_loop_unlock(S.Loop);
}

// Rows come out packed at W * 4 bytes, whatever the source's stride. On false the arguments are
// untouched. The frame stays held, so a second call can copy it again.
bool TPipeWireStream::CopyNewest(std::vector<uint8_t>& Pixels, int& Width, int& Height) {
    if (!FState) return false;
    TStreamState& S = *FState;
    pw_thread_loop_lock(S.Loop);
    bool Copied = false;
    if (S.Held && S.Layout && !S.Broken) {
        const spa_data& D = S.Held->buffer->datas[0];
        const int W = int(S.Format.size.width), H = int(S.Format.size.height);
        const int Stride = D.chunk->stride > 0 ? D.chunk->stride : W * 4;
        // Offsets count modulo maxsize. The 1 avoids a division by zero; with maxsize 0 the test
        // below then fails.
        const size_t Offset = D.chunk->offset % (D.maxsize ? D.maxsize : 1);
        // The last row needs only its pixels, not a full stride: 100 x 50 at stride 512 needs 49 *
        // 512 + 400 = 25488 bytes.
        const bool Fits = W > 0 && H > 0 && Stride >= W * 4 &&
                          Offset + size_t(Stride) * size_t(H - 1) + size_t(W) * 4 <= D.maxsize;
        if (Fits) {
            Pixels.resize(size_t(W) * size_t(H) * 4);
            const auto* From = static_cast<const uint8_t*>(D.data) + Offset;
            for (int Y = 0; Y < H; ++Y) {
                CopyRow(From + size_t(Y) * size_t(Stride), Pixels.data() + size_t(Y) * size_t(W) * 4, W, *S.Layout);
            }
            Width = W;
            Height = H;
            Copied = true;
        }
    }
    pw_thread_loop_unlock(S.Loop);
    return Copied;
}

bool TPipeWireStream::Broken() const {
    if (!FState) return true;
    pw_thread_loop_lock(FState->Loop);
    const bool Result = FState->Broken;
    pw_thread_loop_unlock(FState->Loop);
    return Result;
}

void TPipeWireStream::Disconnect() {
    if (!FState) return;
    TStreamState& S = *FState;
    // Must be called without the loop's lock, since it joins a thread that needs the lock to
    // finish.
    if (S.Loop) pw_thread_loop_stop(S.Loop);
    // The loop's thread is gone: nothing calls back any more.
    if (S.Stream) pw_stream_destroy(S.Stream);
    // The order is the reverse of creation, as each object uses the one made before it. The null
    // checks let Connect call this after getting only part of the way.
    if (S.Core) pw_core_disconnect(S.Core);
    if (S.Context) pw_context_destroy(S.Context);
    if (S.Loop) pw_thread_loop_destroy(S.Loop);
    FState.reset();
}

}  // namespace platform
