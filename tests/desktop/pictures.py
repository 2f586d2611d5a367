"""Known pictures for the desktop tests, and what a shot of them must hold."""
import random
import struct
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw

CAPTURE = (1200, 900)


def noise(size, seed):
    """A picture no two places of which look alike: any shift, turn or channel swap shows."""
    width, height = size
    return Image.frombytes("RGB", size, random.Random(seed).randbytes(width * height * 3))


def known_picture(width=1920, height=1080, variant=0):
    """A picture in which every pixel differs from its neighbours (a shift or a swapped channel
    shows at once), without grey: GNOME's dialogs are found on the screen by their greys."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for x in range(width):
            a, b = (x % 256, y % 256) if variant == 0 else (y % 256, x % 256)
            row[3 * x:3 * x + 3] = bytes((a, b, 128 + (x * 7 + y * 13 + variant * 50) % 128))
        rows.append(bytes(row))
    return Image.frombytes("RGB", (width, height), b"".join(rows))


def stretched(picture, size):
    """Nearest-neighbour stretch with the integer mapping, column by column then row by row."""
    (sw, sh), (dw, dh) = picture.size, size
    columns = Image.new("RGB", (dw, sh))
    for dx in range(dw):
        sx = dx * sw // dw
        columns.paste(picture.crop((sx, 0, sx + 1, sh)), (dx, 0))
    result = Image.new("RGB", (dw, dh))
    for dy in range(dh):
        sy = dy * sh // dh
        result.paste(columns.crop((0, sy, dw, sy + 1)), (0, dy))
    return result


def bmp_layout(path):
    """(width, height, bits per pixel) from a BMP's headers; the file must hold all its rows."""
    data = Path(path).read_bytes()
    assert data[:2] == b"BM", f"{path} is not a BMP file"
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    row = (width * bits // 8 + 3) // 4 * 4
    assert len(data) == offset + row * abs(height), f"{path} is cut short"
    return width, abs(height), bits


def assert_shot_of(path, picture, hidden=(), margin=2):
    """The shot at path is picture stretched to 1200x900 as a 24-bit BMP, pixel for pixel,
    except where hidden (boxes x, y, width, height in picture's pixels: the program's own
    windows, widened by margin) covered it on the screen."""
    assert bmp_layout(path) == (*CAPTURE, 24)
    with Image.open(path) as shot:
        shot = shot.convert("RGB")
    expected = stretched(picture.convert("RGB"), CAPTURE)
    (sw, sh), (dw, dh) = picture.size, CAPTURE
    for x, y, w, h in hidden:
        box = ((x - margin) * dw // sw, (y - margin) * dh // sh,
               -(-(x + w + margin) * dw // sw), -(-(y + h + margin) * dh // sh))
        for image in (shot, expected):
            ImageDraw.Draw(image).rectangle((box[0], box[1], box[2], box[3]), fill=(0, 0, 0))
    box = ImageChops.difference(shot, expected).getbbox()
    assert box is None, f"{path}: the shot differs from the picture within {box}"
