"""The installed program on a headless KWin: its windows on Xwayland, its screen through KWin's
screenshot interface, which KWin serves with no question to the program whose installed desktop
entry lists it. Without that line KWin refuses, and the program moves on without a word: in
this session no other route serves, so the shot fails as any failed shot does."""
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

from mainwindow import MainWindow, same_as_reference_box, shots_in, wait_until
from pictures import assert_shot_of, known_picture
from wayland_desktops import KWin

LINE = "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"


@pytest.fixture(scope="module")
def installed(build_dir):
    """The program installed under a prefix of its own, as a package would put it there."""
    prefix = Path(tempfile.mkdtemp(prefix="kwin-install-", dir="/tmp"))
    prefix.chmod(0o755)
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   capture_output=True, timeout=120)
    yield prefix
    shutil.rmtree(prefix, ignore_errors=True)


def entry_with_the_line(installed, present):
    entry = installed / "share/applications/screenshot.desktop"
    lines = [line for line in entry.read_text().splitlines() if line != LINE]
    entry.write_text("\n".join(lines + ([LINE] if present else [])) + "\n")


@pytest.fixture
def kwin(build_dir, installed, request):
    """KWin started with the installed entry as the test wants it (KDE reads the entries into
    a cache of its own, whose updates come late)."""
    entry_with_the_line(installed, request.param)
    with KWin(data_dirs=[installed / "share"]) as session:
        session.picture = known_picture()
        # Under the program's window, which KWin would otherwise open beneath a full-screen one.
        session.start([session.program(build_dir / "tests" / "showpicture"), "--below",
                       session.save_picture(session.picture)], env_extra={"QT_QPA_PLATFORM": "xcb"})
        yield session


def start(kwin, installed):
    for path in kwin.work.iterdir():
        path.unlink()
    app = kwin.start([installed / "bin/screenshot"], env_extra={"SCREENSHOT_LOG_SCREEN": "1"})
    return MainWindow(kwin.through_xwayland(), app, timeout=30)


def log_of(window):
    return [line for line in window.app.stderr.splitlines() if line.startswith("screenshot: screen: ")]


def test_the_installed_entry_carries_the_line(installed):
    entry = (installed / "share/applications/screenshot.desktop").read_text().splitlines()
    assert LINE in entry
    assert f"Exec={installed}/bin/screenshot" in entry


@pytest.mark.parametrize("kwin", [True], indirect=True, ids=["with the line"])
def test_with_the_line_kwin_serves_the_shot_without_a_question(kwin, installed):
    window = start(kwin, installed)
    window.shoot()
    wait_until(lambda: shots_in(kwin.work) == ["1.jpg"] or window.error_box_open(), 10, what="the shot")
    assert shots_in(kwin.work) == ["1.jpg"], window.app.stderr
    assert_shot_of(kwin.work / "1.jpg", kwin.picture, [kwin.framed(window)])
    assert "screenshot: screen: Wayland, route: KWin's screenshot interface" in log_of(window)
    window.app.close()


@pytest.mark.parametrize("kwin", [False], indirect=True, ids=["without the line"])
def test_without_the_line_kwin_refuses_and_the_shot_fails_as_usual(kwin, installed, build_dir):
    window = start(kwin, installed)
    window.shoot()
    box = window.wait_error_box(10)
    view = kwin.through_xwayland()
    assert same_as_reference_box(view, build_dir, window.window_picture(box), "Скриншот",
                                 "Canvas does not allow drawing.")
    assert shots_in(kwin.work) == []
    refused = [line for line in log_of(window) if line.startswith("screenshot: screen: KWin's screenshot interface "
                                                                  "does not serve here")]
    assert len(refused) == 1 and "authori" in refused[0].lower(), window.app.stderr
    window.app.close()
