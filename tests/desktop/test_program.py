"""The program on a 1920x1080x24 desktop with a window manager: its window, a series of shots
and the pictures they write, the end of the program."""
import time
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from mainwindow import (CLIENT_SIZE, EXIT, PERIOD, START, STOP, MainWindow, bmp_bit_count,
                        files_in, mismatches_beside_window, random_blocks, shots_in,
                        wait_until)

SCREEN = (1920, 1080)
# Ticks are timed by the program; the test only sees file times and its own clock.
SLACK = 0.5


BACKGROUND = Path(__file__).resolve().parents[2] / "resources" / "background.jpg"


def background_shows_around_the_controls(client):
    """Whether the client area is the background picture, from its first row under the menu
    bar to its last: compared in the strips no control covers (top rows, bottom rows, left
    and right columns), allowing for two JPEG decoders' rounding."""
    with Image.open(BACKGROUND) as background:
        background = background.convert("RGB")
    assert background.size == client.size == CLIENT_SIZE
    w, h = CLIENT_SIZE
    strips = [(0, 0, w, 12), (0, h - 12, w, h), (0, 0, 9, h), (w - 9, 0, w, h)]
    for strip in strips:
        difference = ImageChops.difference(client.crop(strip), background.crop(strip))
        if max(high for _, high in difference.getextrema()) > 12:
            return False
    return True


def frame_extents(desktop, wid):
    """left, right, top, bottom of the window manager's frame."""
    out = desktop.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
    return tuple(int(v) for v in out.split("=")[1].split(","))


def allowed_actions(desktop, wid):
    return desktop.run("xprop", "-id", wid, "_NET_WM_ALLOWED_ACTIONS")


MWM_FUNC_RESIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 2, 8, 16, 32
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 32, 64


def motif_hints(desktop, wid):
    """flags, functions, decorations the window asks of the window manager."""
    out = desktop.run("xprop", "-id", wid, "_MOTIF_WM_HINTS")
    return tuple(int(v, 16) for v in out.split("=")[1].split(","))[:3]


def test_window_is_fixed_centred_and_idle_until_started(desktop, window, tmp_path):
    x, y, w, h = window.geometry()
    assert w == CLIENT_SIZE[0]
    assert 15 <= window.menu_bar_height() <= 40, "the client area is 170x230 below the menu bar"
    assert abs(x + w / 2 - SCREEN[0] / 2) <= 30 and abs(y + h / 2 - SCREEN[1] / 2) <= 30
    assert background_shows_around_the_controls(window.client_picture())

    # The window asks for a frame with the close button only, no minimising or maximising
    # (openbox keeps its minimise button regardless of such hints: a choice of its own).
    _, functions, decorations = motif_hints(desktop, window.wid)
    assert functions & MWM_FUNC_CLOSE
    assert not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE)
    assert not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE)
    # Its size is fixed, so the window manager offers neither resizing nor maximising.
    actions = allowed_actions(desktop, window.wid)
    for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
        assert f"_NET_WM_ACTION_{action}" not in actions
    assert "_NET_WM_ACTION_CLOSE" in actions
    desktop.xdotool("windowsize", window.wid, 400, 500)
    time.sleep(0.5)
    assert window.geometry()[2:] == (w, h)

    # "Стоп" while stopped does nothing, and nothing is captured before a command.
    window.choose(STOP)
    time.sleep(PERIOD + SLACK)
    assert files_in(tmp_path) == []
    assert not window.error_box_open()

    # The frame's close button ends the program.
    left, right, top, _ = frame_extents(desktop, window.wid)
    x, y, w, h = window.geometry()
    desktop.click(x + w + right - max(8, right + 4), y - top // 2)
    assert window.app.wait(5) == 0, window.app.stderr


def test_series_writes_numbered_stretched_bmp_captures(desktop, screenshot_bin, tmp_path):
    screen = random_blocks(*SCREEN, block=24)
    desktop.set_root_picture(screen)
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.choose(START)
        started = time.time()
        time.sleep(1.0)
        window.choose(START)   # a second start neither restarts nor doubles the series
        wait_until(lambda: len(shots_in(tmp_path)) >= 3, 3 * PERIOD + 2, what="three shots")
        window.choose(STOP)
        time.sleep(PERIOD + SLACK)
        names = files_in(tmp_path)
        assert names == ["1.jpg", "2.jpg", "3.jpg"]

        times = [(tmp_path / n).stat().st_mtime for n in names]
        assert times[0] - started == pytest.approx(PERIOD, abs=SLACK)
        for earlier, later in zip(times, times[1:]):
            assert later - earlier == pytest.approx(PERIOD, abs=SLACK)

        for name in names:
            with Image.open(tmp_path / name) as picture:
                assert (picture.format, picture.size, picture.mode) == ("BMP", (1200, 900), "RGB")
            assert bmp_bit_count(tmp_path / name) == 24

        # Away from our own window the capture is the root picture squeezed to 1200x900.
        wx, _, ww, _ = window.geometry()
        assert mismatches_beside_window(tmp_path / "3.jpg", screen, (wx, ww), margin=60) == []

        # The counter reached 3: the next shot is number 4.
        window.choose(START)
        wait_until(lambda: "4.jpg" in shots_in(tmp_path), PERIOD + 2, what="the fourth shot")
        window.choose(STOP)
    finally:
        window.app.terminate()


def test_exit_during_a_series_ends_the_program_without_another_shot(window, tmp_path):
    window.choose(START)
    started = time.monotonic()
    wait_until(lambda: shots_in(tmp_path), PERIOD + 2, what="the first shot")
    window.choose(EXIT)
    assert window.app.wait(5) == 0, window.app.stderr
    assert time.monotonic() - started < 2 * PERIOD, "the program outlived the next tick"
    assert files_in(tmp_path) == ["1.jpg"]
