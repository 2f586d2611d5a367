"""KWin's screenshot interface on a headless KWin: served only to a program whose desktop
entry lists it, refused (and so left for the next route) to any other."""
from pathlib import Path

import pytest

from route_demo import Demo, known_picture, same_picture
from wayland import KWinSession, wait_for

INTERFACE = "org.kde.KWin.ScreenShot2"


@pytest.fixture
def kwin():
    with KWinSession() as session:
        yield session


@pytest.mark.parametrize("entry", [None, "without the line", "with the line"])
def test_kwin_serves_only_the_program_whose_entry_lists_the_interface(kwin, build_dir, entry):
    picture = known_picture()
    path = kwin.save_picture(picture)
    kwin.spawn("picture", [kwin.program(Path(build_dir) / "tests" / "showpicture"), path])
    demo = Demo(kwin, build_dir, "kwin", "Virtual-0")
    if entry is not None:
        kwin.install_entry(demo_program(kwin, build_dir), INTERFACE if entry == "with the line" else None)
    if entry != "with the line":
        outcome, why = demo.shoot("click", "refused.png"), demo.answer("refused.png")[1]
        assert (outcome, "not authorized" in why) == ("unavailable", True), why
        assert not (kwin.files / "refused.png").exists()
        return
    # The viewer may not be full screen yet at the first shot.
    shots = iter(range(1000))

    def shows_the_picture():
        name = f"shot{next(shots)}.png"
        return demo.shoot("click", name) == "captured" and same_picture(kwin.files / name, picture)
    wait_for("a shot of the picture", shows_the_picture, timeout=30, interval=0.2)
    assert demo.shoot("tick", "tick.png") == "captured"
    assert same_picture(kwin.files / "tick.png", picture)
    assert demo.finish() == 0


def demo_program(session, build_dir):
    return session.program(Path(build_dir) / "tests" / "desktopshot")
