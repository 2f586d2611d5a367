"""The Windows installer and the portable zip under Wine: a silent install for all users and for
the current user, the Start-menu shortcut (read here from the .lnk file itself), the installed
program taking a shot as the shortcut starts it, an upgrade in place and a silent uninstall that
leaves nothing of its own and keeps the user's pictures.

Wine gives every user administrator rights, so a per-user install here cannot show that it
needs none; it shows where the files, the shortcut and the registry key go.
"""
import getpass
import re
import struct
import subprocess
import time
import zipfile
from pathlib import Path

import pytest
from PIL import Image

from wine_harness import WinePrefix, XServer, build_dir, windows_program

ROOT = Path(__file__).resolve().parent.parent.parent
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Screenshot"
SHORTCUT = "Скриншот.lnk"
USER = getpass.getuser()   # Wine names its user after the Unix one


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"^project\(screenshot VERSION ([0-9.]+)", text, re.M).group(1)


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    """The installer and the zip, made by the packaging script from the program as built."""
    exe = build_dir() / "screenshot.exe"
    if not exe.is_file():
        pytest.skip("the Windows program is not built yet")
    out = tmp_path_factory.mktemp("package")
    subprocess.run([ROOT / "scripts" / "package-windows.sh", "--exe", exe, "--out", out],
                   check=True, timeout=120, stdout=subprocess.DEVNULL)
    version = project_version()
    return exe, out / f"screenshot-{version}-setup.exe", out / f"screenshot-{version}.zip"


class Machine:
    """A Wine prefix of the test's own, its user's Pictures a folder of the test's own."""

    def __init__(self, wine, pictures):
        self.wine = wine
        self.drive = wine.path / "drive_c"
        self.pictures = pictures
        link = self.drive / "users" / USER / "Pictures"
        # The base prefix points Pictures at the real home folder: never write there.
        if link.is_symlink() or link.is_file():
            link.unlink()
        elif link.exists():
            link.rmdir()
        link.symlink_to(pictures, target_is_directory=True)

    def unix(self, windows_path):
        """A C: path as a file of the prefix."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        return self.drive.joinpath(*windows_path[3:].split("\\"))

    def run(self, *argv, timeout=120):
        result = self.wine.run(*argv, timeout=timeout)
        assert result.returncode == 0, (argv, result.stdout, result.stderr)
        return result

    def registry(self, hive):
        """The installer's key in hive (HKLM or HKCU) as {name: value}, or None without it.
        Read through an export, which Wine writes in UTF-16 whatever the console's code page."""
        export = self.drive / "key.reg"
        result = self.wine.run("reg", "export", f"{hive}\\{UNINSTALL_KEY}", r"C:\key.reg", "/y")
        if result.returncode != 0:
            return None
        text = export.read_bytes().decode("utf-16")
        export.unlink()
        values = {}
        for line in text.splitlines():
            string = re.match(r'^"([^"]+)"="(.*)"$', line)
            number = re.match(r'^"([^"]+)"=dword:([0-9a-f]{8})$', line)
            if string:
                values[string.group(1)] = string.group(2).replace('\\\\', '\\').replace('\\"', '"')
            elif number:
                values[number.group(1)] = int(number.group(2), 16)
        return values

    def install(self, setup, *options):
        self.run(setup, "/S", *options)

    def uninstall(self, hive):
        """The silent uninstall the registry names, run to its end: the uninstaller runs from
        a copy of itself, so its end is the key's going."""
        command = self.registry(hive)["QuietUninstallString"]
        exe, args = re.match(r'^"([^"]+)"\s*(.*)$', command).groups()
        self.run(exe, *args.split())
        deadline = time.monotonic() + 60
        while self.registry(hive) is not None:
            assert time.monotonic() < deadline, "the uninstaller did not finish"
            time.sleep(0.2)

    def temporary_files(self):
        """The files in the user's temporary folder, where the uninstaller runs from a copy."""
        temp = self.drive / "users" / USER / "Temp"
        return sorted(str(p.relative_to(temp)) for p in temp.rglob("*") if not p.is_dir())

    def start_menu(self, all_users):
        if all_users:
            return self.drive / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
        return self.drive / "users" / USER / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"


@pytest.fixture
def machine(tmp_path):
    pictures = tmp_path / "Pictures"
    pictures.mkdir()
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        yield Machine(wine, pictures)


def read_shortcut(path):
    """The target and working folder of a shell link (.lnk), read from its own format: the
    header, the item list, the link info with the local path, then the counted strings."""
    data = path.read_bytes()
    assert struct.unpack_from("<I", data, 0)[0] == 0x4C, "no shell link header"
    flags = struct.unpack_from("<I", data, 20)[0]
    has_id_list, has_link_info, unicode = flags & 1, flags & 2, flags & 0x80
    at = 0x4C
    if has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if has_link_info:
        size, header = struct.unpack_from("<II", data, at)
        if header >= 0x24:   # the optional wide path
            start = at + struct.unpack_from("<I", data, at + 28)[0]
            target = data[start:].decode("utf-16-le").split("\0", 1)[0]
        else:
            start = at + struct.unpack_from("<I", data, at + 16)[0]
            target = data[start:data.index(b"\0", start)].decode("cp1251")
        at += size
    strings = {}
    for bit, name in ((4, "name"), (8, "relative"), (0x10, "working"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            width = 2 if unicode else 1
            raw = data[at:at + count * width]
            strings[name] = raw.decode("utf-16-le" if unicode else "cp1251").rstrip("\0")
            at += count * width
    return target, strings.get("working"), strings.get("arguments", "")


def take_shot_through_shortcut(machine, shortcut):
    """Starts the program as the Start menu does (the shell opens the link), clicks the capture
    button, ends the program from its menu."""
    wine, xserver = machine.wine, machine.wine.xserver
    link = "C:\\" + str(shortcut.relative_to(machine.drive)).replace("/", "\\")
    # Output to files: the program, started by start.exe, would hold a pipe open.
    wine.start("start", link, cwd=machine.drive)
    window = wine.wait_window("Скриншот")
    xserver.activate(window)
    x, y, _, height = xserver.window_geometry(window)
    menu = height - 230   # the client area is 170×230 below the menu bar
    xserver.click(x + 11 + 72, y + menu + 144 + 11)
    shot = machine.pictures / "1.jpg"
    deadline = time.monotonic() + 15
    while not shot.exists():
        assert time.monotonic() < deadline, f"no shot in Pictures: {list(machine.pictures.iterdir())}"
        time.sleep(0.1)
    # Файл, then up from its first item round to the last: Выход.
    for key in ("F10", "Down", "Up", "Return"):
        xserver.key(key)
        time.sleep(0.3)
    deadline = time.monotonic() + 20
    while str(window) in xserver.run("xdotool", "search", "--name", ".").split():
        assert time.monotonic() < deadline, "the program did not end from its menu"
        time.sleep(0.1)
    with Image.open(shot) as picture:
        picture.load()
        return picture.format, picture.size


def installed_files(folder):
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else None


def check_entry(entry, folder_windows, mode, exe_size):
    assert entry["DisplayName"] == "Скриншот"
    assert entry["DisplayVersion"] == project_version()
    assert entry["Publisher"]
    assert entry["DisplayIcon"] == folder_windows + r"\screenshot.exe,0"
    assert entry["InstallLocation"] == folder_windows
    assert entry["InstallMode"] == mode
    assert entry["QuietUninstallString"] == f'"{folder_windows}\\uninstall.exe" /{mode} /S'
    # Kilobytes, at least the program's own size.
    assert exe_size // 1024 <= entry["EstimatedSize"] <= exe_size // 1024 + 1024


def test_all_users_install_shortcut_shot_and_uninstall(package, machine):
    exe, setup, _ = package
    machine.install(setup)
    folder_windows = r"C:\Program Files\Screenshot"
    folder = machine.unix(folder_windows)
    assert installed_files(folder) == ["LICENSE.txt", "screenshot.exe", "uninstall.exe"]
    assert (folder / "screenshot.exe").read_bytes() == exe.read_bytes()
    assert (folder / "LICENSE.txt").read_bytes() == (ROOT / "LICENSE").read_bytes()
    check_entry(machine.registry("HKLM"), folder_windows, "AllUsers", exe.stat().st_size)
    assert machine.registry("HKCU") is None

    shortcut = machine.start_menu(all_users=True) / SHORTCUT
    target, working, arguments = read_shortcut(shortcut)
    assert target == folder_windows + r"\screenshot.exe"
    # Each user's own Pictures, not the shared one of all users.
    assert working == r"%USERPROFILE%\Pictures" and arguments == ""
    assert not (machine.start_menu(all_users=False) / SHORTCUT).exists()

    # The picture is a bitmap whatever its name says, as on Linux.
    assert take_shot_through_shortcut(machine, shortcut) == ("BMP", (1200, 900))
    temporary = machine.temporary_files()
    own_picture = machine.pictures / "holiday.png"
    Image.new("RGB", (4, 4), (1, 2, 3)).save(own_picture)

    machine.uninstall("HKLM")
    assert not folder.exists()
    assert not shortcut.exists()
    assert machine.registry("HKLM") is None and machine.registry("HKCU") is None
    assert sorted(p.name for p in machine.pictures.iterdir()) == ["1.jpg", "holiday.png"]
    # The uninstaller's running copy goes at the next start of Windows, as it asked (its
    # empty folder stays, as NSIS leaves it).
    machine.run("wineboot", "--restart")
    assert machine.temporary_files() == temporary


def test_current_user_install_and_uninstall(package, machine):
    exe, setup, _ = package
    machine.install(setup, "/CurrentUser")
    folder_windows = rf"C:\users\{USER}\AppData\Local\Programs\Screenshot"
    folder = machine.unix(folder_windows)
    assert installed_files(folder) == ["LICENSE.txt", "screenshot.exe", "uninstall.exe"]
    assert not machine.unix(r"C:\Program Files\Screenshot").exists()
    check_entry(machine.registry("HKCU"), folder_windows, "CurrentUser", exe.stat().st_size)
    assert machine.registry("HKLM") is None
    shortcut = machine.start_menu(all_users=False) / SHORTCUT
    assert read_shortcut(shortcut)[:2] == (folder_windows + r"\screenshot.exe", rf"C:\users\{USER}\Pictures")
    assert not (machine.start_menu(all_users=True) / SHORTCUT).exists()

    machine.uninstall("HKCU")
    assert not folder.exists() and not shortcut.exists()
    assert machine.registry("HKCU") is None and machine.registry("HKLM") is None


def test_uninstall_waits_for_its_own_file_to_be_let_go(package, machine):
    """The uninstaller runs from a copy of itself; its own file may still be held for a moment
    (the first copy still ending, a virus scanner reading it). The uninstall waits for it and
    still leaves nothing behind."""
    _, setup, _ = package
    machine.install(setup, "/CurrentUser")
    folder_windows = rf"C:\users\{USER}\AppData\Local\Programs\Screenshot"
    holder = machine.wine.start(windows_program("hold_file"), folder_windows + r"\uninstall.exe", "1500",
                                cwd=machine.drive)
    deadline = time.monotonic() + 30
    while "held" not in holder.stdout:
        assert holder.returncode is None and time.monotonic() < deadline, holder.stderr
        time.sleep(0.05)
    machine.uninstall("HKCU")
    assert not machine.unix(folder_windows).exists()
    assert machine.wine.wait_exit(holder) == 0


def test_second_install_upgrades_in_place(package, machine):
    """A second install, without the first one's choice on its command line, finds the first
    one's mode and folder and replaces its files there."""
    exe, setup, _ = package
    machine.install(setup, "/CurrentUser")
    folder_windows = rf"C:\users\{USER}\AppData\Local\Programs\Screenshot"
    folder = machine.unix(folder_windows)
    (folder / "screenshot.exe").write_bytes(b"an older program")

    machine.install(setup)
    assert (folder / "screenshot.exe").read_bytes() == exe.read_bytes()
    assert installed_files(folder) == ["LICENSE.txt", "screenshot.exe", "uninstall.exe"]
    assert not machine.unix(r"C:\Program Files\Screenshot").exists()
    assert machine.registry("HKLM") is None
    check_entry(machine.registry("HKCU"), folder_windows, "CurrentUser", exe.stat().st_size)
    assert not (machine.start_menu(all_users=True) / SHORTCUT).exists()
    assert (machine.start_menu(all_users=False) / SHORTCUT).exists()


def test_zip_holds_the_program_and_the_licence(package):
    exe, _, archive = package
    with zipfile.ZipFile(archive) as z:
        assert sorted(z.namelist()) == ["LICENSE.txt", "screenshot.exe"]
        assert z.read("screenshot.exe") == exe.read_bytes()
        assert z.read("LICENSE.txt") == (ROOT / "LICENSE").read_bytes()


def test_without_s_the_installer_asks_in_russian(package, machine):
    _, setup, _ = package
    machine.wine.start(setup, cwd=machine.drive)
    # NSIS's Russian title; its first page asks for all users or the current user alone.
    machine.wine.xserver.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Установка Скриншот", timeout=30)
    assert machine.registry("HKLM") is None and machine.registry("HKCU") is None, "nothing before it is asked"
