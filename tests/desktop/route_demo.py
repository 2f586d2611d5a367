"""The known pictures of the Wayland tests, and the demo that shoots through one route."""
import subprocess
import time
from pathlib import Path

from PIL import Image, ImageChops

ANSWER_TIMEOUT = 30
OUTCOMES = ("captured", "skipped", "refused", "silent", "failed", "unavailable")


def known_picture(width=1920, height=1080, variant=0):
    """A picture in which every pixel differs from its neighbours (a shift or a swapped channel
    shows at once), without grey: the desktops' dialogs are found by their greys."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for x in range(width):
            a, b = (x % 256, y % 256) if variant == 0 else (y % 256, x % 256)
            row[3 * x:3 * x + 3] = bytes((a, b, 128 + (x * 7 + y * 13 + variant * 50) % 128))
        rows.append(bytes(row))
    return Image.frombytes("RGB", (width, height), b"".join(rows))


def same_picture(path, expected):
    with Image.open(path) as shot:
        picture = shot.convert("RGB")
    return picture.size == expected.size and ImageChops.difference(picture, expected).getbbox() is None


class Demo:
    """desktopshot running in a session: commands in, one answer a command out."""

    def __init__(self, session, build_dir, *args, name="demo"):
        self.session = session
        self.name = name
        program = session.program(Path(build_dir) / "tests" / "desktopshot")
        self.process = session.spawn(name, [program, *args], stdin=subprocess.PIPE)
        self._seen = 0

    def send(self, line):
        self.process.stdin.write(f"{line}\n".encode())
        self.process.stdin.flush()

    def answers(self):
        """Every answer so far, as (outcome, file, rest of the line)."""
        found = []
        for line in self.session.log(self.name).splitlines():
            words = line.split(" ", 2)
            if words[0] in OUTCOMES and len(words) > 1:
                found.append((words[0], words[1], words[2] if len(words) > 2 else ""))
        return found

    def answer(self, file, timeout=ANSWER_TIMEOUT):
        """The outcome for file (waits for it)."""
        deadline = time.monotonic() + timeout
        while True:
            for outcome, name, rest in self.answers():
                if name == file:
                    return outcome, rest
            if self.process.poll() is not None:
                raise AssertionError(f"the demo ended ({self.process.returncode}):\n{self.session.log(self.name)}")
            if time.monotonic() > deadline:
                raise AssertionError(f"no answer for {file}:\n{self.session.log(self.name)}")
            time.sleep(0.05)

    def shoot(self, command, file):
        self.send(f"{command} {file}")
        return self.answer(file)[0]

    def finish(self, timeout=20):
        """Ends the demo as the program ends (end of input); its exit status."""
        self.process.stdin.close()
        return self.process.wait(timeout)
