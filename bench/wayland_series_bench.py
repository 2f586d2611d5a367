#!/usr/bin/env python3
"""What a running series costs on a wlroots desktop: the real program on a private headless
sway (pixman, one output), its series started from the menu as a person would, each shot a new
file in a folder on the disk; beside it, grim taking the same screen.

It prints, per shot, the CPU of the program and of the compositor (every thread, from
/proc/PID/task/TID/schedstat, as series_bench.py reads them), for three kinds of screen between
two shots: still ("none"), a 100x80 rectangle painted somewhere ("small") and the whole output
painted anew ("whole"). The painting is done by a window of the build's own
(tests/desktop/apps/paintpicture) that fills the output behind the program's window.

Headless sway wakes at its output's refresh rate whatever happens (about 60 times a second),
which costs it CPU with no client at all. So the compositor's counter is read in the quiet
time right before each shot's tick, which gives its idle rate of the moment, then right after
the shot's file and once the change after it is shown; the idle rate over those two windows
is taken off, and so is what each kind of change costs it without the program (measured
before the program starts, printed as "change"), so that what the program's requests
cause the compositor (its copies, the frames they ask for) is counted in the shot. The raw
reading is printed beside.
Then grim, one process per picture (PNG, its default, and PPM), its CPU with the compositor's
meanwhile, and the program's peak memory.

Usage: wayland_series_bench.py BUILD_DIR [--shots N] [--grim-runs N] [--changes none,small,whole]
                                         [--folder DIR]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from mainwindow import START, STOP, MainWindow  # noqa: E402
from pictures import noise  # noqa: E402
from series_bench import (PERIOD, HALF_PERIOD, Counter, Inotify, describe, disk_folder, mib, ms,  # noqa: E402
                          peak_memory_kib, verdict)
from wayland_harness import Sway, wait_for  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
TARGET_MS = 10.0   # a shot, compositor included, at 1920x1080
MEMORY_TARGET_MB = 60
SHOWN_WAIT = 0.4   # s for a painted change to reach the screen before its cost is read
QUIET_MARGIN = 0.25   # s from the compositor's counter to the shot's tick, and from the file to it


class Painter:
    """The window behind the program's that the changes are painted into."""

    def __init__(self, sway, build):
        self.picture = noise((WIDTH, HEIGHT), 21)
        self.app = sway.start([sway.program(build / "tests" / "paintpicture"), sway.save_picture(self.picture)],
                              stdin=subprocess.PIPE)
        self.random = random.Random(1)
        self.sway = sway

        def shown():
            return sway.screenshot("HEADLESS-1").getpixel((WIDTH - 1, HEIGHT - 1)) == \
                self.picture.getpixel((WIDTH - 1, HEIGHT - 1))
        wait_for("the painter's window", shown, timeout=30)

    def focus(self):
        """The painter's window takes the focus: the program's cursor stops blinking."""
        self.sway.swaymsg(f"[pid={self.app.pid}]", "focus")
        time.sleep(0.3)   # the program's window repaints as it loses the focus

    def paint(self, kind):
        if kind == "none":
            return
        colour = self.random.randrange(1 << 24)
        if kind == "small":
            x, y = self.random.randrange(WIDTH - 100), self.random.randrange(HEIGHT - 80)
            area = (x, y, 100, 80)
        else:
            area = (0, 0, WIDTH, HEIGHT)
        self.app.process.stdin.write(("%d %d %d %d %06x\n" % (*area, colour)).encode())
        self.app.process.stdin.flush()


def series(window, folder, program, compositor, painter, kind, shots, change_alone):
    """Per shot: the program's CPU over one period, and the compositor's over the shot and over
    the change after it, less what the change costs it without the program and less its idle
    rate, read in the quiet time right before the shot."""
    print(f"== screen changes between shots: {kind}; {shots} shots of a series from the menu")
    watch = Inotify(folder)
    window.choose(START)
    chosen = time.monotonic()
    painter.focus()
    next_tick = chosen + PERIOD
    time.sleep(HALF_PERIOD)
    program.read(), compositor.read()
    quiet_from = time.monotonic()
    per_shot, raw, rates, memory = [], [], [], []
    try:
        for _ in range(shots):
            time.sleep(max(0, next_tick - QUIET_MARGIN - time.monotonic()))
            shot_from = time.monotonic()
            rate = ms(compositor.read()) / (shot_from - quiet_from)
            appeared = watch.next_file(PERIOD * 3)
            if appeared is None:
                raise RuntimeError(f"no file appeared within {PERIOD * 3:.0f} s: {window.app.stderr}")
            _, when = appeared
            time.sleep(max(0, when + QUIET_MARGIN - time.monotonic()))
            in_shot = ms(compositor.read())
            changed_from = time.monotonic()
            memory.append(peak_memory_kib(window.app.pid))
            painter.paint(kind)
            time.sleep(SHOWN_WAIT)
            in_change = ms(compositor.read())
            quiet_from = time.monotonic()
            raw.append(in_shot + in_change)
            rates.append(rate)
            per_shot.append((ms(program.read()), in_shot + in_change - rate * (quiet_from - shot_from) - change_alone))
            # The file comes some ms after its tick, well within the margin.
            next_tick = when + PERIOD
    finally:
        window.choose(STOP)
        watch.close()
    # The first shot of a series reads the whole screen: the figures are of the ones after it.
    warm = per_shot[1:]
    for label, values in (("program", [p for p, _ in warm]), ("compositor", [c for _, c in warm]),
                          ("both", [p + c for p, c in warm])):
        print(f"  {label:10} {describe(values)}  all: " + " ".join(f"{v:.1f}" for v in values))
    print(f"  compositor as read over the shot and the change, idle included: {describe(raw[1:])}; "
          f"its idle before each shot, ms/s: {describe(rates[1:])}")
    print(f"  first shot of the series: program {per_shot[0][0]:.2f}, compositor {per_shot[0][1]:.2f}")
    median = statistics.median(p + c for p, c in warm)
    print(f"  target: median of both at most {TARGET_MS:.0f} ms: {verdict(median <= TARGET_MS)}")
    return median, memory[-1]


def idle_rate(compositor, seconds=4):
    """The compositor's CPU per second with nothing happening (ms/s): headless sway wakes at
    its outputs' refresh rate whatever its clients do."""
    compositor.read()
    started = time.monotonic()
    time.sleep(seconds)
    return ms(compositor.read()) / (time.monotonic() - started)


def change_costs(compositor, painter, kinds, rate, runs=8):
    """What each kind of change costs the compositor alone, before the program runs (ms)."""
    costs = {}
    for kind in kinds:
        values = []
        for _ in range(runs):
            compositor.read()
            started = time.monotonic()
            painter.paint(kind)
            time.sleep(SHOWN_WAIT)
            values.append(ms(compositor.read()) - rate * (time.monotonic() - started))
        costs[kind] = statistics.median(values)
        if kind != "none":
            print(f"change {kind} (the painter's window), compositor less idle, not counted in any shot: "
                  f"{describe(values)}")
    return costs


def idle(program, compositor, what):
    time.sleep(0.5)
    program.read(), compositor.read()
    time.sleep(PERIOD)
    print(f"{what}, per {PERIOD * 1000:.0f} ms: program {ms(program.read()):.3f} ms, "
          f"compositor {ms(compositor.read()):.3f} ms")


def grim(sway, compositor, runs, kind, folder, rate):
    """grim's CPU per picture (rusage), and the compositor's meanwhile less its idle rate."""
    costs = []
    for run in range(runs):
        time.sleep(0.3)
        compositor.read()
        started = time.monotonic()
        out = folder / f"grim-{run}.{kind}"
        process = subprocess.Popen(sway.as_user(["grim", "-t", kind, "-o", "HEADLESS-1", out]), env=sway.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError(f"grim failed: {process.stderr.read().decode()}")
        time.sleep(0.1)
        spent = ms(compositor.read()) - rate * (time.monotonic() - started)
        costs.append((1000 * (usage.ru_utime + usage.ru_stime), spent))
        out.unlink()
    both = [g + c for g, c in costs]
    print(f"grim -t {kind}, {runs} runs, ms: process {describe([g for g, _ in costs])}, "
          f"compositor {describe([c for _, c in costs])}, both {describe(both)}")
    return statistics.median(both)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--shots", type=int, default=15)
    parser.add_argument("--grim-runs", type=int, default=15)
    parser.add_argument("--changes", default="none,small,whole")
    parser.add_argument("--folder")
    parser.add_argument("--binary", type=Path, help="the program to run (default: BUILD/screenshot)")
    args = parser.parse_args()
    binary = args.binary or args.build / "screenshot"
    base = disk_folder(args.folder)
    with Sway(width=WIDTH, height=HEIGHT) as sway:
        folder = Path(tempfile.mkdtemp(prefix="wayland-series-", dir=base))
        try:
            os.chown(folder, sway.uid, sway.gid)
            painter = Painter(sway, args.build)
            compositor = Counter(sway.compositor_pid)
            kinds = args.changes.split(",")
            rate = idle_rate(compositor)
            print(f"headless sway {WIDTH}x{HEIGHT} (pixman), {binary}; files in {folder}")
            print(f"compositor idle, before the program starts: {rate:.3f} ms per second")
            alone = change_costs(compositor, painter, kinds, rate)
            app = sway.start([sway.program(binary)], cwd=folder)
            window = MainWindow(sway.native(), app, timeout=30)
            time.sleep(1)   # start-up's last paints
            program = Counter(app.pid)
            idle(program, compositor, "idle, the program's window focused (its cursor blinks)")
            # The series runs while the person works in another window, as on X11.
            painter.focus()
            idle(program, compositor, "idle, the painter's window focused")
            # The idle rate the series runs in: the program's window there, unfocused.
            rate = idle_rate(compositor)
            print(f"compositor idle, the program's window there and idle: {rate:.3f} ms per second "
                  "(taken off grim's figures)")
            medians = {}
            memory = 0
            for kind in kinds:
                medians[kind], memory = series(window, folder, program, compositor, painter, kind, args.shots,
                                               alone[kind])
            print(f"peak memory (VmHWM): {mib(memory)}; target at most {MEMORY_TARGET_MB} MB: "
                  f"{verdict(memory * 1024 <= MEMORY_TARGET_MB * 1e6)}")
            for kind in ("png", "ppm"):
                cost = grim(sway, compositor, args.grim_runs, kind, folder, rate)
                print("a shot is " + ", ".join(f"{cost / m:.1f} times cheaper ({k})" for k, m in medians.items())
                      + f" than grim -t {kind} (medians, compositor included)")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
