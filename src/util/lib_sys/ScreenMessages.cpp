/*
 * Keeps a fixed table of timed on-screen messages, with their texts copied into a small heap in
 * static memory. Adding a message lists it under the list lock, then queues and prints it with the
 * lock released. Rows are not cleared by a timer: an expired one is freed when a later add or read
 * comes across it. The debug heap calls share the text heap and the lock, so their blocks and the
 * message copies compete for the same 8192 bytes.
 */
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstdio>
#include <cstring>

namespace vireo {
namespace {

constexpr std::int32_t kMaxRows = 255;
constexpr std::uint32_t kTextHeapSize = 8192;
constexpr std::int32_t kRowHeight = 24;
constexpr std::int32_t kTopMargin = 32;

struct Entry {
    bool used;
    ScreenMessage message;
};

// Everything below is guarded by listLock().
plat::os::CriticalSection& listLock() {
    static plat::os::CriticalSection lock;
    return lock;
}
Entry gRows[kMaxRows] = {};
std::int32_t gDisplayHeight = kDefaultScreenMessageHeight;
LockedHeap* gTextHeap = nullptr;
alignas(16) unsigned char gTextHeapBuffer[kTextHeapSize];

// A height of 720 gives (720 - 32) / 24 = 28 rows. Heights too small for one row give 0, and then
// nothing can be listed.
std::int32_t rowsFor(std::int32_t height) {
    std::int32_t rows = (height - kTopMargin) / kRowHeight;
    return rows < 0 ? 0 : rows;
}

// Under the lock: a row whose end time has come is free again (its copy given back).
bool expiredNoLock(Entry& entry, std::uint32_t now) {
    if (!entry.used) return true;
    // The signed difference stays right when the millisecond counter wraps: with an end of
    // 0xFFFFFFF0 and now at 5 it is 21, so the row has expired. This needs the two times to be
    // less than 2^31 ms apart.
    if (std::int32_t(now - entry.message.endMs) < 0) return false;
    if (gTextHeap) gTextHeap->free(const_cast<char*>(entry.message.text));
    entry = Entry{};
    return true;
}

// Under the lock. A text already listed, or no free row, lists nothing.
bool listNoLock(const char* text, std::uint32_t colour, std::uint32_t displayMs) {
    std::int32_t rows = rowsFor(gDisplayHeight);
    // gRows has 255 entries, so a height of 6176 or more, which gives 256 rows, must stop before
    // the loop indexes past them.
    if (rows > kMaxRows) {
        char message[48];
        std::snprintf(message, sizeof message, "size %d %d\n", rows, gDisplayHeight);
        debugPrintf("%s", message);
        plat::os::fatal("screen message list: %d rows for a height of %d", rows, gDisplayHeight);
    }
    std::int32_t freeRow = -1;
    const std::uint32_t now = plat::os::milliseconds();
    // Goes on after a free row is found, since the same text may stand in a later one. The pass
    // also gives back expired copies before the new one needs room.
    for (std::int32_t row = 0; row < rows; ++row) {
        if (expiredNoLock(gRows[row], now)) {
            if (freeRow < 0) freeRow = row;
        } else if (std::strcmp(gRows[row].message.text, text) == 0) {
            return false;
        }
    }
    if (freeRow < 0) return false;
    // Needs no lock of its own, because the text heap is used under listLock().
    if (!gTextHeap) gTextHeap = LockedHeap::create(gTextHeapBuffer, kTextHeapSize, -1, false);
    std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(gTextHeap->allocate(std::int32_t(length + 1)));
    // The row has not been marked used yet, so a full text heap leaves the table unchanged.
    if (!copy) return false;
    std::memcpy(copy, text, length + 1);
    gRows[freeRow].used = true;
    // With 28 rows the last value is 672 + 16 = 688 for row 0 and 676 for row 1.
    gRows[freeRow].message = {copy, colour, now, now + displayMs, 32, kRowHeight * rows - 12 * freeRow + 16};
    return true;
}

}  // namespace

void addScreenMessage(const char* text, std::uint32_t colour, std::uint32_t displayMs, const void* quiet,
                      const char* printed) {
    if (!text) return;
    bool listed;
    {
        plat::os::ScopedCriticalSection guard(listLock());
        listed = listNoLock(text, colour, displayMs);
    }
    // The queue and the print take their own locks; the list's is already released.
    if (quiet) return;
    // A text that is already on the list is not queued again, though it is still printed below.
    if (listed && (debugOptionWord(kDebugLogWord) & kWarningFileSwitch)) queueWarningLine(text);
    // A text's own line ends are left out: the closing bracket would stand on a line of its own.
    const char* shown = printed ? printed : text;
    std::size_t length = std::strlen(shown);
    while (length > 0 && (shown[length - 1] == '\n' || shown[length - 1] == '\r')) --length;
    debugPrintf("<%.*s>\n", int(length), shown);
}

void* allocateDebugHeap(std::int32_t size) {
    plat::os::ScopedCriticalSection guard(listLock());
    if (!gTextHeap) gTextHeap = LockedHeap::create(gTextHeapBuffer, kTextHeapSize, -1, false);
    return gTextHeap->allocate(size);
}

void freeDebugHeap(void* data) {
    if (!data) return;
    plat::os::ScopedCriticalSection guard(listLock());
    if (gTextHeap) gTextHeap->free(data);
}

// Checked against the row limit by the next add, not here.
void setScreenMessageDisplayHeight(std::int32_t height) {
    plat::os::ScopedCriticalSection guard(listLock());
    gDisplayHeight = height;
}

std::int32_t screenMessageRowCount() {
    plat::os::ScopedCriticalSection guard(listLock());
    return rowsFor(gDisplayHeight);
}

// The text pointer handed out is the list's own copy, which lasts until the row expires or is
// cleared.
bool getScreenMessage(std::int32_t row, ScreenMessage* out) {
    if (row < 0 || row >= kMaxRows || !out) return false;
    plat::os::ScopedCriticalSection guard(listLock());
    if (expiredNoLock(gRows[row], plat::os::milliseconds())) return false;
    *out = gRows[row].message;
    return true;
}

bool getScreenMessage(std::int32_t row, ScreenMessage* out, char* text, std::size_t size) {
    if (row < 0 || row >= kMaxRows || !out || !text || size == 0) return false;
    plat::os::ScopedCriticalSection guard(listLock());
    if (expiredNoLock(gRows[row], plat::os::milliseconds())) return false;
    *out = gRows[row].message;
    // Copied while the lock is held, so the caller's text outlives the row. It is cut to size - 1
    // characters if need be.
    std::snprintf(text, size, "%s", out->text);
    out->text = text;
    return true;
}

namespace testing {

// Blocks from allocateDebugHeap stay allocated, because the copies are freed one by one and the
// heap itself is kept.
void clearScreenMessages() {
    plat::os::ScopedCriticalSection guard(listLock());
    for (Entry& entry : gRows) {
        if (entry.used && gTextHeap) gTextHeap->free(const_cast<char*>(entry.message.text));
        entry = Entry{};
    }
    gDisplayHeight = kDefaultScreenMessageHeight;
}

}  // namespace testing

}  // namespace vireo
