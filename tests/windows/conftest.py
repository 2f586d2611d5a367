import pytest

from wine_harness import WinePrefix, XServer
from program import WineProgram
from mainwindow import files_in
from pictures import known_picture


@pytest.fixture
def xserver():
    with XServer() as server:
        yield server


@pytest.fixture(scope="module")
def session(tmp_path_factory):
    """screenshot.exe started once for a module's cases, on a 1920x1080 desktop with openbox
    whose root shows the known picture; each case aims its next file's number itself."""
    folder = tmp_path_factory.mktemp("shots")
    with XServer(wm=True) as xserver, WinePrefix(xserver) as wine:
        picture = known_picture()
        xserver.set_root_picture(picture)
        program = WineProgram(xserver, wine, folder)
        yield program, picture


@pytest.fixture
def program(session):
    """The module's running program, its folder emptied, its error box (if any) dismissed
    after the case."""
    program, _ = session
    if program.app.returncode is not None:
        pytest.fail(f"the program has ended ({program.app.returncode})")
    for name in files_in(program.folder):
        (program.folder / name).unlink()
    yield program
    if program.app.returncode is None and program.error_box_open():
        program.dismiss(program.wait_error_box())
