#!/usr/bin/env python3
"""Where a running series spends its time: the real program on a private Xvfb, its series
started from the menu, profiled over a few warm shots (the first, which sets up what the
others reuse, is left out).

  --tool perf       samples the program and the X server on the cpu-clock timer (works
                    where the hardware counters are not available), kernel included; prints
                    the flat profile by thread, library and function, and the kernel's
                    time by the system call (or page fault) that led into it.
  --tool callgrind  runs the program under callgrind, instrumented only over those shots;
                    counts the program's own instructions (user space only, no X server),
                    with the call tree; prints callgrind_annotate's inclusive view.

--changes none|small|whole: what changes on the screen after each shot (see series_bench.py);
the X server's part of the change (paintroot's drawing) is in the perf profile too, under its
own symbols (pixman's fills).

Usage: profile_series.py BINARY [--tool perf|callgrind] [--shots N] [--mode WxHxD]
                         [--changes none|small|whole] [--out DIR]
"""
import argparse
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from series_bench import PERIOD, Inotify, ScreenChange, disk_folder, focus_elsewhere  # noqa: E402
from harness import XServer  # noqa: E402
from mainwindow import START, STOP, MainWindow  # noqa: E402

SAMPLES_PER_SECOND = 10000


def wait_files(watch, count, app, timeout, change=None):
    for _ in range(count):
        if watch.next_file(timeout) is None:
            raise RuntimeError(f"no file appeared within {timeout:.0f} s: {app.stderr}")
        if change:
            change.make()


def started_series(xserver, argv, folder, start_timeout):
    """The main window, its series running and its first shot taken."""
    window = MainWindow(xserver, xserver.start(argv, folder), timeout=start_timeout)
    watch = Inotify(folder)
    window.choose(START)
    focus_elsewhere(xserver)
    wait_files(watch, 1, window.app, PERIOD * 5)
    time.sleep(PERIOD / 2)
    return window, watch


def perf_profile(xserver, binary, folder, shots, out, change):
    window, watch = started_series(xserver, [binary], folder, 10)
    data = out / "perf.data"
    pids = f"{window.app.pid},{xserver.server_pid}"
    recorder = subprocess.Popen(["perf", "record", "-q", "-g", "-e", "cpu-clock", "-F", str(SAMPLES_PER_SECOND),
                                 "-o", data, "-p", pids], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(0.2)
    wait_files(watch, shots, window.app, PERIOD * 3, change)
    time.sleep(PERIOD / 2)   # the last shot's repaint
    recorder.send_signal(signal.SIGINT)
    _, errors = recorder.communicate(timeout=60)
    if not data.exists() or data.stat().st_size == 0:   # its exit status after SIGINT varies
        raise RuntimeError(f"perf record failed ({recorder.returncode}): {errors.decode()}")
    window.choose(STOP)
    report = ["perf", "report", "-i", data, "--stdio", "--no-children", "--percent-limit", "0.3", "-g", "none"]
    for sort in ("comm", "comm,dso", "comm,dso,sym"):
        text = subprocess.run(report + ["--sort", sort], capture_output=True, text=True, check=True).stdout
        print("\n".join(line for line in text.splitlines() if line.strip() and
                        (not line.startswith("#") or line.startswith(("# Samples", "# Overhead")))))
    print_kernel_time(data, shots)
    # The cpu-clock event counts nanoseconds.
    count = re.search(r"Event count \(approx.\): (\d+)", text)
    if count:
        print(f"\nsampled CPU, program and X server: {int(count[1]) / 1e6 / shots:.2f} ms per shot")
    print(f"perf data in {data}")


def kernel_entries(data):
    """(thread name, way into the kernel) of each sample taken in the kernel: the system call
    by the user-space function that made it, or the function whose page fault it serves."""
    script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,ip,sym,dso"], capture_output=True,
                            text=True, check=True).stdout
    for sample in script.split("\n\n"):
        lines = [line.strip() for line in sample.strip().splitlines()]
        if len(lines) < 2 or "[kernel.kallsyms]" not in lines[1]:
            continue
        frames = [line.split(None, 1)[1] if " " in line else line for line in lines[1:]]
        kernel = [f for f in frames if f.endswith("([kernel.kallsyms])")]
        user = next((f.rsplit(" (", 1)[0] for f in frames if not f.endswith("([kernel.kallsyms])")), "?")
        if any(f.startswith("asm_exc_page_fault") for f in kernel):
            way = f"page fault in {user}"
        elif any(f.startswith("entry_SYSCALL") for f in kernel):
            way = f"system call {user}"
        else:
            way = "interrupts and the rest"
        yield lines[0], way


def print_kernel_time(data, shots):
    """The kernel's share by the way in, as ms per shot."""
    period_ns = 1e9 / SAMPLES_PER_SECOND
    counts = {}
    for entry in kernel_entries(data):
        counts[entry] = counts.get(entry, 0) + 1
    print("\ntime in the kernel, ms per shot, by thread and way in:")
    for (thread, way), count in sorted(counts.items(), key=lambda item: -item[1]):
        if count * period_ns / 1e6 / shots >= 0.02:
            print(f"  {count * period_ns / 1e6 / shots:6.2f}  {thread:15} {way}")


def callgrind_profile(xserver, binary, folder, shots, out, change):
    argv = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={out}/callgrind.out",
            binary]
    window, watch = started_series(xserver, argv, folder, 120)
    control = ["callgrind_control"]
    pid = str(window.app.pid)
    subprocess.run(control + ["--instr=on", pid], check=True, capture_output=True, timeout=60)
    wait_files(watch, shots, window.app, PERIOD * 3, change)
    time.sleep(PERIOD / 2)
    subprocess.run(control + ["--dump", pid], check=True, capture_output=True, timeout=60)
    subprocess.run(control + ["--instr=off", pid], check=True, capture_output=True, timeout=60)
    window.choose(STOP)
    dumps = sorted(out.glob("callgrind.out*"), key=lambda p: p.stat().st_mtime)
    if not dumps:
        raise RuntimeError("callgrind wrote no profile")
    for inclusive in ("yes", "no"):
        result = subprocess.run(["callgrind_annotate", f"--inclusive={inclusive}", "--threshold=98", dumps[-1]],
                                capture_output=True, text=True, check=True)
        print(result.stdout)
    print(f"callgrind profile in {dumps[-1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", type=Path)
    parser.add_argument("--tool", choices=("perf", "callgrind"), default="perf")
    parser.add_argument("--shots", type=int, default=10)
    parser.add_argument("--mode", default="1920x1080x24")
    parser.add_argument("--changes", default="none", choices=("none", "small", "whole"))
    parser.add_argument("--folder", help="where the shots go (default /var/tmp); not tmpfs")
    parser.add_argument("--out", type=Path, help="where the profile is kept (default: a new folder in /tmp)")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    out = (args.out or Path(tempfile.mkdtemp(prefix=f"profile-{args.tool}-"))).resolve()
    out.mkdir(parents=True, exist_ok=True)
    width, height, depth = (int(v) for v in args.mode.split("x"))
    print(f"== {args.tool}: {args.shots} warm shots of a series at {args.mode}, screen changes: {args.changes}")
    paintroot = args.binary.resolve().parent / "tests" / "paintroot"
    with tempfile.TemporaryDirectory(prefix="profile-shots-", dir=disk_folder(args.folder)) as folder:
        with XServer(width, height, depth) as xserver:
            profile = perf_profile if args.tool == "perf" else callgrind_profile
            change = ScreenChange(args.changes, xserver, paintroot)
            profile(xserver, str(args.binary.resolve()), folder, args.shots, out, change)


if __name__ == "__main__":
    main()
