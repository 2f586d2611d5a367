#include "Graphics.h"

#include <QPainter>
#include <QFontMetrics>
#include <array>
#include <cmath>
#include <utility>

#include "Classes.h"
#include "CanvasTarget.h"
#include "FontMatch.h"
#include "QtConversions.h"
#include "Stretch.h"

namespace platform {

namespace {
// System colours by their index (the low byte of the cl* value): a classic light scheme.
constexpr std::array<TColor, 31> SystemColors = {
    RGB(212, 208, 200),  // 0 scroll bar
    RGB(58, 110, 165),   // 1 desktop background
    RGB(10, 36, 106),    // 2 active caption: navy
    RGB(128, 128, 128),  // 3 inactive caption
    RGB(212, 208, 200),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(0, 0, 0),        // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(255, 255, 255),  // 9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(64, 64, 64),     // 21 3D dark shadow
    RGB(212, 208, 200),  // 22 3D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(181, 181, 181),  // 25 (unused slot)
    RGB(0, 0, 128),      // 26 hot light
    RGB(185, 209, 234),  // 27 gradient of the active caption: light blue
    RGB(215, 228, 242),  // 28 gradient of the inactive caption
    RGB(49, 106, 197),   // 29 menu highlight
    RGB(212, 208, 200),  // 30 menu bar
};

constexpr TColor SystemColor(int Index) { return TColor(0x80000000u | unsigned(Index)); }

constexpr TIdentMapEntry ColorNames[] = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    {0xC0C0C0, "clLtGray"}, {0x808080, "clDkGray"}, {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {SystemColor(0), "clScrollBar"}, {SystemColor(1), "clBackground"},
    {SystemColor(2), "clActiveCaption"}, {SystemColor(3), "clInactiveCaption"},
    {SystemColor(4), "clMenu"}, {SystemColor(5), "clWindow"}, {SystemColor(6), "clWindowFrame"},
    {SystemColor(7), "clMenuText"}, {SystemColor(8), "clWindowText"},
    {SystemColor(9), "clCaptionText"}, {SystemColor(10), "clActiveBorder"},
    {SystemColor(11), "clInactiveBorder"}, {SystemColor(12), "clAppWorkSpace"},
    {SystemColor(13), "clHighlight"}, {SystemColor(14), "clHighlightText"},
    {SystemColor(15), "clBtnFace"}, {SystemColor(16), "clBtnShadow"}, {SystemColor(17), "clGrayText"},
    {SystemColor(18), "clBtnText"}, {SystemColor(19), "clInactiveCaptionText"},
    {SystemColor(20), "clBtnHighlight"}, {SystemColor(21), "cl3DDkShadow"},
    {SystemColor(22), "cl3DLight"}, {SystemColor(23), "clInfoText"}, {SystemColor(24), "clInfoBk"},
    {SystemColor(26), "clHotLight"}, {SystemColor(27), "clGradientActiveCaption"},
    {SystemColor(28), "clGradientInactiveCaption"}, {SystemColor(29), "clMenuHighlight"},
    {SystemColor(30), "clMenuBar"},
};

QRect ToQRect(const TRect& R) {
    const TRect N = R.Normalized();
    return QRect(N.Left, N.Top, N.Width(), N.Height());
}

// CLR_INVALID: what a pixel read outside the surface gives.
constexpr TColor InvalidColor = -1;
}  // namespace

TColor ColorToRGB(TColor Color) {
    if (Color >= 0) return Color & 0xFFFFFF;
    const unsigned Index = unsigned(Color) & 0xFF;
    return Index < SystemColors.size() ? SystemColors[Index] : clBlack;
}

bool IdentToColor(const String& Ident, TColor& Color) {
    int Value = 0;
    if (!IdentToInt(Ident, Value, ColorNames)) return false;
    Color = TColor(Value);
    return true;
}

TRect TRect::Normalized() const {
    TRect N = *this;
    if (N.Right < N.Left) std::swap(N.Left, N.Right);
    if (N.Bottom < N.Top) std::swap(N.Top, N.Bottom);
    return N;
}

int TFont::Size() const { return int(std::lround(FHeight * 72.0 / 96.0)); }
void TFont::SetSize(int Points) { FHeight = int(std::lround(Points * 96.0 / 72.0)); }

namespace {
// QPainter cannot paint on palette images; copies into them go through StretchNearest.
QImage& PaintableImage(const TCanvas& Canvas) {
    QImage& Image = TargetImage(Canvas);
    if (Image.format() == QImage::Format_Indexed8) throw EInvalidGraphic("Cannot draw on an 8-bit bitmap");
    return Image;
}

void PreparePainter(QPainter& Painter, const TCanvasTarget& Target) {
    if (!Target.Clip().isNull()) Painter.setClipRect(Target.Clip());
    Painter.translate(Target.Origin());
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
}

QFontMetrics MetricsFor(const TCanvas& Canvas, const QFont& Font) {
    QImage* Image = Canvas.Target() ? Canvas.Target()->Image() : nullptr;
    if (Image && !Image->isNull()) return QFontMetrics(Font, Image);
    return QFontMetrics(Font);
}
}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::SetHandle(HDC Value) { FHandle = Value; }

void TCanvas::SetTarget(std::unique_ptr<TCanvasTarget> Target) { FTarget = std::move(Target); }

void TCanvas::FillRect(const TRect& R) {
    QImage& Image = PaintableImage(*this);
    if (FBrush.Style() == bsClear) return;
    const QRect Area = ToQRect(R);
    {
        QPainter Painter(&Image);
        PreparePainter(Painter, *FTarget);
        Painter.fillRect(Area, QColorOf(FBrush.Color()));
    }
    ReportChange(*FTarget, Image, Area);
}

// Like the GDI call: the outermost row and column of R on each side, in the brush colour.
void TCanvas::FrameRect(const TRect& R) {
    QImage& Image = PaintableImage(*this);
    if (FBrush.Style() == bsClear) return;
    const QRect Area = ToQRect(R);
    if (Area.isEmpty()) return;
    {
        QPainter Painter(&Image);
        PreparePainter(Painter, *FTarget);
        const QColor Color = QColorOf(FBrush.Color());
        const int W = Area.width(), H = Area.height();
        Painter.fillRect(QRect(Area.left(), Area.top(), W, 1), Color);
        Painter.fillRect(QRect(Area.left(), Area.top() + H - 1, W, 1), Color);
        Painter.fillRect(QRect(Area.left(), Area.top(), 1, H), Color);
        Painter.fillRect(QRect(Area.left() + W - 1, Area.top(), 1, H), Color);
    }
    ReportChange(*FTarget, Image, Area);
}

// Like the GDI call: the dots start at R's top-left corner and alternate along its outline.
void TCanvas::DrawFocusRect(const TRect& R) {
    QImage& Image = PaintableImage(*this);
    const QRect Area = ToQRect(R);
    if (Area.isEmpty()) return;
    const QPoint Origin = FTarget->Origin();
    const QRect Clip = FTarget->Clip().isNull() ? Image.rect() : FTarget->Clip() & Image.rect();
    auto Dot = [&](int X, int Y) {
        const QPoint At = QPoint(X, Y) + Origin;
        if ((X - Area.left() + Y - Area.top()) % 2 == 0 && Clip.contains(At))
            Image.setPixel(At, Image.pixel(At) ^ 0x00FFFFFFu);
    };
    for (int X = Area.left(); X <= Area.right(); ++X) {
        Dot(X, Area.top());
        if (Area.height() > 1) Dot(X, Area.bottom());
    }
    for (int Y = Area.top() + 1; Y < Area.bottom(); ++Y) {
        Dot(Area.left(), Y);
        if (Area.width() > 1) Dot(Area.right(), Y);
    }
    ReportChange(*FTarget, Image, Area);
}

void TCanvas::TextOut(int X, int Y, const String& Text) {
    QImage& Image = PaintableImage(*this);
    const QFont Font = FontFor(FFont);
    const QFontMetrics Metrics(Font, &Image);
    const QString Str = ToQString(Text);
    const QRect Cell(X, Y, Metrics.horizontalAdvance(Str), Metrics.height());
    {
        QPainter Painter(&Image);
        PreparePainter(Painter, *FTarget);
        if (FBrush.Style() != bsClear) Painter.fillRect(Cell, QColorOf(FBrush.Color()));
        Painter.setFont(Font);
        Painter.setPen(QColorOf(FFont.Color()));
        Painter.drawText(QPoint(X, Y + Metrics.ascent()), Str);
    }
    ReportChange(*FTarget, Image, Cell);
}

int TCanvas::TextWidth(const String& Text) {
    const QFont Font = FontFor(FFont);
    return MetricsFor(*this, Font).horizontalAdvance(ToQString(Text));
}

int TCanvas::TextHeight(const String& Text) {
    (void)Text;   // one line: the font's height, whatever the letters
    const QFont Font = FontFor(FFont);
    return MetricsFor(*this, Font).height();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
    QImage& Image = TargetImage(*this);
    const TRect DestN = Dest.Normalized();
    const QPoint Origin = FTarget->Origin();
    const TRect DestInImage = Rect(DestN.Left + Origin.x(), DestN.Top + Origin.y(), DestN.Right + Origin.x(),
                                   DestN.Bottom + Origin.y());
    if (Source.Handle()) {
        Source.Handle()->StretchTo(Image, DestInImage, FTarget->Clip(), SourceRect);
    } else {
        QImage& From = TargetImage(Source);
        const QPoint SourceOrigin = Source.Target()->Origin();
        const TRect S = SourceRect.Normalized();
        const TRect SourceInImage = Rect(S.Left + SourceOrigin.x(), S.Top + SourceOrigin.y(),
                                         S.Right + SourceOrigin.x(), S.Bottom + SourceOrigin.y());
        // A copy within one image must not read what it has already written.
        if (&From == &Image) {
            const QImage Snapshot = From.copy();
            StretchNearest(Snapshot, SourceInImage, Image, DestInImage, FTarget->Clip());
        } else {
            StretchNearest(From, SourceInImage, Image, DestInImage, FTarget->Clip());
        }
    }
    ReportChange(*FTarget, Image, ToQRect(DestN));
}

TColor TCanvas::Pixel(int X, int Y) {
    const QImage& Image = TargetImage(*this);
    const QPoint At = QPoint(X, Y) + FTarget->Origin();
    if (!Image.rect().contains(At)) return InvalidColor;
    return ColorOfQRgb(Image.pixel(At));
}

}  // namespace platform
