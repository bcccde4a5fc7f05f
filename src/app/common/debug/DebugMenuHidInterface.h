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

// The debug-page switcher the input pass runs unless the game is in release mode (the
// product). Button 0x8000 of the debug pad (the hub's second pad) closes an open page window,
// else switches the on-screen reports (option word 0 bit 21) and the viewer pages (word 2
// bit 21) by whether a viewer is open, stopping or letting the effects run; buttons 0x10 and
// 0x40 page backwards and forwards through the registered pages shown in the page window.
// Paging needs a page window and at least one page. Under its own strict lock (taking it
// twice on one thread stops the program).
constexpr std::int32_t kDebugPages = 32;
constexpr std::int32_t kDebugPageTitleLength = 63;
constexpr std::uint32_t kDebugPageSwitchButton = 0x8000;
constexpr std::uint32_t kDebugPagePreviousButton = 0x10;
constexpr std::uint32_t kDebugPageNextButton = 0x40;
using DebugPageCallback = void (*)();
// The window the pages are shown in.
class IDebugPageWindow {
public:
    virtual ~IDebugPageWindow() = default;
    virtual void clearContents() = 0;
    virtual void layOut() = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void show() = 0;
    virtual void close() = 0;
};
// False when all 32 places are taken. Either callback may be null; titles keep 63 characters.
bool registerDebugPage(DebugPageCallback enter, DebugPageCallback leave, const char* title);
void setDebugPageWindow(IDebugPageWindow* window);  // null: none (the product)
IDebugPageWindow* getDebugPageWindow();
std::int32_t getCurrentDebugPage();
// One switcher step over the buttons pressed this frame.
void switchDebugPage(std::uint32_t pressed);
// Whether the game runs in release mode; the application installs its answer (none: release).
void setReleaseModeQuery(bool (*query)());
bool isReleaseMode();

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
// No pages, page 0, the window closed and its time of switching on 0.
void resetDebugPages();
std::uint32_t debugReportsSwitchedOnAt();
}  // namespace testing

}  // namespace vireo
