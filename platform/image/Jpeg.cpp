#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <jpeglib.h>

#include "SysUtils.h"

namespace platform {

namespace {
// libjpeg reports failures by calling error_exit, which must not return: it jumps back to the
// decoding step that is running, which then throws as C++ code again.
struct TJpegErrors {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr Info) {
    auto* Errors = reinterpret_cast<TJpegErrors*>(Info->err);
    Errors->Base.format_message(Info, Errors->Message);
    std::longjmp(Errors->Jump, 1);
}

// Warnings (a premature end of data, corrupt entropy data) fail the decoding too: libjpeg
// would otherwise pad a truncated picture with grey and carry on.
void OnMessage(j_common_ptr Info, int Level) {
    if (Level < 0) OnError(Info);
}

void Silent(j_common_ptr) {}

constexpr long long MaxPixels = 1LL << 28;   // keeps a forged header from asking for gigabytes

struct TJpegDecoder {
    jpeg_decompress_struct Info{};
    TJpegErrors Errors{};

    explicit TJpegDecoder(std::span<const unsigned char> Data) {
        Info.err = jpeg_std_error(&Errors.Base);
        Errors.Base.error_exit = OnError;
        Errors.Base.emit_message = OnMessage;
        Errors.Base.output_message = Silent;
        jpeg_create_decompress(&Info);
        jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&Info); }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    [[noreturn]] void Fail() const { throw EInvalidGraphic(String("Invalid JPEG image: ") + Errors.Message); }
};

// Each step below holds only plain locals, so the jump back skips no destructor.
bool ReadHeader(TJpegDecoder& D) {
    if (setjmp(D.Errors.Jump)) return false;
    jpeg_read_header(&D.Info, TRUE);
    return true;
}

bool Start(TJpegDecoder& D) {
    if (setjmp(D.Errors.Jump)) return false;
    D.Info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&D.Info);
    return true;
}

bool ReadRows(TJpegDecoder& D, uint8_t* Bits, size_t BytesPerLine) {
    if (setjmp(D.Errors.Jump)) return false;
    while (D.Info.output_scanline < D.Info.output_height) {
        JSAMPROW Row = Bits + size_t(D.Info.output_scanline) * BytesPerLine;
        jpeg_read_scanlines(&D.Info, &Row, 1);
    }
    jpeg_finish_decompress(&D.Info);
    return true;
}
TPixelStore NewPicture(int Width, int Height) {
    try {
        return TPixelStore(Width, Height, pf24bit);
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("Unsupported JPEG image: too large");
    }
}
}  // namespace

TPixelStore DecodeJpeg(std::span<const unsigned char> Data) {
    if (Data.empty()) throw EInvalidGraphic("Invalid JPEG image: no data");
    TJpegDecoder D(Data);
    if (!ReadHeader(D)) D.Fail();
    if (D.Info.num_components != 3) {
        throw EInvalidGraphic("Unsupported JPEG image: " + std::to_string(D.Info.num_components) +
                              " colour components (three are needed)");
    }
    if (static_cast<long long>(D.Info.image_width) * D.Info.image_height > MaxPixels) {
        throw EInvalidGraphic("Unsupported JPEG image: too large");
    }
    if (!Start(D)) D.Fail();
    TPixelStore Image = NewPicture(int(D.Info.output_width), int(D.Info.output_height));
    if (!ReadRows(D, Image.Bits(), size_t(Image.BytesPerLine()))) D.Fail();
    return Image;
}

}  // namespace platform
