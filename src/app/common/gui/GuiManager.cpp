/*
 * Supplies the base manager's answers for when there is no real GUI, and the text table that works
 * in either case. Window, sound and input calls log one shared notice and return a neutral value,
 * so callers need no null test on the manager. Text calls take the recursive lock and hand over to
 * the table.
 */
#include <app/common/gui/GuiManager.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <new>

namespace vireo::gui {
namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

void noteAbsent() {
    if (gNoted.First()) Varn::Kiva::Engine::EngineLog("[Gui] no GUI in this build: windows and sounds are absent\n", 5);
}

// Never destroyed: text tables registered with it may outlive the memory spaces at exit.
alignas(GuiManager) unsigned char gAbsentStorage[sizeof(GuiManager)];
// Built in static storage on the first call, and its destructor is never run.
GuiManager* absent() {
    static GuiManager* manager = new (gAbsentStorage) GuiManager();
    return manager;
}
GuiManager* gManager = nullptr;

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
// Stays at kNoAnswer here, so code that waits for a yes or no must not count on one arriving.
std::int32_t GuiManager::getAnswer(std::int32_t) {
    noteAbsent();
    return kNoAnswer;
}
void GuiManager::playSound(std::int32_t) { noteAbsent(); }
void GuiManager::playCursorSound() { noteAbsent(); }
void GuiManager::recomputeInputFocus() { noteAbsent(); }
std::uint8_t GuiManager::getInputState() { return inputState_; }
void GuiManager::setInputState(std::uint8_t bits, bool on) {
    // Only the given bits change: from 5, clearing 4 leaves 1, and setting 4 again gives 5.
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
void GuiManager::refreshMapScreen() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ++mapScreenRefreshes_;
}

// The lock is released on return while the entry stays in the table. A caller that needs the entry
// to survive a removal on another thread holds lock() around both the call and the use.
const TextEntry* GuiManager::findTextEntry(const char* id) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return textTable_.findEntry(id);
}

char* GuiManager::getDecodedText(const char* id) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return textTable_.decodeText(id);
}

std::int32_t GuiManager::addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size) {
    // Refused before the lock is taken: 19 bytes give -1, 20 go on to the table.
    if (!data || size < kMinTextDataSize) return -1;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return textTable_.addTextData(name, data, size) < 0 ? -1 : 0;  // a block of neither form is ignored
}

void GuiManager::removeTextData(const FixedName& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    textTable_.removeTextData(name);
}

std::int32_t GuiManager::decodeTextInto(const char* id, char* buffer, std::int32_t size) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return textTable_.decodeTextInto(id, buffer, size);
}

void GuiManager::clearTextTable() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    textTable_.clear();
}

GuiManager* getGuiManager() { return gManager ? gManager : absent(); }
// Stores the pointer only; the manager still belongs to whoever made it.
void setGuiManager(GuiManager* manager) { gManager = manager; }

}  // namespace vireo::gui
