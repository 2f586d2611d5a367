#!/usr/bin/env python3
"""Runs desktop_bench in headless sessions and prints its figures: the portal's ScreenCast
(once its session is open) and Screenshot on GNOME, KWin's screenshot interface on KWin, the
portal's Screenshot on sway. The desktop's dialogs are answered by a click.
Usage: bench/desktop_bench.py BUILD_DIR [SHOTS]"""
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from route_demo import known_picture  # noqa: E402
from wayland import GnomeSession, KWinSession, SwaySession  # noqa: E402


def run(session, program, args, answer=None, timeout=300):
    bench = session.spawn("bench", [program, *args])
    if answer:
        answer()
    try:
        bench.wait(timeout)
    except subprocess.TimeoutExpired:
        bench.kill()
    out = session.log("bench").strip().splitlines()
    session.logs.joinpath("bench.log").unlink()
    return out[-1] if out else f"{args[0]}: no figure"


def main():
    build = Path(sys.argv[1]).resolve()
    shots = sys.argv[2] if len(sys.argv) > 2 else "50"
    picture = known_picture()
    with GnomeSession() as gnome:
        program = gnome.program(build / "bench" / "desktop_bench")
        gnome.show_picture(build / "tests" / "showpicture", picture)
        print("GNOME,", run(gnome, program, ["screencast", "", shots], lambda: gnome.answer_screen_share()))
        print("GNOME,", run(gnome, program, ["screenshot", "", shots], lambda: gnome.answer_screenshot_access()))
    with KWinSession() as kwin:
        program = kwin.program(build / "bench" / "desktop_bench")
        kwin.install_entry(program, "org.kde.KWin.ScreenShot2")
        path = kwin.save_picture(picture)
        kwin.spawn("picture", [kwin.program(build / "tests" / "showpicture"), path])
        print("KWin,", run(kwin, program, ["kwin", "Virtual-0", shots]))
    with SwaySession() as sway:
        program = sway.program(build / "bench" / "desktop_bench")
        sway.set_background(picture)
        print("sway,", run(sway, program, ["screenshot", "", shots]))


if __name__ == "__main__":
    main()
