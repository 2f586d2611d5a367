#include "FileSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace platform {

namespace {
// Closes a descriptor when it goes out of scope.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd = -1) : FFd(Fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const int Fd = FFd;
        FFd = -1;
        return ::close(Fd) == 0 || errno == EINTR;
    }

private:
    int FFd;
};

struct TSplitName {
    String Folder;   // "." for a bare name
    String Base;
};

TSplitName SplitName(const String& FileName) {
    const size_t Slash = FileName.rfind('/');
    if (Slash == String::npos) return {".", FileName};
    return {Slash == 0 ? "/" : FileName.substr(0, Slash), FileName.substr(Slash + 1)};
}

String ReadLink(const String& Path, size_t Size) {
    std::vector<char> Buffer(Size + 2);
    const ssize_t N = ::readlink(Path.c_str(), Buffer.data(), Buffer.size());
    if (N <= 0 || size_t(N) >= Buffer.size()) return {};
    return String(Buffer.data(), size_t(N));
}

// The file a name finally stands for, following symbolic links as open() would, so a dangling
// link leads to the file it names. False for a loop or a link that cannot be read. open()
// follows at most 40 links, so a chain of exactly 40 still names its file.
constexpr int MostLinksFollowed = 40;

bool FollowLinks(String& Path) {
    for (int Followed = 0;; ++Followed) {
        struct stat Info;
        if (::lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) return true;
        if (Followed == MostLinksFollowed) return false;
        const String Target = ReadLink(Path, size_t(Info.st_size));
        if (Target.empty()) return false;
        const String Folder = SplitName(Path).Folder;
        if (Target[0] == '/' || Folder == ".") Path = Target;
        else Path = (Folder == "/" ? "" : Folder) + "/" + Target;
    }
}

constexpr char TemporaryPrefix[] = ".shot-";
constexpr size_t TemporaryLetters = 6;
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A short name, so a long but valid target name never fails because of the temporary one.
String TemporaryName() {
    static thread_local std::minstd_rand Generator{std::random_device{}()};
    String Name = TemporaryPrefix;
    for (size_t I = 0; I < TemporaryLetters; ++I) Name += Letters[Generator() % (sizeof(Letters) - 1)];
    return Name;
}

bool IsTemporaryName(const char* Name) {
    const size_t Prefix = sizeof(TemporaryPrefix) - 1;
    if (std::strncmp(Name, TemporaryPrefix, Prefix) != 0 || std::strlen(Name) != Prefix + TemporaryLetters) return false;
    return std::strspn(Name + Prefix, Letters) == TemporaryLetters;
}

// The name still stands for the file open at Fd: a sweep has not removed it meanwhile.
bool StillNamed(int Folder, const char* Name, int Fd) {
    struct stat Named, Open;
    return ::fstatat(Folder, Name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(Fd, &Open) == 0 &&
           Named.st_dev == Open.st_dev && Named.st_ino == Open.st_ino;
}

// Held locked while it is written, so a sweep by another instance (or by this one) leaves it.
// A lock taken only after a sweep removed the name would guard nothing: such a file is dropped.
int CreateTemporary(int Folder, String& Name, mode_t Mode) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        Name = TemporaryName();
        const int Fd = ::openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (Fd < 0 && errno != EEXIST) return Fd;
        if (Fd < 0) continue;
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(Folder, Name.c_str(), Fd)) return Fd;
        ::close(Fd);
    }
    return -1;
}

// Temporary files that nobody holds are left from a save that never ended (a kill, a crash, a
// power cut): removed. One held by a save in progress, here or in another instance, stays.
void RemoveLeftTemporaries(int Folder) {
    const int Listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (Listing < 0) return;
    DIR* Entries = ::fdopendir(Listing);
    if (!Entries) {
        ::close(Listing);
        return;
    }
    while (const dirent* Entry = ::readdir(Entries)) {
        if (!IsTemporaryName(Entry->d_name)) continue;
        const int Fd = ::openat(Folder, Entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0) continue;
        struct stat Info;
        if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(Folder, Entry->d_name, Fd))
            (void)::unlinkat(Folder, Entry->d_name, 0);
        ::close(Fd);
    }
    ::closedir(Entries);
}

// Owner and group where the process may set them (root may; anyone may pick a group of their
// own), then the permission bits, which a change of owner could have cleared.
void TakeOwnerAndMode(int Fd, const struct stat& Earlier) {
    if (::fchown(Fd, Earlier.st_uid, Earlier.st_gid) != 0) (void)::fchown(Fd, uid_t(-1), Earlier.st_gid);
    (void)::fchmod(Fd, Earlier.st_mode & 0777);
}

// Data from byte Done on; false when a write fails (EFBIG, ENOSPC, EDQUOT, EIO, ...). Done
// tells how far it got.
bool WriteFrom(int Fd, std::span<const uint8_t> Data, size_t& Done) {
    while (Done < Data.size()) {
        const size_t Chunk = std::min<size_t>(Data.size() - Done, 1u << 30);
        const ssize_t N = ::pwrite(Fd, Data.data() + Done, Chunk, off_t(Done));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;
        Done += size_t(N);
    }
    return true;
}

bool WriteAll(int Fd, std::span<const uint8_t> Data) {
    size_t Done = 0;
    return WriteFrom(Fd, Data, Done);
}

// The whole blocks at the start of Data straight to the disk, past the page cache (no copy
// there, no write-back later), where Data sits on a page boundary and the file system takes
// direct writes; how far that got. Whatever is left, a failure included, goes the ordinary way.
size_t WriteDirect(int Fd, std::span<const uint8_t> Data) {
    struct stat Info;
    if (reinterpret_cast<uintptr_t>(Data.data()) % size_t(::sysconf(_SC_PAGESIZE)) != 0 || ::fstat(Fd, &Info) != 0)
        return 0;
    const size_t Block = size_t(Info.st_blksize);
    if (Block < 512 || (Block & (Block - 1)) != 0) return 0;
    const size_t Whole = Data.size() / Block * Block;
    const int Flags = ::fcntl(Fd, F_GETFL);
    if (Whole == 0 || Flags < 0 || ::fcntl(Fd, F_SETFL, Flags | O_DIRECT) != 0) return 0;
    size_t Done = 0;
    (void)WriteFrom(Fd, Data.first(Whole), Done);
    (void)::fcntl(Fd, F_SETFL, Flags);   // cannot fail once setting it did
    return Done;
}

// Through a new file: its start written directly where that can be done.
bool WriteNewFile(int Fd, std::span<const uint8_t> Data) {
    size_t Done = WriteDirect(Fd, Data);
    return WriteFrom(Fd, Data, Done);
}

// The bytes on the disk, not just in the page cache. A file system that cannot flush this
// file at all says so with EINVAL; nothing more can be done there.
bool Flush(int Fd) { return ::fsync(Fd) == 0 || errno == EINVAL; }

enum class TRenamed { Done, ShortWrite, NotPossible };

// Only over what the name held when the save began: a new name stays new, and a file swapped
// for something else meanwhile (a device, a FIFO) is never renamed over.
bool RenameOver(int Folder, const String& Temporary, const String& Base, const struct stat* Earlier) {
    if (!Earlier) {
        if (::renameat2(Folder, Temporary.c_str(), Folder, Base.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
        struct stat Now;
        if (::fstatat(Folder, Base.c_str(), &Now, AT_SYMLINK_NOFOLLOW) == 0) return false;
    } else {
        struct stat Now;
        if (::fstatat(Folder, Base.c_str(), &Now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Now.st_mode) ||
            Now.st_dev != Earlier->st_dev || Now.st_ino != Earlier->st_ino)
            return false;
    }
    return ::renameat(Folder, Temporary.c_str(), Folder, Base.c_str()) == 0;
}

// Written whole and flushed before the rename, so after a power cut at any moment the name
// holds the earlier file or the new one; the folder is flushed so the new name lasts too.
// A temporary file of a replacement starts private (0600) and is given the earlier mode last.
// Its lock is held until the rename is done, through a second descriptor of the same open file.
TRenamed ReplaceByRename(int Folder, const String& Base, const struct stat* Earlier, std::span<const uint8_t> Data) {
    String Temporary;
    TFileDescriptor File(CreateTemporary(Folder, Temporary, Earlier ? 0600 : 0666));
    if (File.Get() < 0) return TRenamed::NotPossible;
    const TFileDescriptor Lock(::fcntl(File.Get(), F_DUPFD_CLOEXEC, 0));
    if (Earlier) TakeOwnerAndMode(File.Get(), *Earlier);
    const bool Written = Lock.Get() >= 0 && WriteNewFile(File.Get(), Data) && Flush(File.Get());
    if (!File.Close() || !Written) {
        ::unlinkat(Folder, Temporary.c_str(), 0);
        return TRenamed::ShortWrite;
    }
    if (!RenameOver(Folder, Temporary, Base, Earlier)) {
        ::unlinkat(Folder, Temporary.c_str(), 0);
        return TRenamed::NotPossible;
    }
    // The file itself is in place by now: a folder that cannot be flushed (opened without read
    // access, or a file system without it) leaves the name to the file system's own schedule.
    (void)::fsync(Folder);
    return TRenamed::Done;
}

// The room for all of Data before a byte of the earlier file changes. Where the file system
// cannot reserve, the write goes ahead unreserved.
bool Reserve(int Fd, size_t Size) {
    if (Size == 0 || ::fallocate(Fd, 0, 0, off_t(Size)) == 0) return true;
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

// Never waits at the open: a FIFO without a reader fails at once instead of holding the save
// until one comes, and a device is not opened as the terminal of the program.
int OpenForWriting(const String& Path) {
    return ::open(Path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void WriteInPlace(const String& Path, const String& FileName, std::span<const uint8_t> Data) {
    TFileDescriptor File(OpenForWriting(Path));
    struct stat Info;
    if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) throw CannotCreateFile(FileName);
    const int Flags = ::fcntl(File.Get(), F_GETFL);
    if (Flags < 0 || ::fcntl(File.Get(), F_SETFL, Flags & ~O_NONBLOCK) != 0) throw CannotCreateFile(FileName);
    if (!Reserve(File.Get(), Data.size())) {
        (void)::ftruncate(File.Get(), Info.st_size);   // a partial reservation may have grown it
        throw StreamWriteError(FileName);
    }
    const bool Written =
        WriteAll(File.Get(), Data) && ::ftruncate(File.Get(), off_t(Data.size())) == 0 && Flush(File.Get());
    if (!File.Close() || !Written) throw StreamWriteError(FileName);
}

// How long a reader at a FIFO (or a slow device) may take nothing before the write gives up.
constexpr int StreamStallMilliseconds = 10000;

bool WriteToStream(int Fd, std::span<const uint8_t> Data) {
    size_t Done = 0;
    while (Done < Data.size()) {
        const ssize_t N = ::write(Fd, Data.data() + Done, std::min<size_t>(Data.size() - Done, 1u << 30));
        if (N > 0) {
            Done += size_t(N);
            continue;
        }
        if (N < 0 && errno == EINTR) continue;
        if (N == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd Ready{Fd, POLLOUT, 0};
        const int Polled = ::poll(&Ready, 1, StreamStallMilliseconds);
        if (Polled == 0 || (Polled < 0 && errno != EINTR) || (Ready.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

// A device or a FIFO at the name is where the user sends the pictures (a link to /dev/null, a
// program reading a pipe): written as a stream, as a plain overwrite would, and never replaced,
// reserved or cut. A FIFO nobody reads, or a socket, cannot be opened.
void WriteStream(const String& Path, const String& FileName, std::span<const uint8_t> Data) {
    TFileDescriptor File(OpenForWriting(Path));
    struct stat Info;
    if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0 || S_ISREG(Info.st_mode) || S_ISDIR(Info.st_mode))
        throw CannotCreateFile(FileName);
    const bool Written = WriteToStream(File.Get(), Data);
    if (!File.Close() || !Written) throw StreamWriteError(FileName);
}

// A folder opened for reading can be flushed; one we may only search still serves the *at calls.
int OpenFolder(const String& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    return Fd >= 0 ? Fd : ::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}
}  // namespace

void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data) {
    // A NUL would end the name early and write some other file.
    String Path = FileName;
    if (Path.find('\0') != String::npos || !FollowLinks(Path)) throw CannotCreateFile(FileName);
    const TSplitName Name = SplitName(Path);
    if (Name.Base.empty()) throw CannotCreateFile(FileName);
    struct stat Earlier;
    const bool Exists = ::stat(Path.c_str(), &Earlier) == 0;
    if (!Exists && errno != ENOENT) throw CannotCreateFile(FileName);
    if (Exists && (S_ISDIR(Earlier.st_mode) || ::access(Path.c_str(), W_OK) != 0)) throw CannotCreateFile(FileName);
    if (Exists && !S_ISREG(Earlier.st_mode)) return WriteStream(Path, FileName, Data);
    TFileDescriptor Folder(OpenFolder(Name.Folder));
    if (Folder.Get() < 0) throw CannotCreateFile(FileName);
    RemoveLeftTemporaries(Folder.Get());
    switch (ReplaceByRename(Folder.Get(), Name.Base, Exists ? &Earlier : nullptr, Data)) {
        case TRenamed::Done: return;
        case TRenamed::ShortWrite: throw StreamWriteError(FileName);
        case TRenamed::NotPossible: break;
    }
    // A read-only folder, or another user's file in a sticky one: still writable itself.
    if (!Exists) throw CannotCreateFile(FileName);
    WriteInPlace(Path, FileName, Data);
}

}  // namespace platform
