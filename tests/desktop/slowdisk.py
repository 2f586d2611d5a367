"""A slow disk of the tests' own (tests/desktop/apps/slowfs.c over FUSE: about 1 MB/s, a second
per flush) and a probe of how long the program's window takes to answer (_NET_WM_PING, sent
by tests/desktop/apps/wmping.c, answered by the program's event loop)."""
import os
import shutil
import subprocess
import time
from pathlib import Path


class SlowDiskUnavailable(Exception):
    """Why no slow disk can be mounted here."""


class SlowDisk:
    """Mounts slowfs over a backing folder; files are read back from the backing folder."""

    def __init__(self, build_dir, where):
        program = Path(build_dir) / "tests" / "slowfs"
        if not program.exists():
            raise SlowDiskUnavailable("slowfs was not built (libfuse3-dev is missing)")
        if not os.path.exists("/dev/fuse"):
            raise SlowDiskUnavailable("no /dev/fuse here")
        self.backing = Path(where) / "backing"
        self.mount = Path(where) / "slow"
        self.backing.mkdir()
        self.mount.mkdir()
        self._fs = subprocess.Popen([program, self.backing, self.mount, "-f"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 10
        while not os.path.ismount(self.mount):
            if self._fs.poll() is not None:
                raise SlowDiskUnavailable(f"FUSE cannot mount here: {self._fs.stderr.read().strip()}")
            if time.monotonic() > deadline:
                self.close()
                raise SlowDiskUnavailable("the FUSE mount did not appear within 10 s")
            time.sleep(0.05)

    def close(self):
        if os.path.ismount(self.mount):
            tool = shutil.which("fusermount3") or shutil.which("fusermount")
            argv = [tool, "-u", "-z", self.mount] if tool else ["umount", "-l", self.mount]
            subprocess.run(argv, capture_output=True, timeout=30)
        try:
            self._fs.wait(10)
        except subprocess.TimeoutExpired:
            self._fs.kill()
            self._fs.wait()


class Ping:
    """Pings a window for a while in the background; result() gives the longest and the
    median wait in ms and how many pings went unanswered."""

    def __init__(self, xserver, build_dir, wid, seconds, interval_ms=10):
        self._probe = subprocess.Popen(
            [Path(build_dir) / "tests" / "wmping", str(wid), str(seconds), str(interval_ms)],
            env=xserver.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def result(self, timeout=60):
        out, err = self._probe.communicate(timeout=timeout)
        fields = out.split()
        if self._probe.returncode != 0 or len(fields) != 8:
            raise AssertionError(f"wmping failed: {out} {err}")
        return {"pings": int(fields[1]), "longest": float(fields[3]), "median": float(fields[5]),
                "unanswered": int(fields[7])}

    def stop(self):
        if self._probe.poll() is None:
            self._probe.kill()
            self._probe.communicate()
