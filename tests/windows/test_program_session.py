"""The end of a Windows session (log off, shut down) under Wine. Logging off through Wine
shows what a user is left with; Wine then ends a process itself, so the program's own answer is
proved by tests/windows/apps/end_session, which asks and tells the program's windows as the
system does and then either ends the process as the system would or leaves it running."""
import os
import time
from pathlib import Path

import pytest

from program import START_KEYS, WineProgram, end_session, temporaries
from wine_harness import WinePrefix, XServer, build_dir, windows_program
from mainwindow import PERIOD, files_in
from pictures import bmp_layout
from saving import is_whole_shot
from slowdisk import SlowDisk, SlowDiskUnavailable

MAIN_TITLE = "Скриншот"


def test_end_of_session_right_after_a_click_ends_the_program_once_its_file_is_written(tmp_path):
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        program = WineProgram(xserver, wine, tmp_path)
        program.shoot_one()
        end_session(wine)
        assert wine.wait_exit(program.app, 15) == 0
        assert files_in(tmp_path) == ["1.jpg"]
        assert bmp_layout(tmp_path / "1.jpg") == (1200, 900, 24)
        assert temporaries(tmp_path) == []


def session_ended(wine, leave_running):
    """The program's windows asked and told; the lines end_session printed."""
    args = [MAIN_TITLE] + (["--leave-running"] if leave_running else [])
    done = wine.run(windows_program("end_session"), *args, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    asked = lines[0].split()
    assert asked[0] == "asked" and int(asked[1]) >= 1 and asked[3] == asked[1], \
        f"not every window agreed to end the session: {lines[0]}"
    return lines


def test_a_program_told_the_session_ends_stops_its_series_and_ends_by_itself(tmp_path):
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        program = WineProgram(xserver, wine, tmp_path)
        program.menu(*START_KEYS)
        program.wait_file("1.jpg", timeout=PERIOD * 3)
        lines = session_ended(wine, leave_running=True)
        assert lines[-1] == "left running"
        assert wine.wait_exit(program.app, 15) == 0
        shots = files_in(tmp_path)
        # No tick after the end: nothing more comes once the program is gone.
        time.sleep(PERIOD * 1.5)
        assert files_in(tmp_path) == shots
        assert temporaries(tmp_path) == []
        assert all(bmp_layout(tmp_path / name) == (1200, 900, 24) for name in shots)


def linux_build():
    """The Linux build beside this one, which has the slow disk: named by SCREENSHOT_LINUX_BUILD,
    or the build the Windows one sits in (the Linux suite builds it into windows/), or build/ of
    the tree."""
    named = os.environ.get("SCREENSHOT_LINUX_BUILD")
    if named:
        return Path(named)
    for candidate in (build_dir().parent, Path(__file__).resolve().parents[2] / "build"):
        if (candidate / "tests" / "slowfs").exists():
            return candidate
    return build_dir().parent


@pytest.fixture
def slow_disk(tmp_path):
    try:
        disk = SlowDisk(linux_build(), tmp_path)
    except SlowDiskUnavailable as why:
        pytest.skip(str(why))
    yield disk
    disk.close()


def test_the_shot_being_saved_when_the_session_ends_is_written_before_the_answer(slow_disk):
    """On a slow disk a save lasts seconds: the system ends the process as soon as the program
    has answered, so the answer must wait for the save."""
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        program = WineProgram(xserver, wine, slow_disk.mount)
        program.shoot_one()
        lines = session_ended(wine, leave_running=False)
        assert lines[-1] == "terminated"
        wine.wait_exit(program.app, 15)
    names = sorted(os.listdir(slow_disk.backing))
    assert names == ["1.jpg"], f"left behind: {names}"
    assert is_whole_shot(slow_disk.backing / "1.jpg")
