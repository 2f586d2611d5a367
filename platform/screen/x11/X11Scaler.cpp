/*
 * Scales an area of the root window to a given size inside the X server with RENDER, picking for
 * each target pixel the source pixel that RuleAt names. NearestAxis finds a fixed-point step and
 * offset for each axis, and Create puts them as a transform on a picture of the root. The same
 * transform is then tried on a pattern of known pixels, and FReady is set only if the result
 * matches exactly. After that, Draw fills FTarget and Succeeded waits to learn whether the server
 * accepted it. Release frees the server objects and can be called again without harm.
 */
#include "X11Scaler.h"

#include "XcbOwned.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>
#include <xcb/render.h>

namespace platform {

namespace {
// Waits for the server's verdict, which can cost a round trip. Request must come from a _checked
// call, since the errors of other requests go to the event queue instead.
bool Failed(xcb_connection_t* Connection, xcb_void_cookie_t Request) {
    xcb_generic_error_t* Error = xcb_request_check(Connection, Request);
    std::free(Error);
    return Error != nullptr;
}

constexpr int64_t Unit = 65536;   // 1.0 in 16.16 fixed point
// Room kept on either side of a sample point, in 1/65536 of a pixel: a server that rounds
// half a step otherwise than pixman still picks the same pixel.
constexpr int64_t Margin = 2;

// The stretch's rule: the source pixel of target pixel D, from the span's start.
int64_t RuleAt(int64_t D, int64_t SourceLength, int64_t DestLength) { return D * SourceLength / DestLength; }

// The room for the first sample point C (relative to the span's start) when each next one
// lies Scale further on: every target pixel's sample strictly inside its source pixel.
struct TRoom {
    // Unlimited at first; RoomFor narrows both ends with each target pixel.
    int64_t Low = std::numeric_limits<int64_t>::min();
    int64_t High = std::numeric_limits<int64_t>::max();
};

// The sample of target pixel D lies at C + Scale * D, so each D limits C to one range, and the
// room is what all these ranges share. For 3 pixels onto 2 with Scale 98304, D = 0 allows 3 to
// 65533 and D = 1 allows -32765 to 32765, which leaves 3 to 32765.
TRoom RoomFor(int64_t Scale, int SourceLength, int DestLength) {
    TRoom Room;
    for (int64_t D = 0; D < DestLength; ++D) {
        const int64_t Pixel = RuleAt(D, SourceLength, DestLength) * Unit - Scale * D;
        Room.Low = std::max(Room.Low, Pixel + 1 + Margin);
        Room.High = std::min(Room.High, Pixel + Unit - 1 - Margin);
        // Low only rises and High only falls, so an empty room cannot open again.
        if (Room.Low > Room.High) break;
    }
    return Room;
}

// The matrix takes target coordinates to source coordinates, so a Scale above 65536 shrinks the
// picture. The zeros keep columns and rows independent, which is why each axis can be worked out
// alone.
xcb_render_transform_t TransformOf(const TNearestAxis& Columns, const TNearestAxis& Rows) {
    return {Columns.Scale, 0, Columns.Offset, 0, Rows.Scale, Rows.Offset, 0, 0, int32_t(Unit)};
}

// The picture format of the root's visual, which a pixmap of the root's depth shares.
uint32_t FormatOfVisual(xcb_connection_t* Connection, xcb_visualid_t Visual) {
    const auto Formats =
        Owned(xcb_render_query_pict_formats_reply(Connection, xcb_render_query_pict_formats(Connection), nullptr));
    // No format has the id 0, so it stands for both a failed query and a visual that is not
    // listed; Create gives up on it.
    if (!Formats) return 0;
    for (auto S = xcb_render_query_pict_formats_screens_iterator(Formats.get()); S.rem; xcb_render_pictscreen_next(&S)) {
        for (auto D = xcb_render_pictscreen_depths_iterator(S.data); D.rem; xcb_render_pictdepth_next(&D)) {
            for (auto V = xcb_render_pictdepth_visuals_iterator(D.data); V.rem; xcb_render_pictvisual_next(&V)) {
                if (V.data->visual == Visual) return V.data->format;
            }
        }
    }
    return 0;
}

xcb_visualid_t RootVisualOf(xcb_connection_t* Connection, xcb_window_t Root) {
    // A connection can have several screens, so the one that Root belongs to is searched for.
    for (auto S = xcb_setup_roots_iterator(xcb_get_setup(Connection)); S.rem; xcb_screen_next(&S)) {
        if (S.data->root == Root) return S.data->root_visual;
    }
    return 0;
}

bool HasTransforms(xcb_connection_t* Connection) {
    const xcb_query_extension_reply_t* Ext = xcb_get_extension_data(Connection, &xcb_render_id);
    if (!Ext || !Ext->present) return false;
    // Picture transforms and filters came with RENDER 0.6. This query also has to precede the
    // other RENDER requests, so the constructor makes it before Create.
    const auto Version = Owned(xcb_render_query_version_reply(Connection, xcb_render_query_version(Connection, 0, 11), nullptr));
    return Version && (Version->major_version > 0 || Version->minor_version >= 6);
}

// A test pixel that tells its column and row apart from every neighbour's, within the depth
// (15 bits of a 16-bit pixel are kept at depth 15).
uint32_t PatternAt(int X, int Y, int BitsPerPixel) {
    // Columns repeat after 256 and rows after 128: X = 300, Y = 130 gives 44 + 2 * 256 = 556. Bit
    // 15 stays clear, as LoadPixel masks it out. With 32 bits, both repeat after 4096.
    if (BitsPerPixel == 16) return uint32_t(X & 0xFF) | uint32_t(Y & 0x7F) << 8;
    return uint32_t(X & 0xFFF) | uint32_t(Y & 0xFFF) << 12;
}

// Rows are padded to whole 32-bit units: 3 pixels of 16 bits take 48 bits, rounded up to 8 bytes.
int BytesPerLine(int Width, int BitsPerPixel) { return (Width * BitsPerPixel + 31) / 32 * 4; }

void StorePixel(uint8_t* At, uint32_t Value, int BitsPerPixel) { std::memcpy(At, &Value, size_t(BitsPerPixel / 8)); }

uint32_t LoadPixel(const uint8_t* At, int BitsPerPixel) {
    uint32_t Value = 0;
    std::memcpy(&Value, At, size_t(BitsPerPixel / 8));
    // Bits outside the pattern may come back with any value, so they are cleared before the
    // comparison.
    return BitsPerPixel == 16 ? Value & 0x7FFF : Value & 0xFFFFFF;
}

// The test pattern into Pixmap, in as many requests as the server's request size needs.
void UploadPattern(xcb_connection_t* Connection, xcb_pixmap_t Pixmap, int Depth, int BitsPerPixel, int Width,
                   int Height) {
    const xcb_gcontext_t Gc = xcb_generate_id(Connection);
    xcb_create_gc(Connection, Gc, Pixmap, 0, nullptr);
    const int Stride = BytesPerLine(Width, BitsPerPixel);
    // The limit is counted in units of 4 bytes; 64 bytes are set aside for the request's own
    // header.
    const int64_t Room = int64_t(xcb_get_maximum_request_length(Connection)) * 4 - 64;
    // With a limit of 65535 units and rows of 7680 bytes, 262076 / 7680 gives 34 rows a request.
    // At least one row is sent, however long it is.
    const int Rows = int(std::clamp<int64_t>(Room / Stride, 1, Height));
    std::vector<uint8_t> Chunk(size_t(Stride) * size_t(Rows));
    for (int Top = 0; Top < Height; Top += Rows) {
        // The last request may hold fewer rows. Chunk can be refilled each time, because xcb is
        // done with the data when xcb_put_image returns.
        const int Count = std::min(Rows, Height - Top);
        for (int Y = 0; Y < Count; ++Y) {
            uint8_t* Row = Chunk.data() + size_t(Y) * size_t(Stride);
            for (int X = 0; X < Width; ++X) StorePixel(Row + X * BitsPerPixel / 8, PatternAt(X, Top + Y, BitsPerPixel), BitsPerPixel);
        }
        xcb_put_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Pixmap, Gc, uint16_t(Width), uint16_t(Count), 0,
                      int16_t(Top), 0, uint8_t(Depth), uint32_t(size_t(Stride) * size_t(Count)), Chunk.data());
    }
    xcb_free_gc(Connection, Gc);
}
}  // namespace

// Gives the step and offset whose samples stay furthest from the pixel edges, or nothing when a
// length is not positive or no step fits all target pixels.
std::optional<TNearestAxis> NearestAxis(int SourceStart, int SourceLength, int DestLength) {
    if (SourceLength <= 0 || DestLength <= 0) return std::nullopt;
    const int64_t Nearest = int64_t(SourceLength) * Unit / DestLength;
    // The exact step lies between two fixed-point ones; a step further off drifts further.
    std::optional<TNearestAxis> Best;
    int64_t BestRoom = -1;
    // For 3 pixels onto 2 from 0, Nearest is 98304. Step 98303 leaves the room 3 to 32766, one
    // wider than 98304 does, so it wins, with the offset 16384 - 49151 = -32767. The samples then
    // fall near 0.25 and 1.75, in pixels 0 and 1 as the rule asks.
    for (int64_t Scale = Nearest - 1; Scale <= Nearest + 2; ++Scale) {
        const TRoom Room = RoomFor(Scale, SourceLength, DestLength);
        if (Room.Low > Room.High || Room.High - Room.Low <= BestRoom) continue;
        // The first sample in the middle of its room; it lies at Scale / 2 + Offset.
        const int64_t Offset = (Room.Low + Room.High) / 2 - Scale / 2 + int64_t(SourceStart) * Unit;
        if (Scale > std::numeric_limits<int32_t>::max() || Offset > std::numeric_limits<int32_t>::max() ||
            Offset < std::numeric_limits<int32_t>::min())
            continue;
        Best = TNearestAxis{int32_t(Scale), int32_t(Offset)};
        // Updated only for a step that also fits 32 bits, so one that does not fit cannot shut out
        // a later one.
        BestRoom = Room.High - Room.Low;
    }
    return Best;
}

TX11Scaler::TX11Scaler(xcb_connection_t* Connection, xcb_window_t Root, int Depth, int BitsPerPixel,
                       const QRect& Area, const QSize& Size)
    : FConnection(Connection), FArea(Area), FSize(Size) {
    // The test pattern is defined for these two pixel sizes alone; with any other the scaler stays
    // not ready.
    if (BitsPerPixel != 32 && BitsPerPixel != 16) return;
    const auto Columns = NearestAxis(Area.x(), Area.width(), Size.width());
    const auto Rows = NearestAxis(Area.y(), Area.height(), Size.height());
    if (!Columns || !Rows || !HasTransforms(Connection)) return;
    // Create builds its transforms from these two, so they are set first.
    FColumns = *Columns;
    FRows = *Rows;
    FReady = Create(Root, Depth, BitsPerPixel);
    // Create can fail with some objects already made, and this frees them.
    if (!FReady) Release(Connection);
}

bool TX11Scaler::Create(xcb_window_t Root, int Depth, int BitsPerPixel) {
    const uint32_t Format = FormatOfVisual(FConnection, RootVisualOf(FConnection, Root));
    if (!Format) return false;
    FTarget = xcb_generate_id(FConnection);
    FRootPicture = xcb_generate_id(FConnection);
    FTargetPicture = xcb_generate_id(FConnection);
    // Without this mode the windows lying over the root would be left out of the picture.
    const uint32_t WithChildren = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    // The filter's name is sent by length, hence the sizeof less the closing zero.
    static constexpr char Nearest[] = "nearest";
    // All requests go out before the first wait. The pixmap must come before the picture made on
    // it, and the checks below rely on the places of the first three.
    const xcb_void_cookie_t Requests[] = {
        xcb_create_pixmap_checked(FConnection, uint8_t(Depth), FTarget, Root, uint16_t(FSize.width()),
                                  uint16_t(FSize.height())),
        xcb_render_create_picture_checked(FConnection, FTargetPicture, FTarget, Format, 0, nullptr),
        xcb_render_create_picture_checked(FConnection, FRootPicture, Root, Format, XCB_RENDER_CP_SUBWINDOW_MODE,
                                          &WithChildren),
        xcb_render_set_picture_transform_checked(FConnection, FRootPicture, TransformOf(FColumns, FRows)),
        xcb_render_set_picture_filter_checked(FConnection, FRootPicture, sizeof Nearest - 1, Nearest, 0, nullptr),
    };
    bool Refused[std::size(Requests)];
    for (size_t I = 0; I < std::size(Requests); ++I) Refused[I] = Failed(FConnection, Requests[I]);
    // What was not made is not freed either: no error for the toolkit to report.
    if (Refused[0]) FTarget = 0;
    if (Refused[1]) FTargetPicture = 0;
    if (Refused[2]) FRootPicture = 0;
    // A refused transform or filter ends here too, with the ids kept so that Release frees their
    // objects.
    if (std::find(std::begin(Refused), std::end(Refused), true) != std::end(Refused)) return false;
    return PicksTheStretchsPixels(Root, Depth, BitsPerPixel, Format);
}

// A pattern as large as the root's part up to the area, scaled by the same transform, must
// come back with every target pixel the one the stretch's rule picks.
bool TX11Scaler::PicksTheStretchsPixels(xcb_window_t Root, int Depth, int BitsPerPixel, uint32_t Format) {
    // The pattern starts at the root's origin, not the area's, so that the offsets in the
    // transform fit it unchanged. QRect's right is the last column inside: an area at x = 100 of
    // width 50 needs 150 columns.
    const int Width = FArea.right() + 1, Height = FArea.bottom() + 1;
    const xcb_pixmap_t Pattern = xcb_generate_id(FConnection);
    const uint32_t PatternPicture = xcb_generate_id(FConnection);
    if (Failed(FConnection, xcb_create_pixmap_checked(FConnection, uint8_t(Depth), Pattern, Root, uint16_t(Width),
                                                      uint16_t(Height))))
        return false;
    UploadPattern(FConnection, Pattern, Depth, BitsPerPixel, Width, Height);
    static constexpr char Nearest[] = "nearest";
    xcb_render_create_picture(FConnection, PatternPicture, Pattern, Format, 0, nullptr);
    xcb_render_set_picture_transform(FConnection, PatternPicture, TransformOf(FColumns, FRows));
    xcb_render_set_picture_filter(FConnection, PatternPicture, sizeof Nearest - 1, Nearest, 0, nullptr);
    xcb_render_composite(FConnection, XCB_RENDER_PICT_OP_SRC, PatternPicture, XCB_NONE, FTargetPicture, 0, 0, 0, 0, 0,
                         0, uint16_t(FSize.width()), uint16_t(FSize.height()));
    const auto Image = Owned(xcb_get_image_reply(
        FConnection,
        xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FTarget, 0, 0, uint16_t(FSize.width()),
                      uint16_t(FSize.height()), ~0u),
        nullptr));
    // The pattern is no longer needed once the image has been asked for and awaited, and freeing
    // it here covers all the returns below.
    xcb_render_free_picture(FConnection, PatternPicture);
    xcb_free_pixmap(FConnection, Pattern);
    const int Stride = BytesPerLine(FSize.width(), BitsPerPixel);
    // A short or missing image counts as a failed test, and the loops below never read past its
    // end.
    if (!Image || xcb_get_image_data_length(Image.get()) < int64_t(Stride) * FSize.height()) return false;
    const uint8_t* Pixels = xcb_get_image_data(Image.get());
    for (int Y = 0; Y < FSize.height(); ++Y) {
        const int SourceY = FArea.y() + int(RuleAt(Y, FArea.height(), FSize.height()));
        const uint8_t* Row = Pixels + size_t(Y) * size_t(Stride);
        for (int X = 0; X < FSize.width(); ++X) {
            // RuleAt counts from the area's start: with an area 3 wide at x = 10 and a target 2
            // wide, X = 1 must show column 10 + 1 = 11.
            const int SourceX = FArea.x() + int(RuleAt(X, FArea.width(), FSize.width()));
            if (LoadPixel(Row + X * BitsPerPixel / 8, BitsPerPixel) != PatternAt(SourceX, SourceY, BitsPerPixel))
                return false;
        }
    }
    return true;
}

// Only queues the request, so the caller can send more before waiting in Succeeded. The source
// position is 0, 0 because the transform already holds the area's place. Needs the pictures that
// Create made.
xcb_void_cookie_t TX11Scaler::Draw() {
    return xcb_render_composite_checked(FConnection, XCB_RENDER_PICT_OP_SRC, FRootPicture, XCB_NONE, FTargetPicture, 0,
                                        0, 0, 0, 0, 0, uint16_t(FSize.width()), uint16_t(FSize.height()));
}

bool TX11Scaler::Succeeded(xcb_void_cookie_t Drawn) { return !Failed(FConnection, Drawn); }

void TX11Scaler::Release(xcb_connection_t* Live) {
    // On any other connection the ids are just forgotten. An id of 0 marks an object that was
    // never made or is already freed, and is skipped.
    if (Live == FConnection) {
        if (FRootPicture) xcb_render_free_picture(FConnection, FRootPicture);
        if (FTargetPicture) xcb_render_free_picture(FConnection, FTargetPicture);
        if (FTarget) xcb_free_pixmap(FConnection, FTarget);
        xcb_flush(FConnection);
    }
    FRootPicture = FTargetPicture = 0;
    FTarget = 0;
    FReady = false;
}

}  // namespace platform
