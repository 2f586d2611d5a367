// Writing a file over an earlier one: what is kept of the earlier file (mode, owner, a link to
// it), where a temporary file cannot be used, and what is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "FileSave.h"
#include "PageBuffer.h"

using namespace platform;

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;
const std::vector<uint8_t> NewBytes(5000, 0x5A);
const String EarlierText = "an earlier picture, longer than nothing";

bool IsRoot() { return ::geteuid() == 0; }

class FileSave : public ::testing::Test {
protected:
    void SetUp() override {
        char Template[] = "/tmp/file_save_test.XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Folder = Template;
        ::chmod(Folder.c_str(), 0755);   // an ordinary user passes through
    }
    void TearDown() override {
        std::error_code Ignored;
        for (const auto& E : fs::recursive_directory_iterator(Folder, Ignored))
            if (E.is_directory(Ignored) && !E.is_symlink(Ignored)) fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(Folder, Ignored);
    }
    String Path(const String& Name) const { return (Folder / Name).string(); }
    static void WriteText(const String& Name, const String& Text) { std::ofstream(Name, std::ios::binary) << Text; }
    static String ReadText(const String& Name) {
        std::ifstream In(Name, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
    static bool HoldsNewBytes(const String& Name) { return ReadText(Name) == String(NewBytes.begin(), NewBytes.end()); }
    static struct stat StatOf(const String& Name) {
        struct stat Info {};
        ::lstat(Name.c_str(), &Info);
        return Info;
    }
    static std::vector<String> Entries(const fs::path& Where) {
        std::vector<String> Names;
        for (const auto& E : fs::directory_iterator(Where)) Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // A folder an ordinary user owns (nobody, when the tests run as root).
    fs::path OwnedFolder(const String& Name) const {
        const fs::path Made = Folder / Name;
        fs::create_directory(Made);
        if (IsRoot()) (void)::chown(Made.c_str(), Nobody, Nobody);
        return Made;
    }
    static void GiveToOrdinaryUser(const fs::path& Where) {
        if (IsRoot()) (void)::lchown(Where.c_str(), Nobody, Nobody);
    }

    fs::path Folder;
};

// Runs Body in a forked child that has given up root (when it had it); returns what Body
// returned, empty meaning all went as expected, or how the child ended otherwise.
String AsOrdinaryUser(const std::function<String()>& Body) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) return "no pipe";
    const pid_t Child = ::fork();
    if (Child < 0) return "no fork";
    if (Child == 0) {
        ::close(Pipe[0]);
        String Result = "could not give up root";
        if (!IsRoot() || (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0)) {
            try {
                Result = Body();
            } catch (const std::exception& E) {
                Result = String("unexpected failure: ") + E.what();
            }
        }
        (void)!::write(Pipe[1], Result.data(), Result.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    String Result;
    char Chunk[256];
    for (ssize_t N; (N = ::read(Pipe[0], Chunk, sizeof Chunk)) > 0;) Result.append(Chunk, size_t(N));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    if (WIFSIGNALED(Status)) return "killed by signal " + std::to_string(WTERMSIG(Status));
    return Result;
}

// The message a save fails with, or "saved".
String Outcome(const String& Name) {
    try {
        WriteFileSafely(Name, NewBytes);
        return "saved";
    } catch (const Exception& E) {
        return E.Message();
    }
}

TEST_F(FileSave, AReplacementKeepsTheEarlierModeAndANewFileGetsThePlainOne) {
    const mode_t Umask = ::umask(027);
    for (const mode_t Mode : {0600, 0640, 0604, 0444, 0755}) {
        const String Name = Path("earlier" + std::to_string(Mode));
        WriteText(Name, EarlierText);
        ::chmod(Name.c_str(), Mode);
        WriteFileSafely(Name, NewBytes);
        EXPECT_TRUE(HoldsNewBytes(Name));
        EXPECT_EQ(StatOf(Name).st_mode & 07777, Mode) << std::oct << Mode;
    }
    WriteFileSafely(Path("new"), NewBytes);
    ::umask(Umask);
    EXPECT_EQ(StatOf(Path("new")).st_mode & 07777, 0640u) << "0666 less the umask";
    for (const String& Entry : Entries(Folder)) EXPECT_NE(Entry.rfind(".shot-", 0), 0u) << Entry;
}

TEST_F(FileSave, AReplacementKeepsTheEarlierOwnerAndGroupWhereAllowed) {
    if (!IsRoot()) GTEST_SKIP() << "only root may give a file to another user, so only root can keep one";
    const String Name = Path("1.jpg");
    WriteText(Name, EarlierText);
    ::chown(Name.c_str(), Nobody, Nobody);
    ::chmod(Name.c_str(), 0620);
    WriteFileSafely(Name, NewBytes);
    const struct stat Info = StatOf(Name);
    EXPECT_EQ(Info.st_uid, Nobody);
    EXPECT_EQ(Info.st_gid, Nobody);
    EXPECT_EQ(Info.st_mode & 07777, 0620u);
    EXPECT_TRUE(HoldsNewBytes(Name));
}

// The picture goes to the file a link names; the link stays as it was.
TEST_F(FileSave, SymbolicLinksAreWrittenThrough) {
    struct TLinkCase {
        const char* Name;
        String Link, Points, Target;   // Target relative to the test folder
        bool TargetExists;
    };
    fs::create_directories(Folder / "shots");
    fs::create_directories(Folder / "elsewhere");
    const TLinkCase Cases[] = {
        {"relative", "shots/2.jpg", "../elsewhere/target.bmp", "elsewhere/target.bmp", true},
        {"absolute", "shots/3.jpg", Path("elsewhere/abs.bmp"), "elsewhere/abs.bmp", true},
        {"through another link", "shots/4.jpg", "2.jpg", "elsewhere/target.bmp", true},
        {"dangling", "shots/5.jpg", "../elsewhere/new.bmp", "elsewhere/new.bmp", false},
    };
    for (const TLinkCase& C : Cases) {
        if (C.TargetExists) WriteText(Path(C.Target), EarlierText);
        fs::create_symlink(C.Points, Folder / C.Link);
        WriteFileSafely(Path(C.Link), NewBytes);
        EXPECT_TRUE(fs::is_symlink(Folder / C.Link)) << C.Name;
        EXPECT_EQ(fs::read_symlink(Folder / C.Link).string(), C.Points) << C.Name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder / C.Target))) << C.Name;
        EXPECT_TRUE(HoldsNewBytes(Path(C.Target))) << C.Name;
    }
    EXPECT_EQ(Entries(Folder / "shots"), (std::vector<String>{"2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    EXPECT_EQ(Entries(Folder / "elsewhere"), (std::vector<String>{"abs.bmp", "new.bmp", "target.bmp"}));

    fs::create_symlink("loop", Folder / "loop");
    EXPECT_EQ(Outcome(Path("loop")), "Cannot create file " + Path("loop"));
}

// The name gets a new file; another name of the earlier file still shows the earlier picture.
TEST_F(FileSave, AHardLinkKeepsTheEarlierPicture) {
    WriteText(Path("1.jpg"), EarlierText);
    fs::create_hard_link(Folder / "1.jpg", Folder / "kept.jpg");
    WriteFileSafely(Path("1.jpg"), NewBytes);
    EXPECT_TRUE(HoldsNewBytes(Path("1.jpg")));
    EXPECT_EQ(ReadText(Path("kept.jpg")), EarlierText);
}

// A NUL would cut the name short and silently replace another file.
TEST_F(FileSave, ANameHoldingANulIsRefused) {
    WriteText(Path("1a"), EarlierText);
    EXPECT_THROW(WriteFileSafely(Path(String("1a\0b", 4)), NewBytes), EFCreateError);
    EXPECT_EQ(ReadText(Path("1a")), EarlierText);
    EXPECT_EQ(Entries(Folder), std::vector<String>{"1a"});
}

// Where no temporary file can be made (a folder of mode 555) the writable file is written in
// place: the same file, the new bytes, the new length. A new name there cannot be created.
TEST_F(FileSave, AReadOnlyFolderTakesTheWritableFileInPlace) {
    const fs::path Locked = OwnedFolder("locked");
    const String Name = (Locked / "1.jpg").string();
    WriteText(Name, EarlierText + String(10000, '.'));   // longer than the new bytes
    GiveToOrdinaryUser(Name);
    ::chmod(Name.c_str(), 0640);
    ::chmod(Locked.c_str(), 0555);
    const ino_t Inode = StatOf(Name).st_ino;
    const String Missing = (Locked / "2.jpg").string();
    EXPECT_EQ(AsOrdinaryUser([&] {
        if (Outcome(Name) != "saved") return "in place: " + Outcome(Name);
        const String Refused = Outcome(Missing);
        return Refused == "Cannot create file " + Missing ? String() : "a new name: " + Refused;
    }), "");
    EXPECT_EQ(StatOf(Name).st_ino, Inode) << "the same file, not a replacement";
    EXPECT_EQ(StatOf(Name).st_mode & 0777, 0640u);
    EXPECT_TRUE(HoldsNewBytes(Name));
    EXPECT_EQ(Entries(Locked), std::vector<String>{"1.jpg"});
}

// A link in a read-only folder still gets its picture by rename: the temporary file is made
// beside the link's target, not beside the link.
TEST_F(FileSave, ALinkInAReadOnlyFolderIsReplacedBesideItsTarget) {
    const fs::path Links = OwnedFolder("links");
    const fs::path Pictures = OwnedFolder("pictures");
    const String Target = (Pictures / "target.bmp").string();
    WriteText(Target, EarlierText);
    GiveToOrdinaryUser(Target);
    fs::create_symlink("../pictures/target.bmp", Links / "1.jpg");
    GiveToOrdinaryUser(Links / "1.jpg");
    ::chmod(Links.c_str(), 0555);
    const ino_t Inode = StatOf(Target).st_ino;
    EXPECT_EQ(AsOrdinaryUser([&] {
        const String Result = Outcome((Links / "1.jpg").string());
        return Result == "saved" ? String() : Result;
    }), "");
    EXPECT_NE(StatOf(Target).st_ino, Inode) << "renamed over, not written in place";
    EXPECT_TRUE(HoldsNewBytes(Target));
    EXPECT_TRUE(fs::is_symlink(Links / "1.jpg"));
    EXPECT_EQ(Entries(Pictures), std::vector<String>{"target.bmp"});
}

// In a sticky shared folder another user's file cannot be renamed over, but a 0666 one can be
// written: in place, so it stays that user's.
TEST_F(FileSave, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to set up a file of another user";
    const fs::path Shared = Folder / "shared";
    fs::create_directory(Shared);
    ::chmod(Shared.c_str(), 01777);
    const String Name = (Shared / "1.jpg").string();
    WriteText(Name, EarlierText);
    ::chmod(Name.c_str(), 0666);   // root's file
    const ino_t Inode = StatOf(Name).st_ino;
    EXPECT_EQ(AsOrdinaryUser([&] {
        const String Result = Outcome(Name);
        return Result == "saved" ? String() : Result;
    }), "");
    EXPECT_EQ(StatOf(Name).st_ino, Inode);
    EXPECT_EQ(StatOf(Name).st_uid, 0u);
    EXPECT_TRUE(HoldsNewBytes(Name));
    EXPECT_EQ(Entries(Shared), std::vector<String>{"1.jpg"});
}

// Too little room for an in-place write, played by a file size limit between the earlier and
// the new length: the room is asked for first, so the earlier file is left whole.
TEST_F(FileSave, AnInPlaceWriteWithTooLittleRoomLeavesTheEarlierFileWhole) {
    const fs::path Locked = OwnedFolder("locked");
    const String Name = (Locked / "1.jpg").string();
    WriteText(Name, EarlierText);
    GiveToOrdinaryUser(Name);
    ::chmod(Locked.c_str(), 0555);
    EXPECT_EQ(AsOrdinaryUser([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{4000, 4000};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        const String Result = Outcome(Name);
        return Result == "Stream write error" ? String() : Result;
    }), "");
    EXPECT_EQ(ReadText(Name), EarlierText);
    EXPECT_EQ(Entries(Locked), std::vector<String>{"1.jpg"});
}

// Data on a page boundary, as a bitmap hands it over: its whole blocks go to the disk
// directly, the rest the ordinary way. Every length comes out byte for byte over an earlier
// file, with a partial block at the end or none, the buffer reused from the last save.
TEST_F(FileSave, DataOnAPageBoundaryIsWrittenWholeWhateverItsLength) {
    TPageBuffer Buffer;
    for (const size_t Size : {3240054, 3 * 4096, 4097, 4096, 4095, 1}) {
        uint8_t* Bytes = Buffer.Reserve(Size);
        for (size_t I = 0; I < Size; ++I) Bytes[I] = uint8_t(I * 7 + Size);
        const String Name = Path("shot" + std::to_string(Size));
        WriteText(Name, EarlierText);
        WriteFileSafely(Name, {Bytes, Size});
        EXPECT_EQ(ReadText(Name), String(Bytes, Bytes + Size)) << Size;
    }
    for (const String& Entry : Entries(Folder)) EXPECT_NE(Entry.rfind(".shot-", 0), 0u) << Entry;
}

// A size limit met in the directly written part, on a block boundary or inside a block: the
// save fails as any short write does and leaves the earlier file and no temporary one.
TEST_F(FileSave, AShortDirectWriteKeepsTheEarlierFile) {
    const fs::path Owned = OwnedFolder("owned");
    const String Name = (Owned / "1.jpg").string();
    WriteText(Name, EarlierText);
    GiveToOrdinaryUser(Name);
    TPageBuffer Buffer;
    const std::span<const uint8_t> Data(Buffer.Reserve(200000), 200000);
    std::fill_n(Buffer.Reserve(200000), 200000, uint8_t(0x5A));
    for (const rlim_t Limit : {rlim_t(65536), rlim_t(50001)}) {
        EXPECT_EQ(AsOrdinaryUser([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit Limits{Limit, Limit};
            ::setrlimit(RLIMIT_FSIZE, &Limits);
            try {
                WriteFileSafely(Name, Data);
                return String("saved");
            } catch (const Exception& E) {
                return E.Message() == "Stream write error" ? String() : E.Message();
            }
        }), "") << Limit;
        EXPECT_EQ(ReadText(Name), EarlierText) << Limit;
        EXPECT_EQ(Entries(Owned), std::vector<String>{"1.jpg"}) << Limit;
    }
}

// A device at the name (a link to a copy of /dev/null or /dev/full) takes the picture as a
// stream: the node stays the device it was, whoever saves. A full one fails as a full disk does.
TEST_F(FileSave, ADeviceIsWrittenAsAStreamAndNeverReplaced) {
    if (!IsRoot()) GTEST_SKIP() << "only root may make device nodes";
    struct TDeviceCase {
        const char* Name;
        dev_t Device;
        mode_t Mode;
        bool AsRoot;
        String Expected;   // "saved" or the message
    };
    const String Link = Path("1.jpg");
    const TDeviceCase Cases[] = {
        {"null, as root", makedev(1, 3), 0666, true, "saved"},
        {"full, as root", makedev(1, 7), 0666, true, "Stream write error"},
        {"null, as an ordinary user", makedev(1, 3), 0666, false, "saved"},
        {"full, as an ordinary user", makedev(1, 7), 0666, false, "Stream write error"},
        {"null not writable to the user", makedev(1, 3), 0644, false, "Cannot create file " + Link},
    };
    for (const TDeviceCase& C : Cases) {
        const String Node = Path("device");
        ASSERT_EQ(::mknod(Node.c_str(), S_IFCHR | C.Mode, C.Device), 0) << C.Name;
        ::chmod(Node.c_str(), C.Mode);
        fs::create_symlink("device", Link);
        const auto Save = [&] { return Outcome(Link); };
        const String Result = C.AsRoot ? Save() : AsOrdinaryUser([&] { return "outcome: " + Save(); });
        EXPECT_EQ(Result, C.AsRoot ? C.Expected : "outcome: " + C.Expected) << C.Name;
        const struct stat Info = StatOf(Node);
        EXPECT_TRUE(S_ISCHR(Info.st_mode)) << C.Name;
        EXPECT_EQ(Info.st_rdev, C.Device) << C.Name;
        EXPECT_EQ(Info.st_mode & 07777, C.Mode) << C.Name;
        EXPECT_EQ(Entries(Folder), (std::vector<String>{"1.jpg", "device"})) << C.Name;
        fs::remove(Node);
        fs::remove(Link);
    }
}

// A FIFO with a reader gets the picture as a stream; one nobody reads fails at once instead of
// holding the save until a reader comes. Another user's in a sticky folder, the trap of a
// shared /tmp, is refused the same way, and stays a FIFO, for root as well.
TEST_F(FileSave, AFifoIsWrittenWhenReadAndRefusedWithoutWaitingWhenNot) {
    const String Fifo = Path("1.jpg");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0666), 0);
    ::chmod(Fifo.c_str(), 0666);
    // The reader is there before the save opens the FIFO.
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    ::fcntl(Reader, F_SETFL, 0);
    std::atomic<bool> Saved{false};
    auto Read = std::async(std::launch::async, [Reader, &Saved] {
        String Got;
        char Chunk[4096];
        for (;;) {
            const ssize_t N = ::read(Reader, Chunk, sizeof Chunk);
            if (N > 0) {
                Got.append(Chunk, size_t(N));
                continue;
            }
            if (N < 0 && errno != EINTR) break;
            // End of file also before the save's writer comes: only the one after it counts.
            if (Saved) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(Reader);
        return Got;
    });
    EXPECT_EQ(Outcome(Fifo), "saved");
    Saved = true;
    EXPECT_EQ(Read.get(), String(NewBytes.begin(), NewBytes.end()));

    const fs::path Shared = Folder / "shared";
    fs::create_directory(Shared);
    ::chmod(Shared.c_str(), 01777);
    const String Trap = (Shared / "1.jpg").string();
    ASSERT_EQ(::mkfifo(Trap.c_str(), 0666), 0);
    ::chmod(Trap.c_str(), 0666);   // root's, or the test user's
    for (const bool Root : {true, false}) {
        if (Root && !IsRoot()) continue;
        // A save that blocked would be ended by the alarm, which the outcome then tells.
        const auto Save = [&] {
            ::alarm(5);
            const String Result = Outcome(Trap);
            ::alarm(0);
            return Result == "Cannot create file " + Trap ? String() : Result;
        };
        EXPECT_EQ(Root ? Save() : AsOrdinaryUser(Save), "") << (Root ? "root" : "an ordinary user");
        EXPECT_TRUE(S_ISFIFO(StatOf(Trap).st_mode));
        EXPECT_EQ(Entries(Shared), std::vector<String>{"1.jpg"});
    }
}

TEST_F(FileSave, ASocketIsRefusedAndLeftAsItIs) {
    const String Name = Path("1.jpg");
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Name.size(), sizeof Address.sun_path);
    std::copy(Name.begin(), Name.end(), Address.sun_path);
    ASSERT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    EXPECT_EQ(Outcome(Name), "Cannot create file " + Name);
    EXPECT_TRUE(S_ISSOCK(StatOf(Name).st_mode));
    EXPECT_EQ(Entries(Folder), std::vector<String>{"1.jpg"});
    ::close(Socket);
}

// As long a chain of links as open() follows (40), and no longer.
TEST_F(FileSave, AChainOfLinksIsFollowedAsFarAsOpenFollowsIt) {
    for (const int Links : {39, 40, 41}) {
        const String Prefix = "chain" + std::to_string(Links) + "-";
        const String Target = Path(Prefix + "target");
        WriteText(Target, EarlierText);
        for (int I = 0; I < Links; ++I) {
            const String Next = I + 1 == Links ? Prefix + "target" : Prefix + std::to_string(I + 1);
            fs::create_symlink(Next, Folder / (Prefix + std::to_string(I)));
        }
        const String First = Path(Prefix + "0");
        const int Opened = ::open(First.c_str(), O_RDONLY | O_CLOEXEC);
        const bool OpenFollows = Opened >= 0;
        if (Opened >= 0) ::close(Opened);
        EXPECT_EQ(OpenFollows, Links <= 40) << Links << " links: what the kernel here does";
        EXPECT_EQ(Outcome(First), OpenFollows ? "saved" : "Cannot create file " + First) << Links;
        EXPECT_EQ(HoldsNewBytes(Target), OpenFollows) << Links;
    }
}

// A temporary file left by a save that never ended is removed by the next save into its
// folder; one another save holds locked stays, and so does anything not named like one.
TEST_F(FileSave, TemporaryFilesNobodyHoldsAreRemovedBeforeASave) {
    for (const char* Name : {".shot-Left01", ".shot-Held02", ".shot-short", ".shot-toolong1", ".shot-a_b-cd"})
        WriteText(Path(Name), EarlierText);
    const String FifoName = Path(".shot-Fifo03");
    ASSERT_EQ(::mkfifo(FifoName.c_str(), 0600), 0);
    const int Held = ::open(Path(".shot-Held02").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
    WriteFileSafely(Path("1.jpg"), NewBytes);
    EXPECT_EQ(Entries(Folder), (std::vector<String>{".shot-Fifo03", ".shot-Held02", ".shot-a_b-cd", ".shot-short",
                                                    ".shot-toolong1", "1.jpg"}));
    ::close(Held);
    WriteFileSafely(Path("2.jpg"), NewBytes);
    EXPECT_EQ(Entries(Folder), (std::vector<String>{".shot-Fifo03", ".shot-a_b-cd", ".shot-short", ".shot-toolong1",
                                                    "1.jpg", "2.jpg"}));
}

}  // namespace
