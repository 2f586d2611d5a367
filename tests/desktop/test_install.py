"""`cmake --install`: the program, its desktop entry and its icon land where a desktop's menu
finds them, and the installed program runs on its own, away from the build tree."""
import configparser
import subprocess

from PIL import Image

from mainwindow import EXIT, MainWindow, files_in

# The main categories a desktop menu knows (freedesktop.org menus).
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                   "Network", "Office", "Science", "Settings", "System", "Utility"}


def test_install_puts_program_entry_and_icon_in_place(desktop_install):
    prefix = desktop_install
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(prefix / "share/applications/screenshot.desktop", encoding="utf-8")
    section = entry["Desktop Entry"]
    assert section["Type"] == "Application"
    assert section["Name"] == "Скриншот"
    # By its full path: KWin grants the program its screenshot interface by this entry.
    assert section["Exec"] == str(prefix / "bin/screenshot")
    assert section["X-KDE-DBUS-Restricted-Interfaces"] == "org.kde.KWin.ScreenShot2"
    # One main category, or menus list the program twice; found by its words in both languages.
    categories = section["Categories"].rstrip(";").split(";")
    assert [c for c in categories if c in MAIN_CATEGORIES] == ["Utility"], categories
    keywords = section["Keywords"].rstrip(";").split(";")
    assert {"скриншот", "снимок экрана", "screenshot", "capture"} <= set(keywords), keywords
    icons = prefix / "share/icons/hicolor/32x32/apps"
    with Image.open(icons / f"{section['Icon']}.png") as icon:
        assert icon.size == (32, 32)
        assert icon.convert("RGB").getcolors(256), "more than 256 colours"
    # Pillow reads only simple XPM files; ImageMagick reads ours.
    width, height, colours = subprocess.run(
        ["identify", "-format", "%w %h %k", str(icons / f"{section['Icon']}.xpm")],
        check=True, capture_output=True, text=True, timeout=30).stdout.split()
    assert (int(width), int(height)) == (32, 32) and int(colours) <= 256


def test_installed_program_runs_from_any_folder(desktop_install, xserver, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    app = xserver.start([desktop_install / "bin/screenshot"], work)
    window = MainWindow(xserver, app)
    window.shoot()
    window.choose(EXIT)
    assert app.wait(10) == 0
    assert files_in(work) == ["1.jpg"]
