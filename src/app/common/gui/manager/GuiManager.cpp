#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManagerLocal.h>

#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/common/GuiGeneralProduct.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/main/RegionSettings.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>
#include <iterator>
#include <new>

namespace vireo::gui {
namespace {

// Never destroyed: text tables registered with it may outlive the memory spaces at exit.
alignas(GuiManager) unsigned char gAbsentStorage[sizeof(GuiManager)];
GuiManager* absent() {
    static GuiManager* manager = new (gAbsentStorage) GuiManager();
    return manager;
}
GuiManager* gManager = nullptr;

using Hold = GuiManagerHold;

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

GuiManager::GuiManager() { resetState(); }

GuiManager::~GuiManager() {
    if (lockDepth_.load() != 0) plat::os::fatal("[GUI] the GUI manager was deleted while its lock was held");
    if (initialized_) terminate();
    lock();
    destroyEveryScreen();
    clearPending();
    // The ids a destroyed talk log left queued belong to this GUI's pool: a later pool deals
    // them out again to screens, which the queue would then swallow.
    GuiAutoTalkLog::clearEndedIds();
    unlock();
    renderContext_.destroyBuffers();
    if (gManager == this) gManager = nullptr;
}

void GuiManager::clearPending() {
    // Screens still waiting for their add are the manager's too. One at a time: a deletion
    // takes the screen's attach request out of the queue.
    for (bool found = true; found;) {
        found = false;
        for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
            auto* entry = static_cast<PendingRequest*>(n);
            if (entry->kind != kRequestAdd || !entry->product || isLive(entry->product)) continue;
            GuiProduct* product = entry->product;
            entry->product = nullptr;
            delete product;
            found = true;
            break;
        }
    }
    while (pending_.head) delete static_cast<PendingRequest*>(pending_.remove(pending_.head));
}

void GuiManager::resetState() {
    menuTestState_ = 0;
    zoneWord_ = saveStateWord_ = 0;
    fingerCursorId_ = keyGuideId_ = fakeIconId_ = hpDangerId_ = autoSaveIconId_ = -1;
    nowLoadingIds_[0] = nowLoadingIds_[1] = -1;
    helpWindow_ = mainMenu_ = waitButton_ = nullptr;
    autoTalkLog_ = nullptr;
    fadeAmount_ = 1.0f;
    guiClock_ = 0.0f;
    debugOverlay_ = nullptr;
    restartRequested_ = resultState_ = restartState_ = gameOverState_ = 0;
    gameOverId_ = battleResultId_ = resultItemPageId_ = -1;
    largeFont_ = largeFontChanged_ = helpTextOff_ = 0;
    pauseChoiceState_ = pauseEndRequest_ = 0;
    lastPauseChoice_ = -1;
    liveEventSelectorMode_ = 0;
    fieldMessagesVisible_ = 1;
    for (MissionIcon& icon : missionIcons_) icon.id = icon.effect = icon.layer = -1;
    hudWindowIds_[0] = hudWindowIds_[1] = hudWindowIds_[2] = -1;
    hudFlags_ &= ~0x3FFu;
    captureHide_ = 0;
    styleMenuMask_ = 0;
    currentShop_ = nullptr;
    shopKind_ = 10;
    worldClockAngle_ = 0.0f;
    worldClockState_ = 5;
    mainMenuExitCode_ = -1;
    mainMenuExitFlag_ = 1;
    nowLoadingMask_ = 0;
    nowLoadingMinimum_ = 0;
    nowLoadingMinimumTime_ = 0.0f;
    flags_ = 0;
    dramaticTextLock_ = 0;
    // Fade in from 1.0 over 5.0, fade out ending at 30.0 over 10.0.
    const float riseStart = 1.0f, riseLength = 5.0f, fallEnd = 30.0f, fallLength = 10.0f;
    distanceFade_[0] = 1.0f / riseLength;
    distanceFade_[1] = -riseStart / riseLength;
    distanceFade_[2] = -1.0f / fallLength;
    distanceFade_[3] = fallEnd / fallLength;
    resetServiceState();
}

void GuiManager::resetStateKeepingLiveScreens() {
    std::int32_t* const ids[] = {&fingerCursorId_, &keyGuideId_,     &fakeIconId_,       &hpDangerId_,
                                 &autoSaveIconId_, &nowLoadingIds_[0], &nowLoadingIds_[1], &gameOverId_,
                                 &hudWindowIds_[0], &hudWindowIds_[1], &hudWindowIds_[2]};
    // A screen waiting in the add queue counts as live; the pointers are cleared whenever
    // their screen goes, so a set one names a screen that still shows.
    std::int32_t keptIds[std::size(ids)];
    for (std::size_t i = 0; i < std::size(ids); ++i) keptIds[i] = findProduct(*ids[i], false) ? *ids[i] : -1;
    GuiProduct* const help = helpWindow_;
    GuiProduct* const overlay = debugOverlay_;
    MissionIcon keptIcons[kMissionIconCount];
    for (std::int32_t i = 0; i < kMissionIconCount; ++i)
        if (findProduct(missionIcons_[i].id, false)) keptIcons[i] = missionIcons_[i];
    resetState();
    for (std::size_t i = 0; i < std::size(ids); ++i) *ids[i] = keptIds[i];
    helpWindow_ = help;
    debugOverlay_ = overlay;
    for (std::int32_t i = 0; i < kMissionIconCount; ++i)
        if (keptIcons[i].id != -1) missionIcons_[i] = keptIcons[i];
}

void GuiManager::resetServiceState() {
    focus_ = nullptr;
    sceneWord_ = 1;
    pause_ = battlePause_ = pauseArg_ = 0;
    pauseMode_ = -1;
    controllerPictureId_ = fieldActionSignId_ = fieldTargetCursorId_ = -1;
    for (std::int32_t& id : serviceIds_) id = -1;
    titleDisplayId_ = -1;
    mainMenu_ = waitButton_ = nullptr;
    autoTalkLog_ = nullptr;
    naviMapHidden_ = 0;
    std::memset(naviMapShowMask_, 0xFF, sizeof naviMapShowMask_);
    screenInput_ = screenInputRequest_ = 1;
    setInputMask(0);
    for (std::int32_t& word : fieldMenuWords_) word = 1;
    inputWait_ = InputWait();
    hideCount_ = 0;
    hidden_ = 0;
    resultState_ = restartState_ = gameOverState_ = 0;
    battleResultId_ = resultItemPageId_ = -1;
    timeScale_ = 1.0f;
    menuBackgroundLayer_ = 12;
}

bool GuiManager::isLive(const GuiProduct* product) const {
    for (const Gf::GfListNode* n = products_.head; n; n = n->next)
        if (n == product) return true;
    return false;
}

GuiProduct* GuiManager::findLive(std::int32_t id) const {
    if (id < 0) return nullptr;
    for (Gf::GfListNode* n = products_.head; n; n = n->next)
        if (static_cast<GuiProduct*>(n)->getId() == id) return static_cast<GuiProduct*>(n);
    return nullptr;
}

GuiProduct* GuiManager::findProduct(std::int32_t id, bool lock) {
    if (id == -1) return nullptr;
    Hold hold(this, lock);
    if (GuiProduct* live = findLive(id)) return live;
    for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
        auto* entry = static_cast<PendingRequest*>(n);
        if (entry->kind == kRequestAdd && entry->id == id) return entry->product;
    }
    return nullptr;
}

GuiProduct* GuiManager::findProductByName(const char* name, bool lock) {
    if (!name) return nullptr;
    const FixedName wanted = FixedName::fromText(name);
    Hold hold(this, lock);
    for (Gf::GfListNode* n = products_.head; n; n = n->next)
        if (static_cast<GuiProduct*>(n)->getName() == wanted) return static_cast<GuiProduct*>(n);
    for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
        auto* entry = static_cast<PendingRequest*>(n);
        if (entry->kind == kRequestAdd && entry->product && entry->product->getName() == wanted) return entry->product;
    }
    return nullptr;
}

bool GuiManager::isProductPresentByName(const char* name) { return findProductByName(name, true) != nullptr; }

void GuiManager::queue(std::int32_t kind, std::int32_t id, GuiProduct* product) {
    auto* entry = new PendingRequest();
    if (!entry) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] no memory for a request of kind %d (id %d)", kind, id);
        return;
    }
    entry->kind = kind;
    entry->id = id;
    entry->product = product;
    pending_.pushBack(entry);
}

void GuiManager::addProduct(GuiProduct* product) {
    if (product) queue(kRequestAdd, product->getId(), product);
}

void GuiManager::addAugurProduct(GuiProduct* product) {
    if (!product) return;
    if (product->getAccessor(kAccessAugur)) {
        for (Gf::GfListNode* n = products_.head; n; n = n->next) {
            auto* p = static_cast<GuiProduct*>(n);
            if (p != product && p->getAccessor(kAccessAugur) && !(p->flags() & GuiProduct::kFlagAutoDestroy))
                reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GuiManager::addAugurProduct] skip destroy product %s\n",
                                 p->getName().c_str());
        }
        // One at a time: a destruction may take other screens (its children) with it.
        for (bool found = true; found;) {
            found = false;
            for (Gf::GfListNode* n = products_.head; n; n = n->next) {
                auto* p = static_cast<GuiProduct*>(n);
                if (p == product || !p->getAccessor(kAccessAugur) || !(p->flags() & GuiProduct::kFlagAutoDestroy)) continue;
                _destroyProduct(p->getId());
                found = true;
                break;
            }
        }
    }
    queue(kRequestAdd, product->getId(), product);
}

void GuiManager::requestAttachDraw(GuiProduct* product) {
    if (product) queue(kRequestAttach, product->getId(), product);
}

std::int32_t GuiManager::cancelAttachDraw(GuiProduct* product) {
    for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
        auto* entry = static_cast<PendingRequest*>(n);
        if (entry->kind == kRequestAttach && entry->product == product) {
            delete static_cast<PendingRequest*>(pending_.remove(entry));
            return 1;
        }
    }
    return 0;
}

void GuiManager::setMenuTextureSet(std::int32_t set) {
    Hold hold(this);
    resetServiceState();
    menuTextureSet_ = set;
    queue(kRequestMenuTextureSet, -1, nullptr);
}

void GuiManager::requestTitleResourceReload() {
    Hold hold(this);
    queue(kRequestTitleResources, -1, nullptr);
}

void GuiManager::forgetProduct(GuiProduct* product) {
    for (Gf::GfListNode* n = pending_.head; n;) {
        auto* entry = static_cast<PendingRequest*>(n);
        n = n->next;
        if (entry->product == product) entry->product = nullptr;  // the entry stays, by id
    }
    if (isLive(product)) products_.remove(product);
    if (focus_ == product) focus_ = nullptr;
    if (mainMenu_ == product) mainMenu_ = nullptr;
    if (autoTalkLog_ == product) autoTalkLog_ = nullptr;
    if (waitButton_ == product) waitButton_ = nullptr;
    if (helpWindow_ == product) helpWindow_ = nullptr;
    if (debugOverlay_ == product) debugOverlay_ = nullptr;
}

void GuiManager::destroyProduct(std::int32_t id, bool immediate) {
    if (id < 0) return;
    if (!isProductIdLive(id)) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiProductを多重破棄しました(id: %d)", id);
        return;
    }
    if (GuiProduct* product = findProduct(id, false)) {
        debugPrintf("destroyProduct: %s id: %d%s\n", product->getName().c_str(), id,
                    DebugAddress(product).c_str());
        if (product == debugOverlay_) plat::os::fatal("[GUI] the GUI debug overlay cannot be destroyed");
    }
    if (immediate) {
        // A screen made this frame still waits for its add: left there, the add would make it
        // live after its destruction and nothing would ever take it away (its id neither).
        // The deletion may take the entry out of the queue: the walk ends there.
        bool pending = false;
        for (Gf::GfListNode* n = findLive(id) ? nullptr : pending_.head; n; n = n->next) {
            auto* entry = static_cast<PendingRequest*>(n);
            if (entry->kind != kRequestAdd || entry->id != id || !entry->product) continue;
            GuiProduct* product = entry->product;
            entry->product = nullptr;
            delete product;
            pending = true;
            break;
        }
        if (!pending) _destroyProduct(id);
    } else
        queue(kRequestDestroy, id, nullptr);
    if (id == controllerPictureId_) controllerPictureId_ = -1;
}

void GuiManager::cancelDestroyRequests(std::int32_t id) {
    if (id < 0) return;
    for (Gf::GfListNode* n = pending_.head; n;) {
        auto* entry = static_cast<PendingRequest*>(n);
        n = n->next;
        if (entry->kind == kRequestDestroy && entry->id == id) delete static_cast<PendingRequest*>(pending_.remove(entry));
    }
}

void GuiManager::deleteLive(GuiProduct* product) {
    products_.remove(product);
    if (focus_ == product) focus_ = nullptr;
    delete product;
}

void GuiManager::_destroyProduct(std::int32_t id) {
    if (id < 0) return;
    // The talk log's lines share the id pool: such an id ends its line, no screen.
    if ((autoTalkLog_ && autoTalkLog_->endText(id)) || GuiAutoTalkLog::endOldText(id)) return;
    for (std::int32_t i = 0; i < destroyingDepth_; ++i)
        if (destroying_[i] == id) return;  // a parent cycle comes back to a screen on its way out
    if (destroyingDepth_ == kWalkDepth) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] screens nested deeper than %d: id %d left", kWalkDepth, id);
        return;
    }
    destroying_[destroyingDepth_++] = id;
    // Children first, one at a time: each destruction changes the list being scanned.
    for (bool found = true; found;) {
        found = false;
        for (Gf::GfListNode* n = products_.head; n; n = n->next) {
            auto* child = static_cast<GuiProduct*>(n);
            if (child->getParentId() != id || child->getId() == id) continue;
            bool busy = false;
            for (std::int32_t i = 0; i < destroyingDepth_; ++i) busy = busy || destroying_[i] == child->getId();
            if (busy) continue;
            _destroyProduct(child->getId());
            found = true;
            break;
        }
    }
    --destroyingDepth_;
    GuiProduct* self = findLive(id);
    if (!self) return;
    if (focus_ == self) focus_ = nullptr;
    Printer::GetInstance()->Print(3, "_destroyProduct: %s id: %d 0x%08llx", self->getName().c_str(), id, addressOf(self));
    deleteLive(self);
}

void GuiManager::destroyAllScreens() {
    Hold hold(this);
    for (Gf::GfListNode* n = products_.head; n;) {
        auto* p = static_cast<GuiProduct*>(n);
        n = n->next;
        if (p->flags() & GuiProduct::kFlagPersistent) continue;
        if (p->getAccessor(kAccessFieldActionSign)) fieldActionSignId_ = -1;
        if (p->getAccessor(kAccessFieldActionTargetCursor)) fieldTargetCursorId_ = -1;
        deleteLive(p);
    }
    autoTalkLog_ = nullptr;
}

void GuiManager::destroyEveryScreen() {
    Hold hold(this);
    while (products_.tail) deleteLive(static_cast<GuiProduct*>(products_.tail));
}

void GuiManager::closeProduct(std::int32_t id, bool immediate) {
    Hold hold(this);
    GuiProduct* product = findProduct(id, false);
    if (!product) return;
    if (product->getAccessor(kAccessTitleMenu)) closeAndDestroyProductByName("#TitleSp", false);
    product->close(immediate);
}

void GuiManager::closeAndDestroyProduct(std::int32_t id, bool immediate) {
    Hold hold(this);
    if (GuiProduct* product = findProduct(id, false)) {
        // A screen already closed takes no close any more: it would stand for ever.
        if (product->stateByte() == GuiProduct::kClosed) {
            destroyProduct(id, immediate);
            return;
        }
        product->setFlags(GuiProduct::kFlagAutoDestroy, true);
        product->close(immediate);
    }
}

void GuiManager::closeAndDestroyProductByName(const char* name, bool immediate) {
    Hold hold(this);
    if (GuiProduct* product = findProductByName(name, false)) {
        product->setFlags(GuiProduct::kFlagAutoDestroy, true);
        product->close(immediate);
    }
}

void GuiManager::notifyLanguageChanged() {
    Hold hold(this);
    for (GuiProduct* p = firstProduct(); p; p = p->newer()) p->onManagerNotify(1, 0, 0);
}

std::int32_t GuiManager::createGeneralProduct(const char* name) {
    Hold hold(this);
    auto* product = new GuiGeneralProduct(name);
    if (!product) return -1;
    if (product->getId() < 0) {
        delete product;
        return -1;
    }
    addProduct(product);
    return product->getId();
}

std::int32_t GuiManager::openTitleMenu() {
    Hold hold(this);
    auto* menu = new GuiTitleMenu();
    if (menu->getId() < 0) {
        delete menu;
        return -1;
    }
    menu->setProvider(getProvider(kTitlePartsSlot));
    menu->build();
    menu->setName("#titlemenu");
    menu->open(false, true);
    return menu->getId();
}

bool GuiManager::addProductParts(std::int32_t id, std::uint32_t provider, std::int32_t partsId) {
    constexpr std::uint32_t kMenuProviders = 1u << 24;
    constexpr std::uint32_t kMenuProviderCount = 11;
    constexpr std::uint32_t kFirstMenuProvider = 52;
    std::int32_t index = -1;
    // Scripts pass the value: an index past either table is refused, not read.
    if (provider < std::uint32_t(kProviderCount)) {
        index = std::int32_t(provider);
    } else if (provider >= kMenuProviders && provider - kMenuProviders < kMenuProviderCount) {
        index = std::int32_t(provider - kMenuProviders + kFirstMenuProvider);
    }
    Hold hold(this);
    GuiProduct* product = findProduct(id, false);
    GuiResourceProvider* source = getProvider(index);
    if (!product || !product->getRoot() || !source) return false;
    GuiActionObject* parts = source->createParts(partsId);
    if (!parts) return false;
    product->getRoot()->appendChild(parts);
    parts->setOwnerProduct(product);
    return true;
}

void GuiManager::closeProductById(std::int32_t id, bool destroy) {
    Hold hold(this);
    if (destroy) {
        closeAndDestroyProduct(id, true);
    } else if (GuiProduct* product = findProduct(id, false)) {
        product->close(false);
    }
}

void GuiManager::closeChildProducts(std::int32_t parentId, bool immediate) {
    Hold hold(this);
    if (parentId < 0) return;
    if (closingDepth_ == kWalkDepth) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] screens nested deeper than %d: children of %d stay open",
                         kWalkDepth, parentId);
        return;
    }
    closing_[closingDepth_++] = parentId;
    for (Gf::GfListNode* n = products_.head; n; n = n->next) {
        auto* child = static_cast<GuiProduct*>(n);
        if (child->getParentId() != parentId) continue;
        bool busy = false;
        for (std::int32_t i = 0; i < closingDepth_; ++i) busy = busy || closing_[i] == child->getId();
        if (!busy) child->close(immediate);
    }
    --closingDepth_;
}

void GuiManager::playSound(std::int32_t number) { playSE(number); }
void GuiManager::playCursorSound() { playCursorSE(5); }
// A focus that can no longer take the pad is dropped and the next candidate takes it now.
void GuiManager::recomputeInputFocus() {
    Hold hold(this);
    if (!initialized_) return;
    setFocusProduct(nullptr, false);
    recomputeFocus();
}
std::uint8_t GuiManager::getInputState() { return inputState_; }
void GuiManager::setInputState(std::uint8_t bits, bool on) {
    inputState_ = on ? std::uint8_t(inputState_ | bits) : std::uint8_t(inputState_ & ~bits);
}
std::int32_t GuiManager::measureTextWidth(const char* text) {
    // The text font is record 1; before the start-up bound it every width is 0.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    const std::int32_t width = GuiFont::textWidth(fonts_[1], 0, text, false, kMaxTextWidth, language);
    return width < kMaxTextWidth ? width : kMaxTextWidth;
}
bool GuiManager::hasTexture(const char* name) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    return textures && textures->getTexture(name) != nullptr;
}
void GuiManager::onButtonLayoutChanged() { util::applyOption(25); }
void GuiManager::onKeyGlyphsChanged() { util::applyKeyGlyphs(); }
void GuiManager::refreshButtonGlyphs(const char* textureName) {
    Hold hold(this);
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (GuiTextureManager::TextureInfo* texture = textures && textureName ? textures->getTexture(textureName) : nullptr)
        fonts_[1].buttonTexture = texture;
    else
        debugPrintf("[GUI] button glyph texture %s: not loaded, glyphs kept\n", textureName ? textureName : "(null)");
    for (Gf::GfListNode* n = products_.head; n; n = n->next) static_cast<GuiProduct*>(n)->forwardToRoot(1);
}
void GuiManager::refreshMapScreen() {
    Hold hold(this);
    ++mapScreenRefreshes_;
}

const TextEntry* GuiManager::findTextEntry(const char* id) {
    Hold hold(this);
    return textTable_.findEntry(id);
}

char* GuiManager::getDecodedText(const char* id) {
    Hold hold(this);
    return textTable_.decodeText(id);
}

std::int32_t GuiManager::addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size) {
    if (!data || size < kMinTextDataSize) return -1;
    Hold hold(this);
    return textTable_.addTextData(name, data, size) < 0 ? -1 : 0;  // a block of neither form is ignored
}

void GuiManager::removeTextData(const FixedName& name) {
    Hold hold(this);
    textTable_.removeTextData(name);
}

std::int32_t GuiManager::decodeTextInto(const char* id, char* buffer, std::int32_t size) {
    Hold hold(this);
    return textTable_.decodeTextInto(id, buffer, size);
}

void GuiManager::clearTextTable() {
    Hold hold(this);
    textTable_.clear();
}

GuiManager* getGuiManager() { return gManager ? gManager : absent(); }
GuiManager* api::getGuiManager() { return gManager; }
void setGuiManager(GuiManager* manager) { gManager = manager; }
void playMenuSE(std::int32_t type) { getGuiManager()->playSE(type); }

bool GuiManager::isLoadManagerBusy() {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads && !loads->isIdle();
}

GuiLoadRequest* GuiManager::requestGuiFreeMemory() {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads ? loads->requestFreeMemory() : nullptr;
}

void GuiManager::releaseGuiFreeMemory(GuiLoadRequest* request) {
    Hold hold(this);
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseFreeMemory(request);
}

GuiLoadRequest* GuiManager::requestGuiText(const char* name) {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads ? loads->requestText(FixedName::fromText(name)) : nullptr;
}

void GuiManager::releaseGuiText(GuiLoadRequest* request) {
    Hold hold(this);
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseText(request);
}

GuiLoadRequest* GuiManager::requestScreenLoad(std::int32_t kind) {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads ? loads->requestShop(kind) : nullptr;
}

void GuiManager::releaseScreenLoad(GuiLoadRequest* request) {
    Hold hold(this);
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseShop(request);
}

GuiLoadRequest* GuiManager::requestAutoClipPack(std::int32_t number, bool deferred) {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads ? loads->requestAutoClip(number, deferred) : nullptr;
}

GuiLoadRequest* GuiManager::requestTutorialPack(std::int32_t number, bool deferred) {
    Hold hold(this);
    GuiLoadManager* loads = GuiLoadManager::instance();
    return loads ? loads->requestTutorial(number, deferred) : nullptr;
}

void GuiManager::releasePackOrIcon(GuiLoadRequest* request) {
    Hold hold(this);
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releasePackOrIcon(request);
}

}  // namespace vireo::gui
