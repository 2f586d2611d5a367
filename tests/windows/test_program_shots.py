"""screenshot.exe under Wine on a 1920x1080 desktop with a window manager, worked with xdotool:
the shots and their pictures, a series chosen from the menu with the keyboard, the settings
window's interval, the error boxes for a name that is no number and for the names Windows
refuses, Cyrillic names, and "Выход". One program start serves the cases in order, as one
person's session would; each case aims its next file's number itself."""
import time

import pytest

from program import (SETTINGS_KEYS, SETTINGS_TITLE, START_KEYS, STOP_KEYS, EXIT_KEYS,
                     reference_boxes, same_box, temporaries)
from mainwindow import TITLE, files_in, wait_until
from pictures import assert_shot_of, bmp_layout

PERIOD = 2.0
SLACK = 0.5
FRAME_MARGIN = 30    # the window manager's title bar above the window, its borders beside it


def hidden_by(program):
    x, y, w, h = program.geometry()
    return [(x - FRAME_MARGIN, y - FRAME_MARGIN, w + 2 * FRAME_MARGIN, h + 2 * FRAME_MARGIN)]


def test_clicks_write_the_screen_stretched_by_the_programs_rule(session, program):
    _, picture = session
    program.aim(1, ".jpg")
    program.shoot_one()
    first = program.wait_file("1.jpg")
    assert_shot_of(first, picture, hidden=hidden_by(program))
    program.shoot_one()
    second = program.wait_file("2.jpg")
    assert_shot_of(second, picture, hidden=hidden_by(program))
    assert files_in(program.folder) == ["1.jpg", "2.jpg"]
    assert not program.error_box_open()


def test_a_name_that_is_no_number_is_reported_and_counted(program):
    program.set_name("abc")
    program.shoot_one()
    box = program.wait_error_box()
    picture = program.window_picture(box)
    program.dismiss(box)
    reference, = reference_boxes(program.wine, TITLE, ["'abc' is not a valid integer value."])
    assert same_box(reference, picture)
    assert files_in(program.folder) == []
    # The counter moved on: with "Имя:" 0 the next file is one past the failed shot.
    program.set_name("0")
    program.shoot_one()
    program.wait_file(f"{program.shots}.jpg")
    assert files_in(program.folder) == [f"{program.shots}.jpg"]


@pytest.mark.parametrize("suffix", [".снимок", " Снимок экрана.bmp"])
def test_cyrillic_names(program, suffix):
    program.aim(5, suffix)
    program.shoot_one()
    path = program.wait_file(f"5{suffix}")
    assert bmp_layout(path) == (1200, 900, 24)
    assert files_in(program.folder) == [f"5{suffix}"]


def series_times(program, keys_to_start, count, period):
    """Starts a series with the menu keys, waits for count files, stops it from the menu;
    returns the files' times after the start."""
    program.menu(*keys_to_start)
    started = time.time()
    wait_until(lambda: len(files_in(program.folder)) >= count, count * period + 3,
               what=f"{count} shots of the series")
    program.menu(*STOP_KEYS)
    time.sleep(period + SLACK)
    names = files_in(program.folder)
    program.shots += len(names)
    assert names == [f"{n}.jpg" for n in range(1, count + 1)]
    return [(program.folder / n).stat().st_mtime - started for n in names]


def test_series_from_the_menu_with_the_keyboard(program):
    program.aim(1, ".jpg")
    times = series_times(program, START_KEYS, 3, PERIOD)
    assert times == pytest.approx([PERIOD, 2 * PERIOD, 3 * PERIOD], abs=SLACK)
    assert not temporaries(program.folder)


def test_interval_in_the_settings_window(program):
    program.aim(1, ".jpg")
    program.menu(*SETTINGS_KEYS)
    settings = wait_until(lambda: (program.x.run("xdotool", "search", "--onlyvisible", "--name",
                                                 f"^{SETTINGS_TITLE}$").split() or [None])[0],
                          10, what="the settings window")
    x, y, _, _ = program.x.window_geometry(settings)
    program.x.activate(int(settings))
    program.x.click(x + 76, y + 58)
    try:
        program.x.key("Up")         # 0, the standard 2000 ms, becomes 1 s
        times = series_times(program, START_KEYS, 3, 1.0)
        assert times == pytest.approx([1.0, 2.0, 3.0], abs=SLACK)
    finally:
        program.x.activate(int(settings))
        program.x.click(x + 76, y + 58)
        program.x.key("Down")


def test_exit_from_the_menu_ends_with_status_0(program):
    program.menu(*EXIT_KEYS)
    assert program.wine.wait_exit(program.app, 15) == 0
