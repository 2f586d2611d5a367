"""Failing shots: the error box with the exact message, the counter moving on regardless, the
series keeping its rhythm while the box is open, and one box at a time however long a failing
series runs: the failures that come while it is open go into it."""
import time
from collections import Counter

import pytest

from mainwindow import (PERIOD, START, STOP, TITLE, MainWindow, bmp_bit_count, files_in,
                        reference_box, same_as_reference_box, shots_in, wait_until)

SLACK = 0.5
PAUSE = 5.0     # seconds a box waits after the one before it was dismissed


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


def counted_text(first, later, last):
    """The box's text: its first failure and, below it, those that came while it was open."""
    text = f"Cannot create file {first}/nofolder/x.bmp."
    if later:
        shots = "1 more shot has" if later == 1 else f"{later} more shots have"
        text += f"\n\n{shots} failed since. The last file:\n{last}/nofolder/x.bmp"
    return text


def shown_text(desktop, build_dir, picture, candidates):
    """The key of the candidate text the box shows, drawn as a plain box draws it; None if none."""
    for key, text in candidates.items():
        if same_as_reference_box(desktop, build_dir, picture, TITLE, text):
            return key
    return None


def test_a_series_whose_every_shot_fails_shows_one_box_that_counts_them(
        desktop, screenshot_bin, build_dir, tmp_path):
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_format("/nofolder/x.bmp")     # every shot names another missing folder
        window.choose(START)
        first = window.wait_error_box(PERIOD + 3)
        first_shown = time.monotonic()            # the first tick, give or take the box's opening

        # Four more ticks fail while it is open: they go into its text, which it fits itself to.
        time.sleep(max(0.0, first_shown + 4 * PERIOD + 0.5 - time.monotonic()))
        assert open_boxes(window) == [first]
        first_picture = window.window_picture(first)
        window.dismiss(first)
        dismissed = time.monotonic()

        # The next failures wait as one box, five seconds after the dismissal.
        assert not wait_for_box(window, PAUSE - 0.5), "a box came before the pause was over"
        second = window.wait_error_box(2)
        assert time.monotonic() - dismissed >= PAUSE - 0.2
        second_picture = window.window_picture(second)
        window.dismiss(second)
        dismissed = time.monotonic()

        # Within the pause the menu is free: Стоп is reached at the first try.
        window.choose(STOP)
        assert time.monotonic() - dismissed < PAUSE
        # Then at most the one box that waited, and nothing after it.
        if wait_for_box(window, PAUSE + 1):
            window.dismiss(window.wait_error_box(1))
        assert not wait_for_box(window, PAUSE + PERIOD + 1), "the series went on after Стоп"
        assert files_in(tmp_path) == []
    finally:
        window.app.terminate()

    later = shown_text(desktop, build_dir, first_picture, {n: counted_text(1, n, n + 1) for n in (4, 3, 5)})
    assert later, "the box does not show the count of the failures that came while it was open"
    last = later + 1
    assert shown_text(desktop, build_dir, second_picture,
                      {(k, m): counted_text(k, m, k + m) for k in (last + 1, last + 2) for m in (1, 2, 0)})


def open_boxes(window):
    return [w for w in window._visible_windows() if w != window.wid and window.window_name(w) == TITLE]


def wait_for_box(window, seconds):
    """Whether an error box shows up within that many seconds."""
    deadline = time.monotonic() + max(0.0, seconds)
    while time.monotonic() < deadline:
        if window.error_box_open():
            return True
        time.sleep(0.05)
    return window.error_box_open()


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
