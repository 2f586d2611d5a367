#include "FileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
// link leads to the file it names. False for a loop or a link that cannot be read.
bool FollowLinks(String& Path) {
    for (int Hop = 0; Hop < 40; ++Hop) {
        struct stat Info;
        if (::lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) return true;
        const String Target = ReadLink(Path, size_t(Info.st_size));
        if (Target.empty()) return false;
        const String Folder = SplitName(Path).Folder;
        if (Target[0] == '/' || Folder == ".") Path = Target;
        else Path = (Folder == "/" ? "" : Folder) + "/" + Target;
    }
    return false;
}

// A short name, so a long but valid target name never fails because of the temporary one.
String TemporaryName() {
    static std::minstd_rand Generator{std::random_device{}()};
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    String Name = ".shot-";
    for (int I = 0; I < 6; ++I) Name += Letters[Generator() % (sizeof(Letters) - 1)];
    return Name;
}

int CreateTemporary(int Folder, String& Name, mode_t Mode) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        Name = TemporaryName();
        const int Fd = ::openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    return -1;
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

// Written whole and flushed before the rename, so after a power cut at any moment the name
// holds the earlier file or the new one; the folder is flushed so the new name lasts too.
// A temporary file of a replacement starts private (0600) and is given the earlier mode last.
TRenamed ReplaceByRename(int Folder, const String& Base, const struct stat* Earlier, std::span<const uint8_t> Data) {
    String Temporary;
    TFileDescriptor File(CreateTemporary(Folder, Temporary, Earlier ? 0600 : 0666));
    if (File.Get() < 0) return TRenamed::NotPossible;
    if (Earlier) TakeOwnerAndMode(File.Get(), *Earlier);
    const bool Written = WriteNewFile(File.Get(), Data) && Flush(File.Get());
    if (!File.Close() || !Written) {
        ::unlinkat(Folder, Temporary.c_str(), 0);
        return TRenamed::ShortWrite;
    }
    if (::renameat(Folder, Temporary.c_str(), Folder, Base.c_str()) != 0) {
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

void WriteInPlace(const String& Path, const String& FileName, std::span<const uint8_t> Data) {
    TFileDescriptor File(::open(Path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat Info;
    if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) throw CannotCreateFile(FileName);
    if (!Reserve(File.Get(), Data.size())) {
        (void)::ftruncate(File.Get(), Info.st_size);   // a partial reservation may have grown it
        throw StreamWriteError(FileName);
    }
    const bool Written =
        WriteAll(File.Get(), Data) && ::ftruncate(File.Get(), off_t(Data.size())) == 0 && Flush(File.Get());
    if (!File.Close() || !Written) throw StreamWriteError(FileName);
}

// A folder opened for reading can be flushed; one we may only search still serves the *at calls.
int OpenFolder(const String& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    TFileDescriptor Folder(OpenFolder(Name.Folder));
    if (Folder.Get() < 0) throw CannotCreateFile(FileName);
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
