#include "OutputTransform.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
struct TPoint {
    int64_t X, Y;
};

bool Turned(int Transform) { return Transform % 2 == 1; }

// Where the logical pixel X, Y of a Logical-sized picture lies in the output's buffer. The
// compositor put the picture there by flipping it around the vertical axis (transforms 4-7),
// then turning it counter-clockwise by a quarter per step.
TPoint InBuffer(int64_t X, int64_t Y, QSize Logical, int Transform) {
    const int64_t W = Logical.width(), H = Logical.height();
    if (Transform >= 4) X = W - 1 - X;
    switch (Transform % 4) {
        case 1: return {Y, W - 1 - X};
        case 2: return {W - 1 - X, H - 1 - Y};
        case 3: return {H - 1 - Y, X};
        default: return {X, Y};
    }
}

// The logical pixel that lies at buffer pixel X, Y: InBuffer undone.
TPoint InPicture(int64_t X, int64_t Y, QSize Logical, int Transform) {
    const int64_t W = Logical.width(), H = Logical.height();
    TPoint P{X, Y};
    switch (Transform % 4) {
        case 1: P = {W - 1 - Y, X}; break;
        case 2: P = {W - 1 - X, H - 1 - Y}; break;
        case 3: P = {Y, H - 1 - X}; break;
        default: break;
    }
    if (Transform >= 4) P.X = W - 1 - P.X;
    return P;
}

inline uint32_t SwappedRedBlue(uint32_t Pixel) {
    return (Pixel & 0xFF00FF00u) | (Pixel & 0xFFu) << 16 | (Pixel >> 16 & 0xFFu);
}
}  // namespace

QSize TransformedSize(QSize Mode, int Transform) { return Turned(Transform) ? Mode.transposed() : Mode; }

void UndoOutputTransform(const TPixelBuffer& Source, int Transform, bool YInvert, bool SwapRedBlue,
                         TPixelBuffer& Dest) {
    const QSize Logical(Dest.Width, Dest.Height);
    const auto Offset = [&](TPoint P) {
        if (YInvert) P.Y = Source.Height - 1 - P.Y;
        return P.Y * Source.BytesPerLine + P.X * 4;
    };
    // The mapping is affine: one step right or down in the picture is a fixed step in the buffer.
    const int64_t Origin = Offset(InBuffer(0, 0, Logical, Transform));
    const int64_t StepX = Offset(InBuffer(1, 0, Logical, Transform)) - Origin;
    const int64_t StepY = Offset(InBuffer(0, 1, Logical, Transform)) - Origin;
    for (int Y = 0; Y < Dest.Height; ++Y) {
        const uint8_t* From = Source.Bits + Origin + Y * StepY;
        auto* To = reinterpret_cast<uint32_t*>(Dest.Bits + int64_t(Y) * Dest.BytesPerLine);
        for (int X = 0; X < Dest.Width; ++X, From += StepX) {
            uint32_t Pixel;
            std::memcpy(&Pixel, From, 4);
            To[X] = SwapRedBlue ? SwappedRedBlue(Pixel) : Pixel;
        }
    }
}

QRect UprightArea(const QRect& Area, QSize Buffer, int Transform) {
    const QRect Within = Area & QRect(QPoint(0, 0), Buffer);
    if (Within.isEmpty()) return {};
    const QSize Logical = TransformedSize(Buffer, Transform);
    // Opposite corners stay opposite under every turn and flip.
    const TPoint A = InPicture(Within.left(), Within.top(), Logical, Transform);
    const TPoint B = InPicture(Within.right(), Within.bottom(), Logical, Transform);
    return QRect(QPoint(int(std::min(A.X, B.X)), int(std::min(A.Y, B.Y))),
                 QPoint(int(std::max(A.X, B.X)), int(std::max(A.Y, B.Y))));
}

}  // namespace platform
