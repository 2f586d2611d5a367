"""Whole-screen captures scaled by the X server itself (RENDER) must be the files the program's
own stretch writes, byte for byte, and the screen stretched by the integer rule; where the
server has no RENDER the program scales, silently. SCREENSHOT_X11_SCALING=server or program
settles who scales; the log line says who did."""
import subprocess

import pytest
from PIL import Image, ImageChops

from harness import XServer
from lifetime import wait_for
from pictures import noise, stretched
from test_capture import CAPTURE, assert_same_pixels, capturedemo  # noqa: F401 (a fixture)
from test_capture_changes import Captures, feh_window, paintroot, rectangles  # noqa: F401 (a fixture)

SERVER_SCALES = "the server scales the whole screen (RENDER)"
PROGRAM_SCALES = "the program scales the whole screen"


def capture_by(server, capturedemo, folder, scaling, name):
    env = dict(server.env, SCREENSHOT_LOG_SCREEN="1")
    if scaling:
        env["SCREENSHOT_X11_SCALING"] = scaling
    result = subprocess.run([str(capturedemo), name], cwd=folder, env=env, capture_output=True, text=True,
                            timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stderr, folder / name


def show_noise(server, seed):
    # A tile of noise: every column and row of the screen differs from its neighbours.
    server.set_root_picture(noise((640, 480), seed))


# Left to itself, the server scales where that costs less: at 2160p, not at 1080p.
@pytest.mark.parametrize("width, height, depth, server_chosen", [
    (1920, 1080, 24, False),
    (3840, 2160, 24, True),
    (1920, 1080, 16, False),
    (3840, 2160, 16, True),
    (3840, 2160, 15, True),   # a 16-bit pixel of which the server keeps 15 bits
])
def test_the_servers_scaling_writes_the_programs_file(capturedemo, tmp_path, width, height, depth, server_chosen):
    with XServer(width, height, depth) as server:
        show_noise(server, depth)
        on_server, by_server = capture_by(server, capturedemo, tmp_path, "server", "server.bmp")
        in_program, by_program = capture_by(server, capturedemo, tmp_path, "program", "program.bmp")
        chose, by_choice = capture_by(server, capturedemo, tmp_path, None, "chosen.bmp")
        screen = server.screenshot()
    assert SERVER_SCALES in on_server
    assert SERVER_SCALES not in in_program
    assert (SERVER_SCALES in chose) == server_chosen
    assert by_server.read_bytes() == by_program.read_bytes()
    assert by_choice.read_bytes() == by_program.read_bytes()
    assert_same_pixels(Image.open(by_server), stretched(screen, CAPTURE), depth)


@pytest.mark.parametrize("monitors, primary", [
    ([(0, 0, 1920, 1080), (1920, 0, 1920, 1080, True)], (1920, 0, 1920, 1080)),
    ([(0, 0, 1366, 1000, True), (1366, 0, 2474, 2160)], (0, 0, 1366, 1000)),   # no transform fits 1366
])
def test_the_servers_scaling_of_a_monitor_off_the_origin(capturedemo, tmp_path, monitors, primary):
    with XServer(3840, 2160) as server:
        show_noise(server, 7)
        server.set_monitors(monitors)
        log, shot = capture_by(server, capturedemo, tmp_path, "server", "shot.bmp")
        screen = server.screenshot()
    x, y, w, h = primary
    assert (SERVER_SCALES in log) == (w != 1366)
    assert_same_pixels(Image.open(shot), stretched(screen.crop((x, y, x + w, y + h)), CAPTURE), 24)


def test_without_render_the_program_scales(capturedemo, tmp_path):
    with XServer(3840, 2160, extra_args=("-extension", "RENDER")) as server:
        assert "RENDER" not in server.run("xdpyinfo")
        show_noise(server, 3)
        log, shot = capture_by(server, capturedemo, tmp_path, "server", "shot.bmp")
        screen = server.screenshot()
    assert PROGRAM_SCALES in log
    assert_same_pixels(Image.open(shot), stretched(screen, CAPTURE), 24)


@pytest.mark.parametrize("extra", [(), ("-extension", "MIT-SHM")])
def test_changes_after_the_servers_scaling_are_followed(capturedemo, paintroot, tmp_path, extra):
    # The server scales the first shot and every one after a change over the whole screen; the
    # shots between read only what changed, or nothing.
    def changes(server):
        yield lambda: server.run(paintroot, "1800,980,120,100,ff0000")
        yield lambda: None
        yield lambda: show_noise(server, 11)
        yield lambda: server.run(paintroot, *rectangles(40, 2, largest=300))
        yield lambda: show_noise(server, 12)
        yield lambda: None

    with XServer(1920, 1080, extra_args=extra) as server:
        show_noise(server, 10)
        captures = Captures(server, capturedemo, tmp_path, env_extra={"SCREENSHOT_X11_SCALING": "server"})
        assert_same_pixels(captures.take(), stretched(server.screenshot(), CAPTURE), 24)
        for change in changes(server):
            change()
            assert_same_pixels(captures.take(), stretched(server.screenshot(), CAPTURE), 24)
        captures.close()


def test_the_servers_scaling_under_a_compositing_manager(capturedemo, tmp_path):
    # The windows drawn off screen and composited onto it: the server's picture of the root
    # is what the screen shows, as a read of it is.
    with XServer(3840, 2160) as server:
        show_noise(server, 20)
        compositor = server.start(["xcompmgr"], tmp_path)
        app, _ = feh_window(server, tmp_path, "composited", (900, 700), (1500, 900), 21)
        window = Image.open(tmp_path / "composited.png").convert("RGB")
        wait_for("the composited window on the screen",
                 lambda: ImageChops.difference(server.screenshot().crop((1500, 900, 2400, 1600)), window).getbbox()
                 is None, 10)
        on_server, by_server = capture_by(server, capturedemo, tmp_path, "server", "server.bmp")
        _, by_program = capture_by(server, capturedemo, tmp_path, "program", "program.bmp")
        screen = server.screenshot()
        # Still running: it ends at once where it cannot composite.
        assert compositor.returncode is None
        app.close()
        compositor.close()
    assert SERVER_SCALES in on_server
    assert by_server.read_bytes() == by_program.read_bytes()
    assert_same_pixels(Image.open(by_server), stretched(screen, CAPTURE), 24)
