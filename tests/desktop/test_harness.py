"""The harness itself: what every other desktop test leans on."""
import subprocess

import pytest
from PIL import Image

from harness import XServer


def _quadrants(size, colours):
    tile = Image.new("RGB", (size, size))
    half = size // 2
    for index, colour in enumerate(colours):
        x, y = (index % 2) * half, (index // 2) * half
        tile.paste(colour, (x, y, x + half, y + half))
    return tile


@pytest.mark.parametrize("depth", [24, 16])
def test_root_picture_shows_tiled_right_after_it_is_set(depth):
    # Colours whose dropped low bits are zero survive a 16-bit server unchanged.
    colours = [(248, 0, 0), (0, 252, 0), (0, 0, 248), (120, 64, 200)]
    with XServer(320, 240, depth) as server:
        server.set_root_picture(_quadrants(40, colours))
        shot = server.screenshot()
        assert shot.size == (320, 240)
        for x, y, colour in [(5, 5, 0), (25, 5, 1), (5, 25, 2), (25, 25, 3),
                             (45, 5, 0), (319, 239, 3), (300, 200, 1), (281, 201, 0)]:
            r, g, b = shot.getpixel((x, y))
            want = colours[colour]
            assert (r >> 3, g >> 2, b >> 3) == (want[0] >> 3, want[1] >> 2, want[2] >> 3), (x, y)


def test_servers_get_their_own_displays_and_stop():
    with XServer(64, 48) as first, XServer(64, 48) as second:
        assert first.display != second.display
        assert "64x48" in first.run("xdpyinfo")
        xvfb = first._xvfb
    assert xvfb.poll() is not None
    gone = subprocess.run(["xdpyinfo"], env=first.env, capture_output=True, timeout=10)
    if gone.returncode == 0:
        # Other servers on this machine may take the freed number at once (one in another mount
        # namespace leaves no lock file here): then it is theirs, and not of our size.
        assert "64x48" not in gone.stdout.decode(errors="replace"), "the stopped server still answers"


def test_set_monitors_replaces_the_layout():
    with XServer(1920, 1080) as server:
        server.set_monitors([(0, 0, 960, 1080), (960, 0, 960, 1080, True)])
        listing = server.run("xrandr", "--listmonitors")
        assert listing.splitlines()[0] == "Monitors: 2"
        assert "*M1 960/254x1080/285+960+0" in listing
        server.set_monitors([(0, 0, 1000, 700)])
        listing = server.run("xrandr", "--listmonitors")
        assert listing.splitlines()[0] == "Monitors: 1"
        assert "1000/" in listing and "x700/" in listing


def test_started_apps_are_stopped_with_the_server(tmp_path):
    with XServer(64, 48) as server:
        app = server.start(["sleep", "60"], cwd=tmp_path)
        assert app.returncode is None
    assert app.returncode is not None


def test_window_manager_manages_a_window(tmp_path):
    with XServer(640, 480, wm=True) as server:
        Image.new("RGB", (100, 80), (10, 20, 30)).save(tmp_path / "probe.png")
        app = server.start(["feh", "--title", "probe", "-g", "100x80+10+10", "probe.png"],
                           cwd=tmp_path)
        wid = server.wait_window("probe")
        x, y, w, h = server.window_geometry(wid)
        assert (w, h) == (100, 80)
        # openbox puts a title bar above the client area.
        assert y > 0
        app.terminate()
