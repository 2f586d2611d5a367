"""A private headless sway per test, run as an ordinary user, and the ways a person drives it.

sway refuses to run as root. Run as root (as CI does), the session belongs to a dedicated
unprivileged user, made on first use; the programs it runs are copied into the session's own
folder, as the build tree may lie where that user cannot reach (under /root, say).

Every process is started here and stopped here by its own pid: other compositors on this
machine belong to other people.

Run as a script, it starts a session and runs one command in it:
    python3 wayland_harness.py [--scale S] [--transform T] -- COMMAND...
"""
import argparse
import fcntl
import grp
import io
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageChops

START_TIMEOUT = 20
COMMAND_TIMEOUT = 30
TEST_USER = "screenshot-wayland"
# Sanitizer settings pass into the session; a suppression file is copied in with them.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


def _stop(process, timeout=5):
    """Terminates one process we started, then kills it if it lingers."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def session_user():
    """(uid, gid) the session runs as: ourselves, or, as root, the dedicated test user."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    # Tests run in parallel: one of them makes the user, the others wait for it.
    with open("/tmp/.screenshot-wayland-user.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            entry = pwd.getpwnam(TEST_USER)
        except KeyError:
            subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                            "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                            TEST_USER], check=True, capture_output=True, timeout=COMMAND_TIMEOUT)
            entry = pwd.getpwnam(TEST_USER)
    return entry.pw_uid, entry.pw_gid


class App:
    """A program started in the session; its output goes to files so it never blocks."""

    def __init__(self, argv, cwd, env, user, stdin=subprocess.DEVNULL):
        self._dir = tempfile.TemporaryDirectory(prefix="wlapp-")
        self.stdout_path = Path(self._dir.name) / "stdout"
        self.stderr_path = Path(self._dir.name) / "stderr"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(list(map(str, argv)), cwd=cwd, env=env, stdin=stdin,
                                            stdout=out, stderr=err, **user)

    @property
    def pid(self):
        return self.process.pid

    @property
    def returncode(self):
        return self.process.poll()

    @property
    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    @property
    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def wait(self, timeout=10):
        return self.process.wait(timeout)

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
        _stop(self.process)
        self._dir.cleanup()


class Sway:
    """sway on the headless back end with pixman, Xwayland off, a session bus of its own.

    outputs: how many headless outputs it starts with (HEADLESS-1, ...), each width x height,
    side by side from the layout's origin.
    """

    def __init__(self, outputs=1, width=1920, height=1080, xwayland=False):
        self.outputs, self.width, self.height = outputs, width, height
        self.xwayland = xwayland
        self.env = None
        self.dir = None
        self._bus = None
        self._sway = None
        self._backgrounds = {}
        self._apps = []

    # --- lifetime ---

    def __enter__(self):
        try:
            self._prepare()
            self._start_bus()
            self._start_sway()
        except BaseException:
            self._shutdown()
            raise
        return self

    def __exit__(self, *exc):
        self._shutdown()
        return False

    def _prepare(self):
        self.uid, self.gid = session_user()
        self._user = {} if self.uid == os.getuid() else {
            "user": self.uid, "group": self.gid, "extra_groups": []}
        # /tmp, whatever TMPDIR says: the user must reach it, and socket paths stay short.
        self.dir = Path(tempfile.mkdtemp(prefix="sway-", dir="/tmp"))
        os.chmod(self.dir, 0o755)
        self.runtime = self._own_dir("runtime", 0o700)
        self.home = self._own_dir("home", 0o700)
        self.work = self._own_dir("work", 0o755)
        self.bin = self._own_dir("bin", 0o755)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": str(self.home),
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "sway",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.runtime}/bus",
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_HEADLESS_OUTPUTS": str(self.outputs),
            "WLR_LIBINPUT_NO_DEVICES": "1",
        }
        self._pass_sanitizer_settings()

    def _own_dir(self, name, mode):
        path = self.dir / name
        path.mkdir(mode=mode)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid)
        return path

    def _pass_sanitizer_settings(self):
        for name in SANITIZER_VARIABLES:
            value = os.environ.get(name)
            if not value:
                continue
            options = []
            for option in value.split(":"):
                key, _, path = option.partition("=")
                if key == "suppressions" and path:
                    copy = self.dir / f"{name.lower()}.supp"
                    shutil.copyfile(path, copy)
                    os.chmod(copy, 0o644)
                    option = f"suppressions={copy}"
                options.append(option)
            self.env[name] = ":".join(options)

    def _start_bus(self):
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             f"--address=unix:path={self.runtime}/bus"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, **self._user)
        self._wait_for(lambda: (self.runtime / "bus").exists(), self._bus, "dbus-daemon")

    def _start_sway(self):
        config = self.dir / "sway.conf"
        lines = ["xwayland force" if self.xwayland else "xwayland disable", "default_border none", "default_floating_border none",
                 "focus_follows_mouse no", "swaybg_command -"]
        for index in range(self.outputs):
            lines.append(f"output HEADLESS-{index + 1} mode {self.width}x{self.height} "
                         f"position {index * self.width} 0")
        if self.xwayland:
            # sway names the X display it made only to its own children.
            lines.append(f"exec sh -c 'echo \"$DISPLAY\" > {self.runtime}/x-display'")
        config.write_text("\n".join(lines) + "\n")
        os.chmod(config, 0o644)
        self._sway_log = open(self.dir / "sway.log", "wb")
        self._sway = subprocess.Popen(["sway", "-c", str(config)], env=self.env,
                                      stdin=subprocess.DEVNULL, stdout=self._sway_log,
                                      stderr=subprocess.STDOUT, **self._user)
        self._wait_for(self._sockets_ready, self._sway, "sway")
        self._wait_for(self._answers, self._sway, "sway's IPC")
        if self.xwayland:
            self._wait_for(self._x_answers, self._sway, "Xwayland")

    def _x_answers(self):
        path = self.runtime / "x-display"
        display = path.read_text().strip() if path.exists() else ""
        if not display:
            return False
        self.env["DISPLAY"] = display
        return self.run("xdpyinfo", check=False).returncode == 0

    def _sockets_ready(self):
        displays = [p for p in self.runtime.glob("wayland-*") if not p.name.endswith(".lock")]
        ipc = list(self.runtime.glob("sway-ipc.*.sock"))
        if not displays or not ipc:
            return False
        self.env["WAYLAND_DISPLAY"] = displays[0].name
        self.env["SWAYSOCK"] = str(ipc[0])
        return True

    def _answers(self):
        try:
            return len(self.get_outputs()) == self.outputs
        except subprocess.CalledProcessError:
            return False

    def _wait_for(self, ready, process, what):
        deadline = time.monotonic() + START_TIMEOUT
        while not ready():
            if process.poll() is not None:
                raise RuntimeError(f"{what} ended at start-up:\n{self.log()}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what} did not come up:\n{self.log()}")
            time.sleep(0.05)

    def log(self):
        path = self.dir / "sway.log" if self.dir else None
        return path.read_text(errors="replace")[-4000:] if path and path.exists() else ""

    def _shutdown(self):
        for app in self._apps:
            app.close()
        self._apps = []
        for background in self._backgrounds.values():
            _stop(background)
        self._backgrounds = {}
        _stop(self._sway)
        self._sway = None
        _stop(self._bus)
        self._bus = None
        if getattr(self, "_sway_log", None):
            self._sway_log.close()
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    # --- the compositor itself ---

    @property
    def compositor_pid(self):
        return self._sway.pid

    def signal_compositor(self, signum):
        self._sway.send_signal(signum)
        if signum == signal.SIGKILL:
            self._sway.wait(5)

    # --- commands in this session ---

    def program(self, path):
        """A copy of the program at path that the session's user can run."""
        copy = self.bin / Path(path).name
        if not copy.exists():
            shutil.copy2(path, copy)
            os.chmod(copy, 0o755)
        return copy

    def run(self, *argv, timeout=COMMAND_TIMEOUT, check=True, **kw):
        """Runs a command in the session as its user; returns its stdout as text."""
        kw.setdefault("cwd", self.work)
        kw.setdefault("env", self.env)
        result = subprocess.run(list(map(str, argv)), capture_output=True,
                                timeout=timeout, **self._user, **kw)
        if check and result.returncode != 0:
            raise subprocess.CalledProcessError(result.returncode, argv, result.stdout,
                                                result.stderr)
        return result

    def start(self, argv, stdin=subprocess.DEVNULL, env_extra=None):
        env = dict(self.env, **(env_extra or {}))
        app = App(argv, self.work, env, self._user, stdin)
        self._apps.append(app)
        return app

    def swaymsg(self, *args):
        out = self.run("swaymsg", "-r", *args).stdout
        return json.loads(out) if out.strip() else None

    def get_outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def output(self, name):
        for output in self.get_outputs():
            if output["name"] == name:
                return output
        raise KeyError(name)

    def create_output(self):
        """A new headless output; returns its name."""
        before = {o["name"] for o in self.get_outputs()}
        self.swaymsg("create_output")
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            added = {o["name"] for o in self.get_outputs()} - before
            if added:
                return added.pop()
            if time.monotonic() > deadline:
                raise RuntimeError("create_output made no output")
            time.sleep(0.05)

    def configure_output(self, name, *settings):
        """e.g. configure_output("HEADLESS-1", "transform", "90") or ("scale", "2")."""
        self.swaymsg("output", name, *map(str, settings))

    # --- pictures ---

    def screenshot(self, output):
        """The output as grim sees it (upright, in buffer pixels)."""
        data = self.run("grim", "-t", "ppm", "-o", output, "-").stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_background(self, output, picture, timeout=10):
        """Shows picture centred on output (swaybg); returns once the output shows exactly it.

        The picture should have the output's size in buffer pixels, turned as the desktop
        shows it, so that it covers the output."""
        path = self.dir / f"background-{output}.png"
        picture.convert("RGB").save(path)
        os.chmod(path, 0o644)
        _stop(self._backgrounds.pop(output, None))
        self._backgrounds[output] = subprocess.Popen(
            ["swaybg", "-o", output, "-i", str(path), "-m", "center", "-c", "#000000"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, **self._user)
        expected = picture.convert("RGB")
        deadline = time.monotonic() + timeout
        while True:
            shown = self.screenshot(output)
            if shown.size == expected.size and ImageChops.difference(shown, expected).getbbox() is None:
                return
            if time.monotonic() > deadline:
                raise RuntimeError(f"the background did not show up on {output} "
                                   f"(shown {shown.size}, wanted {expected.size})")
            time.sleep(0.05)

    # --- windows and input ---

    def windows(self):
        """Every window of the tree: dicts with pid, name, rect (layout coordinates)."""
        found = []
        pending = [self.swaymsg("-t", "get_tree")]
        while pending:
            node = pending.pop()
            if node.get("pid"):
                found.append(node)
            pending.extend(node.get("nodes", []))
            pending.extend(node.get("floating_nodes", []))
        return found

    def wait_window(self, pid, timeout=30):
        """The window of process pid once mapped: its node from the tree."""
        deadline = time.monotonic() + timeout
        while True:
            for window in self.windows():
                if window["pid"] == pid and window["rect"]["width"] > 0:
                    return window
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(f"window of pid {pid}", timeout)
            time.sleep(0.05)

    def _layout_box(self):
        rects = [o["rect"] for o in self.get_outputs() if o.get("active", True)]
        left = min(r["x"] for r in rects)
        top = min(r["y"] for r in rects)
        right = max(r["x"] + r["width"] for r in rects)
        bottom = max(r["y"] + r["height"] for r in rects)
        return left, top, right - left, bottom - top

    def _pointer(self, *commands):
        self.run(self.pointer_program, *commands)

    @property
    def pointer_program(self):
        build = os.environ.get("SCREENSHOT_BUILD")
        if not build:
            raise RuntimeError("SCREENSHOT_BUILD is not set: the pointer program lives there")
        return self.program(Path(build) / "tests" / "wlpointer")

    def move(self, x, y):
        left, top, width, height = self._layout_box()
        self._pointer("move", x - left, y - top, width, height)

    def click(self, x, y, button=272):
        left, top, width, height = self._layout_box()
        self._pointer("move", x - left, y - top, width, height, "sleep", 50, "click", button)

    def type_text(self, text):
        # A client learns the virtual keyboard's keymap with its first key: wait for it first.
        self.run("wtype", "-s", "200", "-d", "20", "--", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scale")
    parser.add_argument("--transform")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    with Sway() as sway:
        for setting in ("scale", "transform"):
            if getattr(args, setting):
                sway.configure_output("HEADLESS-1", setting, getattr(args, setting))
        command = [sway.program(args.command[0]), *args.command[1:]]
        result = sway.run(*command, check=False, timeout=None, cwd=sway.work)
        sys.stdout.write(result.stdout.decode(errors="replace"))
        sys.stderr.write(result.stderr.decode(errors="replace"))
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
