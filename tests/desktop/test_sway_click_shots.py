"""A click's shot on sway, the program's windows native on Wayland or on Xwayland: the compositor
shows a window's new content only at its next frame, and the shot waits for that frame."""
import pytest
from PIL import ImageChops

from mainwindow import MainWindow, shots_in, wait_until
from test_button import crop_button, look
from test_mutter_click_shots import SHOTS, button_in
from wayland_harness import Sway


@pytest.mark.parametrize("xwayland", [False, True], ids=["native", "through Xwayland"])
def test_click_shots_show_the_button_raised(screenshot_bin, xwayland):
    # An output of the capture's own size: a shot is the screen one to one.
    with Sway(width=1200, height=900, xwayland=xwayland) as sway:
        app = sway.start([sway.program(screenshot_bin)])
        window = MainWindow(sway.through_xwayland() if xwayland else sway.native(), app, timeout=30)
        # The output as grim sees it: Xwayland's root is no picture of the screen.
        raised = wait_until(lambda: _raised(sway, window), 10, what="the button shown raised")
        names = []
        for n in range(1, SHOTS + 1):
            window.shoot()
            names.append(f"{n}.jpg")
            wait_until(lambda: shots_in(sway.work) == sorted(names), 10, what=f"{n}.jpg")
        wrong = [name for name in names
                 if ImageChops.difference(button_in(sway.work / name, window), raised).getbbox() is not None]
        assert not wrong, f"the button is not as the screen shows it raised in {wrong} of {SHOTS} shots"


def _raised(sway, window):
    picture = crop_button(sway.screenshot(), window.client_origin())
    return picture if look(picture) == "raised" else None
