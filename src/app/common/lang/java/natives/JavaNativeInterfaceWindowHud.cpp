// The Window rows of the head-up display: the navigation map's centre and destination,
// missions, tutorials, live-event signs, the wait button, key guides, icons and the field HP
// window.
#include "JavaNativeInterfaceWindow.h"
#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/gui/product/GuiFieldHud.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <atomic>
#include <memory>

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
using namespace window;

// Bit 27, 0x08000000 in the application's flag word. setPauseFakeIcon tests it before it touches
// the icon.
constexpr std::uint32_t kAppFlagPauseFakeIcon = 1u << 27;

// Holds the function to ask, not the flags themselves, so every query sees the current word. It is
// null until setWindowApplicationFlags stores a source, and atomic so that storing and reading may
// happen on different threads.
std::atomic<std::uint32_t (*)()> gApplicationFlags{nullptr};

std::uint32_t applicationFlags() {
    // The pointer is loaded once, so the null test and the call use the same value even if another
    // source is stored in between. Without a source the word is 0 and every flag reads as clear.
    std::uint32_t (*source)() = gApplicationFlags.load();
    return source ? source() : 0;
}

// Three floats x, y, z as a point (w 1).
gui::GuiProduct::Vector popPoint(VmContext* c) {
    // Arguments come off the stack last first, and declarators are initialised left to right, so z
    // must stand first here. A script passing 1, 2, 3 gives {1, 2, 3, 1}.
    const float z = popFloat(c), y = popFloat(c), x = popFloat(c);
    return {x, y, z, 1.0f};
}

void setNaviMapCenter(VmContext* c) {
    // The integer lies above the three floats, so it has to be taken before popPoint. Popping both
    // inside the call would leave their order to the compiler.
    const std::int32_t a = popInt(c);
    api::setNaviMapCenter(popPoint(c), a);
}

void setNaviMapDestination(VmContext* c) { api::setNaviMapDestination(popPoint(c)); }

// The field's navigation layer follows once the field offers it (said once).
void setNaviMapLayer(VmContext* c) {
    api::setNaviMapLayer(popInt(c));
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[java window] the field keeps no navigation layer yet\n");
}

// A literal title is UTF-8 and is shown in the game's encoding; a "$" id goes unchanged.
void showMissionTitle(VmContext* c) {
    const std::int32_t sound = popInt(c);
    const std::int32_t a = popInt(c);
    // May be null, in which case it skips the conversion and is passed on as null.
    const char* text = popText(c);
    std::unique_ptr<char[]> converted;
    if (text && text[0] != '$') {
        // A converted character never takes more than twice its UTF-8 bytes.
        converted.reset(new char[2 * std::strlen(text) + 1]);
        // For 5 bytes of UTF-8 the buffer holds 11: up to 10 converted and the terminator.
        gui::util::utf8ToText(converted.get(), text);
        // From here text points into the converted buffer, which is freed when this function
        // returns.
        text = converted.get();
    }
    api::showMissionTitle(text, a, 0, 0);
    api::playMenuSE(sound);
}

void showLiveEventSign3(VmContext* c) {
    // The values are unused but must still leave the stack.
    for (int i = 0; i < 3; ++i) popInt(c);  // ignored
    api::showLiveEventSignType3();
}
void closeLiveEventSignAfterArg(VmContext* c) {
    popInt(c);
    api::closeLiveEventSignAlt();
}
void showLiveEventSign(VmContext* c) { api::showLiveEventSign(popInt(c)); }
void closeLiveEventSign(VmContext*) { api::closeLiveEventSignAlt(); }
void isLiveEventActionSelectorShown(VmContext* c) { pushBool(c, api::isLiveEventActionSelectorShown()); }

void setFingerCursorVisible(VmContext* c) { api::setFingerCursorVisible(popBool(c)); }

void showWaitButton(VmContext* c) {
    const std::int32_t text = popInt(c);
    api::showWaitButton();
    api::setWaitButtonText(text);
}
void hideWaitButton(VmContext*) { api::hideWaitButton(); }
void showMenuKeyGuide(VmContext* c) { api::showMenuKeyGuide(popInt(c)); }
void closeMenuKeyGuide(VmContext*) { api::closeMenuKeyGuide(); }
void showAutoSaveIcon(VmContext* c) { api::showAutoSaveIcon(popBool(c) ? 1 : 0); }
void hideAutoSaveIcon(VmContext*) { api::hideAutoSaveIcon(); }

// Only while the application lets scripts show the pause icon.
void setPauseFakeIcon(VmContext* c) {
    // Taken before the flag test, so the argument leaves the stack even when the request is
    // dropped.
    const bool shown = popBool(c);
    // With the bit clear, a request to hide is dropped just like one to show.
    if (!(applicationFlags() & kAppFlagPauseFakeIcon)) return;
    if (shown)
        api::showFakeIcon(0);
    else
        api::hideFakeIcon();
}

void showFieldHpWindow(VmContext* c) { api::showHideFieldHpQvtWindow(popBool(c)); }

void setHpWindowMemberValue(VmContext* c) {
    const std::int32_t value = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    // Lives to the end of the function, so it spans the window lookup and the showNumber call.
    gui::GuiManagerHold hold(manager);
    gui::GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr;
    // Only member 0 is written. If the manager, window or member is absent, the value is dropped
    // silently.
    if (gui::GuiBattleHpQvtWindowMember* member = window ? window->member(0) : nullptr) member->showNumber(value);
}

// Tutorials: the wait, the decide button and the frame around what they point at.
void isAnyTutorialActive(VmContext* c) {
    popInt(c);  // ignored
    pushBool(c, api::isAnyTutorialActive());
}
void endTutorialWithBattle(VmContext* c) {
    popInt(c);  // ignored
    // This is the argument below the ignored one: for a script passing 7, 1 it is 7.
    api::endTutorialWithBattle(popInt(c));
}
void resetTutorialDecide(VmContext*) { api::resetTutorialDecide(); }
void isTutorialDecidePressed(VmContext* c) { pushInt(c, api::isTutorialDecidePressed() ? 1 : 0); }
void showTutorialFrame(VmContext* c) {
    // Popped in reverse of the script's order x, y, width, height, type. Passing 10, 20, 300, 40,
    // 2 calls showTutorialFrame(10, 20, 300, 40, 2, 6).
    const std::int32_t type = popInt(c), height = popInt(c), width = popInt(c), y = popInt(c), x = popInt(c);
    api::showTutorialFrame(x, y, width, height, type, 6);
}
void setTutorialFramePosition(VmContext* c) {
    // y goes into a local first because the order in which call arguments are evaluated is
    // unspecified, and x and y could otherwise swap.
    const float y = popFloat(c);
    api::setTutorialFramePosition(popFloat(c), y);
}
void closeTutorialFrame(VmContext* c) {
    popInt(c);  // ignored
    api::closeTutorialFrame();
}

// Each row ties a script class and method name to its handler. Handlers receive only the context,
// so their pops and pushes must match the script method's parameters and result.
const NativeRow kRows[] = {
    {"Window", "isAnyTutorialActive", &isAnyTutorialActive},
    {"Window", "endTutorialWithBattle", &endTutorialWithBattle},
    {"Window", "resetTutorialDecide", &resetTutorialDecide},
    {"Window", "isTutorialDecidePressed", &isTutorialDecidePressed},
    {"Window", "showTutorialFrame", &showTutorialFrame},
    {"Window", "setTutorialFramePosition", &setTutorialFramePosition},
    {"Window", "closeTutorialFrame", &closeTutorialFrame},
    {"Window", "setNaviMapCenter", &setNaviMapCenter},
    {"Window", "setNaviMapDestination", &setNaviMapDestination},
    {"Window", "setNaviMapLayer", &setNaviMapLayer},
    {"Window", "showMissionTitle", &showMissionTitle},
    {"Window", "showLiveEventSign3", &showLiveEventSign3},
    {"Window", "closeLiveEventSignAfterArg", &closeLiveEventSignAfterArg},
    {"Window", "showLiveEventSign", &showLiveEventSign},
    {"Window", "closeLiveEventSign", &closeLiveEventSign},
    {"Window", "isLiveEventActionSelectorShown", &isLiveEventActionSelectorShown},
    {"Window", "setFingerCursorVisible", &setFingerCursorVisible},
    {"Window", "showWaitButton", &showWaitButton},
    {"Window", "hideWaitButton", &hideWaitButton},
    {"Window", "showMenuKeyGuide", &showMenuKeyGuide},
    {"Window", "closeMenuKeyGuide", &closeMenuKeyGuide},
    {"Window", "showAutoSaveIcon", &showAutoSaveIcon},
    {"Window", "hideAutoSaveIcon", &hideAutoSaveIcon},
    {"Window", "setPauseFakeIcon", &setPauseFakeIcon},
    {"Window", "showFieldHpWindow", &showFieldHpWindow},
    {"Window", "setHpWindowMemberValue", &setHpWindowMemberValue},
};

}  // namespace

// The source is called later, on each flag query, so it must stay callable while installed.
// Storing null makes all flags read as clear again.
void setWindowApplicationFlags(std::uint32_t (*source)()) { gApplicationFlags.store(source); }

const NativeRow* windowHudRows() { return kRows; }
// Taken from the array's size, so a row added to kRows is counted without further change.
std::size_t windowHudRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
