"""The headless sway harness itself: an ordinary user's session of its own, stopped whole, and
a pointer and keyboard that reach a native Wayland window."""
import os
import stat
import time

from wayland_harness import Sway


def test_session_is_an_ordinary_users_own_and_stops_whole():
    with Sway() as sway:
        assert sway.run("id", "-u").stdout.decode().strip() != "0"
        runtime = os.stat(sway.runtime)
        assert stat.S_IMODE(runtime.st_mode) == 0o700
        assert runtime.st_uid == sway.uid
        assert (sway.runtime / sway.env["WAYLAND_DISPLAY"]).exists()
        assert "DISPLAY" not in sway.env
        bus = sway.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId")
        assert b"string" in bus.stdout
        pid = sway.compositor_pid
        folder = sway.dir
    assert not folder.exists()
    assert not os.path.exists(f"/proc/{pid}")


def test_pointer_and_keyboard_reach_a_native_window(build_dir):
    with Sway() as sway:
        app = sway.start([sway.program(build_dir / "tests" / "formdemo")],
                         env_extra={"QT_QPA_PLATFORM": "wayland"})
        window = sway.wait_window(app.pid)
        deadline = time.monotonic() + 10
        while "ready" not in app.stdout.splitlines():
            assert app.returncode is None and time.monotonic() < deadline, app.stderr
            time.sleep(0.05)
        layout = next(line.split() for line in app.stdout.splitlines() if line.startswith("layout "))
        left = window["rect"]["x"] + window["window_rect"]["x"] + int(layout[2])
        top = window["rect"]["y"] + window["window_rect"]["y"] + int(layout[3])
        sway.click(left + 60, top + 30)            # the tile
        sway.click(left + 85, top + 70)            # the edit
        sway.type_text("Привет, 42")
        sway.click(left + 85, top + 102)           # the button
        deadline = time.monotonic() + 10
        while "edit Привет, 42" not in app.stdout.splitlines():
            assert time.monotonic() < deadline, app.stdout + app.stderr
            time.sleep(0.05)
        assert "tile 1" in app.stdout.splitlines()
