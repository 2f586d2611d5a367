#!/usr/bin/python3
"""Times the Windows pieces of a shot under Wine at 1920x1080 on an Xvfb of its own: the
GDI capture and the safe save. Not a test: it prints figures.

    SCREENSHOT_WINE_BUILD=build-windows SCREENSHOT_WINE_PREFIX=build-windows/wine-prefix \\
        /usr/bin/python3 tests/windows/bench_gdi_shot.py [SHOTS]
"""
import sys
import tempfile

from wine_harness import WinePrefix, XServer, windows_program
from pictures import known_picture


def main():
    shots = sys.argv[1] if len(sys.argv) > 1 else "20"
    with XServer() as xserver, WinePrefix(xserver) as wine, tempfile.TemporaryDirectory() as folder:
        xserver.set_root_picture(known_picture())
        result = wine.run(windows_program("gdi_shot_bench"), wine.windows_path(folder), shots,
                          timeout=300)
        print(result.stdout, end="")
        if result.returncode != 0:
            print(result.stderr, file=sys.stderr)
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
