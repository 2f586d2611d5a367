"""The lifetime code every harness shares: what it started ends, whole and by its pid, even when
a start or an end fails, and a failed start says what the server said."""
import subprocess
import time

import pytest

from harness import XServer
from lifetime import Lifetime, StartError, descendants, running, start_session_bus


def test_a_server_that_fails_to_start_is_reported_with_its_own_words_and_cleaned_up():
    server = XServer(64, 48, extra_args=("-no-such-option",))
    began = time.monotonic()
    with pytest.raises(StartError) as raised:
        with server:
            pass
    # Xvfb's exit is noticed at once, not at the end of the start timeout.
    assert time.monotonic() - began < 10
    message = str(raised.value)
    assert message.startswith("Xvfb ") and "Unrecognized option: -no-such-option" in message
    assert server._xvfb.poll() is not None
    assert not server.dir.exists()


def test_closing_ends_every_process_tree_and_folder_even_when_one_end_fails():
    life = Lifetime("lifetime-test-")
    # A server that starts a helper of its own, and waits on it, as a bus launcher does.
    server = life.spawn("server", ["sh", "-c", "sleep 60 & echo started; wait"], whole_tree=True)
    helpers = []
    deadline = time.monotonic() + 10
    while not helpers:
        assert time.monotonic() < deadline, life.log("server")
        helpers = descendants(server.pid)
        time.sleep(0.05)
    app = life.start(["sleep", "60"], cwd=life.dir, env=None)
    ended = []
    life.at_close(lambda: ended.append("first"))

    def failing_end():
        raise OSError("an end that fails")
    life.at_close(failing_end)
    life.at_close(lambda: ended.append("last"))

    with pytest.raises(OSError, match="an end that fails"):
        life.close()
    assert ended == ["last", "first"], "ends run newest first, and past a failing one"
    assert app.returncode is not None
    assert server.poll() is not None
    assert not any(running(pid) for pid in helpers), "what the server started is ended too"
    assert not life.dir.exists()


@pytest.mark.parametrize("activation, offered", [(False, False), (True, True)],
                         ids=["only ours", "installed services on demand"])
def test_a_private_session_bus_starts_installed_services_only_when_asked(activation, offered):
    # org.a11y.Bus is installed with the accessibility packages the desktop tests need.
    with Lifetime("bus-test-") as life:
        bus, address = start_session_bus(life.spawn, life.dir / "bus.conf", life.dir / "bus",
                                         activation, timeout=15)
        assert address.startswith(f"unix:path={life.dir / 'bus'}")
        listed = subprocess.run(
            ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"],
            capture_output=True, text=True, timeout=10, check=True).stdout
        assert ('"org.a11y.Bus"' in listed) == offered
    assert bus.poll() is not None
