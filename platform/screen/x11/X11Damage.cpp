/*
 * Follows what is drawn on the root window through a DAMAGE object and reports it as rectangles.
 * AskChanges moves the gathered damage into one reused region and sends a fetch of it, and
 * TakeChanges collects the answers in the order asked. FDamage is non-zero only while both server
 * objects exist; a failed fetch clears it, and nothing more is asked from then on. ChangedBands is
 * separate from that state and merges rectangles into bands of rows.
 */
#include "X11Damage.h"

#include "XcbOwned.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace platform {

namespace {
// Both extensions must be asked for their version before their first request.
bool ExtensionsReady(xcb_connection_t* Connection) {
    // xcb keeps these two replies itself, so they are not wrapped in Owned and must not be freed.
    const xcb_query_extension_reply_t* Damage = xcb_get_extension_data(Connection, &xcb_damage_id);
    const xcb_query_extension_reply_t* Fixes = xcb_get_extension_data(Connection, &xcb_xfixes_id);
    if (!Damage || !Damage->present || !Fixes || !Fixes->present) return false;
    const auto FixesVersion = Owned(xcb_xfixes_query_version_reply(
        Connection, xcb_xfixes_query_version(Connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    const auto DamageVersion = Owned(xcb_damage_query_version_reply(
        Connection, xcb_damage_query_version(Connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    // Regions came with XFIXES 2.
    return FixesVersion && FixesVersion->major_version >= 2 && DamageVersion;
}
}  // namespace

TX11Damage::TX11Damage(xcb_connection_t* Connection, xcb_window_t Root) : FConnection(Connection) {
    if (!ExtensionsReady(Connection)) return;
    const uint32_t Region = xcb_generate_id(Connection);
    const uint32_t Damage = xcb_generate_id(Connection);
    xcb_xfixes_create_region(Connection, Region, 0, nullptr);
    // One event when the damage first becomes non-empty after each take, so Qt's queue sees at
    // most one a shot (and ignores it).
    const auto Created = xcb_damage_create_checked(Connection, Damage, Root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    if (auto* Error = xcb_request_check(Connection, Created)) {
        std::free(Error);
        xcb_xfixes_destroy_region(Connection, Region);
        return;
    }
    // Both ids are stored only after the check, so Available is never true for a half-made pair.
    FRegion = Region;
    FDamage = Damage;
}

void TX11Damage::AskChanges() {
    if (!Available()) return;
    // Each answer is read before the next subtract refills the region: requests go in order.
    xcb_damage_subtract(FConnection, FDamage, XCB_NONE, FRegion);
    // The sequence number is enough to build the cookie again when the answer is taken.
    FAsked.push_back(xcb_xfixes_fetch_region(FConnection, FRegion).sequence);
}

std::vector<QRect> TX11Damage::TakeChanges() {
    if (FAsked.empty()) AskChanges();
    std::vector<QRect> Changes;
    // FAsked is emptied before the loop, so a Release inside it finds nothing to discard, and the
    // answers still left are discarded here one by one.
    for (const unsigned Sequence : std::exchange(FAsked, {})) {
        if (!Available()) {
            xcb_discard_reply(FConnection, Sequence);
            continue;
        }
        xcb_generic_error_t* Error = nullptr;
        const auto Reply = Owned(xcb_xfixes_fetch_region_reply(FConnection, {Sequence}, &Error));
        if (!Reply) {
            std::free(Error);
            Release(FConnection);
            continue;
        }
        const xcb_rectangle_t* Rectangles = xcb_xfixes_fetch_region_rectangles(Reply.get());
        const int Count = xcb_xfixes_fetch_region_rectangles_length(Reply.get());
        for (int I = 0; I < Count; ++I) {
            const xcb_rectangle_t& R = Rectangles[I];
            Changes.emplace_back(R.x, R.y, R.width, R.height);
        }
    }
    // One lost answer makes the list incomplete, so none of it is handed over. The caller must
    // check Available to tell this from a still screen.
    if (!Available()) return {};
    return Changes;
}

void TX11Damage::ForgetChanges() {
    if (!Available()) return;
    DropAnswers();
    // With no region to receive it, the damage is simply cleared.
    xcb_damage_subtract(FConnection, FDamage, XCB_NONE, XCB_NONE);
}

void TX11Damage::DropAnswers() {
    for (const unsigned Sequence : std::exchange(FAsked, {})) xcb_discard_reply(FConnection, Sequence);
}

void TX11Damage::Release(xcb_connection_t* Live) {
    if (!Available()) return;
    // On another connection the ids mean nothing and the old pointer may be dead, so they are only
    // forgotten.
    if (Live == FConnection) {
        DropAnswers();
        xcb_damage_destroy(FConnection, FDamage);
        xcb_xfixes_destroy_region(FConnection, FRegion);
        xcb_flush(FConnection);
    }
    FAsked.clear();
    FDamage = FRegion = 0;
}

std::vector<QRect> ChangedBands(std::vector<QRect> Changes, const QRect& Within) {
    for (QRect& Change : Changes) Change &= Within;
    std::erase_if(Changes, [](const QRect& Change) { return Change.isEmpty(); });
    // Clipping can move a top, so sorting comes after it. In order of tops, only the last band can
    // meet the next change: after a band of rows 0 to 19, a change from row 20 joins it and one
    // from row 21 starts a new band.
    std::sort(Changes.begin(), Changes.end(), [](const QRect& A, const QRect& B) { return A.top() < B.top(); });
    std::vector<QRect> Bands;
    for (const QRect& Change : Changes) {
        // Rows shared with the band above, or touching it, join it.
        if (!Bands.empty() && Change.top() <= Bands.back().bottom() + 1) Bands.back() |= Change;
        else Bands.push_back(Change);
    }
    return Bands;
}

}  // namespace platform
