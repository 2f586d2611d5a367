"""The portal on a headless sway (its wlroots and GTK back ends): the Screenshot route asks
nothing and its file is gone at once; the ScreenCast route cannot serve on a renderer
without a GPU and says so, so that the next route is taken."""
from pathlib import Path

import pytest

from route_demo import Demo, known_picture, same_picture
from wayland import SwaySession

# Where the wlroots back end always writes its picture, world-readable.
WLR_PICTURE = Path("/tmp/out.png")


@pytest.fixture
def sway():
    with SwaySession() as session:
        yield session


def left_by(session, path):
    try:
        return path.stat().st_uid == session.uid
    except FileNotFoundError:
        return False


def test_screenshot_route_on_sway(sway, build_dir):
    picture = known_picture()
    sway.set_background(picture)
    demo = Demo(sway, build_dir, "screenshot")
    assert [demo.shoot(command, f"{command}.png") for command in ("click", "tick")] == ["captured", "captured"]
    for name in ("click.png", "tick.png"):
        assert same_picture(sway.files / name, picture), name
    assert not left_by(sway, WLR_PICTURE)
    assert demo.finish() == 0


@pytest.mark.parametrize("primary", ["none marked: the one at the origin", "HEADLESS-2"])
def test_screenshot_route_crops_the_desktop_to_the_primary_monitor(sway, build_dir, primary):
    pictures = {"HEADLESS-1": known_picture(), "HEADLESS-2": known_picture(variant=1)}
    # The second output left of the first: the picture's origin is not the layout's.
    second = sway.add_output(-sway.width, 0)
    assert second == "HEADLESS-2"
    for output, picture in pictures.items():
        sway.set_background(picture, output)
    layout = ";".join(f"{o['rect']['x']},{o['rect']['y']},{o['rect']['width']},{o['rect']['height']}"
                      + (",primary" if o["name"] == primary else "") for o in sway.outputs())
    demo = Demo(sway, build_dir, "screenshot", layout)
    assert demo.shoot("click", "shot.png") == "captured"
    assert same_picture(sway.files / "shot.png", pictures.get(primary, pictures["HEADLESS-1"]))
    assert demo.finish() == 0


def test_screencast_without_memory_buffers_moves_on(sway, build_dir):
    demo = Demo(sway, build_dir, "screencast")
    assert demo.shoot("click", "cast.png") == "unavailable"
    assert demo.shoot("tick", "cast2.png") == "unavailable"
    assert not (sway.files / "cast.png").exists()
    assert demo.finish() == 0
