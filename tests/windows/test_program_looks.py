"""The Windows program's windows beside the Linux build's, on the same 1920x1080 desktop one
after the other: pixel for pixel where the portable core draws (the background pictures, the
flat button's frame and fill); the text, drawn by GDI on one and by the toolkit on the other,
is measured and printed, held only to the weight of each caption's letters."""
import os
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from harness import App
from program import SETTINGS_KEYS, WineProgram
from wine_harness import WinePrefix, XServer, build_dir
from mainwindow import CAPTURE_BUTTON, CLIENT_SIZE, MainWindow, wait_until

ROOT = Path(__file__).resolve().parents[2]
BACKGROUND_STRIPS = [(0, 0, 170, 12), (0, 218, 170, 230), (0, 0, 9, 230), (161, 0, 170, 230)]
RING = 3    # the flat button's frame and the fill just inside it, clear of its caption
# The white captions, each in a box clear of the others and of the fields; all are bold.
CAPTIONS = {"Имя:": (5, 14, 60, 30), "Формат": (5, 70, 80, 86), "0": (70, 118, 100, 138),
            "Снять экран": (14, 148, 153, 164), "Morvalin": (30, 190, 140, 210)}
# Bold and regular letters of one face differ by 16 % or more in ink at these sizes; hinting
# alone, by a pixel or two.
INK_TOLERANCE = 0.08


def linux_program():
    """The Linux build beside this one: named by SCREENSHOT_LINUX_BIN, or the build the Windows
    one sits in (the Linux suite builds it into windows/), or build/ of the tree."""
    named = os.environ.get("SCREENSHOT_LINUX_BIN")
    candidates = [Path(named)] if named else [build_dir().parent / "screenshot", ROOT / "build" / "screenshot"]
    for path in candidates:
        if path.is_file() and os.access(path, os.X_OK):
            return path
    pytest.skip(f"no Linux build to compare with (looked at {', '.join(map(str, candidates))})")


def button_ring(picture):
    x, y, w, h = CAPTURE_BUTTON
    button = picture.crop((x, y, x + w, y + h))
    ring = Image.new("RGB", button.size)
    ring.paste(button)
    ring.paste((0, 0, 0), (RING, RING, w - RING, h - RING))
    return ring


def ink(picture, box):
    """The white pixels in box: the caption's letters."""
    return sum(1 for pixel in picture.crop(box).convert("RGB").getdata() if pixel == (255, 255, 255))


def differing(a, b, box=None):
    if box:
        a, b = a.crop(box), b.crop(box)
    mask = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return mask.histogram()[255]


def client_of(window):
    window.x.xdotool("mousemove", 0, 0)
    return wait_until(lambda: _still(window), 10, what="the window to be drawn")


def _still(window):
    first = window.client_picture()
    second = window.client_picture()
    return first if ImageChops.difference(first, second).getbbox() is None else None


def settings_client(server, title="Настройка"):
    wid = int(wait_until(lambda: (server.run("xdotool", "search", "--onlyvisible", "--name",
                                             f"^{title}$").split() or [None])[0], 10,
                         what="the settings window"))
    server.xdotool("mousemove", 0, 0)
    x, y, w, h = server.window_geometry(wid)
    return wait_until(lambda: _still_area(server, (x, y, x + w, y + h)), 10, what="the settings window drawn")


def _still_area(server, box):
    first, second = server.screenshot().crop(box), server.screenshot().crop(box)
    return first if ImageChops.difference(first, second).getbbox() is None else None


def test_windows_look_as_the_linux_builds(tmp_path):
    linux = linux_program()
    with XServer(wm=True) as server:
        app = App([linux], tmp_path, server.env)
        try:
            window = MainWindow(server, app)
            linux_main = client_of(window)
            server.activate(window.wid)
            server.key("F10", "Right", "Return")
            linux_settings = settings_client(server)
        finally:
            app.close()
        with WinePrefix(server) as wine:
            program = WineProgram(server, wine, tmp_path)
            wine_main = client_of(program)
            program.menu(*SETTINGS_KEYS)
            wine_settings = settings_client(server)

    assert wine_main.size == linux_main.size == CLIENT_SIZE
    for strip in BACKGROUND_STRIPS:
        assert differing(wine_main, linux_main, strip) == 0, f"the background differs in {strip}"
    assert differing(button_ring(wine_main), button_ring(linux_main)) == 0, "the flat button differs"
    assert wine_settings.size == linux_settings.size

    inks = {caption: (ink(wine_main, box), ink(linux_main, box)) for caption, box in CAPTIONS.items()}
    print("\nletter pixels, Windows build / Linux build: " +
          ", ".join(f"{caption!r} {wine}/{linux}" for caption, (wine, linux) in inks.items()))
    other_weight = [caption for caption, (wine, linux) in inks.items() if abs(wine - linux) > INK_TOLERANCE * linux]
    assert not other_weight, f"drawn at another weight than the Linux build's: {other_weight}"

    main_off = differing(wine_main, linux_main)
    settings_off = differing(wine_settings, linux_settings)
    print(f"\nmain window: {main_off} of {CLIENT_SIZE[0] * CLIENT_SIZE[1]} pixels differ "
          f"(text, fields, the spinner); settings window: {settings_off} of "
          f"{wine_settings.width * wine_settings.height}")
