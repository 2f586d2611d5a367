// BMP files: header bytes, pixel rows as an independent reader (Pillow) sees them, and the
// failures of writing a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#ifndef _WIN32
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Graphics.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "PixelConvert.h"

using namespace platform;

namespace fs = std::filesystem;

namespace {

// Encodes a small sample bitmap in each pixel format and checks the result against bytes worked
// out here, against the in-place encoder and against Pillow. SampleBitmap makes the picture,
// FileBytesOf gives the expected bytes of a pixel, and U16 and U32 read header fields. The tests
// that write files work in a temporary folder of their own. Those that need fewer rights or a size
// limit save in a forked child and report through its exit code. The last test holds a save open
// on a FIFO while the picture changes.
struct TRgb {
    int R, G, B;
};
constexpr TRgb Purple{128, 64, 192}, Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255};

// Red is in the low byte, so Purple (128, 64, 192) becomes 0xC04080.
constexpr TColor ToColor(TRgb C) { return TColor(C.R | C.G << 8 | C.B << 16); }

// An odd width gives the formats below 32 bits row padding: 7 bytes grow to 8, 14 to 16 and 21 to
// 24. Differing width and height expose a swap of the two.
constexpr int SampleW = 7, SampleH = 5;

// 7x5, purple, with a colour of its own in each corner, so flips and mirrors show.
struct TCorner {
    int X, Y;
    TRgb Color;
};
constexpr TCorner Corners[] = {{0, 0, Red}, {6, 0, Green}, {0, 4, Blue}, {6, 4, White}};

std::unique_ptr<TBitmap> SampleBitmap(TPixelFormat Format) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(SampleW, SampleH);
    // With a palette the pixels are indexes, written straight into the scan lines; the other
    // formats are painted through the canvas.
    if (Format == pf8bit) {
        Bitmap->SetPalette({ToColor(Purple), ToColor(Red), ToColor(Green), ToColor(Blue), ToColor(White)});
        for (int Y = 0; Y < SampleH; ++Y)
            for (int X = 0; X < SampleW; ++X) Bitmap->ScanLine(Y)[X] = 0;
        for (int I = 0; I < 4; ++I) Bitmap->ScanLine(Corners[I].Y)[Corners[I].X] = uint8_t(I + 1);
        return Bitmap;
    }
    TCanvas& C = *Bitmap->Canvas();
    C.Brush().SetColor(ToColor(Purple));
    C.FillRect(Rect(0, 0, SampleW, SampleH));
    for (const TCorner& K : Corners) {
        C.Brush().SetColor(ToColor(K.Color));
        // Right and bottom edges are exclusive, so this fills a single pixel.
        C.FillRect(Rect(K.X, K.Y, K.X + 1, K.Y + 1));
    }
    return Bitmap;
}

// Little-endian, as BMP stores its fields. The caller must make sure that At + 3 lies within B.
// Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& B, size_t At) {
    return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}
uint32_t U16(const std::vector<uint8_t>& B, size_t At) { return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8; }

// The bytes of one pixel as the file stores it, worked out from its colour.
std::vector<uint8_t> FileBytesOf(TRgb C, TPixelFormat Format, int PaletteIndex) {
    // Purple in 15 bits is 16, 8 and 24, packed as 0x4118 and stored as 18 41. In 16 bits green
    // keeps six bits, giving 0x8218, stored as 18 82. PaletteIndex matters for pf8bit alone.
    switch (Format) {
        case pf8bit: return {uint8_t(PaletteIndex)};
        case pf15bit: {
            const unsigned V = unsigned(C.R >> 3) << 10 | unsigned(C.G >> 3) << 5 | unsigned(C.B >> 3);
            return {uint8_t(V), uint8_t(V >> 8)};
        }
        case pf16bit: {
            const unsigned V = unsigned(C.R >> 3) << 11 | unsigned(C.G >> 2) << 5 | unsigned(C.B >> 3);
            return {uint8_t(V), uint8_t(V >> 8)};
        }
        case pf24bit: return {uint8_t(C.B), uint8_t(C.G), uint8_t(C.R)};
        case pf32bit: return {uint8_t(C.B), uint8_t(C.G), uint8_t(C.R), 0};
    }
    return {};
}

struct THeaderCase {
    const char* Name;
    TPixelFormat Format;
    // OffBits is 54 for the two headers plus what follows them: 12 bytes of masks give 66, and 256
    // palette entries of 4 bytes give 1078. RowSize is in bytes and includes the padding to a
    // multiple of four.
    uint32_t BitCount, Compression, OffBits, RowSize, ClrUsed;
    std::vector<uint32_t> Masks;
};

class BmpHeader : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(BmpHeader, FieldsAndRowsAreByteExact) {
    const THeaderCase& P = GetParam();
    auto Bitmap = SampleBitmap(P.Format);
    const std::vector<uint8_t> B = EncodeBmp(StoreOf(*Bitmap));
    // Fatal on a mismatch, because the checks below index into B without testing its length. For 8
    // bits the size is 1078 + 8 * 5 = 1118.
    ASSERT_EQ(B.size(), P.OffBits + P.RowSize * SampleH);
    EXPECT_EQ(B[0], 'B');
    EXPECT_EQ(B[1], 'M');
    EXPECT_EQ(U32(B, 2), B.size()) << "bfSize";
    EXPECT_EQ(U32(B, 6), 0u) << "reserved";
    EXPECT_EQ(U32(B, 10), P.OffBits) << "bfOffBits";
    EXPECT_EQ(U32(B, 14), 40u) << "biSize";
    EXPECT_EQ(U32(B, 18), uint32_t(SampleW));
    EXPECT_EQ(U32(B, 22), uint32_t(SampleH)) << "positive: bottom-up";
    EXPECT_EQ(U16(B, 26), 1u) << "planes";
    EXPECT_EQ(U16(B, 28), P.BitCount);
    EXPECT_EQ(U32(B, 30), P.Compression);
    EXPECT_EQ(U32(B, 34), P.RowSize * SampleH) << "biSizeImage";
    EXPECT_EQ(U32(B, 38), 0u) << "no resolution";
    EXPECT_EQ(U32(B, 42), 0u);
    EXPECT_EQ(U32(B, 46), P.ClrUsed);
    EXPECT_EQ(U32(B, 50), 0u) << "biClrImportant";
    for (size_t I = 0; I < P.Masks.size(); ++I) EXPECT_EQ(U32(B, 54 + 4 * I), P.Masks[I]) << "mask " << I;
    if (P.Format == pf8bit) {
        EXPECT_EQ(U32(B, 54), 0x008040C0u) << "entry 0: purple as B, G, R, 0";
        EXPECT_EQ(U32(B, 54 + 4 * 3), 0x000000FFu) << "entry 3: blue";
        // The sample sets five colours, yet the table is written in full; entry 255 occupies the
        // last four bytes before the pixels at 1078.
        EXPECT_EQ(U32(B, 54 + 4 * 255), 0u) << "unused entries black";
    }

    const size_t Bpp = size_t(P.BitCount / 8);
    for (int Y = 0; Y < SampleH; ++Y) {
        // For 24 bits the top row of the picture starts at 54 + 4 * 24 = 150, the last row of the
        // file.
        const size_t Row = P.OffBits + size_t(SampleH - 1 - Y) * P.RowSize;   // bottom row first
        for (size_t Pad = SampleW * Bpp; Pad < P.RowSize; ++Pad) EXPECT_EQ(B[Row + Pad], 0) << "padding of row " << Y;
        for (int X = 0; X < SampleW; ++X) {
            TRgb Want = Purple;
            int Index = 0;
            for (int I = 0; I < 4; ++I)
                if (Corners[I].X == X && Corners[I].Y == Y) Want = Corners[I].Color, Index = I + 1;
            const std::vector<uint8_t> Bytes(B.begin() + long(Row + X * Bpp), B.begin() + long(Row + (X + 1) * Bpp));
            EXPECT_EQ(Bytes, FileBytesOf(Want, P.Format, Index)) << X << "," << Y;
        }
    }
}

// The 15-bit and 16-bit files agree in bit count, compression and offset; the masks are what tells
// a reader which of the two it has.
INSTANTIATE_TEST_SUITE_P(Formats, BmpHeader, ::testing::Values(
    THeaderCase{"Bits8", pf8bit, 8, 0, 1078, 8, 256, {}},
    THeaderCase{"Bits15", pf15bit, 16, 3, 66, 16, 0, {0x7C00, 0x03E0, 0x001F}},
    THeaderCase{"Bits16", pf16bit, 16, 3, 66, 16, 0, {0xF800, 0x07E0, 0x001F}},
    THeaderCase{"Bits24", pf24bit, 24, 0, 54, 24, 0, {}},
    THeaderCase{"Bits32", pf32bit, 32, 0, 54, 28, 0, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(BmpHeader, EmptyBitmapIsHeadersOnly) {
    TBitmap Bitmap;
    const std::vector<uint8_t> B = EncodeBmp(StoreOf(Bitmap));
    // 14 bytes of file header and 40 of info header, with no rows after them.
    ASSERT_EQ(B.size(), 54u);
    EXPECT_EQ(U32(B, 2), 54u);
    EXPECT_EQ(U32(B, 18), 0u);
    EXPECT_EQ(U32(B, 34), 0u);
}

// A bitmap saved is laid out as its own file: the bytes must be those the copying encoder
// makes (row padding written through a scan line comes out as zeros), its pixels must read
// as before, a resize must keep them, and the change must not count as a write of pixels (the
// screen's damage following would redo the whole picture).
TEST(BmpInPlace, TheBitmapsOwnBytesAreItsFileAcrossSavesAndResizes) {
    for (const TPixelFormat Format : {pf8bit, pf15bit, pf16bit, pf24bit}) {
        SCOPED_TRACE(int(Format));
        auto Bitmap = SampleBitmap(Format);
        TPixelStore& Store = StoreOf(*Bitmap);
        // For 24 bits this is 21 of the 24 bytes in a row, so the loop below marks bytes 21 to 23
        // with 0xAB.
        const uint32_t PixelBytes = uint32_t(SampleW) * BmpBitCount(Format) / 8;
        for (int Y = 0; Y < SampleH; ++Y)
            std::fill(Bitmap->ScanLine(Y) + PixelBytes, Bitmap->ScanLine(Y) + BmpRowSize(SampleW, Format), uint8_t(0xAB));
        // Taken before the in-place call, which rearranges the store. The encoded copy, the copied
        // store and the version are the references for the comparisons that follow.
        const std::vector<uint8_t> Copied = EncodeBmp(Store);
        const TPixelStore TopDown = Store;
        const uint64_t Version = Store.Version();
        const TPixelStore::THeldImage InPlace = EncodeBmpInPlace(Store);
        ASSERT_TRUE(Store.InFileLayout());
        EXPECT_EQ(std::vector<uint8_t>(InPlace.Bytes.begin(), InPlace.Bytes.end()), Copied);
        EXPECT_EQ(Store.Version(), Version);
        for (int Y = 0; Y < SampleH; ++Y)
            for (int X = 0; X < SampleW; ++X) EXPECT_EQ(PixelColorAt(Store, X, Y), PixelColorAt(TopDown, X, Y)) << X << "," << Y;

        // InPlace is still in scope, so the resize happens while an earlier image of the same
        // store is held.
        Bitmap->SetSize(SampleW + 3, SampleH + 2);   // rows of another length; new pixels black
        const TPixelStore& Resized = StoreOf(*Bitmap);
        const std::vector<uint8_t> ResizedCopied = EncodeBmp(Resized);
        const TPixelStore::THeldImage ResizedInPlace = EncodeBmpInPlace(StoreOf(*Bitmap));
        EXPECT_EQ(std::vector<uint8_t>(ResizedInPlace.Bytes.begin(), ResizedInPlace.Bytes.end()), ResizedCopied);
        const std::vector<uint8_t> Corner = FileBytesOf(White, Format, 4);
        // Old row 4 of now 7 rows is the third from the bottom, hence two rows up. For 24 bits a
        // new row takes 32 bytes, so the white corner is at 54 + 2 * 32 + 6 * 3 = 136.
        const uint8_t* Bottom = ResizedInPlace.Bytes.data() + BmpPixelOffset(Format) + 2 * BmpRowSize(SampleW + 3, Format);
        EXPECT_TRUE(std::equal(Corner.begin(), Corner.end(), Bottom + 6 * Corner.size())) << "white corner kept at 6,4";
    }
}

// ---- files on disk: POSIX modes and limits, and Pillow run as a child (Windows' saving has
// its own tests beside the Win32 back end)
#ifndef _WIN32

class BmpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char Template[] = "/tmp/bmp_test.XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Folder = Template;
    }
    void TearDown() override {
        // The error_code overloads keep cleanup from throwing. A read-only subfolder can still go
        // if it is empty, since removing it needs write permission on its parent.
        std::error_code Ignored;
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(Folder, Ignored);
    }
    String Path(const String& Name) const { return (Folder / Name).string(); }
    std::vector<String> Entries(const fs::path& Where) const {
        std::vector<String> Names;
        for (const auto& E : fs::directory_iterator(Where)) Names.push_back(E.path().filename().string());
        // Directory order is unspecified, so the names are sorted to allow comparison with a fixed
        // list.
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    static std::vector<uint8_t> Read(const String& Name) {
        std::ifstream In(Name, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
    // Pillow's view of a file: size, mode, raw mode (the bit layout) and the RGB of some pixels.
    static QJsonObject ReadWithPillow(const String& Name, const std::vector<std::pair<int, int>>& Points) {
        const char* Env = std::getenv("SCREENSHOT_PYTHON");
        String PointList;
        for (const auto& [X, Y] : Points) {
            if (!PointList.empty()) PointList += ',';
            PointList += '(';
            PointList += std::to_string(X);
            PointList += ',';
            PointList += std::to_string(Y);
            PointList += ')';
        }
        // The script travels inside double quotes on a shell command line, so it must use single
        // quotes throughout. Name is added without quotes, so it has to be free of blanks and
        // shell characters.
        const String Script =
            "import json,sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
            "raw=im.tile[0][3][0] if im.tile else ''\nrgb=im.convert('RGB')\n"
            "print(json.dumps({'format':im.format,'size':list(im.size),'mode':im.mode,"
            "'raw':raw,"
            "'pixels':[list(rgb.getpixel(p)) for p in [" + PointList + "]]}))\n";
        const String Command = String(Env && *Env ? Env : "/usr/bin/python3") + " -c \"" + Script + "\" " + Name;
        FILE* Pipe = ::popen(Command.c_str(), "r");
        if (!Pipe) return {};
        String Out;
        char Chunk[4096];
        for (size_t N; (N = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;) Out.append(Chunk, N);
        ::pclose(Pipe);
        // Output that is not JSON yields an empty object, as a failed popen does, so callers need
        // one test for both.
        return QJsonDocument::fromJson(QByteArray::fromStdString(Out)).object();
    }

    fs::path Folder;
};

struct TReaderCase {
    TPixelFormat Format;
    const char* Mode;
    const char* Raw;
    // Cutting a channel to five bits loses up to 7, for example 255 to 248, and the reader may
    // scale the rest back in its own way.
    int Tolerance;
};

TEST_F(BmpFiles, PillowReadsEveryPixelFormat) {
    const TReaderCase Cases[] = {
        {pf8bit, "P", "P", 0},
        {pf15bit, "RGB", "BGR;15", 7},
        {pf16bit, "RGB", "BGR;16", 7},
        {pf24bit, "RGB", "BGR", 0},
        {pf32bit, "RGB", "BGRX", 0},
    };
    // In the same order as Want, which is compared by index: four corners, then a purple pixel
    // from the middle.
    const std::vector<std::pair<int, int>> Points = {{0, 0}, {6, 0}, {0, 4}, {6, 4}, {3, 2}};
    const TRgb Want[] = {Red, Green, Blue, White, Purple};
    for (const TReaderCase& C : Cases) {
        // The extension says JPEG on purpose of no kind of conversion: the file must still be
        // recognised as BMP from its content.
        const String Name = Path("shot" + std::to_string(int(C.Format)) + ".jpg");
        SampleBitmap(C.Format)->SaveToFile(Name);
        const QJsonObject Seen = ReadWithPillow(Name, Points);
        ASSERT_FALSE(Seen.isEmpty()) << "Pillow could not read " << Name;
        EXPECT_EQ(Seen["format"].toString(), "BMP");
        EXPECT_EQ(Seen["size"].toArray(), QJsonArray({SampleW, SampleH})) << C.Raw;
        EXPECT_EQ(Seen["mode"].toString().toStdString(), C.Mode);
        EXPECT_EQ(Seen["raw"].toString().toStdString(), C.Raw);
        const QJsonArray Pixels = Seen["pixels"].toArray();
        ASSERT_EQ(Pixels.size(), 5);
        for (int I = 0; I < 5; ++I) {
            const QJsonArray P = Pixels[I].toArray();
            EXPECT_NEAR(P[0].toInt(), Want[I].R, C.Tolerance) << C.Raw << " point " << I;
            EXPECT_NEAR(P[1].toInt(), Want[I].G, C.Tolerance) << C.Raw << " point " << I;
            EXPECT_NEAR(P[2].toInt(), Want[I].B, C.Tolerance) << C.Raw << " point " << I;
        }
    }
}

TEST_F(BmpFiles, ReplacesAnEarlierFileKeepingItsMode) {
    const String Name = Path("1.jpg");
    { std::ofstream(Name) << "an earlier, longer file that is not a bitmap at all........................"; }
    ::chmod(Name.c_str(), 0600);
    // With this umask a newly created file could not come out as 0600 by chance from the usual
    // 0666; that would give 0640.
    const mode_t Old = ::umask(027);
    auto Bitmap = SampleBitmap(pf24bit);
    Bitmap->SaveToFile(Name);
    ::umask(Old);
    EXPECT_EQ(Read(Name), EncodeBmp(StoreOf(*Bitmap)));
    struct stat Info;
    ASSERT_EQ(::stat(Name.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u) << "the earlier mode, whatever the umask";
    EXPECT_EQ(Entries(Folder), std::vector<String>{"1.jpg"}) << "no temporary file left";
}

TEST_F(BmpFiles, NamesAreTakenAsTheyAre) {
    fs::create_directory(Folder / "1");
    // The current folder belongs to the whole process, so it is put back before the checks, which
    // use absolute paths.
    const fs::path Before = fs::current_path();
    fs::current_path(Folder);
    auto Bitmap = SampleBitmap(pf16bit);
    Bitmap->SaveToFile("2");
    Bitmap->SaveToFile("1\\x.bmp");          // a backslash is part of the name
    Bitmap->SaveToFile("1/_shot.png");       // a slash is a folder
    Bitmap->SaveToFile("-1 .jpg");
    Bitmap->SaveToFile("Снимок.jpg");
    // A temporary file beside this one could not be named by adding to its name, as that would
    // pass the limit.
    Bitmap->SaveToFile(String(255, 'n'));   // the longest name a folder takes
    fs::current_path(Before);
    EXPECT_EQ(Entries(Folder), (std::vector<String>{"-1 .jpg", "1", "1\\x.bmp", "2", String(255, 'n'), "Снимок.jpg"}));
    EXPECT_EQ(Entries(Folder / "1"), std::vector<String>{"_shot.png"});
    EXPECT_EQ(Read(Path("2")), EncodeBmp(StoreOf(*Bitmap)));
}

TEST_F(BmpFiles, FailuresToCreateNameTheFileAndLeaveNothing) {
    // This folder serves three of the cases: as the target itself, with a trailing slash and as a
    // parent on the way to a deeper name.
    fs::create_directory(Folder / "1.jpg");
    const String Missing = Path("no such folder/1.jpg");
    const String Cases[] = {
        Missing,
        Path("1.jpg"),                 // a folder of that name
        Path("1.jpg/"),
        Path(String(256, 'n')),        // longer than a folder entry can be
        Path(String(5000, 'p')),       // longer than a path can be
        "",
        Path("1.jpg/inside/2.jpg"),
    };
    auto Bitmap = SampleBitmap(pf24bit);
    for (const String& Name : Cases) {
        try {
            Bitmap->SaveToFile(Name);
            // Not fatal, so the remaining names are still tried; the name is cut because one case
            // is thousands of characters long.
            ADD_FAILURE() << "saved " << Name.substr(0, 80);
        } catch (const EFCreateError& E) {
            EXPECT_EQ(E.Message(), "Cannot create file " + Name);
        }
    }
    EXPECT_EQ(Entries(Folder), std::vector<String>{"1.jpg"});
    EXPECT_TRUE(fs::is_empty(Folder / "1.jpg"));
}

// Runs Body in a forked child and returns its exit code; -1 when a signal ended it.
int ExitCodeInChild(const std::function<int()>& Body) {
    const pid_t Child = ::fork();
    if (Child < 0) return -2;
    if (Child == 0) {
        // Stays 99 if Body throws, so an exception cannot carry the child on into the parent's
        // remaining tests. The child leaves by _exit, which skips exit handlers and does not flush
        // stdio buffers copied from the parent.
        int Code = 99;
        try {
            Code = Body();
        } catch (...) {
        }
        ::_exit(Code);
    }
    int Status = 0;
    if (::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return -1;
    return WEXITSTATUS(Status);
}

// Root may write anywhere, so the saves run in a child that gives up root first.
TEST_F(BmpFiles, ReadOnlyFileOrFolderCannotBeWritten) {
    // For an ordinary user the folder stays writable, so a rename over this file would succeed;
    // the save has to refuse because the file itself is read-only.
    const String Locked = Path("1.jpg");
    { std::ofstream(Locked) << "kept"; }
    ::chmod(Locked.c_str(), 0444);
    // The parent folder is opened to 0755 below because mkdtemp makes it 0700, and the child's
    // other user could not even reach the files.
    fs::create_directory(Folder / "ro");
    ::chmod((Folder / "ro").c_str(), 0555);
    ::chmod(Folder.c_str(), 0755);
    auto Bitmap = SampleBitmap(pf24bit);
    const int Code = ExitCodeInChild([&] {
        const uid_t Nobody = 65534;
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) return 4;
        // A good outcome leaves this untouched, so 0 means that both saves failed in the expected
        // way.
        int Result = 0;
        for (const String& Name : {Locked, Path("ro/2.jpg")}) {
            try {
                Bitmap->SaveToFile(Name);
                Result = 2;
            } catch (const EFCreateError& E) {
                if (E.Message() != "Cannot create file " + Name) Result = 1;
            } catch (...) {
                Result = 3;
            }
        }
        return Result;
    });
    EXPECT_EQ(Code, 0) << "1: another message, 2: saved, 3: another failure, 4: could not drop root";
    EXPECT_EQ(Read(Locked), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    EXPECT_TRUE(fs::is_empty(Folder / "ro"));
}

// Disk full, played by a file size limit in a child process: the write falls short.
TEST_F(BmpFiles, ShortWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
    const String Name = Path("1.jpg");
    auto Small = SampleBitmap(pf24bit);
    Small->SaveToFile(Name);
    const std::vector<uint8_t> Earlier = Read(Name);
    TBitmap Large;
    Large.SetSize(200, 200);   // 120 054 bytes
    const int Code = ExitCodeInChild([&] {
        // By default this signal ends the process; ignored, it lets the write fail with an error
        // that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Below the 120 054 bytes of the large file, so the write breaks off partway. The limit
        // applies to the child alone.
        const rlimit Limit{50000, 50000};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        try {
            Large.SaveToFile(Name);
            return 2;
        } catch (const EWriteError& E) {
            return E.Message() == "Stream write error" ? 0 : 1;
        }
    });
    EXPECT_EQ(Code, 0) << "1: another message, 2: no failure, 99: another failure, -1: killed";
    EXPECT_EQ(Read(Name), Earlier);
    EXPECT_EQ(Entries(Folder), std::vector<String>{"1.jpg"});
}

// A bitmap keeps its file image for the next save, so each save writes every byte anew: after
// a file of 0xFF bytes, the row padding and the fourth byte of 32-bit pixels are 0 again.
TEST_F(BmpFiles, ASaveAfterAnotherWritesEveryByteAnew) {
    for (const TPixelFormat Format : {pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(64, 64);   // rows of 192 bytes, no padding
        for (int Y = 0; Y < 64; ++Y) std::fill_n(Bitmap.ScanLine(Y), 192, uint8_t(0xFF));
        // This image takes 54 + 64 * 192 = 12342 bytes, far more than any second one, so leftovers
        // of 0xFF would show wherever a byte was skipped.
        Bitmap.SaveToFile(Path("white"));
        Bitmap.SetPixelFormat(Format);
        Bitmap.SetSize(SampleW, SampleH);
        const String Name = Path("second");
        Bitmap.SaveToFile(Name);
        const std::vector<uint8_t> B = Read(Name);
        ASSERT_EQ(B, EncodeBmp(StoreOf(Bitmap))) << int(Format);
        const uint32_t Offset = BmpPixelOffset(Format), RowSize = BmpRowSize(SampleW, Format);
        const uint32_t PixelBytes = uint32_t(SampleW) * BmpBitCount(Format) / 8;
        for (uint32_t Row = 0; Row < SampleH; ++Row) {
            const uint8_t* At = B.data() + Offset + Row * RowSize;
            for (uint32_t Pad = PixelBytes; Pad < RowSize; ++Pad) EXPECT_EQ(At[Pad], 0) << int(Format) << " row " << Row;
            // A 32-bit row has no padding, 28 bytes being a multiple of four, so the loop above
            // does nothing and the fourth bytes are checked instead.
            if (Format != pf32bit) continue;
            for (int X = 0; X < SampleW; ++X) EXPECT_EQ(At[X * 4 + 3], 0) << "row " << Row;
        }
    }
}

// A picture's save writes the bitmap's own bytes on another thread: shots taken meanwhile
// must leave them alone. A FIFO that nobody reads yet holds the first save in the middle of its
// write while the pixels change twice (the second state saved behind it).
TEST_F(BmpFiles, APictureChangedWhileItsSaveIsWrittenSavesEachStateAsItWas) {
    const String Fifo = Path("held");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets a FIFO be opened for reading before there is a writer, and with a reader
    // present the writer's own open does not wait.
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    TPicture Picture;
    TBitmap& Bitmap = *Picture.Bitmap();
    Bitmap.SetPixelFormat(pf24bit);
    // The file is 54 + 300 * 1200 = 360054 bytes, so the writer blocks until the test starts to
    // read.
    Bitmap.SetSize(400, 300);   // far more than a pipe holds
    const auto Fill = [&Bitmap](TRgb Colour) {
        Bitmap.Canvas()->Brush().SetColor(ToColor(Colour));
        Bitmap.Canvas()->FillRect(Rect(0, 0, 400, 300));
        return EncodeBmp(StoreOf(Bitmap));
    };
    const std::vector<uint8_t> First = Fill(Red);
    // Must return before the file is written: nothing reads the FIFO yet, so waiting here would
    // hang the test.
    Picture.SaveToFile(Fifo);
    ::usleep(50000);   // the writer is in the middle of the first file
    const std::vector<uint8_t> Second = Fill(Blue);
    Picture.SaveToFile(Path("second"));
    (void)Fill(Green);

    ::fcntl(Reader, F_SETFL, 0);
    // The flags were just cleared to make reads block; otherwise a read from a momentarily empty
    // pipe would fail instead of waiting for the writer.
    std::vector<uint8_t> Got;
    uint8_t Chunk[65536];
    while (Got.size() < First.size()) {
        const ssize_t N = ::read(Reader, Chunk, sizeof Chunk);
        // Zero means that the writer closed early; stopping here keeps the loop from running
        // forever on a short file.
        ASSERT_GT(N, 0);
        Got.insert(Got.end(), Chunk, Chunk + N);
    }
    ::close(Reader);
    // The second file is written in the background too, so it may be read only after this wait.
    Picture.WaitForSaves();
    EXPECT_TRUE(Got == First) << "the file being written when the pixels changed";
    EXPECT_TRUE(Read(Path("second")) == Second) << "the file waiting when the pixels changed";
    // Pixels are stored blue, green, red, so the red byte of the first one is at 54 + 2 = 56.
    EXPECT_EQ(Got[BmpPixelOffset(pf24bit) + 2], 255) << "red";
}
#endif

}  // namespace
