"""The portal's routes on a headless GNOME: ScreenCast over PipeWire and Screenshot, each
asked once in the desktop's own dialog, answered by a click as the user would."""
from pathlib import Path

import pytest

from route_demo import Demo, known_picture, same_picture
from wayland import GnomeSession


@pytest.fixture
def gnome():
    with GnomeSession() as session:
        yield session


@pytest.fixture(scope="module")
def pictures():
    return known_picture(), known_picture(variant=1)


def viewer(build_dir):
    return Path(build_dir) / "tests" / "showpicture"


def test_screencast_asks_once_then_every_shot_is_the_screen_now(gnome, build_dir, pictures):
    first, second = pictures
    gnome.show_picture(viewer(build_dir), first)
    demo = Demo(gnome, build_dir, "screencast")
    demo.send("click first.png")
    dialog = gnome.screen_share_dialog()
    # The question is open: a tick now is dropped, and is not taken later.
    assert demo.shoot("tick during.png", "during.png") == "skipped"
    gnome.answer_screen_share(dialog, share=True)
    assert demo.answer("first.png")[0] == "captured"
    for command, name in (("tick", "tick1.png"), ("tick", "tick2.png"), ("click", "click2.png")):
        assert demo.shoot(command, name) == "captured", name
    assert not gnome.shows_a_dialog()
    for name in ("first.png", "tick1.png", "tick2.png", "click2.png"):
        assert same_picture(gnome.files / name, first), name
    assert not (gnome.files / "during.png").exists()

    # The stream's newest frame is what the screen shows now.
    gnome.show_picture(viewer(build_dir), second)
    assert demo.shoot("tick", "after.png") == "captured"
    assert same_picture(gnome.files / "after.png", second)
    assert demo.finish() == 0


def test_screencast_refused_is_reported_once_and_the_next_click_asks_again(gnome, build_dir, pictures):
    gnome.show_picture(viewer(build_dir), pictures[0])
    demo = Demo(gnome, build_dir, "screencast")
    demo.send("series")
    dialog = gnome.screen_share_dialog()
    assert demo.shoot("tick", "t0.png") == "skipped"
    gnome.answer_screen_share(dialog, share=False)
    assert [demo.shoot("tick", f"t{i}.png") for i in (1, 2, 3)] == ["refused", "silent", "silent"]

    demo.send("click again.png")
    gnome.answer_screen_share(gnome.screen_share_dialog(), share=False)
    assert demo.answer("again.png")[0] == "refused"
    assert demo.shoot("tick", "t4.png") == "silent"
    assert list(gnome.files.glob("*.png")) == [gnome.files / "picture.png"]
    assert demo.finish() == 0


def test_screenshot_portal_asks_once_and_leaves_no_file_behind(gnome, build_dir, pictures):
    picture = pictures[0]
    gnome.show_picture(viewer(build_dir), picture)
    demo = Demo(gnome, build_dir, "screenshot")
    demo.send("click first.png")
    gnome.answer_screenshot_access(allow=True)
    assert demo.answer("first.png")[0] == "captured"
    assert [demo.shoot("tick", f"t{i}.png") for i in (1, 2)] == ["captured", "captured"]
    assert not gnome.shows_a_dialog()
    for name in ("first.png", "t1.png", "t2.png"):
        assert same_picture(gnome.files / name, picture), name
    # GNOME writes a file into the user's pictures folder on every call.
    assert list(gnome.home.rglob("*.png")) == []
    assert demo.finish() == 0


def test_screenshot_portal_denied_is_reported_once(gnome, build_dir, pictures):
    gnome.show_picture(viewer(build_dir), pictures[0])
    demo = Demo(gnome, build_dir, "screenshot")
    demo.send("click first.png")
    gnome.answer_screenshot_access(allow=False)
    assert demo.answer("first.png")[0] == "refused"
    assert demo.shoot("tick", "t1.png") == "silent"
    assert demo.finish() == 0
