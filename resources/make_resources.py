#!/usr/bin/python3
"""Remakes the program's pictures: the two window backgrounds and the icon.

Run with the system Python (it has Pillow): /usr/bin/python3 resources/make_resources.py
The files are written beside this script.
"""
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


# Icon: a toucan's head drawn large, then scaled down to 32x32.
BIG = 256


def bezier(p0, p1, p2, p3, steps=40):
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


def draw_background(draw):
    for y in range(BIG):
        t = y / (BIG - 1)
        draw.line([(0, y), (BIG, y)], fill=mix((132, 206, 96), (28, 104, 42), t))
    # Soft leaves behind the bird.
    draw.ellipse([170, 196, 320, 320], fill=(36, 118, 46))
    draw.ellipse([196, -60, 300, 40], fill=(150, 218, 112))


def draw_head(draw):
    draw.ellipse([-96, 10, 124, 310], fill=(14, 14, 16))
    # Yellow throat and a pale cheek below the eye.
    draw.ellipse([-50, 150, 100, 300], fill=(252, 214, 52))
    draw.ellipse([-40, 138, 70, 226], fill=(255, 246, 206))


def draw_beak(draw):
    upper_top = bezier(BEAK_TOP, (160, 34), (246, 84), BEAK_TIP)
    lower = bezier(BEAK_CHIN, (160, 180), (226, 192), BEAK_TIP)
    gape = bezier(BEAK_GAPE, (170, 142), (226, 166), BEAK_TIP)
    draw.polygon(upper_top + lower[::-1], fill=(240, 78, 22))
    # Lower mandible darker, under a dark gape line.
    draw.polygon(gape + lower[::-1], fill=(198, 40, 18))
    draw.line(gape, fill=(80, 12, 6), width=5)
    # Light highlight along the upper mandible.
    shine = bezier((112, 74), (160, 50), (220, 74), (240, 150), 30)
    draw.line(shine, fill=(255, 168, 88), width=12)
    # Yellow-orange tip.
    tip = [p for p in upper_top if p[0] > 200] + [p for p in gape if p[0] > 214][::-1]
    draw.polygon(tip, fill=(255, 200, 48))
    # Dark ridge along the top of the beak, and its base against the head.
    draw.line(upper_top[:-3], fill=(128, 22, 10), width=7)
    draw.line([BEAK_TOP, BEAK_GAPE, BEAK_CHIN], fill=(60, 30, 8), width=8)


def draw_eye(draw):
    cx, cy = 58, 96
    draw.ellipse([cx - 32, cy - 32, cx + 32, cy + 32], fill=(110, 214, 255))
    draw.ellipse([cx - 22, cy - 22, cx + 22, cy + 22], fill=(255, 206, 36))
    draw.ellipse([cx - 13, cy - 13, cx + 13, cy + 13], fill=(8, 8, 8))
    draw.ellipse([cx - 9, cy - 11, cx, cy - 2], fill=(255, 255, 255))


def icon_image():
    # Drawn at eight times the final size so the edges antialias when reduced.
    img = Image.new("RGB", (BIG, BIG))
    draw = ImageDraw.Draw(img)
    draw_background(draw)
    draw_head(draw)
    draw_beak(draw)
    draw_eye(draw)
    return img.resize((32, 32), Image.LANCZOS)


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
    icon = write_xpm(icon_image(), os.path.join(HERE, "icon.xpm"))
    # The PNG holds exactly the XPM's pixels, for the desktop icon theme.
    icon.save(os.path.join(HERE, "icon.png"))


if __name__ == "__main__":
    main()
