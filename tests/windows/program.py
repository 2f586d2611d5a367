"""screenshot.exe under Wine as a person works it: the Linux tests' main window helper on a
Wine window, the menu from the keyboard, the shots counted so that each case knows the number
its next file gets."""
import subprocess
import sys
import time
from pathlib import Path

from PIL import ImageChops

from wine_harness import WINE, build_dir, windows_program

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "desktop"))
from mainwindow import MainWindow, files_in, wait_until, window_picture  # noqa: E402

SETTINGS_TITLE = "Настройка"
BUTTON_ROWS = 40      # the OK button and the margins round it, at the foot of a box
# Keys after F10 (which highlights "Файл") that choose an entry of its menu.
START_KEYS = ("Down", "Return")
STOP_KEYS = ("Down", "Down", "Return")
EXIT_KEYS = ("Down", "Up", "Return")   # up from the first entry wraps to the last
SETTINGS_KEYS = ("Right", "Return")


def program_exe():
    return build_dir() / "screenshot.exe"


class WineProgram(MainWindow):
    """The running program. shots counts the shots it has taken (failed ones too: the
    counter moves on all the same)."""

    def __init__(self, xserver, wine, cwd):
        self.wine = wine
        self.folder = Path(cwd)
        self.shots = 0
        super().__init__(xserver, wine.start(program_exe(), cwd=cwd), timeout=60)

    def menu(self, *keys):
        """Works the menu bar from the keyboard, as a person would: F10, then keys."""
        self.x.activate(self.wid)
        self.x.key("F10")
        for key in keys:
            time.sleep(0.15)
            self.x.key(key)
        time.sleep(0.2)

    def shoot_one(self):
        self.shoot()
        self.shots += 1

    def aim(self, number, suffix):
        """Sets the fields so that the next shot writes number + suffix."""
        self.set_name(str(number - self.shots - 1))
        self.set_format(suffix)

    def wait_file(self, name, timeout=10):
        path = self.folder / name
        try:
            wait_until(lambda: path.exists() and not temporaries(self.folder), timeout, what=name)
        except AssertionError as missing:
            raise AssertionError(f"{missing}; the folder holds {files_in(self.folder)}") from None
        return path


def temporaries(folder):
    return [f for f in files_in(folder) if Path(f).name.startswith(".shot-")]


def reference_boxes(wine, caption, texts):
    """Plain error boxes with that caption and each of texts on the same display, as pictures:
    one program shows them in turn, each dismissed with Return once it is read."""
    app = wine.start(windows_program("reference_box"), caption, *texts, cwd="/")
    pictures = []
    try:
        for text in texts:
            box = wait_until(lambda: (wine.xserver.windows_of(app.pid) or [None])[0], 30,
                             what=f"the reference box for {text!r}")
            pictures.append(window_picture(wine.xserver, box))
            wine.xserver.activate(box)
            wine.xserver.key("Return")
            wait_until(lambda: box not in wine.xserver.windows_of(app.pid), 10,
                       what="the reference box to close")
        return pictures
    finally:
        app.terminate()


def same_box(reference, picture):
    """Whether the box picture shows the icon and text of the reference box. Its OK button is
    left out: the pointer, still where the click was, may be over it."""
    if reference.size != picture.size:
        return False
    above_button = (0, 0, picture.width, picture.height - BUTTON_ROWS)
    return ImageChops.difference(reference.crop(above_button), picture.crop(above_button)).getbbox() is None


def end_session(wine):
    """Ends the Windows session, as logging off does: every program is asked and told."""
    subprocess.run([WINE, "wineboot", "--end-session"], env=wine.env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)

