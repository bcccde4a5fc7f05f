// The manager's frame: the request queue, the focus and the screens' updates.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/SnsPostPreview.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuBackground.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/manager/GuiManagerLocal.h>

#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiDrawBridge.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cmath>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kShowDebugInfo = 0x200000;  // debug option word 0

}  // namespace

void GuiManager::stepMenuTest() {
    io::Hid* hid = io::getHid();
    io::PadState* pad = hid ? hid->pads[0] : nullptr;
    switch (menuTestState_) {
    case 1:
        if (pad) pad->waitForRelease = 0;
        menuTestState_ = 2;
        break;
    case 2:
        setDebugOptionBits(0, kShowDebugInfo, true);
        if (pad) pad->waitForRelease = 0;
        menuTestState_ = 3;
        break;
    case 3: menuTestState_ = 4; break;
    case 4: menuTestState_ = 0; break;
    default: break;
    }
}

void GuiManager::processRequests() {
    // Requests queued while this runs (destroys of step a) are reached through the links.
    for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
        auto* entry = static_cast<PendingRequest*>(n);
        switch (entry->kind) {
        case kRequestAdd: {
            GuiProduct* product = findProduct(entry->id, false);
            if (!product) break;
            if (isLive(product)) {
                // A second add of a live screen would link it twice and break the list.
                reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] %s (id %d) is live already: add skipped",
                                 product->getName().c_str(), entry->id);
                break;
            }
            if (product->getAccessor(kAccessDamagePop)) {
                std::int32_t count = 0;
                for (Gf::GfListNode* m = products_.head; m; m = m->next) {
                    auto* pop = static_cast<GuiProduct*>(m);
                    if (pop->getAccessor(kAccessDamagePop) && ++count > kDamagePopKeep) destroyProduct(pop->getId(), false);
                }
            }
            products_.pushBack(product);
            // The name's line, as its destruction has one: which screens opened, in order.
            debugPrintf("addProduct: %s id: %d\n", product->getName().c_str(), entry->id);
            break;
        }
        case kRequestDestroy: _destroyProduct(entry->id); break;
        case kRequestFocus: applyFocus(findProduct(entry->id, false)); break;
        case kRequestMenuTextureSet:
            // The menu texture set's package lookup comes with the GUI's start-up; the slots
            // are emptied so that no screen builds on a stale set.
            for (std::int32_t i = 52; i <= 62; ++i) {
                delete providers_[i];
                providers_[i] = nullptr;
            }
            break;
        case kRequestAttach:
            if (entry->product) {
                if (!(entry->product->flags() & GuiProduct::kFlagDrawAttached)) entry->product->attachDrawObject();
                entry->product = nullptr;
            }
            break;
        case kRequestTitleResources: loadTitleResources(); break;
        default: break;
        }
    }
    while (pending_.head) delete static_cast<PendingRequest*>(pending_.remove(pending_.head));
}

void GuiManager::recomputeFocus() {
    if (!products_.head) return;
    if (focus_ && (focus_->flags() & GuiProduct::kFlagActive)) return;
    // While a main menu is up only screens that keep running under it take the focus: the
    // update takes it from any other at once, and handing it back each frame left the menu
    // without input for as long as such a screen stood (a field question under the menu).
    const bool menuUp = mainMenu_ && (mainMenu_->stateByte() == GuiProduct::kOpening ||
                                      mainMenu_->stateByte() == GuiProduct::kActive);
    auto candidate = [this, menuUp](GuiProduct* p) {
        const bool keepsRunning = (p->flags() & GuiProduct::kFlagKeepsRunning) != 0;
        return p->isFocusCandidate() && (!pause_ || keepsRunning) && (!menuUp || keepsRunning);
    };
    GuiProduct* found = nullptr;
    if (focus_ && isLive(focus_)) {
        for (GuiProduct* p = focus_->older(); p && !found; p = p->older())
            if (candidate(p)) found = p;
        for (GuiProduct* p = focus_->newer(); p && !found; p = p->newer())
            if (candidate(p)) found = p;
    } else {
        for (GuiProduct* p = lastProduct(); p && !found; p = p->older())
            if (candidate(p)) found = p;
    }
    applyFocus(found);
}

void GuiManager::update(float seconds) {
    if (!initialized_) return;
    lock();
    if (screenInputRequest_ != screenInput_) screenInput_ = screenInputRequest_;
    // Textures waiting for creation are made before the loads step.
    if (GuiTextureManager* textures = GuiTextureManager::getInstance()) textures->update();
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->update();
    stepMenuTest();
    updatePauseChoice();
    saveScreenBridge_.serve();  // the save worker's waiting calls
    // The options a load read back take effect once the load is over.
    if (db::takeConfigLoadedMark()) util::applyAllOptions();
    processRequests();
    tarka::common::SnsPostPreview::openAtTitleOnce();
    updateMainMenuFlag();
    if (mainMenu_ && (mainMenu_->stateByte() == GuiProduct::kOpening || mainMenu_->stateByte() == GuiProduct::kActive) &&
        focus_ && !(focus_->flags() & GuiProduct::kFlagKeepsRunning)) {
        focus_->deactivate();
        focus_ = nullptr;
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "pause unfocus.");
    }
    recomputeFocus();
    const float ms = seconds * 1000.0f * timeScale_;
    for (Gf::GfListNode* n = products_.head; n; n = n->next) {
        auto* p = static_cast<GuiProduct*>(n);
        if (p->flags() & GuiProduct::kFlagLateUpdate) continue;
        if ((pause_ || battlePause_) && !(p->flags() & GuiProduct::kFlagKeepsRunning)) continue;
        p->update(ms);
    }
    if (largeFontChanged_) {
        for (Gf::GfListNode* n = products_.head; n; n = n->next) static_cast<GuiProduct*>(n)->onManagerNotify(0, largeFont_, 0);
        largeFontChanged_ = 0;
    }
    if (GuiDestPointManager* points = GuiDestPointManager::instance()) points->update();
    holdFieldHudWhileLoading();
    updateResultSequence();
    updateRestartSequence();
    updateGameOver();
    crossFadeFilter_.update(seconds);
    pauseFilter_.update(seconds);
    resultFilter_.update(seconds);
    shineFilter_.update(seconds);
    encountFilter_.update(pause_ ? 0.0f : seconds);
    updateNowLoadingMinimum(seconds);
    nowLoadingFilter_.update(seconds);
    GuiFadeFilter::instance().update(seconds, pause_ != 0, pauseChoiceState_ == 1);
    fadeAmount_ = GuiFadeFilter::instance().largestAlpha();
    updateDebugText();
    guiClock_ = std::fmod(guiClock_ + seconds, 1000.0f);
    unlock();
}

void GuiManager::updateNowLoadingMinimum(float seconds) {
    if (!nowLoadingMinimum_) return;
    nowLoadingMinimumTime_ -= seconds;
    // Held at most the minimum time, and only while the picture is faded out completely.
    // (A busy train talk menu would end it too; that screen is not in this build.)
    if (nowLoadingMinimumTime_ > 0.0f && fadeAmount_ >= 1.0f && !filter::GuiPauseFilter::cutscenePlaying()) return;
    hideNowLoading();
    hideFakeIcon();
    nowLoadingFilter_.start(500.0f, 0.0f);
    nowLoadingMinimum_ = 0;
}

void GuiManager::updateLate(float seconds) {
    const float ms = seconds * 1000.0f * timeScale_;
    for (Gf::GfListNode* n = products_.head; n; n = n->next) {
        auto* p = static_cast<GuiProduct*>(n);
        if (!(p->flags() & GuiProduct::kFlagLateUpdate)) continue;
        if ((pause_ || battlePause_) && !(p->flags() & GuiProduct::kFlagKeepsRunning)) continue;
        p->update(ms);
    }
}

void GuiManager::setFocusProduct(GuiProduct* product, bool force) {
    if (product && (product->isFocusCandidate() || force)) {
        if (pause_ && !(product->flags() & GuiProduct::kFlagKeepsRunning)) return;
        queue(kRequestFocus, product->getId(), product);
        return;
    }
    if (focus_ && !focus_->isFocusCandidate()) focus_ = nullptr;
    updateFingerCursor();
}

void GuiManager::bringToFront(GuiProduct* product) {
    if (!(product->flags() & GuiProduct::kFlagDrawAttached)) return;  // its attach is still queued
    product->detachDrawObject();
    product->attachDrawObject();
}

void GuiManager::applyFocus(GuiProduct* product) {
    if (focus_) {
        focus_->disableInput(false);
        focus_->deactivate();
    }
    focus_ = product;
    if (product) {
        product->enableInput(false);
        product->activate();
    }
    raiseFocusProduct();
    GuiProduct* newest = lastProduct();
    if (newest && !newest->getAccessor(kAccessFingerCursor)) {
        for (GuiProduct* p = firstProduct(); p; p = p->newer())
            if (p->getAccessor(kAccessFingerCursor)) {
                bringToFront(p);
                break;
            }
    }
    updateFingerCursor();
}

void GuiManager::raiseFocusProduct() {
    if (focus_ && !(focus_->flags() & GuiProduct::kFlagKeepDrawOrder)) bringToFront(focus_);
}

void GuiManager::refreshFocusHelp() {
    if (focus_) focus_->onActivate();
}

void GuiManager::refreshFocusKeyGuide() {
    if (focus_) focus_->onRefreshKeyGuide();
}

void GuiManager::clearHelpText() { setHelpText("", "", true); }

}  // namespace vireo::gui
