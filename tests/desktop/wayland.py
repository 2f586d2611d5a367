"""Headless Wayland desktops for the tests: GNOME, KWin and sway, each with its own runtime
folder, session bus, PipeWire, WirePlumber and desktop portal, run as an ordinary user.

Run as root (as CI does), the sessions run as a dedicated user made here for the tests. Every
process is started here and stopped here by its own pid (the bus's activated services are
found as the bus's children): other people run compositors on this machine too.
"""
import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

START_TIMEOUT = 60
TEST_USER = "screenshot-wayland"
# Sanitizer settings pass into the session; a suppression file is copied in with them.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
PORTAL = "/usr/libexec/xdg-desktop-portal"


class SessionError(RuntimeError):
    pass


def wait_for(what, check, timeout=START_TIMEOUT, interval=0.1, alive=None):
    """Polls check() until it gives something true, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if alive is not None and not alive():
            raise SessionError(f"{what}: a process it needs has died")
        if time.monotonic() > deadline:
            raise SessionError(f"{what}: not within {timeout} s")
        time.sleep(interval)


# --- the user ---

def session_user():
    """(uid, gid) the sessions run as: ourselves, or as root the dedicated test user (the same
    one the sway harness uses), made on first use."""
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
                            TEST_USER], check=True, capture_output=True, timeout=30)
            entry = pwd.getpwnam(TEST_USER)
    return entry.pw_uid, entry.pw_gid


def _children(pid):
    """Direct children of one of our processes, by pid."""
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            found += [int(p) for p in (task / "children").read_text().split()]
        except OSError:
            pass
    return found


def stop_pid(pid, timeout=5):
    """Terminates one process of ours that is not our direct child; kills it if it lingers."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not Path(f"/proc/{pid}").exists() or _zombie(pid):
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _zombie(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def stop_process(process, timeout=5):
    """Stops one direct child of ours and whatever it started itself, by pid."""
    if process is None or process.poll() is not None:
        return
    below = _descendants(process.pid)
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)
    for pid in below:
        stop_pid(pid, 2)


def _descendants(pid):
    found = []
    for child in _children(pid):
        found.append(child)
        found += _descendants(child)
    return found


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <!-- The session's user, and the test itself when it runs as root. -->
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# gnome-shell wants a system bus. This one starts no services, so nothing system-wide is
# started for the test.
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
"""


class WaylandSession:
    """The parts every desktop shares. Subclasses start their compositor in _start_compositor."""

    name = "wayland"
    desktop = ""
    socket = "wayland-test"

    def __init__(self):
        self.uid, self.gid = session_user()
        # /tmp, whatever TMPDIR says: the user must reach it, and socket paths stay short.
        self.root = Path(tempfile.mkdtemp(prefix=f"{self.name}-session-", dir="/tmp"))
        self.root.chmod(0o755)
        self.runtime = self._user_dir("run")
        self.home = self._user_dir("home")
        self.logs = self._user_dir("logs")
        self.files = self._user_dir("files")
        self.bin = self._user_dir("bin")
        self.bin.chmod(0o755)
        for sub in (".config", ".local/share/applications", ".cache"):
            path = self.home / sub
            path.mkdir(parents=True, exist_ok=True)
        self._own(self.home)
        self.bus_address = f"unix:path={self.runtime}/bus"
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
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
            "WAYLAND_DISPLAY": self.socket,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "QT_QPA_PLATFORM": "wayland",
            "GDK_BACKEND": "wayland",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
        }
        self._pass_sanitizer_settings()
        self._processes = []
        self._bus = None
        self._dbus = None

    def _pass_sanitizer_settings(self):
        for name in SANITIZER_VARIABLES:
            value = os.environ.get(name)
            if not value:
                continue
            options = []
            for option in value.split(":"):
                key, _, path = option.partition("=")
                if key == "suppressions" and path:
                    copy = self.root / f"{name.lower()}.supp"
                    shutil.copyfile(path, copy)
                    copy.chmod(0o644)
                    option = f"suppressions={copy}"
                options.append(option)
            self.env[name] = ":".join(options)

    def save_picture(self, picture, name="picture.png"):
        """picture as a file of the session's user; its path."""
        path = self.files / name
        picture.convert("RGB").save(path)
        self._own(path)
        return path

    def program(self, path):
        """A copy of the program at path that the session's user can run (the build tree may
        lie where that user cannot reach, under /root say)."""
        copy = self.bin / Path(path).name
        if not copy.exists():
            shutil.copy2(path, copy)
            copy.chmod(0o755)
        return copy

    def _user_dir(self, name):
        path = self.root / name
        path.mkdir(mode=0o700)
        self._own(path)
        return path

    def _own(self, path):
        if os.getuid() == 0:
            for p in [path, *path.rglob("*")]:
                os.chown(p, self.uid, self.gid)

    # --- lifetime ---

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    portal = True

    def start(self):
        self._start_bus()
        self._start_pipewire()
        self._start_compositor()
        if self.portal:
            self._start_portal()

    def stop(self):
        self._bus = None
        for process in reversed(self._processes):
            stop_process(process)
        self._processes = []
        shutil.rmtree(self.root, ignore_errors=True)

    # --- processes ---

    def as_user(self, argv):
        argv = [str(a) for a in argv]
        if os.getuid() != 0:
            return argv
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--init-groups", *argv]

    def spawn(self, name, argv, env=None, cwd=None, stdin=subprocess.DEVNULL, user=True):
        """Starts one process of the session, its output in logs/NAME.log."""
        full_env = dict(self.env, **(env or {}))
        full_env = {k: v for k, v in full_env.items() if v is not None}
        log = open(self.logs / f"{name}.log", "ab")
        try:
            process = subprocess.Popen(self.as_user(argv) if user else [str(a) for a in argv],
                                       env=full_env, cwd=cwd or self.files, stdin=stdin,
                                       stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            log.close()
        self._processes.append(process)
        return process

    def log(self, name):
        path = self.logs / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def all_logs(self):
        return "\n".join(f"--- {p.name}\n{p.read_text(errors='replace')[-4000:]}"
                         for p in sorted(self.logs.glob("*.log")))

    def _start_bus(self):
        config = self.root / "session-bus.conf"
        config.write_text(SESSION_BUS_CONFIG.format(socket=self.runtime / "bus"))
        self._dbus = self.spawn("dbus", ["dbus-daemon", "--nofork", f"--config-file={config}"])
        wait_for("the session bus", lambda: (self.runtime / "bus").exists(),
                 alive=lambda: self._dbus.poll() is None)

    def _start_pipewire(self):
        pipewire = self.spawn("pipewire", ["pipewire"])
        wait_for("pipewire", lambda: (self.runtime / "pipewire-0").exists(),
                 alive=lambda: pipewire.poll() is None)
        self.spawn("wireplumber", ["wireplumber"])

    def _start_compositor(self):
        raise NotImplementedError

    def _start_portal(self):
        portal = self.spawn("portal", [PORTAL, "--replace"])
        wait_for("the desktop portal", lambda: self.has_name("org.freedesktop.portal.Desktop"),
                 alive=lambda: portal.poll() is None)

    # --- the session bus, from the test ---

    @property
    def bus(self):
        if self._bus is None:
            import dbus
            self._bus = dbus.bus.BusConnection(self.bus_address)
        return self._bus

    def has_name(self, name):
        try:
            return bool(self.bus.name_has_owner(name))
        except Exception:
            return False

    def proxy(self, service, path, interface):
        import dbus
        return dbus.Interface(self.bus.get_object(service, path), interface)


class GnomeSession(WaylandSession):
    """gnome-shell --headless with one virtual monitor, in a mount namespace of its own with a
    private system bus (it takes /run/systemd/seats for a running systemd and wants logind
    otherwise). Needs root for the namespace, or unprivileged user namespaces."""

    name = "gnome"
    desktop = "GNOME"
    socket = "wayland-shot"

    def __init__(self, width=1920, height=1080):
        super().__init__()
        self.width, self.height = width, height

    def _start_compositor(self):
        system_config = self.root / "system-bus.conf"
        system_config.write_text(SYSTEM_BUS_CONFIG)
        system_config.chmod(0o644)
        # A machine without systemd may have neither folder: then a /run of our own.
        inner = ("if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd || exit 1; fi; "
                 "if [ -d /run/dbus ]; then mount -t tmpfs tmpfs /run/dbus || exit 1; "
                 "else mount -t tmpfs tmpfs /run && mkdir /run/dbus || exit 1; fi; "
                 f"dbus-daemon --config-file={system_config} --fork --print-pid=3 3>{self.root}/system-bus.pid && "
                 'exec "$@"')
        shell = [*self.as_user(["gnome-shell", "--wayland", "--headless", "--no-x11",
                                "--virtual-monitor", f"{self.width}x{self.height}",
                                f"--wayland-display={self.socket}"])]
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if os.getuid() != 0:
            namespace[1:1] = ["--map-root-user"]
        argv = [*namespace, "--", "bash", "-c", inner, "bash", *shell]
        self._shell = self.spawn("gnome-shell", argv, env={"WAYLAND_DISPLAY": None}, user=False)
        wait_for("gnome-shell", lambda: self.has_name("org.gnome.Mutter.RemoteDesktop")
                 and self.has_name("org.gnome.Shell.Screenshot"),
                 alive=lambda: self._shell.poll() is None)

    def screenshot(self):
        """What the screen shows now, as an RGB picture."""
        from PIL import Image
        path = self.files / f"screen-{time.monotonic_ns()}.png"
        _gnome_screenshot(self, path)
        with Image.open(path) as picture:
            result = picture.convert("RGB")
        path.unlink()
        return result

    @property
    def input(self):
        if getattr(self, "_input", None) is None:
            self._input = MutterInput(self)
        return self._input

    def show_picture(self, program, picture, timeout=30):
        """Shows picture full screen (a window of program) and leaves the overview the shell
        starts in; returns once the shell's own screenshot shows exactly the picture."""
        from PIL import ImageChops
        path = self.save_picture(picture)
        viewer = self.spawn("picture", [self.program(program), path])

        def shown():
            if ImageChops.difference(self.screenshot(), picture.convert("RGB")).getbbox() is None:
                return True
            self.input.key(KEY_ESCAPE)
            return False
        wait_for("the picture on the screen", shown, timeout=timeout, interval=0.5,
                 alive=lambda: viewer.poll() is None)
        return viewer

    # --- the desktop's questions, answered by a click as a person would ---

    def screen_share_dialog(self, timeout=30):
        """Waits for the portal's "Screen Share" dialog; where to click in it."""
        return wait_for("the screen share dialog", lambda: _find_share_dialog(self.screenshot()),
                        timeout=timeout, interval=0.3)

    def shows_a_dialog(self):
        screen = self.screenshot()
        return bool(_find_share_dialog(screen) or _find_access_dialog(screen))

    def answer_screen_share(self, dialog=None, share=True, timeout=30):
        """The "Screen Share" dialog: the monitor's row, then "Share" (or "Cancel")."""
        dialog = dialog or self.screen_share_dialog(timeout)
        if share:
            self.input.click(*dialog["row"])
            time.sleep(0.3)
            self.input.click(*dialog["share"])
        else:
            self.input.click(*dialog["cancel"])
        wait_for("the dialog to close", lambda: not _find_share_dialog(self.screenshot()), timeout=10,
                 interval=0.3)

    def screenshot_access_dialog(self, timeout=30):
        """Waits for the shell's "Allow Applications to Take Screenshots?"; where its buttons are."""
        return wait_for("the screenshot permission dialog", lambda: _find_access_dialog(self.screenshot()),
                        timeout=timeout, interval=0.3)

    def answer_screenshot_access(self, dialog=None, allow=True, timeout=30):
        """The shell's permission dialog: "Allow" or "Deny"."""
        dialog = dialog or self.screenshot_access_dialog(timeout)
        self.input.click(*dialog["allow" if allow else "deny"])
        wait_for("the dialog to close", lambda: not _find_access_dialog(self.screenshot()), timeout=10,
                 interval=0.3)

    def stop(self):
        if getattr(self, "_input", None) is not None:
            self._input.close()
            self._input = None
        pid_file = self.root / "system-bus.pid"
        system_bus = int(pid_file.read_text().split()[0]) if pid_file.exists() and pid_file.read_text().strip() else None
        super().stop()
        if system_bus:
            stop_pid(system_bus)


class KWinSession(WaylandSession):
    """KWin's own virtual back end. The packaged binary carries a file capability that cannot
    be used here ("Operation not permitted"), so a plain copy runs; KWin finds its own parts by
    its name, so the copy keeps it."""

    name = "kwin"
    desktop = "KDE"
    socket = "wayland-kwin"
    portal = False

    def __init__(self, width=1920, height=1080):
        super().__init__()
        self.width, self.height = width, height

    def _start_compositor(self):
        binary = self.bin / "kwin_wayland"
        shutil.copyfile("/usr/bin/kwin_wayland", binary)
        binary.chmod(0o755)
        self._kwin = self.spawn("kwin", [binary, "--virtual", "--width", self.width, "--height", self.height,
                                         "--socket", self.socket, "--no-lockscreen", "--no-global-shortcuts"],
                                env={"QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": None})
        wait_for("kwin", lambda: self.has_name("org.kde.KWin") and (self.runtime / self.socket).exists(),
                 alive=lambda: self._kwin.poll() is None)

    def install_entry(self, program, restricted_interfaces=None):
        """A desktop entry whose Exec= is program, as an installed program has; KWin grants
        its restricted interfaces by it."""
        lines = ["[Desktop Entry]", "Type=Application", f"Name={Path(program).name}", f"Exec={program}"]
        if restricted_interfaces:
            lines.append(f"X-KDE-DBUS-Restricted-Interfaces={restricted_interfaces}")
        path = self.home / ".local/share/applications" / f"{Path(program).name}.desktop"
        path.write_text("\n".join(lines) + "\n")
        self._own(path)
        return path


class SwaySession(WaylandSession):
    """sway on the headless back end with pixman, as the sway harness runs it, here with the
    portal's wlroots and GTK back ends (without the GTK one the Screenshot portal is not
    offered). sway names its own display, and the portal's back ends are started by the bus
    with the bus's environment: so sway comes first here."""

    name = "sway"
    desktop = "sway"
    socket = None

    def __init__(self, width=1920, height=1080):
        super().__init__()
        self.width, self.height = width, height
        self.env.update({"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1",
                         "WLR_LIBINPUT_NO_DEVICES": "1"})
        self.env.pop("WAYLAND_DISPLAY")

    def start(self):
        self._start_compositor()
        self._start_bus()
        self._start_pipewire()
        config = self.home / ".config/xdg-desktop-portal-wlr"
        config.mkdir(parents=True)
        (config / "config").write_text("[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n")
        self._own(config)
        self._start_portal()

    def _start_compositor(self):
        config = self.root / "sway.conf"
        config.write_text("\n".join([
            "xwayland disable", "default_border none", "default_floating_border none",
            "focus_follows_mouse no", "swaybg_command -",
            f"output HEADLESS-1 mode {self.width}x{self.height} position 0 0"]) + "\n")
        config.chmod(0o644)
        self._sway = self.spawn("sway", ["sway", "-c", config])
        wait_for("sway", self._sockets_ready, alive=lambda: self._sway.poll() is None)

    def _sockets_ready(self):
        displays = [p for p in self.runtime.glob("wayland-*") if not p.name.endswith(".lock")]
        ipc = list(self.runtime.glob("sway-ipc.*.sock"))
        if not displays or not ipc:
            return False
        self.env["WAYLAND_DISPLAY"] = displays[0].name
        self.env["SWAYSOCK"] = str(ipc[0])
        return True

    def outputs(self):
        out = subprocess.run(self.as_user(["swaymsg", "-r", "-t", "get_outputs"]), env=self.env, check=True,
                             capture_output=True, text=True, timeout=30).stdout
        import json
        return json.loads(out)

    def add_output(self, x, y):
        """One more headless output of the session's size at x, y of the layout; its name."""
        before = {o["name"] for o in self.outputs()}
        subprocess.run(self.as_user(["swaymsg", "create_output"]), env=self.env, check=True,
                       capture_output=True, timeout=30)
        name = wait_for("a new output", lambda: ({o["name"] for o in self.outputs()} - before or {None}).pop())
        subprocess.run(self.as_user(["swaymsg", "--", "output", name, "mode", f"{self.width}x{self.height}",
                                     "position", str(x), str(y)]),
                       env=self.env, check=True, capture_output=True, timeout=30)
        return name

    def screenshot(self, output=None):
        """An output (or the whole layout) as grim sees it."""
        from PIL import Image
        import io
        argv = ["grim", "-t", "ppm", *(["-o", output] if output else []), "-"]
        data = subprocess.run(self.as_user(argv), env=self.env, check=True, capture_output=True, timeout=30).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_background(self, picture, output="HEADLESS-1", timeout=20):
        """Shows picture centred on output (swaybg); returns once grim shows exactly it."""
        from PIL import ImageChops
        path = self.save_picture(picture, f"background-{output}.png")
        self.spawn(f"swaybg-{output}", ["swaybg", "-o", output, "-i", path, "-m", "center", "-c", "#000000"])
        expected = picture.convert("RGB")
        wait_for("the background",
                 lambda: ImageChops.difference(self.screenshot(output), expected).getbbox() is None,
                 timeout=timeout, interval=0.2)


BUTTON_LEFT = 272  # BTN_LEFT of linux/input-event-codes.h
KEY_ESCAPE = 0xFF1B


class MutterInput:
    """Pointer and keyboard through Mutter's remote-desktop interface, the way a remote-desktop
    tool drives GNOME: it reaches the desktop's own dialogs too. Absolute pointer motion needs
    a screen-cast stream of the monitor, made here and never read."""

    def __init__(self, session, connector="Meta-0"):
        import dbus
        self._session = session
        desktop = session.proxy("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                "org.gnome.Mutter.RemoteDesktop")
        path = desktop.CreateSession()
        self._desktop = session.proxy("org.gnome.Mutter.RemoteDesktop", path,
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        properties = session.proxy("org.gnome.Mutter.RemoteDesktop", path, "org.freedesktop.DBus.Properties")
        session_id = properties.Get("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")
        cast = session.proxy("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                             "org.gnome.Mutter.ScreenCast")
        cast_path = cast.CreateSession(dbus.Dictionary({"remote-desktop-session-id": session_id}, signature="sv"))
        cast_session = session.proxy("org.gnome.Mutter.ScreenCast", cast_path, "org.gnome.Mutter.ScreenCast.Session")
        self._stream = cast_session.RecordMonitor(connector, dbus.Dictionary({}, signature="sv"))
        self._desktop.Start()

    def move(self, x, y):
        self._desktop.NotifyPointerMotionAbsolute(self._stream, float(x), float(y))

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        self._desktop.NotifyPointerButton(BUTTON_LEFT, True)
        time.sleep(0.05)
        self._desktop.NotifyPointerButton(BUTTON_LEFT, False)

    def key(self, keysym):
        self._desktop.NotifyKeyboardKeysym(keysym, True)
        time.sleep(0.03)
        self._desktop.NotifyKeyboardKeysym(keysym, False)

    def close(self):
        try:
            self._desktop.Stop()
        except Exception:
            pass


def _gnome_screenshot(session, path):
    """The whole screen through the shell's own screenshot service, which serves the desktop's
    screenshot tool only: the test takes that tool's bus name for itself."""
    import dbus
    session.bus.request_name("org.gnome.Screenshot", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    shell = session.proxy("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot")

    def attempt():
        try:
            return bool(shell.Screenshot(False, False, str(path))[0])
        except dbus.DBusException as error:
            # The shell learns of the name's new owner a moment later.
            if "AccessDenied" in error.get_dbus_name():
                return False
            raise
    wait_for("a screenshot from the shell", attempt, timeout=10)


# The dialogs are found by their colours (Adwaita's, as Debian's GNOME 43 draws them); the
# known pictures of the tests have no long runs of these.
SHARE_BLUE = (53, 132, 228)
GTK_DIALOG = (250, 250, 250)
SHELL_DIALOG = (48, 48, 48)


def _near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def _box_of(picture, colour, min_run, step=2):
    """Bounding box (left, top, right, bottom) of the rows that hold a run of at least min_run
    pixels of colour; None when there is none."""
    width, height = picture.size
    pixels = picture.load()
    rows = []
    for y in range(0, height, step):
        run = best = 0
        start = best_start = 0
        for x in range(0, width, step):
            if _near(pixels[x, y], colour):
                if run == 0:
                    start = x
                run += step
                if run > best:
                    best, best_start = run, start
            else:
                run = 0
        if best >= min_run:
            rows.append((y, best_start, best_start + best))
    if not rows:
        return None
    return (min(r[1] for r in rows), rows[0][0], max(r[2] for r in rows), rows[-1][0])


def _find_share_dialog(screen):
    """Where to click in the portal's "Screen Share" dialog, or None while it is not shown."""
    content = _box_of(screen, GTK_DIALOG, 200)
    if content is None:
        return None
    left, top, right, bottom = content
    pixels = screen.load()
    blue = [(x, y) for y in range(max(0, top - 80), top + 40) for x in range(left, right)
            if _near(pixels[x, y], SHARE_BLUE, 12)]
    if len(blue) < 200:
        return None
    share = (sum(p[0] for p in blue) // len(blue), sum(p[1] for p in blue) // len(blue))
    middle = (left + right) // 2
    # The monitor's row: the first band of another shade in the content, below its caption.
    row_y = None
    y = top + 50
    while y < bottom:
        if not _near(pixels[middle, y], GTK_DIALOG, 3):
            band = y
            while y < bottom and not _near(pixels[middle, y], GTK_DIALOG, 3):
                y += 1
            if y - band >= 20:
                row_y = (band + y) // 2
                break
        y += 1
    if row_y is None:
        return None
    return {"share": share, "cancel": (2 * middle - share[0], share[1]), "row": (middle, row_y)}


def _find_access_dialog(screen):
    """Where "Deny" and "Allow" are in the shell's permission dialog, or None."""
    box = _box_of(screen, SHELL_DIALOG, 300)
    if box is None:
        return None
    left, top, right, bottom = box
    buttons_y = bottom + 20
    return {"deny": (left + (right - left) // 4, buttons_y), "allow": (left + 3 * (right - left) // 4, buttons_y)}
