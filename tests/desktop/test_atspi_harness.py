"""The accessibility harness itself: the session it builds, what it reads, what it leaves."""
from gi.repository import Gio, GLib

import atspi_harness as at
from atspi_harness import AccessibilityBus
from harness import XServer
from mainwindow import MainWindow, wait_until


def status(bus, prop):
    connection = Gio.DBusConnection.new_for_address_sync(
        bus.session_address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    try:
        reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                     "Get", GLib.Variant("(ss)", ("org.a11y.Status", prop)), None,
                                     Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]
    finally:
        connection.close_sync(None)


# libatspi reads through one bus per process, so the whole life of one is a single test.
def test_session_turns_accessibility_on_reads_the_program_and_stops_all_it_started(screenshot_bin, tmp_path):
    with XServer(800, 600, wm=True) as server:
        with AccessibilityBus(server) as bus:
            assert status(bus, "IsEnabled") is True
            assert status(bus, "ScreenReaderEnabled") is True
            daemons = [bus._session, bus._launcher, bus._registry]
            launched = list(bus._launcher_children)
            assert len(launched) == 1, "the launcher starts the accessibility bus"

            app = bus.start([screenshot_bin], tmp_path)
            window = MainWindow(server, app)
            root = bus.application(app)
            assert at.role(root) == "application"
            assert [at.name(c) for c in at.children(root)
                    if "showing" in at.states(c)] == ["Скриншот"]

            # Typing reaches the reader as an event from the focused field, whose text the
            # reader then reads.
            log = bus.listen("object:text-changed")
            server.xdotool("windowactivate", "--sync", str(window.wid))
            focused = wait_until(lambda: [o for o in at.descendants(root) if "focused" in at.states(o)],
                                 5, what="a focused object")
            assert len(focused) == 1 and at.role(focused[0]) == "text"
            server.type_text("5")
            event = log.wait("object:text-changed:insert")
            assert (event.source_role, event.any_data) == ("text", "5")
            assert at.text(focused[0]) == "05"
            log.stop()
            app.terminate()
        assert all(p.poll() is not None for p in daemons)
        assert all(not at._alive(pid) for pid in launched)
