"""The Windows build's JPEG decoder against libjpeg's pixels (Pillow decodes with the same
system libjpeg and the same settings as the Linux build): the window backgrounds, and the
same picture as 4:2:0 and progressive. The figures are printed; the bounds are the measured
ones, so a swapped channel, a shifted row or another upsampling shows."""
import io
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


def reencoded(name, **options):
    out = io.BytesIO()
    Image.open(RESOURCES / name).convert("RGB").save(out, "JPEG", quality=90, **options)
    return out.getvalue()


CASES = [
    ("background.jpg", lambda: (RESOURCES / "background.jpg").read_bytes(), 2),
    ("settings.jpg", lambda: (RESOURCES / "settings.jpg").read_bytes(), 2),
    ("background 4:2:0", lambda: reencoded("background.jpg", subsampling=2), 3),
    ("settings progressive", lambda: reencoded("settings.jpg", subsampling=0, progressive=True), 2),
]


@pytest.mark.parametrize("name, data, worst_allowed", CASES, ids=[c[0] for c in CASES])
def test_pixels_against_libjpeg(wine, tmp_path, name, data, worst_allowed):
    data = data()
    status, decoded = decode(wine, tmp_path, data)
    assert status == 0, decoded
    reference = Image.open(io.BytesIO(data)).convert("RGB")
    assert decoded.size == reference.size
    levels = [max(p) for p in ImageChops.difference(decoded, reference).getdata()]
    differing = sum(1 for v in levels if v)
    print(f"{name}: {differing} of {len(levels)} pixels differ from libjpeg's, by at most {max(levels)}")
    assert max(levels) <= worst_allowed
    assert differing <= len(levels) // 10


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
