"""A desktop session's accessibility bus, and a program on it read as a screen reader reads it.

A screen reader finds programs over AT-SPI: a session bus carries org.a11y.Bus (the bus
launcher), which hands out the address of a second bus, the accessibility bus, where the
registry daemon and every program's toolkit bridge meet. Here all of that is private to one
test: its own session bus (no service activation, so nothing starts behind our back), the
launcher with accessibility and the screen reader turned on, and the registry, each started
and stopped by its pid. Programs started through AccessibilityBus.start see only this session.

The reading side is pyatspi in this process: roles, names, states, relations, the value,
action and text interfaces, and events. Reads bypass the client cache, so what a check sees is
what the program answers now.
"""
import os
import re
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402,F401  (its helpers extend Atspi's classes)

from harness import START_TIMEOUT  # noqa: E402
from lifetime import Harness, Lifetime, start_session_bus, wait_for  # noqa: E402
from lifetime import children as child_processes  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"
A11Y_BUS_NAME = "org.a11y.Bus"
REGISTRY_NAME = "org.a11y.atspi.Registry"
ALWAYS_SENT = ("object", "focus:", "window")

# libatspi connects once per process and cannot start over on another bus, so a process
# reads through one accessibility bus in its life (the tests of a module share one).
_claimed = False


def pump(seconds=0.0):
    """Lets libatspi handle what the buses sent (events, replies) for about seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_until(condition, timeout=10, what="condition", step=0.05):
    """Polls condition while pumping the bus; returns its first true value."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        pump(step)


def bus_connection(address):
    """A private connection to the bus at address (close it with close_sync(None))."""
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def bus_call(connection, name, path, interface, method, args=None):
    """A method call's reply, unpacked."""
    return connection.call_sync(name, path, interface, method, args, None,
                                Gio.DBusCallFlags.NONE, 2000, None).unpack()


class AccessibilityBus(Harness):
    """A private session bus with the accessibility bus on it, accessibility turned on, for
    programs on xserver's display. Use as a context manager. Reading through it (read=True)
    is for one bus in a process's life; the daemons alone can come and go any number of times."""

    def __init__(self, xserver, read=True):
        self.xserver = xserver
        self.read = read
        self.session_address = None
        self.a11y_address = None
        self._session = None
        self._launcher = None
        self._launcher_children = []
        self._registry = None
        self._saved_environ = {}
        self._always = None

    # --- lifetime ---

    def _launch(self):
        global _claimed
        if self.read:
            if _claimed:
                raise RuntimeError("one accessibility bus to read through per process: "
                                   "libatspi cannot reconnect")
            _claimed = True
        self.life = Lifetime("a11y-")
        self._runtime_dir = self.life.folder("runtime")
        self._start_session_bus()
        self._start_launcher()
        self._start_registry()
        if self.read:
            self._read_through_this_bus()
            # Toolkits send only the events someone listens to, and learn of a new listener
            # a moment late: listening to all of them from the start, before any program,
            # makes every later EventLog see events from the first.
            self._always = EventLog(ALWAYS_SENT, record=False)

    @property
    def env(self):
        """What a program needs to be on this session (and on the X server's display)."""
        return dict(self.xserver.env, DBUS_SESSION_BUS_ADDRESS=self.session_address,
                    XDG_RUNTIME_DIR=self._runtime_dir)

    def _start_session_bus(self):
        # No service activation: every daemon on this bus is one we started.
        self._session, self.session_address = start_session_bus(
            self.life.spawn, self.life.dir / "session.conf", self.life.dir / "bus",
            activation=False, timeout=START_TIMEOUT)

    def _daemon_env(self):
        # GSettings in memory: the launcher must not write the user's real settings.
        return dict(self.env, GSETTINGS_BACKEND="memory")

    def _start_launcher(self):
        # --screen-reader=1 is what a running screen reader announces; toolkits turn their
        # bridges on for it (Status.IsEnabled, Status.ScreenReaderEnabled).
        # The launcher ends the accessibility bus it started, but need not wait for it: the
        # bus is ended too, by its pid, and waited for.
        self._launcher = self.life.spawn(
            "launcher", [LAUNCHER, "--launch-immediately", "--a11y=1", "--screen-reader=1"],
            env=self._daemon_env(), whole_tree=True)
        session = bus_connection(self.session_address)
        try:
            self.a11y_address = self._wait_call(
                lambda: bus_call(session, A11Y_BUS_NAME, "/org/a11y/bus", "org.a11y.Bus",
                                   "GetAddress")[0], self._launcher, "the bus launcher")
        finally:
            session.close_sync(None)
        self._launcher_children = child_processes(self._launcher.pid)

    def _start_registry(self):
        self._registry = self.life.spawn(
            "registry", [REGISTRY], env=dict(self._daemon_env(), AT_SPI_BUS_ADDRESS=self.a11y_address))
        bus = bus_connection(self.a11y_address)
        try:
            def ours():
                owner_pid = bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                       GLib.Variant("(s)", (REGISTRY_NAME,)))[0]
                return owner_pid == self._registry.pid
            self._wait_call(ours, self._registry, "the registry daemon")
        finally:
            bus.close_sync(None)

    def _read_through_this_bus(self):
        for name, value in (("DBUS_SESSION_BUS_ADDRESS", self.session_address),
                            ("AT_SPI_BUS_ADDRESS", self.a11y_address)):
            self._saved_environ[name] = os.environ.get(name)
            os.environ[name] = value
        Atspi.init()
        # Fresh reads every time: a check must see what the program answers now.
        Atspi.get_desktop(0).set_cache_mask(Atspi.Cache.NONE)

    @staticmethod
    def _wait_call(call, process, what):
        return wait_for(what, call, START_TIMEOUT, alive=lambda: process.poll() is None,
                        retry_on=(GLib.Error,))

    def _shutdown(self):
        if self._always is not None:
            self._always.stop()
            self._always = None
        for name, value in self._saved_environ.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self._saved_environ = {}
        super()._shutdown()

    # --- programs on this session ---

    def start(self, argv, cwd, env_extra=None):
        """Starts a program on the X server's display and this session (see XServer.start)."""
        extra = dict(self.env)
        extra.update(env_extra or {})
        return self.xserver.start(argv, cwd, extra)

    def application(self, app, timeout=15):
        """The program's root object (role application), once its bridge is on the bus."""
        def find():
            if app.returncode is not None:
                raise AssertionError(f"the program ended ({app.returncode}): {app.stderr}")
            desktop = Atspi.get_desktop(0)
            for index in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(index)
                try:
                    if child is not None and child.get_process_id() == app.pid:
                        return child
                except GLib.Error:
                    continue
            return None
        return wait_until(find, timeout, what="the program on the accessibility bus")

    def listen(self, *event_types):
        """Starts recording events (e.g. "object:text-changed"); see EventLog."""
        return EventLog(event_types)


class ScreenReader(Harness):
    """Orca on an AccessibilityBus, as a person who cannot see the screen runs it, with what it
    says read back from its own debug log (every utterance is logged there as it is spoken, as
    "SPEECH OUTPUT: '...'").
    Its settings, caches and home are a temporary folder of its own, and it speaks through no
    speech server: the speech dispatcher's client is pointed at a spawn command that does not
    exist, so none is started behind our back. Use as a context manager."""

    ORCA = "orca"
    _SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?[{\[]")

    def __init__(self, bus):
        self.bus = bus
        self._app = None
        self._log = None
        self._heard = 0

    def _launch(self):
        self.life = Lifetime("orca-")
        home = self.life.dir
        self._log = home / "orca.log"
        for folder in ("prefs", "config", "data", "cache"):
            (home / folder).mkdir()
        # Orca writes its debug log in blocks; its own customization file, read at start,
        # makes it write each line as it comes, so the test reads what was said at once.
        (home / "prefs" / "orca-customizations.py").write_text(
            "import orca.debug\norca.debug.debugFile.reconfigure(line_buffering=True)\n")
        env = dict(os.environ)
        env.update(self.bus._daemon_env())
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                   XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                   SPEECHD_CMD=str(home / "no-speech-server"), LC_ALL="C.UTF-8", LANGUAGE="")
        self._app = self.life.start([self.ORCA, "--debug-file", self._log, "-u", home / "prefs"],
                                    home, env)
        try:
            wait_until(self._started, START_TIMEOUT, what="Orca to start")
        except AssertionError as error:
            raise AssertionError(f"{error}: {self._app.stderr[-2000:]}") from None

    def _started(self):
        if self._app.returncode is not None:
            raise AssertionError(f"Orca ended at start ({self._app.returncode}): {self._app.stderr}")
        return "Startup complete" in self._log_text()

    def _log_text(self):
        try:
            return self._log.read_text(errors="replace")
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Everything Orca has said, in order."""
        return self._SPOKEN.findall(self._log_text())

    def mark(self):
        """Starts what since_mark returns: what Orca says from now on."""
        self._heard = len(self.spoken())

    def since_mark(self):
        return self.spoken()[self._heard:]

    def wait_said(self, matches, timeout=10, what="an utterance"):
        """The first utterance since the mark for which matches is true, waiting for it."""
        def found():
            return next((u for u in self.since_mark() if matches(u)), None)
        return wait_until(found, timeout,
                          what=f"Orca to say {what}; it said {self.since_mark()}")


class Event:
    """One event as it arrived: its type, its source as it read then, and its details."""

    def __init__(self, raw):
        self.type = raw.type
        self.detail1, self.detail2 = raw.detail1, raw.detail2
        self.any_data = raw.any_data
        self.source = raw.source
        try:
            self.source_role = raw.source.get_role_name()
            self.source_name = raw.source.get_name()
        except GLib.Error:
            self.source_role = self.source_name = None

    def __repr__(self):
        return (f"<{self.type} from {self.source_role} {self.source_name!r}"
                f" ({self.detail1}, {self.detail2}, {self.any_data!r})>")


class EventLog:
    """Events of the given types, from every program on the bus, in order of arrival, from
    the moment it is made."""

    def __init__(self, event_types, record=True):
        self.events = []
        self._types = event_types
        self._listener = Atspi.EventListener.new(self._record if record else self._ignore)
        for event_type in event_types:
            self._listener.register(event_type)
        pump(0.2)

    def _record(self, raw):
        self.events.append(Event(raw))

    @staticmethod
    def _ignore(raw):
        pass

    def stop(self):
        for event_type in self._types:
            self._listener.deregister(event_type)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def matching(self, event_type, source=None):
        """Events whose type starts with event_type, from source if given."""
        return [e for e in self.events
                if e.type.startswith(event_type) and (source is None or e.source == source)]

    def wait(self, event_type, source=None, timeout=10):
        """The first matching event, waiting for it."""
        return wait_until(lambda: (self.matching(event_type, source) or [None])[0], timeout,
                          what=f"{event_type} event; seen: {self.events}")


# --- reading objects as a screen reader does ---

def role(obj):
    return obj.get_role_name()


def name(obj):
    return obj.get_name()


def states(obj):
    """The object's states by their AT-SPI names ("showing", "focused", ...)."""
    state_set = obj.get_state_set()
    return {s.value_nick for s in state_set.get_states()}


def relations(obj):
    """The object's relations: {relation name ("labelled-by", ...): [targets]}."""
    found = {}
    for relation in obj.get_relation_set():
        kind = relation.get_relation_type().value_nick
        found.setdefault(kind, []).extend(
            relation.get_target(i) for i in range(relation.get_n_targets()))
    return found


def interfaces(obj):
    return set(obj.get_interfaces())


def children(obj):
    return [obj.get_child_at_index(i) for i in range(obj.get_child_count())]


def parent(obj):
    return obj.get_parent()


def descendants(root, role_name=None, name_is=None):
    """Every object below root in tree order, optionally of one role and name."""
    found = []
    for child in children(root):
        if child is None:
            continue
        if (role_name is None or role(child) == role_name) and (name_is is None or name(child) == name_is):
            found.append(child)
        found += descendants(child, role_name, name_is)
    return found


def find(root, role_name, name_is):
    """The one object of that role and name below root."""
    found = descendants(root, role_name, name_is)
    assert len(found) == 1, f"{len(found)} {role_name} named {name_is!r} in:\n{dump(root)}"
    return found[0]


def screen_rect(obj):
    """x, y, width, height on the screen."""
    extents = obj.get_extents(Atspi.CoordType.SCREEN)
    return extents.x, extents.y, extents.width, extents.height


def value(obj):
    """The value interface as (minimum, maximum, current)."""
    return obj.get_minimum_value(), obj.get_maximum_value(), obj.get_current_value()


def set_value(obj, number):
    """Sets the current value, as a screen reader's user does; True if the program took it."""
    return obj.set_current_value(float(number))


def action_names(obj):
    # get_action_name is marked deprecated, but its replacement is not in the bindings.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return [obj.get_action_name(i) for i in range(obj.get_n_actions())]


def do_action(obj, action):
    """Runs the named action; True if the program accepted it."""
    names = action_names(obj)
    assert action in names, f"{role(obj)} {name(obj)!r} offers {names}, not {action!r}"
    return obj.do_action(names.index(action))


def text(obj):
    """The whole text of an object with the text interface."""
    return obj.get_text(0, obj.get_character_count())


def dump(root, depth=0):
    """The tree below root as lines of role, name, states and relations, for messages."""
    lines = []
    for child in children(root):
        if child is None:
            continue
        related = {k: [name(t) for t in v] for k, v in relations(child).items()}
        lines.append("  " * depth + f"{role(child)} {name(child)!r} {sorted(states(child))}"
                     + (f" {related}" if related else ""))
        lines.append(dump(child, depth + 1))
    return "\n".join(line for line in lines if line)
