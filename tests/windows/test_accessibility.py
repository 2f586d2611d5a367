"""The program under Wine as a Windows screen reader reads it: a reader of the test's own
(apps/msaa_reader.cpp) asks each window for its client's IAccessible, walks the children and
works them. What it finds is compared with the table the Linux tests hold AT-SPI's reading to
(tests/desktop/test_accessibility.py), so both builds tell a reader the same.

Wine has no UI Automation: its bridge over these objects is not checked here.
"""
import ast
import time
from pathlib import Path

import pytest
from PIL import Image

from wine_harness import WinePrefix, XServer, build_dir, windows_program

HERE = Path(__file__).resolve().parent
LINUX_READING = HERE.parent / "desktop" / "test_accessibility.py"
MAIN_TITLE = "Скриншот"
SETTINGS_TITLE = "Настройка"
CAPTURE = "Снять экран"
INTERVAL = "Интервал:"
# AT-SPI's roles as MSAA names them.
ROLES = {"label": "static text", "push button": "push button", "text": "text", "spin button": "spin button"}


def linux_reading(table):
    """A table of role, name and place from the Linux test, read as data (its module needs
    the AT-SPI libraries, which a Windows test does not)."""
    tree = ast.parse(LINUX_READING.read_text(encoding="utf-8"))
    names = {}
    for node in tree.body:
        if isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name):
            target = node.targets[0].id
            if isinstance(node.value, ast.Constant):
                names[target] = node.value.value
            elif target == table:
                resolved = ast.parse(ast.unparse(node.value), mode="eval")
                for name in [n for n in ast.walk(resolved) if isinstance(n, ast.Name)]:
                    assert name.id in names, f"{table} uses {name.id}, which is no plain constant"
                return eval(compile(resolved, table, "eval"), {"__builtins__": {}}, dict(names))
    raise AssertionError(f"no {table} in {LINUX_READING}")


class Reading:
    """One line of the reader: role, name, value, states, default action, place."""

    def __init__(self, line):
        fields = line.split("\t")
        assert len(fields) == 6, line
        self.role, self.name, self.value, states, self.action, place = (None if f == "-" else f for f in fields)
        self.states = set(states.split(",")) if states else set()
        self.place = tuple(int(v) for v in place.split(",")) if place else None

    def __repr__(self):
        return f"{self.role}:{self.name!r}={self.value!r} {sorted(self.states)} {self.action!r} {self.place}"


class Program:
    def __init__(self, wine, folder):
        self.wine = wine
        self.folder = folder
        self.app = wine.start(str(build_dir() / "screenshot.exe"), cwd=folder)
        self.main = wine.wait_window(MAIN_TITLE)

    def reader(self, *args):
        done = self.wine.run(windows_program("msaa_reader"), *args, timeout=60)
        assert done.returncode == 0, done.stderr
        return done.stdout.splitlines()

    def read(self, title):
        lines = self.reader("read", title)
        return Reading(lines[0]), [Reading(line) for line in lines[1:]]

    def work(self, *args):
        """The call's result, the events heard after it and the object's reading then."""
        lines = self.reader(*args)
        result = int(lines[0].split("\t")[1])
        events = [tuple(line.split("\t")[1:]) for line in lines[1:-1]]
        return result, events, Reading(lines[-1])

    def show_settings(self):
        self.wine.xserver.activate(self.main)
        for key in ("F10", "Right", "Return"):
            self.wine.xserver.key(key)
            time.sleep(0.3)
        self.wine.wait_window(SETTINGS_TITLE)


@pytest.fixture
def program(tmp_path):
    if not (build_dir() / "screenshot.exe").exists():
        pytest.skip("the Windows program is not built")
    # A window manager, so the menu can be given the keyboard.
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        running = Program(wine, tmp_path)
        yield running


def assert_matches_linux(children, table):
    assert [(c.role, c.name) for c in children] == [(ROLES[role], name) for role, name, _ in table]
    for child, (_, name, place) in zip(children, table):
        for got, wanted in zip(child.place, place):
            if wanted is not None:
                assert got == wanted, f"{name}: {child.place} against {place}"


def test_objects_in_process(xserver):
    """The objects asked directly (apps/msaa_objects.cpp): which controls a form shows, what the
    client refuses, and objects kept past their form answering "disconnected"."""
    with WinePrefix(xserver) as wine:
        done = wine.run(windows_program("msaa_objects"), timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    for case in ("ShowsTheLabelAndTheFieldStandingForItsUpDown", "RefusesChildrenItDoesNotHold",
                 "ObjectsKeptPastTheFormAnswerDisconnected"):
        assert f"[       OK ] MsaaForm.{case}" in done.stdout, done.stdout


def test_main_window_reads_as_on_linux(program):
    client, children = program.read(MAIN_TITLE)
    assert (client.role, client.name) == ("client", MAIN_TITLE)
    assert_matches_linux(children, linux_reading("MAIN_CONTENTS"))
    # The hidden standard button is nowhere, and only the button has a default action.
    assert "Снять" not in [c.name for c in children]
    assert [(c.name, c.action) for c in children if c.action] == [(CAPTURE, "Нажать")]
    assert {c.name: c.value for c in children if c.role == "text"} == {"Имя:": "0", "Формат": ".jpg"}
    by_role = {c.role: c for c in children}
    assert "focusable" in by_role["push button"].states and "focusable" in by_role["text"].states
    assert "readonly" in by_role["static text"].states
    assert not any("invisible" in c.states for c in children)


def test_the_focused_window_tells_its_control(program):
    """A reader follows the keyboard by asking the focused window: the field or the button
    there, not a nameless edit or an empty window."""
    program.wine.xserver.activate(program.main)
    seen = []
    for keys in ((), ("Tab",), ("Tab",)):
        for key in keys:
            program.wine.xserver.key(key)
            time.sleep(0.3)
        focused = Reading(program.reader("focus", MAIN_TITLE)[0])
        assert "focused" in focused.states, focused
        seen.append((focused.role, focused.name, focused.action))
    assert seen == [("text", "Имя:", None), ("text", "Формат", None), ("push button", CAPTURE, "Нажать")]


def test_default_action_takes_one_shot_and_the_counter_tells(program):
    result, events, button = program.work("press", MAIN_TITLE, CAPTURE)
    assert result == 0
    assert button.name == CAPTURE
    # The counter is the third child; the reader hears its new name.
    assert ("namechange", "3", "1") in events
    deadline = time.monotonic() + 10
    while not (program.folder / "1.jpg").exists() and time.monotonic() < deadline:
        time.sleep(0.1)
    time.sleep(1.5)   # time for a second, unwanted file
    assert sorted(p.name for p in program.folder.iterdir()) == ["1.jpg"]
    with Image.open(program.folder / "1.jpg") as picture:
        assert picture.format == "BMP"
    _, children = program.read(MAIN_TITLE)
    assert children[2].name == "1"


def test_settings_window_reads_as_on_linux_and_takes_a_value(program):
    program.show_settings()
    client, children = program.read(SETTINGS_TITLE)
    assert (client.role, client.name) == ("client", SETTINGS_TITLE)
    assert_matches_linux(children, linux_reading("SETTINGS_CONTENTS"))
    spin = children[1]
    assert spin.value == "0"
    # From the field's left edge to the spinner's right one.
    assert spin.place[0] + spin.place[2] == 16 + 153 + 16

    # A reader sets the value as the arrows do: out of range it stops at the end, and what
    # is no number is refused and changes nothing.
    before = spin.value
    for sent, accepted, shown in [("7", True, "7"), ("500", True, "100"), ("-3", True, "0"), ("abc", False, "0")]:
        result, events, after = program.work("set", SETTINGS_TITLE, INTERVAL, sent)
        assert (result == 0) == accepted, (sent, result)
        assert after.value == shown, sent
        if shown != before:
            assert ("valuechange", "2", shown) in events, (sent, events)
        before = shown
