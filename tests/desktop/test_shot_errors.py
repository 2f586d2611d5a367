"""Failing shots: the error box with the exact message, the counter moving on regardless, and
the series keeping its rhythm while the box is open, and no more than two boxes to dismiss
however long a failing series runs."""
import time
from collections import Counter

import pytest

from harness import XServer
from mainwindow import (PERIOD, START, STOP, TITLE, MainWindow, bmp_bit_count, files_in,
                        reference_box, same_as_reference_box, shots_in, wait_until)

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
        wait_until(lambda: shots_in(tmp_path), 5, what="the next shot")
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


def test_a_series_whose_every_shot_fails_leaves_two_boxes_then_the_menu_stops_it(
        desktop, screenshot_bin, build_dir, tmp_path):
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_format("/nofolder/x.bmp")     # every shot names another missing folder
        window.choose(START)
        first = window.wait_error_box(PERIOD + 3)
        first_shown = time.monotonic()            # the first tick, give or take the box's opening
        first_picture = window.window_picture(first)

        # Four more ticks fail behind the open box; right after the fifth it is dismissed.
        time.sleep(max(0.0, first_shown + 4 * PERIOD + 0.2 - time.monotonic()))
        window.dismiss(first)
        dismissed_at = time.monotonic() - first_shown
        second = window.wait_error_box(1)
        second_picture = window.window_picture(second)
        window.dismiss(second)
        # No third box waits: a waiting one would open at once.
        assert not wait_for_box(window, 0.3)
        # Only the next tick can bring one more box, a new failure; then the menu stops it.
        if not stop_series(window):
            window.dismiss(window.wait_error_box(1))
            assert stop_series(window), "a box was in the way of Стоп again"
        assert not wait_for_box(window, PERIOD + 1), "the series went on after Стоп"
        assert files_in(tmp_path) == []

        assert same_as_reference_box(desktop, build_dir, first_picture, TITLE,
                                     "Cannot create file 1/nofolder/x.bmp.")
        # The waiting box is the newest failure when the first was dismissed: shot 5 (4 or 6
        # only where the machine was slow to open the first box or to dismiss it).
        newest = 1 + int(dismissed_at // PERIOD)
        assert any(same_as_reference_box(desktop, build_dir, second_picture, TITLE,
                                         f"Cannot create file {n}/nofolder/x.bmp.")
                   for n in (newest, newest - 1, newest + 1) if n >= 4)
    finally:
        window.app.terminate()


def wait_for_box(window, seconds):
    """Whether an error box shows up within that many seconds."""
    deadline = time.monotonic() + max(0.0, seconds)
    while time.monotonic() < deadline:
        if window.error_box_open():
            return True
        time.sleep(0.05)
    return window.error_box_open()


def stop_series(window):
    """Chooses Стоп; False when an error box came in the way first."""
    try:
        window.choose(STOP)
        return True
    except AssertionError:
        if window.error_box_open():
            return False
        raise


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
