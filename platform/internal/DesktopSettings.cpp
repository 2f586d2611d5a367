/*
 * Reads the cursor blink timeout through GSettings, checking that schema and key exist before
 * opening the settings, and otherwise returns the caller's fallback.
 */
#include "DesktopSettings.h"

#include <gio/gio.h>

namespace platform {

namespace {
const char* const InterfaceSchema = "org.gnome.desktop.interface";
const char* const BlinkTimeoutKey = "cursor-blink-timeout";

// g_settings_new aborts on a schema that is not installed: look it up first.
bool HasKey(const char* Schema, const char* Key) {
    GSettingsSchemaSource* Source = g_settings_schema_source_get_default();
    GSettingsSchema* Found = Source ? g_settings_schema_source_lookup(Source, Schema, TRUE) : nullptr;
    if (!Found) return false;
    // Reading a key the schema lacks would abort the program too.
    const bool Has = g_settings_schema_has_key(Found, Key);
    g_settings_schema_unref(Found);
    return Has;
}
}  // namespace

int CursorBlinkTimeoutSeconds(int Fallback) {
    if (!HasKey(InterfaceSchema, BlinkTimeoutKey)) return Fallback;
    GSettings* Settings = g_settings_new(InterfaceSchema);
    const int Seconds = g_settings_get_int(Settings, BlinkTimeoutKey);
    g_object_unref(Settings);
    // Zero or a negative value counts as unset: 0 with a Fallback of 10 gives 10.
    return Seconds > 0 ? Seconds : Fallback;
}

}  // namespace platform
