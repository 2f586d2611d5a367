"""The form layer on a real X server: a small form program built from its description, worked
with the mouse and the keyboard as a person would."""
import os
import subprocess
import time

import pytest

from harness import XServer
from mainwindow import wait_until

TITLE = "Демо"           # the form's caption; the application title is "Формы"
APP_TITLE = "Формы"
CLIENT = (160, 115)      # bounding box of the visible controls (a hidden 600x400 picture does not count)
TILE = (10, 10, 100, 40)
EDIT = (10, 60, 150, 21)
BUTTON = (10, 90, 150, 25)


class DemoWindow:
    """formdemo on screen: where its window, client area and menu entries are."""

    def __init__(self, xserver, build_dir):
        self.x = xserver
        self.app = xserver.start([build_dir / "tests" / "formdemo"], cwd=build_dir)
        wait_until(lambda: "ready" in self.lines() or self.app.returncode is not None, what="formdemo")
        assert self.app.returncode is None, self.app.stderr
        self.wid = xserver.wait_window(TITLE)
        layout = next(line.split() for line in self.lines() if line.startswith("layout "))
        self.bar, self.client_x, self.client_y = map(int, layout[1:])
        self.menu = {}
        for line in self.lines():
            if line.startswith("menu "):
                _, caption, *box = line.split()
                self.menu[caption] = tuple(map(int, box))
        # The window manager may still be placing it.
        self.geometry = None
        wait_until(self._settled, what="the window to hold still")

    def _settled(self):
        previous, self.geometry = self.geometry, self.x.window_geometry(self.wid)
        time.sleep(0.1)
        return previous == self.geometry

    def lines(self):
        return self.app.stdout.splitlines()

    def at(self, box, dx=None, dy=None):
        """Root coordinates of a point of a client-area box (its middle by default)."""
        left, top, width, height = box
        x, y = self.geometry[:2]
        return (x + self.client_x + left + (width // 2 if dx is None else dx),
                y + self.client_y + top + (height // 2 if dy is None else dy))

    def choose(self, caption):
        left, top, width, height = self.menu[caption]
        x, y = self.geometry[:2]
        self.x.click(x + left + width // 2, y + top + height // 2)

    def said(self, line, timeout=10):
        wait_until(lambda: line in self.lines(), timeout, what=f"{line!r} among {self.lines()}")


def visible_windows(xserver, name):
    try:
        return xserver.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$").split()
    except subprocess.CalledProcessError:
        return []


@pytest.fixture
def desktop():
    with XServer(wm=True) as server:
        # With a Russian group in the keymap, xdotool types Cyrillic without remapping keys
        # on the fly, which loses letters now and then.
        server.run("setxkbmap", "-layout", "us,ru")
        yield server


def test_window_fits_its_visible_controls_and_cannot_be_resized(desktop, build_dir):
    demo = DemoWindow(desktop, build_dir)
    _, _, width, height = demo.geometry
    assert 0 < demo.bar < 40 and demo.client_y == demo.bar
    assert (width, height - demo.bar) == CLIENT
    hints = desktop.run("xprop", "-id", demo.wid, "WM_NORMAL_HINTS")
    assert f"minimum size: {width} by {height}" in hints
    assert f"maximum size: {width} by {height}" in hints

    desktop.xdotool("windowsize", demo.wid, 400, 300)
    time.sleep(0.5)
    assert desktop.window_geometry(demo.wid)[2:] == (width, height)

    # Centred on the screen when first shown.
    x, y = demo.geometry[:2]
    assert abs(x + width / 2 - desktop.width / 2) <= 1
    assert abs(y + height / 2 - desktop.height / 2) <= 1


def test_clicks_on_the_windowless_tile_and_typed_cyrillic(desktop, build_dir):
    demo = DemoWindow(desktop, build_dir)
    desktop.click(*demo.at(TILE))
    demo.said("tile 1")
    time.sleep(0.6)   # past the double-click interval
    # Pressed on the tile, dragged off and released outside: no click.
    desktop.press(*demo.at(TILE))
    desktop.xdotool("mousemove", *demo.at(TILE, dx=150, dy=30))
    desktop.release()
    time.sleep(0.6)
    # A quick double click counts once: its second press is not a click.
    desktop.xdotool("mousemove", *demo.at(TILE), "click", "--repeat", 2, "--delay", 80, 1)
    demo.said("tile 2")
    time.sleep(0.6)
    assert [line for line in demo.lines() if line.startswith("tile")] == ["tile 1", "tile 2"]

    desktop.click(*demo.at(EDIT))
    desktop.type_text("Привет, 42")
    desktop.click(*demo.at(BUTTON))
    demo.said("edit Привет, 42")

    # Closing from the frame (the window manager's alt+F4) ends the program.
    desktop.key("alt+F4")
    assert demo.app.wait(10) == 0
    assert "exit edit=Привет, 42" in demo.lines()


def test_a_failing_menu_command_shows_the_error_box_and_the_program_goes_on(desktop, build_dir):
    demo = DemoWindow(desktop, build_dir)
    demo.choose("Справка")
    box = desktop.wait_window(APP_TITLE)    # the error box carries the application title
    assert box != demo.wid
    desktop.key("Return")
    wait_until(lambda: not visible_windows(desktop, APP_TITLE), what="the error box to close")
    # The next click comes a moment after the box has gone, as a person's does.
    time.sleep(0.3)
    desktop.click(*demo.at(TILE))
    demo.said("tile 1")
    # "Файл" opens its submenu; its only item, "Выход", closes the main form.
    demo.choose("Файл")
    time.sleep(0.5)
    desktop.key("Down", "Return")
    assert demo.app.wait(10) == 0


def test_refuses_to_start_without_a_display(build_dir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    result = subprocess.run([build_dir / "tests" / "formdemo"], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 1
    assert "DISPLAY" in result.stderr
    assert "Aborted" not in result.stderr and "could not connect" not in result.stderr


def test_refuses_an_8_bit_display(build_dir):
    with XServer(640, 480, depth=8) as small:
        result = subprocess.run([build_dir / "tests" / "formdemo"], env=small.env, capture_output=True, text=True,
                                timeout=30)
    assert result.returncode == 1
    assert "8 bits" in result.stderr and "15" in result.stderr
