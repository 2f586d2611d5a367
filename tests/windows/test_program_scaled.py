"""screenshot.exe on a desktop scaled to 100, 125, 150 and 200 % (Wine's LogPixels 96, 120, 144
and 192): each window's client area, its controls' places and its text at the new size, the
shot still the whole 1920x1080 screen in 1200x900, a window told of another density (as Windows
tells one moved onto a monitor of another scale) laid out and drawn anew, and the windows beside
the Linux build's at the same scale (QT_SCALE_FACTOR), their differing pixels printed."""
import subprocess

import pytest
from PIL import ImageChops

from program import SETTINGS_KEYS, SETTINGS_TITLE, WineProgram
from mainwindow import TITLE, MainWindow, wait_until
from pictures import assert_shot_of, known_picture
from test_accessibility import Reading
from test_program_looks import BACKGROUND_STRIPS, linux_program, settings_client
from wine_harness import App, WinePrefix, XServer, windows_program

DENSITIES = (96, 120, 144, 192)
MAIN_CLIENT = (170, 230)
SETTINGS_CLIENT = (201, 105)
# The windowed controls as the forms place them, in units of 96 per inch: left, top, right, bottom.
MAIN_CHILDREN = [("Edit", (11, 32, 156, 53)), ("Edit", (11, 88, 156, 109)),
                 ("ScreenshotFocusHolder", (11, 144, 156, 167))]
SETTINGS_CHILDREN = [("Edit", (16, 48, 169, 69)), ("msctls_updown32", (169, 48, 185, 69))]
CAPTURE_BUTTON = (11, 144, 156, 167)
MORVALIN = (40, 188, 120, 212)   # round the label, clear of the button and the picture's edge
WHITE = (255, 255, 255)
BUTTON_DOT = (0xFF - 0x34, 0xFF - 0x69, 0xFF - 0xA5)   # the button's colour 0xA56934, inverted
FRAME_MARGIN = 30
RING = 3


def scaled(value, ppi):
    """Units of 96 per inch in pixels, rounded half up as Windows' MulDiv rounds."""
    return (value * ppi + 48) // 96


def scaled_box(box, ppi):
    return tuple(scaled(v, ppi) for v in box)


def layout(wine, title, tell_dpi=None):
    """The window's client area on the screen (x, y, width, height) and its visible children
    (class, (left, top, right, bottom)), as Windows reports them."""
    args = [title] + (["--dpi", tell_dpi] if tell_dpi else [])
    done = wine.run(windows_program("window_layout"), *args, timeout=60)
    assert done.returncode == 0, done.stderr
    client, children = None, []
    for line in done.stdout.splitlines():
        word, *values = line.split()
        if word == "client":
            client = tuple(map(int, values))
        elif word == "child":
            children.append((values[0], tuple(map(int, values[1:]))))
    return client, children


def still_picture(xserver, client):
    x, y, w, h = client
    xserver.xdotool("mousemove", 0, 0)

    def grab():
        first, second = (xserver.screenshot().crop((x, y, x + w, y + h)) for _ in range(2))
        return first if ImageChops.difference(first, second).getbbox() is None else None
    return wait_until(grab, 10, what="the window drawn")


def ink_box(picture, box, colour=WHITE):
    """The bounding box of colour's pixels within box."""
    area = picture.crop(box)
    pixels = [(x, y) for y in range(area.height) for x in range(area.width) if area.getpixel((x, y)) == colour]
    assert pixels, f"no {colour} pixels in {box}"
    xs, ys = [p[0] for p in pixels], [p[1] for p in pixels]
    return box[0] + min(xs), box[1] + min(ys), box[0] + max(xs) + 1, box[1] + max(ys) + 1


def frame_of(box, width):
    """The four sides of box, width pixels thick, as boxes."""
    left, top, right, bottom = box
    return [(left, top, right, top + width), (left, bottom - width, right, bottom),
            (left, top, left + width, bottom), (right - width, top, right, bottom)]


def differing(a, b):
    return ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0).histogram()[255]


@pytest.fixture(scope="module", params=DENSITIES, ids=lambda ppi: f"{ppi}ppi")
def desktop(request, tmp_path_factory):
    """The program started on a 1920x1080 desktop with openbox, the known picture on its root,
    in a prefix whose LogPixels is the case's."""
    ppi = request.param
    folder = tmp_path_factory.mktemp(f"shots{ppi}")
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        set_log_pixels(wine, ppi)
        picture = known_picture()
        xserver.set_root_picture(picture)
        program = WineProgram(xserver, wine, folder)
        yield ppi, program, picture


def set_log_pixels(wine, ppi):
    done = wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", ppi, "/f")
    assert done.returncode == 0, done.stderr


def test_main_window_and_its_controls_take_the_desktops_scale(desktop):
    ppi, program, _ = desktop
    client, children = layout(program.wine, TITLE)
    assert client[2:] == tuple(scaled(v, ppi) for v in MAIN_CLIENT)
    assert children == [(kind, scaled_box(box, ppi)) for kind, box in MAIN_CHILDREN]


def test_a_screen_reader_finds_the_button_where_it_is_drawn(desktop):
    ppi, program, _ = desktop
    done = program.wine.run(windows_program("msaa_reader"), "read", TITLE, timeout=60)
    assert done.returncode == 0, done.stderr
    places = {Reading(line).name: Reading(line).place for line in done.stdout.splitlines()[1:]}
    left, top, right, bottom = scaled_box(CAPTURE_BUTTON, ppi)
    assert places["Снять экран"] == (left, top, right - left, bottom - top)


def test_text_is_drawn_at_the_scaled_height(desktop):
    """Letters of the new size, not the old ones enlarged: "Morvalin" (13-pixel Arial at 100 %,
    its capitals and ascenders about 0.72 of the em) is as high as the scaled em makes it."""
    ppi, program, _ = desktop
    client, _ = layout(program.wine, TITLE)
    picture = still_picture(program.x, client)
    left, top, right, bottom = ink_box(picture, scaled_box(MORVALIN, ppi))
    em = scaled(13, ppi)
    print(f"\n{ppi} ppi: \"Morvalin\" {right - left}x{bottom - top} pixels of a {em}-pixel em")
    assert abs((bottom - top) - 0.72 * em) <= 1.5
    assert left == pytest.approx(scaled(40, ppi), abs=2), "the label keeps its place"


def test_the_shot_is_still_the_whole_screen_in_1200_by_900(desktop):
    ppi, program, picture = desktop
    client, _ = layout(program.wine, TITLE)
    x, y, _, _ = client
    left, top, right, bottom = scaled_box(CAPTURE_BUTTON, ppi)
    program.x.click(x + (left + right) // 2, y + (top + bottom) // 2)
    program.shots += 1
    shot = program.wait_file("1.jpg")
    wx, wy, ww, wh = program.geometry()
    assert_shot_of(shot, picture, hidden=[(wx - FRAME_MARGIN, wy - FRAME_MARGIN, ww + 2 * FRAME_MARGIN,
                                            wh + 2 * FRAME_MARGIN)])
    shot.unlink()


def open_settings(program):
    """Opens the settings window from the menu; its client area and children."""
    program.menu(*SETTINGS_KEYS)
    wait_until(lambda: shown(program.x, SETTINGS_TITLE), 10, what="the settings window")
    return layout(program.wine, SETTINGS_TITLE)


def close_settings(program):
    program.x.activate(shown(program.x, SETTINGS_TITLE)[0])
    program.x.key("alt+F4")
    wait_until(lambda: not shown(program.x, SETTINGS_TITLE), 10, what="the settings window to close")


def test_settings_window_and_its_controls_take_the_desktops_scale(desktop):
    ppi, program, _ = desktop
    try:
        client, children = open_settings(program)
    finally:
        close_settings(program)
    assert client[2:] == tuple(scaled(v, ppi) for v in SETTINGS_CLIENT)
    assert children == [(kind, scaled_box(box, ppi)) for kind, box in SETTINGS_CHILDREN]


def shown(xserver, title, pid=None):
    """The visible X windows titled so (of that process), maybe none."""
    argv = ["xdotool", "search", "--onlyvisible"] + (["--pid", str(pid)] if pid else []) + ["--name", f"^{title}$"]
    found = subprocess.run(argv, env=xserver.env, capture_output=True, text=True, timeout=10)
    return found.stdout.split()


def qt_client(window, height):
    """The client area of the Linux build's main window: the bottom rows of its top-level
    window, below the menu bar."""
    window.x.activate(window.wid)
    x, y, w, h = window.geometry()
    return still_picture(window.x, (x, y + h - height, w, height))


def test_windows_beside_the_linux_builds_at_the_same_scale(desktop, tmp_path):
    ppi, program, _ = desktop
    linux = linux_program()
    scale = ppi / 96
    client, _ = layout(program.wine, TITLE)
    wine_main = still_picture(program.x, client)
    try:
        settings, _ = open_settings(program)
        wine_settings = still_picture(program.x, settings)
    finally:
        close_settings(program)

    app = App([linux], tmp_path, {**program.x.env, "QT_SCALE_FACTOR": f"{scale:g}"})
    try:
        size = wine_main.size
        window = MainWindow(program.x, app)
        linux_main = qt_client(window, size[1])
        program.x.key("F10", "Right", "Return")
        linux_settings = settings_client(program.x)
    finally:
        app.close()

    assert linux_main.size == size and linux_settings.size == wine_settings.size
    strips = [differing(wine_main.crop(box), linux_main.crop(box))
              for box in (scaled_box(strip, ppi) for strip in BACKGROUND_STRIPS)]
    button = scaled_box(CAPTURE_BUTTON, ppi)
    ring = [differing(wine_main.crop(box), linux_main.crop(box)) for box in frame_of(button, scaled(RING, ppi))]
    main_off = differing(wine_main, linux_main)
    settings_off = differing(wine_settings, linux_settings)
    print(f"\n{ppi} ppi: main window {main_off} of {size[0] * size[1]} pixels differ, "
          f"settings window {settings_off} of {wine_settings.width * wine_settings.height}; "
          f"background strips {strips}, the button's frame {ring}")
    if ppi % 96 == 0:
        # At a whole multiple both enlarge each pixel alike; at 125 and 150 % Qt puts the odd
        # rows and columns elsewhere than Windows' rounding (MulDiv, halves up) does.
        assert strips == [0] * 4, "the background pictures differ"
        assert ring == [0] * 4, "the flat button's frame differs"


def focus_dots(picture, ppi):
    """The runs of the focus rectangle's dots along its top edge: (inverted?, length) pairs."""
    left, top, right, _ = scaled_box((CAPTURE_BUTTON[0] + 3, CAPTURE_BUTTON[1] + 3,
                                      CAPTURE_BUTTON[2] - 3, CAPTURE_BUTTON[3] - 3), ppi)
    runs = []
    for x in range(left, right):
        dot = picture.getpixel((x, top)) == BUTTON_DOT
        if runs and runs[-1][0] == dot:
            runs[-1][1] += 1
        else:
            runs.append([dot, 1])
    return [tuple(run) for run in runs]


def test_a_window_told_of_another_density_is_laid_out_and_drawn_anew(desktop):
    """Windows tells a window moved onto a monitor of another scale with WM_DPICHANGED (Wine
    sends none: it has one monitor and reads LogPixels once). Told the other way again, the
    window is pixel for pixel what it was. The keyboard is on the flat button, so its dotted
    focus rectangle is drawn too, a unit's pixels per dot, and no field's cursor blinks."""
    ppi, program, _ = desktop
    before_client, _ = layout(program.wine, TITLE)
    program.x.activate(program.wid)
    program.x.key("Tab", "Tab")
    before = still_picture(program.x, before_client)
    dots = focus_dots(before, ppi)
    assert {length for _, length in dots[1:-1]} == {max(1, scaled(1, ppi))}, dots
    other = 96 if ppi in (120, 144) else 144   # from 200 %, Wine's frame keeps its minimum width
    client, children = layout(program.wine, TITLE, tell_dpi=other)
    assert client[2:] == tuple(scaled(v, other) for v in MAIN_CLIENT)
    assert children == [(kind, scaled_box(box, other)) for kind, box in MAIN_CHILDREN]
    moved = still_picture(program.x, client)
    em = scaled(13, other)
    _, top, _, bottom = ink_box(moved, scaled_box(MORVALIN, other))
    assert abs((bottom - top) - 0.72 * em) <= 1.5, "the labels' font is made anew"
    dots = focus_dots(moved, other)
    assert {length for _, length in dots[1:-1]} == {max(1, scaled(1, other))}, dots
    client, children = layout(program.wine, TITLE, tell_dpi=ppi)
    assert client == before_client
    assert children == [(kind, scaled_box(box, ppi)) for kind, box in MAIN_CHILDREN]
    after = still_picture(program.x, client)
    assert ImageChops.difference(after, before).getbbox() is None
