"""The screen through GDI under Wine: Wine reads the X root window, so a known picture set as
the root is what the layer's GDI source must hand out, pixel for pixel."""
import sys
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from wine_harness import WinePrefix, XServer, windows_program

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "desktop"))
from pictures import known_picture  # noqa: E402

PF16BIT, PF24BIT, PF32BIT = 2, 3, 4


def read_probe(path):
    """(header words, [pictures]) from screen_probe's file; the pictures as RGB."""
    data = Path(path).read_bytes()
    line, _, rest = data.partition(b"\n")
    words = line.decode().split()
    header, key = {}, None
    for word in words:
        if word.lstrip("-").isdigit():
            header[key].append(int(word))
        else:
            key = word
            header[key] = []
    pictures = []
    while rest:
        size, _, rest = rest.partition(b"\n")
        width, height = map(int, size.split())
        count = width * height * 4
        pictures.append(Image.frombytes("RGB", (width, height), rest[:count], "raw", "BGRX"))
        rest = rest[count:]
    return header, pictures


def probe(wine, tmp_path, *areas):
    out = tmp_path / "probe.out"
    args = [wine.windows_path(out)] + [v for area in areas for v in area]
    result = wine.run(windows_program("screen_probe"), *args, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    return read_probe(out)


def differing_pixels(a, b):
    assert a.size == b.size
    difference = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    return difference.histogram()[255]


def test_primary_monitor_read_pixel_for_pixel(tmp_path):
    with XServer() as xserver, WinePrefix(xserver) as wine:
        picture = known_picture()
        xserver.set_root_picture(picture)
        header, (shot,) = probe(wine, tmp_path)
        assert header["primary"] == [0, 0, 1920, 1080]
        assert header["readable"] == [0, 0, 1920, 1080]
        assert header["format"] == [PF24BIT] and header["layout"] == [PF32BIT]
        assert differing_pixels(shot, picture) == 0


def test_areas_of_several_sizes_in_one_run(tmp_path):
    """The kept DIB section is made anew for each size; each area starts where it says."""
    areas = [(100, 50, 400, 250), (0, 0, 1920, 1080), (1500, 900, 1920, 1080), (100, 50, 400, 250)]
    with XServer() as xserver, WinePrefix(xserver) as wine:
        picture = known_picture(variant=1)
        xserver.set_root_picture(picture)
        _, shots = probe(wine, tmp_path, *areas)
        assert len(shots) == len(areas)
        for area, shot in zip(areas, shots):
            assert differing_pixels(shot, picture.crop(area)) == 0, area


@pytest.mark.parametrize("width, height, depth, pixel_format", [(1280, 1024, 24, PF24BIT),
                                                                (1024, 768, 16, PF16BIT)])
def test_other_screens(tmp_path, width, height, depth, pixel_format):
    """The monitor's size follows the screen; the bitmap format follows its depth, while the
    pixels handed out stay B, G, R, unused bytes (a 16-bit screen's colours widened as the X
    server itself widens them)."""
    with XServer(width, height, depth) as xserver, WinePrefix(xserver) as wine:
        xserver.set_root_picture(known_picture(width, height))
        header, (shot,) = probe(wine, tmp_path)
        assert header["primary"] == [0, 0, width, height]
        assert header["format"] == [pixel_format] and header["layout"] == [PF32BIT]
        on_screen = xserver.screenshot()
        if depth == 24:
            assert differing_pixels(shot, on_screen) == 0
        else:
            worst = max(high for _, high in ImageChops.difference(shot, on_screen).getextrema())
            assert worst <= 8
