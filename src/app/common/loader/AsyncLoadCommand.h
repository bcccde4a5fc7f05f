// One loader command: a 64-byte block copied by value into and out of a loader's ring.
// Bytes 0-15 are the header (command number, task id, listener); bytes 16-63 carry the
// command's arguments as 32-bit words, 16-byte names or, on this 64-bit build, 8-byte
// pointers at the named offsets below. No file or peer ever sees the block.
#pragma once
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::loader {

class AsyncLoadListener;

// Header. The listener is a full pointer here, so it moves to bytes 8-15 and the task id
// to bytes 4-7; the header stays 16 bytes.
constexpr std::uint32_t kCommandOffsetNumber = 0;
constexpr std::uint32_t kCommandOffsetTaskId = 4;
constexpr std::uint32_t kCommandOffsetListener = 8;
// Arguments.
constexpr std::uint32_t kCommandOffsetName = 16;   // first name, or words 16, 20, 24, 28
constexpr std::uint32_t kCommandOffsetName2 = 32;  // second name, or words 32, 36, 40, 44
constexpr std::uint32_t kCommandOffsetName3 = 48;  // third name (command 14), or words 48, 52, 56
constexpr std::uint32_t kCommandOffsetJob = 16;    // command 35: the job object (8 bytes)
// Command 51, group 5: the name pointer (8 bytes); the other groups keep their value at 20.
constexpr std::uint32_t kCommandOffsetGuiGroupName = 32;
constexpr std::uint32_t kCommandSize = 64;
// Command 23, a record of this process only: pointers to the character record names (16 bytes
// each) and their part types (s32), then the count; the fields are pointer-sized.
constexpr std::uint32_t kCommandOffsetCharaPartNames = 16;
constexpr std::uint32_t kCommandOffsetCharaPartTypes = kCommandOffsetCharaPartNames + sizeof(void*);
constexpr std::uint32_t kCommandOffsetCharaPartCount = kCommandOffsetCharaPartTypes + sizeof(void*);
static_assert(kCommandOffsetCharaPartCount + 4 <= kCommandSize, "command 23 fits its record");

struct AsyncLoadCommand {
    alignas(8) std::uint8_t bytes[kCommandSize] = {};

    std::uint8_t number() const { return bytes[kCommandOffsetNumber]; }
    void setNumber(std::uint8_t n) { bytes[kCommandOffsetNumber] = n; }

    std::uint32_t word(std::uint32_t offset) const {
        std::uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void setWord(std::uint32_t offset, std::uint32_t v) { std::memcpy(bytes + offset, &v, 4); }
    float floatAt(std::uint32_t offset) const {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void setFloat(std::uint32_t offset, float v) { std::memcpy(bytes + offset, &v, 4); }

    void* pointer(std::uint32_t offset) const {
        void* p;
        std::memcpy(&p, bytes + offset, sizeof p);
        return p;
    }
    void setPointer(std::uint32_t offset, const void* p) { std::memcpy(bytes + offset, &p, sizeof p); }

    FixedName name(std::uint32_t offset) const {
        FixedName n;
        std::memcpy(&n, bytes + offset, sizeof n);
        return n;
    }
    void setName(std::uint32_t offset, const FixedName& n) { std::memcpy(bytes + offset, &n, sizeof n); }

    std::uint32_t taskId() const { return word(kCommandOffsetTaskId); }
    void setTaskId(std::uint32_t id) { setWord(kCommandOffsetTaskId, id); }
    AsyncLoadListener* listener() const { return static_cast<AsyncLoadListener*>(pointer(kCommandOffsetListener)); }
    void setListener(AsyncLoadListener* l) { setPointer(kCommandOffsetListener, l); }
};

static_assert(sizeof(AsyncLoadCommand) == kCommandSize);
static_assert(sizeof(FixedName) == 16);

}  // namespace vireo::loader
