"""The program itself on a headless sway, started as a user would and driven through the desktop's
virtual pointer and keyboard: its shots are the primary output stretched to 1200x900, whichever
output that is and however it is turned or scaled; a compositor that dies during a series ends
the program without a hang or a partial file; and under Xwayland the X11 back end is not taken.
"""
import signal
import time

import pytest

from mainwindow import CLIENT_SIZE, EXIT, START, MainWindow, shots_in, wait_until
from pictures import assert_shot_of, bmp_layout, noise
from wayland_harness import Sway

SHOT_TIMEOUT = 10


def start(sway, screenshot_bin, view=None, **env):
    app = sway.start([sway.program(screenshot_bin)], env_extra=env)
    return MainWindow(view or sway.native(), app, timeout=30)


def window_box(window, scale=1):
    """The program's window (menu bar and client area) in the output's buffer pixels."""
    x, y, w, h = window.geometry()
    return x * scale, y * scale, w * scale, h * scale


def wait_for_shots(sway, names):
    return wait_until(lambda: shots_in(sway.work) == sorted(names), SHOT_TIMEOUT, what=f"the shots {names}")


def test_click_and_typed_names_shoot_the_screen(screenshot_bin):
    with Sway() as sway:
        picture = noise((1920, 1080), 1)
        sway.set_background("HEADLESS-1", picture)
        window = start(sway, screenshot_bin)
        window.set_name("100")
        window.set_format("_кадр.bmp")
        window.shoot()
        wait_for_shots(sway, ["101_кадр.bmp"])
        assert_shot_of(sway.work / "101_кадр.bmp", picture, [window_box(window)])
        window.choose(EXIT)
        assert window.app.wait(10) == 0, window.app.stderr
        # Nothing from the program on a plain run: the screen's choice is told only when asked for.
        assert not [line for line in window.app.stderr.splitlines() if line.startswith("screenshot:")]


@pytest.mark.parametrize("xwayland", [False, True], ids=["native", "through Xwayland"])
def test_the_window_has_its_size_centred_and_floating(screenshot_bin, xwayland):
    with Sway(xwayland=xwayland) as sway:
        window = start(sway, screenshot_bin, view=sway.through_xwayland() if xwayland else None)
        x, y, w, h = window.geometry()
        assert w == CLIENT_SIZE[0]
        assert 15 <= window.menu_bar_height() <= 40, "the client area is 170x230 below the menu bar"
        assert abs(x + w / 2 - 1920 / 2) <= 30 and abs(y + h / 2 - 1080 / 2) <= 30
        node = sway.wait_window(window.app.pid)
        # A fixed size: sway floats the window instead of tiling it over the whole output.
        assert node["type"] == "floating_con", node


def _second_output_left_of_the_first(sway):
    second = sway.create_output()
    sway.configure_output(second, "mode", "1280x720", "position", -1280, 0)
    return {"HEADLESS-1": (1920, 1080), second: (1280, 720)}, "HEADLESS-1", 1


def _second_output_at_the_origin(sway):
    # The program's window stays on the first output, now right of the origin.
    second = sway.create_output()
    sway.configure_output("HEADLESS-1", "position", 1280, 0)
    sway.configure_output(second, "mode", "1280x720", "position", 0, 0)
    return {"HEADLESS-1": (1920, 1080), second: (1280, 720)}, second, 1


def _turned_by_90(sway):
    sway.configure_output("HEADLESS-1", "transform", "90")
    return {"HEADLESS-1": (1080, 1920)}, "HEADLESS-1", 1


def _scale_2(sway):
    sway.configure_output("HEADLESS-1", "scale", "2")
    return {"HEADLESS-1": (1920, 1080)}, "HEADLESS-1", 2


@pytest.mark.parametrize("layout", [_second_output_left_of_the_first, _second_output_at_the_origin, _turned_by_90,
                                    _scale_2], ids=lambda f: f.__name__.strip("_"))
def test_the_shot_is_the_primary_output_in_its_own_pixels(screenshot_bin, layout):
    with Sway() as sway:
        sizes, primary, scale = layout(sway)
        pictures = {name: noise(size, seed) for seed, (name, size) in enumerate(sizes.items())}
        for name, picture in pictures.items():
            sway.set_background(name, picture)
        window = start(sway, screenshot_bin)
        window.shoot()
        wait_for_shots(sway, ["1.jpg"])
        on_primary = sway.output(primary)["rect"]
        x, y, w, h = window.geometry()
        inside = (on_primary["x"] <= x < on_primary["x"] + on_primary["width"]
                  and on_primary["y"] <= y < on_primary["y"] + on_primary["height"])
        hidden = [((x - on_primary["x"]) * scale, (y - on_primary["y"]) * scale, w * scale, h * scale)] if inside else []
        assert_shot_of(sway.work / "1.jpg", pictures[primary], hidden)


def test_a_compositor_killed_during_a_series_ends_the_program_leaving_whole_files(screenshot_bin):
    with Sway() as sway:
        sway.set_background("HEADLESS-1", noise((1920, 1080), 5))
        window = start(sway, screenshot_bin)
        window.choose(START)
        wait_until(lambda: len(shots_in(sway.work)) >= 2, 3 * SHOT_TIMEOUT, what="two shots of the series")
        sway.signal_compositor(signal.SIGKILL)
        killed = time.monotonic()
        status = window.app.wait(20)
        assert time.monotonic() - killed < 10
        assert status != 0 and status > 0, window.app.stderr
        files = sorted(p for p in sway.work.iterdir())
        assert [p.name for p in files] == shots_in(sway.work), "a temporary file was left behind"
        for path in files:
            assert bmp_layout(path) == (1200, 900, 24)


def test_under_xwayland_the_screen_is_read_from_the_compositor(screenshot_bin):
    with Sway(xwayland=True) as sway:
        picture = noise((1920, 1080), 6)
        sway.set_background("HEADLESS-1", picture)
        window = start(sway, screenshot_bin, view=sway.through_xwayland(), SCREENSHOT_LOG_SCREEN="1")
        window.shoot()
        wait_for_shots(sway, ["1.jpg"])
        assert_shot_of(sway.work / "1.jpg", picture, [window_box(window)])
        log = [line for line in window.app.stderr.splitlines() if line.startswith("screenshot: screen: ")]
        assert log == ["screenshot: screen: Wayland: the X server is Xwayland",
                       "screenshot: screen: Wayland, route: wlr-screencopy"], window.app.stderr
