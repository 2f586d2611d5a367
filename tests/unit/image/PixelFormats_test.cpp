// The pixel store's colour rules against the toolkit whose pixels the program has always shown
// and saved: every format change, pixel read, fill, inversion and drawing of one store onto
// another gives the bytes Qt's own conversions and painter give.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "PixelConvert.h"
#include "PixelDrawing.h"
#include "PixelStore.h"
#include "Stretch.h"
#include "QtConversions.h"

using namespace platform;

namespace {

constexpr TPixelFormat Formats[] = {pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

const char* NameOf(TPixelFormat Format) {
    switch (Format) {
        case pf8bit: return "8";
        case pf15bit: return "15";
        case pf16bit: return "16";
        case pf24bit: return "24";
        case pf32bit: return "32";
    }
    return "?";
}

// 256 colours, some of them twice and some close together, so nearest-colour ties happen.
std::vector<TColor> TestPalette() {
    std::mt19937 Random(7);
    std::vector<TColor> Palette(256);
    for (TColor& Entry : Palette) Entry = TColor(Random() & 0xFFFFFF);
    for (size_t I = 0; I < 32; ++I) Palette[200 + I] = Palette[I * 3];
    for (size_t I = 0; I < 16; ++I) Palette[240 + I] = Palette[I] ^ 0x010101;
    return Palette;
}

// 256 x 256 pixels: every 16-bit value once, the 8-bit indices and the 24 and 32-bit colours
// spread widely, the fourth byte of 32-bit pixels varied as a screen may leave it.
TPixelStore Sample(TPixelFormat Format) {
    TPixelStore Store(256, 256, Format);
    if (Format == pf8bit) Store.SetPalette(TestPalette());
    std::mt19937 Random(11);
    for (int Y = 0; Y < 256; ++Y) {
        for (int X = 0; X < 256; ++X) {
            const uint32_t Value = Format == pf15bit || Format == pf16bit ? uint32_t(Y << 8 | X) : Random();
            SetPixelValueAt(Store, X, Y, Format == pf8bit ? Value & 0xFF : Value);
        }
    }
    return Store;
}

// The pixel bytes of each row, the padding left out.
std::vector<uint8_t> RowBytes(const QImage& Image) {
    std::vector<uint8_t> Bytes;
    const size_t Row = size_t(Image.width()) * size_t(Image.depth() / 8);
    for (int Y = 0; Y < Image.height(); ++Y) Bytes.insert(Bytes.end(), Image.constScanLine(Y), Image.constScanLine(Y) + Row);
    return Bytes;
}

std::vector<uint8_t> RowBytes(const TPixelStore& Store) { return RowBytes(ImageOver(Store)); }

// Where two byte runs first differ, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int BytesPerPixel) {
    if (A.size() != B.size()) return "sizes " + std::to_string(A.size()) + " and " + std::to_string(B.size());
    for (size_t I = 0; I < A.size(); ++I)
        if (A[I] != B[I]) return "pixel " + std::to_string(I / size_t(BytesPerPixel)) + " byte " + std::to_string(I % size_t(BytesPerPixel));
    return "none";
}

QImage QtConverted(const QImage& Source, TPixelFormat Format, const std::vector<TColor>& Palette) {
    return Format == pf8bit ? Source.convertToFormat(QImage::Format_Indexed8, ColorTableOf(Palette))
                            : Source.convertToFormat(ImageFormatFor(Format));
}

TEST(PixelFormats, EveryConversionGivesQtsBytes) {
    const std::vector<TColor> Palette = TestPalette();
    for (TPixelFormat From : Formats) {
        const TPixelStore Source = Sample(From);
        const QImage SourceImage = ImageOver(Source).copy();
        for (TPixelFormat To : Formats) {
            if (To == From) continue;
            SCOPED_TRACE(std::string(NameOf(From)) + " to " + NameOf(To));
            const TPixelStore Ours = Converted(Source, To, Palette);
            const QImage Qt = QtConverted(SourceImage, To, Palette);
            ASSERT_EQ(Ours.Format(), To);
            ASSERT_EQ(Ours.BytesPerLine(), Qt.bytesPerLine());
            const std::vector<uint8_t> Want = RowBytes(Qt), Got = RowBytes(Ours);
            EXPECT_TRUE(Got == Want) << "first difference: " << FirstDifference(Got, Want, Ours.BytesPerPixel());
            if (To == pf8bit) {
                EXPECT_EQ(Ours.Palette(), Palette);
            }
        }
    }
}

TEST(PixelFormats, RoundTripsThroughFewerBitsGiveQtsBytes) {
    const std::pair<TPixelFormat, TPixelFormat> Trips[] = {{pf24bit, pf16bit}, {pf24bit, pf15bit}, {pf32bit, pf16bit},
                                                           {pf16bit, pf15bit}, {pf15bit, pf16bit}, {pf24bit, pf8bit}};
    const std::vector<TColor> Palette = TestPalette();
    for (const auto& [Start, Via] : Trips) {
        SCOPED_TRACE(std::string(NameOf(Start)) + " by " + NameOf(Via));
        const TPixelStore Source = Sample(Start);
        const TPixelStore Ours = Converted(Converted(Source, Via, Palette), Start, {});
        const QImage Qt = QtConverted(QtConverted(ImageOver(Source).copy(), Via, Palette), Start, {});
        const std::vector<uint8_t> Want = RowBytes(Qt), Got = RowBytes(Ours);
        EXPECT_TRUE(Got == Want) << "first difference: " << FirstDifference(Got, Want, Ours.BytesPerPixel());
    }
}

TEST(PixelFormats, PixelReadsGiveQtsColours) {
    for (TPixelFormat Format : Formats) {
        SCOPED_TRACE(NameOf(Format));
        const TPixelStore Store = Sample(Format);
        const QImage Image = ImageOver(Store);
        int Wrong = 0;
        for (int Y = 0; Y < Store.Height(); ++Y) {
            for (int X = 0; X < Store.Width(); ++X) {
                const QRgb Qt = Image.pixel(X, Y);
                if (PixelColorAt(Store, X, Y) != RGB(qRed(Qt), qGreen(Qt), qBlue(Qt)) && Wrong++ < 3)
                    ADD_FAILURE() << "at " << X << "," << Y;
            }
        }
        EXPECT_EQ(Wrong, 0);
    }
}

// Qt's painter cannot draw on palette images, and neither do the canvas's fills; the others are
// filled and inverted as Qt fills and inverts them.
TEST(PixelFormats, FillsAndInversionsGiveQtsBytes) {
    const TColor Colors[] = {RGB(0x30, 0xA0, 0xF8), RGB(0x07, 0x03, 0xFF), RGB(0x81, 0x7F, 0x04), clWhite, clBlack};
    for (TPixelFormat Format : {pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(NameOf(Format));
        TPixelStore Store = Sample(Format);
        QImage Image = ImageOver(Store).copy();
        int Offset = 0;
        for (TColor Color : Colors) {
            const TRect Area = Rect(3 + Offset, 5, 60 + Offset, 70 + Offset);
            FillArea(Store, Area, Color);
            QPainter(&Image).fillRect(QRect(Area.Left, Area.Top, Area.Width(), Area.Height()),
                                      QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)));
            Offset += 37;
        }
        for (int I = 0; I < 2000; I += 7) {
            const int X = I % 256, Y = I / 9;
            InvertPixel(Store, X, Y);
            Image.setPixel(X, Y, Image.pixel(X, Y) ^ 0x00FFFFFFu);
        }
        const std::vector<uint8_t> Want = RowBytes(Image), Got = RowBytes(Store);
        EXPECT_TRUE(Got == Want) << "first difference: " << FirstDifference(Got, Want, Store.BytesPerPixel());
    }
}

TEST(PixelFormats, DrawingOneStoreOnAnotherGivesQtsBytes) {
    for (TPixelFormat From : Formats) {
        for (TPixelFormat To : {pf15bit, pf16bit, pf24bit, pf32bit}) {
            SCOPED_TRACE(std::string(NameOf(From)) + " on " + NameOf(To));
            TPixelStore Source = Sample(From);
            TPixelStore Dest = Sample(To);
            QImage Image = ImageOver(Dest).copy();
            const TRect Clip = Rect(10, 20, 200, 240);
            DrawStore(Source, Dest, -30, 40, Clip);
            {
                QPainter Painter(&Image);
                Painter.setClipRect(QRect(Clip.Left, Clip.Top, Clip.Width(), Clip.Height()));
                Painter.setCompositionMode(QPainter::CompositionMode_Source);
                Painter.drawImage(QPoint(-30, 40), ImageOver(std::as_const(Source)));
            }
            const std::vector<uint8_t> Want = RowBytes(Image), Got = RowBytes(Dest);
            EXPECT_TRUE(Got == Want) << "first difference: " << FirstDifference(Got, Want, Dest.BytesPerPixel());
        }
    }
}

}  // namespace

namespace {

// The whole-screen stretch skips what has not changed on the screen only while the picture it
// drew into is untouched: every way to write pixels must show in the version, and no two stores
// may share one.
TEST(PixelStoreVersion, ChangesWithEveryWriteAndNeverWithAReadOrBetweenStores) {
    TPixelStore Store(4, 3, pf24bit);
    const std::pair<const char*, std::function<void(TPixelStore&)>> Writes[] = {
        {"ScanLine", [](TPixelStore& S) { S.ScanLine(1)[0] = 1; }},
        {"Bits", [](TPixelStore& S) { S.Bits()[0] = 2; }},
        {"Pixels", [](TPixelStore& S) { S.Pixels().Bits[0] = 3; }},
        {"SetPalette", [](TPixelStore& S) { S.SetPalette({clWhite}); }},
        {"fill", [](TPixelStore& S) { FillArea(S, Rect(0, 0, 1, 1), clWhite); }},
    };
    for (const auto& [Name, Write] : Writes) {
        const uint64_t Before = Store.Version();
        Write(Store);
        EXPECT_NE(Store.Version(), Before) << Name;
    }
    const uint64_t Now = Store.Version();
    (void)std::as_const(Store).ScanLine(2);
    (void)Store.PixelsForReading();
    (void)PixelColorAt(Store, 1, 1);
    EXPECT_EQ(Store.Version(), Now) << "reads";
    const TPixelStore Copy = Store;
    EXPECT_NE(Copy.Version(), Store.Version()) << "a copy is a store of its own";
    TPixelStore Moved = std::move(Store);
    EXPECT_EQ(Moved.Version(), Now) << "moved, the pixels are the same";
    EXPECT_TRUE(Store.Empty());
    EXPECT_NE(Store.Version(), Now);
}

}  // namespace

namespace {

// Each row's pixel bytes through ScanLine, whatever the layout.
std::vector<uint8_t> ScanLineBytes(const TPixelStore& Store) {
    std::vector<uint8_t> Bytes;
    const size_t Row = size_t(Store.Width()) * size_t(Store.BytesPerPixel());
    for (int Y = 0; Y < Store.Height(); ++Y) Bytes.insert(Bytes.end(), Store.ScanLine(Y), Store.ScanLine(Y) + Row);
    return Bytes;
}

TPixelStore InFileLayout(TPixelStore Store, size_t Lead) {
    Store.UseFileLayout(Lead);
    return Store;
}

// A store whose rows lie bottom-up in a file image reads and takes a stretch (enlarging,
// shrinking, clipped, reading from one such store into another) exactly as one with rows
// top-down, and shows in Qt the same.
TEST(PixelStoreFileImage, BottomUpRowsStretchAndShowAsTopDownOnes) {
    for (const TPixelFormat Format : {pf8bit, pf16bit, pf24bit}) {
        SCOPED_TRACE(NameOf(Format));
        const TPixelStore Source = Sample(Format);
        const TPixelStore BottomUpSource = InFileLayout(Source, 54);
        ASSERT_EQ(ScanLineBytes(BottomUpSource), ScanLineBytes(Source));
        EXPECT_EQ(RowBytes(BottomUpSource), RowBytes(Source)) << "as Qt shows it";
        const struct {
            TRect From, To, Clip;
        } Cases[] = {
            {Rect(0, 0, 256, 256), Rect(0, 0, 101, 77), TRect{}},
            {Rect(10, 20, 60, 50), Rect(0, 0, 101, 77), TRect{}},
            {Rect(0, 0, 256, 256), Rect(-5, 3, 90, 70), Rect(7, 9, 50, 40)},
        };
        for (const auto& C : Cases) {
            TPixelStore Want(101, 77, Format), Got = InFileLayout(TPixelStore(101, 77, Format), 66), FromBottomUp(101, 77, Format);
            if (Format == pf8bit) {
                Want.SetPalette(Source.Palette());
                Got.SetPalette(Source.Palette());
                FromBottomUp.SetPalette(Source.Palette());
            }
            StretchNearest(Source, C.From, Want, C.To, C.Clip);
            StretchNearest(Source, C.From, Got, C.To, C.Clip);
            StretchNearest(BottomUpSource, C.From, FromBottomUp, C.To, C.Clip);
            EXPECT_EQ(ScanLineBytes(Got), ScanLineBytes(Want)) << "into bottom-up rows";
            EXPECT_EQ(ScanLineBytes(FromBottomUp), ScanLineBytes(Want)) << "from bottom-up rows";
        }
    }
}

// A save on another thread holds the file image: every way to write pixels or the lead then
// goes to a copy of the store's own and the held bytes stay as they were; once let go, writes
// land in the same image again, with no copy.
TEST(PixelStoreFileImage, AHeldImageIsNeverWrittenAndALetGoOneIsReused) {
    const std::pair<const char*, std::function<void(TPixelStore&)>> Writes[] = {
        {"ScanLine", [](TPixelStore& S) { S.ScanLine(1)[0] = 1; }},
        {"Pixels", [](TPixelStore& S) { S.Pixels().Bits[0] = 3; }},
        {"fill", [](TPixelStore& S) { FillArea(S, Rect(0, 0, 2, 2), clWhite); }},
        {"lead", [](TPixelStore& S) { S.FileImageForWriting()[0] = 'X'; }},
    };
    for (const auto& [Name, Write] : Writes) {
        TPixelStore Store = InFileLayout(Sample(pf24bit), 54);
        const TPixelStore::THeldImage Held = Store.HoldFileImage();
        const std::vector<uint8_t> Before(Held.Bytes.begin(), Held.Bytes.end());
        const std::vector<uint8_t> PixelsBefore = ScanLineBytes(Store);
        Write(Store);
        EXPECT_EQ(std::vector<uint8_t>(Held.Bytes.begin(), Held.Bytes.end()), Before) << Name;
        EXPECT_NE(Store.FileImageForWriting().data(), Held.Bytes.data()) << Name;
        if (std::string(Name) != "lead") {
            EXPECT_NE(ScanLineBytes(Store), PixelsBefore) << Name << ": the write is in the store";
        }
        EXPECT_TRUE(Store.InFileLayout()) << Name;
    }
    TPixelStore Store = InFileLayout(Sample(pf24bit), 54);
    const uint8_t* Image = Store.FileImageForWriting().data();
    { const TPixelStore::THeldImage Held = Store.HoldFileImage(); }
    Store.ScanLine(0)[0] = 9;
    EXPECT_EQ(Store.FileImageForWriting().data(), Image) << "no hold left: written in place";
    EXPECT_EQ(Image[54 + 255 * Store.BytesPerLine()], 9) << "row 0 is the last in the image";
}

}  // namespace
