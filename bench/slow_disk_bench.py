#!/usr/bin/env python3
"""How the program behaves on a slow disk: a FUSE file system of the tests' own
(tests/desktop/apps/slowfs.c: about 1 MB/s, a second per flush, so a save of a 1200x900
24-bit shot takes about 4 s). The program runs on an Xvfb of 1920x1080x24 with its folder on
that disk, and a probe pings its window every 10 ms (_NET_WM_PING, answered by the program's
event loop) to see how long it keeps a person waiting.

Prints, per program given (the built one, and with --before another build to compare):
- single shots: for each of --shots clicks, each once the previous save is over, the window's
  longest wait while that shot was taken and saved, then the worst and the median of those;
- a series (the standard 2 s period) of --series-seconds: the shots written, the period
  between the files' completions, the window's longest wait between Start and Stop.

Usage: bench/slow_disk_bench.py BUILD_DIR [--before OTHER_SCREENSHOT] [--shots N]
       [--series-seconds S]   (needs root or fusermount3, and /dev/fuse)
"""
import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from harness import XServer  # noqa: E402
from mainwindow import START, STOP, MainWindow, wait_until  # noqa: E402
from saving import temporary_files, wait_saved  # noqa: E402
from slowdisk import Ping, SlowDisk, SlowDiskUnavailable  # noqa: E402

SAVE_TIMEOUT = 30


def shots(disk):
    return sorted((p for p in disk.backing.iterdir() if not p.name.startswith(".shot-")),
                  key=lambda p: p.stat().st_mtime)


def single_shots(desktop, build, binary, count):
    with tempfile.TemporaryDirectory() as where:
        disk = SlowDisk(build, where)
        try:
            window = MainWindow.start(desktop, binary, disk.mount)
            waits = []
            for number in range(1, count + 1):
                # The probe runs a little past the save: the window answers late if it is held.
                ping = Ping(desktop, build, window.wid, 7)
                started = time.monotonic()
                window.shoot()
                wait_saved(window.app, disk.mount / f"{number}.jpg", timeout=SAVE_TIMEOUT)
                saved = time.monotonic() - started
                answers = ping.result()
                waits.append(answers["longest"])
                print(f"  shot {number}: saved after {saved:.1f} s; window's longest wait "
                      f"{answers['longest']:.1f} ms (median {answers['median']:.1f} ms, "
                      f"{answers['pings']} pings, {answers['unanswered']} unanswered)")
            print(f"  single shots: longest wait per shot: worst {max(waits):.1f} ms, "
                  f"median {statistics.median(waits):.1f} ms")
            window.app.terminate()
            window.app.wait(SAVE_TIMEOUT)
        finally:
            disk.close()


def series(desktop, build, binary, seconds):
    with tempfile.TemporaryDirectory() as where:
        disk = SlowDisk(build, where)
        try:
            window = MainWindow.start(desktop, binary, disk.mount)
            window.choose(START)
            started = time.monotonic()
            # Between the menu's commands: a menu opening costs the window its own milliseconds.
            ping = Ping(desktop, build, window.wid, seconds - 1)
            time.sleep(seconds)
            window.choose(STOP)
            stopped = time.monotonic() - started
            answers = ping.result()
            wait_until(lambda: not temporary_files(disk.backing), SAVE_TIMEOUT * 3,
                       what="the series' saves to end")
            files = shots(disk)
            finished = [p.stat().st_mtime for p in files]
            gaps = [b - a for a, b in zip(finished, finished[1:])]
            period = f"{statistics.median(gaps):.2f} s" if gaps else "n/a"
            print(f"  series of {seconds} s (ticks every 2 s; Stop chosen {stopped:.1f} s after "
                  f"Start, {int(stopped // 2)} ticks due): {len(files)} shots written, period "
                  f"between files {period}; "
                  f"window's longest wait {answers['longest']:.1f} ms, "
                  f"{answers['unanswered']} pings unanswered")
            window.app.terminate()
            window.app.wait(SAVE_TIMEOUT * 3)
        finally:
            disk.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--before", type=Path, help="another build's screenshot to compare")
    parser.add_argument("--shots", type=int, default=3)
    parser.add_argument("--series-seconds", type=int, default=20)
    args = parser.parse_args()
    programs = [("this build", args.build / "screenshot")]
    if args.before:
        programs.insert(0, ("before", args.before))
    with XServer(1920, 1080, 24, wm=True) as desktop:
        for label, binary in programs:
            print(f"{label}: {binary}")
            try:
                single_shots(desktop, args.build, binary.resolve(), args.shots)
                series(desktop, args.build, binary.resolve(), args.series_seconds)
            except SlowDiskUnavailable as why:
                print(f"  skipped: {why}")
                return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
