"""The X server goes away under the running program (a logout, a crash of the server): the
program ends as a plain toolkit program does, with its message and exit status 1, and leaves
only whole pictures behind."""
import pytest
from PIL import Image

from harness import XServer
from mainwindow import PERIOD, START, MainWindow, files_in, shots_in, wait_until

LOST = "The X11 connection broke"


@pytest.mark.parametrize("series", [False, True], ids=["idle", "during-a-series"])
def test_program_ends_with_status_1_when_the_server_dies(screenshot_bin, tmp_path, series):
    with XServer(800, 600) as desktop:
        window = MainWindow.start(desktop, screenshot_bin, tmp_path)
        if series:
            window.choose(START)
            wait_until(lambda: len(shots_in(tmp_path)) >= 2, 2 * PERIOD + 3, what="two shots")
        desktop.kill_server()
        status = window.app.wait(10)
        stderr = window.app.stderr

    assert status == 1, f"exit status {status}: {stderr}"
    assert LOST in stderr
    names = files_in(tmp_path)
    if series:
        # Only numbered pictures, each one whole: no temporary file, no half-written one.
        assert names and names == [f"{n}.jpg" for n in range(1, len(names) + 1)]
        for name in names:
            with Image.open(tmp_path / name) as picture:
                picture.load()
                assert (picture.format, picture.size) == ("BMP", (1200, 900))
    else:
        assert names == []
