"""The program as a screen reader reads it over AT-SPI, and as a person without a mouse works it."""
import re
import time

import pytest
from PIL import Image, ImageChops

import atspi_harness as at
from atspi_harness import ScreenReader, wait_until
from mainwindow import MainWindow, files_in, shots_in

MAIN_TITLE = "Скриншот"
SETTINGS_TITLE = "Настройка"
CAPTURE_CAPTION = "Снять экран"
HIDDEN_CAPTION = "Снять"
SETTLE = 1.5     # seconds in which a second, unwanted file would have shown up
# The tests of this file share one desktop and accessibility bus; each starts its own program.
SCREEN = (1024, 768)

# What a reader finds showing in each window's client area, in creation order: role, name,
# and the place (left, top, width, height in the client area; None where the text sets it).
MAIN_CONTENTS = [
    ("label", "Имя:", (11, 16, None, None)),
    ("label", "Формат", (11, 72, None, None)),
    ("label", "0", (80, 120, None, None)),
    ("label", "Morvalin", (40, 192, None, None)),
    ("push button", CAPTURE_CAPTION, (11, 144, 145, 23)),
    ("text", "Имя:", (11, 32, 145, 21)),
    ("text", "Формат", (11, 88, 145, 21)),
]
SETTINGS_CONTENTS = [
    ("label", "Интервал:", (16, 32, None, None)),
    # The field and its spinner as one: the field's left edge to the spinner's right one.
    ("spin button", "Интервал:", (16, 48, None, 21)),
]

class Program:
    """The running program: its main window on screen and its objects on the bus."""

    def __init__(self, bus, binary, cwd):
        self.bus = bus
        self.server = bus.xserver
        self.cwd = cwd
        self.app = bus.start([binary], cwd)
        self.main = MainWindow(self.server, self.app)
        self.root = bus.application(self.app)

    def close(self):
        self.app.terminate()

    # --- windows on the bus ---

    def window(self, title):
        """The top-level object of a shown window."""
        def shown():
            for child in at.children(self.root):
                if child is not None and at.name(child) == title and "showing" in at.states(child):
                    return child
            return None
        return wait_until(shown, 10, what=f"the window {title!r} on the bus")

    def client(self, title):
        """The window's client area: its child that is not the menu bar."""
        areas = [c for c in at.children(self.window(title)) if at.role(c) != "menu bar"]
        assert len(areas) == 1, at.dump(self.window(title))
        return areas[0]

    def command(self, caption):
        """Runs a menu command over the bus, as a screen reader's user does."""
        assert at.do_action(at.find(self.root, "menu item", caption), "Press")

    def show_settings(self):
        self.command(SETTINGS_TITLE)
        self.server.wait_window(SETTINGS_TITLE)
        return self.window(SETTINGS_TITLE)

    def client_origin(self, title):
        """Where the window's client area starts on screen, as the X server says."""
        if title == MAIN_TITLE:
            return self.main.client_origin()
        # The settings window has no menu bar: its client area is the whole window.
        return self.server.window_geometry(self.server.wait_window(title))[:2]

    def focused(self):
        """The one object holding the keyboard focus."""
        found = [o for o in at.descendants(self.root) if "focused" in at.states(o)]
        assert len(found) == 1, f"focused: {[(at.role(o), at.name(o)) for o in found]}"
        return found[0]

    def activate_main(self):
        self.server.xdotool("windowactivate", "--sync", str(self.main.wid))
        wait_until(lambda: "active" in at.states(self.window(MAIN_TITLE)), 5,
                   what="the main window to be active")

    # --- files ---

    def wait_files(self, count, timeout=10):
        return wait_until(lambda: len(shots_in(self.cwd)) >= count and shots_in(self.cwd), timeout,
                          what=f"{count} file(s) in {self.cwd}")

    def files_after_settling(self, count):
        """The files once count of them are there and no more come within a moment."""
        self.wait_files(count)
        time.sleep(SETTLE)
        return files_in(self.cwd)


@pytest.fixture
def program(session, screenshot_bin, tmp_path):
    running = Program(session, screenshot_bin, tmp_path)
    yield running
    running.close()


def showing_children(area):
    return [c for c in at.children(area) if c is not None and "showing" in at.states(c)]


def identity(obj):
    """What tells two objects apart for a reader: role, name and place."""
    return at.role(obj), at.name(obj), at.screen_rect(obj)


def assert_is_one_shot_file(folder, name):
    with Image.open(folder / name) as picture:
        assert picture.format == "BMP" and picture.size == (1200, 900)


# --- what already works, and must keep working ---

def test_menu_commands_start_and_stop_the_series_over_the_bus(program):
    program.command("Старт мультисьемка")
    program.wait_files(1, timeout=6)
    program.command("Стоп мультисьемка")
    stopped_with = files_in(program.cwd)
    time.sleep(3)   # longer than the series' period
    assert files_in(program.cwd) == stopped_with
    assert stopped_with[0] == "1.jpg"
    assert_is_one_shot_file(program.cwd, "1.jpg")


def test_settings_command_over_the_bus_shows_the_settings_window(program):
    assert SETTINGS_TITLE not in [at.name(c) for c in at.children(program.root)
                                  if c is not None and "showing" in at.states(c)]
    settings = program.show_settings()
    assert "showing" in at.states(settings)


def test_exit_command_over_the_bus_ends_the_program(program):
    program.command("Выход")
    assert program.app.wait(10) == 0


def test_hidden_standard_button_is_not_in_the_tree(program):
    everything = at.descendants(program.root)
    fields = [o for o in everything if at.role(o) == "text" and "showing" in at.states(o)]
    assert len(fields) == 2, "the walk reaches the window's controls"
    assert [at.name(o) for o in everything if at.role(o) == "push button"] == [CAPTURE_CAPTION], \
        at.dump(program.root)
    assert HIDDEN_CAPTION not in [at.name(o) for o in everything], at.dump(program.root)


def test_only_the_main_window_has_a_menu_bar(program):
    program.show_settings()
    parts = {title: [at.role(c) for c in at.children(program.window(title))]
             for title in (MAIN_TITLE, SETTINGS_TITLE)}
    assert parts == {MAIN_TITLE: ["menu bar", "filler"], SETTINGS_TITLE: ["filler"]}, \
        at.dump(program.root)


def test_mouse_click_on_the_capture_button_leaves_the_keyboard_focus_in_the_name_field(program):
    program.activate_main()
    name_field = program.focused()
    before = identity(name_field)
    left, top = program.main.client_origin()
    assert at.role(name_field) == "text" and at.screen_rect(name_field) == (left + 11, top + 32, 145, 21)
    program.main.shoot()
    assert program.files_after_settling(1) == ["1.jpg"]
    assert identity(program.focused()) == before


def test_typing_in_the_name_field_reaches_the_reader(program):
    program.activate_main()
    field = program.focused()
    log = program.bus.listen("object:text-changed:insert")
    try:
        program.server.type_text("5")
        event = log.wait("object:text-changed:insert")
        assert (event.source_role, event.any_data) == ("text", "5")
        assert identity(event.source) == identity(field)
        assert at.text(field) == "05"
    finally:
        log.stop()


# --- the windowless controls, the labels' links, the spinner and the keyboard ---

@pytest.mark.parametrize("title, contents", [(MAIN_TITLE, MAIN_CONTENTS),
                                             (SETTINGS_TITLE, SETTINGS_CONTENTS)])
def test_window_reads_as_a_frame_of_named_controls_in_creation_order(program, title, contents):
    if title == SETTINGS_TITLE:
        program.show_settings()
    window = program.window(title)
    assert at.role(window) == "frame"
    area = program.client(title)
    shown = showing_children(area)
    assert [(at.role(o), at.name(o)) for o in shown] == [(r, n) for r, n, _ in contents], at.dump(area)
    left, top = program.client_origin(title)
    for obj, (_, label, (x, y, w, h)) in zip(shown, contents):
        ox, oy, ow, oh = at.screen_rect(obj)
        assert (ox, oy) == (left + x, top + y), label
        assert ow == w if w is not None else ow > 0, label
        assert oh == h if h is not None else oh > 0, label


@pytest.mark.parametrize("title, caption, field_role", [
    (MAIN_TITLE, "Имя:", "text"),
    (MAIN_TITLE, "Формат", "text"),
    (SETTINGS_TITLE, "Интервал:", "spin button"),
])
def test_label_names_its_field_and_both_carry_the_relation(program, title, caption, field_role):
    if title == SETTINGS_TITLE:
        program.show_settings()
    area = program.client(title)
    label = at.find(area, "label", caption)
    field = at.find(area, field_role, caption)
    assert [identity(t) for t in at.relations(field).get("labelled-by", [])] == [identity(label)]
    assert [identity(t) for t in at.relations(label).get("label-for", [])] == [identity(field)]


def test_interval_reads_as_a_spin_button_from_0_to_100(program):
    program.show_settings()
    spin = at.find(program.client(SETTINGS_TITLE), "spin button", "Интервал:")
    assert at.value(spin) == (0.0, 100.0, 0.0)
    assert at.text(spin) == "0"


@pytest.mark.parametrize("number, shown", [(42, "42"), (250, "100")])
def test_value_set_over_the_bus_shows_in_the_interval_field(program, number, shown):
    program.show_settings()
    spin = at.find(program.client(SETTINGS_TITLE), "spin button", "Интервал:")
    log = program.bus.listen("object:property-change:accessible-value")
    try:
        at.set_value(spin, number)
        wait_until(lambda: at.text(spin) == shown, 5, what=f"the field to show {shown}")
        assert at.value(spin)[2] == float(shown)
        log.wait("object:property-change:accessible-value")
    finally:
        log.stop()


def test_capture_button_pressed_over_the_bus_takes_one_shot_and_the_counter_says_so(program):
    area = program.client(MAIN_TITLE)
    counter = at.find(area, "label", "0")
    button = at.find(area, "push button", CAPTURE_CAPTION)
    log = program.bus.listen("object:property-change:accessible-name", "object:text-changed")
    try:
        assert at.do_action(button, "Press")
        assert program.files_after_settling(1) == ["1.jpg"]
        assert_is_one_shot_file(program.cwd, "1.jpg")
        assert at.name(counter) == "1"
        # A reader following the counter hears the new count.
        wait_until(lambda: [e for e in log.events
                            if e.source_role == "label" and e.source_name == "1"], 5,
                   what=f"the counter's change on the bus; seen: {log.events}")
    finally:
        log.stop()


def test_tab_tab_space_takes_one_shot(program):
    program.activate_main()
    assert at.screen_rect(program.focused())[:2] == tuple(
        v + d for v, d in zip(program.main.client_origin(), (11, 32)))
    program.server.key("Tab")
    program.server.key("Tab")
    button = wait_until(lambda: at.role(program.focused()) == "push button" and program.focused(), 5,
                        what="the keyboard focus on the capture button")
    assert at.name(button) == CAPTURE_CAPTION
    program.server.key("space")
    assert program.files_after_settling(1) == ["1.jpg"]
    assert_is_one_shot_file(program.cwd, "1.jpg")


def dotted_outline(difference):
    """Whether the differing pixels form a dotted rectangle: every one on the outline of their
    bounding box, and no two side by side along its top edge."""
    box = difference.getbbox()
    if box is None:
        return False
    left, top, right, bottom = box
    px = difference.load()
    differing = [(x, y) for y in range(top, bottom) for x in range(left, right) if px[x, y]]
    on_outline = all(x in (left, right - 1) or y in (top, bottom - 1) for x, y in differing)
    top_row = [x for x in range(left, right) if px[x, top]]
    return on_outline and all(b - a >= 2 for a, b in zip(top_row, top_row[1:]))


def test_focus_mark_shows_only_while_the_keyboard_is_on_the_capture_button(program):
    program.activate_main()
    left, top = program.main.client_origin()
    box = (left + 11, top + 144, left + 11 + 145, top + 144 + 23)
    unfocused = program.server.screenshot().crop(box)
    program.server.key("Tab")
    program.server.key("Tab")
    wait_until(lambda: at.name(program.focused()) == CAPTURE_CAPTION, 5,
               what="the keyboard focus on the capture button")

    def changed():
        picture = program.server.screenshot().crop(box)
        return ImageChops.difference(picture, unfocused).convert("L").point(lambda v: 255 if v else 0)
    difference = wait_until(lambda: (d := changed()).getbbox() and d, 5, what="the focus mark")
    assert dotted_outline(difference)
    x0, y0, x1, y1 = difference.getbbox()
    assert x0 >= 1 and y0 >= 1 and x1 <= 144 and y1 <= 22, "inside the button's frame"

    program.server.key("Tab")   # back to the name field
    wait_until(lambda: changed().getbbox() is None, 5, what="the focus mark to go")


@pytest.mark.parametrize("keys", [("F10", "Escape"), ("F10", "Down", "Escape", "Escape")],
                         ids=["menu bar", "open menu"])
def test_keyboard_focus_comes_back_to_the_capture_button_from_the_menu(program, keys):
    button = at.find(program.client(MAIN_TITLE), "push button", CAPTURE_CAPTION)
    program.activate_main()
    program.server.key("Tab")
    program.server.key("Tab")
    wait_until(lambda: "focused" in at.states(button), 5, what="the keyboard focus on the capture button")
    program.server.key(keys[0])
    wait_until(lambda: "focused" not in at.states(button), 5, what="the keyboard focus on the menu")
    for key in keys[1:]:
        program.server.key(key)
    wait_until(lambda: "focused" in at.states(button), 5, what="the keyboard focus back on the button")
    assert identity(program.focused()) == identity(button)
    program.server.key("space")
    assert program.files_after_settling(1) == ["1.jpg"]


# --- what a reader hears, and where it finds the letters ---

def focus_the_capture_button(program):
    program.activate_main()
    if at.name(program.focused()) != CAPTURE_CAPTION:
        program.server.key("Tab")
        program.server.key("Tab")
        wait_until(lambda: at.name(program.focused()) == CAPTURE_CAPTION, 5,
                   what="the keyboard focus on the capture button")


def press_space_on_the_capture_button(program):
    focus_the_capture_button(program)
    program.server.key("space")


def press_over_the_bus(program):
    assert at.do_action(at.find(program.client(MAIN_TITLE), "push button", CAPTURE_CAPTION), "Press")


def click(program):
    program.activate_main()
    program.main.shoot()


def says_the_count(count):
    return lambda utterance: re.search(rf"(^|\s){count}\.?$", utterance) is not None


@pytest.mark.parametrize("shoot", [click, press_space_on_the_capture_button, press_over_the_bus],
                         ids=["click", "Space", "Press"])
def test_screen_reader_says_the_new_count_after_each_shot(program, shoot):
    with ScreenReader(program.bus) as orca:
        orca.wait_said(lambda u: MAIN_TITLE in u, what="the main window")   # it has found the program
        for count in (1, 2):
            orca.mark()
            shoot(program)
            program.wait_files(count)
            said = orca.wait_said(says_the_count(count), what=f"the count {count}")
            assert said == f"notification {count}."


def test_screen_reader_is_not_told_each_tick_of_a_series(program):
    with ScreenReader(program.bus) as orca:
        orca.wait_said(lambda u: MAIN_TITLE in u, what="the main window")
        program.command("Старт мультисьемка")
        program.wait_files(2, timeout=8)
        program.command("Стоп мультисьемка")
        orca.mark()
        press_over_the_bus(program)
        count = len(files_in(program.cwd))
        program.wait_files(count)
        orca.wait_said(says_the_count(count), what=f"the count {count}")
        assert [u for u in orca.spoken() if u.startswith("notification")] == [f"notification {count}."]


def ink(before, after):
    """The pixels that differ between two pictures of one place."""
    return ImageChops.difference(before.convert("RGB"), after.convert("RGB")).convert("L").point(
        lambda v: 255 if v else 0)


@pytest.mark.parametrize("caption, shown", [("Имя:", "$1F"), ("Формат", "Wj.jpg")])
def test_each_character_of_a_field_is_where_the_screen_shows_it(program, caption, shown):
    field = at.find(program.client(MAIN_TITLE), "text", caption)
    focus_the_capture_button(program)   # no text cursor in the fields to tell apart
    x, y, w, h = at.screen_rect(field)

    def picture():
        time.sleep(0.3)
        return program.server.screenshot().crop((x, y, x + w, y + h))
    assert field.set_text_contents("")
    wait_until(lambda: at.text(field) == "", 5, what="the field to be empty")
    empty = picture()
    assert field.set_text_contents(shown)
    wait_until(lambda: at.text(field) == shown, 5, what=f"the field to show {shown}")
    marks = ink(empty, picture())
    assert marks.getbbox() is not None

    places = [field.get_character_extents(i, at.Atspi.CoordType.SCREEN) for i in range(len(shown))]
    covered = Image.new("L", marks.size)
    for i, place in enumerate(places):
        assert place.width > 0 and place.height > 0, (i, shown[i])
        assert x <= place.x and place.x + place.width <= x + w, (i, shown[i])
        assert y <= place.y and place.y + place.height <= y + h, (i, shown[i])
        if i:
            assert place.x == places[i - 1].x + places[i - 1].width, (i, shown[i])
        box = (place.x - x, place.y - y, place.x - x + place.width, place.y - y + place.height)
        assert marks.crop(box).getbbox() is not None, f"no mark of {shown[i]!r} in its rectangle"
        covered.paste(255, box)
    outside = ImageChops.subtract(marks, covered)
    assert outside.getbbox() is None, "marks outside every character's rectangle"


@pytest.mark.parametrize("tabs, field, text", [(0, "Имя:", "0"), (1, "Формат", ".jpg")])
def test_screen_reader_reviews_the_line_of_a_field_as_its_text(program, tabs, field, text):
    # Orca's flat review (the keypad's 8, "read the current line", on a keypad without Num
    # Lock) reads the line where the focus is, built from where each character lies.
    program.activate_main()
    for _ in range(tabs):
        program.server.key("Tab")
    wait_until(lambda: at.name(program.focused()) == field, 5, what=f"the focus in {field}")
    with ScreenReader(program.bus) as orca:
        orca.wait_said(lambda u: field in u, what="the focused field")
        orca.mark()
        program.server.key("KP_Up")
        assert orca.wait_said(lambda u: True, what="the current line") == text


def test_page_up_and_page_down_step_the_interval_by_ten(program):
    program.show_settings()
    spin = at.find(program.client(SETTINGS_TITLE), "spin button", "Интервал:")
    program.server.xdotool("windowactivate", "--sync", str(program.server.wait_window(SETTINGS_TITLE)))
    wait_until(lambda: "focused" in at.states(spin), 5, what="the keyboard focus in the interval")
    for key, shown in [("Prior", "10"), ("Prior", "20"), ("Up", "21"), ("Next", "11"), ("Next", "1"),
                       ("Next", "0")] + [("Prior", str(n)) for n in range(10, 101, 10)] + [("Prior", "100")]:
        program.server.key(key)
        wait_until(lambda: at.text(spin) == shown, 5,
                   what=f"{shown} after {key}; the field shows {at.text(spin)!r}")
