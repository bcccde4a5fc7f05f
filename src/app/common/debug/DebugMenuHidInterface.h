// The debug menu's client of the input hub. This program never creates a debug menu; the
// client hands the pads and the keyboard to the debug UI toolkit's pad-state table, and keeps
// the registry of named debug callbacks.
#pragma once
#include <app/common/io/Hid.h>

#include <cstdint>

namespace vireo {

class DebugMenuHidInterface : public io::HidCallback {
public:
    void onInput() override;
    // Also every frame: a stick moved without a button change reaches the table too.
    void onUpdate() override;
};

io::HidCallback* makeDebugMenuHidInterface();

// Whether any on-screen viewer is open, as the debug-page switcher asks it: the viewer
// manager installs its answer while it exists (null: none installed, so no viewer is open).
void setViewerOpenQuery(bool (*query)());
bool isAnyViewerOpen();

// The registry of named debug callbacks under the pad handler's lock: slot 0 holds "Off" from
// the start, so seven more can be added; names keep at most 31 characters. A ninth entry is a
// programming fault caught at start-up: it stops the program naming the entry. Nothing reads
// the registry back in the program.
constexpr std::int32_t kDebugCallbackSlots = 8;
constexpr std::int32_t kDebugCallbackNameLength = 31;
using DebugCallback = void (*)();
void registerDebugCallback(const char* name, DebugCallback callback);
// The pad handler's time stamp (milliseconds of the system clock): taken at start-up and
// renewed each time the handler takes the pads.
std::uint32_t debugMenuPadTime();
void renewDebugMenuPadTime();

namespace testing {
struct DebugCallbackEntry {
    char name[kDebugCallbackNameLength + 1];
    DebugCallback callback;
};
std::int32_t debugCallbackCount();
DebugCallbackEntry debugCallbackEntry(std::int32_t slot);  // empty outside the entries
// Back to "Off" alone.
void resetDebugCallbacks();
}  // namespace testing

}  // namespace vireo
