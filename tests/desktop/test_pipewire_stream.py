"""The stream a portal's screen cast arrives in, against a real PipeWire (with WirePlumber to
link the nodes) on a private runtime folder and session bus: a shot waits a bounded time for a
first frame, so a source that never sends one makes it fail, neither at once nor hanging, while
one frame sent ends the wait and is what the shot gets. Read by the program's stream reader
directly, and through the screen cast route with a portal of the test's own (no real desktop
can be made to open a cast and send nothing)."""
import subprocess
import time

import pytest

from wayland_harness import COMMAND_TIMEOUT, Session, wait_for

NO_FRAME_WAIT_MS = 300
ONE_FRAME_WAIT_MS = 5000
COLOUR = "3366cc"
CASES = pytest.mark.parametrize("colour", [None, COLOUR], ids=["no frame", "one frame"])


class PipeWireSession(Session):
    """Only the bus, PipeWire and WirePlumber: no compositor."""

    name = "pipewire"

    def _start(self):
        self._start_bus()
        self.start_pipewire()


def line_of(app, prefix, what):
    def found():
        exited = app.returncode is not None
        line = next((line for line in app.stdout.splitlines() if line.startswith(prefix)), None)
        if line is None and exited:
            raise AssertionError(f"{what}: exited {app.returncode}\n{app.stdout}\n{app.stderr}")
        return line
    return wait_for(what, found, timeout=COMMAND_TIMEOUT)


def tell(app):
    app.process.stdin.write(b"go\n")
    app.process.stdin.flush()


def fields(line):
    """key=value words; an error=, last, runs to the end of the line."""
    line, _, error = line.partition(" error=")
    got = dict(item.split("=", 1) for item in line.split())
    if error:
        got["error"] = error
    return got


def read_after_link(source, reader, ready_line, result_prefix):
    """Lets reader (connected, waiting for its go) wait once source is linked to it, the one
    frame (if any) sent while it waits; what it printed, as fields."""
    line_of(reader, ready_line, "the reader's connection")
    # The reader is the only one the source can stream to.
    line_of(source, "streaming", "the source linked to the reader")
    tell(reader)
    time.sleep(0.5)
    tell(source)
    return fields(line_of(reader, result_prefix, "the reader's wait"))


def start_source(session, build_dir, *colours):
    source = session.start([session.program(build_dir / "tests" / "pwsource"), *[c for c in colours if c]],
                           stdin=subprocess.PIPE)
    return source, line_of(source, "node ", "the source's node").split()[1]


def check_wait(got, colour, succeeded):
    elapsed = int(got["elapsed_ms"]) / 1000
    if colour is None:
        assert not succeeded, got
        # A behaviour check, not a benchmark: it waited, and it came back.
        assert 0.25 <= elapsed <= 5, got
    else:
        assert succeeded, got
        assert elapsed < 4, got  # the frame ended the wait, not its deadline
        assert (got["size"], got["pixel"]) == ("64x48", colour), got


@CASES
def test_stream_waits_a_bounded_time_for_a_first_frame(build_dir, colour):
    with PipeWireSession() as session:
        source, node = start_source(session, build_dir, colour)
        timeout = ONE_FRAME_WAIT_MS if colour else NO_FRAME_WAIT_MS
        reader = session.start([session.program(build_dir / "tests" / "pwstreamwait"), node, timeout],
                               stdin=subprocess.PIPE)
        got = read_after_link(source, reader, "connected", "ready=")
        assert got["ready"] == got["copied"], got  # no frame to copy without one waited for
        check_wait(got, colour, got["ready"] == "1")
        if colour:
            assert got["uniform"] == "1", got
        assert reader.wait(COMMAND_TIMEOUT) == 0, reader.stderr


@CASES
def test_screen_cast_shot_waits_a_bounded_time_for_a_first_frame(build_dir, colour):
    with PipeWireSession() as session:
        source, node = start_source(session, build_dir, colour)
        portal = session.start([session.program(build_dir / "tests" / "fakescreencast"), node])
        line_of(portal, "ready", "the portal")
        timeout = ONE_FRAME_WAIT_MS if colour else NO_FRAME_WAIT_MS
        shot = session.start([session.program(build_dir / "tests" / "castgrab"), timeout], stdin=subprocess.PIPE)
        got = read_after_link(source, shot, "open", "elapsed_ms=")
        check_wait(got, colour, got["grab"] == "ok")
        if colour is None:
            assert got["error"] == "Canvas does not allow drawing", got  # as any failed shot
        assert shot.wait(COMMAND_TIMEOUT) == 0, shot.stderr


def test_the_first_shot_after_a_grant_takes_the_frame_the_desktop_settles_on(build_dir):
    # As the desktop's dialog fades out after its question: a first frame that still shows it,
    # and one right after without it. The shot is the second, not the first that came.
    dialog = "ff0000"
    with PipeWireSession() as session:
        source, node = start_source(session, build_dir, dialog, COLOUR)
        portal = session.start([session.program(build_dir / "tests" / "fakescreencast"), node])
        line_of(portal, "ready", "the portal")
        shot = session.start([session.program(build_dir / "tests" / "castgrab"), ONE_FRAME_WAIT_MS],
                             stdin=subprocess.PIPE)
        line_of(shot, "open", "the cast's session")
        line_of(source, "streaming", "the source linked to the shot")
        tell(shot)
        time.sleep(0.5)
        tell(source)
        time.sleep(0.03)
        tell(source)
        got = fields(line_of(shot, "elapsed_ms=", "the shot"))
        assert (got["grab"], got["pixel"]) == ("ok", COLOUR), got
        assert shot.wait(COMMAND_TIMEOUT) == 0, shot.stderr
