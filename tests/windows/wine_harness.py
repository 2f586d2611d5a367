"""Windows programs under Wine on a private X server: a prefix of the test's own (a copy of
the suite's base prefix, which the ctest fixture makes), its server started before the
program and ended after it.

Every process is started here and stopped here, by its own pid or through the prefix's own
wineserver; other Wine prefixes and servers on this machine belong to other people.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "desktop"))
from harness import App, XServer  # noqa: E402  (the Linux desktop tests' X server)


def _first_of(*paths):
    """Debian's own paths first: /usr/bin/wine* are alternatives that need not be there."""
    for path in paths:
        if os.access(path, os.X_OK):
            return path
    return shutil.which(os.path.basename(paths[0])) or paths[0]


WINE = _first_of("/usr/lib/wine/wine64", "/usr/bin/wine64")
WINESERVER = _first_of("/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver", "/usr/bin/wineserver")
START_TIMEOUT = 60


def _required_path(name, what):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: it should name {what} (ctest sets it)")
    return Path(value)


def build_dir():
    return _required_path("SCREENSHOT_WINE_BUILD", "the Windows build folder")


def windows_program(name):
    """A small Windows program of tests/windows/apps, as built."""
    return build_dir() / "tests" / "windows" / f"{name}.exe"


class WinePrefix:
    """A fresh prefix for one test, on xserver's display (None: no display, for programs
    that show no window). lang sets Wine's language (ru_RU.UTF-8 gives Russian system
    messages)."""

    def __init__(self, xserver, lang=None):
        self.xserver = xserver
        self.lang = lang
        self._tmp = None
        self.path = None
        self.env = None
        self._apps = []

    def __enter__(self):
        base = _required_path("SCREENSHOT_WINE_PREFIX", "the tests' base Wine prefix")
        if not (base / "system.reg").is_file():
            raise RuntimeError(f"{base} is no Wine prefix: the wine_prefix_start fixture makes it")
        self._tmp = tempfile.TemporaryDirectory(prefix="wine-")
        self.path = Path(self._tmp.name) / "prefix"
        try:
            subprocess.run(["cp", "-a", str(base), str(self.path)], check=True, timeout=START_TIMEOUT)
            display = self.xserver.env if self.xserver else {
                k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            self.env = dict(display, WINEPREFIX=str(self.path), WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")
            if self.lang:
                self.env.update(LANG=self.lang, LC_ALL=self.lang)
            # The server first, so Wine's helpers are its children and hold no test's pipe.
            self._quiet([WINESERVER, "-p"])
            self._quiet([WINE, "cmd", "/c", "exit"])
        except BaseException:
            self._shutdown()
            raise
        return self

    def __exit__(self, *exc):
        self._shutdown()
        return False

    def _quiet(self, argv, timeout=START_TIMEOUT):
        subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=timeout)

    def _shutdown(self):
        for app in self._apps:
            app.close()
        self._apps = []
        if self.env is not None:
            subprocess.run([WINESERVER, "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=START_TIMEOUT)
            subprocess.run([WINESERVER, "-w"], env=self.env, timeout=START_TIMEOUT)
        if self._tmp is not None:
            self._tmp.cleanup()
            self._tmp = None

    def windows_path(self, path):
        """A Linux path as the program sees it (Wine maps / to drive Z:)."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def run(self, exe, *args, cwd=None, timeout=60, encoding="utf-8"):
        """Runs a program to its end; returns the finished process, its output as text in
        encoding (a Windows program writing to a pipe uses the language's ANSI code page)."""
        return subprocess.run([WINE, str(exe), *map(str, args)], cwd=cwd, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              encoding=encoding, errors="replace", timeout=timeout)

    def start(self, exe, *args, cwd):
        """Starts a program and returns at once; its output goes to files."""
        app = App([WINE, exe, *args], cwd, self.env)
        self._apps.append(app)
        return app

    def wait_window(self, name, timeout=30):
        """The X window of a Wine top-level window titled name, once it is shown."""
        return self.xserver.wait_window(name, timeout)

    def wait_exit(self, app, timeout=15):
        """The program's exit status; Wine passes the Windows one on."""
        deadline = time.monotonic() + timeout
        while app.returncode is None:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{app.pid} did not end; stderr: {app.stderr}")
            time.sleep(0.05)
        return app.returncode
