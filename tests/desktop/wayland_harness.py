"""Private headless Wayland sessions for the tests, each run as an ordinary user with its own
runtime folder and session bus, and the ways a person drives them. This module holds what every
session shares and the headless sway (wlroots); wayland_desktops.py adds GNOME and KWin.

sway refuses to run as root, and the desktops want an ordinary user too. Run as root (as CI
does), a session belongs to a dedicated unprivileged user, made on first use; the programs it
runs are copied into the session's own folder, as the build tree may lie where that user cannot
reach (under /root, say).

Every process is started here and stopped here by its own pid (what a process of ours started in
turn is found among its descendants): other compositors on this machine belong to other people.

Run as a script, it starts a sway session and runs one command in it:
    python3 wayland_harness.py [--scale S] [--transform T] -- COMMAND...
"""
import argparse
import fcntl
import io
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageChops

from lifetime import Harness, Lifetime, start_session_bus, stop
from lifetime import wait_for as _wait_for

START_TIMEOUT = 60
COMMAND_TIMEOUT = 30
TEST_USER = "screenshot-wayland"
# Sanitizer settings pass into the session; a suppression file is copied in with them.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
PORTAL = "/usr/libexec/xdg-desktop-portal"
BUTTON_LEFT = 272  # BTN_LEFT of linux/input-event-codes.h


def wait_for(what, check, timeout=START_TIMEOUT, interval=0.05, alive=None):
    """Polls check() until it gives something true, which is returned."""
    return _wait_for(what, check, timeout, interval, alive)


def session_user():
    """(uid, gid) the sessions run as: ourselves, or, as root, the dedicated test user."""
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


class Session(Harness):
    """What every session shares: the user, its folders and environment, the session bus,
    PipeWire and the desktop portal, the programs run in it. Subclasses start the compositor
    in _start_compositor and set WAYLAND_DISPLAY."""

    name = "session"
    desktop = ""
    portal = False

    def __init__(self):
        self.env = None
        self.dir = None
        self._bus = None

    # --- lifetime ---

    def _launch(self):
        self._prepare()
        self._start()

    def _prepare(self):
        self.uid, self.gid = session_user()
        self._user = {} if self.uid == os.getuid() else {
            "user": self.uid, "group": self.gid, "extra_groups": []}
        # /tmp, whatever TMPDIR says: the user must reach it, and socket paths stay short.
        self.life = Lifetime(f"{self.name}-", parent="/tmp", mode=0o755)
        self.dir = self.life.dir
        self.logs = self.life.logs
        os.chown(self.logs, self.uid, self.gid)
        self.runtime = self._own_dir("runtime", 0o700)
        self.home = self._own_dir("home", 0o700)
        self.work = self._own_dir("work", 0o755)
        self.bin = self._own_dir("bin", 0o755)
        # Files the session's own programs write for the test (the desktop's screenshots).
        self.scratch = self._own_dir("scratch", 0o755)
        for sub in (".config", ".local/share/applications", ".cache"):
            (self.home / sub).mkdir(parents=True)
        self.own(self.home)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": str(self.home),
            "USER": pwd.getpwuid(self.uid).pw_name,
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": self.desktop,
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.runtime}/bus",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
        }
        self._pass_sanitizer_settings()

    def _start(self):
        self._start_bus()
        self._start_compositor()
        if self.portal:
            self.start_pipewire()
            self.start_portal()

    def _shutdown(self):
        self._bus = None
        super()._shutdown()

    def _own_dir(self, name, mode):
        path = self.life.folder(name, mode)
        os.chown(path, self.uid, self.gid)
        return path

    def own(self, path):
        """Gives path (and what is below it) to the session's user."""
        for p in [path, *Path(path).rglob("*")]:
            os.chown(p, self.uid, self.gid)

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
            # What Qt's Wayland platform leaks at exit is allocated in libraries without frame
            # pointers: only full stacks reach the Qt frames its suppressions name.
            if name == "LSAN_OPTIONS":
                options.append("fast_unwind_on_malloc=0")
            self.env[name] = ":".join(options)

    def _start_compositor(self):
        raise NotImplementedError

    # --- processes of the session ---

    def as_user(self, argv):
        argv = [str(a) for a in argv]
        if not self._user:
            return argv
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--init-groups", *argv]

    def spawn(self, name, argv, env=None, user=True, **popen):
        """Starts one of the session's own processes (a compositor, a bus, a portal), its
        output in logs/NAME.log; stopped with what it started when the session ends."""
        full_env = {k: v for k, v in dict(self.env, **(env or {})).items() if v is not None}
        return self.life.spawn(name, self.as_user(argv) if user else argv, env=full_env,
                               cwd=self.work, whole_tree=True, start_new_session=True, **popen)

    def log(self, name):
        return self.life.log(name)

    def all_logs(self):
        return self.life.all_logs()

    def program(self, path):
        """A copy of the program at path that the session's user can run."""
        copy = self.bin / Path(path).name
        if not copy.exists():
            shutil.copy2(path, copy)
            os.chmod(copy, 0o755)
        return copy

    def run(self, *argv, timeout=COMMAND_TIMEOUT, check=True, **kw):
        """Runs a command in the session as its user; returns the finished process."""
        kw.setdefault("cwd", self.work)
        kw.setdefault("env", self.env)
        result = subprocess.run(list(map(str, argv)), capture_output=True,
                                timeout=timeout, **self._user, **kw)
        if check and result.returncode != 0:
            raise subprocess.CalledProcessError(result.returncode, argv, result.stdout,
                                                result.stderr)
        return result

    def start(self, argv, stdin=subprocess.DEVNULL, env_extra=None, cwd=None):
        """A program started in the session as a user would; closed when the session ends."""
        env = {k: v for k, v in dict(self.env, **(env_extra or {})).items() if v is not None}
        return self.life.start(argv, cwd or self.work, env, stdin, **self._user)

    def save_picture(self, picture, name="picture.png"):
        """picture as a file of the session's user; its path."""
        path = self.dir / name
        picture.convert("RGB").save(path)
        os.chmod(path, 0o644)
        return path

    # --- the session bus, from the test ---

    def _start_bus(self):
        # The portal's back ends are started by the bus, on demand.
        start_session_bus(self.spawn, self.dir / "session-bus.conf", self.runtime / "bus",
                          activation=True, timeout=START_TIMEOUT)

    @property
    def bus(self):
        if self._bus is None:
            import dbus
            self._bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        return self._bus

    def has_name(self, name):
        try:
            return bool(self.bus.name_has_owner(name))
        except Exception:
            return False

    def proxy(self, service, path, interface):
        import dbus
        return dbus.Interface(self.bus.get_object(service, path), interface)

    def tell_bus(self, **variables):
        """Services the bus starts (the portal's back ends) get these in their environment."""
        self.proxy("org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus").UpdateActivationEnvironment(variables)

    # --- PipeWire and the portal ---

    def start_pipewire(self):
        pipewire = self.spawn("pipewire", ["pipewire"])
        wait_for("pipewire", lambda: (self.runtime / "pipewire-0").exists(), alive=lambda: pipewire.poll() is None)
        self.spawn("wireplumber", ["wireplumber"])

    def start_portal(self, portal_dir=None):
        """The desktop portal; portal_dir: a folder of portal back-end descriptions of the
        test's own instead of the installed ones (to leave an interface out, say)."""
        portal = self.spawn("portal", [PORTAL, "--replace"],
                            env={"XDG_DESKTOP_PORTAL_DIR": str(portal_dir) if portal_dir else None})
        wait_for("the desktop portal", lambda: self.has_name("org.freedesktop.portal.Desktop"),
                 alive=lambda: portal.poll() is None)


# --- the desktop as the program's windows see it, for mainwindow.MainWindow ---

def _sway_keys(keys):
    """xdotool's key names as wtype takes them: "ctrl+a" holds ctrl while a is pressed."""
    argv = []
    for key in keys:
        *modifiers, name = key.split("+")
        for modifier in modifiers:
            argv += ["-M", modifier]
        argv += ["-k", name] if len(name) > 1 else [name]
        for modifier in reversed(modifiers):
            argv += ["-m", modifier]
    return argv


class Sway(Session):
    """sway on the headless back end with pixman. Xwayland off unless asked for; with portal,
    PipeWire and the desktop portal with its wlroots and GTK back ends (without the GTK one the
    Screenshot portal is not offered).

    outputs: how many headless outputs it starts with (HEADLESS-1, ...), each width x height,
    side by side from the layout's origin. The program's windows are found in sway's tree."""

    name = "sway"
    desktop = "sway"

    def __init__(self, outputs=1, width=1920, height=1080, xwayland=False, portal=False):
        super().__init__()
        self.outputs, self.width, self.height = outputs, width, height
        self.xwayland = xwayland
        self.portal = portal
        self._backgrounds = {}

    def _prepare(self):
        super()._prepare()
        self.env.update({"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                         "WLR_HEADLESS_OUTPUTS": str(self.outputs), "WLR_LIBINPUT_NO_DEVICES": "1"})
        if self.portal:
            config = self.home / ".config/xdg-desktop-portal-wlr"
            config.mkdir(parents=True)
            (config / "config").write_text("[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n")
            self.own(config)

    def _start_compositor(self):
        config = self.dir / "sway.conf"
        lines = ["xwayland force" if self.xwayland else "xwayland disable", "default_border none",
                 "default_floating_border none", "focus_follows_mouse no", "swaybg_command -"]
        for index in range(self.outputs):
            lines.append(f"output HEADLESS-{index + 1} mode {self.width}x{self.height} "
                         f"position {index * self.width} 0")
        if self.xwayland:
            # sway names the X display it made only to its own children.
            lines.append(f"exec sh -c 'echo \"$DISPLAY\" > {self.runtime}/x-display'")
        config.write_text("\n".join(lines) + "\n")
        os.chmod(config, 0o644)
        self._sway = self.spawn("sway", ["sway", "-c", config])
        alive = lambda: self._sway.poll() is None  # noqa: E731
        wait_for("sway", self._sockets_ready, alive=alive)
        wait_for("sway's IPC", self._answers, alive=alive)
        if self.xwayland:
            wait_for("Xwayland", self._x_answers, alive=alive)
        # The portal's back ends, started by the bus, find the compositor by this.
        self.tell_bus(WAYLAND_DISPLAY=self.env["WAYLAND_DISPLAY"], XDG_CURRENT_DESKTOP=self.desktop)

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

    # --- the compositor itself ---

    @property
    def compositor_pid(self):
        return self._sway.pid

    def signal_compositor(self, signum):
        self._sway.send_signal(signum)
        if signum == signal.SIGKILL:
            self._sway.wait(5)

    # --- outputs ---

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
        added = wait_for("a new output", lambda: {o["name"] for o in self.get_outputs()} - before,
                         timeout=COMMAND_TIMEOUT)
        return added.pop()

    def configure_output(self, name, *settings):
        """e.g. configure_output("HEADLESS-1", "transform", "90") or ("scale", "2")."""
        self.swaymsg("--", "output", name, *map(str, settings))

    # --- pictures ---

    def screenshot(self, output=None):
        """An output as grim sees it (upright, in buffer pixels), or the whole layout."""
        data = self.run("grim", "-t", "ppm", *(["-o", output] if output else []), "-").stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_background(self, output, picture, timeout=10):
        """Shows picture centred on output (swaybg); returns once the output shows exactly it.

        The picture should have the output's size in buffer pixels, turned as the desktop
        shows it, so that it covers the output."""
        path = self.save_picture(picture, f"background-{output}.png")
        stop(self._backgrounds.pop(output, None))
        self._backgrounds[output] = self.spawn(
            f"swaybg-{output}", ["swaybg", "-o", output, "-i", path, "-m", "center", "-c", "#000000"])
        expected = picture.convert("RGB")

        def shown():
            picture = self.screenshot(output)
            return picture.size == expected.size and ImageChops.difference(picture, expected).getbbox() is None
        wait_for(f"the background on {output}", shown, timeout=timeout)

    # --- windows ---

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
        def mapped():
            return next((w for w in self.windows() if w["pid"] == pid and w["rect"]["width"] > 0), None)
        return wait_for(f"a window of pid {pid}", mapped, timeout=timeout)

    # --- input: a virtual pointer and keyboard ---

    def _layout_box(self):
        rects = [o["rect"] for o in self.get_outputs() if o.get("active", True)]
        left = min(r["x"] for r in rects)
        top = min(r["y"] for r in rects)
        right = max(r["x"] + r["width"] for r in rects)
        bottom = max(r["y"] + r["height"] for r in rects)
        return left, top, right - left, bottom - top

    @property
    def pointer_program(self):
        build = os.environ.get("SCREENSHOT_BUILD")
        if not build:
            raise RuntimeError("SCREENSHOT_BUILD is not set: the pointer program lives there")
        return self.program(Path(build) / "tests" / "wlpointer")

    def move(self, x, y):
        left, top, width, height = self._layout_box()
        self.run(self.pointer_program, "move", x - left, y - top, width, height)

    def click(self, x, y, button=BUTTON_LEFT):
        left, top, width, height = self._layout_box()
        self.run(self.pointer_program, "move", x - left, y - top, width, height, "sleep", 50, "click", button)

    def type_text(self, text):
        # A client learns the virtual keyboard's keymap with its first key: wait for it first.
        self.run("wtype", "-s", "200", "-d", "20", "--", text)

    def key(self, *keys):
        """Keys by xdotool's names ("Return", "ctrl+a")."""
        self.run("wtype", "-s", "200", "-d", "20", *_sway_keys(keys))

    def native(self):
        """The desktop as the program's own Wayland windows see it."""
        return SwayView(self)

    def through_xwayland(self):
        """The desktop as the program's windows on Xwayland see it (xwayland=True)."""
        return XwaylandView(self, self)


class _CompositorInput:
    """Pointer and keyboard of a view: the compositor's (self.input)."""

    def click(self, x, y, button=BUTTON_LEFT):
        self.input.click(x, y, button)

    def key(self, *keys):
        self.input.key(*keys)

    def type_text(self, text):
        self.input.type_text(text)


class SwayView(_CompositorInput):
    """Windows found in sway's tree, input through the virtual pointer and keyboard."""

    # A menu is a popup of its window, not a window of the tree.
    popups_listed = False

    def __init__(self, sway):
        self.sway = sway
        self.input = sway
        self.env = sway.env

    def windows_of(self, pid):
        return [w["id"] for w in self.sway.windows() if w["pid"] == pid and w.get("visible", True)]

    def _node(self, con_id):
        return next(w for w in self.sway.windows() if w["id"] == con_id)

    def window_name(self, con_id):
        try:
            return self._node(con_id)["name"] or ""
        except StopIteration:
            return ""

    def window_geometry(self, con_id):
        node = self._node(con_id)
        rect, inner = node["rect"], node["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def activate(self, con_id):
        self.sway.swaymsg(f"[con_id={con_id}] focus")

    def screenshot(self):
        return self.sway.screenshot()


class XwaylandView(_CompositorInput):
    """Windows on the session's Xwayland display, found with xdotool there as the session's
    user (X11's own queries work on Xwayland, which lets in that user alone); input through
    the compositor (Xwayland takes no synthetic X input from it)."""

    popups_listed = True

    def __init__(self, session, compositor_input):
        self.session = session
        self.env = session.env
        self.input = compositor_input

    def _x(self, *argv):
        result = self.session.run(*argv, check=False)
        result.stdout = result.stdout.decode(errors="replace")
        return result

    def windows_of(self, pid):
        return [int(w) for w in self._x("xdotool", "search", "--onlyvisible", "--pid", pid).stdout.split()]

    def window_name(self, wid):
        return self._x("xdotool", "getwindowname", wid).stdout.rstrip("\n")

    def window_geometry(self, wid):
        info = {}
        for line in self._x("xwininfo", "-id", wid).stdout.splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def activate(self, wid):
        # The compositor gives the keyboard to the window clicked: its top-left corner, inside it.
        x, y, _, _ = self.window_geometry(wid)
        self.input.click(x + 2, y + 2)

    def start(self, argv, cwd=None):
        """A program of the test's own with its windows on Xwayland."""
        program = self.session.program(argv[0])
        return self.session.start([program, *argv[1:]], env_extra={"QT_QPA_PLATFORM": "xcb"})

    def window_image(self, wid):
        """One window's pixels, as Xwayland keeps them (its root cannot be read)."""
        data = self.session.run("import", "-window", wid, "png:-").stdout
        return Image.open(io.BytesIO(data)).convert("RGB")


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
        result = sway.run(*command, check=False, timeout=None)
        sys.stdout.write(result.stdout.decode(errors="replace"))
        sys.stderr.write(result.stderr.decode(errors="replace"))
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
