"""The program on a slow disk (a FUSE file system of the tests' own that writes about 1 MB/s and
takes a second per flush, so a shot's save lasts about 4 s): the window keeps answering, the
series stops at once, a click while two saves are held is dropped, the end of the program
writes the shots already taken, and a temporary file left by a killed save is removed by the
next save while one held by another running instance stays."""
import os
import signal
import time

import pytest

from mainwindow import EXIT, PERIOD, START, STOP, MainWindow, wait_until
from saving import is_whole_shot, temporary_files, wait_saved
from slowdisk import Ping, SlowDisk, SlowDiskUnavailable

SAVE_TIME = 8      # seconds that are surely enough for one save on the slow disk
ANSWER_MS = 50     # the longest the window may take to answer


@pytest.fixture
def disk(build_dir, tmp_path):
    try:
        made = SlowDisk(build_dir, tmp_path)
    except SlowDiskUnavailable as why:
        pytest.skip(str(why))
    yield made
    made.close()


def start(desktop, screenshot_bin, disk):
    return MainWindow.start(desktop, screenshot_bin, disk.mount)


def shots(disk):
    return sorted(name for name in os.listdir(disk.backing) if not name.startswith(".shot-"))


def wait_all_saved(window, disk, names):
    for name in names:
        wait_saved(window.app, disk.mount / name, timeout=len(names) * SAVE_TIME)
    assert shots(disk) == sorted(names)
    assert temporary_files(disk.backing) == []
    for name in names:
        assert is_whole_shot(disk.backing / name), name


def longest_wait_of_two_shots(desktop, build_dir, window, seconds):
    ping = Ping(desktop, build_dir, window.wid, seconds)
    try:
        window.shoot()
        window.shoot()
        answers = ping.result()
    finally:
        ping.stop()
    assert answers["unanswered"] == 0, answers
    return answers["longest"]


# The screen is still read on the window's thread, which takes it a few milliseconds (several
# times that in a sanitizer build): the slow disk may add nothing to that, and the window
# answers within ANSWER_MS wherever the shot itself allows it. A busy machine can stall any
# window once for a slice of its own; a save on the window's thread would stall it in every
# round, for as long as the disk takes, so a round within the bound is the proof.
def test_the_window_answers_while_the_disk_is_slow(desktop, screenshot_bin, build_dir, disk,
                                                   tmp_path):
    fast_folder = tmp_path / "fast"
    fast_folder.mkdir()
    rounds = []
    for _ in range(3):
        fast = MainWindow.start(desktop, screenshot_bin, fast_folder)
        try:
            on_a_fast_disk = longest_wait_of_two_shots(desktop, build_dir, fast, 3)
        finally:
            fast.app.terminate()
        window = start(desktop, screenshot_bin, disk)
        try:
            on_the_slow_disk = longest_wait_of_two_shots(desktop, build_dir, window,
                                                         SAVE_TIME + 2)
            wait_all_saved(window, disk, ["1.jpg", "2.jpg"])
            assert not window.error_box_open()
        finally:
            window.app.terminate()
        rounds.append((on_the_slow_disk, on_a_fast_disk))
        if on_the_slow_disk < max(ANSWER_MS, 2 * on_a_fast_disk):
            return
        for name in ("1.jpg", "2.jpg"):
            (disk.backing / name).unlink()
    pytest.fail("the longest waits on the slow disk and on a fast one, in ms: "
                f"{rounds}, above max({ANSWER_MS}, twice the fast one) in every round")


def test_stop_during_a_save_takes_no_more_shots(desktop, screenshot_bin, disk):
    window = start(desktop, screenshot_bin, disk)
    try:
        window.choose(START)
        wait_until(lambda: temporary_files(disk.backing), PERIOD + 5, step=0.01,
                   what="the first shot's save to begin")
        window.choose(STOP)
        wait_all_saved(window, disk, ["1.jpg"])
        time.sleep(2 * PERIOD)
        assert shots(disk) == ["1.jpg"]
        assert temporary_files(disk.backing) == []
    finally:
        window.app.terminate()


# One save is being written and one waits: the third click takes no shot and counts nothing,
# so the next shot after the saves is number 3.
def test_a_click_while_two_saves_are_held_is_dropped(desktop, screenshot_bin, disk):
    window = start(desktop, screenshot_bin, disk)
    try:
        for _ in range(3):
            window.shoot()
        wait_all_saved(window, disk, ["1.jpg", "2.jpg"])
        window.shoot()
        wait_all_saved(window, disk, ["1.jpg", "2.jpg", "3.jpg"])
        assert not window.error_box_open()
    finally:
        window.app.terminate()


@pytest.mark.parametrize("how", ["Выход", "close button", "SIGTERM"])
def test_the_end_of_the_program_writes_the_shots_already_taken(desktop, screenshot_bin, disk,
                                                                how):
    window = start(desktop, screenshot_bin, disk)
    try:
        window.shoot()
        window.shoot()
        wait_until(lambda: temporary_files(disk.backing), 5, step=0.01, what="the first save to begin")
        if how == "SIGTERM":
            os.kill(window.app.pid, signal.SIGTERM)
        elif how == "close button":
            # As the frame's button does: the window manager asks the window to close.
            desktop.run("wmctrl", "-i", "-c", hex(window.wid))
        else:
            window.choose(EXIT)
        assert window.app.wait(3 * SAVE_TIME) == 0, window.app.stderr
        assert shots(disk) == ["1.jpg", "2.jpg"]
        assert temporary_files(disk.backing) == []
        assert all(is_whole_shot(disk.backing / name) for name in ("1.jpg", "2.jpg"))
    finally:
        window.app.terminate()


def test_a_left_temporary_file_goes_and_a_held_one_stays(desktop, screenshot_bin, disk):
    killed = start(desktop, screenshot_bin, disk)
    killed.shoot()
    left = wait_until(lambda: temporary_files(disk.backing), 5, step=0.01, what="a save to begin")
    os.kill(killed.app.pid, signal.SIGKILL)
    killed.app.wait(10)
    assert temporary_files(disk.backing) == left

    first = start(desktop, screenshot_bin, disk)
    second = None
    try:
        first.shoot()
        held = wait_until(lambda: [n for n in temporary_files(disk.backing) if n not in left], 5,
                          step=0.01, what="the next save to begin")
        assert not set(left) & set(temporary_files(disk.backing)), "the left file is removed"
        # Another instance saves into the folder while the first one's file is held.
        second = start(desktop, screenshot_bin, disk)
        second.set_name("100")
        second.shoot()
        wait_until(lambda: len(temporary_files(disk.backing)) == 2, 5, step=0.01,
                   what="the second instance's save to begin")
        assert set(held) <= set(temporary_files(disk.backing)), "the held file stays"
        wait_saved(first.app, disk.mount / "1.jpg", timeout=2 * SAVE_TIME)
        wait_saved(second.app, disk.mount / "101.jpg", timeout=2 * SAVE_TIME)
        assert shots(disk) == ["1.jpg", "101.jpg"]
        assert temporary_files(disk.backing) == []
        assert is_whole_shot(disk.backing / "1.jpg") and is_whole_shot(disk.backing / "101.jpg")
    finally:
        first.app.terminate()
        if second:
            second.app.terminate()
