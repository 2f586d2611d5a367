"""A display of 30 bits (10 bits a channel): a shot works and writes a 24-bit BMP whose
channels are the screen's reduced to 8 bits."""
import struct

from harness import XServer
from mainwindow import (MainWindow, files_in, mismatches_beside_window, random_blocks,
                        shots_in, wait_until)

SCREEN = (800, 600)


def test_shot_on_a_30_bit_display(screenshot_bin, tmp_path):
    with XServer(*SCREEN, depth=30) as desktop:
        screen = random_blocks(*SCREEN, block=10, seed=30)
        desktop.set_root_picture(screen)
        window = MainWindow.start(desktop, screenshot_bin, tmp_path)
        window.shoot()
        wait_until(lambda: shots_in(tmp_path) or window.error_box_open(), 10, what="the shot")
        assert not window.error_box_open(), "the shot failed"
        wait_until(lambda: files_in(tmp_path) == ["1.jpg"], 5, what="1.jpg")
        wx, _, ww, _ = window.geometry()

    data = (tmp_path / "1.jpg").read_bytes()
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert (data[:2], width, abs(height), bits, compression) == (b"BM", 1200, 900, 24, 0)
    # Away from the window the capture is the picture on the screen, enlarged by 1.5; its
    # 8-bit colours went to the server as 10 bits and come back as the same 8.
    assert mismatches_beside_window(tmp_path / "1.jpg", screen, (wx, ww), margin=40) == []
