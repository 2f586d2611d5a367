#!/usr/bin/env python3
"""What a running series costs: the real program on a private Xvfb, its series started from
the menu as a person would, each shot a new file that stays, in a folder on the disk.

For every screen mode it prints, per shot, the CPU of the program and of the X server (all
their threads), the series period and the program's peak memory; then what one picture at
1200x900 costs by `scrot -t 1200x900`, by maim with ImageMagick's convert and by ImageMagick's
import on the same server (those installed), and the ratios.

The series runs as while the person works in another window: the program's window loses
the focus once the series is started, so the name field's cursor does not blink (what the
blinking costs when idle is printed, and is not part of any shot). The cursor rests after
BLINK_TIMEOUT s without input: what the focused window costs then, per second, is printed too
(target under IDLE_TARGET_MS, program and X server together).

Attribution: the counters of every thread of both processes are read once before the first
tick and then HALF_PERIOD after each new file appears, when both sit idle. Each interval
between two readings thus holds exactly one shot, with the label's repaint and whatever the
server does for it, plus the idle time around it (measured apart, printed as "idle", ~0).

The counters are the per-thread run time of /proc/PID/task/TID/schedstat, in nanoseconds:
the time utime+stime are scaled from, which /proc only gives in clock ticks (10 ms here, too
coarse for a shot). The series' totals by utime+stime are printed beside them as a check.

The period is timed from inotify: the monotonic clock when each file is renamed into place,
read by a thread of this script as the event comes (file mtimes are coarse, they are printed
for comparison).

Between two shots the screen changes as --changes says, each kind a series of its own: "none"
(a still screen: a slide, a document), "small" (a 100x80 rectangle somewhere), "whole" (the
whole screen filled anew). The change is made by paintroot (a test program of the build) right
after a shot's reading; the counters are read again once it is done, so what the change itself
costs the X server is counted apart (printed as "change") and never as part of a shot.

--scaling server,program runs each series twice, once with the X server scaling a whole read
itself (RENDER) and once with the program scaling it, instead of once with the program's choice.

Usage: series_bench.py BINARY [--shots N] [--scrot-runs N] [--modes 1920x1080x24,...]
                               [--changes none,small,whole] [--folder DIR] [--scaling auto,server,program]
"""
import argparse
import ctypes
import os
import queue
import random
import select
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from harness import XServer  # noqa: E402
from mainwindow import START, STOP, MainWindow  # noqa: E402

PERIOD = 2.0
HALF_PERIOD = PERIOD / 2
MODES = "1920x1080x24,3840x2160x24,1920x1080x16"
# CPU per shot, median, by mode and by what changes between shots.
TARGET_MS = {("1920x1080x24", "whole"): 3.0, ("1920x1080x24", "none"): 1.2, ("3840x2160x24", "whole"): 5.0}
MEMORY_TARGET_MB = 60
SCROT_RATIO = 30   # a shot at least this many times cheaper than one scrot process
BLINK_TIMEOUT = 10   # seconds without input after which the text cursor stops blinking
IDLE_TARGET_MS = 0.1   # CPU per second of a focused, idle window once the cursor rests
IDLE_SECONDS = 10
MEMORY_FILE_SYSTEMS = {"tmpfs", "ramfs"}
CHANGES = "none,small,whole"
SCALING_VARIABLE = "SCREENSHOT_X11_SCALING"
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


# --- the counters ---

def thread_times(pid):
    """Run time in ns of each thread of pid, by thread id."""
    times = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            times[int(task.name)] = int((task / "schedstat").read_text().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass   # the thread ended while we looked
    return times


def thread_name(pid, tid):
    try:
        return Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip()
    except (FileNotFoundError, ProcessLookupError):
        return str(tid)


def tick_time(pid):
    """utime+stime of the whole process (ended threads included), in ns, at tick resolution."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1_000_000_000 // TICKS_PER_SECOND


def peak_memory_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


class Counter:
    """The CPU one process spends between readings, over all its threads."""

    def __init__(self, pid):
        self.pid = pid
        self.last = thread_times(pid)
        self.names = {tid: thread_name(pid, tid) for tid in self.last}
        self.first_ticks = tick_time(pid)
        self.ended = []   # names of the threads that ended, whose time after their last reading is lost
        self.last_spent = {}   # ns by thread id in the last interval read

    def read(self):
        """ns spent since the last reading."""
        now = thread_times(self.pid)
        for tid in now.keys() - self.names.keys():
            self.names[tid] = thread_name(self.pid, tid)
        self.last_spent = {tid: t - self.last.get(tid, 0) for tid, t in now.items()}
        spent = sum(self.last_spent.values())
        self.ended += [self.names.get(tid, str(tid)) for tid in self.last.keys() - now.keys()]
        self.last = now
        return spent

    def ticks_since_start(self):
        return tick_time(self.pid) - self.first_ticks


# --- the files ---

class Inotify:
    """Names renamed or written into one folder, with the monotonic time they were seen: a
    thread of its own reads the events as they come, so a shot whose save takes long does not
    make the next ones look late."""
    IN_CLOSE_WRITE, IN_MOVED_TO = 0x8, 0x80
    EVENT = struct.Struct("iIII")

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(
                self.fd, os.fsencode(folder), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.files = queue.Queue()
        self.names = set()
        self.stop_read, self.stop_write = os.pipe()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            ready, _, _ = select.select([self.fd, self.stop_read], [], [])
            seen = time.monotonic()
            if self.stop_read in ready:
                return
            data = os.read(self.fd, 65536)
            for offset in self._offsets(data):
                _, _, _, length = self.EVENT.unpack_from(data, offset)
                start = offset + self.EVENT.size
                name = data[start:start + length].rstrip(b"\0").decode()
                # Not the temporary file the save renames, and each name once: the save closes
                # its file after the rename, which reports the name a second time.
                if not name.startswith(".") and name not in self.names:
                    self.names.add(name)
                    self.files.put((name, seen))

    def next_file(self, timeout):
        """(name, seen) of the next visible file to appear, or None on timeout."""
        try:
            return self.files.get(timeout=timeout)
        except queue.Empty:
            return None

    def pending(self):
        return not self.files.empty()

    def _offsets(self, data):
        offset = 0
        while offset < len(data):
            yield offset
            offset += self.EVENT.size + self.EVENT.unpack_from(data, offset)[3]

    def close(self):
        os.write(self.stop_write, b"x")
        self.reader.join()
        for fd in (self.fd, self.stop_read, self.stop_write):
            os.close(fd)


def file_system_of(path):
    """The type of the file system holding path, from the longest mount point above it."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    for line in Path("/proc/self/mountinfo").read_text().splitlines():
        left, right = line.split(" - ", 1)
        mount_point = left.split()[4].replace("\\040", " ")
        inside = path == mount_point or path.startswith(mount_point.rstrip("/") + "/")
        if inside and len(mount_point) >= len(best):
            best, kind = mount_point, right.split()[0]
    return kind


# --- figures ---

def ms(ns):
    return ns / 1e6


def describe(values):
    return f"median {statistics.median(values):7.2f}  worst {max(values):7.2f}"


def mib(kib):
    return f"{kib / 1024:.1f} MiB ({kib * 1024 / 1e6:.1f} MB)"


def verdict(met):
    return "met" if met else "NOT met"


def focus_elsewhere(xserver):
    root = xserver.run("xwininfo", "-root").split("Window id:")[1].split()[0]
    xserver.xdotool("windowfocus", "--sync", root)
    time.sleep(0.5)   # the window repaints as it loses the focus


def report_idle(what, program, server, periods=2):
    program.read(), server.read()
    time.sleep(periods * PERIOD)
    idle = [ms(c.read()) / periods for c in (program, server)]
    print(f"{what}, per {PERIOD * 1000:.0f} ms: program {idle[0]:.3f} ms, X server {idle[1]:.3f} ms")


class ScreenChange:
    """What happens on the screen between two shots, made by paintroot."""

    def __init__(self, kind, xserver, paintroot):
        self.kind, self.xserver, self.paintroot = kind, xserver, paintroot
        self.random = random.Random(1)
        self.count = 0

    def make(self):
        if self.kind == "none":
            return
        self.count += 1
        colour = f"{self.random.randrange(1 << 24):06x}"
        if self.kind == "small":
            x, y = self.random.randrange(self.xserver.width - 100), self.random.randrange(self.xserver.height - 80)
            area = f"{x},{y},100,80"
        else:
            area = f"0,0,{self.xserver.width},{self.xserver.height}"
        self.xserver.run(self.paintroot, f"{area},{colour}")


def report_idle_rested(program, server, last_input):
    """CPU per second of the focused window once its cursor has stopped blinking."""
    time.sleep(max(0, last_input + BLINK_TIMEOUT + 1 - time.monotonic()))
    program.read(), server.read()
    time.sleep(IDLE_SECONDS)
    idle = [ms(c.read()) / IDLE_SECONDS for c in (program, server)]
    print(f"idle, the name field focused, {BLINK_TIMEOUT} s after the last input (the cursor rests), per 1000 ms "
          f"over {IDLE_SECONDS} s: program {idle[0]:.4f} ms, X server {idle[1]:.4f} ms, both {sum(idle):.4f} ms; "
          f"target under {IDLE_TARGET_MS} ms: {verdict(sum(idle) < IDLE_TARGET_MS)}")


def series(xserver, mode, binary, base, shots, change):
    """Per-shot CPU (program + server, ms) of a series of shots on xserver."""
    folder = Path(tempfile.mkdtemp(prefix=f"series-{mode}-", dir=base))
    print(f"== {mode}, screen changes between shots: {change.kind}; {shots} shots from the menu, files in "
          f"{folder} ({file_system_of(folder)})")
    try:
        window = MainWindow.start(xserver, binary, folder)
        shown = time.monotonic()   # the window's focus, its last input
        time.sleep(1)   # start-up's last paints
        program, server = Counter(window.app.pid), Counter(xserver.server_pid)
        report_idle("idle, the name field focused (its cursor blinks)", program, server)
        report_idle_rested(program, server, shown)
        # The series runs while the person works elsewhere: the program's window loses the focus.
        focus_elsewhere(xserver)
        report_idle("idle, the window not focused", program, server)

        watch = Inotify(folder)
        window.choose(START)
        chosen = time.monotonic()
        focus_elsewhere(xserver)
        time.sleep(max(0, chosen + HALF_PERIOD - time.monotonic()))
        program.read(), server.read()
        if watch.pending():
            raise RuntimeError("the first shot came before the counters were first read")
        program_ticks_at_start = program.ticks_since_start()
        server_ticks_at_start = server.ticks_since_start()
        per_shot, seen, names, memory, changes, threads = [], [], [], [], [], []
        for _ in range(shots):
            appeared = watch.next_file(PERIOD * 3)
            if appeared is None:
                raise RuntimeError(f"no file appeared within {PERIOD * 3:.0f} s: {window.app.stderr}")
            name, when = appeared
            names.append(name)
            seen.append(when)
            time.sleep(max(0, when + HALF_PERIOD - time.monotonic()))
            per_shot.append((ms(program.read()), ms(server.read())))
            threads.append(program.last_spent)
            memory.append(peak_memory_kib(window.app.pid))
            change.make()
            changes.append(ms(server.read()))
            program.read()
        program_ticks = program.ticks_since_start() - program_ticks_at_start
        server_ticks = server.ticks_since_start() - server_ticks_at_start
        window.choose(STOP)
        watch.close()
        mtimes = [(folder / n).stat().st_mtime_ns for n in names]
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print_shots(per_shot)
    print_threads(program, threads[1:])
    if change.kind != "none":
        print(f"  change (paintroot's drawing, X server, not counted in any shot): {describe(changes)}")
    median = statistics.median(p + s for p, s in per_shot)
    target = TARGET_MS.get((mode, change.kind))
    if target:
        print(f"  target: median of both at most {target:.1f} ms: {verdict(median <= target)}")
    program_total = sum(p for p, _ in per_shot)
    server_total = sum(s for _, s in per_shot)
    print(f"  check, series totals: program {program_total:.1f} ms (utime+stime {ms(program_ticks):.0f} ms), "
          f"X server {server_total:.1f} ms (utime+stime {ms(server_ticks):.0f} ms)")
    for who, counter in (("program", program), ("X server", server)):
        if counter.ended:
            print(f"  {who}: threads that ended during the series (not counted after their last reading): "
                  + ", ".join(counter.ended))
    print_period(seen, mtimes)
    print(f"peak memory (VmHWM): {mib(memory[0])} after the first shot, {mib(memory[-1])} after shot {len(memory)}; "
          f"target at most {MEMORY_TARGET_MB} MB: {verdict(memory[-1] * 1024 <= MEMORY_TARGET_MB * 1e6)}")
    return [p + s for p, s in per_shot]


def print_shots(per_shot):
    """per_shot: (program, server) ms of each shot."""
    print(f"CPU per shot, ms ({len(per_shot)} shots; the first also sets up what the others reuse):")
    for label, values in (("program", [p for p, _ in per_shot]), ("X server", [s for _, s in per_shot]),
                          ("both", [p + s for p, s in per_shot])):
        print(f"  {label:9} {describe(values)}  first {values[0]:6.2f}  worst after it {max(values[1:]):6.2f}"
              "  all: " + " ".join(f"{v:.1f}" for v in values))


def print_threads(counter, threads):
    """The program's CPU per shot by thread (medians over the shots after the first)."""
    if not threads:
        return
    medians = []
    for tid in sorted({tid for spent in threads for tid in spent}):
        median = statistics.median(ms(spent.get(tid, 0)) for spent in threads)
        name = "main thread" if tid == counter.pid else counter.names.get(tid, str(tid))
        medians.append(f"{name} {median:.2f}")
    print("  program by thread, median ms after the first shot: " + ", ".join(medians))


def print_period(seen, mtimes):
    """Periods between the files' arrivals. The first shot also sets up what the others
    reuse, so its file lands late: drift is counted from the second."""
    if len(seen) < 3:
        return
    periods = [1000 * (b - a) for a, b in zip(seen, seen[1:])]
    warm = periods[1:]
    drift = [1000 * (t - seen[1]) - 1000 * PERIOD * i for i, t in enumerate(seen[1:])]
    half = len(drift) // 2
    print(f"period (inotify, monotonic clock): first {periods[0]:.2f} ms, then median {statistics.median(warm):.2f}, "
          f"min {min(warm):.2f}, max {max(warm):.2f}; drift from shot 2: {drift[half]:+.2f} ms at shot {half + 2}, "
          f"{drift[-1]:+.2f} ms at shot {len(seen)}")
    by_mtime = [(b - a) / 1e6 for a, b in zip(mtimes[1:], mtimes[2:])]
    print(f"period (file mtimes, coarse), from shot 2: min {min(by_mtime):.2f} ms, max {max(by_mtime):.2f} ms")


# One picture of the screen at 1200x900 by other programs, run as a person would from a shell:
# scrot's own thumbnail (BMP, as the program writes); maim's picture scaled by ImageMagick's convert; ImageMagick's import.
# Each is skipped where not installed. -sample and the point filter are ImageMagick's
# nearest-neighbour scaling (import knows only the second).
PEERS = {
    "scrot": ("scrot", "scrot -t 1200x900 {out}.bmp"),
    "maim": ("maim", "maim -f png | convert png:- -sample '1200x900!' bmp3:{out}.bmp"),
    "import": ("import", "import -window root -filter point -resize '1200x900!' bmp3:{out}.bmp"),
}


def peer(xserver, base, runs, command):
    """Per run: the command's CPU (its rusage; a pipeline's shell holds the processes it waited
    for) plus the server's meanwhile."""
    folder = Path(tempfile.mkdtemp(prefix="series-peer-", dir=base))
    server = Counter(xserver.server_pid)
    costs = []
    try:
        for run in range(runs):
            time.sleep(0.3)
            server.read()
            line = command.format(out=folder / str(run))
            argv = ["sh", "-c", line] if "|" in line else shlex.split(line)
            process = subprocess.Popen(argv, env=xserver.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            if process.returncode != 0:
                raise RuntimeError(f"{command} failed ({process.returncode}): {process.stderr.read().decode()}")
            time.sleep(0.3)   # the server tidies up after the client goes
            costs.append((1000 * (usage.ru_utime + usage.ru_stime), ms(server.read()), usage.ru_maxrss))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return costs


def peer_figures(xserver, mode, base, runs, shot_median):
    for name, (program, command) in PEERS.items():
        if not shutil.which(program):
            print(f"{name}: not installed, skipped")
            continue
        costs = peer(xserver, base, runs, command)
        both = [p + s for p, s, _ in costs]
        print(f"{name} ({command.format(out='FILE')}) on {mode}, {runs} runs, ms: "
              f"process {describe([p for p, _, _ in costs])}, X server {describe([s for _, s, _ in costs])}, "
              f"both {describe(both)}; peak memory {mib(max(m for _, _, m in costs))}")
        ratio = statistics.median(both) / shot_median
        target = f"; target at least {SCROT_RATIO}: {verdict(ratio >= SCROT_RATIO)}" if name == "scrot" else ""
        print(f"a shot in the series is {ratio:.1f} times cheaper than {name} (medians, X server included){target}")


def disk_folder(requested):
    folder = Path(requested or "/var/tmp")
    kind = file_system_of(folder)
    if kind in MEMORY_FILE_SYSTEMS:
        sys.exit(f"{folder} is on {kind}, in memory: give a folder on the disk with --folder")
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", type=Path)
    parser.add_argument("--shots", type=int, default=20)
    parser.add_argument("--scrot-runs", type=int, default=10, help="runs of each other program (scrot, maim, import)")
    parser.add_argument("--modes", default=MODES)
    parser.add_argument("--changes", default=CHANGES, help="what changes between shots: none, small, whole")
    parser.add_argument("--folder", help="where the shots go (default /var/tmp); not tmpfs")
    parser.add_argument("--scaling", default="auto",
                        help="who scales a whole read on X11, each a series of its own: auto (the program's "
                             "choice), server (RENDER), program")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    base = disk_folder(args.folder)
    paintroot = args.binary.resolve().parent / "tests" / "paintroot"
    for mode in args.modes.split(","):
        width, height, depth = (int(v) for v in mode.split("x"))
        for kind in args.changes.split(","):
            for scaling in args.scaling.split(","):
                # The program reads it from the environment the X server's harness hands on.
                if scaling == "auto":
                    os.environ.pop(SCALING_VARIABLE, None)
                else:
                    print(f"== who scales a whole read: {scaling} ({SCALING_VARIABLE}={scaling})")
                    os.environ[SCALING_VARIABLE] = scaling
                with XServer(width, height, depth) as xserver:
                    both = series(xserver, mode, args.binary.resolve(), base, args.shots,
                                  ScreenChange(kind, xserver, paintroot))
                    peer_figures(xserver, mode, base, args.scrot_runs, statistics.median(both))


if __name__ == "__main__":
    main()
