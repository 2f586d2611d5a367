"""The end of a Windows session (log off, shut down) under Wine: the program is asked and
told as every program is, and is gone with status 0, the shot it has just taken written whole
and no temporary file left. Wine ends a process itself once it has been told, so this shows
what a user is left with, not which of the program's paths got there."""
from program import WineProgram, end_session, temporaries
from wine_harness import WinePrefix, XServer
from mainwindow import files_in
from pictures import bmp_layout


def test_end_of_session_right_after_a_click_ends_the_program_once_its_file_is_written(tmp_path):
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        program = WineProgram(xserver, wine, tmp_path)
        program.shoot_one()
        end_session(wine)
        assert wine.wait_exit(program.app, 15) == 0
        assert files_in(tmp_path) == ["1.jpg"]
        assert bmp_layout(tmp_path / "1.jpg") == (1200, 900, 24)
        assert temporaries(tmp_path) == []
