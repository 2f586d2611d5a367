"""The stream a portal's screen cast arrives in, read by the program's own reader against a real
PipeWire (with WirePlumber to link the nodes) on a private runtime folder and session bus: a shot
waits a bounded time for a first frame, so a source that never sends one makes it fail, neither
at once nor hanging, while one frame sent is what the shot gets."""
import subprocess
import time

import pytest

from wayland_harness import COMMAND_TIMEOUT, Session, wait_for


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
    return dict(item.split("=", 1) for item in line.split())


@pytest.mark.parametrize("colour, timeout_ms", [(None, 300), ("3366cc", 5000)], ids=["no frame", "one frame"])
def test_wait_for_first_frame(build_dir, colour, timeout_ms):
    with PipeWireSession() as session:
        source = session.start([session.program(build_dir / "tests" / "pwsource"), *([colour] if colour else [])],
                               stdin=subprocess.PIPE)
        node = line_of(source, "node ", "the source's node").split()[1]
        reader = session.start([session.program(build_dir / "tests" / "pwstreamwait"), node, timeout_ms],
                               stdin=subprocess.PIPE)
        line_of(reader, "connected", "the reader's connection")
        # Linked before the wait begins: the reader is the only one the source can stream to.
        line_of(source, "streaming", "the source linked to the reader")
        # The frame (if any) is sent while the reader waits.
        tell(reader)
        time.sleep(0.5)
        tell(source)
        got = fields(line_of(reader, "ready=", "the reader's wait"))
        elapsed = int(got["elapsed_ms"]) / 1000
        if colour is None:
            assert got["ready"] == "0" and got["copied"] == "0", got
            # A behaviour check, not a benchmark: it waited, and it came back.
            assert 0.25 <= elapsed <= 5, got
        else:
            assert got["ready"] == "1" and got["copied"] == "1", got
            assert elapsed < 4, got  # the frame ended the wait, not its deadline
            assert (got["size"], got["pixel"], got["uniform"]) == ("64x48", colour, "1"), got
