"""The program on a headless GNOME whose portal offers no ScreenCast: the last route, the
portal's Screenshot. GNOME asks once whether applications may take screenshots ("Allow" or
"Deny", a click through Mutter's remote-desktop interface); the picture GNOME leaves in the
user's pictures folder at every call is gone at once."""
import time

import pytest

from mainwindow import PERIOD, START, STOP, MainWindow, shots_in, wait_until
from pictures import assert_shot_of, known_picture
from wayland_desktops import Gnome


@pytest.fixture
def gnome(build_dir):
    with Gnome(leave_out=["ScreenCast"]) as session:
        session.picture = known_picture()
        session.show_picture(build_dir / "tests" / "showpicture", session.picture)
        yield session


def start(gnome, screenshot_bin):
    return MainWindow(gnome.through_xwayland(), gnome.start([gnome.program(screenshot_bin)]), timeout=30)


def test_allowed_once_the_series_runs_without_a_question_and_no_picture_is_left(gnome, screenshot_bin):
    window = start(gnome, screenshot_bin)
    window.shoot()
    gnome.answer_screenshot_access(allow=True)
    wait_until(lambda: shots_in(gnome.work) == ["1.jpg"], 10, what="the first shot")
    window.choose(START)
    wait_until(lambda: len(shots_in(gnome.work)) >= 3, 4 * PERIOD + 5, what="two shots of the series")
    assert not gnome.shows_a_dialog()
    window.choose(STOP)
    for name in ("1.jpg", "2.jpg", "3.jpg"):
        assert_shot_of(gnome.work / name, gnome.picture, [gnome.framed(window)])
    # GNOME writes a file into the user's pictures folder at every call.
    assert list(gnome.home.rglob("*.png")) == []


def test_denied_it_is_one_box_and_the_series_fails_without_more(gnome, screenshot_bin):
    window = start(gnome, screenshot_bin)
    window.choose(START)
    gnome.answer_screenshot_access(gnome.screenshot_access_dialog(), allow=False)
    box = window.wait_error_box(PERIOD + 5)
    time.sleep(2.5 * PERIOD)
    boxes = [w for w in window._visible_windows() if w != window.wid and window.window_name(w) == "Скриншот"]
    assert boxes == [box]
    assert shots_in(gnome.work) == []
