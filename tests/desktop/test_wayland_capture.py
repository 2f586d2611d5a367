"""The screen of a wlroots desktop through screencopy, on a headless sway: what the capture
back end hands over must be exactly what the outputs show, whichever output is primary, however
it is turned or scaled, and a compositor that dies or hangs must fail a capture, not hang it."""
import signal
import subprocess
import time

import pytest
from PIL import Image, ImageChops

from pictures import noise
from wayland_harness import Sway


@pytest.fixture
def demo(build_dir):
    return build_dir / "tests" / "wlcapturedemo"


def capture(sway, demo, name="shot.ppm"):
    """One capture of the primary output: (the picture, what the demo printed)."""
    result = sway.run(sway.program(demo), name)
    with Image.open(sway.work / name) as shot:
        return shot.convert("RGB"), result.stdout.decode().split()


def assert_same(shot, expected):
    assert shot.size == expected.size
    box = ImageChops.difference(shot, expected).getbbox()
    assert box is None, f"pixels differ within {box}"


def test_capture_is_the_background_pixel_for_pixel(demo):
    with Sway() as sway:
        picture = noise((1920, 1080), 1)
        sway.set_background("HEADLESS-1", picture)
        shot, said = capture(sway, demo)
        assert said == ["HEADLESS-1", "1920", "1080"]
        assert_same(shot, picture)


# sway's names for the turns; the picture the desktop shows is then the size given.
@pytest.mark.parametrize("transform, upright", [
    ("90", (1080, 1920)),
    ("180", (1920, 1080)),
    ("270", (1080, 1920)),
    ("flipped", (1920, 1080)),
    ("flipped-90", (1080, 1920)),
])
def test_turned_output_reads_as_the_desktop_shows_it(demo, transform, upright):
    with Sway() as sway:
        sway.configure_output("HEADLESS-1", "transform", transform)
        picture = noise(upright, 2)
        sway.set_background("HEADLESS-1", picture)
        shot, said = capture(sway, demo)
        assert said == ["HEADLESS-1", *map(str, upright)]
        assert_same(shot, picture)


def test_scale_two_reads_every_physical_pixel(demo):
    with Sway() as sway:
        sway.configure_output("HEADLESS-1", "scale", "2")
        assert sway.output("HEADLESS-1")["rect"]["width"] == 960
        picture = noise((1920, 1080), 3)
        sway.set_background("HEADLESS-1", picture)
        shot, said = capture(sway, demo)
        # The primary monitor's size is the buffer's: 1920x1080, not the 960x540 of the layout.
        assert said == ["HEADLESS-1", "1920", "1080"]
        assert_same(shot, picture)


# Where the second output goes, and which output must then be read: the one at the layout's
# origin, whichever came first.
@pytest.mark.parametrize("first_at, second_at, primary", [
    ((0, 0), (1920, 0), "HEADLESS-1"),
    ((1920, 0), (0, 0), "HEADLESS-2"),
    ((0, 1080), (0, 0), "HEADLESS-2"),
])
def test_the_output_at_the_origin_is_primary(demo, first_at, second_at, primary):
    with Sway() as sway:
        second = sway.create_output()
        assert second == "HEADLESS-2"
        sway.configure_output("HEADLESS-1", "position", *first_at)
        sway.configure_output(second, "mode", "1280x720", "position", *second_at)
        pictures = {"HEADLESS-1": noise((1920, 1080), 4), second: noise((1280, 720), 5)}
        for name, picture in pictures.items():
            sway.set_background(name, picture)
        listed = sway.run(sway.program(demo), "--outputs").stdout.decode().splitlines()
        assert sorted(listed) == sorted([
            f"HEADLESS-1 {first_at[0]} {first_at[1]} 1920 1080 0 1" + (" *" if primary == "HEADLESS-1" else ""),
            f"{second} {second_at[0]} {second_at[1]} 1280 720 0 1" + (" *" if primary == second else ""),
        ])
        shot, said = capture(sway, demo)
        assert said == [primary, *map(str, pictures[primary].size)]
        assert_same(shot, pictures[primary])


def test_a_picture_that_changes_is_read_anew_each_time(demo):
    # The shared buffer is kept between captures: each one must still be the screen of now.
    with Sway() as sway:
        series = sway.start([sway.program(demo), "-"], stdin=subprocess.PIPE)
        for seed in (6, 7):
            picture = noise((1920, 1080), seed)
            sway.set_background("HEADLESS-1", picture)
            name = f"{seed}.ppm"
            series.process.stdin.write(f"{name}\n".encode())
            series.process.stdin.flush()
            wait_for_lines(series, seed - 5)
            with Image.open(sway.work / name) as shot:
                assert_same(shot.convert("RGB"), picture)


def wait_for_lines(app, count, timeout=10):
    deadline = time.monotonic() + timeout
    while len(app.stdout.splitlines()) < count:
        assert app.returncode is None, app.stderr
        assert time.monotonic() < deadline, "no capture reported"
        time.sleep(0.02)


# A series of captures, then the compositor dies (killed) or hangs (stopped): the next capture
# must fail with a message, soon, and leave no file.
@pytest.mark.parametrize("how", [signal.SIGKILL, signal.SIGSTOP])
def test_a_compositor_gone_mid_series_fails_the_capture_without_hanging(demo, how):
    with Sway() as sway:
        sway.set_background("HEADLESS-1", noise((1920, 1080), 8))
        series = sway.start([sway.program(demo), "-"], stdin=subprocess.PIPE)
        try:
            for index in range(1, 4):
                series.process.stdin.write(f"{index}.ppm\n".encode())
                series.process.stdin.flush()
                wait_for_lines(series, index)
            sway.signal_compositor(how)
            started = time.monotonic()
            series.process.stdin.write(b"4.ppm\n")
            series.process.stdin.flush()
            assert series.wait(timeout=10) == 1
            elapsed = time.monotonic() - started
        finally:
            if how == signal.SIGSTOP:
                sway.signal_compositor(signal.SIGCONT)
        assert "Canvas does not allow drawing" in series.stderr
        assert elapsed < 5, f"the failed capture took {elapsed:.1f} s"
        assert [p.name for p in sorted(sway.work.glob("*.ppm"))] == ["1.ppm", "2.ppm", "3.ppm"]


def test_no_compositor_fails_at_once(demo):
    with Sway() as sway:
        result = sway.run(sway.program(demo), "shot.ppm", check=False,
                          env=dict(sway.env, WAYLAND_DISPLAY="wayland-none"))
        assert result.returncode == 1
        assert b"no Wayland display" in result.stderr
        assert not (sway.work / "shot.ppm").exists()
