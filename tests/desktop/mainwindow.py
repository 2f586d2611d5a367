"""The program's main window as a person works it: the menu "Файл", the two fields, the error
box. Positions come from the window's geometry on screen; the client area (below the menu
bar) is 170x230 and the fields sit where the window's description puts them.
"""
import struct
import time
from pathlib import Path

from PIL import Image, ImageChops

from lifetime import wait_for

TITLE = "Скриншот"
CLIENT_SIZE = (170, 230)
NAME_FIELD = (11, 32, 145, 21)      # left, top, width, height in the client area
FORMAT_FIELD = (11, 88, 145, 21)
CAPTURE_BUTTON = (11, 144, 145, 23)  # "Снять экран"
START, STOP, EXIT = 0, 1, 2         # items of the "Файл" menu, top to bottom
FILE_MENU_ITEMS = 3
PERIOD = 2.0                        # seconds between the ticks of a series
DOUBLE_CLICK_GAP = 0.8              # seconds; the toolkit's double-click time is 0.4


def wait_until(condition, timeout=10, step=0.05, what="condition"):
    """condition()'s first true value; fails the test if none comes within timeout."""
    return wait_for(what, condition, timeout, step, error=AssertionError)


def files_in(folder):
    """Every file below folder, as paths relative to it, sorted."""
    folder = Path(folder)
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def shots_in(folder):
    """The files below folder that a save has finished: a save in progress shows as a hidden
    temporary file (".shot-..."), renamed to its name when the picture is whole."""
    return [f for f in files_in(folder) if not Path(f).name.startswith(".shot-")]


def bmp_bit_count(path):
    """The bits per pixel in a BMP file's info header."""
    header = Path(path).read_bytes()[:54]
    assert header[:2] == b"BM", f"{path} is not a BMP file"
    return struct.unpack_from("<H", header, 28)[0]


class MainWindow:
    def __init__(self, xserver, app, timeout=10):
        self.x = xserver
        self.app = app
        self._last_shoot = float("-inf")
        self.wid = wait_until(self._titled_window, timeout, step=0.1, what="the main window")
        # The window manager may still be placing it: wait until it holds still.
        self._last = None
        wait_until(self._settled, 10, step=0.1, what="the main window to settle")

    @classmethod
    def start(cls, xserver, binary, cwd):
        return cls(xserver, xserver.start([binary], cwd))

    def _titled_window(self):
        if self.app.returncode is not None:
            raise AssertionError(f"the program ended ({self.app.returncode}): {self.app.stderr}")
        for wid in self._visible_windows():
            if self.window_name(wid) == TITLE:
                return wid
        return None

    def _settled(self):
        geometry = self.geometry()
        settled = geometry == self._last and geometry[3] > CLIENT_SIZE[1]
        self._last = geometry
        return settled

    def geometry(self):
        """The top-level window (menu bar and client area): x, y, width, height."""
        return self.x.window_geometry(self.wid)

    def menu_bar_height(self):
        return self.geometry()[3] - CLIENT_SIZE[1]

    def client_origin(self):
        x, y, _, _ = self.geometry()
        return x, y + self.menu_bar_height()

    def client_picture(self):
        left, top = self.client_origin()
        return self.x.screenshot().crop((left, top, left + CLIENT_SIZE[0], top + CLIENT_SIZE[1]))

    # --- the menu ---

    def choose(self, item):
        """Clicks "Файл" on the menu bar, then the item-th entry of its submenu; where the
        desktop does not list the submenu as a window, chooses it with the keyboard (F10
        highlights "Файл", Down opens it at its first entry)."""
        if not self.x.popups_listed:
            self.x.activate(self.wid)
            self.x.key("F10", *["Down"] * (item + 1), "Return")
            return
        x, y, _, _ = self.geometry()
        before = set(self._visible_windows())
        self.x.click(x + 18, y + self.menu_bar_height() // 2)
        popup = wait_until(lambda: self._new_window(before), 5, what="the Файл menu to open")
        px, py, pw, ph = self.x.window_geometry(popup)
        self.x.click(px + pw // 2, py + ph * (2 * item + 1) // (2 * FILE_MENU_ITEMS))
        wait_until(lambda: popup not in self._visible_windows(), 5, what="the menu to close")

    def _visible_windows(self):
        return self.x.windows_of(self.app.pid)

    def _new_window(self, before):
        for wid in self._visible_windows():
            if wid not in before and wid != self.wid:
                return wid
        return None

    # --- single shots ---

    def shoot(self):
        """Clicks the capture button "Снять экран": one shot. Clicks come further apart than
        a double click, whose second press takes no shot."""
        wait = self._last_shoot + DOUBLE_CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        left, top = self.client_origin()
        bx, by, bw, bh = CAPTURE_BUTTON
        self.x.click(left + bx + bw // 2, top + by + bh // 2)
        self._last_shoot = time.monotonic()

    # --- the fields ---

    def set_field(self, field, text):
        """Replaces the text of a field as a person would: click, select all, type."""
        left, top = self.client_origin()
        fx, fy, fw, fh = field
        self.x.click(left + fx + fw // 2, top + fy + fh // 2)
        self.x.key("ctrl+a")
        self.x.key("BackSpace")
        if text:
            self.x.type_text(text)

    def set_name(self, text):
        self.set_field(NAME_FIELD, text)

    def set_format(self, text):
        self.set_field(FORMAT_FIELD, text)

    # --- the error box ---

    def wait_error_box(self, timeout=6):
        """The error box: a second visible window of the program titled like it."""
        def find():
            for wid in self._visible_windows():
                if wid != self.wid and self.window_name(wid) == TITLE:
                    return wid
            return None
        return wait_until(find, timeout, what="the error box")

    def error_box_open(self):
        return any(w != self.wid and self.window_name(w) == TITLE for w in self._visible_windows())

    def window_name(self, wid):
        return self.x.window_name(wid)

    def window_picture(self, wid):
        return window_picture(self.x, wid)

    def dismiss(self, wid):
        """Presses the box's OK button with the keyboard and waits for the box to go."""
        self.x.activate(wid)
        self.x.key("Return")
        wait_until(lambda: wid not in self._visible_windows(), 5, what="the error box to close")


def same_as_reference_box(xserver, build_dir, box_picture, caption, text):
    """Whether box_picture shows the same as a plain toolkit error box with that caption and
    text."""
    picture = reference_box(xserver, build_dir, caption, text)
    return picture.size == box_picture.size and ImageChops.difference(picture, box_picture).getbbox() is None


def reference_box(xserver, build_dir, caption, text):
    """A plain toolkit error box with that caption and text, as drawn on the same display by
    tests/desktop/apps/reference_error_box."""
    reference = xserver.start([Path(build_dir) / "tests" / "reference_error_box", caption, text], "/")
    try:
        box = wait_until(lambda: _pid_window(xserver, reference.pid), 10, what="the reference box")
        return window_picture(xserver, box)
    finally:
        reference.terminate()


def window_picture(xserver, wid):
    """A window's client area once it has been drawn (two screenshots in a row agree). A
    desktop that reads a window by itself (Xwayland's windows keep their pixels) does so."""
    def crop():
        if hasattr(xserver, "window_image"):
            return xserver.window_image(wid)
        x, y, w, h = xserver.window_geometry(wid)
        return xserver.screenshot().crop((x, y, x + w, y + h))
    previous = crop()
    for _ in range(20):
        time.sleep(0.15)
        current = crop()
        if ImageChops.difference(previous, current).getbbox() is None:
            return current
        previous = current
    raise AssertionError("the window kept changing")


def _pid_window(xserver, pid):
    windows = xserver.windows_of(pid)
    return windows[0] if windows else None


def nearest_stretch_matches(capture, screen, region, step=1, bits=(8, 8, 8), size=(1200, 900)):
    """Checks that the pixels of capture inside region (capture coordinates, every step-th
    one) are the screen's pixels at the nearest-neighbour source position. The sampling
    convention (cell corner or cell centre) is free, so either neighbour along each axis is
    accepted. Colours are compared on their top bits per channel (a 16-bit display keeps
    5-6-5). Returns the mismatching positions (empty when all match)."""
    sw, sh = screen.size
    dw, dh = size
    shifts = tuple(8 - b for b in bits)

    def reduced(pixel):
        return tuple(c >> s for c, s in zip(pixel, shifts))

    cap = capture.load()
    src = screen.load()
    bad = []
    left, top, right, bottom = region
    for dy in range(top, bottom, step):
        ys = {min(sh - 1, dy * sh // dh), min(sh - 1, (2 * dy + 1) * sh // (2 * dh))}
        for dx in range(left, right, step):
            xs = {min(sw - 1, dx * sw // dw), min(sw - 1, (2 * dx + 1) * sw // (2 * dw))}
            want = reduced(cap[dx, dy])
            if not any(want == reduced(src[sx, sy]) for sx in xs for sy in ys):
                bad.append((dx, dy))
    return bad


def mismatches_beside_window(capture_path, screen, window_span, margin, bits=(8, 8, 8)):
    """Where the capture in capture_path, left and right of the program's window (its x and
    width on the screen, widened by margin for the frame), is not the screen stretched to
    1200x900 (every third pixel checked)."""
    wx, ww = window_span
    left_edge = (wx - margin) * 1200 // screen.width
    right_edge = (wx + ww + margin) * 1200 // screen.width + 1
    with Image.open(capture_path) as capture:
        capture = capture.convert("RGB")
        return [position for region in ((0, 0, left_edge, 900), (right_edge, 0, 1200, 900))
                for position in nearest_stretch_matches(capture, screen, region, step=3, bits=bits)]


def random_blocks(width, height, block, seed=7):
    """A picture of random colour blocks: any shift, flip, crop or channel swap shows."""
    import random
    rng = random.Random(seed)
    picture = Image.new("RGB", (width, height))
    for top in range(0, height, block):
        for left in range(0, width, block):
            colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
            picture.paste(colour, (left, top, left + block, top + block))
    return picture
