#!/usr/bin/python3
"""Times the whole shot (capture, stretch, save) of the Windows program under Wine beside the
Linux build's, on one 1920x1080 Xvfb with openbox, the same clicks on "Снять экран" for both:
from starting xdotool's click to the shot's file in place (a save renames its finished temporary file
to the name, so the name appears whole). Not a test: it prints figures.

    SCREENSHOT_WINE_BUILD=build-windows SCREENSHOT_WINE_PREFIX=build-windows/wine-prefix \\
        /usr/bin/python3 tests/windows/bench_program_shot.py [SHOTS] [LINUX_PROGRAM]
"""
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from wine_harness import WinePrefix, XServer  # first: it puts the Linux desktop tests' helpers on the path
from harness import App  # noqa: E402
from mainwindow import CAPTURE_BUTTON, MainWindow  # noqa: E402
from pictures import known_picture  # noqa: E402
from program import WineProgram  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


def time_shots(window, folder, shots):
    times = []
    for number in range(1, shots + 1):
        path = Path(folder) / f"{number}.jpg"
        # The pointer is put on the button first, so that only the click itself is timed.
        left, top = window.client_origin()
        bx, by, bw, bh = CAPTURE_BUTTON
        window.x.xdotool("mousemove", left + bx + bw // 2, top + by + bh // 2)
        time.sleep(1.0)            # further apart than a double click
        # xdotool lingers after the click, so the file is watched while it runs.
        clicked = time.perf_counter()
        click = subprocess.Popen(["xdotool", "click", "1"], env=window.x.env)
        deadline = clicked + 10
        while not path.exists():
            if time.perf_counter() > deadline:
                raise RuntimeError(f"no {path.name} within 10 s")
            time.sleep(0.0005)
        times.append((time.perf_counter() - clicked) * 1000)
        click.wait(10)
    return times


def xdotool_cost(xserver, runs=20):
    """What starting xdotool takes (a question that needs no input), inside every figure below."""
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        xserver.xdotool("getmouselocation")
        times.append((time.perf_counter() - started) * 1000)
    return times


def report(what, times):
    print(f"{what}: median {statistics.median(times):.1f} ms, slowest {max(times):.1f} ms over {len(times)}")


def main():
    shots = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    linux = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "build" / "screenshot"
    with XServer(wm=True) as xserver:
        xserver.set_root_picture(known_picture())
        print("screen 1920x1080, from starting xdotool's click to the file in place")
        report("starting xdotool", xdotool_cost(xserver))
        if linux.is_file():
            with tempfile.TemporaryDirectory() as folder:
                app = App([linux], folder, xserver.env)
                try:
                    report("Linux build", time_shots(MainWindow(xserver, app), folder, shots))
                finally:
                    app.close()
        else:
            print(f"Linux build: not measured ({linux} is not built)")
        with WinePrefix(xserver) as wine, tempfile.TemporaryDirectory() as folder:
            report("Windows build under Wine", time_shots(WineProgram(xserver, wine, folder), folder, shots))
    return 0


if __name__ == "__main__":
    sys.exit(main())
