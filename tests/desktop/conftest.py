import os
import subprocess
from pathlib import Path

import pytest

from harness import XServer


@pytest.fixture
def xserver():
    with XServer() as server:
        yield server


@pytest.fixture(scope="module")
def desktop(request):
    """One X desktop with a window manager for all the tests of a module: 24 bits deep, of the
    module's SCREEN (width, height) or 1920x1080."""
    width, height = getattr(request.module, "SCREEN", (1920, 1080))
    with XServer(width, height, 24, wm=True) as server:
        yield server


@pytest.fixture(scope="module")
def session(desktop):
    """The module's desktop with a private accessibility bus, read through by this process
    (which libatspi allows for one bus in a process's life: the module's tests share it)."""
    from atspi_harness import AccessibilityBus
    with AccessibilityBus(desktop) as bus:
        yield bus


def _path_from_env(name, what):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: it should name {what} (ctest sets it)")
    return Path(value)


@pytest.fixture(scope="session")
def screenshot_bin():
    path = _path_from_env("SCREENSHOT_BIN", "the built program")
    # A bare name would be looked up in PATH, where an installed package may sit.
    if not path.is_absolute():
        pytest.fail(f"SCREENSHOT_BIN must be an absolute path, not {path}")
    return path


@pytest.fixture(scope="session")
def build_dir():
    """The build tree; the small desktop programs are build_dir/tests/<name>."""
    return _path_from_env("SCREENSHOT_BUILD", "the build directory")


@pytest.fixture
def desktop_install(build_dir, tmp_path):
    """The build tree installed under a fresh prefix."""
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   capture_output=True, timeout=120)
    return prefix


@pytest.fixture
def window(desktop, screenshot_bin, tmp_path):
    """The program's main window on the X desktop the test module's own `desktop` fixture starts."""
    from mainwindow import MainWindow
    main = MainWindow.start(desktop, screenshot_bin, tmp_path)
    yield main
    main.app.terminate()
