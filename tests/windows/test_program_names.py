"""The names Windows refuses, typed into the program's fields under Wine: each gives the class
library's "Cannot create file ..." box, the earlier file stays whole and no temporary file is
left. A program start of their own: the boxes come 5 s apart (the program's pause after a
dismissed box), so these run beside the other cases rather than after them."""
from program import reference_boxes, same_box
from mainwindow import TITLE, files_in


# Names Windows refuses, as the fields make them (the number, then the suffix): device names
# in the folder "6" (the name is the device's alone, with or without an extension), a trailing
# dot or space after "7" (which Windows would strip, writing over the earlier file "7"), and
# the characters no name may hold.
BAD_NAMES = [(6, "\\CON"), (6, "\\NUL.jpg"), (6, "\\AUX"), (6, "\\COM1"), (6, "\\LPT1.bmp"),
             (6, "\\con.txt"), (7, "."), (7, " "), (7, ". "), (7, "<>"), (7, ":x"), (7, '"'),
             (7, "|"), (7, "?"), (7, "*")]


def library_message(text):
    """The class library ends a message with a full stop unless it ends in one already, or in
    a character below it (a space, a quote, an asterisk)."""
    return text if text[-1] <= "." else text + "."


def test_names_windows_refuses_are_reported_with_nothing_lost(program):
    (program.folder / "6").mkdir()
    program.aim(7, "")
    program.shoot_one()
    earlier = program.wait_file("7").read_bytes()
    failures = []
    boxes = {}
    for number, suffix in BAD_NAMES:
        name = f"{number}{suffix}"
        program.aim(number, suffix)
        program.shoot_one()
        try:
            box = program.wait_error_box()
        except AssertionError:
            failures.append(f"{name!r}: no error box; files {files_in(program.folder)}")
            continue
        boxes[name] = program.window_picture(box)
        program.dismiss(box)
        if files_in(program.folder) != ["7"]:
            failures.append(f"{name!r}: files {files_in(program.folder)}")
        if (program.folder / "7").read_bytes() != earlier:
            failures.append(f"{name!r}: the earlier file changed")
    texts = [library_message(f"Cannot create file {name}") for name in boxes]
    for (name, picture), reference in zip(boxes.items(), reference_boxes(program.wine, TITLE, texts)):
        if not same_box(reference, picture):
            failures.append(f"{name!r}: the box says something else")
    assert failures == []
