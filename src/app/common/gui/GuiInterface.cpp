/*
 * Owns the GUI manager and passes the frame, pause and draw callbacks on to it. The constructor
 * makes and publishes the manager, but it is started only in onInitialize. Shutdown happens in
 * onTerminate or, if the manager is still initialized, in the destructor.
 */
#include <app/common/gui/GuiInterface.h>

#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiProductIds.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::gui {
namespace {

GuiInterface* gInterface = nullptr;

// Null ticks count as no elapsed time; kTicksPerSecond ticks give 1.0.
float seconds(const std::int32_t* ticks) { return ticks ? float(*ticks) / float(io::kTicksPerSecond) : 0.0f; }

}  // namespace

GuiInterface::GuiInterface() {
    // Ownership is noted only when the ids were made here, so the destructor leaves ids made
    // elsewhere alone.
    if (!productIdsExist() && createProductIds()) ownsProductIds_ = true;
    manager_ = new GuiManager();
    setGuiManager(manager_);
    gInterface = this;
}

GuiInterface::~GuiInterface() {
    if (manager_) {
        if (manager_->isInitialized()) manager_->terminate();
        delete manager_;  // unpublishes itself
        manager_ = nullptr;
    }
    // The load manager, made by the resident start-up, goes with the GUI.
    GuiLoadManager::destroyInstance();
    // From here getGuiManager answers with the absent manager instead of a deleted one.
    setGuiManager(nullptr);
    if (ownsProductIds_) destroyProductIds();
    if (gInterface == this) gInterface = nullptr;
}

void GuiInterface::onInitialize() {
    manager_->initialize();
    // The GUI's debug-shell commands come with the debug tools' commands.
}

void GuiInterface::onTerminate() {
    // Only a started GUI shuts down: its shutdown needs what the start-up made.
    if (manager_ && manager_->isInitialized()) manager_->terminate();
}

void GuiInterface::onUpdate(std::int32_t* ticks) { manager_->update(seconds(ticks)); }

void GuiInterface::onUpdateEnd(std::int32_t* ticks) { manager_->updateLate(seconds(ticks)); }

void GuiInterface::onPause(std::uint32_t flags) { manager_->setPauseMode(true, flags); }

void GuiInterface::onResume(std::uint32_t flags) { manager_->setPauseMode(false, flags); }

void GuiInterface::drawDebugInfo() { manager_->drawDebugOverlay(); }

// Taking the lock and releasing it at once waits until another thread that holds it has finished.
void GuiInterface::sync() {
    manager_->lock();
    manager_->unlock();
}

void GuiInterface::pollManager() { (void)getGuiManager(); }

void GuiInterface::pollManagerWhileTouched() { (void)getGuiManager(); }

void GuiInterface::updateRenderTargets() { manager_->updateRenderTargets(); }

void GuiInterface::syncFrameBegin() { sync(); }

void GuiInterface::recordGuiStats() { manager_->recordGuiStats(); }

void GuiInterface::drawMenuTextures() { manager_->drawMenuTextures(); }

void GuiInterface::prepareDraw() {
    updateRenderTargets();
    syncFrameBegin();
}

void GuiInterface::drawBackBuffer() {
    // The overlay depends on its debug bit; the statistics below are recorded either way.
    if (debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch) drawDebugInfo();
    recordGuiStats();
}

GuiInterface* getGuiInterface() { return gInterface; }

}  // namespace vireo::gui
