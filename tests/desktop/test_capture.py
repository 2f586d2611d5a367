"""Whole-screen captures by capturedemo, compared with what the screen showed.

The expected picture is computed here, independently: destination pixel (dx, dy) is source
pixel (dx * sw // dw, dy * sh // dh) of the primary monitor's rectangle.
"""
import os
import struct
import subprocess

import pytest
from PIL import Image, ImageChops

from harness import XServer
from pictures import stretched

CAPTURE = (1200, 900)


@pytest.fixture
def capturedemo(build_dir):
    path = build_dir / "tests" / "capturedemo"
    assert path.exists(), f"{path} is not built"
    return path


def pattern(width, height, depth):
    """A picture in which neighbouring pixels differ, in colours the server's depth keeps
    exactly (below 24 bits the dropped low bits are zero, so nothing is dithered)."""
    picture = Image.new("RGB", (width, height))
    pixels = picture.load()
    for y in range(height):
        for x in range(width):
            if depth >= 24:
                pixels[x, y] = (x & 255, y & 255, ((x >> 8) * 37 + (y >> 8) * 71) & 255)
            else:
                green = ((y >> 2) & 63) << 2 if depth == 16 else ((y >> 2) & 31) << 3
                pixels[x, y] = (((x >> 3) & 31) << 3, green, (((x >> 8) + (y >> 8) * 8) & 31) << 3)
    return picture


def kept_bits(picture, depth):
    """The picture with only the bits a display of this depth keeps per channel."""
    if depth >= 24:
        return picture
    green = 0xFC if depth == 16 else 0xF8
    masks = [0xF8] * 256 + [green] * 256 + [0xF8] * 256
    return picture.point([value & masks[i] for i, value in enumerate(list(range(256)) * 3)])


def assert_same_pixels(captured, expected, depth):
    captured, expected = kept_bits(captured.convert("RGB"), depth), kept_bits(expected, depth)
    box = ImageChops.difference(captured, expected).getbbox()
    if box is not None:
        x, y = box[0], box[1]
        while captured.getpixel((x, y)) == expected.getpixel((x, y)):
            x += 1
        pytest.fail(f"first difference in {box} at {(x, y)}: captured {captured.getpixel((x, y))}, "
                    f"expected {expected.getpixel((x, y))}")


def bmp_header(path):
    data = path.read_bytes()
    assert data[:2] == b"BM"
    offset, = struct.unpack_from("<I", data, 10)
    bits, compression = struct.unpack_from("<HI", data, 28)
    masks = struct.unpack_from("<III", data, 54) if compression == 3 else None
    return offset, bits, compression, masks


def capture(server, capturedemo, tmp_path, name="shot.bmp", bits=()):
    out = server.run(capturedemo, tmp_path / name, *bits, cwd=tmp_path)
    return out.split(), Image.open(tmp_path / name)


@pytest.mark.parametrize("width, height, depth, bits, compression, masks", [
    (1920, 1080, 24, 24, 0, None),                       # squeezed by 1.6 across, 1.2 down
    (800, 600, 24, 24, 0, None),                         # enlarged
    (1920, 1080, 16, 16, 3, (0xF800, 0x07E0, 0x001F)),
    (1280, 1024, 15, 16, 3, (0x7C00, 0x03E0, 0x001F)),
])
def test_capture_is_the_stretched_screen(capturedemo, tmp_path, width, height, depth, bits,
                                         compression, masks):
    with XServer(width, height, depth) as server:
        picture = pattern(width, height, depth)
        server.set_root_picture(picture)
        size, shot = capture(server, capturedemo, tmp_path)
    assert size == [str(width), str(height)]
    assert (shot.format, shot.size, shot.mode) == ("BMP", CAPTURE, "RGB")
    offset, file_bits, file_compression, file_masks = bmp_header(tmp_path / "shot.bmp")
    assert (file_bits, file_compression, file_masks) == (bits, compression, masks)
    assert offset == (66 if compression == 3 else 54)
    assert_same_pixels(shot, stretched(picture, CAPTURE), depth)


def test_capture_without_shared_memory(capturedemo, tmp_path):
    # As on a remote display: the pixels come through the socket instead.
    with XServer(1920, 1080, extra_args=("-extension", "MIT-SHM")) as server:
        assert "MIT-SHM" not in server.run("xdpyinfo")
        picture = pattern(1920, 1080, 24)
        server.set_root_picture(picture)
        size, shot = capture(server, capturedemo, tmp_path)
    assert size == ["1920", "1080"]
    assert_same_pixels(shot, stretched(picture, CAPTURE), 24)


@pytest.mark.parametrize("depth, bits, file_bits", [
    (24, 16, 16),    # the screen's 32-bit pixels converted down to 5-6-5
    (16, 24, 24),    # and 5-6-5 pixels up to 8 bits a channel
    (24, 32, 32),
])
def test_capture_into_a_bitmap_of_another_format(capturedemo, tmp_path, depth, bits, file_bits):
    with XServer(800, 600, depth) as server:
        picture = pattern(800, 600, min(depth, bits))
        server.set_root_picture(picture)
        size, shot = capture(server, capturedemo, tmp_path, bits=[bits])
    assert size == ["800", "600"]
    assert bmp_header(tmp_path / "shot.bmp")[1] == file_bits
    assert_same_pixels(shot, stretched(picture, CAPTURE), min(depth, bits))


@pytest.mark.parametrize("monitors, primary", [
    ([(0, 0, 960, 1080), (960, 0, 960, 1080, True)], (960, 0, 960, 1080)),
    ([(0, 0, 1280, 1080), (1280, 100, 640, 480, True)], (1280, 100, 640, 480)),
    # None marked primary: the first monitor.
    ([(0, 0, 1280, 1080), (1280, 100, 640, 480)], (0, 0, 1280, 1080)),
])
def test_capture_is_the_primary_monitor(capturedemo, tmp_path, monitors, primary):
    with XServer(1920, 1080) as server:
        picture = pattern(1920, 1080, 24)
        server.set_root_picture(picture)
        server.set_monitors(monitors)
        size, shot = capture(server, capturedemo, tmp_path)
    x, y, w, h = primary
    assert size == [str(w), str(h)]
    assert_same_pixels(shot, stretched(picture.crop((x, y, x + w, y + h)), CAPTURE), 24)


def test_a_layout_change_is_seen_by_the_next_capture(capturedemo, tmp_path):
    with XServer(1920, 1080) as server:
        picture = pattern(1920, 1080, 24)
        server.set_root_picture(picture)
        demo = subprocess.Popen([str(capturedemo), "-"], cwd=tmp_path, env=server.env, text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            demo.stdin.write("whole.bmp\n")
            demo.stdin.flush()
            assert demo.stdout.readline().split() == ["1920", "1080"]
            server.set_monitors([(0, 0, 960, 1080), (960, 0, 960, 1080, True)])
            demo.stdin.write("right.bmp\n")
            demo.stdin.flush()
            assert demo.stdout.readline().split() == ["960", "1080"]
            demo.stdin.close()
            assert demo.wait(10) == 0, demo.stderr.read()
        finally:
            if demo.poll() is None:
                demo.kill()
                demo.wait(10)
    assert_same_pixels(Image.open(tmp_path / "whole.bmp"), stretched(picture, CAPTURE), 24)
    assert_same_pixels(Image.open(tmp_path / "right.bmp"),
                       stretched(picture.crop((960, 0, 1920, 1080)), CAPTURE), 24)


def test_without_an_x_server_the_capture_fails(capturedemo, tmp_path):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    result = subprocess.run([str(capturedemo), "shot.bmp"], cwd=tmp_path, env=env,
                            capture_output=True, text=True, timeout=30)
    assert result.returncode != 0
    assert "Canvas does not allow drawing" in result.stderr
    assert not (tmp_path / "shot.bmp").exists()
