// A small file record for effect resource files read by path, and the path and resource-id
// helpers that go with it. Paths take '/' or '\' (normalisePath turns '\' into '/').
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {

class EffectFile : public Object {
public:
    static constexpr std::uint16_t kOpened = 1;

    EffectFile() { Reset(); }
    ~EffectFile() override { Close(); }
    EffectFile(const EffectFile&) = delete;
    EffectFile& operator=(const EffectFile&) = delete;

    // Forgets the file without closing it (a record that was never opened).
    void Reset();
    // mode as the C runtime spells it: "r" reads, "w" creates or empties, "a" appends ("b" and
    // "+" are accepted). Returns whether the file is open; a failure leaves the record reset.
    bool Open(const char* path, const char* mode);
    bool IsOpened() const { return (flags_ & kOpened) != 0; }
    std::uint32_t GetSize() const { return size_; }  // size when opened
    // Bytes read or written, or -1 on a closed record or a failed call.
    std::int32_t Read(void* buffer, std::uint32_t length);
    std::int32_t Write(const void* buffer, std::uint32_t length);
    void Close();

private:
    std::uint32_t size_ = 0;
    std::uint16_t flags_ = 0;
    std::uint8_t spare_ = 0;
    std::int32_t handle_ = -1;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Io

namespace Varn::Kiva::Engine::Vfx::Common {

// Every '\' becomes '/' in place; returns the length (0 for null).
std::uint32_t normalisePath(char* text);

constexpr std::uint32_t kResourceIdSize = 16;
// Copies the 16 bytes of a resource id; returns destination.
void* CopyResourceId(void* destination, const void* source);

}  // namespace Varn::Kiva::Engine::Vfx::Common
