"""The main window keeps its size and offers no more than its frame's system menu and close
button, under several window managers and under none: it tells them so (WM_NORMAL_HINTS with
minimum = maximum, Motif hints without resize, minimise or maximise), and where one maximises,
makes it full screen, resizes or minimises it anyway, it goes back."""
import time

import pytest

from harness import XServer
from mainwindow import CLIENT_SIZE, MainWindow, wait_until

WINDOW_MANAGERS = ["openbox", "fluxbox", "icewm", "i3"]
# The Motif bits: functions resize, minimise, maximise; decorations resize handles, minimise,
# maximise.
FUNCTION_RESIZE, FUNCTION_MINIMIZE, FUNCTION_MAXIMIZE, FUNCTION_CLOSE = 2, 8, 16, 32
DECOR_RESIZE, DECOR_MINIMIZE, DECOR_MAXIMIZE = 4, 32, 64


def started(desktop, screenshot_bin, tmp_path):
    return MainWindow.start(desktop, screenshot_bin, tmp_path)


def size(window):
    return window.geometry()[2:]


def net_wm_state(desktop, wid):
    return desktop.run("xprop", "-id", wid, "_NET_WM_STATE")


def motif_hints(desktop, wid):
    out = desktop.run("xprop", "-id", wid, "_MOTIF_WM_HINTS")
    return [int(word, 16) for word in out.split("=")[1].replace(",", " ").split()]


def wait_for_size(window, expected, what):
    time.sleep(0.5)          # long enough for the window manager to have done its part
    wait_until(lambda: size(window) == expected, 5, what=f"{what}: back to {expected}, not {size(window)}")


@pytest.mark.parametrize("wm", [None] + WINDOW_MANAGERS)
def test_the_window_goes_back_to_its_size(screenshot_bin, tmp_path, wm):
    with XServer(1024, 768, wm=wm or False) as desktop:
        window = started(desktop, screenshot_bin, tmp_path)
        fixed = size(window)
        assert fixed[0] == CLIENT_SIZE[0] and fixed[1] > CLIENT_SIZE[1]
        hints = desktop.run("xprop", "-id", window.wid, "WM_NORMAL_HINTS")
        assert f"minimum size: {fixed[0]} by {fixed[1]}" in hints
        assert f"maximum size: {fixed[0]} by {fixed[1]}" in hints

        desktop.xdotool("windowsize", window.wid, 400, 500)
        wait_for_size(window, fixed, "a resize request")
        if wm is None:
            return
        for state in ("maximized_vert,maximized_horz", "fullscreen"):
            desktop.run("wmctrl", "-i", "-r", window.wid, "-b", f"add,{state}")
            wait_for_size(window, fixed, state)
            wait_until(lambda: "FULLSCREEN" not in net_wm_state(desktop, window.wid)
                       and "MAXIMIZED" not in net_wm_state(desktop, window.wid), 5,
                       what=f"{state} taken back")
        window.shoot()                     # still the program it was
        wait_until(lambda: (tmp_path / "1.jpg").exists(), 5, what="a shot")


@pytest.mark.parametrize("wm", ["openbox", "fluxbox", "icewm"])
def test_the_frame_is_offered_no_resize_minimise_or_maximise(screenshot_bin, tmp_path, wm):
    with XServer(1024, 768, wm=wm) as desktop:
        window = started(desktop, screenshot_bin, tmp_path)
        flags, functions, decorations = motif_hints(desktop, window.wid)[:3]
        assert flags & 3 == 3
        assert functions & FUNCTION_CLOSE
        assert not functions & (FUNCTION_RESIZE | FUNCTION_MINIMIZE | FUNCTION_MAXIMIZE), hex(functions)
        assert not decorations & (DECOR_RESIZE | DECOR_MINIMIZE | DECOR_MAXIMIZE), hex(decorations)

        # What the window manager offers, given those hints. openbox lists minimise and full
        # screen for every ordinary window whatever it is told (both are taken back, below).
        actions = desktop.run("xprop", "-id", window.wid, "_NET_WM_ALLOWED_ACTIONS")
        assert "_NET_WM_ACTION_CLOSE" in actions
        refused = ["RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"]
        if wm != "openbox":
            refused.append("MINIMIZE")
        for action in refused:
            assert f"_NET_WM_ACTION_{action}," not in actions + ",", (action, actions)

        # Minimised anyway (as a task bar or the frame's button would): it comes back.
        desktop.xdotool("windowminimize", window.wid)
        time.sleep(0.5)
        wait_until(lambda: "Normal" in desktop.run("xprop", "-id", window.wid, "WM_STATE"), 5,
                   what="the window back from being minimised")
        assert window.wid in desktop.windows_of(window.app.pid)


def test_under_kwin_the_window_comes_back_to_its_size_and_from_being_minimised(screenshot_bin):
    """KWin offers minimise to every ordinary window whatever its Motif hints say (its
    allowed actions list it), and carries out a request for full screen though it lists no
    such action: the window comes back from both."""
    from wayland_desktops import KWin

    with KWin(1024, 768) as kwin:
        view = kwin.through_xwayland()
        window = MainWindow(view, view.start([screenshot_bin]), timeout=30)
        fixed = size(window)

        def x11(*argv):
            return kwin.run(*map(str, argv)).stdout.decode()

        flags, functions, decorations = [int(word, 16) for word in
                                         x11("xprop", "-id", window.wid, "_MOTIF_WM_HINTS")
                                         .split("=")[1].replace(",", " ").split()][:3]
        assert not functions & (FUNCTION_RESIZE | FUNCTION_MINIMIZE | FUNCTION_MAXIMIZE), hex(functions)
        assert not decorations & (DECOR_RESIZE | DECOR_MINIMIZE | DECOR_MAXIMIZE), hex(decorations)
        actions = x11("xprop", "-id", window.wid, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN"):
            assert f"_NET_WM_ACTION_{action}," not in actions + ",", (action, actions)

        x11("wmctrl", "-i", "-r", window.wid, "-b", "add,fullscreen")
        wait_for_size(window, fixed, "full screen")
        x11("xdotool", "windowminimize", window.wid)
        time.sleep(0.5)
        wait_until(lambda: "Normal" in x11("xprop", "-id", window.wid, "WM_STATE"), 5,
                   what="the window back from being minimised")
