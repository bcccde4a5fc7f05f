/*
 * Creates and tears down the GUI manager and its services, and forwards per-frame and one-off
 * requests to it. The forwarders fetch the published manager on each call, and without one they do
 * nothing or return a neutral value. Debug text lines go through an overlay that is reachable only
 * while a manager exists. The remaining queries read the database or inspect a name and need no
 * manager.
 */
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiShellCommands.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <cstring>
#include <new>

namespace vireo::gui::api {
namespace {

// Bounds both the row found by name and the word reached from it in testResidentRecordFlag.
constexpr std::int32_t kHistoryRows = 5;

// The overlay while a manager exists; null otherwise.
GuiDebugProduct* overlay() {
    return getGuiManager() != nullptr ? GuiDebugProduct::instance() : nullptr;
}

}  // namespace

GuiManager* createGuiManager() {
    void* block = allocateTagged(sizeof(GuiManager), "Vireo.Local");
    if (!block) {
        setGuiManager(nullptr);
        return nullptr;
    }
    // Built in place in the tagged block and published only once the constructor has finished. If
    // allocation fails, the published pointer is cleared instead.
    auto* manager = new (block) GuiManager();
    setGuiManager(manager);
    return manager;
}

void destroyGuiManager() {
    // A running manager shuts down (its shell commands leave the shell) before it goes.
    if (GuiManager* manager = getGuiManager(); manager && manager->isInitialized()) destroyGui();
    // The manager unpublishes itself as it goes.
    delete getGuiManager();
    setGuiManager(nullptr);
}

// The texture manager comes up before the load manager, and destroyGui takes them down in the
// opposite order. Only the load manager is returned; the other is reached through
// getTextureManager.
GuiLoadManager* createGuiServices() {
    GuiTextureManager::createInstance();
    return GuiLoadManager::createInstance();
}

// The shell commands leave the shell first, in the reverse order of their registration.
void destroyGui() {
    unregisterGuiShellCommands();
    GuiManager* manager = getGuiManager();
    // Termination runs while the load and texture managers still exist. The manager object itself
    // survives this call and is deleted by destroyGuiManager.
    if (manager && manager->isInitialized()) manager->terminate();
    GuiLoadManager::destroyInstance();
    GuiTextureManager::destroyInstance();
}

GuiTextureManager* getTextureManager() { return GuiTextureManager::getInstance(); }

std::int32_t processGuiInput() {
    if (GuiManager* manager = getGuiManager()) manager->processInput();
    return 0;
}

void updateGui(float seconds) {
    if (GuiManager* manager = getGuiManager()) manager->update(seconds);
}

void postUpdateGui(float seconds) {
    if (GuiManager* manager = getGuiManager()) manager->updateLate(seconds);
}

void drawGuiDebugInfo() {
    if (GuiManager* manager = getGuiManager()) manager->drawDebugOverlay();
}

std::int32_t syncGui() {
    syncGuiFrameBegin();
    return 0;
}

void syncGuiFrameBegin() {
    GuiManager* manager = getGuiManager();
    // The hold is taken and released again at once, with no work done under it.
    GuiManagerHold hold(manager);
}

void updateGuiRenderTargets() {
    if (GuiManager* manager = getGuiManager()) manager->updateRenderTargets();
}

void recordGuiStats() {
    GuiManager* manager = getGuiManager();
    // Taken before the null test, so the recording call runs entirely under the hold.
    GuiManagerHold hold(manager);
    if (manager) manager->recordGuiStats();
}

void pollGuiManager() { (void)getGuiManager(); }

void startMenuTest() {
    if (GuiManager* manager = getGuiManager()) manager->startMenuTest();
}

void setBattlePause(bool on) {
    if (GuiManager* manager = getGuiManager()) manager->setBattlePause(on);
}

void setMenuTextureSet(std::int32_t set) {
    if (GuiManager* manager = getGuiManager()) manager->setMenuTextureSet(set);
}

void resetGuiForZone() {
    if (GuiManager* manager = getGuiManager()) manager->resetForZone();
}

void reloadTitleResources() {
    if (GuiManager* manager = getGuiManager()) manager->requestTitleResourceReload();
}

bool isGuiResourceLoadBusy() {
    GuiManager* manager = getGuiManager();
    // Without a manager nothing counts as loading, so a caller that waits on this is not held up.
    return manager != nullptr && manager->isLoadManagerBusy();
}

std::int32_t setDebugText(const char* text) {
    // Passes on the overlay's own result, unlike setDebugSubText, which returns 0 in every case.
    if (GuiDebugProduct* o = overlay()) return o->setLine1Text(text);
    return 0;
}

std::int32_t setDebugSubText(const char* text) {
    if (GuiDebugProduct* o = overlay()) o->setLine2Text(text);
    return 0;
}

void setDebugSubTextVisible(bool visible) {
    if (GuiDebugProduct* o = overlay()) o->setLine2Visible(visible ? 1 : 0);
}

std::int32_t addDebugText(const char* text, const Varn::Kiva::Engine::Math::Vector& vector, std::int32_t object) {
    GuiManager* manager = getGuiManager();
    // The result is -1 when there is no manager to hold the text.
    return manager ? manager->addDebugText(text, vector, object) : -1;
}

void removeDebugText(std::int32_t id) {
    if (GuiManager* manager = getGuiManager()) manager->removeDebugText(id);
}

std::int32_t applyConfigToGui() {
    util::applyAllOptions();
    return 0;
}

bool isTipsAvailable(const FixedName& name) { return db::findTipsRecord(&name) != nullptr; }

// Bits above 31 carry on into the following words. Row 1 with bit 70 tests bit 6 of word 3, while
// row 3 with bit 70 would reach word 5 and gives false. An unknown name or a negative bit is also
// false.
bool testResidentRecordFlag(const FixedName& name, std::int32_t bit) {
    const std::int32_t row = db::getHistoryRowIndex(&name);
    if (row < 0 || row >= kHistoryRows || bit < 0) return false;
    const std::int32_t word = row + bit / 32;
    const db::DatabasePartyManager* m = db::DatabasePartyManager::instance();
    return word < kHistoryRows && m != nullptr && m->testHistoryBit(word, bit % 32);
}

// Accepts names that start with "opt_" unless they end in "re", so "opt_a" passes and "opt_are"
// does not.
bool isOptionId(const FixedName& name) {
    if (std::strncmp(name.chars, "opt_", 4) != 0) return false;
    // Bounded by the array size, so a name that fills it without a terminator is not read past its
    // end.
    const std::size_t length = strnlen(name.chars, sizeof name.chars);
    return !(length >= 2 && name.chars[length - 2] == 'r' && name.chars[length - 1] == 'e');
}

std::int32_t findCinemaProduct(const FixedName&) { return -1; }

// Ignores its argument, so even the -1 from findCinemaProduct is answered with ready.
std::int32_t isCinemaGuiReady(std::int32_t) { return 1; }

}  // namespace vireo::gui::api
