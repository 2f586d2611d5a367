"""A private X server per test, and the few ways a person drives a desktop.

Every process is started here and stopped here by its own pid: other servers on this machine
belong to other people.
"""
import io
import os
import select
import subprocess
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageChops

START_TIMEOUT = 15
COMMAND_TIMEOUT = 30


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


class App:
    """A program started on the test's display; its output goes to files so it never blocks.
    popen_extra goes to Popen (another user's uid and gid, say)."""

    def __init__(self, argv, cwd, env, stdin=subprocess.DEVNULL, **popen_extra):
        self._dir = tempfile.TemporaryDirectory(prefix="app-")
        self.stdout_path = Path(self._dir.name) / "stdout"
        self.stderr_path = Path(self._dir.name) / "stderr"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(list(map(str, argv)), cwd=cwd, env=env,
                                            stdin=stdin, stdout=out, stderr=err, **popen_extra)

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

    def terminate(self):
        _stop(self.process)

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
        self.terminate()
        self._dir.cleanup()


# Window managers a test may ask for by name; each keeps its settings in the server's own
# temporary folder (HOME), so none reads or writes the user's.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "fluxbox": ["fluxbox", "-no-slit", "-no-toolbar"],
    "icewm": ["icewm"],
    "i3": ["i3", "-c", "{home}/i3.conf"],
}
I3_CONFIG = "font pango:monospace 8\n"


class XServer:
    """Xvfb on a free display (chosen by Xvfb itself through -displayfd), optionally with a
    window manager: wm=True is openbox, or a name from WINDOW_MANAGERS.
    extra_args go to Xvfb, e.g. ("-extension", "MIT-SHM") for a server without shared memory."""

    def __init__(self, width=1920, height=1080, depth=24, wm=False, extra_args=()):
        self.width, self.height, self.depth, self.wm = width, height, depth, wm
        self.extra_args = list(extra_args)
        self.display = None
        self.env = None
        self._xvfb = None
        self._wm = None
        self._apps = []
        self._monitors = []
        self._tmp = None

    # --- lifetime ---

    def __enter__(self):
        try:
            self._start_xvfb()
            self._tmp = tempfile.TemporaryDirectory(prefix="xserver-")
            if self.wm:
                self._start_wm()
        except BaseException:
            self._shutdown()
            raise
        return self

    def __exit__(self, *exc):
        self._shutdown()
        return False

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end),
                 "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                 "-nolisten", "tcp", "-noreset", "+extension", "RANDR", *self.extra_args],
                pass_fds=[write_end], stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = self._read_display_number(read_end)
        finally:
            if write_end is not None:
                os.close(write_end)
            os.close(read_end)
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def _read_display_number(self, fd):
        deadline = time.monotonic() + START_TIMEOUT
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self._xvfb.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise RuntimeError("Xvfb closed -displayfd without a display number")
                text += chunk
        return int(text.strip())

    def _start_wm(self):
        name = "openbox" if self.wm is True else self.wm
        home = Path(self._tmp.name)
        (home / "i3.conf").write_text(I3_CONFIG)
        argv = [word.format(home=home) for word in WINDOW_MANAGERS[name]]
        self._wm = subprocess.Popen(argv, env=dict(self.env, HOME=str(home)),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while not (self._wm_claimed_screen() and self._wm_frames_a_probe()):
            if time.monotonic() > deadline or self._wm.poll() is not None:
                raise RuntimeError(f"{name} did not come up")
            time.sleep(0.05)

    def _wm_claimed_screen(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True, timeout=COMMAND_TIMEOUT)
        return "window id" in result.stdout

    def _wm_frames_a_probe(self, timeout=2):
        """True once the window manager maps a throwaway window of ours.

        openbox claims the screen before it handles map requests, and a window mapped in
        between stays unmapped for good; so a probe window must be seen managed first.
        """
        path = Path(self._tmp.name) / "wm-probe.png"
        Image.new("RGB", (8, 8)).save(path)
        probe = App(["feh", "--title", "wm-probe", "-g", "8x8+0+0", path], self._tmp.name,
                    self.env)
        try:
            self.wait_window("wm-probe", timeout)
            return True
        except subprocess.TimeoutExpired:
            return False
        finally:
            probe.close()

    def kill_server(self):
        """Ends the X server at once, as a crash or a logout would; the programs on it are
        left to find out for themselves."""
        self._xvfb.kill()
        self._xvfb.wait(START_TIMEOUT)

    def _shutdown(self):
        for app in self._apps:
            app.close()
        self._apps = []
        _stop(self._wm)
        self._wm = None
        _stop(self._xvfb)
        self._xvfb = None
        if self._tmp is not None:
            self._tmp.cleanup()
            self._tmp = None

    @property
    def server_pid(self):
        return self._xvfb.pid

    # --- commands on this display ---

    def run(self, *argv, timeout=COMMAND_TIMEOUT, **kw):
        """Runs a command on this display; raises on failure; returns its stdout as text."""
        kw.setdefault("env", self.env)
        result = subprocess.run(list(map(str, argv)), check=True, capture_output=True, text=True,
                                timeout=timeout, **kw)
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def start(self, argv, cwd, env_extra=None):
        env = dict(self.env, **(env_extra or {}))
        app = App(argv, cwd, env)
        self._apps.append(app)
        return app

    # --- pictures ---

    def screenshot(self):
        """The whole root window as an RGB picture."""
        data = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, check=True,
                              capture_output=True, timeout=COMMAND_TIMEOUT).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_root_picture(self, picture, timeout=10):
        """Tiles picture over the root window; returns once a screenshot shows it."""
        path = Path(self._tmp.name) / "root.png"
        picture.convert("RGB").save(path)
        self.run("feh", "--no-fehbg", "--bg-tile", path)
        expected = self._tiled(picture.convert("RGB"))
        deadline = time.monotonic() + timeout
        while not self._shows(expected):
            if time.monotonic() > deadline:
                raise RuntimeError("the root picture did not show up on the screen")
            time.sleep(0.05)

    def _tiled(self, picture):
        whole = Image.new("RGB", (self.width, self.height))
        for y in range(0, self.height, picture.height):
            for x in range(0, self.width, picture.width):
                whole.paste(picture, (x, y))
        return whole

    def _shows(self, expected):
        # Below 24 bits the server keeps fewer bits per channel (and feh may dither), so
        # only the exact check is made at full depth.
        difference = ImageChops.difference(self.screenshot(), expected)
        if self.depth >= 24:
            return difference.getbbox() is None
        worst = max(high for _, high in difference.getextrema())
        if self.depth >= 15:
            return worst <= 16
        mean = sum(difference.convert("L").getdata()) / (self.width * self.height)
        return mean < 32

    # --- windows and input ---

    def wait_window(self, name, timeout=30):
        """The id of the first visible window titled exactly name."""
        out = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{name}$",
                       timeout=timeout)
        return int(out.split()[0])

    def windows_of(self, pid):
        """The visible windows of process pid, popups and boxes included."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env,
                                capture_output=True, text=True, timeout=COMMAND_TIMEOUT)
        return [int(w) for w in result.stdout.split()]

    def window_name(self, wid):
        result = subprocess.run(["xdotool", "getwindowname", str(wid)], env=self.env,
                                capture_output=True, text=True, timeout=COMMAND_TIMEOUT)
        return result.stdout.rstrip("\n")

    def activate(self, wid):
        """Gives the window the keyboard."""
        self.xdotool("windowactivate", "--sync", str(wid))

    # Menus open as windows of their own, which windows_of lists.
    popups_listed = True

    def window_geometry(self, wid):
        """Client area of a window: absolute x, y of its top-left, width, height."""
        info = {}
        for line in self.run("xwininfo", "-id", wid).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def press(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def type_text(self, text):
        # Cyrillic letters get lost at xdotool's default 12 ms delay, and now and then even
        # at 50 ms unless a layout with those letters is loaded; "--" lets text start with "-".
        if not getattr(self, "_layout_loaded", False):
            self.run("setxkbmap", "-layout", "us,ru")
            self._layout_loaded = True
        self.xdotool("type", "--delay", "50", "--", text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    # --- monitors ---

    def set_monitors(self, monitors):
        """RandR monitor layout: each (x, y, width, height) or (x, y, width, height, primary).

        The first monitor takes the real output, so the server's own whole-screen monitor goes
        away and exactly the given monitors remain.
        """
        for name in self._monitors:
            self.run("xrandr", "--delmonitor", name)
        self._monitors = []
        output = self._output_name()
        for index, monitor in enumerate(monitors):
            x, y, w, h = monitor[:4]
            primary = len(monitor) > 4 and monitor[4]
            name = f"M{index}"
            geometry = f"{w}/{max(1, w * 254 // 960)}x{h}/{max(1, h * 254 // 960)}+{x}+{y}"
            self.run("xrandr", "--setmonitor", ("*" if primary else "") + name, geometry,
                     output if index == 0 else "none")
            self._monitors.append(name)

    def _output_name(self):
        for line in self.run("xrandr").splitlines():
            words = line.split()
            if len(words) > 1 and words[1] == "connected":
                return words[0]
        raise RuntimeError("no connected RandR output")

