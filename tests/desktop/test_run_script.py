"""The README's run command: it refuses without a display, and brings the window up on one."""
import os
import subprocess
from pathlib import Path

from harness import XServer
from mainwindow import EXIT, MainWindow

REPO = Path(__file__).resolve().parents[2]
RUN = REPO / "scripts" / "run.sh"


def test_run_without_a_display_says_so_and_fails(tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([str(RUN)], cwd=tmp_path, env=env, capture_output=True, text=True,
                            timeout=60)
    assert result.returncode != 0
    assert "DISPLAY" in result.stderr and "Xvfb" in result.stderr
    assert list(tmp_path.iterdir()) == []


def test_run_builds_and_shows_the_window(tmp_path):
    # Builds its own tree (build-run) on the first run: a few minutes.
    with XServer(wm=True) as desktop:
        app = desktop.start([RUN], tmp_path)
        try:
            window = MainWindow(desktop, app, timeout=540)
            window.choose(EXIT)
            assert app.wait(10) == 0
        finally:
            app.terminate()
