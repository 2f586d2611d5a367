"""A power cut while a shot replaces a file, on a small file system of its own (a loop-mounted
image). The cut is the file system's shutdown ioctl (xfs_io -x -c shutdown, as fstests does):
from then on nothing more reaches the image; "-f" first commits the journal, as the file
system itself does every few seconds. A copy of the image is then the disk as the cut left it;
mounting the copy replays its journal, as a restart would. After it the file must be the
earlier picture or the new one, whole. The mounts live in a mount namespace of this test's own.

Needs root and loop devices; skipped, saying why, where they are absent."""
import ctypes
import functools
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

from mainwindow import (TITLE, MainWindow, nearest_stretch_matches, random_blocks,
                        same_as_reference_box, wait_until)
from saving import (OrdinaryUser, attach_slowing_syscalls, is_whole_shot, temporary_files,
                    wait_saved)

IMAGE_SIZES = {"ext4": "64M", "xfs": "320M"}     # xfs takes no less than 300 MB
EARLIER = bytes(range(256)) * 400


def run(*argv):
    return subprocess.run(list(map(str, argv)), check=True, capture_output=True, text=True,
                          timeout=120)


def why_no_loop_mounts(kind):
    if os.geteuid() != 0:
        return "mounting a file system image needs root"
    if not Path("/dev/loop-control").exists():
        return "no loop devices here (/dev/loop-control is missing)"
    for tool in (f"mkfs.{kind}", "xfs_io", "losetup"):
        if shutil.which(tool) is None:
            pytest.fail(f"{tool} is missing (scripts/deps.sh installs it)")
    return None


class ScratchDisk:
    """An image file formatted as kind and mounted through a loop device."""

    def __init__(self, kind, size=None):
        self.kind = kind
        self.where = Path(tempfile.mkdtemp(prefix=f"power-cut-{kind}-"))
        os.chmod(self.where, 0o755)
        self.image = self.where / "image"
        self.mounts = []
        run("truncate", "-s", size or IMAGE_SIZES[kind], self.image)
        run(f"mkfs.{kind}", "-q", *(["-F"] if kind == "ext4" else ["-f"]), self.image)

    def mount(self, image=None):
        point = self.where / f"mnt{len(self.mounts)}"
        point.mkdir()
        # The copy has the same identity as the original, which xfs would refuse.
        options = "loop,nouuid" if self.kind == "xfs" else "loop"
        result = subprocess.run(["mount", "-o", options, image or self.image, point],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            pytest.skip(f"cannot loop-mount a {self.kind} image here: {result.stderr.strip()}")
        self.mounts.append(point)
        return point

    def cut_power(self, commit_journal):
        run("xfs_io", "-x", "-c", "shutdown -f" if commit_journal else "shutdown", self.mounts[0])

    def restart(self):
        """Mounts what reached the disk before the cut."""
        copy = self.where / "after-the-cut"
        shutil.copyfile(self.image, copy)
        return self.mount(copy)

    def remove(self):
        for point in reversed(self.mounts):
            if subprocess.run(["umount", point], capture_output=True, timeout=120).returncode:
                subprocess.run(["umount", "-l", point], capture_output=True, timeout=120)
        shutil.rmtree(self.where, ignore_errors=True)


@functools.cache
def private_mounts():
    """A mount namespace of this process's own, so no other process on the machine picks up
    (and keeps alive) the test's mounts. Best effort: without it the mounts are only seen."""
    CLONE_NEWNS = 0x00020000
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) == 0:
        subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, timeout=60)


@pytest.fixture(scope="module")
def desktop(desktop):
    desktop.set_root_picture(random_blocks(1920, 1080, 24))
    return desktop


@pytest.fixture(params=["ext4", "xfs"])
def disk(request):
    reason = why_no_loop_mounts(request.param)
    if reason:
        pytest.skip(reason)
    private_mounts()
    made = ScratchDisk(request.param)
    yield made
    made.remove()


def shows_the_screen(desktop, path):
    """The picture's first and last rows (the file's end and start) hold the screen's
    background, not zeros."""
    from PIL import Image
    with Image.open(path) as shot:
        capture = shot.convert("RGB")
    screen = random_blocks(1920, 1080, 24)
    return not any(nearest_stretch_matches(capture, screen, region, step=7)
                   for region in ((0, 0, 200, 60), (1000, 840, 1200, 900)))


def replaced(path, inode):
    return path.exists() and path.stat().st_ino != inode


def wait_rename(window, path, inode):
    wait_until(lambda: replaced(path, inode), 10, step=0.001, what="the rename")


def wait_whole_save(window, path, inode):
    wait_rename(window, path, inode)
    wait_saved(window.app, path)


def wait_mid_save(window, folder):
    wait_until(lambda: temporary_files(folder), 10, step=0.005, what="the save to begin")


# When the cut comes, whether the journal was committed just before it, and what the file must
# be afterwards: "new", or "either" the earlier picture or the new one.
MOMENTS = [
    ("right after the rename, journal committed", True, "new"),
    ("after the save, nothing committed since", False, "new"),
    ("in the middle of the save, journal committed", True, "either"),
]


@pytest.mark.parametrize("moment, commit_journal, expected", MOMENTS, ids=[m[0] for m in MOMENTS])
def test_a_power_cut_leaves_the_earlier_picture_or_the_new_one(desktop, screenshot_bin, disk,
                                                              moment, commit_journal, expected):
    folder = disk.mount()
    target = folder / "1.jpg"
    target.write_bytes(EARLIER)
    os.sync()
    inode = target.stat().st_ino
    window = MainWindow.start(desktop, screenshot_bin, folder)
    try:
        if moment.startswith("in the middle"):
            # The save is held before its flush, its temporary file written but not on the disk.
            attach_slowing_syscalls(desktop, window.app.pid, ["fsync", "fdatasync"], 3, "enter")
            window.shoot()
            wait_mid_save(window, folder)
        else:
            window.shoot()
            (wait_rename if commit_journal else wait_whole_save)(window, target, inode)
        disk.cut_power(commit_journal)
    finally:
        window.app.terminate()
    target = disk.restart() / "1.jpg"
    assert target.exists()
    content = target.read_bytes()
    if content == EARLIER:
        assert expected == "either", "the earlier picture, not the new one"
    else:
        assert content.strip(b"\0"), f"{len(content)} zero bytes"
        assert is_whole_shot(target)
        assert shows_the_screen(desktop, target)


# As an ordinary user in a folder of mode 555 on a nearly full disk, the writable earlier file
# is written in place; the room is asked for first, so the earlier picture stays whole.
def test_in_place_on_a_full_disk_leaves_the_earlier_file_whole(desktop, screenshot_bin, build_dir):
    reason = why_no_loop_mounts("ext4")
    if reason:
        pytest.skip(reason)
    private_mounts()
    disk = ScratchDisk("ext4", "8M")
    user = OrdinaryUser(screenshot_bin)
    try:
        mount = disk.mount()
        os.chmod(mount, 0o755)
        folder = mount / "locked"
        folder.mkdir()
        target = folder / "1.jpg"
        target.write_bytes(EARLIER)
        filler = mount / "filler"
        subprocess.run(["dd", "if=/dev/zero", f"of={filler}", "bs=64k"], capture_output=True)
        run("truncate", "-s", f"{filler.stat().st_size - 1024 * 1024}", filler)  # 1 MB free
        user.give(folder)
        user.give(target)
        os.chmod(folder, 0o555)
        os.sync()
        window = MainWindow(desktop, desktop.start(user.argv(), folder, user.env()))
        try:
            window.shoot()
            box = window.wait_error_box()
            picture = window.window_picture(box)
            window.dismiss(box)
            assert target.read_bytes() == EARLIER
            assert os.listdir(folder) == ["1.jpg"]
            assert same_as_reference_box(desktop, build_dir, picture, TITLE, "Stream write error.")
        finally:
            window.app.terminate()
    finally:
        user.cleanup()
        disk.remove()
