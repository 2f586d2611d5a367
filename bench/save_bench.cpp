// What making a shot's file durable costs: wall and CPU time of one save of a 1200x900 24-bit
// picture (3,240,054 bytes), as the program saves it (written, flushed, renamed, folder
// flushed), beside the same write and rename with no flush, as saves were before. The data
// either in an ordinary vector (written through the page cache) or, as a bitmap hands it
// over, in a page-aligned buffer (its whole blocks written directly). Also the save while
// another writer keeps the disk busy, when the flush waits longest.
// Usage: save_bench [FOLDER]     (default: a new folder in the current one)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "FileSave.h"
#include "PageBuffer.h"

using namespace platform;

namespace {
constexpr size_t ShotBytes = 1200 * 900 * 3 + 54;
constexpr int Runs = 100;

struct TCost {
    double Wall, Cpu;   // ms
};

double ThreadCpuMs() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

std::vector<TCost> Measure(const std::function<void()>& Save) {
    std::vector<TCost> Costs;
    Save();
    for (int I = 0; I < Runs; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        const double Cpu = ThreadCpuMs();
        Save();
        Costs.push_back({std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count(),
                         ThreadCpuMs() - Cpu});
    }
    return Costs;
}

void Print(const char* Label, std::vector<TCost> Costs) {
    auto Median = [&](auto Field) {
        std::vector<double> V;
        for (const TCost& C : Costs) V.push_back(C.*Field);
        std::sort(V.begin(), V.end());
        return std::pair{V[V.size() / 2], V.back()};
    };
    const auto [Wall, WallMax] = Median(&TCost::Wall);
    const auto [Cpu, CpuMax] = Median(&TCost::Cpu);
    std::printf("%-46s wall median %6.2f ms (max %7.2f), CPU median %5.2f ms (max %5.2f) over %d saves\n", Label, Wall,
                WallMax, Cpu, CpuMax, Runs);
}

// How much of a file sits in the page cache: a directly written one, only its last block.
void PrintCachedPages(const char* Label, const String& Name) {
    const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Info {};
    if (Fd < 0 || ::fstat(Fd, &Info) != 0 || Info.st_size == 0) return;
    void* Mapped = ::mmap(nullptr, size_t(Info.st_size), PROT_READ, MAP_SHARED, Fd, 0);
    ::close(Fd);
    if (Mapped == MAP_FAILED) return;
    const size_t Page = size_t(::sysconf(_SC_PAGESIZE)), Pages = (size_t(Info.st_size) + Page - 1) / Page;
    std::vector<unsigned char> Resident(Pages);
    if (::mincore(Mapped, size_t(Info.st_size), Resident.data()) == 0) {
        std::printf("%-46s %zu of %zu pages in the page cache\n", Label,
                    size_t(std::count_if(Resident.begin(), Resident.end(), [](unsigned char R) { return R & 1; })), Pages);
    }
    ::munmap(Mapped, size_t(Info.st_size));
}

// The save as it was: a temporary file reserved, written and renamed, nothing flushed.
void SaveWithoutFlush(const String& Name, const std::vector<uint8_t>& Data) {
    const String Temporary = Name + ".tmp";
    const int Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0 || ::fallocate(Fd, 0, 0, off_t(Data.size())) != 0 || ::write(Fd, Data.data(), Data.size()) != ssize_t(Data.size())) std::perror("write");
    ::close(Fd);
    ::rename(Temporary.c_str(), Name.c_str());
}

// Another program writing 8 MB pieces and flushing them, until told to stop.
class TBusyDisk {
public:
    explicit TBusyDisk(const std::filesystem::path& Folder) : FName((Folder / "busy").string()) {
        FThread = std::thread([this] {
            std::vector<uint8_t> Piece(8 << 20, 0x33);
            const int Fd = ::open(FName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            for (int I = 0; !FStop; ++I) {
                if (::pwrite(Fd, Piece.data(), Piece.size(), off_t(I % 16) * off_t(Piece.size())) < 0) break;
                ::fdatasync(Fd);
            }
            ::close(Fd);
        });
    }
    ~TBusyDisk() {
        FStop = true;
        FThread.join();
        std::filesystem::remove(FName);
    }

private:
    String FName;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path Folder = argc > 1 ? std::filesystem::path(argv[1]) / ("save_bench." + std::to_string(::getpid()))
                                                  : std::filesystem::path("save_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::vector<uint8_t> Data(ShotBytes, 0x7E);
    TPageBuffer Aligned;
    const std::span<const uint8_t> Direct(Aligned.Reserve(ShotBytes), ShotBytes);
    std::copy(Data.begin(), Data.end(), Aligned.Reserve(ShotBytes));
    const String Name = (Folder / "1.jpg").string();
    int Count = 0;
    const auto NewName = [&] { return (Folder / std::to_string(++Count)).string(); };
    std::printf("folder %s\n", std::filesystem::absolute(Folder).c_str());
    Print("no flush (as before): replace", Measure([&] { SaveWithoutFlush(Name, Data); }));
    Print("durable save: replace an earlier file", Measure([&] { WriteFileSafely(Name, Data); }));
    Print("durable save: new file each time", Measure([&] { WriteFileSafely(NewName(), Data); }));
    Print("durable, aligned (direct): replace", Measure([&] { WriteFileSafely(Name, Direct); }));
    Print("durable, aligned (direct): new file each time", Measure([&] { WriteFileSafely(NewName(), Direct); }));
    PrintCachedPages("  after it:", (Folder / std::to_string(Count)).string());
    WriteFileSafely(Name, Data);
    PrintCachedPages("  after a save from a vector:", Name);
    {
        const TBusyDisk Busy(Folder);
        Print("durable save, another writer busy: replace", Measure([&] { WriteFileSafely(Name, Data); }));
        Print("durable, aligned, another writer busy: replace", Measure([&] { WriteFileSafely(Name, Direct); }));
        Print("no flush, another writer busy: replace", Measure([&] { SaveWithoutFlush(Name, Data); }));
    }
    std::filesystem::remove_all(Folder);
    return 0;
}
