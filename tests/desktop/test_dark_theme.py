"""The fields stay readable under a dark desktop theme: a field's text and its background come
from one place (the window's own colours), so a theme's dark background never meets the
window's black text. The theme is qt6ct's "darker" colour scheme, as a desktop without a Qt
theme of its own hands it to Qt programs (QT_QPA_PLATFORMTHEME=qt6ct)."""
from collections import Counter
from pathlib import Path

import pytest

from harness import XServer
from mainwindow import FORMAT_FIELD, NAME_FIELD, MainWindow

DARK_SCHEME = Path("/usr/share/qt6ct/colors/darker.conf")
THEME_PLUGIN = Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqt6ct.so")


def luminance(rgb):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = map(channel, rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def text_contrast(picture, field):
    """The field's background (its commonest colour inside the frame) against the colour of its
    text (the next commonest: the letters' pixels outnumber the text cursor's)."""
    left, top, width, height = field
    inside = picture.crop((left + 3, top + 3, left + width - 3, top + height - 3))
    (background, _), (text, _) = Counter(inside.getdata()).most_common(2)
    return contrast(background, text)


@pytest.fixture
def dark_theme(tmp_path):
    if not DARK_SCHEME.exists() or not THEME_PLUGIN.exists():
        pytest.fail("qt6ct is not installed (scripts/deps.sh test installs it)")
    config = tmp_path / "config"
    (config / "qt6ct").mkdir(parents=True)
    (config / "qt6ct" / "qt6ct.conf").write_text(
        f"[Appearance]\ncolor_scheme_path={DARK_SCHEME}\ncustom_palette=true\nstyle=Fusion\n")
    return {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": str(config)}


@pytest.mark.parametrize("theme", ["default", "dark"])
def test_field_text_stands_out_from_its_background(screenshot_bin, tmp_path, dark_theme, theme):
    with XServer(1024, 768, wm=True) as desktop:
        env = dark_theme if theme == "dark" else {"QT_QPA_PLATFORMTHEME": ""}
        work = tmp_path / "work"
        work.mkdir()
        window = MainWindow(desktop, desktop.start([screenshot_bin], work, env))
        window.set_name("8888")          # more text than the lone "0" to measure
        picture = window.client_picture()
        for field in (NAME_FIELD, FORMAT_FIELD):
            assert text_contrast(picture, field) >= 4.5, (theme, field)
