"""What every test harness does with the servers and programs it starts: a private folder,
output kept in log files, waiting for a server to come up, and ending exactly what we started
(and what that started in turn) by its pid. Other servers on this machine belong to other
people: nothing here looks a process up by its name.

Standard library only, so that any harness can import it:
    with Lifetime("wine-") as life:
        with Announcement("the server", 15) as pipe:
            server = life.spawn("server", ["server", "--ready-fd", pipe.fd], pass_fds=[pipe.fd])
            ready = pipe.line(server)
        app = life.start(["program"], cwd=life.dir, env=env)
"""
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

STOP_TIMEOUT = 5
LOG_TAIL = 4000


class StartError(RuntimeError):
    """A server or program of ours did not come up, or died while we waited for it."""


def wait_for(what, check, timeout, interval=0.05, alive=None, retry_on=(), error=StartError):
    """Polls check() until it gives something true, which is returned. alive(): false once a
    process the wait needs has died, which ends the wait at once. An exception of a type in
    retry_on counts as "not yet" (a service that does not answer yet)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = check()
        except retry_on:
            result = None
        if result:
            return result
        if alive is not None and not alive():
            raise error(f"{what}: a process it needs has died")
        if time.monotonic() > deadline:
            raise error(f"{what}: not within {timeout} s")
        time.sleep(interval)


class Announcement:
    """A pipe a starting server writes one line to once it is ready (Xvfb's -displayfd,
    dbus-daemon's --print-address): give it pipe.fd and pass_fds=[pipe.fd], then pipe.line()."""

    def __init__(self, what, timeout):
        self.what, self.timeout = what, timeout
        self._read, self._write = os.pipe()

    @property
    def fd(self):
        return self._write

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._close_write()
        os.close(self._read)
        return False

    def _close_write(self):
        if self._write is not None:
            os.close(self._write)
            self._write = None

    def line(self, process):
        """The line the server wrote, without its newline; StartError if it ends or stays
        silent first. Our own copy of the write end is closed, so a server that ends without
        writing is seen at once."""
        self._close_write()
        deadline = time.monotonic() + self.timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or process.poll() is not None:
                raise StartError(f"{self.what} did not start")
            if select.select([self._read], [], [], left)[0]:
                chunk = os.read(self._read, 4096)
                if not chunk:
                    raise StartError(f"{self.what} closed its pipe before it was ready")
                text += chunk
        return text.decode().strip()


# --- processes of ours, and what they started ---

def stop(process, timeout=STOP_TIMEOUT):
    """Terminates one process we started (a Popen), then kills it if it lingers."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def children(pid):
    """The direct children of a process, by pid (from /proc)."""
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            found += [int(p) for p in (task / "children").read_text().split()]
        except OSError:
            continue
    return found


def descendants(pid):
    """Every process below one of ours, by pid, children before grandchildren."""
    found = []
    for child in children(pid):
        found.append(child)
        found += descendants(child)
    return found


def running(pid):
    """True while pid is a process that has not ended (a zombie has)."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state != "Z"


def command_line(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace").split("\0")[:-1]
    except OSError:
        return []


def _signal_and_wait(pid, signum, timeout):
    try:
        os.kill(pid, signum)
    except ProcessLookupError:
        return True
    deadline = time.monotonic() + timeout
    while running(pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def stop_pid(pid, timeout=STOP_TIMEOUT):
    """Ends a process of ours that is not our direct child (so cannot be waited for): SIGTERM,
    then SIGKILL if it lingers. True once it has ended."""
    return _signal_and_wait(pid, signal.SIGTERM, timeout) or _signal_and_wait(pid, signal.SIGKILL, timeout)


def stop_with_descendants(process, timeout=STOP_TIMEOUT):
    """Stops one direct child of ours, then whatever it had started itself."""
    if process is None:
        return
    below = descendants(process.pid) if process.poll() is None else []
    stop(process, timeout)
    for pid in below:
        stop_pid(pid, 2)


# --- a program of the test's, its output kept ---

class App:
    """A program started for a test; its output goes to files so it never blocks.
    popen_extra goes to Popen (another user's uid and gid, say)."""

    def __init__(self, argv, cwd, env, stdin=subprocess.DEVNULL, **popen_extra):
        self._dir = tempfile.TemporaryDirectory(prefix="app-")
        self.stdout_path = Path(self._dir.name) / "stdout"
        self.stderr_path = Path(self._dir.name) / "stderr"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(list(map(str, argv)), cwd=cwd, env=env,
                                            stdin=stdin, stdout=out, stderr=err, **popen_extra)

    @property
    def pid(self):
        return self.process.pid

    @property
    def returncode(self):
        return self.process.poll()

    @property
    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    @property
    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def wait(self, timeout=10):
        return self.process.wait(timeout)

    def terminate(self):
        stop(self.process)

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
        self.terminate()
        self._dir.cleanup()


# --- the owner of all one harness started ---

def _last_lines(text, size):
    """The whole lines within text's last size characters."""
    if len(text) <= size:
        return text
    return text[-size:].partition("\n")[2]


class Lifetime:
    """What one harness has started, ended in reverse order when it closes: programs, servers
    (with whatever they started in turn), other clean-ups, and last its private folder, which
    keeps each server's output in logs/NAME.log (a file never blocks a server, and shows what
    it said when a start fails). parent: where the folder is made (the system's temporary
    folder unless given); mode: its permissions."""

    def __init__(self, prefix, parent=None, mode=0o700):
        self.dir = Path(tempfile.mkdtemp(prefix=prefix, dir=parent))
        os.chmod(self.dir, mode)
        self.logs = self.dir / "logs"
        self.logs.mkdir(mode=0o755)
        os.chmod(self.logs, 0o755)
        self._ends = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def folder(self, name, mode=0o700):
        """A new folder in the private one."""
        path = self.dir / name
        path.mkdir(mode=mode)
        os.chmod(path, mode)
        return path

    def at_close(self, end):
        """end() is called when the lifetime closes, before what was started before it."""
        self._ends.append(end)

    def spawn(self, name, argv, env=None, cwd=None, whole_tree=False, **popen):
        """Starts a server, its output in logs/NAME.log; stopped when the lifetime closes, with
        whatever it started itself if whole_tree."""
        with open(self.logs / f"{name}.log", "ab") as log:
            process = subprocess.Popen([str(a) for a in argv], env=env, cwd=cwd,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, **popen)
        self.at_close(lambda: (stop_with_descendants if whole_tree else stop)(process))
        return process

    def start(self, argv, cwd, env, stdin=subprocess.DEVNULL, **popen):
        """A program of the test's (an App), closed when the lifetime closes."""
        app = App(argv, cwd, env, stdin, **popen)
        self.at_close(app.close)
        return app

    def log(self, name):
        path = self.logs / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def all_logs(self, tail=LOG_TAIL):
        """The last lines of every server's log, each under its name: for a failure's message."""
        return "\n".join(f"--- {p.name}\n{_last_lines(p.read_text(errors='replace'), tail)}"
                         for p in sorted(self.logs.glob("*.log")))

    def close(self):
        """Ends everything, newest first; an end that fails does not keep the others from
        running, and its error is raised once all have run."""
        failure = None
        while self._ends:
            try:
                self._ends.pop()()
            except BaseException as error:  # the other ends must still run
                failure = failure or error
        shutil.rmtree(self.dir, ignore_errors=True)
        if failure is not None:
            raise failure


class Harness:
    """A context manager over one Lifetime: _launch() starts what the harness needs, and a
    start that fails part way ends what it had started, a StartError carrying the servers'
    logs; leaving ends it all (_shutdown, which subclasses extend)."""

    life = None

    def __enter__(self):
        try:
            self._launch()
        except StartError as error:
            logs = self.life.all_logs() if self.life is not None else ""
            self._shutdown()
            raise StartError(f"{error}\n{logs}") from None
        except BaseException:
            self._shutdown()
            raise
        return self

    def __exit__(self, *exc):
        self._shutdown()
        return False

    def _launch(self):
        raise NotImplementedError

    def _shutdown(self):
        if self.life is not None:
            life, self.life = self.life, None
            life.close()


# --- a private session bus ---

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_session_bus(spawn, config, socket, activation, timeout):
    """A private session bus on socket, whoever connects (the test may be root, the session
    another user). activation: whether the bus may start installed services on demand (the
    portal's back ends); without it, every daemon on the bus is one we started. spawn(name,
    argv, **popen) starts it (as whom is the caller's choice); config: where its
    configuration is written. The process and its address, once it listens."""
    services = "<standard_session_servicedirs/>" if activation else ""
    Path(config).write_text(SESSION_BUS_CONFIG.format(socket=socket, services=services))
    os.chmod(config, 0o644)
    with Announcement("the session bus", timeout) as pipe:
        bus = spawn("dbus", ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}",
                             f"--print-address={pipe.fd}"], pass_fds=[pipe.fd])
        return bus, pipe.line(bus)
