"""The Wine harness itself, with a window program of its own: the window is found by its
Cyrillic title, shows its pixels on the X server, takes clicks and keys, and its exit status
comes back whole."""
import time
from pathlib import Path

import pytest

from wine_harness import WinePrefix, XServer, windows_program

BLUE, RED = (0, 0, 200), (200, 0, 0)


def client_colour(xserver, wid):
    x, y, width, height = xserver.window_geometry(wid)
    return xserver.screenshot().getpixel((x + width // 2, y + height // 2))


def wait_colour(xserver, wid, colour, timeout=10):
    deadline = time.monotonic() + timeout
    while client_colour(xserver, wid) != colour:
        assert time.monotonic() < deadline, f"the window never showed {colour}"
        time.sleep(0.05)


@pytest.mark.parametrize("key, status", [("Escape", 0), ("Return", 7)])
def test_window_found_drawn_clicked_and_ended(tmp_path, key, status):
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        app = wine.start(windows_program("probe_window"), cwd=tmp_path)
        wid = wine.wait_window("Проба")
        x, y, width, height = xserver.window_geometry(wid)
        assert (width, height) == (200, 150)
        wait_colour(xserver, wid, BLUE)
        xserver.click(x + 30, y + 40)
        wait_colour(xserver, wid, RED)
        xserver.activate(wid)
        xserver.key(key)
        assert wine.wait_exit(app) == status
        assert "clicked 30 40" in app.stdout


def processes_of_prefix(prefix):
    """Pids of the processes running with WINEPREFIX=prefix (Wine's server and helpers too)."""
    wanted = f"WINEPREFIX={prefix}".encode()
    pids = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and wanted in (entry / "environ").read_bytes().split(b"\0"):
                pids.append(int(entry.name))
        except OSError:
            pass
    return pids


def test_prefix_is_a_copy_and_goes_away(xserver, tmp_path):
    """A program still running at the end is ended with every Wine process of the prefix."""
    with WinePrefix(xserver) as wine:
        marker = wine.path / "drive_c" / "marker.txt"
        result = wine.run("cmd", "/c", "echo", "x", ">", "C:\\marker.txt")
        assert result.returncode == 0, result.stderr
        assert marker.is_file()
        wine.start(windows_program("probe_window"), cwd=tmp_path)
        wine.wait_window("Проба")
        assert processes_of_prefix(wine.path)
        path = wine.path
    assert not path.exists()
    assert processes_of_prefix(path) == []
    with WinePrefix(xserver) as wine:
        assert not (wine.path / "drive_c" / "marker.txt").exists()


@pytest.mark.parametrize("lang, message, code_page", [("C.UTF-8", "File not found.", "ascii"),
                                                     ("ru_RU.UTF-8", "Файл не найден.", "cp1251")])
def test_system_messages_follow_the_language(lang, message, code_page):
    with WinePrefix(None, lang=lang) as wine:
        result = wine.run("cmd", "/c", "dir", "Z:\\nonexistent", encoding=code_page)
    assert message in result.stdout + result.stderr
