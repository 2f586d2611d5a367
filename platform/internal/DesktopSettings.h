#pragma once
// Layer-internal: the desktop's own settings that Qt does not hand on, read through GSettings
// where GNOME's schema is installed. Kept apart from Qt's headers, whose keywords clash with GIO's.

namespace platform {

// GNOME's (and GTK's) cursor-blink-timeout: seconds without input after which a text cursor
// stops blinking; Fallback where the setting cannot be read.
int CursorBlinkTimeoutSeconds(int Fallback);

}  // namespace platform
