"""Failing shots: the error box with the exact message, the counter moving on regardless, and
the series keeping its rhythm while the box is open."""
import time
from collections import Counter

import pytest

from harness import XServer
from mainwindow import (PERIOD, START, TITLE, MainWindow, bmp_bit_count, files_in,
                        reference_box, same_as_reference_box, wait_until)

SLACK = 0.5


@pytest.fixture(scope="module")
def desktop():
    with XServer(1920, 1080, 24, wm=True) as server:
        yield server


@pytest.mark.parametrize("name", ["abc", "5 ", "-$10", ""])
def test_name_that_is_no_number_is_reported_and_still_counted(desktop, screenshot_bin, build_dir,
                                                              tmp_path, name):
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_name(name)
        window.shoot()
        box = window.wait_error_box()
        picture = window.window_picture(box)
        window.dismiss(box)
        assert files_in(tmp_path) == []
        assert same_as_reference_box(desktop, build_dir, picture, TITLE,
                                     f"'{name}' is not a valid integer value.")

        # The failed shot was counted: the next good one is number 2.
        window.set_name("0")
        window.shoot()
        wait_until(lambda: files_in(tmp_path), 5, what="the next shot")
        assert files_in(tmp_path) == ["2.jpg"]
        assert not window.error_box_open()
    finally:
        window.app.terminate()


def test_file_that_cannot_be_created_is_reported_while_the_series_goes_on(
        desktop, screenshot_bin, build_dir, tmp_path):
    # Shot 1 goes to the missing folder 1 and fails; shots 2 and 3 have their folders.
    (tmp_path / "2").mkdir()
    (tmp_path / "3").mkdir()
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_format("/x.bmp")
        window.choose(START)
        started = time.time()
        box = window.wait_error_box(PERIOD + 3)
        picture = window.window_picture(box)

        # The box stays open; the ticks go on at their pace behind it.
        wait_until(lambda: (tmp_path / "3" / "x.bmp").exists(), 2 * PERIOD + 2, what="shot 3")
        assert window.error_box_open()
        times = [(tmp_path / n / "x.bmp").stat().st_mtime - started for n in ("2", "3")]
        assert times[0] == pytest.approx(2 * PERIOD, abs=SLACK)
        assert times[1] == pytest.approx(3 * PERIOD, abs=SLACK)
        assert bmp_bit_count(tmp_path / "3" / "x.bmp") == 24
        assert files_in(tmp_path) == ["2/x.bmp", "3/x.bmp"]

        assert same_as_reference_box(desktop, build_dir, picture, TITLE,
                                     "Cannot create file 1/x.bmp.")
    finally:
        window.app.terminate()


def ink(picture):
    """How much darker than its background (its commonest grey) a picture is, summed."""
    grey = list(picture.convert("L").getdata())
    background = Counter(grey).most_common(1)[0][0]
    return sum(background - value for value in grey if value < background)


def test_long_message_is_wrapped_in_a_box_of_at_most_half_the_screen(desktop, screenshot_bin, build_dir,
                                                                      tmp_path):
    # 300 letters make a name too long to create, and a message with one very long word.
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_format("a" * 300)
        window.shoot()
        box = window.wait_error_box()
        picture = window.window_picture(box)
        window.dismiss(box)
    finally:
        window.app.terminate()
    assert picture.width <= desktop.width // 2, picture.size

    # All of it shows: as much text as a plain box holding the same message in short lines.
    message = f"Cannot create file 1{'a' * 300}."
    lines = "\n".join(message[i:i + 50] for i in range(0, len(message), 50))
    expected = ink(reference_box(desktop, build_dir, TITLE, lines))
    assert abs(ink(picture) - expected) <= expected / 1000, (ink(picture), expected)
