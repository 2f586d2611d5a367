#!/usr/bin/python3
"""Makes icon.ico, the Windows program's icon, from the icon pictures beside this script:
the 32x32 one as drawn, the 256x256 one as is and scaled for the other sizes.

Run with the system Python (it has Pillow): /usr/bin/python3 resources/make_ico.py
"""
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    large = Image.open(os.path.join(HERE, "icon-256.png")).convert("RGBA")
    small = Image.open(os.path.join(HERE, "icon.png")).convert("RGBA")
    # Pillow writes one entry per size, each scaled from the image it is given unless an
    # image of that size is appended; the hand-made 32x32 keeps its crisp pixels.
    large.save(os.path.join(HERE, "icon.ico"), format="ICO",
               sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (256, 256)],
               append_images=[small])


if __name__ == "__main__":
    main()
