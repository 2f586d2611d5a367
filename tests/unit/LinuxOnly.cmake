# The unit tests that stay on Linux, each with why; every other test in this folder is portable
# and is also built for Windows, on the Win32 back end, and run under Wine.
set(LINUX_ONLY_UNIT_TESTS
  Accessibility_test    # reads the windows through Qt's accessibility interfaces
  Application_test      # watches Qt's screens and timers
  AskingCapture_test    # the desktop's consent question, on Qt's event loop
  DesktopCapture_test   # the Linux desktops' capture routes
  DesktopConsent_test   # the Linux desktops' consent store
  ErrorBox_test         # the box is a QMessageBox
  FileSave_test         # POSIX saving; the Windows saver has its own test beside the Win32 back end
  MenuRows_test         # the menu bar's rows are the toolkit's own; Windows wraps a menu bar itself
  PixelFormats_test     # compares the conversions with QImage's
  Screen_test           # Qt's offscreen platform, which has no screen, and its screens' sizes
  WaylandScreen_test    # Wayland outputs
  PushButton_test       # the caption's colour through Qt's palette; Windows' themed push buttons draw it in the theme's
  X11Damage_test        # the X server's Damage extension
  X11Scaler_test        # the X server's RENDER scaling
)
# Single cases that hold on Linux's test platform alone, as GoogleTest filters.
set(LINUX_ONLY_UNIT_CASES
  MainFormTest.ShotWithoutAScreenFailsBeforeCountingOrWriting   # Qt's offscreen platform has no screen; Wine always has one
  Pasting.DropsANulInsideTheClipboardText   # Windows' clipboard text ends at its first NUL
  Timer.NoTimerToBeHad   # a thread without Qt's event dispatcher has no timer; every Windows thread has
)
