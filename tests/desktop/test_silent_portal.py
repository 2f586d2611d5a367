"""A desktop portal whose back end takes the call and never answers (KWin's Screenshot back end
for a program that is not installed did so): the click waits no longer than its bound, then
fails as any failed shot does, the question withdrawn; meanwhile the window answers and a
series' ticks are skipped. The portal is a stand-in of the test's own on a headless sway, the
program's windows on Xwayland.

The bounds: a call the desktop may answer with a dialog (the Screenshot route's first call,
the screen cast's choice of sources and its start) waits two minutes for a person; one that
shows none (creating the screen cast's session) ten seconds."""
import time

import pytest

from mainwindow import PERIOD, START, STOP, MainWindow, same_as_reference_box, shots_in, wait_until
from wayland_harness import Sway

DIALOG_BOUND = 120
CALL_BOUND = 10


def lines_of(app, prefix):
    return [line for line in app.stdout.splitlines() if line.startswith(prefix)]


@pytest.mark.parametrize("route, method, bound", [
    ("screenshot", "Screenshot", DIALOG_BOUND),
    ("screencast", "CreateSession", CALL_BOUND),
])
def test_a_click_on_a_portal_that_never_answers_fails_within_its_bound(screenshot_bin, build_dir, route, method,
                                                                      bound):
    with Sway(xwayland=True) as sway:
        portal = sway.start([sway.program(build_dir / "tests" / "silentportal")])
        wait_until(lambda: lines_of(portal, "ready"), 20, what="the stand-in portal")
        app = sway.start([sway.program(screenshot_bin)],
                         env_extra={"SCREENSHOT_SCREEN_ROUTES": route, "SCREENSHOT_LOG_SCREEN": "1"})
        window = MainWindow(sway.through_xwayland(), app, timeout=30)
        window.shoot()
        clicked = time.monotonic()
        wait_until(lambda: lines_of(portal, f"asked {method}"), 10, what="the program's call")
        # The window answers while the click waits: the menu starts a series, whose ticks are
        # skipped while the desktop is asked.
        window.choose(START)
        time.sleep(2.5 * PERIOD)
        assert shots_in(sway.work) == [] and not window.error_box_open()
        assert lines_of(portal, "asked ") == [f"asked {method}"]
        box = window.wait_error_box(bound + 30 - (time.monotonic() - clicked))
        waited = time.monotonic() - clicked
        assert bound - 1 <= waited <= bound + 20, waited
        assert lines_of(portal, "closed "), "the question was not withdrawn"
        view = sway.through_xwayland()
        assert same_as_reference_box(view, build_dir, window.window_picture(box), "Скриншот",
                                     "Canvas does not allow drawing.")
        # The route is kept: the series' next tick asks again (and is skipped meanwhile).
        wait_until(lambda: len(lines_of(portal, "asked ")) >= 2, PERIOD + 5, what="the next tick's call")
        window.dismiss(box)
        window.choose(STOP)
        assert shots_in(sway.work) == []
        assert "does not serve here" not in app.stderr, app.stderr
