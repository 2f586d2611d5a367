"""The main window's menu worked from the keyboard: Alt alone or F10 highlights "Файл", Left
and Right move along the bar, Down or Return opens "Файл" on its first item, Return chooses
a command ("Настройка" on the bar included), Escape gives the focus back to the field."""
import subprocess
import time

import pytest
from PIL import ImageChops

from mainwindow import FORMAT_FIELD, PERIOD, MainWindow, files_in, shots_in, wait_until

SETTINGS_TITLE = "Настройка"


SCREEN = (1024, 768)


def settings_shown(desktop):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{SETTINGS_TITLE}$"],
                            env=desktop.env, capture_output=True, text=True, timeout=10)
    return bool(result.stdout.split())


def menu_bar(window):
    x, y, w, _ = window.geometry()
    return window.x.screenshot().crop((x, y, x + w, y + window.menu_bar_height()))


def entries(bar):
    """Column ranges of the entries' captions: runs of columns holding dark text."""
    grey = bar.convert("L")
    dark = [any(grey.getpixel((x, y)) < 100 for y in range(grey.height)) for x in range(grey.width)]
    runs, start, gap = [], None, 0
    for x, is_dark in enumerate(dark + [False] * 8):
        if is_dark:
            start, gap = (x if start is None else start), 0
        elif start is not None:
            gap += 1
            if gap > 6:
                runs.append((start, x - gap + 1))
                start = None
    return runs


def highlighted(window, idle):
    """The index of the entry whose caption lies in the part of the bar that changed."""
    box = ImageChops.difference(idle, menu_bar(window)).getbbox()
    if box is None:
        return None
    left, right = box[0], box[2] - 1
    inside = [i for i, (a, b) in enumerate(entries(idle)) if left <= a and b <= right + 1]
    return inside[0] if len(inside) == 1 else inside


@pytest.mark.parametrize("key", ["alt", "F10"])
def test_alt_or_f10_highlights_the_bar_and_return_chooses_a_command_on_it(desktop, window, key):
    idle = menu_bar(window)
    assert len(entries(idle)) == 2
    desktop.key(key)
    wait_until(lambda: highlighted(window, idle) == 0, 3, what="Файл highlighted")
    desktop.key("Right")
    wait_until(lambda: highlighted(window, idle) == 1, 3, what="Настройка highlighted")
    desktop.key("Left")
    wait_until(lambda: highlighted(window, idle) == 0, 3, what="Файл highlighted again")
    desktop.key("Right", "Return")
    wait_until(lambda: settings_shown(desktop), 5, what="the settings window")


def test_a_command_on_the_bar_is_chosen_after_leaving_a_menu_opened_with_the_mouse(desktop, window):
    x, y, _, _ = window.geometry()
    desktop.click(x + 18, y + window.menu_bar_height() // 2)     # "Файл" opens
    time.sleep(0.5)
    desktop.key("Right", "Return")
    wait_until(lambda: settings_shown(desktop), 5, what="the settings window")


@pytest.mark.parametrize("opener", ["Down", "Return"])
def test_down_or_return_opens_the_menu_on_its_first_item(desktop, window, tmp_path, opener):
    before = set(window._visible_windows())
    desktop.key("alt", opener)
    wait_until(lambda: window._new_window(before), 5, what="the Файл menu")
    desktop.key("Return")                   # its first item: "Старт мультисьемка"
    wait_until(lambda: shots_in(tmp_path), PERIOD + 3, what="the first shot of the series")


def test_escape_gives_the_focus_back_to_the_field(desktop, window, tmp_path):
    left, top = window.client_origin()
    fx, fy, fw, fh = FORMAT_FIELD
    desktop.click(left + fx + fw // 2, top + fy + fh // 2)
    desktop.key("End")
    idle = menu_bar(window)
    desktop.key("alt")
    wait_until(lambda: highlighted(window, idle) == 0, 3, what="Файл highlighted")
    desktop.key("Escape")
    wait_until(lambda: highlighted(window, idle) is None, 3, what="the bar back to its idle look")
    desktop.type_text("x")
    window.shoot()
    wait_until(lambda: shots_in(tmp_path), 5, what="the shot")
    assert files_in(tmp_path) == ["1.jpgx"]


# A desktop font of 18 points, as a desktop without a Qt theme of its own hands it to Qt
# programs (qt6ct's font settings, QT_QPA_PLATFORMTHEME=qt6ct): "Файл" and "Настройка" no
# longer fit side by side in the window's 170 pixels.
LARGE_FONT_CONFIG = """[Appearance]
style=Fusion

[Fonts]
general="Liberation Sans,18,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
fixed="Liberation Mono,18,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
"""


@pytest.fixture
def large_font_window(desktop, screenshot_bin, tmp_path):
    config = tmp_path / "config"
    (config / "qt6ct").mkdir(parents=True)
    (config / "qt6ct" / "qt6ct.conf").write_text(LARGE_FONT_CONFIG)
    work = tmp_path / "work"
    work.mkdir()
    env = {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": str(config)}
    main = MainWindow(desktop, desktop.start([screenshot_bin], work, env))
    yield main
    main.app.terminate()


def highlighted_row(window, idle):
    """Which row of a two-row menu bar changed from its idle look: 0, 1 or None."""
    box = ImageChops.difference(idle, menu_bar(window)).getbbox()
    if box is None:
        return None
    rows = {y * 2 // idle.height for y in (box[1], box[3] - 1)}
    return rows.pop() if len(rows) == 1 else sorted(rows)


@pytest.mark.parametrize("keys", [("F10", "Right"), ("F10", "Down", "Right")],
                         ids=["along the bar", "out of the open menu"])
def test_a_bar_too_wide_for_the_window_wraps_and_every_entry_is_reached(desktop, large_font_window, keys):
    window = large_font_window
    idle = menu_bar(window)
    half = idle.height // 2
    # Two rows, each with its caption: "Файл" above, "Настройка" below, no "»" button.
    assert window.geometry()[2] == 170 and window.menu_bar_height() > 40
    assert [len(entries(idle.crop((0, top, idle.width, top + half)))) for top in (0, half)] == [1, 1]
    opener, *rest = keys
    desktop.key(opener)
    wait_until(lambda: highlighted_row(window, idle) == 0, 3, what="Файл highlighted")
    before = set(window._visible_windows())
    for key in rest:
        desktop.key(key)
        time.sleep(0.3)
    wait_until(lambda: highlighted_row(window, idle) == 1, 3, what="Настройка highlighted")
    wait_until(lambda: not window._new_window(before), 3, what="no menu left open")
    desktop.key("Return")
    wait_until(lambda: settings_shown(desktop), 5, what="the settings window")


def test_the_second_row_is_reached_with_the_mouse_and_left_goes_back(desktop, large_font_window):
    window = large_font_window
    idle = menu_bar(window)
    desktop.key("F10", "Right")
    wait_until(lambda: highlighted_row(window, idle) == 1, 3, what="Настройка highlighted")
    desktop.key("Left")
    wait_until(lambda: highlighted_row(window, idle) == 0, 3, what="Файл highlighted again")
    desktop.key("Escape")
    wait_until(lambda: highlighted_row(window, idle) is None, 3, what="the bar back to its idle look")
    x, y, _, _ = window.geometry()
    desktop.click(x + 40, y + window.menu_bar_height() * 3 // 4)
    wait_until(lambda: settings_shown(desktop), 5, what="the settings window")
