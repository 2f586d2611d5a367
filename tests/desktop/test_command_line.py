"""The command line: --help and --version answer without a display, agree with the manual page
and the build's version; anything unknown is refused as programs refuse it; Qt's own options
still reach Qt."""
import os
import re
import subprocess
import time
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
MANUAL = REPO / "resources" / "screenshot.1.in"


def run(program, *args, env=None):
    env = env if env is not None else no_display()
    return subprocess.run([str(program), *args], env=env, capture_output=True, text=True, timeout=30)


def no_display():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}


def project_version(build_dir):
    found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", (build_dir / "CMakeCache.txt").read_text(), re.M)
    assert found
    return found.group(1)


def manual_options():
    """The options the manual page lists, as typed."""
    section = MANUAL.read_text().split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0]
    bold = re.findall(r"^\.BR? (.+)$", section, re.M)
    return {re.sub(r"\\-", "-", word).strip('",') for line in bold for word in line.split()
            if word.startswith("\\-")}


@pytest.mark.parametrize("option", ["--help", "-h"])
def test_help_prints_the_options_the_manual_lists_and_needs_no_display(screenshot_bin, option):
    result = run(screenshot_bin, option)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert result.stdout.startswith("Usage: screenshot")
    listed = manual_options()
    assert {"--help", "-h", "--version"} <= listed, listed
    for name in listed:
        assert re.search(rf"(^|[\s,]){re.escape(name)}\b", result.stdout), name
    # The window's own words, as the manual names them.
    for caption in ("Снять экран", "Файл", "Настройка"):
        assert caption in result.stdout and caption in MANUAL.read_text()


def test_version_is_the_build_version_and_needs_no_display(screenshot_bin, build_dir):
    result = run(screenshot_bin, "--version")
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"screenshot {project_version(build_dir)}\n"
    assert result.stderr == ""


@pytest.mark.parametrize("args, complaint", [
    (["--frobnicate"], "unknown option '--frobnicate'"),
    (["-x"], "unknown option '-x'"),
    (["--"], "unknown option '--'"),
    (["picture.bmp"], "unexpected argument 'picture.bmp'"),
    (["-platform"], "option needs a value '-platform'"),
    (["--platform=offscreen"], "unknown option '--platform=offscreen'"),
    # The refusal comes first, whatever follows.
    (["--bogus", "--help"], "unknown option '--bogus'"),
])
def test_anything_else_is_refused_with_a_message_and_no_display_is_looked_for(screenshot_bin, args, complaint):
    result = run(screenshot_bin, *args)
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr == f"screenshot: {complaint}\nTry 'screenshot --help' for more information.\n"


@pytest.mark.parametrize("args", [["-platform", "offscreen"], ["-platform", "offscreen", "--style=Fusion", "-reverse"]])
def test_qt_options_go_on_to_qt(screenshot_bin, tmp_path, args):
    # Offscreen needs no display; without the option the program would refuse to start here.
    refused = run(screenshot_bin)
    assert refused.returncode != 0 and "DISPLAY" in refused.stderr
    with subprocess.Popen([str(screenshot_bin), *args], cwd=tmp_path, env=no_display(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as app:
        try:
            time.sleep(3)
            assert app.poll() is None, app.communicate()
        finally:
            app.terminate()
            app.communicate(timeout=30)
