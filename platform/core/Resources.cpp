/*
 * Maps names to byte spans; only views are stored, so registered data must outlive its use.
 */
#include "Resources.h"

#include <map>

namespace platform {

namespace {
// Created on first call, so static initialisers elsewhere can register in whatever order.
std::map<String, std::span<const unsigned char>>& Table() {
    static std::map<String, std::span<const unsigned char>> Entries;
    return Entries;
}
}  // namespace

void RegisterResources(const TResourceEntry* Entries, size_t Count) {
    // A name registered twice keeps the later entry.
    for (size_t i = 0; i < Count; ++i) Table()[Entries[i].Name] = {Entries[i].Data, Entries[i].Size};
}

bool HasResource(const String& Name) { return Table().count(Name) != 0; }

std::span<const unsigned char> FindResource(const String& Name) {
    auto Found = Table().find(Name);
    if (Found == Table().end()) throw EDescriptionError("No resource named " + Name);
    return Found->second;
}

}  // namespace platform
