"""A window description the program cannot load (here: the program built with an unknown
property in its settings window's description) ends the start-up with a plain message naming
what is wrong, and exit status 1: no abort, no window."""
import subprocess
from pathlib import Path

from harness import XServer

UNIT2 = Path(__file__).resolve().parents[2] / "app" / "Unit2.form"


def test_unknown_property_in_a_description_ends_the_start_with_a_message(build_dir, tmp_path):
    lines = UNIT2.read_text().splitlines()
    line = lines.index("  TextHeight = 13") + 2     # the property added after it, 1-based
    with XServer(800, 600) as desktop:
        result = subprocess.run([build_dir / "tests" / "broken-form" / "screenshot"], cwd=tmp_path,
                                env=desktop.env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 1, result.stderr
    assert f"screenshot: Unknown property Transparency of TForm2 at TForm2:{line}" in result.stderr.splitlines()
    assert "terminate called" not in result.stderr
    assert list(tmp_path.iterdir()) == []
