// The writer thread: saves in the order handed over, at most two held, failures reported in
// that order with their file names, and nothing held left unwritten when it goes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FileWriter.h"

using namespace platform;

namespace fs = std::filesystem;

namespace {

class FileWriter : public ::testing::Test {
protected:
    // A new folder of its own under the system's temporary folder, on POSIX and Windows alike.
    void SetUp() override {
        std::random_device Random;
        for (int Tries = 0; Tries < 100 && Folder.empty(); ++Tries) {
            const fs::path Candidate = fs::temp_directory_path() / ("file_writer_test." + std::to_string(Random()));
            if (fs::create_directory(Candidate)) Folder = Candidate;
        }
        ASSERT_FALSE(Folder.empty());
    }
    void TearDown() override { fs::remove_all(Folder); }
    String Path(const String& Name) const { return (Folder / Name).string(); }
    static String ReadText(const String& Name) {
        std::ifstream In(Name, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
    // Bytes of their own for each save, so a buffer mixed up between saves shows.
    static TFileWriter::TEncode Bytes(char Fill, size_t Size) {
        return [Fill, Size](TPageBuffer& Into) {
            uint8_t* Data = Into.Reserve(Size);
            std::fill_n(Data, Size, uint8_t(Fill));
            return std::span<const uint8_t>(Data, Size);
        };
    }
    struct TReported {
        std::mutex Lock;
        std::vector<std::pair<String, String>> Failures;   // message, file name
        TFileWriter::TReport Report() {
            return [this](const EInOutError& E) {
                const std::lock_guard Guard(Lock);
                Failures.emplace_back(E.what(), E.FileName());
            };
        }
    };
    fs::path Folder;
};

#ifndef _WIN32   // FIFOs are POSIX's
// A FIFO whose reader takes nothing yet holds the first save in the middle of its write, so
// what the writer holds meanwhile can be seen; reading it out lets everything through.
TEST_F(FileWriter, HoldsTwoSavesAtMostAndWritesThemInOrder) {
    const String Fifo = Path("held");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    TReported Reported;
    TFileWriter Writer(Reported.Report());
    const size_t Size = 1 << 20;   // far more than a pipe holds
    Writer.Save(Fifo, Bytes('a', Size));
    EXPECT_FALSE(Writer.Full()) << "one held";
    Writer.Save(Path("1.jpg"), Bytes('b', Size));
    EXPECT_TRUE(Writer.Full()) << "one being written, one waiting";
    ::usleep(100000);
    EXPECT_TRUE(Writer.Full()) << "still held by the FIFO";
    EXPECT_FALSE(fs::exists(Path("1.jpg"))) << "the second waits for the first";

    ::fcntl(Reader, F_SETFL, 0);
    String Got;
    char Chunk[65536];
    while (Got.size() < Size) {
        const ssize_t N = ::read(Reader, Chunk, sizeof Chunk);
        ASSERT_GT(N, 0);
        Got.append(Chunk, size_t(N));
    }
    ::close(Reader);
    Writer.WaitUntilWritten();
    EXPECT_FALSE(Writer.Full());
    EXPECT_EQ(Got, String(Size, 'a'));
    EXPECT_EQ(ReadText(Path("1.jpg")), String(Size, 'b'));
    EXPECT_TRUE(Reported.Failures.empty());
}

#endif

TEST_F(FileWriter, FailuresAreReportedInTheOrderOfTheSavesWithTheirNames) {
    TReported Reported;
    {
        TFileWriter Writer(Reported.Report());
        const String Missing = Path("no folder/1.jpg");
        const String Folder2 = Path("2.jpg");
        fs::create_directory(Folder2);   // a folder of that name
        Writer.Save(Missing, Bytes('a', 100));
        Writer.Save(Path("3.jpg"), Bytes('c', 100));
        Writer.Save(Folder2, Bytes('b', 100));
    }   // going, it writes what it holds
    ASSERT_EQ(Reported.Failures.size(), 2u);
    EXPECT_EQ(Reported.Failures[0], std::make_pair("Cannot create file " + Path("no folder/1.jpg"), Path("no folder/1.jpg")));
    EXPECT_EQ(Reported.Failures[1], std::make_pair("Cannot create file " + Path("2.jpg"), Path("2.jpg")));
    EXPECT_EQ(ReadText(Path("3.jpg")), String(100, 'c'));
}

// An encoding that fails gives its buffer back: the writer is not left full for ever.
TEST_F(FileWriter, AFailedEncodingHoldsNothing) {
    TReported Reported;
    TFileWriter Writer(Reported.Report());
    for (int I = 0; I < 3; ++I)
        EXPECT_THROW(Writer.Save(Path("x"), [](TPageBuffer&) -> std::span<const uint8_t> { throw std::bad_alloc(); }),
                     std::bad_alloc);
    EXPECT_FALSE(Writer.Full());
    Writer.Save(Path("1.jpg"), Bytes('z', 10));
    Writer.WaitUntilWritten();
    EXPECT_EQ(ReadText(Path("1.jpg")), String(10, 'z'));
    EXPECT_FALSE(fs::exists(Path("x")));
}

#ifndef _WIN32   // FIFOs are POSIX's
// Bytes kept elsewhere (a bitmap's own file image) are held while they are written, by the
// FIFO here, and let go once written, also when the save fails: a hold never let go would make
// every later shot copy its picture.
TEST_F(FileWriter, BytesKeptElsewhereAreHeldUntilWrittenThenLetGo) {
    const String Fifo = Path("held");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    TReported Reported;
    TFileWriter Writer(Reported.Report());
    const auto Kept = std::make_shared<std::vector<uint8_t>>(size_t(1) << 20, uint8_t('k'));
    auto FailedBytes = std::make_shared<std::vector<uint8_t>>(10, uint8_t('f'));
    const std::weak_ptr<std::vector<uint8_t>> Written = Kept, Failed = FailedBytes;
    const auto KeptBy = [](std::shared_ptr<std::vector<uint8_t>> Bytes) {
        return [Bytes](TPageBuffer&) -> TFileWriter::TEncoded {
            return {std::span<const uint8_t>(Bytes->data(), Bytes->size()), Bytes};
        };
    };
    Writer.Save(Fifo, KeptBy(Kept));
    Writer.Save(Path("no folder/1.jpg"), KeptBy(std::exchange(FailedBytes, nullptr)));
    ::usleep(100000);
    EXPECT_GT(Written.use_count(), 1) << "held while the FIFO takes nothing";
    EXPECT_FALSE(Failed.expired()) << "held while waiting";

    ::fcntl(Reader, F_SETFL, 0);
    String Got;
    char Chunk[65536];
    while (Got.size() < Kept->size()) {
        const ssize_t N = ::read(Reader, Chunk, sizeof Chunk);
        ASSERT_GT(N, 0);
        Got.append(Chunk, size_t(N));
    }
    ::close(Reader);
    Writer.WaitUntilWritten();
    EXPECT_EQ(Got, String(Kept->size(), 'k'));
    EXPECT_EQ(Written.use_count(), 1) << "only the test's own reference is left";
    EXPECT_TRUE(Failed.expired()) << "a failed save lets go too";
    EXPECT_EQ(Reported.Failures.size(), 1u);
}
#endif

}  // namespace
