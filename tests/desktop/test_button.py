"""The flat capture button on the real program: its looks on screen as the mouse works it, and
the shot its click takes."""
import time

import pytest
from PIL import Image, ImageChops

from harness import XServer
from mainwindow import MainWindow, files_in, wait_until

BUTTON = (11, 144, 145, 23)     # left, top, width, height in the client area
FACE = (52, 105, 165)
RAISE = (138, 162, 215)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def look(button):
    """'raised', 'pressed' or None for a picture of the button's own area."""
    px = button.load()
    w, h = button.size
    left_band = {px[x, y] for x in (1, 2) for y in range(3, h - 3)}
    under_top = {px[x, 1] for x in range(3, w - 3)}
    frame = {px[x, y] for x in range(w) for y in (0, h - 1)} | {px[x, y] for x in (0, w - 1) for y in range(h)}
    if frame != {BLACK}:
        return None
    if left_band == {RAISE} and under_top == {RAISE}:
        return "raised"
    if left_band == {FACE} and under_top == {BLACK}:
        return "pressed"
    return None


def caption_box(button):
    """Bounding box of the caption's white pixels."""
    channels = [button.getchannel(c).point(lambda v: 255 if v == 255 else 0) for c in "RGB"]
    mask = ImageChops.multiply(ImageChops.multiply(channels[0], channels[1]), channels[2])
    return mask.getbbox()


def crop_button(picture, origin):
    left, top = origin
    bx, by, bw, bh = BUTTON
    return picture.crop((left + bx, top + by, left + bx + bw, top + by + bh))


def button_on_screen(window):
    return crop_button(window.x.screenshot(), window.client_origin())


def button_centre(window):
    left, top = window.client_origin()
    bx, by, bw, bh = BUTTON
    return left + bx + bw // 2, top + by + bh // 2


@pytest.fixture
def exact_screen():
    # A display of the capture's own size makes the stretch one to one, so the button's
    # pixels in the file can be compared with the screen's exactly.
    with XServer(width=1200, height=900) as server:
        yield server


def test_click_writes_a_capture_showing_the_button_raised(exact_screen, screenshot_bin, tmp_path):
    window = MainWindow.start(exact_screen, screenshot_bin, tmp_path)
    before = wait_until(lambda: _raised(window), 10, what="the button drawn raised")

    exact_screen.click(*button_centre(window))
    wait_until(lambda: (tmp_path / "1.jpg").exists(), 10, what="1.jpg")

    capture = Image.open(tmp_path / "1.jpg")
    assert capture.format == "BMP" and capture.size == (1200, 900)
    in_file = crop_button(capture.convert("RGB"), window.client_origin())
    assert look(in_file) == "raised"
    assert ImageChops.difference(in_file, before).getbbox() is None
    assert files_in(tmp_path) == ["1.jpg"]


def test_holding_shows_pressed_and_dragging_off_raises_without_a_shot(xserver, screenshot_bin, tmp_path):
    window = MainWindow.start(xserver, screenshot_bin, tmp_path)
    raised = wait_until(lambda: _raised(window), 10, what="the button drawn raised")

    xserver.press(*button_centre(window))
    # The pressed look is drawn straight to the screen in steps; wait for the caption too.
    pressed = wait_until(lambda: _pressed_with_caption(window), 5, what="the pressed look")
    rl, rt, rr, rb = caption_box(raised)
    assert caption_box(pressed) == (rl + 2, rt + 2, rr + 2, rb + 2)

    # Off the window altogether, still holding: raised again at once.
    xserver.xdotool("mousemove", 2, 2)
    wait_until(lambda: _raised(window), 5, what="the raised look after dragging off")
    xserver.release()
    time.sleep(1.0)
    assert files_in(tmp_path) == []
    assert look(button_on_screen(window)) == "raised"


def test_quick_double_click_takes_one_shot(xserver, screenshot_bin, tmp_path):
    window = MainWindow.start(xserver, screenshot_bin, tmp_path)
    wait_until(lambda: _raised(window), 10, what="the button drawn raised")

    x, y = button_centre(window)
    xserver.xdotool("mousemove", x, y, "click", "--repeat", 2, "--delay", 80, 1)
    wait_until(lambda: (tmp_path / "1.jpg").exists(), 10, what="1.jpg")
    time.sleep(1.5)
    assert files_in(tmp_path) == ["1.jpg"]
    assert look(button_on_screen(window)) == "raised"


def test_every_click_leaves_the_button_raised_exactly(xserver, screenshot_bin, tmp_path):
    window = MainWindow.start(xserver, screenshot_bin, tmp_path)
    raised = wait_until(lambda: _raised(window), 10, what="the button drawn raised")
    xserver.xdotool("mousemove", *button_centre(window))
    # The first shot is special (it sets up the capture picture): it and the ones after it
    # must all leave exactly the look from before, the pointer still on the button.
    for shot in (1, 2, 3):
        window.shoot()
        wait_until(lambda: (tmp_path / f"{shot}.jpg").exists(), 10, what=f"{shot}.jpg")
        after = _settled_button(window)
        assert ImageChops.difference(after, raised).getbbox() is None, f"after shot {shot}"


def _settled_button(window):
    """The button once two screenshots in a row agree."""
    previous = button_on_screen(window)
    for _ in range(20):
        time.sleep(0.15)
        current = button_on_screen(window)
        if ImageChops.difference(previous, current).getbbox() is None:
            return current
        previous = current
    raise AssertionError("the button kept changing")


def _raised(window):
    picture = button_on_screen(window)
    return picture if look(picture) == "raised" else None


def _pressed_with_caption(window):
    picture = button_on_screen(window)
    return picture if look(picture) == "pressed" and caption_box(picture) else None
