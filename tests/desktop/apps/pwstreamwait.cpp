// Reads one PipeWire node through the program's own stream reader, as a shot from the portal's
// screen cast does: connects (on a socket of its own to $XDG_RUNTIME_DIR/pipewire-0, where the
// portal would give one), prints "connected", waits for a line on stdin (the test's go, once
// the source is linked), then waits up to TIMEOUT_MS for a frame and prints what it got:
//   ready=0|1 elapsed_ms=N copied=0|1 [size=WxH pixel=RRGGBB uniform=0|1]
// Usage: pwstreamwait NODE TIMEOUT_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "PipeWireSocket.h"
#include "CaptureFailure.h"
#include "PipeWireStream.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pwstreamwait NODE TIMEOUT_MS\n");
        return 2;
    }
    const int Fd = ConnectToPipeWire();
    if (Fd < 0) {
        std::perror("pipewire-0");
        return 1;
    }
    platform::TPipeWireStream Stream;
    try {
        Stream.Connect(Fd, uint32_t(std::strtoul(argv[1], nullptr, 10)));
    } catch (const platform::ECaptureFailure& Failure) {
        std::fprintf(stderr, "connect: %s\n", Failure.Why().c_str());
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    std::string Go;
    std::getline(std::cin, Go);

    const auto Start = std::chrono::steady_clock::now();
    const bool Ready = Stream.WaitForFrame(std::atoi(argv[2]));
    const auto Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    std::vector<uint8_t> Pixels;
    int Width = 0, Height = 0;
    const bool Copied = Stream.CopyNewest(Pixels, Width, Height);
    std::printf("ready=%d elapsed_ms=%lld copied=%d", Ready, static_cast<long long>(Elapsed.count()), Copied);
    if (Copied) {
        // Every pixel the first one's colour: the frame came whole, not just its corner.
        bool Uniform = true;
        for (size_t I = 4; I < Pixels.size(); I += 4) Uniform = Uniform && std::memcmp(&Pixels[I], &Pixels[0], 3) == 0;
        std::printf(" size=%dx%d pixel=%02x%02x%02x uniform=%d", Width, Height, Pixels[2], Pixels[1], Pixels[0], Uniform);
    }
    std::printf("\n");
    return 0;
}
