"""The program on a headless sway sent to the desktop portal (SCREENSHOT_SCREEN_ROUTES leaves
wlr-screencopy out): the ScreenCast of the portal's wlroots back end cannot serve on a renderer
without a GPU, so the program moves on to the portal's Screenshot. That one asks nothing here;
its picture of the whole desktop is cropped to the primary output, and the file it leaves in
/tmp, world-readable, is gone at once."""
from pathlib import Path

from mainwindow import PERIOD, START, STOP, MainWindow, shots_in, wait_until
from pictures import assert_shot_of, noise
from wayland_harness import Sway

# Where the wlroots back end writes every picture.
WLR_PICTURE = Path("/tmp/out.png")


def left_by(session, path):
    try:
        return path.stat().st_uid == session.uid
    except FileNotFoundError:
        return False


def test_the_screenshot_route_crops_the_desktop_to_the_primary_output_and_leaves_nothing(screenshot_bin):
    with Sway(portal=True) as sway:
        # The second output left of the first: the desktop picture's origin is not the layout's.
        second = sway.create_output()
        sway.configure_output(second, "mode", "1280x720", "position", -1280, 0)
        pictures = {"HEADLESS-1": noise((1920, 1080), 11), second: noise((1280, 720), 12)}
        for name, picture in pictures.items():
            sway.set_background(name, picture)
        app = sway.start([sway.program(screenshot_bin)],
                         env_extra={"SCREENSHOT_SCREEN_ROUTES": "screencast,screenshot", "SCREENSHOT_LOG_SCREEN": "1"})
        window = MainWindow(sway.native(), app, timeout=30)
        window.shoot()
        wait_until(lambda: shots_in(sway.work) == ["1.jpg"], 20, what="the first shot")
        window.choose(START)
        wait_until(lambda: len(shots_in(sway.work)) >= 3, 4 * PERIOD + 5, what="two shots of the series")
        window.choose(STOP)
        for name in shots_in(sway.work)[:3]:
            assert_shot_of(sway.work / name, pictures["HEADLESS-1"], [window.geometry()])
        assert not left_by(sway, WLR_PICTURE)
        log = [line.removeprefix("screenshot: screen: ") for line in app.stderr.splitlines()
               if line.startswith("screenshot: screen: ")]
        assert log[0] == "Wayland: a Wayland display, no X server"
        assert log[1] == "Wayland, route: the portal's ScreenCast"
        assert log[2].startswith("the portal's ScreenCast does not serve here: ")
        assert log[3:] == ["Wayland, route: the portal's Screenshot"]
