"""The program under Wine worked from the keyboard alone, as a person would with xdotool: Tab and
Shift+Tab through the fields and the capture button, Space or Return on it, the dotted focus
rectangle, Up and Down in the settings window's "Интервал:", Alt and F10 for the menu."""
import shutil
import subprocess
import time

import pytest
from PIL import ImageChops

from wine_harness import WinePrefix, XServer, build_dir

MAIN_TITLE = "Скриншот"
SETTINGS_TITLE = "Настройка"
CLIENT_HEIGHT = 230
BUTTON = (11, 144, 145, 23)     # the capture button in the client area


def wait_until(check, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def files_in(folder):
    return sorted(p.name for p in folder.iterdir() if p.name != "screenshot.exe")


class Program:
    def __init__(self, xserver, wine, work):
        self.x, self.wine, self.work = xserver, wine, work
        wine.start("screenshot.exe", cwd=work)
        self.window = wine.wait_window(MAIN_TITLE)
        self.activate()

    def activate(self):
        self.x.activate(self.window)
        time.sleep(0.3)

    def keys(self, *keys, pause=0.2):
        for key in keys:
            self.x.key(key)
            time.sleep(pause)

    def client_origin(self):
        x, y, _, height = self.x.window_geometry(self.window)
        return x, y + height - CLIENT_HEIGHT

    def button_picture(self):
        left, top = self.client_origin()
        bx, by, bw, bh = BUTTON
        return self.x.screenshot().crop((left + bx, top + by, left + bx + bw, top + by + bh))

    def files_after_settling(self, at_least, settle=1.0):
        """The files once at least that many are there and no more come for settle seconds."""
        wait_until(lambda: len(files_in(self.work)) >= at_least, 10, what=f"{at_least} file(s)")
        time.sleep(settle)
        return files_in(self.work)

    def shown(self, title):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                env=self.x.env, capture_output=True, text=True, timeout=10)
        return bool(result.stdout.split())


@pytest.fixture
def program(tmp_path):
    exe = build_dir() / "screenshot.exe"
    if not exe.is_file():
        pytest.skip("the Windows program is not built yet")
    work = tmp_path / "work"
    work.mkdir()
    shutil.copy(exe, work / "screenshot.exe")
    with XServer(width=1024, height=768, wm=True) as xserver, WinePrefix(xserver) as wine:
        xserver.run("setxkbmap", "-layout", "us")
        yield Program(xserver, wine, work)


@pytest.mark.parametrize("keys, hold", [
    (("Tab", "Tab"), "space"),
    (("Tab", "Tab"), "Return"),
    (("shift+Tab",), "space"),
    (("Tab", "Tab", "Tab", "shift+Tab"), "Return"),
], ids=["tab tab space", "tab tab return", "shift+tab space", "round and back return"])
def test_a_key_held_on_the_capture_button_takes_one_shot(program, keys, hold):
    program.keys(*keys)
    # Held long enough for the server's autorepeat to send it again and again.
    program.x.xdotool("keydown", hold)
    time.sleep(1.5)
    program.x.xdotool("keyup", hold)
    assert program.files_after_settling(1) == ["1.jpg"]


def test_a_letter_held_in_a_field_repeats(program):
    """What makes the test above mean something: a held key does reach the program again and
    again. Held in the format field, its letter repeats in the name of the next shot."""
    program.keys("Tab", "End")
    program.x.xdotool("keydown", "x")
    time.sleep(1.5)
    program.x.xdotool("keyup", "x")
    program.keys("Tab", "space")
    (name,) = program.files_after_settling(1)
    assert name.startswith("1.jpgxx"), name


def dotted_outline(difference):
    """Whether the differing pixels form a dotted rectangle: every one on the outline of their
    bounding box, and no two side by side along its top edge."""
    box = difference.getbbox()
    if box is None:
        return False
    left, top, right, bottom = box
    px = difference.load()
    differing = [(x, y) for y in range(top, bottom) for x in range(left, right) if px[x, y]]
    on_outline = all(x in (left, right - 1) or y in (top, bottom - 1) for x, y in differing)
    top_row = [x for x in range(left, right) if px[x, top]]
    return on_outline and all(b - a >= 2 for a, b in zip(top_row, top_row[1:]))


def test_focus_rectangle_only_while_the_keyboard_is_on_the_button(program):
    unfocused = program.button_picture()

    def difference():
        return ImageChops.difference(program.button_picture(), unfocused).convert("L") \
            .point(lambda v: 255 if v else 0)

    # A mouse click takes a shot but leaves the keyboard where it was: no rectangle.
    left, top = program.client_origin()
    program.x.click(left + BUTTON[0] + BUTTON[2] // 2, top + BUTTON[1] + BUTTON[3] // 2)
    assert program.files_after_settling(1) == ["1.jpg"]
    program.x.xdotool("mousemove", 1000, 740)   # away from the window
    time.sleep(0.5)
    assert difference().getbbox() is None

    program.keys("Tab", "Tab")
    mark = wait_until(lambda: (d := difference()).getbbox() and d, 5, what="the focus rectangle")
    assert dotted_outline(mark)
    x0, y0, x1, y1 = mark.getbbox()
    assert x0 >= 1 and y0 >= 1 and x1 <= BUTTON[2] - 1 and y1 <= BUTTON[3] - 1, "inside the border"

    program.keys("Tab")   # on to the name field
    wait_until(lambda: difference().getbbox() is None, 5, what="the focus rectangle to go")


@pytest.mark.parametrize("opener", ["F10", "alt"])
def test_alt_or_f10_then_right_and_return_open_the_settings_window(program, opener):
    program.keys("Tab", "Tab", opener, "Right", "Return")   # "Настройка" on the bar
    wait_until(lambda: program.shown(SETTINGS_TITLE), 10, what="the settings window")


def test_escape_from_the_menu_gives_the_keyboard_back_to_the_button(program):
    program.keys("Tab", "Tab", "F10", "Down", "Escape", "Escape", "space")
    assert program.files_after_settling(1) == ["1.jpg"]


def test_up_and_down_in_the_interval_field_set_the_series_period(program):
    program.keys("F10", "Right", "Return")
    settings = wait_until(lambda: program.shown(SETTINGS_TITLE) and program.wine.wait_window(SETTINGS_TITLE),
                          10, what="the settings window")
    program.x.activate(settings)
    time.sleep(0.3)
    # Down at 0 stays at 0; three up and two down: 1 s, half the standard period.
    program.keys("Down", "Up", "Up", "Up", "Down", "Down")
    program.activate()
    program.keys("F10", "Down", "Return")   # Файл, Старт мультисьемка
    shots = [program.work / f"{n}.jpg" for n in (1, 2, 3)]
    wait_until(lambda: shots[2].exists(), 10, what="three shots of the series")
    period = (shots[2].stat().st_mtime - shots[0].stat().st_mtime) / 2
    assert 0.7 <= period <= 1.4, f"{period:.2f} s between shots"
