"""Headless GNOME and KWin sessions for the tests, on the base of wayland_harness.Session: their
own runtime folder, session bus, PipeWire, WirePlumber and (GNOME) the desktop portal, as an
ordinary user. Both run Xwayland, as the desktops do, and the program's windows go there; the
test finds them with X11's own queries and drives them through the compositor's input.
"""
import os
import shutil
import time
from pathlib import Path

from lifetime import command_line, descendants, stop_pid
from wayland_harness import BUTTON_LEFT, Session, XwaylandView, wait_for

INSTALLED_PORTALS = Path("/usr/share/xdg-desktop-portal/portals")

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


def _xwayland_of(compositor):
    """DISPLAY and XAUTHORITY of the Xwayland a compositor of ours started, once it runs."""
    for pid in descendants(compositor.pid):
        argv = command_line(pid)
        if argv and Path(argv[0]).name == "Xwayland":
            display = next((a for a in argv[1:] if a.startswith(":")), None)
            auth = argv[argv.index("-auth") + 1] if "-auth" in argv else None
            if display:
                return {"DISPLAY": display, "XAUTHORITY": auth}
    return None


class _XwaylandDesktop(Session):
    """A desktop whose Xwayland holds the program's windows."""

    def _wait_for_xwayland(self, compositor):
        x = wait_for("Xwayland", lambda: _xwayland_of(compositor), alive=lambda: compositor.poll() is None)
        self.env.update({k: v for k, v in x.items() if v})
        wait_for("Xwayland to answer", lambda: self.run("xdpyinfo", check=False).returncode == 0,
                 alive=lambda: compositor.poll() is None)

    def through_xwayland(self):
        return XwaylandView(self, self.input)


class Gnome(_XwaylandDesktop):
    """gnome-shell --headless with one virtual monitor, in a mount namespace of its own with a
    private system bus (it takes /run/systemd/seats for a running systemd and wants logind
    otherwise). Needs root for the namespace, or unprivileged user namespaces.
    leave_out: interfaces of the portal (such as "ScreenCast") that its GNOME back end is not
    to serve here, as on a desktop whose portal lacks them."""

    name = "gnome"
    desktop = "GNOME"
    socket = "wayland-shot"

    def __init__(self, width=1920, height=1080, leave_out=()):
        super().__init__()
        self.width, self.height = width, height
        self.leave_out = leave_out
        self._input = None

    def _start(self):
        self._start_bus()
        self.start_pipewire()
        self._start_compositor()
        self.start_portal(self._portal_descriptions() if self.leave_out else None)

    def _portal_descriptions(self):
        """The installed back-end descriptions, the GNOME one without the interfaces left out."""
        folder = self.dir / "portals"
        shutil.copytree(INSTALLED_PORTALS, folder)
        description = folder / "gnome.portal"
        text = description.read_text()
        for interface in self.leave_out:
            text = text.replace(f"org.freedesktop.impl.portal.{interface};", "")
        description.write_text(text)
        for path in [folder, *folder.iterdir()]:
            os.chmod(path, 0o755 if path.is_dir() else 0o644)
        return folder

    def _start_compositor(self):
        system_config = self.dir / "system-bus.conf"
        system_config.write_text(SYSTEM_BUS_CONFIG)
        os.chmod(system_config, 0o644)
        # A machine without systemd may have neither folder: then a /run of our own.
        inner = ("if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd || exit 1; fi; "
                 "if [ -d /run/dbus ]; then mount -t tmpfs tmpfs /run/dbus || exit 1; "
                 "else mount -t tmpfs tmpfs /run && mkdir /run/dbus || exit 1; fi; "
                 f"dbus-daemon --config-file={system_config} --fork --print-pid=3 3>{self.dir}/system-bus.pid && "
                 'exec "$@"')
        shell = self.as_user(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                              f"{self.width}x{self.height}", f"--wayland-display={self.socket}"])
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if os.getuid() != 0:
            namespace[1:1] = ["--map-root-user"]
        self._shell = self.spawn("gnome-shell", [*namespace, "--", "bash", "-c", inner, "bash", *shell], user=False)
        alive = lambda: self._shell.poll() is None  # noqa: E731
        wait_for("gnome-shell", lambda: self.has_name("org.gnome.Mutter.RemoteDesktop")
                 and self.has_name("org.gnome.Shell.Screenshot"), alive=alive)
        self.env["WAYLAND_DISPLAY"] = self.socket
        self._wait_for_xwayland(self._shell)
        self.tell_bus(WAYLAND_DISPLAY=self.socket, DISPLAY=self.env["DISPLAY"])

    def _shutdown(self):
        if self._input is not None:
            self._input.close()
            self._input = None
        pid_file = self.dir / "system-bus.pid" if self.dir else None
        text = pid_file.read_text().strip() if pid_file and pid_file.exists() else ""
        super()._shutdown()
        if text:
            stop_pid(int(text.split()[0]))

    @property
    def input(self):
        if self._input is None:
            self._input = MutterInput(self)
        return self._input

    @staticmethod
    def framed(window):
        """A window of Xwayland on the screen with the title bar and the shadow GNOME draws
        around it: x, y, width, height."""
        x, y, w, h = window.geometry()
        return x - 40, y - 80, w + 80, h + 120

    def screenshot(self):
        """What the screen shows now, as an RGB picture."""
        from PIL import Image
        path = self.scratch / f"screen-{time.monotonic_ns()}.png"
        _gnome_screenshot(self, path)
        with Image.open(path) as picture:
            result = picture.convert("RGB")
        path.unlink()
        return result

    def show_picture(self, program, picture, timeout=30):
        """Shows picture full screen (a window of program) and leaves the overview the shell
        starts in; returns once the shell's own screenshot shows exactly the picture."""
        from PIL import ImageChops
        path = self.save_picture(picture)
        viewer = self.start([self.program(program), path], env_extra={"QT_QPA_PLATFORM": "wayland"})

        def shown():
            if ImageChops.difference(self.screenshot(), picture.convert("RGB")).getbbox() is None:
                return True
            self.input.key("Escape")
            return False
        wait_for("the picture on the screen", shown, timeout=timeout, interval=0.5,
                 alive=lambda: viewer.returncode is None)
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


# X keysyms of the keys the tests press, by xdotool's names.
KEYSYMS = {"Return": 0xFF0D, "BackSpace": 0xFF08, "Escape": 0xFF1B, "F10": 0xFFC7, "Down": 0xFF54,
           "Up": 0xFF52, "ctrl": 0xFFE3, "Tab": 0xFF09, "Left": 0xFF51, "Right": 0xFF53}


class MutterInput:
    """Pointer and keyboard through Mutter's remote-desktop interface, the way a remote-desktop
    tool drives GNOME: it reaches the desktop's own dialogs too. Absolute pointer motion needs
    a screen-cast stream of the monitor, made here and never read."""

    def __init__(self, session, connector="Meta-0"):
        import dbus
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

    def click(self, x, y, button=BUTTON_LEFT):
        self.move(x, y)
        time.sleep(0.05)
        self._desktop.NotifyPointerButton(button, True)
        time.sleep(0.05)
        self._desktop.NotifyPointerButton(button, False)

    def drag(self, start, end, steps=10):
        """Presses at start, moves to end in steps, releases there."""
        self.move(*start)
        time.sleep(0.05)
        self._desktop.NotifyPointerButton(BUTTON_LEFT, True)
        for step in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * step / steps, start[1] + (end[1] - start[1]) * step / steps)
            time.sleep(0.03)
        self._desktop.NotifyPointerButton(BUTTON_LEFT, False)

    def _keysym(self, keysym, pressed):
        self._desktop.NotifyKeyboardKeysym(keysym, pressed)
        time.sleep(0.03)

    def key(self, *keys):
        for key in keys:
            *modifiers, name = key.split("+")
            held = [KEYSYMS[m] for m in modifiers]
            for keysym in held:
                self._keysym(keysym, True)
            keysym = KEYSYMS.get(name, ord(name) if len(name) == 1 else None)
            self._keysym(keysym, True)
            self._keysym(keysym, False)
            for keysym in reversed(held):
                self._keysym(keysym, False)

    def type_text(self, text):
        """Text in the keyboard's own layout (Latin letters, digits)."""
        self.key(*text)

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


# evdev key codes (linux/input-event-codes.h) of the keys the tests press.
KEY_CODES = {"Return": 28, "BackSpace": 14, "Escape": 1, "F10": 68, "Down": 108, "Up": 103}


class KWin(_XwaylandDesktop):
    """KWin's own virtual back end, with Xwayland. The packaged binary carries a file capability
    that cannot be used here ("Operation not permitted"), so a plain copy runs; KWin finds its
    own parts by its name, so the copy keeps it. Input goes through KDE's fake input, which
    KWin grants to the pointer program by its desktop entry."""

    name = "kwin"
    desktop = "KDE"
    socket = "wayland-kwin"

    def __init__(self, width=1920, height=1080, data_dirs=()):
        super().__init__()
        self.width, self.height = width, height
        self.data_dirs = data_dirs
        self._pointer = None

    def _prepare(self):
        super()._prepare()
        # Where programs installed for the test keep their desktop entries.
        self.env["XDG_DATA_DIRS"] = ":".join([*map(str, self.data_dirs), self.env["XDG_DATA_DIRS"]])

    @staticmethod
    def framed(window):
        """A window of Xwayland on the screen with the frame and the shadow KWin draws around it."""
        x, y, w, h = window.geometry()
        return x - 70, y - 90, w + 140, h + 170

    def _start_compositor(self):
        binary = self.bin / "kwin_wayland"
        shutil.copyfile("/usr/bin/kwin_wayland", binary)
        os.chmod(binary, 0o755)
        self._kwin = self.spawn("kwin", [binary, "--virtual", "--xwayland", "--width", self.width, "--height",
                                         self.height, "--socket", self.socket, "--no-lockscreen",
                                         "--no-global-shortcuts"], env={"WAYLAND_DISPLAY": None})
        alive = lambda: self._kwin.poll() is None  # noqa: E731
        wait_for("kwin", lambda: self.has_name("org.kde.KWin") and (self.runtime / self.socket).exists(),
                 alive=alive)
        self.env["WAYLAND_DISPLAY"] = self.socket
        self._wait_for_xwayland(self._kwin)

    def install_entry(self, program, lines=()):
        """A desktop entry whose Exec= is program, as an installed program has, with more lines;
        KWin grants its restricted interfaces by it."""
        text = ["[Desktop Entry]", "Type=Application", f"Name={Path(program).name}", f"Exec={program}", *lines]
        path = self.home / ".local/share/applications" / f"{Path(program).name}.desktop"
        path.write_text("\n".join(text) + "\n")
        self.own(path)
        return path

    @property
    def input(self):
        return self

    @property
    def pointer_program(self):
        if self._pointer is None:
            build = os.environ.get("SCREENSHOT_BUILD")
            if not build:
                raise RuntimeError("SCREENSHOT_BUILD is not set: the pointer program lives there")
            self._pointer = self.program(Path(build) / "tests" / "wlpointer")
            self.install_entry(self._pointer, ["X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"])
        return self._pointer

    def click(self, x, y, button=BUTTON_LEFT):
        self.run(self.pointer_program, "move", x, y, self.width, self.height, "sleep", 50, "click", button)

    def key(self, *keys):
        argv = []
        for key in keys:
            argv += ["key", KEY_CODES[key], "sleep", 20]
        self.run(self.pointer_program, *argv)

    def type_text(self, text):
        raise NotImplementedError("no typing on KWin")
