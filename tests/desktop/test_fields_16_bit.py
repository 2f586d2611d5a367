"""Edit fields on a 16-bit display read as they do at 24 bits: the same typed texts give the
same field pictures, up to the 5-6-5 quantisation."""
from harness import XServer
from mainwindow import FORMAT_FIELD, NAME_FIELD, MainWindow

NAME, FORMAT = "-2147483648", ".bmp снимок"


def typed_fields(depth, binary, cwd):
    """Both fields after typing into them, each taken while the other has the focus (so no
    cursor blinks in it)."""
    with XServer(1024, 768, depth=depth, wm=True) as desktop:
        window = MainWindow.start(desktop, binary, cwd)
        window.set_name(NAME)
        window.set_format(FORMAT)
        name = field_picture(window, NAME_FIELD)
        left, top = window.client_origin()
        desktop.click(left + NAME_FIELD[0] + 2, top + NAME_FIELD[1] + NAME_FIELD[3] // 2)
        return name, field_picture(window, FORMAT_FIELD)


def field_picture(window, field):
    left, top = window.client_origin()
    x, y, w, h = field
    box = (left + x, top + y, left + x + w, top + y + h)
    pictures = [window.x.screenshot().crop(box)]
    while len(pictures) < 2 or list(pictures[-1].getdata()) != list(pictures[-2].getdata()):
        assert len(pictures) < 20, "the field kept changing"
        pictures.append(window.x.screenshot().crop(box))
    return pictures[-1]


def in_565(picture):
    return [(r >> 3, g >> 2, b >> 3) for r, g, b in picture.getdata()]


def test_typed_fields_at_16_bits_look_as_at_24(screenshot_bin, tmp_path):
    full = typed_fields(24, screenshot_bin, tmp_path)
    reduced = typed_fields(16, screenshot_bin, tmp_path)
    for label, at_24, at_16 in zip(("name", "format"), full, reduced):
        # The text is there at 24 bits: dark pixels inside the field.
        assert sum(1 for p in at_24.convert("L").getdata() if p < 64) > 20, label
        differing = [(i % at_24.width, i // at_24.width)
                     for i, (a, b) in enumerate(zip(in_565(at_24), in_565(at_16)))
                     if max(abs(x - y) for x, y in zip(a, b)) > 1]
        assert differing == [], f"{label} field differs at {differing[:10]} ({len(differing)} pixels)"
