"""The text cursor in "Имя:" blinks while a person works and stops after a while without input
(10 s, or GNOME's cursor-blink-timeout where it is set), so an idle window draws nothing; a key
brings the blink back. Redraws are counted by the X server (DAMAGE on the main window), not
timed: a blinking cursor redraws twice a second, a resting one never."""
import subprocess
import time

import pytest

from harness import XServer
from mainwindow import NAME_FIELD, MainWindow

DEFAULT_TIMEOUT = 10


def redraws(xserver, build_dir, wid, seconds):
    """How many times the window is drawn into during the next seconds."""
    result = subprocess.run([str(build_dir / "tests" / "damagecount"), str(wid), str(seconds)], env=xserver.env,
                            capture_output=True, text=True, timeout=seconds + 30)
    assert result.returncode == 0, result.stderr
    return int(result.stdout.split()[-1])


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


def focus_name_field(xserver, window):
    left, top = window.client_origin()
    x, y, w, h = NAME_FIELD
    xserver.click(left + x + w // 2, top + y + h // 2)
    return time.monotonic()


@pytest.fixture
def desktop():
    with XServer(wm=True) as server:
        yield server


def test_the_blink_rests_after_ten_idle_seconds_and_a_key_brings_it_back(desktop, screenshot_bin, build_dir, tmp_path):
    window = MainWindow(desktop, desktop.start([screenshot_bin], tmp_path))
    focused = focus_name_field(desktop, window)
    # Blinking at first: the count sees the cursor.
    sleep_until(focused + 1)
    assert redraws(desktop, build_dir, window.wid, 3) >= 2
    sleep_until(focused + DEFAULT_TIMEOUT + 1)
    assert redraws(desktop, build_dir, window.wid, 4) == 0
    # Any key is input, also one that changes nothing.
    desktop.key("End")
    time.sleep(0.5)
    assert redraws(desktop, build_dir, window.wid, 3) >= 2


def test_gnome_s_blink_timeout_is_honoured(desktop, screenshot_bin, build_dir, tmp_path):
    config = tmp_path / "config"
    keyfile = config / "glib-2.0" / "settings" / "keyfile"
    keyfile.parent.mkdir(parents=True)
    keyfile.write_text("[org/gnome/desktop/interface]\ncursor-blink-timeout=3\n")
    work = tmp_path / "work"
    work.mkdir()
    app = desktop.start([screenshot_bin], work,
                        env_extra={"GSETTINGS_BACKEND": "keyfile", "XDG_CONFIG_HOME": str(config)})
    window = MainWindow(desktop, app)
    focused = focus_name_field(desktop, window)
    # Within the default's 10 s, yet past the desktop's 3 s.
    sleep_until(focused + 4)
    assert redraws(desktop, build_dir, window.wid, 4) == 0
