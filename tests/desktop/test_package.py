"""The Debian package: built by scripts/package.sh, clean for lintian and the desktop and AppStream
validators, installed with apt on this machine, run from /usr/bin, then removed without a trace.

Installing puts /usr/bin/screenshot on a machine where other tests run at the same time; they
start the program they were given (SCREENSHOT_BIN, an absolute path), never one from PATH.
"""
import contextlib
import fcntl
import gzip
import os
import re
import shutil
import signal
import subprocess
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path, PurePosixPath

import pytest
from PIL import Image, ImageChops

from mainwindow import EXIT, MainWindow, files_in, nearest_stretch_matches, random_blocks, wait_until

REPO = Path(__file__).resolve().parents[2]
PACKAGE = "screenshot"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# Held while the package is on this machine, so two runs never install and remove it at once.
INSTALL_LOCK = Path("/tmp/screenshot-package-test.lock")
APT_TIMEOUT = 600


def run(*argv, check=True, timeout=120, **kw):
    return subprocess.run(list(map(str, argv)), check=check, capture_output=True, text=True,
                          timeout=timeout, **kw)


def build_tree():
    value = os.environ.get("SCREENSHOT_BUILD")
    if not value:
        pytest.fail("SCREENSHOT_BUILD is not set: it should name the build directory (ctest sets it)")
    return Path(value)


@pytest.fixture(scope="module")
def version():
    """The project's version, as the build knows it."""
    cache = build_tree() / "CMakeCache.txt"
    found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache.read_text(), re.M)
    assert found, f"no project version in {cache}"
    return found.group(1)


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    """The package, built as a person builds it. Its build tree sits beside the suite's build,
    so a second run only rebuilds what changed."""
    out = tmp_path_factory.mktemp("deb")
    env = dict(os.environ, BUILD_DIR=str(build_tree() / "package-build"), JOBS="4")
    result = run(REPO / "scripts/package.sh", out, env=env, check=False, timeout=900, cwd=out)
    assert result.returncode == 0, result.stdout + result.stderr
    debs = list(out.glob("*.deb"))
    assert len(debs) == 1, debs
    assert result.stdout.splitlines()[-1] == str(debs[0])
    return debs[0]


@pytest.fixture(scope="module")
def contents(deb, tmp_path_factory):
    """The package's files, unpacked."""
    root = tmp_path_factory.mktemp("contents")
    run("dpkg-deb", "-x", deb, root)
    return root


def package_paths(deb):
    """Every path in the package, absolute, with whether it is a folder."""
    entries = []
    for line in run("dpkg-deb", "-c", deb).stdout.splitlines():
        mode, name = line.split()[0], line.split(maxsplit=5)[5]
        path = PurePosixPath("/") / PurePosixPath(name.split(" -> ")[0])
        entries.append((Path(path), mode.startswith("d")))
    return entries


def test_package_is_named_and_versioned_by_the_build(deb, contents, version):
    arch = run("dpkg", "--print-architecture").stdout.strip()
    assert deb.name == f"{PACKAGE}_{version}_{arch}.deb"
    assert run("dpkg-deb", "-f", deb, "Package").stdout.strip() == PACKAGE
    assert run("dpkg-deb", "-f", deb, "Version").stdout.strip() == version
    # Every place that states the version takes it from the build.
    with gzip.open(contents / "usr/share/doc/screenshot/changelog.gz", "rt") as f:
        assert f.readline().startswith(f"{PACKAGE} ({version}) ")
    with gzip.open(contents / "usr/share/man/man1/screenshot.1.gz", "rt") as f:
        assert f'"{PACKAGE} {version}"' in f.readline()
    release = metainfo(contents).find("releases/release")
    assert release.get("version") == version


def test_package_depends_on_the_packages_of_every_library_the_program_links(deb, contents):
    depends = set(re.findall(r"(?:^|[,|])\s*([^\s,|(]+)", run("dpkg-deb", "-f", deb, "Depends").stdout))
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", run("readelf", "-d", contents / "usr/bin/screenshot").stdout)
    assert "libQt6Widgets.so.6" in needed
    multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
    for library in needed:
        owners = {line.split(":")[0]
                  for line in run("dpkg-query", "-S", f"*/{multiarch}/{library}").stdout.splitlines()}
        assert owners & depends, f"{library} comes from {owners}, which Depends does not name"


def test_package_holds_the_program_its_entry_icons_description_and_documents(deb, contents):
    files = {str(path) for path, is_dir in package_paths(deb) if not is_dir}
    assert files == {
        "/usr/bin/screenshot",
        "/usr/share/applications/screenshot.desktop",
        "/usr/share/icons/hicolor/32x32/apps/screenshot.png",
        "/usr/share/icons/hicolor/32x32/apps/screenshot.xpm",
        "/usr/share/icons/hicolor/256x256/apps/screenshot.png",
        f"/usr/share/metainfo/{metainfo_path(contents).name}",
        "/usr/share/doc/screenshot/copyright",
        "/usr/share/doc/screenshot/changelog.gz",
        "/usr/share/man/man1/screenshot.1.gz",
    }
    assert os.access(contents / "usr/bin/screenshot", os.X_OK)
    licence_terms = (REPO / "LICENSE").read_text().split("Permission", 1)[1].split()
    copyright_text = (contents / "usr/share/doc/screenshot/copyright").read_text()
    assert "License: MIT" in copyright_text
    assert licence_terms == copyright_text.split("Permission", 1)[1].replace(" .\n", "\n").split()


def test_big_icon_is_the_same_picture_drawn_at_its_size(contents):
    icons = contents / "usr/share/icons/hicolor"
    with Image.open(icons / "32x32/apps/screenshot.png") as small, \
            Image.open(icons / "256x256/apps/screenshot.png") as big:
        small, big = small.convert("RGB"), big.convert("RGB")
    assert small.size == (32, 32) and big.size == (256, 256)
    # Reduced, the big one is the small one (up to the small one's 256-colour palette).
    reduced = big.resize((32, 32), Image.LANCZOS)
    difference = ImageChops.difference(reduced, small).convert("L")
    assert sum(difference.getdata()) / (32 * 32) < 8
    # An enlarged 32x32 picture would be blurred (no sharp step between neighbours) or blocky
    # (every step on the 8-pixel grid); a drawing at 256 has sharp steps off that grid.
    grey = big.convert("L").load()
    sharp_steps = [x for y in range(256) for x in range(255) if abs(grey[x, y] - grey[x + 1, y]) > 96]
    assert sharp_steps, "no sharp edge: an enlarged small icon?"
    assert any((x + 1) % 8 for x in sharp_steps), "all edges on the 8-pixel grid: an enlarged small icon?"


def test_lintian_finds_no_errors_or_warnings(deb):
    result = run("lintian", "--fail-on", "error,warning", deb, check=False, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    assert not re.search(r"^[EW]: ", result.stdout, re.M), result.stdout


def test_desktop_entry_validates_and_names_the_installed_program(contents):
    entry = contents / "usr/share/applications/screenshot.desktop"
    result = run("desktop-file-validate", entry, check=False)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "error:" not in result.stdout + result.stderr
    # KWin serves its screenshot interface to the program whose entry's Exec= is its full path.
    lines = entry.read_text().splitlines()
    assert "Exec=/usr/bin/screenshot" in lines
    assert "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2" in lines
    # desktop-file-validate only hints at two main categories; menus then list the entry twice.
    assert "Categories=Utility;" in lines
    assert "Keywords=скриншот;снимок экрана;screenshot;capture;" in lines


def test_descriptions_tell_that_the_period_of_a_series_can_be_set(deb, contents):
    debian = run("dpkg-deb", "-f", deb, "Description").stdout
    english = " ".join(" ".join(p.text.split()) for p in metainfo(contents).findall("description/p")
                       if p.get(XML_LANG) is None)
    russian = " ".join(" ".join(p.text.split()) for p in metainfo(contents).findall("description/p")
                       if p.get(XML_LANG) == "ru")
    for text in (" ".join(debian.split()), english):
        assert "every 1 to 100 seconds as set in the settings window" in text, text
    assert "от 1 до 100 секунд, заданный в окне настройки" in russian, russian
    with gzip.open(contents / "usr/share/man/man1/screenshot.1.gz", "rt") as f:
        manual = " ".join(f.read().split())
    assert "at the period set in the window .B Настройка (1 to 100 seconds)" in manual


def test_metainfo_validates_and_describes_the_program_in_both_languages(contents):
    result = run("appstreamcli", "validate", "--no-net", metainfo_path(contents), check=False)
    assert result.returncode == 0, result.stdout + result.stderr
    component = metainfo(contents)
    assert component.get("type") == "desktop-application"
    launchable = component.find("launchable")
    # The program names its windows after this entry, so the id stays the entry's file name.
    assert (launchable.get("type"), launchable.text) == ("desktop-id", "screenshot.desktop")
    assert (contents / "usr/share/applications" / launchable.text).is_file()
    for tag in ("name", "summary", "description/p"):
        languages = {element.get(XML_LANG) for element in component.findall(tag)}
        assert languages == {None, "ru"}, tag
    assert [e.text for e in component.findall("name") if e.get(XML_LANG) == "ru"] == ["Скриншот"]
    assert component.find("project_license").text == "MIT"
    assert (REPO / "LICENSE").read_text().startswith("MIT License")
    assert component.find("content_rating").get("type").startswith("oars-")


def metainfo_path(contents):
    found = list((contents / "usr/share/metainfo").glob("*.metainfo.xml"))
    assert len(found) == 1, found
    return found[0]


def metainfo(contents):
    return ElementTree.parse(metainfo_path(contents)).getroot()


# --- on this machine ---

@pytest.fixture(scope="module")
def as_root():
    """The prefix that runs a command as root; skips when there is none."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and run("sudo", "-n", "true", check=False).returncode == 0:
        return ["sudo", "-n"]
    pytest.skip("installing the package needs root, or sudo that asks no password")


def installed_status():
    result = run("dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE, check=False)
    return result.stdout.strip() if result.returncode == 0 else "not-installed"


def open_lock(path):
    # Read-only is enough for flock, and opens a lock file another user made.
    try:
        return os.open(path, os.O_RDONLY)
    except FileNotFoundError:
        return os.open(path, os.O_RDONLY | os.O_CREAT, 0o644)


@contextlib.contextmanager
def exclusive_lock(path, timeout=APT_TIMEOUT):
    fd = open_lock(path)
    try:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    pytest.fail(f"another run held {path} for {timeout} s")
                time.sleep(1)
        yield
    finally:
        os.close(fd)


class Termination:
    """A SIGTERM (ctest stopping the test, a person's kill) unwinds like an exception, so the
    package still comes off the machine; while apt runs it waits, since a dpkg stopped halfway
    leaves the machine's packages half configured."""

    def __enter__(self):
        self._holding = False
        self._pending = None
        self._previous = signal.signal(signal.SIGTERM, self._terminated)
        return self

    def __exit__(self, *exc):
        signal.signal(signal.SIGTERM, self._previous)
        return False

    def _terminated(self, signum, frame):
        if self._holding:
            self._pending = signum
        else:
            raise KeyboardInterrupt(f"signal {signum}")

    def run_whole(self, *argv, timeout=APT_TIMEOUT + 60):
        """Runs a command that must not be stopped halfway (apt, dpkg)."""
        self._holding = True
        try:
            return run(*argv, check=False, timeout=timeout)
        finally:
            self._holding = False
            signum, self._pending = self._pending, None
            if signum is not None:
                raise KeyboardInterrupt(f"signal {signum}")

    def apt_get(self, root, *args):
        # Waits for the dpkg lock while someone else installs.
        return self.run_whole(*root, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
                              "-o", f"DPkg::Lock::Timeout={APT_TIMEOUT}", *args)


@contextlib.contextmanager
def installed_package(deb, root):
    """The package installed with apt (root: the prefix that runs a command as root) for the
    body's length, then purged whatever happens. Yields the package's paths, each with whether
    it was there before."""
    with exclusive_lock(INSTALL_LOCK), Termination() as termination:
        if installed_status() != "not-installed":
            pytest.skip(f"the {PACKAGE} package is already on this machine "
                        f"({installed_status()}); this test installs and removes it")
        paths = [(path, is_dir, path.exists()) for path, is_dir in package_paths(deb)]
        present = [str(path) for path, is_dir, existed in paths if existed and not is_dir]
        if present:
            pytest.skip(f"files the package would own are already here: {present}")
        try:
            result = termination.apt_get(root, "install", "--no-install-recommends", deb.resolve())
            assert result.returncode == 0, result.stdout + result.stderr
            yield paths
        finally:
            result = termination.apt_get(root, "purge", PACKAGE)
            if installed_status() != "not-installed":
                termination.run_whole(*root, "dpkg", "--purge", PACKAGE)
            assert installed_status() == "not-installed", result.stdout + result.stderr


def test_installed_package_takes_a_shot_and_leaves_nothing_behind(as_root, deb, xserver, tmp_path):
    with installed_package(deb, as_root) as paths:
        assert installed_status() == "installed"
        owner = run("dpkg-query", "-S", "/usr/bin/screenshot").stdout
        assert owner.startswith(f"{PACKAGE}: ")
        work = tmp_path / "work"
        work.mkdir()
        xserver.set_root_picture(random_blocks(xserver.width, xserver.height, 24))
        app = xserver.start(["/usr/bin/screenshot"], work)
        window = MainWindow(xserver, app)
        screen = xserver.screenshot()
        window.shoot()
        wait_until(lambda: files_in(work) == ["1.jpg"], 10, what="the shot's file")
        window.choose(EXIT)
        assert app.wait(10) == 0, app.stderr
        with Image.open(work / "1.jpg") as shot:
            assert shot.format == "BMP"
            assert shot.size == (1200, 900)
            # The top-left corner, well away from the centred window, shows the root picture.
            assert not nearest_stretch_matches(shot.convert("RGB"), screen, (0, 0, 300, 200), step=3)
    left = [str(path) for path, is_dir, existed in paths
            if path.exists() and not (is_dir and existed)]
    assert not left, f"left behind after removal: {left}"
