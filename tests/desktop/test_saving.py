"""What a shot does to an existing file and to the program around the save: the earlier mode and
owner kept, links written through, in-place writing where no temporary file can be used, a
file size limit, a signal in the middle of a save, and pasted text in the format field."""
import os
import shutil
import signal
import stat
import subprocess

import pytest

from harness import COMMAND_TIMEOUT
from mainwindow import (TITLE, MainWindow, files_in, same_as_reference_box,
                        wait_until)
from saving import (NOBODY, OrdinaryUser, attach_slowing_syscalls, is_root, is_whole_shot,
                    temporary_files, wait_saved)
from slowdisk import Ping

EARLIER = b"the earlier picture" * 100


@pytest.fixture
def user(screenshot_bin):
    made = OrdinaryUser(screenshot_bin)
    yield made
    made.cleanup()


def start_as(desktop, user, cwd):
    return MainWindow(desktop, desktop.start(user.argv(), cwd, user.env()))


def shoot_and_wait(window, path):
    """One shot; returns once it has changed path (an earlier file first) and the save is over."""
    def signature():
        return (info.st_ino, info.st_size, info.st_mtime_ns) if (info := _stat(path)) else None
    before = signature()
    window.shoot()
    wait_until(lambda: signature() not in (None, before), 10, step=0.01, what=f"a shot to {path}")
    wait_saved(window.app, path)


def _stat(path):
    try:
        return os.stat(path)
    except FileNotFoundError:
        return None


def test_a_replaced_file_keeps_its_mode_and_owner(desktop, screenshot_bin, tmp_path):
    target = tmp_path / "1.jpg"
    target.write_bytes(EARLIER)
    os.chmod(target, 0o600)
    owner = (NOBODY, NOBODY) if is_root() else (os.getuid(), os.getgid())
    os.chown(target, *owner)
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        shoot_and_wait(window, target)
        info = target.stat()
        assert stat.S_IMODE(info.st_mode) == 0o600
        assert (info.st_uid, info.st_gid) == owner
        assert is_whole_shot(target)
        assert files_in(tmp_path) == ["1.jpg"]
    finally:
        window.app.terminate()


def test_links_are_written_through(desktop, screenshot_bin, tmp_path):
    shots, elsewhere = tmp_path / "shots", tmp_path / "elsewhere"
    shots.mkdir()
    elsewhere.mkdir()
    (elsewhere / "target.bmp").write_bytes(EARLIER)
    (shots / "1.jpg").symlink_to("../elsewhere/target.bmp")
    (shots / "2.jpg").symlink_to("../elsewhere/new.bmp")     # dangling
    window = MainWindow.start(desktop, screenshot_bin, shots)
    try:
        shoot_and_wait(window, elsewhere / "target.bmp")
        shoot_and_wait(window, elsewhere / "new.bmp")
        for link, target in (("1.jpg", "target.bmp"), ("2.jpg", "new.bmp")):
            assert (shots / link).is_symlink()
            assert os.readlink(shots / link) == f"../elsewhere/{target}"
            assert is_whole_shot(elsewhere / target)
        assert sorted(os.listdir(shots)) == ["1.jpg", "2.jpg"]
        assert sorted(os.listdir(elsewhere)) == ["new.bmp", "target.bmp"]
        assert not window.error_box_open()
    finally:
        window.app.terminate()


def sticky_folder(user):
    """A folder anyone may write in and only owners delete from, as /tmp, in the user's folder."""
    folder = user.folder / "shared"
    folder.mkdir()
    os.chmod(folder, 0o1777)
    return folder


# An ordinary user's writable file where no temporary file can be made (a folder of mode 555)
# or renamed over it (another user's 0666 file in a sticky folder): written in place.
@pytest.mark.parametrize("case", ["read-only folder", "sticky folder"])
def test_a_writable_file_that_cannot_be_replaced_is_written_in_place(desktop, user, case):
    if case == "sticky folder":
        if not is_root():
            pytest.skip("needs root to set up another user's file")
        folder = sticky_folder(user)
        target = folder / "1.jpg"
        target.write_bytes(EARLIER)            # root's
        os.chmod(target, 0o666)
    else:
        folder = user.make_folder("locked")
        target = folder / "1.jpg"
        target.write_bytes(EARLIER)
        user.give(target)
        os.chmod(folder, 0o555)
    before = target.stat()
    window = start_as(desktop, user, folder)
    try:
        shoot_and_wait(window, target)
        after = target.stat()
        assert (after.st_ino, after.st_uid, stat.S_IMODE(after.st_mode)) == \
            (before.st_ino, before.st_uid, stat.S_IMODE(before.st_mode))
        assert is_whole_shot(target)
        assert os.listdir(folder) == ["1.jpg"]
        assert not window.error_box_open()
    finally:
        window.app.terminate()


def test_a_file_size_limit_fails_the_shot_and_the_program_lives_on(desktop, screenshot_bin,
                                                                   build_dir, tmp_path):
    # ulimit -f 1024: 1 MiB, a third of a shot.
    app = desktop.start(["sh", "-c", 'ulimit -f 1024 && exec "$0"', screenshot_bin], tmp_path)
    window = MainWindow(desktop, app)
    try:
        for _ in range(2):
            window.shoot()
            box = window.wait_error_box()
            picture = window.window_picture(box)
            window.dismiss(box)
            assert app.returncode is None, app.stderr
            assert os.listdir(tmp_path) == []
        assert same_as_reference_box(desktop, build_dir, picture, TITLE, "Stream write error.")
    finally:
        app.terminate()


# The save is held in the middle (its flush, or the old reservation, made slow); the signal
# comes then. The program finishes the save and ends as "Выход" does.
@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda s: signal.Signals(s).name)
def test_a_signal_during_a_save_ends_the_program_once_the_save_is_done(desktop, screenshot_bin,
                                                                       tmp_path, signum):
    if shutil.which("strace") is None:
        pytest.fail("strace is missing (scripts/deps.sh installs it)")
    (tmp_path / "1.jpg").write_bytes(EARLIER)
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        tracer = attach_slowing_syscalls(desktop, window.app.pid,
                                         ["fsync", "fdatasync", "fallocate"], 3)
        window.shoot()
        wait_until(lambda: temporary_files(tmp_path), 10, step=0.01, what="the save to begin")
        os.kill(window.app.pid, signum)
        # strace lets go of the program only once the signal has been taken (the window has
        # gone; a signal that comes while strace detaches can be lost), and before the held save
        # ends (the leak check at the end of a sanitizer build cannot run under a tracer); it is
        # given the time it needs to detach from every thread.
        wait_until(lambda: window.wid not in desktop.windows_of(window.app.pid), 10, step=0.02,
                   what="the window to close")
        tracer.process.terminate()
        tracer.wait(COMMAND_TIMEOUT)
        assert window.app.wait(20) == 0, window.app.stderr
        assert os.listdir(tmp_path) == ["1.jpg"]
        assert is_whole_shot(tmp_path / "1.jpg")
    finally:
        window.app.terminate()


def paste_into_format(desktop, window, text):
    """Puts text on the clipboard (served by xclip) and pastes it over the format field."""
    source = desktop.dir / "clipboard"
    with open(source, "wb") as out:
        out.write(text)
    clip = desktop.start(["xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING",
                          "-i", source], "/")
    wait_until(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                      env=desktop.env, capture_output=True, timeout=10).stdout == text,
               10, what="the clipboard to hold the text")
    window.set_format("")
    desktop.key("ctrl+v")
    return clip


def test_a_paste_into_the_format_field_keeps_one_line_and_no_control_characters(
        desktop, screenshot_bin, tmp_path):
    (tmp_path / "1a").write_bytes(EARLIER)       # what a name cut at the NUL would replace
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        clip = paste_into_format(desktop, window, b"a\x00b\x07c")
        shoot_and_wait(window, tmp_path / "1abc")
        clip.terminate()
        paste_into_format(desktop, window, b"d\r\ne")
        shoot_and_wait(window, tmp_path / "2d")
        assert sorted(os.listdir(tmp_path)) == ["1a", "1abc", "2d"]
        assert (tmp_path / "1a").read_bytes() == EARLIER
        assert is_whole_shot(tmp_path / "2d")
        assert not window.error_box_open()
    finally:
        window.app.terminate()


# Shots linked to device nodes (copies of /dev/null and /dev/full): the picture goes into the
# device as a stream; a full one fails as a full disk does. The nodes stay what they were.
@pytest.mark.parametrize("as_root", [True, False], ids=["root", "ordinary user"])
def test_a_link_to_a_device_writes_into_it_and_leaves_the_node(desktop, screenshot_bin, user,
                                                                as_root):
    if not is_root():
        pytest.skip("only root may make device nodes")
    folder = user.make_folder("shots")
    devices = {"null": os.makedev(1, 3), "full": os.makedev(1, 7)}
    for name, device in devices.items():
        os.mknod(folder / name, 0o666 | stat.S_IFCHR, device)
        os.chmod(folder / name, 0o666)
    (folder / "1.jpg").symlink_to("null")
    (folder / "2.jpg").symlink_to("full")
    window = (MainWindow.start(desktop, screenshot_bin, folder) if as_root
              else start_as(desktop, user, folder))
    try:
        window.shoot()
        window.shoot()
        box = window.wait_error_box()     # the second shot's; saves are made in order
        window.dismiss(box)
        assert not window.error_box_open(), "the first shot went into /dev/null without a box"
        for name, device in devices.items():
            info = os.lstat(folder / name)
            assert stat.S_ISCHR(info.st_mode) and info.st_rdev == device, name
            assert stat.S_IMODE(info.st_mode) == 0o666, name
        assert sorted(os.listdir(folder)) == ["1.jpg", "2.jpg", "full", "null"]
    finally:
        window.app.terminate()


# Another user's FIFO named like the next shot in a sticky folder (a trap anyone can set in
# /tmp): the shot fails at once with its box, the window answers all along, the FIFO stays,
# and SIGTERM still ends the program.
def test_another_users_fifo_in_a_sticky_folder_never_freezes_the_window(desktop, user, build_dir):
    if not is_root():
        pytest.skip("needs root to set up another user's FIFO")
    folder = sticky_folder(user)
    fifo = folder / "1.jpg"
    os.mkfifo(fifo)
    os.chmod(fifo, 0o666)                   # root's
    window = start_as(desktop, user, folder)
    try:
        ping = Ping(desktop, build_dir, window.wid, 3)
        try:
            window.shoot()
            box = window.wait_error_box()
            answers = ping.result()
        finally:
            ping.stop()
        # Frozen, it would never answer; a shot's own work takes it some milliseconds.
        assert answers["unanswered"] == 0 and answers["longest"] < 1000, answers
        assert same_as_reference_box(desktop, build_dir, window.window_picture(box), TITLE,
                                     "Cannot create file 1.jpg.")
        window.dismiss(box)
        assert stat.S_ISFIFO(os.lstat(fifo).st_mode) and os.lstat(fifo).st_uid == 0
        assert os.listdir(folder) == ["1.jpg"]
        os.kill(window.app.pid, signal.SIGTERM)
        assert window.app.wait(10) == 0, window.app.stderr
    finally:
        window.app.terminate()
