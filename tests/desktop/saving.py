"""Helpers for the tests of what a shot does to the files around it: the program run as an
ordinary user, folders that user may reach, and knowing when a save has finished."""
import os
import shutil
import tempfile
import time
from pathlib import Path

import pytest
from PIL import Image

from mainwindow import wait_until

NOBODY = 65534
SHOT_SIZE = 1200 * 900 * 3 + 54     # a 24-bit shot as BMP


def is_root():
    return os.geteuid() == 0


class OrdinaryUser:
    """Runs the program as nobody when the tests run as root, else as the user running them.
    The folder it gives is reachable by that user (pytest's own folders are not)."""

    def __init__(self, binary):
        self.folder = Path(tempfile.mkdtemp(prefix="saving-"))
        os.chmod(self.folder, 0o755)
        # A copy the user may run, wherever the build tree lies.
        self.binary = self.folder / "screenshot"
        shutil.copy(binary, self.binary)
        os.chmod(self.binary, 0o755)
        self.home = self.make_folder("home")

    def argv(self):
        if not is_root():
            return [self.binary]
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                self.binary]

    def env(self):
        env = {"HOME": str(self.home), "XDG_RUNTIME_DIR": str(self.home)}
        lsan = self._readable_lsan_options()
        if lsan:
            env["LSAN_OPTIONS"] = lsan
        return env

    def _readable_lsan_options(self):
        """The sanitizer build's leak suppressions, copied where the user can read them."""
        options = os.environ.get("LSAN_OPTIONS", "").split(":")
        for i, option in enumerate(options):
            if option.startswith("suppressions="):
                copy = self.folder / "lsan.supp"
                shutil.copy(option.partition("=")[2], copy)
                os.chmod(copy, 0o644)
                options[i] = f"suppressions={copy}"
                return ":".join(options)
        return None

    def make_folder(self, name, mode=0o755):
        path = self.folder / name
        path.mkdir()
        self.give(path)
        os.chmod(path, mode)
        return path

    def give(self, path):
        """Makes path the user's own."""
        if is_root():
            os.lchown(path, NOBODY, NOBODY)

    def cleanup(self):
        for root, dirs, _ in os.walk(self.folder):
            for d in dirs:
                p = Path(root) / d
                if not p.is_symlink():
                    os.chmod(p, 0o755)
        shutil.rmtree(self.folder, ignore_errors=True)


def open_paths(pid):
    """What a process holds open, as paths."""
    paths = set()
    fd_dir = Path(f"/proc/{pid}/fd")
    for fd in os.listdir(fd_dir):
        try:
            paths.add(os.readlink(fd_dir / fd))
        except OSError:
            pass
    return paths


def wait_saved(app, path, timeout=10):
    """Waits until path exists and the program holds nothing open in its folder: the save,
    a rename or an in-place write, is over."""
    path = Path(path)
    folder = str(path.parent.resolve())
    deadline = time.monotonic() + timeout
    while True:
        if path.exists() and app.returncode is None:
            held = [p for p in open_paths(app.pid) if p == folder or p.startswith(folder + "/")]
            if not held:
                return
        if time.monotonic() > deadline:
            raise AssertionError(f"the save of {path} did not finish")
        time.sleep(0.01)


def is_whole_shot(path):
    """A 1200x900 BMP of the right length that Pillow reads to its end."""
    path = Path(path)
    if path.stat().st_size != SHOT_SIZE:
        return False
    with Image.open(path) as picture:
        if picture.format != "BMP" or picture.size != (1200, 900):
            return False
        picture.load()
    return True


def temporary_files(folder):
    return sorted(p.name for p in Path(folder).iterdir() if p.name.startswith(".shot-"))


def attach_slowing_syscalls(desktop, pid, syscalls, seconds, when="exit"):
    """strace holds each of the program's calls to syscalls for that long, before the call
    (when="enter") or after it, before it returns."""
    delay = int(seconds * 1_000_000)
    inject = ",".join(syscalls)
    # -f: the saves are made on a thread of their own, started later.
    tracer = desktop.start(["strace", "-f", "-qq", "-o", "/dev/null", "-p", pid,
                            "-e", f"trace={inject}", "-e", f"inject={inject}:delay_{when}={delay}"],
                           "/")
    # strace says nothing once attached with -qq; the tracer shows in the program's status.
    wait_until(lambda: _tracer_of(pid) == tracer.pid or tracer.returncode is not None, 10,
               what="strace to attach")
    if tracer.returncode is not None:
        pytest.skip(f"strace cannot trace here: {tracer.stderr.strip()}")
    return tracer


def _tracer_of(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("TracerPid:"):
            return int(line.split()[1])
    return 0
