#include <app/common/gui/GuiManager.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::gui {
namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

void noteAbsent() {
    if (gNoted.First()) Varn::Kiva::Engine::EngineLog("[Gui] no GUI in this build: windows and sounds are absent\n", 5);
}

GuiManager gAbsent;
GuiManager* gManager = &gAbsent;

}  // namespace

std::int32_t GuiManager::findWindow(const char*) {
    noteAbsent();
    return -1;
}
void GuiManager::closeWindow(std::int32_t) { noteAbsent(); }
std::int32_t GuiManager::openMessage(const char*, const char*, bool) {
    noteAbsent();
    return -1;
}
std::int32_t GuiManager::getAnswer(std::int32_t) {
    noteAbsent();
    return kNoAnswer;
}
void GuiManager::playSound(std::int32_t) { noteAbsent(); }
void GuiManager::playCursorSound() { noteAbsent(); }
void GuiManager::recomputeInputFocus() { noteAbsent(); }
std::uint8_t GuiManager::getInputState() { return inputState_; }
void GuiManager::setInputState(std::uint8_t bits, bool on) {
    inputState_ = on ? std::uint8_t(inputState_ | bits) : std::uint8_t(inputState_ & ~bits);
}
std::int32_t GuiManager::measureTextWidth(const char*) {
    noteAbsent();
    return 0;
}
bool GuiManager::hasTexture(const char*) {
    noteAbsent();
    return false;
}
void GuiManager::onButtonLayoutChanged() { noteAbsent(); }
void GuiManager::onKeyGlyphsChanged() { noteAbsent(); }
void GuiManager::handleInput() { noteAbsent(); }

GuiManager* getGuiManager() { return gManager; }
void setGuiManager(GuiManager* manager) { gManager = manager ? manager : &gAbsent; }

}  // namespace vireo::gui
