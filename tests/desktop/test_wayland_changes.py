"""Captures that follow what changed on a wlroots desktop: after the first, the screencopy back
end tells which areas changed since the capture before, and a picture kept from the earlier
captures and updated with those areas alone (as a shot's stretch is) must be the output as grim
reads it, however the output is turned and whatever changed: one corner, many small places,
everything, nothing. The program's own shots, clicked one after another while the screen
changes, are that screen stretched."""
import random
import subprocess
import time

import pytest
from PIL import Image, ImageChops

from mainwindow import EXIT, MainWindow, shots_in, wait_until
from pictures import assert_shot_of, noise
from wayland_harness import Sway, wait_for


@pytest.fixture
def demo(build_dir):
    return build_dir / "tests" / "wlcapturedemo"


@pytest.fixture
def painter(build_dir):
    return build_dir / "tests" / "paintpicture"


def scattered(size, count, seed):
    width, height = size
    rng = random.Random(seed)
    boxes = []
    for _ in range(count):
        w, h = rng.randrange(4, 60), rng.randrange(4, 40)
        boxes.append((rng.randrange(0, width - w), rng.randrange(0, height - h), w, h))
    return boxes


def changes(kind, size):
    """The rectangles (x, y, width, height) a kind of change paints, in the upright picture."""
    width, height = size
    return {
        "nothing": [],
        "a corner": [(width - 130, height - 90, 130, 90)],
        "many small places": scattered(size, 40, 5),
        "everything": [(0, 0, width, height)],
    }[kind]


# One run through the kinds, each capture after the one before: what a series meets.
SEQUENCE = ["nothing", "a corner", "nothing", "many small places", "everything", "nothing", "a corner"]


class Series:
    def __init__(self, sway, demo):
        self.sway = sway
        self.app = sway.start([sway.program(demo), "--changes"], stdin=subprocess.PIPE)
        self.count = 0

    def capture(self):
        """The kept picture after one more capture, and what the back end said had changed."""
        self.count += 1
        name = f"{self.count}.ppm"
        self.app.process.stdin.write(f"{name}\n".encode())
        self.app.process.stdin.flush()
        deadline = time.monotonic() + 10
        while len(self.app.stdout.splitlines()) < self.count:
            assert self.app.returncode is None, self.app.stderr
            assert time.monotonic() < deadline, "no capture reported"
            time.sleep(0.02)
        said = self.app.stdout.splitlines()[self.count - 1].split()[3:]
        with Image.open(self.sway.work / name) as shot:
            return shot.convert("RGB"), said


def reported_area(said):
    total = 0
    for area in said:
        width, height = area.split(",")[2].split("x")
        total += int(width) * int(height)
    return total


def assert_same(shot, expected, what):
    assert shot.size == expected.size, what
    box = ImageChops.difference(shot, expected).getbbox()
    assert box is None, f"{what}: pixels differ within {box}"


@pytest.mark.parametrize("transform, size", [
    ("normal", (1920, 1080)),
    ("90", (1080, 1920)),
    ("flipped-180", (1920, 1080)),
])
def test_kept_picture_updated_with_the_changes_is_the_screen(demo, painter, transform, size):
    with Sway() as sway:
        if transform != "normal":
            sway.configure_output("HEADLESS-1", "transform", transform)
        expected = noise(size, 11)
        paint = sway.start([sway.program(painter), sway.save_picture(expected)], stdin=subprocess.PIPE)

        def shown():
            return ImageChops.difference(sway.screenshot("HEADLESS-1"), expected).getbbox() is None

        wait_for("the picture", shown, timeout=30)
        # Qt sends its second buffer whole, once: before the series, not in the middle of it.
        paint.process.stdin.write(b"0 0 8 8 ffffff\n")
        paint.process.stdin.flush()
        expected.paste((255, 255, 255), (0, 0, 8, 8))
        wait_for("the first change", shown, timeout=10)
        series = Series(sway, demo)
        shot, said = series.capture()
        assert said == ["whole"]
        assert_same(shot, expected, "the first capture")
        colours = random.Random(3)
        for step, kind in enumerate(SEQUENCE):
            for x, y, w, h in changes(kind, size):
                colour = colours.randrange(0x1000000)
                paint.process.stdin.write(f"{x} {y} {w} {h} {colour:06x}\n".encode())
                expected.paste((colour >> 16, colour >> 8 & 255, colour & 255), (x, y, x + w, y + h))
            paint.process.stdin.flush()
            wait_for(f"{kind} painted", shown, timeout=10)
            shot, said = series.capture()
            what = f"capture {step + 2}, after {kind} changed"
            assert_same(shot, expected, what)
            if kind == "nothing":
                assert said == ["none"], what
            elif kind == "a corner":
                # Only about the corner is read again, not the whole output.
                assert "whole" not in said and reported_area(said) < size[0] * size[1] // 20, (what, said)


def test_program_shots_after_changes_are_the_screen(screenshot_bin, painter):
    with Sway() as sway:
        size = (1920, 1080)
        expected = noise(size, 12)
        paint = sway.start([sway.program(painter), sway.save_picture(expected)], stdin=subprocess.PIPE)
        app = sway.start([sway.program(screenshot_bin)])
        window = MainWindow(sway.native(), app, timeout=30)
        x, y, w, h = window.geometry()
        hidden = [(x, y, w, h)]

        def expected_outside():
            outside = expected.copy()
            outside.paste((0, 0, 0), (x, y, x + w, y + h))
            return outside

        def shown_outside_window():
            screen = sway.screenshot("HEADLESS-1")
            screen.paste((0, 0, 0), (x, y, x + w, y + h))
            return ImageChops.difference(screen, expected_outside()).getbbox() is None

        wait_for("the picture", shown_outside_window, timeout=30)
        colours = random.Random(4)
        for count, kind in enumerate(["nothing", *SEQUENCE], 1):
            for rx, ry, rw, rh in changes(kind, size):
                colour = colours.randrange(0x1000000)
                paint.process.stdin.write(f"{rx} {ry} {rw} {rh} {colour:06x}\n".encode())
                expected.paste((colour >> 16, colour >> 8 & 255, colour & 255), (rx, ry, rx + rw, ry + rh))
            paint.process.stdin.flush()
            wait_for(f"{kind} painted", shown_outside_window, timeout=10)
            window.shoot()
            wait_until(lambda: len(shots_in(sway.work)) == count, 10, what=f"shot {count}")
            assert_shot_of(sway.work / f"{count}.jpg", expected, hidden)
        window.choose(EXIT)
        assert app.wait(10) == 0, app.stderr
