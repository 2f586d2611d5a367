#pragma once
// Layer-internal: the monitors GNOME's own display settings mark primary (Mutter's
// DisplayConfig, GetCurrentState), by connector name, which is the name GNOME gives the
// outputs on Wayland. Other desktops do not answer: the list is empty there.
#include <QDBusConnection>
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> GnomePrimaryConnectors(const QDBusConnection& Bus);

}  // namespace platform
