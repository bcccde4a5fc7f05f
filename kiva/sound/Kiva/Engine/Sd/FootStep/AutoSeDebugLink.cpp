/*
 * Posts debug records into a named shared memory block that a tool also accesses, guarded by a
 * named mutex. The block starts with a count of used bytes, and the records follow it back to
 * back. A post appends behind that count and then raises it; when the space runs out, the block is
 * wiped and filling starts again from the front.
 */
#include <Kiva/Engine/Sd/FootStep/AutoSeDebugLink.h>

#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::FootStep {

namespace {

// Stores the low byte first, one byte at a time, because a payload of odd length leaves the next
// record head unaligned.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

void AutoSeDebugLink::Open(const char* mappingName, const char* mutexName) {
    Close();
    mutex_.Open(mutexName);
    // Zeroing also sets the used count to 0, so records already in the mapping are dropped.
    if (block_.Open(mappingName, kBlockSize)) std::memset(block_.Data(), 0, kBlockSize);
}

void AutoSeDebugLink::Close() {
    block_.Close();
    mutex_.Close();
}

void AutoSeDebugLink::PostEvent(std::uint32_t kind, std::uint32_t object, std::uint32_t time) {
    PostData(kind, object, time, nullptr, 0);
}

bool AutoSeDebugLink::PostData(std::uint32_t kind, std::uint32_t object, std::uint32_t time,
                               const void* payload, std::uint32_t length) {
    if (length > kMaxPayload) {
        char text[96];
        std::snprintf(text, sizeof text, "[sd][AutoSeDebug] record of %u bytes refused.\n",
                      unsigned(length));
        plat::os::debugOutput(text);
        return false;
    }
    const std::uint32_t size = kHeadSize + length;
    // Failure to lock does not stop the post; it only skips the unlock at the end.
    const bool locked = mutex_.Lock();
    bool written = false;
    if (std::uint8_t* view = View()) {
        // The first test keeps the subtraction in the second from wrapping below zero.
        std::uint32_t used = GetU32(view);
        // The tool writes the count too: any count the record does not fit behind counts as full.
        if (used > kRecordSpace || size > kRecordSpace - used) {
            std::memset(view, 0, kBlockSize);
            used = 0;
        }
        std::uint8_t* head = view + 4 + used;
        PutU32(head, kind);
        PutU32(head + 4, size);
        PutU32(head + 8, object);
        PutU32(head + 12, time);
        if (length) std::memcpy(head + kHeadSize, payload, length);
        // The count goes up only after the record's bytes are stored, and it excludes its own four
        // bytes.
        PutU32(view, used + size);
        written = true;
    }
    if (locked) mutex_.Unlock();
    return written;
}

namespace {
// Declared before gOpenLink, so the link is constructed by the time that object's constructor
// opens it during static initialization.
AutoSeDebugLink gLink;
struct OpenLink {
    OpenLink() { gLink.Open(); }
} gOpenLink;
}  // namespace

AutoSeDebugLink& AutoSeDebugLink::Global() { return gLink; }

}  // namespace Varn::Kiva::Engine::Sd::FootStep
