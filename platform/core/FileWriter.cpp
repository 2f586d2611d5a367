#include "FileWriter.h"

#include "FileSaver.h"

namespace platform {

TFileWriter::TFileWriter(TReport Report) : FReport(std::move(Report)) {
    for (TPageBuffer& Buffer : FBuffers) FFree.push_back(&Buffer);
    FThread = std::thread([this] { Run(); });
}

TFileWriter::~TFileWriter() {
    {
        const std::lock_guard Guard(FLock);
        FEnding = true;
    }
    FChanged.notify_all();
    FThread.join();
}

bool TFileWriter::Full() const {
    const std::lock_guard Guard(FLock);
    return FFree.empty();
}

void TFileWriter::Save(const String& FileName, const TEncode& Encode) {
    TPageBuffer* Buffer;
    {
        std::unique_lock Guard(FLock);
        FChanged.wait(Guard, [this] { return !FFree.empty(); });
        // The buffer freed last: on a disk that keeps up, every save reuses one buffer, and the
        // other's memory is only ever touched while two saves wait.
        Buffer = FFree.back();
        FFree.pop_back();
    }
    TEncoded Data;
    try {
        Data = Encode(*Buffer);
    } catch (...) {
        const std::lock_guard Guard(FLock);
        FFree.push_back(Buffer);
        throw;
    }
    {
        const std::lock_guard Guard(FLock);
        FJobs.push_back({FileName, Data.Data, std::move(Data.Hold), Buffer});
    }
    FChanged.notify_all();
}

void TFileWriter::WaitUntilWritten() {
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [this] { return FJobs.empty(); });
}

// The job stays at the front while it is written, so Full counts it and WaitUntilWritten waits
// for it.
void TFileWriter::Run() {
    std::unique_lock Guard(FLock);
    while (true) {
        FChanged.wait(Guard, [this] { return FEnding || !FJobs.empty(); });
        if (FJobs.empty()) return;
        TJob Job = FJobs.front();
        Guard.unlock();
        try {
            WriteFileSafely(Job.FileName, Job.Data);
        } catch (const EInOutError& Failure) {
            FReport(Failure);
        } catch (const std::exception& Failure) {
            FReport(EInOutError(Failure.what(), Job.FileName));
        }
        Job.Hold.reset();
        Guard.lock();
        FJobs.pop_front();
        FFree.push_back(Job.Buffer);
        FChanged.notify_all();
    }
}

}  // namespace platform
