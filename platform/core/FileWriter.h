#pragma once
// Layer-internal: saving files on a thread of their own, so the window never waits for the disk.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include "PageBuffer.h"
#include "SysUtils.h"

namespace platform {

// Saves with WriteFileSafely one file at a time, in the order they were handed over. It holds at
// most two (one being written, one waiting), each in a buffer of its own (or in bytes its encoder
// keeps elsewhere, held until written), so a dead disk never piles up pictures. Failures go to
// Report on the writer's thread, in the order of the saves.
class TFileWriter {
public:
    // The file's bytes: in the buffer handed to the encoder, or elsewhere and kept by Hold,
    // which the writer lets go once they are written.
    struct TEncoded {
        TEncoded() = default;
        TEncoded(std::span<const uint8_t> Bytes, std::shared_ptr<const void> Keeper = nullptr)
            : Data(Bytes), Hold(std::move(Keeper)) {}
        std::span<const uint8_t> Data;
        std::shared_ptr<const void> Hold;
    };
    using TEncode = std::function<TEncoded(TPageBuffer& Into)>;
    using TReport = std::function<void(const EInOutError& Failure)>;
    static constexpr size_t MostHeld = 2;

    explicit TFileWriter(TReport Report);
    // Writes what is held, then ends the thread.
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    // True while MostHeld saves are held: a new one would have to wait for the disk.
    bool Full() const;
    // Encode puts the file's bytes into a free buffer here (or gives bytes it holds elsewhere),
    // on the caller's thread; the writer then saves them under FileName. With MostHeld held it
    // waits for one to end first.
    void Save(const String& FileName, const TEncode& Encode);
    // Returns once everything handed over is written (or has failed).
    void WaitUntilWritten();

private:
    struct TJob {
        String FileName;
        std::span<const uint8_t> Data;
        std::shared_ptr<const void> Hold;
        TPageBuffer* Buffer;
    };
    void Run();
    TReport FReport;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    TPageBuffer FBuffers[MostHeld];
    std::deque<TPageBuffer*> FFree;
    std::deque<TJob> FJobs;   // the front one is being written
    bool FEnding = false;
    std::thread FThread;      // last: starts once the rest is ready
};

}  // namespace platform
