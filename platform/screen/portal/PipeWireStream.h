#pragma once
// Layer-internal: one PipeWire video stream from a portal's remote, read as the newest frame.
// PipeWire calls back on a thread of its own; the frames stay in the stream's memory buffers
// (memfd or plain memory, never DMA-BUF: those would need a GPU to read) and the newest one is
// held until a newer one comes, so a shot costs one copy and no waiting.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class TPipeWireStream {
public:
    TPipeWireStream();
    ~TPipeWireStream();
    TPipeWireStream(const TPipeWireStream&) = delete;
    TPipeWireStream& operator=(const TPipeWireStream&) = delete;

    // Connects through Fd (taken over) to Node's video. Throws ECaptureFailure when it cannot.
    void Connect(int Fd, uint32_t Node);
    // Waits up to TimeoutMs for a first frame; true at once when one has come.
    bool WaitForFrame(int TimeoutMs);
    // Waits until no new frame has come for QuietMs (the desktop has stopped redrawing), at
    // most TimeoutMs in all.
    void WaitForQuiet(int QuietMs, int TimeoutMs);
    // The newest frame into Pixels as B, G, R, unused (Width * 4 bytes a line). False when no
    // frame has come yet or the stream broke.
    bool CopyNewest(std::vector<uint8_t>& Pixels, int& Width, int& Height);
    // The compositor ended the stream (or it failed); no frame comes any more.
    bool Broken() const;
    void Disconnect();

private:
    struct TStreamState;
    std::unique_ptr<TStreamState> FState;
};

}  // namespace platform
