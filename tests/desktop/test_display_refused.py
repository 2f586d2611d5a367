"""Start-up on a display that cannot be used says what is wrong with it: a screen the server
does not have, a server that refuses this user, no server at all, no Wayland compositor where
WAYLAND_DISPLAY points."""
import os
import struct
import subprocess

import pytest

from harness import XServer

NO_SERVER = "no X server answers there"


def start(binary, display, cwd, **env):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    if display is not None:
        environment["DISPLAY"] = display
    environment.update(env)
    result = subprocess.run([binary], cwd=cwd, env=environment, capture_output=True, text=True, timeout=30)
    assert result.returncode == 1, result.stderr
    ours = [line for line in result.stderr.splitlines() if line.startswith("screenshot: ")]
    assert len(ours) == 1, result.stderr
    return ours[0]


def cookie_file(path):
    """An authority file with one MIT-MAGIC-COOKIE-1 for any display (family 0xFFFF)."""
    def counted(data):
        return struct.pack(">H", len(data)) + data
    path.write_bytes(struct.pack(">H", 0xFFFF) + counted(b"") + counted(b"") +
                     counted(b"MIT-MAGIC-COOKIE-1") + counted(os.urandom(16)))
    return path


def test_a_screen_the_server_does_not_have(screenshot_bin, tmp_path):
    with XServer(640, 480) as desktop:
        message = start(screenshot_bin, desktop.display + ".1", tmp_path)
    assert "no screen 1" in message and NO_SERVER not in message, message


def test_a_server_that_refuses_this_user(screenshot_bin, tmp_path):
    server_cookie = cookie_file(tmp_path / "server.auth")
    (tmp_path / "none.auth").write_bytes(b"")
    with XServer(640, 480, extra_args=("-auth", server_cookie)) as desktop:
        message = start(screenshot_bin, desktop.display, tmp_path, XAUTHORITY=str(tmp_path / "none.auth"))
        # With the server's cookie the same display is fine: the refusal was about the user.
        allowed = subprocess.run(["xdpyinfo"], env=dict(desktop.env, XAUTHORITY=str(server_cookie)),
                                 capture_output=True, timeout=30)
    assert "refused" in message and "authoris" in message and NO_SERVER not in message, message
    assert allowed.returncode == 0


def test_no_server_at_all(screenshot_bin, tmp_path):
    # Nothing listens on the loopback port of display 59000 (TCP port 65000).
    message = start(screenshot_bin, "127.0.0.1:59000", tmp_path)
    assert NO_SERVER in message, message


# Nothing listens at these: an empty runtime folder of the test's own, a port nothing uses.
NO_X = "127.0.0.1:59000"
NO_X_MESSAGE = "cannot open the display 127.0.0.1:59000 (DISPLAY): no X server answers there."


@pytest.mark.parametrize("display, env, expected", [
    (None, {"WAYLAND_DISPLAY": "wayland-none"},
     "cannot open the display: no Wayland compositor answers at wayland-none (WAYLAND_DISPLAY), and DISPLAY is not set."),
    (NO_X, {"WAYLAND_DISPLAY": "wayland-none"},
     NO_X_MESSAGE + " No Wayland compositor answers at wayland-none (WAYLAND_DISPLAY) either."),
    (None, {"QT_QPA_PLATFORM": "wayland"},
     "cannot open the Wayland display: WAYLAND_DISPLAY is not set."),
    (NO_X, {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"},
     "cannot open the Wayland display wayland-none (WAYLAND_DISPLAY): no compositor answers there."),
    # Asked for X11, the absent compositor is no part of the answer.
    (NO_X, {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-none"}, NO_X_MESSAGE),
], ids=["compositor gone, no X", "neither answers", "Wayland asked, none named", "Wayland asked, none answers",
        "X11 asked"])
def test_no_wayland_compositor_where_it_is_named(screenshot_bin, tmp_path, display, env, expected):
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    (tmp_path / "work").mkdir()
    message = start(screenshot_bin, display, tmp_path / "work", XDG_RUNTIME_DIR=str(runtime), **env)
    assert message == "screenshot: " + expected
    assert list((tmp_path / "work").iterdir()) == []
