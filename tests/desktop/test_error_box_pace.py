"""A failing series worked by a person at a person's pace: one error box at a time, whose text
counts the failures that came while it was open, a pause after each dismissal and no box over
an open menu, so that "Стоп мультисьемка" can always be reached with the keyboard. The box's
text is read as a screen reader reads it, over AT-SPI, and as a mouse selection copies it."""
import re
import subprocess
import time

import pytest

import atspi_harness as at
from atspi_harness import wait_until
from mainwindow import PERIOD, START, TITLE, MainWindow, files_in

PAUSE = 5.0              # seconds a box waits after the one before it was dismissed
READING = 1.0            # seconds a person takes to read a box before dismissing it
KEY_GAP = 0.4            # seconds between a person's keys
TRIES = 5
MENU_TO_STOP = ["F10", "Down", "Down", "Return"]   # Файл, its first entry, then Стоп
COUNTED = re.compile(r"Cannot create file 1/nofolder/x\.bmp\.\n\n(\d+) more shots have failed since\. "
                     r"The last file:\n(\d+)/nofolder/x\.bmp")

WAITED = re.compile(r"Cannot create file (\d+)/nofolder/x\.bmp\."
                    r"(\n\n1 more shot has failed since\. The last file:\n\d+/nofolder/x\.bmp)?")


@pytest.fixture
def window(session, screenshot_bin, tmp_path):
    program = session.start([screenshot_bin], tmp_path)
    shown = MainWindow(session.xserver, program)
    shown.root = session.application(program)
    yield shown
    program.terminate()


def boxes(window):
    return [w for w in window._visible_windows() if w != window.wid and window.window_name(w) == TITLE]


def box_label(window):
    """The label of the error box on screen that holds its text, as a reader finds it."""
    def read():
        for frame in at.children(window.root):
            if frame is None or at.name(frame) != TITLE or "showing" not in at.states(frame):
                continue
            if any(at.role(child) == "menu bar" for child in at.children(frame)):
                continue
            labels = [label for label in at.descendants(frame, "label") if at.name(label)]
            if labels:
                return labels
        return None
    labels = wait_until(read, 10, what="the error box on the accessibility bus")
    assert len(labels) == 1, [at.name(label) for label in labels]
    return labels[0]


def box_text(window):
    return at.name(box_label(window))


def primary_selection(window):
    """The X primary selection's text; empty while there is none."""
    try:
        return window.x.run("xclip", "-o", "-selection", "primary")
    except subprocess.CalledProcessError:
        return ""


def work_menu_to_stop(window):
    """Chooses Стоп key by key, as a person does; False when a box came in the way."""
    window.x.activate(window.wid)
    for key in MENU_TO_STOP:
        if boxes(window):
            return False
        window.x.key(key)
        time.sleep(KEY_GAP)
    return not boxes(window)


def test_a_failing_series_is_stopped_at_a_persons_pace(window, tmp_path):
    window.set_format("/nofolder/x.bmp")     # every shot names another missing folder
    window.choose(START)
    first = window.wait_error_box(PERIOD + 3)
    first_shown = time.monotonic()

    # Four more ticks fail while the box is open: they go into it, and no box waits behind it.
    time.sleep(max(0.0, first_shown + 4 * PERIOD + 0.5 - time.monotonic()))
    assert boxes(window) == [first]
    text = box_text(window)

    # A person: a second to read each box, then the menu key by key, again until Стоп is
    # reached. The box after a dismissal waits, and never opens over the menu, so the first
    # try reaches it.
    tries, dismissed_boxes = 0, 0
    stopped = False
    while not stopped and tries < TRIES:
        found = boxes(window)
        if found:
            time.sleep(READING)
            window.dismiss(found[0])
            dismissed = time.monotonic()
            dismissed_boxes += 1
            continue
        tries += 1
        stopped = work_menu_to_stop(window)
    assert stopped, f"a box came in the way of Стоп at each of {tries} tries"
    assert (tries, dismissed_boxes) == (1, 1)
    assert time.monotonic() - dismissed < PAUSE

    counted = COUNTED.fullmatch(text)
    assert counted, repr(text)
    later, last = int(counted[1]), int(counted[2])
    assert later in (3, 4, 5) and last == later + 1, text
    assert "\u200b" not in text

    # After Стоп at most the one box that was waiting: it comes at the end of the pause.
    after_stop = []
    deadline = dismissed + PAUSE + 2 * PERIOD + 1
    while time.monotonic() < deadline:
        found = boxes(window)
        if found:
            assert len(found) == 1
            assert time.monotonic() - dismissed >= PAUSE - 0.2
            after_stop.append(box_text(window))
            time.sleep(READING)
            window.dismiss(found[0])
            deadline = time.monotonic() + PAUSE + 2 * PERIOD
        time.sleep(0.1)
    assert len(after_stop) <= 1, after_stop
    # The one that waited holds the failures of the ticks between the dismissal and Стоп.
    for text in after_stop:
        waited = WAITED.fullmatch(text)
        assert waited and int(waited[1]) > last, (repr(text), last)
    assert files_in(tmp_path) == []


def test_long_file_name_reads_and_copies_without_break_characters(window):
    message = f"Cannot create file 1{'a' * 300}."
    window.set_format("a" * 300)
    window.shoot()
    box = window.wait_error_box()
    label = box_label(window)
    text = at.name(label)
    _, _, width, _ = window.x.window_geometry(box)

    # A person selects the whole text with the mouse: the X selection holds it as it is.
    left, top, label_width, label_height = at.screen_rect(label)
    window.x.press(left + 1, top + 1)
    window.x.xdotool("mousemove", left + label_width // 2, top + label_height // 2)
    window.x.xdotool("mousemove", left + label_width - 1, top + label_height - 1)
    window.x.release()
    selected = wait_until(lambda: primary_selection(window), 5, what="the selection")
    window.dismiss(box)
    assert text == message
    assert selected == message
    assert width <= window.x.width // 2
