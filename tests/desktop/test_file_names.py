"""File names: the name field shifts the numbers, the format field is appended unchanged.
Shots are taken one by one with the capture button."""
import pytest

from mainwindow import MainWindow, bmp_bit_count, files_in, shots_in, wait_until


# name field, format field, folders made beforehand, the files of the first shots in order
CASES = [
    ("100", ".jpg", [], ["101.jpg"]),
    ("-2", ".jpg", [], ["-1.jpg", "0.jpg", "1.jpg"]),
    ("$10", ".jpg", [], ["17.jpg"]),
    ("0x1F", ".jpg", [], ["32.jpg"]),
    (" 5", ".jpg", [], ["6.jpg"]),
    ("2147483647", ".jpg", [], ["-2147483648.jpg"]),
    ("0", "", [], ["1"]),
    ("0", ".bmp", [], ["1.bmp"]),
    ("0", "_shot.png", [], ["1_shot.png"]),
    ("0", " снимок", [], ["1 снимок"]),
    ("0", "/x.bmp", ["1"], ["1/x.bmp"]),
]


@pytest.mark.parametrize("name, suffix, folders, expected", CASES,
                         ids=[f"{c[0]!r}+{c[1]!r}" for c in CASES])
def test_name_and_format_fields_make_the_file_name(desktop, screenshot_bin, tmp_path,
                                                   name, suffix, folders, expected):
    for folder in folders:
        (tmp_path / folder).mkdir()
    window = MainWindow.start(desktop, screenshot_bin, tmp_path)
    try:
        window.set_name(name)
        window.set_format(suffix)
        for count in range(1, len(expected) + 1):
            window.shoot()
            wait_until(lambda: len(shots_in(tmp_path)) >= count, 5, what=f"shot {count}")
        assert files_in(tmp_path) == sorted(expected)
        # Written in the order of the counter, each a BMP whatever its name says.
        times = [(tmp_path / n).stat().st_mtime for n in expected]
        assert times == sorted(times)
        for n in expected:
            assert bmp_bit_count(tmp_path / n) == 24
        assert not window.error_box_open()
    finally:
        window.app.terminate()
