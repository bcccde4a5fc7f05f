// The file interface a movie's user supplies: the player opens the movie by a 64-bit file id
// and reads it by position. Read and Close may be called from the decoder's threads.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Framework/Movie/MemoryObject.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

class IFile : public MemoryObject {
public:
    ~IFile() override = default;
    // A handle for the file, 0 on failure.
    virtual std::uint64_t Open(std::uint64_t fileId) = 0;
    // Bytes in the file, -1 when unknown. The player itself never asks.
    virtual std::int64_t GetSize(std::uint64_t /*handle*/) { return -1; }
    // Bytes read at `position` (fewer at the end of the file), -1 on failure. `flags` is 0.
    virtual std::int64_t Read(std::uint64_t handle, void* destination, std::uint64_t position, std::uint32_t count,
                              std::uint32_t flags) = 0;
    virtual void Close(std::uint64_t handle) = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
