#include <app/common/gui/manager/GuiInterface.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/manager/GuiShellCommands.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::gui {
namespace {

GuiInterface* gInterface = nullptr;

float seconds(const std::int32_t* ticks) { return ticks ? float(*ticks) / float(io::kTicksPerSecond) : 0.0f; }

}  // namespace

GuiInterface::GuiInterface() {
    if (!productIdsExist() && createProductIds()) ownsProductIds_ = true;
    manager_ = api::createGuiManager();
    gInterface = this;
}

GuiInterface::~GuiInterface() {
    // The manager stops, the load and texture managers made by the resident start-up go with
    // the GUI, then the manager itself.
    api::destroyGui();
    api::destroyGuiManager();
    manager_ = nullptr;
    if (ownsProductIds_) destroyProductIds();
    if (gInterface == this) gInterface = nullptr;
}

void GuiInterface::onInitialize() {
    if (manager_) manager_->initialize();
    // The running game's terminal is the null one unless the debug tools are on; its shell
    // ignores registrations.
    registerGuiShellCommandsOnTerminal();
}

void GuiInterface::onTerminate() {
    // Only a started GUI shuts down: its shutdown needs what the start-up made.
    if (manager_ && manager_->isInitialized()) manager_->terminate();
}

void GuiInterface::onUpdate(std::int32_t* ticks) { api::updateGui(seconds(ticks)); }

void GuiInterface::onUpdateEnd(std::int32_t* ticks) { api::postUpdateGui(seconds(ticks)); }

void GuiInterface::onPause(std::uint32_t flags) {
    if (manager_) manager_->setPauseMode(true, flags);
}

void GuiInterface::onResume(std::uint32_t flags) {
    if (manager_) manager_->setPauseMode(false, flags);
}

void GuiInterface::drawDebugInfo() { api::drawGuiDebugInfo(); }

void GuiInterface::sync() { api::syncGui(); }

void GuiInterface::pollManager() { api::pollGuiManager(); }

void GuiInterface::pollManagerWhileTouched() { api::pollGuiManager(); }

void GuiInterface::updateRenderTargets() { api::updateGuiRenderTargets(); }

void GuiInterface::syncFrameBegin() { api::syncGuiFrameBegin(); }

void GuiInterface::recordGuiStats() { api::recordGuiStats(); }

void GuiInterface::drawMenuTextures() {
    if (manager_) manager_->drawMenuTextures();
}

void GuiInterface::prepareDraw() {
    updateRenderTargets();
    syncFrameBegin();
}

void GuiInterface::drawBackBuffer() {
    if (debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch) drawDebugInfo();
    recordGuiStats();
}

GuiInterface* getGuiInterface() { return gInterface; }

}  // namespace vireo::gui
