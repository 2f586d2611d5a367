"""The README's run command: it refuses without a display, and brings the window up on one."""
import os
import stat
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


def runtime_folder_of(pid):
    environ = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    values = [v.split(b"=", 1)[1] for v in environ if v.startswith(b"XDG_RUNTIME_DIR=")]
    assert len(values) == 1, "the program was started without XDG_RUNTIME_DIR"
    return Path(values[0].decode())


def test_run_builds_and_shows_the_window_without_a_runtime_folder_warning(tmp_path):
    # Builds its own tree (build-run) on the first run: a few minutes.
    with XServer(wm=True) as desktop:
        # As from root's shell or over ssh: no session, so no runtime folder.
        desktop.env.pop("XDG_RUNTIME_DIR", None)
        app = desktop.start([RUN], tmp_path)
        try:
            window = MainWindow(desktop, app, timeout=540)
            # run.sh execs the program, so its pid is the program's.
            runtime = runtime_folder_of(app.pid)
            status = runtime.lstat()
            assert runtime.is_dir() and not runtime.is_symlink()
            assert status.st_uid == os.getuid() and stat.S_IMODE(status.st_mode) == 0o700
            window.choose(EXIT)
            assert app.wait(10) == 0
            assert "XDG_RUNTIME_DIR" not in app.stderr, app.stderr
        finally:
            app.terminate()


def test_run_keeps_a_runtime_folder_the_session_gives(tmp_path):
    given = tmp_path / "runtime"
    given.mkdir(mode=0o700)
    with XServer() as desktop:
        app = desktop.start([RUN], tmp_path, env_extra={"XDG_RUNTIME_DIR": str(given)})
        try:
            MainWindow(desktop, app, timeout=540)
            assert runtime_folder_of(app.pid) == given
        finally:
            app.terminate()
