"""The settings window, driven as a person would: the "Настройка" command, the interval field
with its spinner, the frame's close button, and the period the field gives the series."""
import subprocess
import time
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from harness import XServer
from mainwindow import START, STOP, MainWindow, wait_until

SETTINGS_TITLE = "Настройка"
SETTINGS_CLIENT = (201, 105)
RESOURCES = Path(__file__).resolve().parents[2] / "resources"

# Places inside the settings window's client area.
FIELD = (16 + 60, 48 + 10)
SPIN_UP = (169 + 8, 48 + 4)
SPIN_DOWN = (169 + 8, 48 + 17)
CLIPBOARD_SENTINEL = "nothing copied yet"
MWM_HINTS_DECORATIONS, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x2, 0x20, 0x40


@pytest.fixture
def desktop():
    with XServer(1024, 768, wm=True) as server:
        yield server


class Program:
    """The running program: its main window (the shared helper) and the settings window."""

    def __init__(self, server, binary, cwd):
        self.server = server
        self.main_window = MainWindow.start(server, binary, cwd)
        self.app = self.main_window.app
        self.main = self.main_window.wid
        self._settings_entry = None

    # --- windows ---

    def settings_windows(self):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{SETTINGS_TITLE}$"],
                                env=self.server.env, capture_output=True, text=True, timeout=10)
        return [int(w) for w in result.stdout.split()]

    def wait_settings(self, shown=True, timeout=10):
        if shown:
            return wait_until(lambda: (self.settings_windows() or [None])[0], timeout,
                              what="the settings window to show")
        wait_until(lambda: not self.settings_windows(), timeout, what="the settings window to hide")
        return None

    def stacking(self):
        out = self.server.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in out.split("#", 1)[1].replace(",", " ").split()]

    def in_front(self, wid, timeout=5):
        try:
            wait_until(lambda: self.stacking()[-1] == wid, timeout, what="the window in front")
            return True
        except AssertionError:
            return False

    def frame_close(self, wid):
        """Clicks the close button at the right end of the window's title bar."""
        x, y, w, _ = self.server.window_geometry(wid)
        extents = self.server.run("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
        _, right, top, _ = (int(v) for v in extents.split("=")[1].split(","))
        self.server.click(x + w + right - 11, y - top // 2)

    # --- main window menu ---

    def menu_bar_entries(self):
        """Centres of the menu bar's entries, found as runs of dark text pixels."""
        x, y, w, _ = self.main_window.geometry()
        bar_height = self.main_window.menu_bar_height()
        assert bar_height > 0, "the main window has no menu bar above its client area"
        bar = self.server.screenshot().crop((x, y, x + w, y + bar_height)).convert("L")
        dark = [any(bar.getpixel((c, r)) < 96 for r in range(bar_height)) for c in range(w)]
        centres, start, end, gap = [], None, None, 0
        for c, is_dark in enumerate(dark + [False] * 8):
            if is_dark:
                start = c if start is None else start
                end, gap = c, 0
            elif start is not None:
                gap += 1
                if gap >= 8:
                    centres.append((start + end) // 2)
                    start = None
        return [(x + c, y + bar_height // 2) for c in centres]

    def choose_settings(self):
        if self._settings_entry is None:
            entries = self.menu_bar_entries()
            assert len(entries) == 2, f"menu bar entries at {entries}"
            self._settings_entry = entries[1]
        self.server.click(*self._settings_entry)

    def start_series(self):
        self.main_window.choose(START)

    def stop_series(self):
        self.main_window.choose(STOP)

    # --- the interval field ---

    def click_in(self, wid, point):
        x, y, _, _ = self.server.window_geometry(wid)
        self.server.click(x + point[0], y + point[1])

    def field_text(self, wid):
        """The field's text, copied to the clipboard as a person would copy it."""
        # A sentinel owns the clipboard first, so a copy that has not arrived yet cannot be
        # mistaken for an earlier one; it gives way when the program takes the clipboard.
        holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                  env=self.server.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            holder.stdin.write(CLIPBOARD_SENTINEL.encode())
            holder.stdin.close()
            self._wait_clipboard(lambda text: text == CLIPBOARD_SENTINEL)
            self.click_in(wid, FIELD)
            self.server.key("ctrl+a", "ctrl+c")
            return self._wait_clipboard(lambda text: text != CLIPBOARD_SENTINEL)
        finally:
            if holder.poll() is None:
                holder.terminate()
            holder.wait(5)

    def _wait_clipboard(self, ready, timeout=5):
        def text():
            result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.server.env,
                                    capture_output=True, text=True, timeout=10)
            return result.returncode == 0 and ready(result.stdout) and [result.stdout]
        return wait_until(text, timeout, what="the clipboard")[0]

    def set_field(self, wid, text):
        """Selects the field's text and types over it: one change, straight to the new text."""
        self.click_in(wid, FIELD)
        self.server.key("ctrl+a")
        if text:
            self.server.type_text(text)
        else:
            self.server.key("BackSpace")

    def close_main_and_wait(self):
        self.frame_close(self.main)
        return self.app.wait(10)


@pytest.fixture
def program(desktop, screenshot_bin, tmp_path):
    return Program(desktop, screenshot_bin, tmp_path)


def test_settings_command_shows_one_window_in_front_centred_over_the_main_one(program):
    assert program.settings_windows() == [], "the settings window is hidden at start-up"
    program.choose_settings()
    settings = program.wait_settings()
    x, y, w, h = program.server.window_geometry(settings)
    assert (w, h) == SETTINGS_CLIENT
    assert program.in_front(settings)
    mx, my, mw, mh = program.server.window_geometry(program.main)
    # Centred over the whole main window, its menu bar included; both frames are alike.
    assert abs((x + w / 2) - (mx + mw / 2)) <= 1
    assert abs((y + h / 2) - (my + mh / 2)) <= 1

    # Bring the main window over it, then choose the command again: still one window,
    # back in front, where it was.
    program.click_in(program.main, (85, 200))
    assert program.in_front(program.main)
    program.choose_settings()
    assert program.in_front(settings)
    assert program.settings_windows() == [settings]
    assert program.server.window_geometry(settings) == (x, y, w, h)


def test_settings_frame_offers_only_close_and_shows_its_picture_unscaled_and_0(program):
    program.choose_settings()
    settings = program.wait_settings()
    actions = program.server.run("xprop", "-id", settings, "_NET_WM_ALLOWED_ACTIONS")
    assert "_NET_WM_ACTION_CLOSE" in actions
    assert "_NET_WM_ACTION_RESIZE" not in actions and "_NET_WM_ACTION_MAXIMIZE" not in actions
    # openbox keeps its own iconify action whatever the window asks, so the request itself
    # is checked: Motif decoration hints without the minimise and maximise buttons.
    hints = program.server.run("xprop", "-id", settings, "_MOTIF_WM_HINTS").split("=")[1]
    flags, _, decorations = (int(v, 16) for v in hints.split(",")[:3])
    assert flags & MWM_HINTS_DECORATIONS
    assert decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE) == 0

    # Above the label and below the field nothing covers the picture: there the client area
    # is the JPEG's top-left corner as it is, neither stretched nor centred.
    x, y, w, h = program.server.window_geometry(settings)
    picture = Image.open(RESOURCES / "settings.jpg").convert("RGB").crop((0, 0, w, h))
    bands = [(0, 0, w, 30), (0, 72, w, h)]

    def painted_as_the_picture():
        shown = program.server.screenshot().crop((x, y, x + w, y + h))
        return all(max(high for _, high in ImageChops.difference(shown.crop(b), picture.crop(b)).getextrema()) <= 4
                   for b in bands)

    # A window just mapped may not have painted yet.
    wait_until(painted_as_the_picture, 5, what="the client area to show the picture's top-left as it is")
    assert program.field_text(settings) == "0"


def test_value_typed_or_spun_survives_closing_and_reopening(program):
    program.choose_settings()
    settings = program.wait_settings()
    # Keyboard focus starts in the field: typing needs no click first.
    assert program.in_front(settings)
    program.server.key("ctrl+a")
    program.server.type_text("42")
    program.frame_close(settings)
    program.wait_settings(shown=False)
    assert program.app.returncode is None, "closing the settings window must not end the program"
    program.choose_settings()
    settings = program.wait_settings()
    assert program.field_text(settings) == "42"

    # Spinning starts from the number the field shows: arrows and the Up/Down keys.
    for _ in range(3):
        program.click_in(settings, SPIN_UP)
    program.click_in(settings, SPIN_DOWN)
    assert program.field_text(settings) == "44"
    program.click_in(settings, FIELD)
    program.server.key("Up", "Up", "Down")
    assert program.field_text(settings) == "45"

    program.frame_close(settings)
    program.wait_settings(shown=False)
    program.choose_settings()
    settings = program.wait_settings()
    assert program.field_text(settings) == "45"


@pytest.mark.parametrize("typed, direction, spin, expected", [
    ("97", "up", SPIN_UP, "100"),
    ("98", "up", "Up", "100"),
    ("3", "down", SPIN_DOWN, "0"),
    ("2", "down", "Down", "0"),
])
def test_spinner_stops_at_its_limits(program, typed, direction, spin, expected):
    program.choose_settings()
    settings = program.wait_settings()
    program.set_field(settings, typed)
    for _ in range(6):
        if isinstance(spin, tuple):
            program.click_in(settings, spin)
        else:
            program.server.key(spin)
    assert program.field_text(settings) == expected, f"going {direction} from {typed}"


def shot_times(folder):
    """Write times of the numbered files, in shot order."""
    times = []
    n = 1
    while (folder / f"{n}.jpg").exists():
        times.append((folder / f"{n}.jpg").stat().st_mtime)
        n += 1
    return times


def wait_for_shots(folder, count, timeout):
    wait_until(lambda: len(shot_times(folder)) >= count, timeout, step=0.1, what=f"{count} shots")


def periods(times):
    return [round(b - a, 3) for a, b in zip(times, times[1:])]


SPUN_TO_1 = "spun to 1"   # typed 0, then the spinner's arrows: up three times, down twice

# Entry, expected period (s), shots to wait for. Each entry follows one of another period, so
# a field that kept the last good period, or was read once, shows.
PERIOD_CASES = [
    ("1", 1.0, 3),
    ("abc", 2.0, 2),
    ("3", 3.0, 2),
    ("", 2.0, 2),
    (SPUN_TO_1, 1.0, 3),
    ("0", 2.0, 2),
    ("500", 2.0, 2),
]


def enter_interval(program, settings, entry):
    if entry != SPUN_TO_1:
        program.set_field(settings, entry)
        return
    program.set_field(settings, "0")
    for arrow in [SPIN_UP] * 3 + [SPIN_DOWN] * 2:
        program.click_in(settings, arrow)


def test_interval_field_sets_the_period_of_the_series(program, tmp_path):
    """One program for all entries: set the field, run a series, stop it, and so on."""
    seen = []
    for entry, period, shots in PERIOD_CASES:
        program.choose_settings()
        enter_interval(program, program.wait_settings(), entry)
        taken = len(shot_times(tmp_path))
        before = time.time()
        program.start_series()
        after = time.time()
        wait_for_shots(tmp_path, taken + shots, period * shots + 5)
        program.stop_series()
        times = shot_times(tmp_path)[taken:]
        seen.append((entry, period, round(times[0] - before, 3), round(times[0] - after, 3), periods(times)))
    assert not program.main_window.error_box_open(), "other text is no failure"

    wrong = [case for case in seen
             if not (case[2] >= case[1] - 0.1 and case[3] <= case[1] + 0.3)   # first shot: one period in
             or not all(abs(p - case[1]) <= 0.2 for p in case[4])]
    assert wrong == [], f"(entry, period, first shot from before / after choosing start, periods): {wrong}"


def test_period_typed_during_a_series_takes_over_at_once(program, tmp_path):
    program.start_series()
    wait_for_shots(tmp_path, 1, 5)
    program.choose_settings()
    settings = program.wait_settings()
    program.click_in(settings, FIELD)
    program.server.key("ctrl+a")
    # Just after a shot, the standard period's next shot is two seconds away, the new one's one.
    wait_for_shots(tmp_path, 3, 6)
    changed_after = len(shot_times(tmp_path))
    before = time.time()
    program.server.type_text("1")
    after = time.time()
    wait_for_shots(tmp_path, changed_after + 4, 8)

    times = shot_times(tmp_path)
    assert all(abs(p - 2.0) <= 0.2 for p in periods(times[:changed_after])), periods(times)
    first = times[changed_after]
    assert before + 0.9 <= first <= after + 1.3, \
        f"next shot {first - before:.3f} s after typing began, {first - after:.3f} s after it ended"
    assert all(abs(p - 1.0) <= 0.2 for p in periods(times[changed_after:])), periods(times)


def test_closing_the_main_window_while_settings_is_shown_ends_the_program(program):
    program.choose_settings()
    program.wait_settings()
    assert program.close_main_and_wait() == 0
    assert program.settings_windows() == []
