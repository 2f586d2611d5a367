"""A private X server per test, and the few ways a person drives a desktop.

Every process is started here and stopped here by its own pid: other servers on this machine
belong to other people.
"""
import io
import os
import subprocess
import time

from PIL import Image, ImageChops

from lifetime import Announcement, App, Harness, Lifetime, wait_for

START_TIMEOUT = 15
COMMAND_TIMEOUT = 30


# Window managers a test may ask for by name; each keeps its settings in the server's own
# temporary folder (HOME), so none reads or writes the user's.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "fluxbox": ["fluxbox", "-no-slit", "-no-toolbar"],
    "icewm": ["icewm"],
    "i3": ["i3", "-c", "{home}/i3.conf"],
}
I3_CONFIG = "font pango:monospace 8\n"


class XServer(Harness):
    """Xvfb on a free display (chosen by Xvfb itself through -displayfd), optionally with a
    window manager: wm=True is openbox, or a name from WINDOW_MANAGERS.
    extra_args go to Xvfb, e.g. ("-extension", "MIT-SHM") for a server without shared memory.
    Its private folder is dir; what Xvfb and the window manager print is in dir/logs."""

    def __init__(self, width=1920, height=1080, depth=24, wm=False, extra_args=()):
        self.width, self.height, self.depth, self.wm = width, height, depth, wm
        self.extra_args = list(extra_args)
        self.display = None
        self.env = None
        self.dir = None
        self._xvfb = None
        self._wm = None
        self._monitors = []

    # --- lifetime ---

    def _launch(self):
        self.life = Lifetime("xserver-")
        self.dir = self.life.dir
        self._start_xvfb()
        if self.wm:
            self._start_wm()

    def _start_xvfb(self):
        with Announcement("Xvfb", START_TIMEOUT) as pipe:
            self._xvfb = self.life.spawn(
                "xvfb", ["Xvfb", "-displayfd", pipe.fd,
                         "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                         "-nolisten", "tcp", "-noreset", "+extension", "RANDR", *self.extra_args],
                pass_fds=[pipe.fd])
            number = int(pipe.line(self._xvfb))
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def _start_wm(self):
        name = "openbox" if self.wm is True else self.wm
        (self.dir / "i3.conf").write_text(I3_CONFIG)
        argv = [word.format(home=self.dir) for word in WINDOW_MANAGERS[name]]
        self._wm = self.life.spawn(name, argv, env=dict(self.env, HOME=str(self.dir)))
        self._wait_for_wm(name, lambda: self._wm_claimed_screen() and self._wm_frames_a_probe())

    def _wait_for_wm(self, name, ready):
        wait_for(name, ready, START_TIMEOUT, alive=lambda: self._wm.poll() is None)

    def _wm_claimed_screen(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True, timeout=COMMAND_TIMEOUT)
        return "window id" in result.stdout

    def _wm_frames_a_probe(self, timeout=2):
        """True once the window manager maps a throwaway window of ours.

        openbox claims the screen before it handles map requests, and a window mapped in
        between stays unmapped for good; so a probe window must be seen managed first.
        """
        path = self.dir / "wm-probe.png"
        Image.new("RGB", (8, 8)).save(path)
        probe = App(["feh", "--title", "wm-probe", "-g", "8x8+0+0", path], self.dir, self.env)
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
        return self.life.start(argv, cwd, dict(self.env, **(env_extra or {})))

    # --- pictures ---

    def screenshot(self):
        """The whole root window as an RGB picture."""
        data = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, check=True,
                              capture_output=True, timeout=COMMAND_TIMEOUT).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_root_picture(self, picture, timeout=10):
        """Tiles picture over the root window; returns once a screenshot shows it."""
        path = self.dir / "root.png"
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

