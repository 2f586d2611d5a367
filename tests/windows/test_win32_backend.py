"""The Win32 back end's pieces under Wine, driven with xdotool as a person would: the main
window's frame and client size, its menu bar from the keyboard, the fields, the spinner, the
focus holder, the mouse, the timer's period, the error box and the end of a session.

The probe program (apps/win32_probe.cpp) builds the windows from the back end's classes and
logs what reaches it; the screen is read back from the X server with Pillow.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pytest
from PIL import ImageGrab

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE.parent / "desktop"))
from harness import XServer  # noqa: E402

CROSS_COMPILER = "x86_64-w64-mingw32-g++-posix"
PROBED_UNITS = ("Utf16", "Win32EventLoop", "Win32Menu", "Win32FormWindow", "Win32Control", "Win32Edit",
                "Win32UpDown", "Win32FocusHolder", "GdiText", "Win32Timer", "Win32ErrorBox", "XpmPicture")
PERIOD_MS = 300
BACKGROUND = (0x12, 0x34, 0x56)   # the probe's main back buffer
CLIENT = (170, 230)


def _build_probe(folder):
    """The probe the Windows build made, or one built here from the back end's sources."""
    build = os.environ.get("SCREENSHOT_WINE_BUILD")
    built = Path(build or "/nonexistent") / "tests" / "windows" / "win32_probe.exe"
    if built.exists():
        return built
    exe = Path(folder) / "win32_probe.exe"
    # The back end's own units; those that join them to the layer need the whole program.
    sources = [ROOT / "platform" / "win32" / f"{unit}.cpp" for unit in PROBED_UNITS]
    subprocess.run([CROSS_COMPILER, "-std=c++20", "-static", "-O1", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                    "-D_WIN32_WINNT=0x0A00", "-DUNICODE", "-D_UNICODE",
                    "-I", ROOT / "platform" / "win32", "-I", ROOT / "platform" / "include",
                    HERE / "apps" / "win32_probe.cpp", *sources,
                    "-mwindows", "-lcomctl32", "-lgdi32", "-luser32", "-lshell32", "-o", exe],
                   check=True, timeout=300)
    return exe


class Wine:
    """A fresh prefix of the test's own, with its server kept up for the run and ended by it."""

    def __init__(self, server, folder):
        self.prefix = Path(folder) / "prefix"
        self.env = dict(server.env, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", HOME=str(folder))

    def __enter__(self):
        self.prefix.mkdir()
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=60)
        subprocess.run(["wineboot", "--init"], env=self.env, check=True, timeout=180,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        return False

    def run(self, *argv, timeout=60):
        return subprocess.run(list(map(str, argv)), env=self.env, timeout=timeout,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)


@pytest.fixture(scope="module")
def desktop():
    if not shutil.which("wine") or not shutil.which(CROSS_COMPILER):
        pytest.skip("needs wine and the MinGW cross compiler")
    with tempfile.TemporaryDirectory(prefix="win32-") as folder:
        exe = _build_probe(folder)
        with XServer(width=1280, height=1024, wm=True) as server, Wine(server, folder) as wine:
            server.run("setxkbmap", "-layout", "us")
            yield server, wine, exe


class Probe:
    """One run of the probe; its log read as it grows."""

    def __init__(self, desktop, *args, activate=True):
        self.server, self.wine, exe = desktop
        self._dir = tempfile.TemporaryDirectory(prefix="probe-")
        self.log = Path(self._dir.name) / "log.txt"
        shutil.copy(exe, Path(self._dir.name) / "probe.exe")
        self.process = subprocess.Popen(["wine", "probe.exe", "log.txt", *args], cwd=self._dir.name,
                                        env=self.wine.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_line("ready", timeout=60)
        self.window = self.server.wait_window("Скриншот")
        if activate:
            self.server.activate(self.window)

    def lines(self):
        return self.log.read_text(encoding="utf-8").splitlines() if self.log.exists() else []

    def wait_line(self, wanted, timeout=10):
        """The first line that starts with wanted, once the log has it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.lines():
                if line.startswith(wanted):
                    return line
            if self.process.poll() is not None and not any(l.startswith(wanted) for l in self.lines()):
                break
            time.sleep(0.05)
        raise AssertionError(f"no {wanted!r} in the log: {self.lines()}")

    def starting(self, prefix):
        return [line for line in self.lines() if line.startswith(prefix)]

    def key(self, *keys, pause=0.25):
        for key in keys:
            self.server.key(key)
            time.sleep(pause)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self._dir.cleanup()


@pytest.fixture
def probe(desktop):
    started = []

    def start(*args, **options):
        started.append(Probe(desktop, *args, **options))
        return started[-1]

    yield start
    for one in started:
        one.close()


def grab(server, wid):
    """The window's X picture (on Wine: its menu bar above its client area) and its height."""
    x, y, width, height = server.window_geometry(wid)
    return ImageGrab.grab(bbox=(x, y, x + width, y + height), xdisplay=server.display)


def geometry_of(line):
    """"client 170 230 frame 1 2 3 4 ..." as {"client": [170, 230], "frame": [1, 2, 3, 4], ...}."""
    fields, name = {}, None
    for word in line.split():
        if word.lstrip("-").isdigit():
            fields[name].append(int(word))
        else:
            name = word
            fields[name] = []
    return fields


def test_main_window_frame_client_and_back_buffer(probe):
    app = probe()
    fields = geometry_of(app.wait_line("client "))
    assert fields["client"][:2] == list(CLIENT)
    assert fields["sysmenu"] == [1] and fields["minbox"] == [0] and fields["maxbox"] == [0]
    assert fields["sizing"] == [0], "the frame must not be resizable"
    left, top, right, bottom = fields["frame"]
    work = fields["work"]
    assert abs((left + right) - (work[0] + work[2])) <= 1 and abs((top + bottom) - (work[1] + work[3])) <= 1, \
        "centred on the primary monitor's work area"

    # The X window holds the menu bar and the client area below it.
    picture = grab(app.server, app.window)
    menu = picture.height - CLIENT[1]
    assert picture.width == CLIENT[0] and 10 <= menu <= 40, picture.size
    client = picture.crop((0, menu, CLIENT[0], picture.height))
    # Above the first field the blit shows the back buffer as it is, to the last pixel.
    assert set(client.crop((0, 0, CLIENT[0], 30)).getdata()) == {BACKGROUND}
    # GDI's text lies over the buffer's pixels; the missing font's sample stays in its clip.
    text = client.crop((11, 120, 90, 138)).getdata()
    assert sum(1 for p in text if p == (255, 255, 255)) > 30
    sample = client.crop((0, 200, CLIENT[0], CLIENT[1]))
    yellow = [(x, y) for y in range(sample.height) for x in range(sample.width)
              if sample.getpixel((x, y)) == (255, 255, 0)]
    assert yellow and all(11 <= x < 60 for x, _ in yellow)


def test_icon_read_from_xpm_is_the_windows_icon(probe):
    icon = ROOT / "resources" / "icon.xpm"
    app = probe("--icon", "Z:" + str(icon))
    assert app.wait_line("icon ") == "icon 1 32 32"
    # What the window manager is given, against ImageMagick's reading of the same file.
    values = [int(v) for v in app.server.run("xprop", "-id", app.window, "-notype", "32c", "_NET_WM_ICON")
              .split("=", 1)[1].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        icons[(width, height)] = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
    rgba = subprocess.run(["convert", icon, "rgba:-"], check=True, capture_output=True, timeout=30).stdout
    expected = [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2] for i in range(0, len(rgba), 4)]
    assert icons.get((32, 32)) == expected


def test_delayed_call_comes_on_time(probe):
    app = probe()
    waited = float(app.wait_line("delayed ").split()[1])
    # The timer keeps its due time on a coarser clock than the performance counter: against
    # the counter it may end a fraction of a millisecond early.
    assert 249 <= waited <= 265, waited


def test_tick_that_opens_a_box_is_not_run_again_inside_it(probe):
    app = probe("--period", str(PERIOD_MS), "--box-in-tick")
    app.key("F10", "Down", "Return")
    app.wait_line("tick box closed", timeout=10)
    time.sleep(2 * PERIOD_MS / 1000 + 0.2)
    lines = app.lines()
    inside = lines[lines.index("tick box open") + 1:lines.index("tick box closed")]
    assert not [line for line in inside if re.match(r"tick [0-9]", line)], inside
    after = [float(line.split()[1]) for line in lines[lines.index("tick box closed"):] if re.match(r"tick [0-9]", line)]
    assert len(after) >= 2, "the series goes on after the box"
    # Still on the period's grid: the skipped ticks moved nothing.
    first = float(app.wait_line("tick ").split()[1])
    assert all(abs((t - first) / PERIOD_MS - round((t - first) / PERIOD_MS)) < 0.15 for t in after), (first, after)


def test_missing_font_falls_back_to_the_desktops_own(probe):
    app = probe()
    face = app.wait_line("face missing ").split()[2:]
    assert face[-2:] == ["installed", "0"]
    assert " ".join(face[:-2]) not in ("", "No Such Font Anywhere")
    width, height = map(int, app.wait_line("measure missing ").split()[2:])
    assert width > 50 and 10 <= height <= 20
    assert app.wait_line("face arial ").split(maxsplit=2)[2] != ""


def test_menu_bar_from_the_keyboard_runs_the_series_at_its_period(probe):
    app = probe("--period", str(PERIOD_MS))
    app.key("F10", "Down", "Return")
    assert app.wait_line("started") == "started 1"
    time.sleep(2.5)
    app.key("F10", "Down", "Down", "Return")
    app.wait_line("stopped")
    ticks = [float(line.split()[1]) for line in app.starting("tick ")]
    time.sleep(3 * PERIOD_MS / 1000)
    assert len(app.starting("tick ")) == len(ticks), "no tick after the stop"
    assert len(ticks) >= 6, ticks
    # The first tick one period after the start, then one every period without drift.
    assert 0.9 * PERIOD_MS <= ticks[0] <= 1.3 * PERIOD_MS, ticks
    gaps = [b - a for a, b in zip(ticks, ticks[1:])]
    assert abs(statistics.median(gaps) - PERIOD_MS) <= 0.1 * PERIOD_MS, gaps
    drift = ticks[-1] - ticks[0] - PERIOD_MS * (len(ticks) - 1)
    assert abs(drift) <= 0.1 * PERIOD_MS, ticks

    # Escape leaves the bar and the keys go to the field again, where the cursor stood: after
    # its text, as the window was shown.
    app.key("F10", "Escape")
    app.server.type_text("7")
    assert app.wait_line("change1 ") == "change1 07"

    app.key("F10", "Down", "Up", "Return")
    app.wait_line("exit")
    assert app.process.wait(20) == 0
    assert app.lines()[-2:] == ["shutdown", "status 0"]


def test_menu_in_use_while_the_bar_has_the_keyboard_or_a_menu_is_open(probe):
    app = probe("--period", str(PERIOD_MS))
    app.key("F10", "Down", "Return")
    # Each step lasts a few ticks; each tick says whether a menu is in use.
    for keys in (["F10"], ["Escape"], ["F10", "Down"], ["Escape", "Escape"], ["alt"], ["Escape"]):
        time.sleep(1.0)
        app.key(*keys, pause=0.1)
    time.sleep(1.0)
    states = [line.split()[1] for line in app.starting("menu ")]
    runs = [s for i, s in enumerate(states) if i == 0 or states[i - 1] != s]
    assert runs == ["0", "1", "0", "1", "0", "1", "0"], states


def test_field_takes_typing_and_a_paste_keeps_its_first_line(probe):
    app = probe()
    app.server.type_text("42")
    app.wait_line("change1 042")
    subprocess.run(["xclip", "-selection", "clipboard"], input=b"ab\x07c\r\nsecond line", env=app.server.env,
                   check=True, timeout=10)
    app.key("ctrl+v")
    assert app.starting("change1 ")[-1] == "change1 042abc"
    app.key("Tab")
    app.server.type_text("x")
    assert app.wait_line("change2 ") == "change2 x", "Tab selects the next field's text"


def test_spinner_steps_its_field_in_the_designed_place(probe):
    app = probe()
    app.key("F10", "Right", "Return")
    app.wait_line("settings")
    settings = app.server.wait_window("Настройка")
    x, y, _, _ = app.server.window_geometry(settings)
    up, down = (x + 177, y + 52), (x + 177, y + 65)
    for point in (up, up, down, down, down):
        app.server.click(*point)
        time.sleep(0.3)
    # Wine's spinner steps back once after a key while the pointer rests on it: keep it away.
    app.server.xdotool("mousemove", x + 60, y + 20)
    app.key("Up", "Up")
    assert [line.split()[1] for line in app.starting("step ")] == ["1", "1", "-1", "-1", "-1", "1", "1"]
    shown = [line.split()[1] for line in app.starting("change2 ")]
    assert [v for i, v in enumerate(shown) if i == 0 or shown[i - 1] != v] == ["1", "2", "1", "0", "1", "2"]
    # The field keeps its designed width beside the spinner: binding them narrows it no more.
    picture = grab(app.server, settings)
    assert picture.getpixel((160, 58)) == (255, 255, 255)
    assert picture.getpixel((177, 58)) != (255, 255, 255)


def test_focus_holder_takes_tab_and_keys_once_each(probe):
    app = probe()
    app.key("Tab", "Tab")
    assert app.wait_line("focus ") == "focus 1"
    app.key("space", "Return")
    app.server.xdotool("keydown", "space")
    time.sleep(1.0)   # long enough for the key to repeat
    app.server.xdotool("keyup", "space")
    time.sleep(0.3)
    assert app.starting("key ") == ["key 32", "key 13", "key 32"]
    app.key("shift+Tab")
    assert app.starting("focus ") == ["focus 1", "focus 0"]
    app.server.type_text("y")
    assert app.wait_line("change2 ") == "change2 y"


def test_mouse_is_captured_while_pressed_and_leaving_is_told(probe):
    app = probe()
    x, y, width, height = app.server.window_geometry(app.window)
    menu = height - CLIENT[1]
    inside = (x + 50, y + menu + 190)
    app.server.press(*inside)
    app.server.xdotool("mousemove", x + 400, y + menu + 300)
    time.sleep(0.2)
    app.server.release()
    up = app.wait_line("up ").split()
    assert app.wait_line("down ").split()[1:4] == ["50", "190", "0"]
    # Released far outside, the press's window still hears it, in its own coordinates.
    assert up[1:3] == ["400", "300"] and up[4] == "1" and up[-1] == "1", up
    app.server.xdotool("mousemove", *inside)
    time.sleep(0.3)
    app.server.xdotool("mousemove", x + 600, y + 600)
    app.wait_line("leave")
    app.server.xdotool("mousemove", *inside, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(0.4)
    assert [line.split()[4] for line in app.starting("down ")] == ["0", "0", "1"], "the second press is a double"


def test_error_box_titled_and_grown_by_later_failures(probe):
    first = "Cannot create file C:\\x\\abc.jpg."
    more = first + "\n\n2 more shots have failed since. The last file:\nC:\\x\\" + "very" * 12 + "long.jpg"
    # The box takes the keyboard at once: the main window is not activated.
    app = probe("--box", first, "--more", more, activate=False)
    app.wait_line("box open")
    deadline = time.monotonic() + 10
    while len(_titled(app.server, "Скриншот")) < 2:
        assert time.monotonic() < deadline, "no box"
        time.sleep(0.1)
    box = [w for w in _titled(app.server, "Скриншот") if w != app.window][0]
    before = app.server.window_geometry(box)[3]
    assert not app.starting("box text "), "the box was measured too late"
    app.wait_line("box text ")
    time.sleep(0.3)
    after = app.server.window_geometry(box)[3]
    assert after > before, (before, after)
    # The text is the message itself: the breaks inside the long name are only drawn.
    assert app.wait_line("box text ") == "box text " + more.replace("\n", "\\n")
    app.server.activate(box)
    app.key("Return")
    app.wait_line("box closed")


def _titled(server, title):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=server.env,
                            capture_output=True, text=True, timeout=10)
    return [int(w) for w in result.stdout.split()]


def test_end_of_session_ends_as_exit_does(probe, desktop):
    app = probe()
    _, wine, _ = desktop
    wine.run("wineboot", "--end-session")
    assert app.process.wait(20) == 0
    lines = app.lines()
    assert lines[lines.index("terminate"):] == ["terminate", "shutdown", "status 0"]
