#!/usr/bin/env python3
"""Runs desktop_bench in headless sessions and prints its figures: the portal's ScreenCast
(once its session is open) and Screenshot on GNOME, KWin's screenshot interface on KWin, the
portal's Screenshot on sway. The desktop's dialogs are answered by a click.
Usage: bench/desktop_bench.py BUILD_DIR [RUNS]"""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from pictures import known_picture  # noqa: E402
from wayland_desktops import Gnome, KWin  # noqa: E402
from wayland_harness import Sway  # noqa: E402

TIMEOUT = 300


def run(session, program, runs, answer=None, env_extra=None):
    """The benchmark's figures; answer, when given, answers the desktop's question."""
    bench = session.start([program, runs], env_extra=env_extra)
    if answer:
        answer()
    try:
        bench.wait(TIMEOUT)
    except Exception:
        return f"no figures in {TIMEOUT} s"
    return bench.stdout.strip() or f"failed: {bench.stderr.strip()}"


def main():
    build = Path(sys.argv[1]).resolve()
    os.environ.setdefault("SCREENSHOT_BUILD", str(build))
    runs = sys.argv[2] if len(sys.argv) > 2 else "50"
    picture = known_picture()
    viewer = build / "tests" / "showpicture"
    with Gnome() as gnome:
        program = gnome.program(build / "bench" / "desktop_bench")
        gnome.show_picture(viewer, picture)
        print("GNOME:", run(gnome, program, runs, gnome.answer_screen_share))
    with Gnome(leave_out=["ScreenCast"]) as gnome:
        program = gnome.program(build / "bench" / "desktop_bench")
        gnome.show_picture(viewer, picture)
        print("GNOME, its portal without ScreenCast:", run(gnome, program, runs, gnome.answer_screenshot_access))
    with KWin() as kwin:
        program = kwin.program(build / "bench" / "desktop_bench")
        kwin.install_entry(program, ["X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"])
        kwin.start([kwin.program(viewer), "--below", kwin.save_picture(picture)], env_extra={"QT_QPA_PLATFORM": "xcb"})
        print("KWin:", run(kwin, program, runs))
    with Sway(portal=True) as sway:
        program = sway.program(build / "bench" / "desktop_bench")
        sway.set_background("HEADLESS-1", picture)
        print("sway, the portal:", run(sway, program, runs,
                                       env_extra={"SCREENSHOT_SCREEN_ROUTES": "screencast,screenshot"}))


if __name__ == "__main__":
    main()
