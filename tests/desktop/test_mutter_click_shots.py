"""A click's shot under a compositing window manager (mutter on Xvfb): the compositor shows the
button's raised look only at its next frame, and the shot waits for it; a stalled compositor
still gets its shot, after a short bound."""
import signal
import subprocess
import time

import pytest
from PIL import Image, ImageChops

from harness import START_TIMEOUT, XServer
from lifetime import start_session_bus
from mainwindow import DOUBLE_CLICK_GAP, MainWindow, shots_in, wait_until
from test_button import button_centre, button_on_screen, crop_button, look

SHOTS = 8


class MutterServer(XServer):
    """Xvfb of the capture's own size (a shot is the screen one to one) with mutter as its
    compositing window manager, on a session bus of its own."""

    def __init__(self):
        super().__init__(width=1200, height=900, wm=True)

    def _start_wm(self):
        socket = self.dir / "bus"
        start_session_bus(self.life.spawn, self.dir / "session-bus.conf", socket, activation=True,
                          timeout=START_TIMEOUT)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket}"
        self._wm = self.life.spawn("mutter", ["mutter", "--x11", "--replace", "--sm-disable"], env=self.env)
        self._wait_for_wm("mutter", lambda: self._wm_claimed_screen() and self._compositing()
                          and self._wm_frames_a_probe())

    def _compositing(self):
        # xprop has no word for selection owners; mutter names its compositor in the root's
        # supported list only once it manages the screen, and it composites from the start.
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTED"], env=self.env, capture_output=True, text=True)
        return "_NET_WM_FRAME_DRAWN" in result.stdout

    def _shutdown(self):
        # A stopped compositor would sit out its SIGTERM.
        if self._wm is not None:
            self._wm.send_signal(signal.SIGCONT)
        super()._shutdown()

    def stop_compositor(self):
        self._wm.send_signal(signal.SIGSTOP)

    def resume_compositor(self):
        self._wm.send_signal(signal.SIGCONT)


@pytest.fixture
def mutter():
    with MutterServer() as server:
        yield server


def start_with_raised_button(server, screenshot_bin, tmp_path):
    window = MainWindow.start(server, screenshot_bin, tmp_path)
    raised = wait_until(lambda: raised_button(window), 10, what="the button shown raised")
    return window, raised


def raised_button(window):
    """The button's picture on the screen once it shows raised, else None."""
    picture = button_on_screen(window)
    return picture if look(picture) == "raised" else None


def button_in(path, window):
    with Image.open(path) as shot:
        assert shot.format == "BMP" and shot.size == (1200, 900)
        return crop_button(shot.convert("RGB"), window.client_origin())


def test_click_shots_show_the_button_raised(mutter, screenshot_bin, tmp_path):
    window, raised = start_with_raised_button(mutter, screenshot_bin, tmp_path)
    names = []
    for n in range(1, SHOTS + 1):
        window.shoot()
        names.append(f"{n}.jpg")
        wait_until(lambda: shots_in(tmp_path) == sorted(names), 10, what=f"{n}.jpg")
    wrong = [name for name in names
             if ImageChops.difference(button_in(tmp_path / name, window), raised).getbbox() is not None]
    # Without the wait 3 to 7 of the 8 were wrong. Trusting the first frame after the click was
    # not enough: one that mutter had begun before the press shows the button raised from before
    # it, and the press's frame comes after, in time for the shot.
    assert not wrong, f"the button is not as the screen shows it raised in {wrong} of {SHOTS} shots"
    assert look(button_on_screen(window)) == "raised"


def test_a_stalled_compositor_still_gets_its_shot_soon(mutter, screenshot_bin, tmp_path):
    window, _ = start_with_raised_button(mutter, screenshot_bin, tmp_path)
    # The screen shows the button pressed when the compositor stops: the raised look drawn at
    # the release never reaches the screen.
    # The pointer comes in first: its entry has mutter redraw the whole frame, and a press
    # drawn while mutter copies that drawing may never reach the screen (mutter repairs the
    # window's damage after reading its pixels, so drawing in between is dropped).
    mutter.xdotool("mousemove", *button_centre(window))
    time.sleep(DOUBLE_CLICK_GAP)
    mutter.press(*button_centre(window))
    wait_until(lambda: look(button_on_screen(window)) == "pressed", 10, what="the button shown pressed")
    mutter.stop_compositor()
    try:
        released = time.monotonic()
        mutter.release()
        wait_until(lambda: shots_in(tmp_path) == ["1.jpg"], 10, step=0.01, what="1.jpg")
        # The wait for the compositor gives up after a fraction of a second; the rest is the
        # release's way through xdotool and the file's write.
        assert time.monotonic() - released < 1.0
        assert look(button_in(tmp_path / "1.jpg", window)) == "pressed", "the screen as it stands"
    finally:
        mutter.resume_compositor()
    # Running again, the compositor shows the next click's button raised in its shot.
    time.sleep(DOUBLE_CLICK_GAP)
    raised = wait_until(lambda: raised_button(window), 10, what="the button shown raised again")
    window.shoot()
    wait_until(lambda: shots_in(tmp_path) == ["1.jpg", "2.jpg"], 10, what="2.jpg")
    assert ImageChops.difference(button_in(tmp_path / "2.jpg", window), raised).getbbox() is None
