#!/usr/bin/python3
"""Remakes the program's pictures: the two window backgrounds and the icon at each size.

Run with the system Python (it has Pillow): /usr/bin/python3 resources/make_resources.py
The files are written beside this script.
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))

# Backgrounds: a dark blue that lightens downwards, then a brighter band below the step,
# which falls between the fields and the counter on the main window.
TOP_DARK = (14, 34, 96)
ABOVE_STEP = (38, 76, 158)
BELOW_STEP = (70, 122, 206)
BOTTOM_LIGHT = (104, 154, 228)
STEP_EDGE = (150, 190, 245)
OUTLINE = (206, 224, 252)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def background(width, height, step_y):
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(height):
        if y < step_y:
            colour = mix(TOP_DARK, ABOVE_STEP, y / max(1, step_y - 1))
        else:
            colour = mix(BELOW_STEP, BOTTOM_LIGHT, (y - step_y) / max(1, height - 1 - step_y))
        for x in range(width):
            px[x, y] = colour
    draw = ImageDraw.Draw(img)
    # A soft highlight line where the brighter band begins.
    draw.line([(0, step_y), (width - 1, step_y)], fill=STEP_EDGE)
    draw.rectangle([0, 0, width - 1, height - 1], outline=OUTLINE)
    return img


def save_jpeg(img, name):
    # Baseline, RGB, no chroma subsampling: the program's decoder needs nothing fancier.
    img.save(os.path.join(HERE, name), "JPEG", quality=95, subsampling=0,
             progressive=False, optimize=False)


# Icon: a toucan's head, laid out on a grid of GRID units and drawn at OVERSAMPLE times the
# size it is saved at, so its edges antialias when reduced. Every size is its own drawing.
GRID = 256
OVERSAMPLE = 8
ICON_SIZES = (32, 256)


class Pen:
    """Draws in grid units on a picture of scale pixels per unit."""

    def __init__(self, draw, scale):
        self.draw = draw
        self.scale = scale

    def _points(self, points):
        return [(x * self.scale, y * self.scale) for x, y in points]

    def _box(self, box):
        return [c * self.scale for c in box]

    def ellipse(self, box, fill):
        self.draw.ellipse(self._box(box), fill=fill)

    def polygon(self, points, fill):
        self.draw.polygon(self._points(points), fill=fill)

    def line(self, points, fill, width):
        if self.scale == 1:
            self.draw.line(points, fill=fill, width=width)
        else:
            self._stroke(self._points(points), fill, width * self.scale / 2)

    def _stroke(self, points, fill, half):
        # Pillow's wide lines leave hairline gaps between short segments; a quad per segment
        # and a disc at every point make one solid stroke.
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            length = math.hypot(x1 - x0, y1 - y0)
            if length == 0:
                continue
            nx, ny = -(y1 - y0) / length * half, (x1 - x0) / length * half
            self.draw.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                               (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], fill=fill)
        for x, y in points:
            self.draw.ellipse([x - half, y - half, x + half, y + half], fill=fill)

    def curve(self, p0, p1, p2, p3, steps=40):
        """A cubic Bezier curve as points in grid units, finer for bigger drawings."""
        steps *= self.scale
        pts = []
        for i in range(steps + 1):
            t = i / steps
            u = 1 - t
            pts.append(tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * d
                             for a, b, c, d in zip(p0, p1, p2, p3)))
        return pts


# Beak corners: where it leaves the head (top, gape, chin) and its tip.
BEAK_TOP = (98, 64)
BEAK_GAPE = (106, 132)
BEAK_CHIN = (98, 172)
BEAK_TIP = (252, 206)


def draw_background(pen):
    rows = GRID * pen.scale
    for y in range(rows):
        t = y / (rows - 1)
        pen.draw.line([(0, y), (rows, y)], fill=mix((132, 206, 96), (28, 104, 42), t))
    # Soft leaves behind the bird.
    pen.ellipse([170, 196, 320, 320], fill=(36, 118, 46))
    pen.ellipse([196, -60, 300, 40], fill=(150, 218, 112))


def draw_head(pen):
    pen.ellipse([-96, 10, 124, 310], fill=(14, 14, 16))
    # Yellow throat and a pale cheek below the eye.
    pen.ellipse([-50, 150, 100, 300], fill=(252, 214, 52))
    pen.ellipse([-40, 138, 70, 226], fill=(255, 246, 206))


def draw_beak(pen):
    upper_top = pen.curve(BEAK_TOP, (160, 34), (246, 84), BEAK_TIP)
    lower = pen.curve(BEAK_CHIN, (160, 180), (226, 192), BEAK_TIP)
    gape = pen.curve(BEAK_GAPE, (170, 142), (226, 166), BEAK_TIP)
    pen.polygon(upper_top + lower[::-1], fill=(240, 78, 22))
    # Lower mandible darker, under a dark gape line.
    pen.polygon(gape + lower[::-1], fill=(198, 40, 18))
    pen.line(gape, fill=(80, 12, 6), width=5)
    # Light highlight along the upper mandible.
    shine = pen.curve((112, 74), (160, 50), (220, 74), (240, 150), 30)
    pen.line(shine, fill=(255, 168, 88), width=12)
    # Yellow-orange tip.
    tip = [p for p in upper_top if p[0] > 200] + [p for p in gape if p[0] > 214][::-1]
    pen.polygon(tip, fill=(255, 200, 48))
    # Dark ridge along the top of the beak, and its base against the head.
    pen.line(upper_top[:-3 * pen.scale], fill=(128, 22, 10), width=7)
    pen.line([BEAK_TOP, BEAK_GAPE, BEAK_CHIN], fill=(60, 30, 8), width=8)


def draw_eye(pen):
    cx, cy = 58, 96
    pen.ellipse([cx - 32, cy - 32, cx + 32, cy + 32], fill=(110, 214, 255))
    pen.ellipse([cx - 22, cy - 22, cx + 22, cy + 22], fill=(255, 206, 36))
    pen.ellipse([cx - 13, cy - 13, cx + 13, cy + 13], fill=(8, 8, 8))
    pen.ellipse([cx - 9, cy - 11, cx, cy - 2], fill=(255, 255, 255))


def icon_image(size):
    """The icon drawn for size x size pixels."""
    big = size * OVERSAMPLE
    assert big % GRID == 0, "icon sizes are multiples of GRID / OVERSAMPLE"
    img = Image.new("RGB", (big, big))
    pen = Pen(ImageDraw.Draw(img), big // GRID)
    draw_background(pen)
    draw_head(pen)
    draw_beak(pen)
    draw_eye(pen)
    return img.resize((size, size), Image.LANCZOS)


XPM_CHARS = "".join(chr(c) for c in range(35, 127) if chr(c) not in "\\\"")


def write_xpm(img, path):
    pal_img = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal_img.getpalette()
    used = sorted(set(pal_img.getdata()))
    codes = {}
    for n, index in enumerate(used):
        codes[index] = XPM_CHARS[n // len(XPM_CHARS)] + XPM_CHARS[n % len(XPM_CHARS)]
    w, h = pal_img.size
    lines = ["/* XPM */", "static char *icon[] = {", f'"{w} {h} {len(used)} 2",']
    for index in used:
        r, g, b = palette[3 * index:3 * index + 3]
        lines.append(f'"{codes[index]} c #{r:02X}{g:02X}{b:02X}",')
    data = list(pal_img.getdata())
    for y in range(h):
        row = "".join(codes[data[y * w + x]] for x in range(w))
        lines.append(f'"{row}"' + ("," if y < h - 1 else ""))
    lines.append("};")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return pal_img.convert("RGB")


def main():
    save_jpeg(background(170, 230, 118), "background.jpg")
    save_jpeg(background(230, 150, 82), "settings.jpg")
    icon = write_xpm(icon_image(32), os.path.join(HERE, "icon.xpm"))
    # The PNG holds exactly the XPM's pixels, for the desktop icon theme.
    icon.save(os.path.join(HERE, "icon.png"))
    # Bigger sizes for the icon theme and software centres, each drawn at its own size.
    for size in ICON_SIZES[1:]:
        icon_image(size).save(os.path.join(HERE, f"icon-{size}.png"), optimize=True)


if __name__ == "__main__":
    main()
