"""The Windows build's JPEG decoder against libjpeg's pixels (Pillow decodes with the same
system libjpeg and the same settings as the Linux build): the window backgrounds, and pictures
in the other common layouts (4:2:0, 4:2:2, progressive, sizes that end inside a block).
The windows must look as on Linux, so every pixel must match; the figures are printed."""
import io
import random
from pathlib import Path

import pytest
from PIL import Image, ImageChops

from wine_harness import WinePrefix, windows_program

RESOURCES = Path(__file__).resolve().parent.parent.parent / "resources"


@pytest.fixture(scope="module")
def wine():
    with WinePrefix(None) as prefix:
        yield prefix


def decode(wine, tmp_path, data):
    source, out = tmp_path / "in.jpg", tmp_path / "out"
    source.write_bytes(data)
    result = wine.run(windows_program("jpeg_probe"), wine.windows_path(source), wine.windows_path(out))
    if result.returncode != 0:
        return result.returncode, result.stdout.strip()
    header, _, rows = out.read_bytes().partition(b"\n")
    width, height, stride = map(int, header.split())
    assert stride % 4 == 0 and len(rows) == stride * height
    return 0, Image.frombytes("RGB", (width, height), rows, "raw", "BGR", stride)


def encoded(picture, **options):
    out = io.BytesIO()
    picture.convert("RGB").save(out, "JPEG", **options)
    return out.getvalue()


def resource(name):
    return Image.open(RESOURCES / name)


def noise(size, seed=7):
    """Colours that change at every pixel: any other rounding or upsampling shows."""
    width, height = size
    return Image.frombytes("RGB", size, random.Random(seed).randbytes(width * height * 3))


CASES = [
    ("background.jpg", lambda: (RESOURCES / "background.jpg").read_bytes()),
    ("settings.jpg", lambda: (RESOURCES / "settings.jpg").read_bytes()),
    ("background 4:2:0", lambda: encoded(resource("background.jpg"), quality=90, subsampling=2)),
    ("settings 4:2:2", lambda: encoded(resource("settings.jpg"), quality=90, subsampling=1)),
    ("settings progressive", lambda: encoded(resource("settings.jpg"), quality=90, progressive=True)),
    ("noise 4:2:0, 61x37", lambda: encoded(noise((61, 37)), quality=75, subsampling=2)),
    ("noise 4:2:2 progressive, 1x9", lambda: encoded(noise((1, 9)), quality=95, subsampling=1,
                                                     progressive=True)),
    ("noise 4:4:4, 100x100", lambda: encoded(noise((100, 100)), quality=100, subsampling=0)),
]


@pytest.mark.parametrize("name, data", CASES, ids=[c[0] for c in CASES])
def test_pixels_as_libjpeg_decodes_them(wine, tmp_path, name, data):
    data = data()
    status, decoded = decode(wine, tmp_path, data)
    assert status == 0, decoded
    reference = Image.open(io.BytesIO(data)).convert("RGB")
    assert decoded.size == reference.size
    levels = [max(p) for p in ImageChops.difference(decoded, reference).getdata()]
    differing = sum(1 for v in levels if v)
    print(f"{name}: {differing} of {len(levels)} pixels differ from libjpeg's, by at most {max(levels)}")
    assert differing == 0


def _grey():
    out = io.BytesIO()
    Image.new("L", (16, 16), 90).save(out, "JPEG")
    return out.getvalue()


def _cmyk():
    out = io.BytesIO()
    Image.new("CMYK", (16, 16), (10, 20, 30, 40)).save(out, "JPEG")
    return out.getvalue()


BACKGROUND = (RESOURCES / "background.jpg").read_bytes()
BAD_STREAMS = [
    ("empty", b"", "Invalid JPEG image: no data"),
    ("not a JPEG", b"BM" + bytes(100), "Invalid JPEG image: "),
    ("cut in the scan", BACKGROUND[:len(BACKGROUND) // 2], "Invalid JPEG image: premature end of data"),
    ("header only", BACKGROUND[:200], "Invalid JPEG image: "),
    ("grey", _grey(), "Unsupported JPEG image: 1 colour components (three are needed)"),
    ("CMYK", _cmyk(), "Unsupported JPEG image: 4 colour components (three are needed)"),
]


@pytest.mark.parametrize("name, data, message", BAD_STREAMS, ids=[c[0] for c in BAD_STREAMS])
def test_bad_streams_fail_with_the_message(wine, tmp_path, name, data, message):
    status, text = decode(wine, tmp_path, data)
    assert status == 1
    assert text.startswith(message)
