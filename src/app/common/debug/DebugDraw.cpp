/*
 * Keeps a small table of named callbacks and a list of drawn lines, both under gLock. Groups are
 * appended and found by a linear search over the first gGroupCount entries; both text calls end in
 * keep, which drops position and colour and stores just the text.
 */
#include "DebugDraw.h"

#include <plat/os/Sync.h>

#include <cstring>

namespace vireo::debug {
namespace {

struct DrawGroup {
    char name[kDrawGroupNameLength + 1];
    DrawGroupCallback callback;
};

plat::os::CriticalSection gLock;
DrawGroup gGroups[kDrawGroupCount];
std::uint32_t gGroupCount = 0;
constexpr std::size_t kKeptTexts = 256;  // lines past this are dropped until taken

// Built on first use, so a text drawn during another file's static initialisation finds a
// constructed list.
std::vector<std::string>& texts() {
    static std::vector<std::string> kept;
    return kept;
}

void keep(const char* text) {
    gLock.Enter();
    if (texts().size() < kKeptTexts) texts().emplace_back(text != nullptr ? text : "");
    gLock.Leave();
}

}  // namespace

bool registerDrawGroup(const char* name, DrawGroupCallback callback) {
    // The length test lets strcpy below copy unchecked: 32 characters and the terminator fill the
    // 33 bytes.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kDrawGroupNameLength) return false;
    gLock.Enter();
    bool added = false;
    // findDrawGroup enters gLock again on this thread, so the lock has to allow re-entry.
    // Searching and adding under one hold keeps two threads from adding the same name.
    if (gGroupCount < kDrawGroupCount && findDrawGroup(name) == nullptr) {
        DrawGroup& group = gGroups[gGroupCount++];
        std::strcpy(group.name, name);
        group.callback = callback;
        added = true;
    }
    gLock.Leave();
    return added;
}

DrawGroupCallback findDrawGroup(const char* name) {
    if (name == nullptr) return nullptr;
    gLock.Enter();
    DrawGroupCallback found = nullptr;
    for (std::uint32_t i = 0; i < gGroupCount; ++i)
        if (std::strcmp(gGroups[i].name, name) == 0) found = gGroups[i].callback;
    gLock.Leave();
    return found;
}

void DebugDraw::drawText(float, float, std::uint32_t, const char* text) {
    keep(text);
}

void DebugDraw::printLine(const char* text, std::int32_t) {
    keep(text);
}

namespace testing {
void resetDrawGroups() {
    gLock.Enter();
    // Old entries stay in the array but lie past the count, where no search reaches them.
    gGroupCount = 0;
    gLock.Leave();
}
std::vector<std::string> takeDrawnTexts() {
    gLock.Enter();
    std::vector<std::string> taken;
    taken.swap(texts());
    gLock.Leave();
    return taken;
}
}  // namespace testing

}  // namespace vireo::debug
