"""Captures one after another into the same bitmap, as a series takes them, while the screen
changes in between: in one corner, in many small places, everywhere, not at all, and by windows
mapped, moved and unmapped. The capture follows only what changed where the server can say
(DAMAGE), yet every file must be exactly the screen at the moment it was taken: each is
compared with a screenshot taken right after it, stretched independently."""
import random
import select
import subprocess

import pytest
from PIL import Image

from harness import XServer
from pictures import stretched
from test_capture import CAPTURE, assert_same_pixels, capturedemo, pattern  # noqa: F401 (a fixture)

TIMEOUT = 20


@pytest.fixture
def paintroot(build_dir):
    path = build_dir / "tests" / "paintroot"
    assert path.exists(), f"{path} is not built"
    return path


class Captures:
    """One capturedemo process, one bitmap: a capture per file name written to it."""

    def __init__(self, server, capturedemo, folder, bits=(), env_extra=None):
        self.folder = folder
        self.count = 0
        self.process = subprocess.Popen([str(capturedemo), "-", *bits], cwd=folder,
                                        env=dict(server.env, **(env_extra or {})),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def take(self):
        self.count += 1
        name = f"{self.count}.bmp"
        self.process.stdin.write(name + "\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], TIMEOUT)
        assert ready, "no capture within the timeout"
        assert self.process.stdout.readline(), "capturedemo ended"
        return Image.open(self.folder / name)

    def close(self):
        self.process.stdin.close()
        assert self.process.wait(TIMEOUT) == 0


def rectangles(count, seed, largest=40):
    rng = random.Random(seed)
    return [f"{rng.randrange(1900)},{rng.randrange(1060)},{rng.randrange(1, largest)},{rng.randrange(1, largest)},"
            f"{rng.randrange(1 << 24):06x}" for _ in range(count)]


def feh_window(server, folder, name, size, position, seed):
    path = folder / f"{name}.png"
    Image.frombytes("RGB", size, random.Random(seed).randbytes(size[0] * size[1] * 3)).save(path)
    x, y = position
    app = server.start(["feh", "--title", name, "-g", f"{size[0]}x{size[1]}+{x}+{y}", path], folder)
    return app, server.wait_window(name)


def assert_is_the_screen(server, shot, depth=24):
    assert_same_pixels(shot, stretched(server.screenshot(), CAPTURE), depth)


def corner(server, paint, folder):
    server.run(paint, "1800,980,120,100,ff0000")


def many_small_places(server, paint, folder):
    server.run(paint, *rectangles(300, 1))


def everywhere(server, paint, folder):
    server.set_root_picture(pattern(1920, 1080, 24).transpose(Image.Transpose.FLIP_LEFT_RIGHT))


def nothing(server, paint, folder):
    pass


def one_pixel_on_each_edge(server, paint, folder):
    server.run(paint, "0,0,1,1,00ff00", "1919,0,1,1,0000ff", "0,1079,1,1,ffffff", "1919,1079,1,1,ff00ff")


@pytest.mark.parametrize("change", [corner, many_small_places, everywhere, nothing, one_pixel_on_each_edge])
def test_each_capture_is_the_screen_after_a_change(capturedemo, paintroot, tmp_path, change):
    with XServer(1920, 1080) as server:
        server.set_root_picture(pattern(1920, 1080, 24))
        captures = Captures(server, capturedemo, tmp_path)
        assert_is_the_screen(server, captures.take())
        for round_ in range(3):
            change(server, paintroot, tmp_path)
            assert_is_the_screen(server, captures.take())
            # A second change of the same kind elsewhere, so a kept picture from before it shows.
            server.run(paintroot, *rectangles(5, 10 + round_, largest=300))
            assert_is_the_screen(server, captures.take())
        captures.close()


def test_windows_mapped_moved_and_unmapped_between_captures(capturedemo, tmp_path):
    with XServer(1920, 1080) as server:
        server.set_root_picture(pattern(1920, 1080, 24))
        captures = Captures(server, capturedemo, tmp_path)
        assert_is_the_screen(server, captures.take())
        app, window = feh_window(server, tmp_path, "small", (200, 150), (300, 200), 5)
        assert_is_the_screen(server, captures.take())
        server.xdotool("windowmove", "--sync", window, 1200, 700)
        assert_is_the_screen(server, captures.take())
        server.xdotool("windowunmap", "--sync", window)
        assert_is_the_screen(server, captures.take())
        server.xdotool("windowmap", "--sync", window)
        assert_is_the_screen(server, captures.take())
        app.close()
        assert_is_the_screen(server, captures.take())
        captures.close()


@pytest.mark.parametrize("extra, depth", [
    (("-extension", "DAMAGE"), 24),   # the server cannot say what changed: whole reads
    ((), 16),
])
def test_changes_on_a_server_without_damage_and_at_16_bits(capturedemo, paintroot, tmp_path, extra, depth):
    with XServer(1920, 1080, depth, extra_args=extra) as server:
        if extra:
            assert "DAMAGE" not in server.run("xdpyinfo")
        server.set_root_picture(pattern(1920, 1080, depth))
        captures = Captures(server, capturedemo, tmp_path)
        assert_is_the_screen(server, captures.take(), depth)
        for seed in range(3):
            server.run(paintroot, *rectangles(20, seed, largest=200))
            assert_is_the_screen(server, captures.take(), depth)
        captures.close()
