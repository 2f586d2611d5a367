"""A small 16-bit display: the capture is enlarged to 1200x900 and written at 16 bits."""
import struct

from harness import XServer
from mainwindow import (PERIOD, START, STOP, MainWindow, files_in, mismatches_beside_window,
                        random_blocks, shots_in, wait_until)

SCREEN = (800, 600)


def test_shot_on_a_16_bit_800x600_display(screenshot_bin, tmp_path):
    with XServer(*SCREEN, depth=16) as desktop:
        screen = random_blocks(*SCREEN, block=10)
        desktop.set_root_picture(screen)
        screen = desktop.screenshot()   # as the server holds it, in 5-6-5
        window = MainWindow.start(desktop, screenshot_bin, tmp_path)
        window.choose(START)
        wait_until(lambda: shots_in(tmp_path), PERIOD + 2, what="the first shot")
        window.choose(STOP)
        wx, wy, ww, wh = window.geometry()
        window.app.terminate()

    assert files_in(tmp_path) == ["1.jpg"]
    data = (tmp_path / "1.jpg").read_bytes()
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert (data[:2], width, abs(height), bits, compression) == (b"BM", 1200, 900, 16, 3)
    masks = struct.unpack_from("<III", data, 54)
    assert masks == (0xF800, 0x07E0, 0x001F)

    # Left and right of the window (with its frame) the capture is the screen enlarged by 1.5.
    assert mismatches_beside_window(tmp_path / "1.jpg", screen, (wx, ww), margin=40,
                                    bits=(5, 6, 5)) == []
