/* A slow disk for the saving tests: a FUSE file system that passes everything through to a
 * folder beneath it, but writes at about 1 MB/s and takes about a second for each flush, as a
 * USB stick or a network folder may.
 * Usage: slowfs BACKING MOUNTPOINT [fuse options]; SLOWFS_RATE (bytes/s) and SLOWFS_FLUSH_MS
 * change the pace. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

/* Each callback maps the mounted path to one under the backing folder, makes the matching system
   call there and hands back its result or a negative errno. Open files go by the descriptor that
   slow_open or slow_create leaves in fi->fh and slow_release closes. Only slow_write and
   slow_fsync are slowed: they sleep while holding the disk lock, so they queue behind each other
   while other calls pass at full speed. main sets the folder and the pace before fuse_main starts
   serving, and they are only read after that. */
static char backing[PATH_MAX];
static double rate = 1e6;      /* bytes a second */
static double flush_seconds = 1.0;
/* One disk: requests that come together (direct writes are sent several at once) take turns. */
static pthread_mutex_t disk = PTHREAD_MUTEX_INITIALIZER;

/* FUSE paths begin with a slash, so plain joining works: /tmp/b and /a.txt give /tmp/b/a.txt. */
static void real(char out[PATH_MAX], const char *path) { snprintf(out, PATH_MAX, "%s%s", backing, path); }

static void pause_for(double seconds) {
    /* Split into whole seconds and nanoseconds: 1.5 becomes 1 and 500000000. */
    struct timespec left = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    /* A signal cuts nanosleep short and leaves the remaining time in left, so the loop sleeps only
       the rest. */
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

/* The system call is made as the argument, so errno is still its own when read here. Byte counts
   from reads and writes pass through unchanged. */
static int result(int r) { return r < 0 ? -errno : r; }

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
    (void)conn;
    cfg->use_ino = 1;              /* the backing files' inode numbers, as the program compares them */
    /* With no caching the kernel asks again each time, so changes made directly in the backing
       folder show at once. */
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    /* An open file is asked through its descriptor, which needs no path lookup. */
    if (fi) return result(fstat((int)fi->fh, st));
    real(p, path);
    /* lstat describes a link itself; the kernel follows it through slow_readlink. */
    return result(lstat(p, st));
}

static int slow_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
    (void)offset, (void)fi, (void)flags;
    char p[PATH_MAX];
    real(p, path);
    DIR *d = opendir(p);
    if (!d) return -errno;
    /* The whole folder is listed in one pass: giving fill an offset of 0 leaves the buffering to
       libfuse, which is why the offset argument can be ignored. */
    for (struct dirent *e; (e = readdir(d));) {
        /* DTTOIF turns the entry's type into the file type bits of a mode; permissions come from
           slow_getattr. */
        struct stat st = {.st_ino = e->d_ino, .st_mode = (mode_t)(DTTOIF(e->d_type))};
        if (fill(buf, e->d_name, &st, 0, 0)) break;
    }
    closedir(d);
    return 0;
}

static int slow_readlink(const char *path, char *buf, size_t size) {
    char p[PATH_MAX];
    real(p, path);
    /* readlink adds no terminator, so a byte is kept free for it. FUSE expects 0 on success, not
       the length. */
    ssize_t n = readlink(p, buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

static int slow_mknod(const char *path, mode_t mode, dev_t dev) {
    char p[PATH_MAX];
    real(p, path);
    return result(S_ISFIFO(mode) ? mkfifo(p, mode) : mknod(p, mode, dev));
}

static int slow_mkdir(const char *path, mode_t mode) { char p[PATH_MAX]; real(p, path); return result(mkdir(p, mode)); }
static int slow_unlink(const char *path) { char p[PATH_MAX]; real(p, path); return result(unlink(p)); }
static int slow_rmdir(const char *path) { char p[PATH_MAX]; real(p, path); return result(rmdir(p)); }

static int slow_symlink(const char *target, const char *path) {
    char p[PATH_MAX];
    real(p, path);
    /* The target is stored exactly as given; only the link's own path is moved under the backing
       folder. */
    return result(symlink(target, p));
}

static int slow_rename(const char *from, const char *to, unsigned int flags) {
    char a[PATH_MAX], b[PATH_MAX];
    real(a, from);
    real(b, to);
    /* renameat2 carries flags such as RENAME_NOREPLACE, which plain rename has no way to take. */
    return result(renameat2(AT_FDCWD, a, AT_FDCWD, b, flags));
}

static int slow_link(const char *from, const char *to) {
    char a[PATH_MAX], b[PATH_MAX];
    real(a, from);
    real(b, to);
    return result(link(a, b));
}

static int slow_chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    if (fi) return result(fchmod((int)fi->fh, mode));
    real(p, path);
    return result(chmod(p, mode));
}

static int slow_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    if (fi) return result(fchown((int)fi->fh, uid, gid));
    real(p, path);
    /* Like lstat above, this acts on a link itself and not on what it points to. */
    return result(lchown(p, uid, gid));
}

static int slow_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    if (fi) return result(ftruncate((int)fi->fh, size));
    real(p, path);
    return result(truncate(p, size));
}

static int slow_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi) {
    char p[PATH_MAX];
    if (fi) return result(futimens((int)fi->fh, tv));
    real(p, path);
    return result(utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW));
}

/* O_DIRECT is the kernel's business here; the backing file takes ordinary writes. */
static int slow_open(const char *path, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    real(p, path);
    /* Left in, O_DIRECT could make the backing file refuse buffers, offsets or sizes that are not
       aligned. */
    int fd = open(p, fi->flags & ~O_DIRECT);
    if (fd < 0) return -errno;
    /* This descriptor serves the later calls on the open file until slow_release closes it. */
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_create(const char *path, mode_t mode, struct fuse_file_info *fi) {
    char p[PATH_MAX];
    real(p, path);
    int fd = open(p, (fi->flags & ~O_DIRECT) | O_CREAT, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
    (void)path;
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int slow_write(const char *path, const char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
    (void)path;
    pthread_mutex_lock(&disk);
    /* The sleep belongs inside the lock: two 1 MB writes arriving together at the default rate end
       after about one and two seconds. Outside it both would end after one, doubling the pace. */
    pause_for((double)size / rate);
    const int r = result((int)pwrite((int)fi->fh, buf, size, offset));
    pthread_mutex_unlock(&disk);
    return r;
}

static int slow_fsync(const char *path, int datasync, struct fuse_file_info *fi) {
    (void)path;
    /* The same lock as for writes, so a flush also waits for those ahead of it and holds up those
       behind. */
    pthread_mutex_lock(&disk);
    pause_for(flush_seconds);
    const int r = result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
    pthread_mutex_unlock(&disk);
    return r;
}

static int slow_release(const char *path, struct fuse_file_info *fi) {
    (void)path;
    /* Closing costs no flush time; only an explicit fsync or fdatasync does. */
    close((int)fi->fh);
    return 0;
}

static int slow_statfs(const char *path, struct statvfs *st) {
    char p[PATH_MAX];
    real(p, path);
    /* Free space and limits are those of the file system holding the backing folder. */
    return result(statvfs(p, st));
}

static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .readdir = slow_readdir,
    .readlink = slow_readlink,
    .mknod = slow_mknod,
    .mkdir = slow_mkdir,
    .unlink = slow_unlink,
    .rmdir = slow_rmdir,
    .symlink = slow_symlink,
    .rename = slow_rename,
    .link = slow_link,
    .chmod = slow_chmod,
    .chown = slow_chown,
    .truncate = slow_truncate,
    .utimens = slow_utimens,
    .open = slow_open,
    .create = slow_create,
    .read = slow_read,
    .write = slow_write,
    .fsync = slow_fsync,
    .release = slow_release,
    .statfs = slow_statfs,
};

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    /* The path is made absolute because fuse_main changes to the root directory when it goes into
       the background, where a relative one would no longer lead to the folder. */
    if (!realpath(argv[1], backing)) {
        perror(argv[1]);
        return 2;
    }
    /* 500000 makes a 1 MB write take two seconds. slow_write divides by the rate, so it has to be
       above zero. */
    if (getenv("SLOWFS_RATE")) rate = atof(getenv("SLOWFS_RATE"));
    /* Given in milliseconds and kept in seconds: 250 becomes 0.25. */
    if (getenv("SLOWFS_FLUSH_MS")) flush_seconds = atof(getenv("SLOWFS_FLUSH_MS")) / 1000.0;
    /* fuse_main takes the mount point and the options; the backing folder is ours. */
    argv[1] = argv[0];
    /* Starting one word later drops BACKING: slowfs B M -f reaches FUSE as slowfs M -f, with the
       program name copied over the folder already resolved above. */
    return fuse_main(argc - 1, argv + 1, &operations, NULL);
}
