"""The accessibility harness itself: the session it builds and what it leaves behind. (Reading
through it is what test_accessibility does.)"""
from atspi_harness import AccessibilityBus, bus_call, bus_connection, wait_until
from gi.repository import GLib
from harness import XServer
from lifetime import running
from mainwindow import MainWindow

DBUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")


def status(bus, prop):
    """A property of the launcher's org.a11y.Status, as toolkits read it."""
    connection = bus_connection(bus.session_address)
    try:
        return bus_call(connection, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                        "Get", GLib.Variant("(ss)", ("org.a11y.Status", prop)))[0]
    finally:
        connection.close_sync(None)


def pids_on(address):
    """The processes connected to the bus at address."""
    connection = bus_connection(address)
    try:
        names = bus_call(connection, *DBUS, "ListNames")[0]
        return {bus_call(connection, *DBUS, "GetConnectionUnixProcessID", GLib.Variant("(s)", (n,)))[0]
                for n in names if n.startswith(":")}
    finally:
        connection.close_sync(None)


def test_session_turns_accessibility_on_carries_the_program_and_stops_all_it_started(screenshot_bin, tmp_path):
    with XServer(800, 600) as server:
        with AccessibilityBus(server, read=False) as bus:
            assert status(bus, "IsEnabled") is True
            assert status(bus, "ScreenReaderEnabled") is True
            daemons = [bus._session, bus._launcher, bus._registry]
            launched = list(bus._launcher_children)
            assert len(launched) == 1, "the launcher starts the accessibility bus"

            # The program's toolkit finds the accessibility bus through the session and joins it.
            app = bus.start([screenshot_bin], tmp_path)
            MainWindow(server, app)
            wait_until(lambda: app.pid in pids_on(bus.a11y_address), 10,
                       what="the program on the accessibility bus")
            assert bus._registry.pid in pids_on(bus.a11y_address)
            app.terminate()
        assert all(p.poll() is not None for p in daemons)
        assert not any(running(pid) for pid in launched)
