"""The program's windows carry a plain ASCII class, the one its desktop entry names in
StartupWMClass, while their titles stay Russian."""
import configparser
import re
from pathlib import Path

from harness import XServer
from mainwindow import MainWindow

DESKTOP_ENTRY = Path(__file__).resolve().parents[2] / "resources" / "screenshot.desktop"


def window_class(desktop, wid):
    """WM_CLASS as (instance, class); xprop writes bytes past ASCII as octal escapes."""
    out = desktop.run("xprop", "-id", wid, "WM_CLASS")
    match = re.fullmatch(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"\n', out)
    assert match, out
    return match.groups()


def test_windows_have_the_class_the_desktop_entry_names(screenshot_bin, tmp_path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY, encoding="utf-8")
    startup_class = entry["Desktop Entry"].get("StartupWMClass")
    assert startup_class, "the desktop entry names no StartupWMClass"

    with XServer(1024, 768, wm=True) as desktop:
        window = MainWindow.start(desktop, screenshot_bin, tmp_path)
        window.set_name("x")
        window.shoot()
        box = window.wait_error_box()      # both found by their title, "Скриншот"
        for wid in (window.wid, box):
            instance, klass = window_class(desktop, wid)
            assert klass == startup_class, (instance, klass)
            assert instance.isascii() and "\\" not in instance, instance
