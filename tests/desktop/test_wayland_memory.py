"""The program's windows on a Wayland compositor that draws their frames are plain shared
memory: Qt's OpenGL integration (Mesa, LLVM) is never loaded, and the program stays small."""
from pathlib import Path

from mainwindow import EXIT, MainWindow, shots_in, wait_until
from pictures import noise
from wayland_harness import Sway

# Libraries Qt pulls in only for OpenGL: the driver and its compiler.
OPENGL_DRIVERS = ("libLLVM", "/dri/", "libEGL_mesa", "libGLX_mesa", "libgallium")
PEAK_LIMIT_KIB = 60 * 1000 * 1000 // 1024


def mapped_libraries(pid):
    lines = Path(f"/proc/{pid}/maps").read_text().splitlines()
    return {line.split()[-1] for line in lines if ".so" in line}


def peak_memory_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise AssertionError("no VmHWM")


def test_native_windows_load_no_opengl_and_stay_small(screenshot_bin):
    with Sway() as sway:
        sway.set_background("HEADLESS-1", noise((1920, 1080), 3))
        app = sway.start([sway.program(screenshot_bin)])
        window = MainWindow(sway.native(), app, timeout=30)
        for n in range(1, 4):
            window.shoot()
            wait_until(lambda: len(shots_in(sway.work)) == n, 10, what=f"shot {n}")
        libraries = mapped_libraries(app.pid)
        drivers = sorted(lib for lib in libraries if any(d in lib for d in OPENGL_DRIVERS))
        assert drivers == []
        # AddressSanitizer's shadow memory and quarantine would count against the program.
        if not any("libasan" in lib for lib in libraries):
            assert peak_memory_kib(app.pid) <= PEAK_LIMIT_KIB
        assert not app.stderr.strip(), app.stderr
        window.choose(EXIT)
        assert app.wait(10) == 0, app.stderr
