#pragma once
// Layer-internal: what changed on the X screen since it was last asked (the DAMAGE extension on
// the root window), so that a shot reads and stretches only that.
#include <QRect>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

class TX11Damage {
public:
    // Starts following the root's changes from now on, where the server has DAMAGE and XFIXES.
    TX11Damage(xcb_connection_t* Connection, xcb_window_t Root);
    TX11Damage(const TX11Damage&) = delete;
    TX11Damage& operator=(const TX11Damage&) = delete;

    // False where the server cannot tell what changed (no extension, or a request refused).
    bool Available() const { return FDamage != 0; }
    // Asks for the changes so far without awaiting the answer, so that the question shares a
    // round trip with others sent before the next TakeChanges, which hands them over.
    void AskChanges();
    // The areas changed since the last take (or since following began), forgotten by the
    // server as they are handed over: up to the last AskChanges where one waits, else up to
    // now. Requests already made by others are all in them. Empty and no longer Available
    // when the server refuses.
    std::vector<QRect> TakeChanges();
    // Every change so far is in the picture read next: forgotten, with no answer to await.
    void ForgetChanges();
    // Lets go of the server's objects, while the connection is still the one they were made on.
    void Release(xcb_connection_t* Live);

private:
    void DropAnswers();
    xcb_connection_t* FConnection;
    uint32_t FDamage = 0;
    uint32_t FRegion = 0;
    // Answers asked for and not yet taken, oldest first.
    std::vector<unsigned> FAsked;
};

// The rows that changes touch, as bands that do not overlap, each as wide as the changes in it
// and clipped to Within; a few bands however many changes, so the reads stay few.
std::vector<QRect> ChangedBands(std::vector<QRect> Changes, const QRect& Within);

}  // namespace platform
