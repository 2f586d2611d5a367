"""The program on a headless GNOME: its windows on Xwayland, its screen through the desktop
portal's ScreenCast. The desktop asks once, in its own "Screen Share" dialog, answered here by a
click sent through Mutter's remote-desktop interface as a person's would be; the grant lasts for
the run. A refusal is one box, and the next click asks again."""
import os
import time

import pytest

from mainwindow import EXIT, PERIOD, START, STOP, MainWindow, same_as_reference_box, shots_in, wait_until
from pictures import assert_shot_of, known_picture
from wayland_desktops import Gnome

TITLE = "Скриншот"
REFUSED = "The desktop did not allow the screen to be captured."


@pytest.fixture(scope="module")
def gnome(build_dir):
    with Gnome() as session:
        session.picture = known_picture()
        session.show_picture(build_dir / "tests" / "showpicture", session.picture)
        yield session


@pytest.fixture
def program(gnome, screenshot_bin):
    """The program started anew in an empty folder; it ends with the test."""
    for path in gnome.work.iterdir():
        path.unlink()
    app = gnome.start([gnome.program(screenshot_bin)])
    window = MainWindow(gnome.through_xwayland(), app, timeout=30)
    yield window
    app.close()
    wait_until(lambda: not gnome.shows_a_dialog(), 10, what="the desktop's dialog to go with the program")


def assert_shots_of_the_picture(gnome, window, names):
    for name in names:
        assert_shot_of(gnome.work / name, gnome.picture, [gnome.framed(window)])


def test_the_first_shot_asks_and_the_series_then_runs_without_a_question(gnome, program):
    program.shoot()
    gnome.answer_screen_share(gnome.screen_share_dialog())
    wait_until(lambda: shots_in(gnome.work) == ["1.jpg"], 10, what="the first shot")
    program.choose(START)
    wait_until(lambda: len(shots_in(gnome.work)) >= 3, 4 * PERIOD + 5, what="two shots of the series")
    assert not gnome.shows_a_dialog()
    program.choose(STOP)
    assert_shots_of_the_picture(gnome, program, ["1.jpg", "2.jpg", "3.jpg"])
    # The session and its stream close with the program, which ends cleanly.
    program.choose(EXIT)
    assert program.app.wait(20) == 0, program.app.stderr


def test_a_series_asks_at_its_start_and_its_ticks_wait_unqueued_while_the_window_answers(gnome, program):
    # Out from under the dialog, which takes the middle of the screen: dragged by its title bar.
    x, y, _, _ = program.geometry()
    gnome.input.drag((x + 60, y - 20), (260, 200))
    wait_until(lambda: program.geometry()[0] < 400, 5, what="the window to move")
    program.choose(START)
    dialog = gnome.screen_share_dialog()
    time.sleep(2.5 * PERIOD)
    # The window takes a new name base meanwhile; the ticks during the question took nothing.
    program.set_name("10")
    assert shots_in(gnome.work) == []
    gnome.answer_screen_share(dialog)
    # The count starts at the first tick after the answer, and the ticks come a period apart:
    # none was kept for later.
    wait_until(lambda: shots_in(gnome.work)[:2] == ["11.jpg", "12.jpg"], 2 * PERIOD + 5, what="two ticks")
    program.choose(STOP)
    first, second = (os.stat(gnome.work / name).st_mtime for name in ("11.jpg", "12.jpg"))
    assert second - first > PERIOD * 0.75
    assert_shots_of_the_picture(gnome, program, ["11.jpg", "12.jpg"])


def test_the_series_asks_at_its_start_not_at_its_first_tick(gnome, program):
    # A period of 30 s, set from the keyboard in the settings window: "Настройка" is the entry
    # after "Файл" on the bar, and the interval field has the focus there.
    program.x.activate(program.wid)
    program.x.key("F10", "Right", "Return")
    time.sleep(1)
    program.x.key("ctrl+a")
    program.x.type_text("30")
    program.choose(START)
    gnome.answer_screen_share(gnome.screen_share_dialog(timeout=15))
    program.choose(STOP)
    assert shots_in(gnome.work) == []


def test_a_refusal_shows_one_box_the_series_goes_on_silent_and_the_next_click_asks_again(gnome, program,
                                                                                         build_dir):
    program.choose(START)
    gnome.answer_screen_share(gnome.screen_share_dialog(), share=False)
    box = program.wait_error_box(PERIOD + 5)
    view = gnome.through_xwayland()
    assert same_as_reference_box(view, build_dir, program.window_picture(box), TITLE, REFUSED)
    # The ticks after it fail without a word.
    time.sleep(2.5 * PERIOD)
    boxes = [w for w in program._visible_windows() if w != program.wid and program.window_name(w) == TITLE]
    assert boxes == [box]
    program.dismiss(box)
    program.choose(STOP)
    assert shots_in(gnome.work) == []
    program.shoot()
    gnome.answer_screen_share(gnome.screen_share_dialog())
    wait_until(lambda: shots_in(gnome.work) == ["1.jpg"], 10, what="the shot after asking again")
    assert_shots_of_the_picture(gnome, program, ["1.jpg"])
