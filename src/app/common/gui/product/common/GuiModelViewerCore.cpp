// The model viewer's life: show and hide, the model, its parts and held item through the GUI
// load manager, the styles, and the per-frame creation, appearance and placement.
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr std::uint32_t kReloadCharasetBit = 0x100000;
constexpr std::uint32_t kAllLayers = 0x7FFFFFFF;
// Style slot count that still does without the extra costume memory: prepareStyleSlots() allocates
// it from 4 upwards and gives it back at 3 or below.
constexpr std::int32_t kSpecialZoneStyleCount = 3;
// The camera's framing yaws (202.5 and 247.5 degrees) look at a model from its minus z, while
// models face plus z (the way they walk in the field): half a turn shows them from the front.
constexpr float kFacingCamera = 180.0f;

GuiLoadManager* loads() { return GuiLoadManager::instance(); }

// Compares the whole buffer, not just up to the terminator, so bytes after the end of a name count
// as well.
bool same(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, FixedName::kSize) == 0; }

Matrix44 rotation(float xDegrees, float yDegrees, float zDegrees) {
    Matrix44 m;
    m.makeRotationEuler(xDegrees * kDegreesToRadians, yDegrees * kDegreesToRadians, zDegrees * kDegreesToRadians);
    return m;
}

using util::then;
using util::translation;

}  // namespace

// A null services pointer makes the viewer create and own its services; a given one stays with the
// caller. Nothing is loaded here: show() or setModel() starts that.
GuiModelViewer::GuiModelViewer(std::int32_t drawLayer, GuiModelViewerServices* services)
    : services_(services ? services : new GuiModelViewerServices),
      ownsServices_(services == nullptr),
      drawLayer_(drawLayer) {
    matrix_.setIdentity();
    camera_ = new GuiModelCameraControl;
    // The listener keeps a pointer to the camera control, so the camera must be created first and
    // deleted last.
    listener_ = new GuiModelActorListener(camera_);
    currentStyle_ = services_->currentStyle();
    if (GuiLoadManager* l = loads()) {
        l->clearReplaceState();
        if (services_->debugWord0() & kReloadCharasetBit) l->requestReloadCharaset();
        l->requestCostumeRefs();
    }
    services_->setFootStepSounds(false);
}

GuiModelViewer::~GuiModelViewer() {
    // Must run first, because it still uses services_ and camera_. It returns at once when the
    // viewer is not shown, so costume memory still held in that case is given back just below.
    hide();
    if (GuiLoadManager* l = loads(); l && costumeMemory_) {
        l->requestDeallocCharaPopMemory();
        costumeMemory_ = nullptr;
    }
    delete listener_;
    delete camera_;
    services_->setFootStepSounds(true);
    services_->destroyLoadingScreen();
    // Goes last, since every step above may still call into the services.
    if (ownsServices_) delete services_;
}

// A null request counts as not loaded, so callers need no null check of their own. Both the loaded
// and the held state count as usable.
bool GuiModelViewer::requestLoaded(const GuiLoadRequest* r) const {
    return r && (r->state == kLoadLoaded || r->state == kLoadHeld);
}

// Takes the pointer by reference and clears it even when there is no load manager, so a second
// call on the same member does nothing.
void GuiModelViewer::releaseRequest(GuiLoadRequest*& request) {
    if (request)
        if (GuiLoadManager* l = loads()) l->releaseRequest(request);
    request = nullptr;
}

// Queues a character load on the given list. Returns null without a load manager, and callers
// store that null as "no request".
GuiLoadRequest* GuiModelViewer::requestCharacter(std::int32_t list, const FixedName& name) {
    GuiLoadManager* l = loads();
    if (!l) return nullptr;
    GuiLoadRequest* r = l->addRequest(list, kLoadChara);
    r->name = name;
    return r;
}

// A handle alone is not enough: model_ can be set while the engine does not have the actor yet.
bool GuiModelViewer::isModelReady() const { return model_ != -1 && services_->hasEngineActor(model_); }

// Does nothing when already shown. The camera must exist before the model is loaded, because
// setModel() only records the names while cameraHandle_ is -1.
void GuiModelViewer::show() {
    if (flags_ & kShown) return;
    services_->invalidateDrawVector();
    services_->applyLighting();
    if (!layerEntered_) {
        services_->enterModelLayer(drawLayer_);
        layerEntered_ = 1;
    }
    if (cameraHandle_ == -1) {
        savedCamera_ = services_->currentCamera();
        cameraHandle_ = services_->createCamera(camera_);
        // hide() pops the environment under the same test, so the menu context has to give the
        // same answer both times for push and pop to stay paired.
        if (!services_->isInMenuContext()) services_->pushScreenEnv();
    }
    // A key set while the viewer was hidden, or kept from the last time it was shown, is loaded
    // now. loadModel() works the resource out from the key again.
    if (!key_.isEmpty()) loadModel(key_);
    flags_ |= kShown;
}

// Undoes show() and releases what was loaded since. key_ is left alone, so a later show() can
// bring the same model back.
void GuiModelViewer::hide() {
    if (!(flags_ & kShown)) return;
    if (services_->inBattle()) services_->restoreBattleDrawVector();
    setGuiCameraDumpName(nullptr);
    releaseEffect();
    if (extraObjects_ != -1) services_->deleteObjects(extraObjects_);
    extraObjects_ = -1;
    // The model goes before the requests that loaded it, and before the camera and layer it is
    // drawn with.
    releaseModel();
    releaseRequest(heldRequest_);
    releaseRequest(partRequests_[0]);
    releaseRequest(partRequests_[1]);
    releaseRequest(modelRequest_);
    if (cameraHandle_ != -1) {
        if (!services_->isInMenuContext()) services_->popScreenEnv();
        services_->deleteCamera(cameraHandle_, savedCamera_);
        cameraHandle_ = savedCamera_ = -1;
    }
    if (layerEntered_) {
        services_->leaveModelLayer();
        layerEntered_ = 0;
    }
    if (mapIcon_ != -1) {
        debugPrintf("[GuiNaviMapIcon] GuiModelViewer::hide() icon %d\n", mapIcon_);
        services_->destroyMapIcon(mapIcon_);
        mapIcon_ = -1;
    }
    services_->restoreLighting();
    flags_ &= ~std::uint32_t(kShown);
    services_->closeLoadingScreen();
}

void GuiModelViewer::releaseEffect() {
    if (effect_ != -1) services_->releaseEffect(effect_);
    effect_ = -1;
}

// Safe to call without a model. With the load manager it only starts the release; update() waits
// until the manager's model name is empty before it creates the next model.
void GuiModelViewer::releaseModel() {
    if (model_ != -1) {
        // A paused actor has already been through this step. update() does the reverse: when it
        // finds the actor paused after its appearance steps, it resumes it and enables points 1 to
        // 6 again.
        if (services_->hasEngineActor(model_) && !services_->isPaused(model_)) {
            services_->pause(model_);
            for (std::int32_t point = 1; point <= 6; ++point) services_->enableAttachPoint(model_, point, false);
        }
        services_->detachProp(model_, 1);
        services_->detachProp(model_, 2);
        // Has to run while model_ is still valid; with -1 it would reset its state without
        // detaching the held prop.
        stopHeldMotion();
        if (GuiLoadManager* l = loads()) l->startModelRelease();
        model_ = -1;
    }
    // Outside the model test on purpose: the memory may have been requested for a model that was
    // never created.
    if (costumeMemory_) {
        if (GuiLoadManager* l = loads()) l->requestDeallocCharaPopMemory();
        costumeMemory_ = nullptr;
    }
    services_->closeLoadingScreen();
}

// Records the new key and resource, drops the old model and requests the new one. The actor itself
// is made later, by update(), once the request is loaded. Each path returns 1, including the one
// for an empty key, which just clears the viewer.
std::int32_t GuiModelViewer::setModel(const FixedName& key, const FixedName& resource) {
    // Only a finished request allows the shortcut. Asking for the same model while it is still
    // loading starts the request again.
    if (same(key, key_) && same(resource, resource_) && modelRequest_ && modelRequest_->state == kLoadLoaded)
        return 1;
    const GuiModelRecord record = services_->loadRecord(key);
    // Runs until slots have been prepared once. A resource that is the slot 0 equipment of one of
    // the three styles skips it.
    if (styleSlotCount_ == 0) {
        bool styleCostume = false;
        for (std::int32_t style = 0; style < 3; ++style)
            styleCostume = styleCostume || same(resource, services_->styleEquipmentName(style, 0));
        if (!styleCostume) prepareStyleSlots(1);
    }
    stopHeldMotion();
    key_ = key;
    resource_ = resource;
    // held_ and its request survive. Calling setHeldMotion() with the same item afterwards only
    // sets the index, and update() attaches the item without a new load.
    heldIndex_ = -1;
    heldState_ = 0;
    flags_ = resource.isEmpty() ? flags_ | kNoResource : flags_ & ~std::uint32_t(kNoResource);
    FixedName::clear(parts_[0]);
    FixedName::clear(parts_[1]);
    // True means nothing is waiting to be attached, which fits the part names just cleared.
    partAttached_[0] = partAttached_[1] = true;
    // Without a camera the viewer is not on screen: the names are kept and show() does the
    // loading.
    if (cameraHandle_ == -1) return 1;
    releaseEffect();
    if (extraObjects_ != -1) services_->deleteObjects(extraObjects_);
    extraObjects_ = -1;
    releaseModel();
    if (key.isEmpty()) {
        FixedName::clear(key_);
        FixedName::clear(resource_);
        return 1;
    }
    // Comes after releaseModel(), which gives the costume memory back; this call may allocate it
    // again. For example, styleSlots 3 asks for 4 slots, which is above the limit of 3.
    if (record.found) prepareStyleSlots(record.styleSlots + 1);
    releaseRequest(modelRequest_);
    modelRequest_ = requestCharacter(kListH, resource_);
    services_->openLoadingScreen(drawLayer_);
    flags_ |= kModelPending;
    return 1;
}

std::int32_t GuiModelViewer::loadModel(const FixedName& spec) {
    if (!spec.isEmpty() && services_->isBattleSpecValid(spec)) {
        // The extra zeroed byte keeps the text terminated even when the name uses all its
        // characters.
        char text[FixedName::kSize + 1] = {};
        std::memcpy(text, spec.chars, FixedName::kMaxLength);
        return setModel(spec, FixedName::fromText(modelResourceForSpec(text)));
    }
    // An empty or invalid spec removes the model and the resource name but leaves key_ as it was.
    releaseModel();
    FixedName::clear(resource_);
    return 0;
}

// The leader's name is the key and the costume is the resource, so the record stays the leader's
// whatever she wears. Returns 1 when no costume was given and 0 when one was.
std::int32_t GuiModelViewer::setLeaderModel(const FixedName& costume) {
    const FixedName leader = services_->leaderModelName();
    if (costume.isEmpty()) {
        // A style without a garb leaves the leader as the field shows her: her own character.
        if (!leader.isEmpty()) {
            setModel(leader, leader);
            return 1;
        }
        releaseModel();
        FixedName::clear(resource_);
        flags_ |= kNoResource;
        return 1;
    }
    setModel(leader, costume);
    return 0;
}

// Index 0 belongs to attach point 1 and index 1 to point 2. Returns 1 if the part changed. The old
// prop is detached now; the new one follows from update() when its request is loaded.
std::int32_t GuiModelViewer::setPartName(std::int32_t index, const FixedName& given) {
    // A negative index names no attach point.
    if (index < 0 || index > 1) return 0;
    FixedName name = given;
    // The comparison runs through the terminator, so only a key that is exactly this name loses
    // its second part; a longer name with the same start does not.
    if (index == 1 && std::strncmp(key_.chars, "pc008", FixedName::kSize) == 0) FixedName::clear(name);
    if (same(name, parts_[index])) return 0;
    parts_[index] = name;
    if (model_ != -1) services_->detachProp(model_, index + 1);
    partAttached_[index] = false;
    releaseRequest(partRequests_[index]);
    if (!name.isEmpty()) partRequests_[index] = requestCharacter(index == 0 ? kListJ : kListK, name);
    // Sends the actor through the appearance steps in update() again, so that the change is taken
    // up.
    setAppearance(0);
    return 1;
}

// Called by update() once the part's request is loaded. Setting partAttached_ is what stops it
// from being attached again each frame.
void GuiModelViewer::attachPart(std::int32_t index) {
    if (model_ == -1) return;
    services_->detachProp(model_, index + 1);
    if (!parts_[index].isEmpty()) {
        services_->attachProp(model_, index + 1, parts_[index], 0);
        services_->enableAttachPoint(model_, index + 1, true);
        services_->playPropMotion(model_, index + 1, "idle1", 0);
        services_->showProp(model_, index + 1);
        partAttached_[index] = true;
        services_->switchActorOn(model_);
    }
}

// Returns 1 for a new item, 0 if only the motion changed. A new item is attached by update() after
// its load, not here.
std::int32_t GuiModelViewer::setHeldMotion(std::int32_t motion, const FixedName& item) {
    if (same(item, held_)) {
        if (motion != heldIndex_ && heldState_ == 2 && model_ != -1)
            services_->changeHeldMotion(model_, motion + kHeldMotionBase);
        heldIndex_ = motion;
        return 0;
    }
    heldIndex_ = motion;
    held_ = item;
    if (model_ != -1 && !services_->itemShowsSecondGroup(item)) services_->setRenderFlags(model_, 32, 16);
    // Detach the old item before releasing the request it was loaded by.
    stopHeldMotion();
    releaseRequest(heldRequest_);
    if (!item.isEmpty()) heldRequest_ = requestCharacter(kListI, item);
    setAppearance(0);
    return 1;
}

// Stops first, so calling it twice never leaves two props on the point. It needs a model, a motion
// index of 0 or more and an item name; otherwise nothing is attached.
void GuiModelViewer::startHeldMotion() {
    stopHeldMotion();
    if (model_ == -1 || heldIndex_ < 0 || held_.isEmpty()) return;
    services_->attachProp(model_, kHeldPoint, held_, heldIndex_ + kHeldMotionBase);
    services_->playPropMotion(model_, kHeldPoint, "z_idle1", 128);
    const bool second = services_->itemShowsSecondGroup(held_);
    // Node groups 4 and 5 exclude each other: an item that shows the second group turns 5 on and 4
    // off. stopHeldMotion() goes back to 4 on, 5 off.
    services_->setNodeGroup(model_, 5, second);
    services_->setNodeGroup(model_, 4, !second);
    flags_ |= kLayerSetting;
    // Any state but 0 keeps update() from starting the item again on the next frame.
    heldState_ = 1;
    heldCounter_ = 0;
}

void GuiModelViewer::stopHeldMotion() {
    if (heldState_ == 0) return;
    if (model_ != -1) {
        services_->detachProp(model_, kHeldPoint);
        services_->setNodeGroup(model_, 4, true);
        services_->setNodeGroup(model_, 5, false);
    }
    heldState_ = 0;
}

void GuiModelViewer::showStyle() {
    const std::int32_t style = services_->currentStyle();
    // The body must come first: setModel() clears both part names and the held index, so parts or
    // a held item set earlier would be lost.
    showStyleBody(style);
    showStylePart(style, 1);
    showStylePart(style, 2);
    showStyleDecoration(style);
}

void GuiModelViewer::showStyleBody(std::int32_t style) {
    const FixedName garb = services_->styleEquipmentName(style, 0);
    setLeaderModel(garb);
    takeGarbColours(garb);
}

// Replaces all kept colours, so an empty garb leaves none. Parts without a colour of their own are
// skipped, and the count is capped to the size of the colour array.
void GuiModelViewer::takeGarbColours(const FixedName& garb) {
    nodeColourMask_ = nodeColourPending_ = 0;
    if (garb.isEmpty()) return;
    const std::int32_t parts = std::min(services_->garbColourParts(garb), kColourNodes);
    for (std::int32_t part = 0; part < parts; ++part) {
        float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (services_->garbPartColour(garb, part, rgba)) setNodeColour(kFirstColourNode + part, rgba);
    }
}

// Keeps the colour and applies it at once if the actor exists. The mask says which nodes have a
// colour, the pending bits which still have to reach the actor. The third colour node has k = 2
// and uses bit value 4. Nodes out of range are ignored.
void GuiModelViewer::setNodeColour(std::int32_t node, const float rgba[4]) {
    const std::int32_t k = node - kFirstColourNode;
    if (k < 0 || k >= kColourNodes || rgba == nullptr) return;
    std::memcpy(nodeColours_[k], rgba, sizeof nodeColours_[k]);
    nodeColourMask_ |= 1u << k;
    nodeColourPending_ |= 1u << k;
    applyNodeColours();
}

// Returns false for a node without a kept colour. rgba may be null when only that answer is
// wanted.
bool GuiModelViewer::nodeColour(std::int32_t node, float rgba[4]) const {
    const std::int32_t k = node - kFirstColourNode;
    if (k < 0 || k >= kColourNodes || !(nodeColourMask_ & (1u << k))) return false;
    if (rgba) std::memcpy(rgba, nodeColours_[k], sizeof nodeColours_[k]);
    return true;
}

// A pending bit is cleared only when the services accept the colour; the others are tried again on
// each update().
void GuiModelViewer::applyNodeColours() {
    if (model_ == -1 || nodeColourPending_ == 0 || !services_->hasEngineActor(model_)) return;
    for (std::int32_t k = 0; k < kColourNodes; ++k)
        if ((nodeColourPending_ & (1u << k)) && services_->setNodeColour(model_, resource_, kFirstColourNode + k, nodeColours_[k]))
            nodeColourPending_ &= ~(1u << k);
}

std::int32_t GuiModelViewer::showStylePart(std::int32_t style, std::int32_t slot) {
    if (slot < 1 || slot > 2) return 0;
    return setPartName(slot - 1, services_->styleEquipmentName(style, slot));
}

std::int32_t GuiModelViewer::showStyleDecoration(std::int32_t style) {
    const FixedName decoration = services_->styleDecorationName(style);
    FixedName held = services_->styleHeldName(style);
    // A valid decoration wins over the held item: the empty name makes setHeldMotion() drop the
    // item.
    if (services_->isItemValid(decoration)) FixedName::clear(held);
    return setHeldMotion(services_->styleMotionIndex(style), held);
}

void GuiModelViewer::resetView() {
    flags_ &= ~std::uint32_t(kSpin | kItemKindMask);
    camera_->mode = GuiModelCameraControl::kNoInput;
    clearModel();
    releaseEffect();
    camera_->resetParams();
    camera_->flags &= ~std::uint32_t(GuiModelCameraControl::kWide);
}

// The colours go too, otherwise createModel() would put them on the next model.
void GuiModelViewer::clearModel() {
    nodeColourMask_ = nodeColourPending_ = 0;
    setModel(FixedName{}, FixedName{});
    setPartName(0, FixedName{});
    setPartName(1, FixedName{});
    setHeldMotion(-1, FixedName{});
}

void GuiModelViewer::setCameraParam(std::int32_t mode) { camera_->mode = mode; }

// Acts on the present model only. The setting is not stored, so a model created later does not
// take it over.
void GuiModelViewer::setWeaponsShown(bool shown) {
    if (model_ == -1) return;
    for (std::int32_t point = 1; point <= 2; ++point) services_->enableAttachPoint(model_, point, shown);
}

void GuiModelViewer::applyDefaultView() {
    camera_->resetParams();
    camera_->mode = GuiModelCameraControl::kNoInput;
}

void GuiModelViewer::applyGuiEnvironment() { services_->applyLighting(); }

void GuiModelViewer::restoreSceneEnvironment() { services_->restoreLighting(); }

// The kind sits in four bits from bit 4 up: kind 6 is stored as 0x60. Placing anew lets place()
// choose the starting angle for that kind.
void GuiModelViewer::setItemKind(std::int32_t kind) {
    flags_ = (flags_ & ~std::uint32_t(kItemKindMask)) | ((std::uint32_t(kind) & 0xF) << 4) | kPlaceAnew;
}

// Switching off stops the turning but keeps the angle reached in spin_.
void GuiModelViewer::setSpin(bool on) { flags_ = on ? flags_ | kSpin : flags_ & ~std::uint32_t(kSpin); }

// Works only in the menu context and outside special zones; elsewhere styleSlotCount_ stays as it
// was, so setModel() asks again next time. Costume memory is allocated or returned according to
// the count before the slots are cleared.
void GuiModelViewer::prepareStyleSlots(std::int32_t count) {
    if (!services_->isInMenuContext() || services_->isSpecialZone()) return;
    GuiLoadManager* l = loads();
    if (!l) return;
    l->requestCostumeModel(count != kSpecialZoneStyleCount);
    if (count > kSpecialZoneStyleCount && !costumeMemory_) costumeMemory_ = l->requestAllocCharaPopMemory();
    if (count <= kSpecialZoneStyleCount && costumeMemory_) {
        l->requestDeallocCharaPopMemory();
        costumeMemory_ = nullptr;
    }
    // The current style comes last, so small counts leave it untouched. With current style 1 the
    // order is 0, 2, 1: a count of 2 clears slots 0 and 2, and 3 or more also reaches 1. The array
    // fits only if currentStyle_ is 0, 1 or 2.
    std::int32_t order[3], n = 0;
    for (std::int32_t style = 0; style < 3; ++style)
        if (style != currentStyle_) order[n++] = style;
    order[n++] = currentStyle_;
    for (std::int32_t i = 0; i < count && i < n; ++i) {
        const std::int32_t slot = order[i];
        // A slot is cleared once; its entry then holds its own number and later calls pass over
        // it.
        if (styleSlots_[slot] != -1) continue;
        if (slot == currentStyle_) {
            l->requestClearChara();
            if (mapIcon_ == -1) mapIcon_ = services_->createMapIcon();
        }
        l->requestClearStyle(slot);
        styleSlots_[slot] = slot;
    }
    styleSlotCount_ = count;
}

// Returns false and leaves model_ at -1 when no actor could be created, so update() tries again on
// a later frame.
bool GuiModelViewer::createModel() {
    setGuiCameraDumpName(key_.chars);
    const GuiModelRecord record = services_->loadRecord(key_);
    // A record without a valid camera gets the listener, which holds the camera control; with one,
    // the recorded camera is applied directly below and no listener is passed.
    const bool framed = !record.camera.valid();
    const std::int32_t handle = services_->createActor(resource_, framed ? listener_ : nullptr);
    if (handle == -1) return false;
    model_ = handle;
    // A new drawable: every kept colour goes onto it again.
    nodeColourPending_ = nodeColourMask_;
    if (GuiLoadManager* l = loads()) l->setModelObject(handle, resource_);
    GuiDecorationRow row;
    if (services_->decorationRow(resource_, &row)) services_->decorationCommand(handle, row.firstWord);
    if (!framed) {
        camera_->baseScale = services_->actorScale(handle);
        camera_->applyRecord(record.camera);
    }
    return true;
}

void GuiModelViewer::setupActor() {
    const GuiModelRecord record = services_->loadRecord(key_);
    // Bit n stands for node group n, so hideGroups 0x5 hides groups 0 and 2. Show is handled
    // before hide, so a group in both masks ends up hidden.
    for (std::int32_t bit = 0; bit < 32; ++bit) {
        if (record.showGroups & (1u << bit)) {
            debugPrintf("[GUI]SetNodeGroupDisp(%s, %d, 1)\n", key_.chars, bit);
            services_->setNodeGroup(model_, bit, true);
        }
        if (record.hideGroups & (1u << bit)) {
            debugPrintf("[GUI]SetNodeGroupDisp(%s, %d, 0)\n", key_.chars, bit);
            services_->setNodeGroup(model_, bit, false);
        }
    }
    // Sub-actors count from 1, so bit d - 1 belongs to sub-actor d: mask 0x4 hides the group on
    // sub-actor 3.
    for (std::int32_t d = 1; d <= 32; ++d)
        if (record.subActorHideGroups & (1u << (d - 1))) {
            debugPrintf("[GUI]SetSubActorNodeGroupDisp(%s, %d, 0, 0)\n", key_.chars, d);
            services_->setSubActorNodeGroup(model_, d, false);
        }
    services_->finishActorSetup(model_);
    if (((flags_ & kItemKindMask) >> 4) == 6) services_->playMotion(model_, "z_idle1", 128);
}

// Call once per frame with the elapsed milliseconds. It creates the model when everything is
// loaded, attaches parts and the held item as their requests finish, then runs the appearance
// steps and placement. Returns 1 when there is a model, else 0.
std::int32_t GuiModelViewer::update(float ms) {
    services_->updateLoadingScreen();
    bool partsReady = true;
    for (std::int32_t i = 0; i < 2; ++i)
        if (!parts_[i].isEmpty() && partRequests_[i] && !requestLoaded(partRequests_[i])) partsReady = false;
    if (model_ == -1) {
        GuiLoadManager* l = loads();
        // releaseModel() only starts a release. Creating the next actor before the manager's model
        // name is empty would overlap with the old one.
        const bool previousGone = !l || l->getModelName().isEmpty();
        // A null model request does not block creation, but one still loading does. Parts with a
        // running request also hold the model back, so it does not appear without them.
        if (!key_.isEmpty() && (!modelRequest_ || requestLoaded(modelRequest_)) && partsReady && previousGone) {
            services_->closeLoadingScreen();
            if (!createModel()) {
                setAppearance(0);
                return 0;
            }
            flags_ &= ~std::uint32_t(kModelPending);
            setupActor();
            // These flags are used up once each: the first by place(), the other two by the
            // appearance steps below.
            flags_ |= kPlaceAnew | kSecondSwitchOn | kLayerSetting;
            spin_ = 0.0f;
            if (effect_ == -1) {
                const GuiModelRecord record = services_->loadRecord(key_);
                if (!record.effect.isEmpty())
                    effect_ = services_->createEffect(model_, record.effect, record.effectValue);
            }
        }
    }
    if (model_ == -1) return 0;
    for (std::int32_t i = 0; i < 2; ++i)
        if (!parts_[i].isEmpty() && !partAttached_[i] && requestLoaded(partRequests_[i])) attachPart(i);
    if (heldState_ == 0 && heldIndex_ >= 0 && !held_.isEmpty() && requestLoaded(heldRequest_)) startHeldMotion();
    if (services_->hasEngineActor(model_)) {
        if (flags_ & kSpin) {
            // 0.03 degrees per millisecond is 30 degrees a second, a full turn in 12 seconds; a 16
            // ms frame adds 0.48.
            spin_ += ms * 0.03f;
            if (spin_ > 360.0f) spin_ -= 360.0f;
        }
        // The steps are spread over frames: switch on, then layer setting and resume, then the
        // steady state. setAppearance(0) elsewhere starts them over.
        switch (appearance()) {
        case 0:
            if (flags_ & kSecondSwitchOn) {
                services_->switchActorOn(model_);
                flags_ &= ~std::uint32_t(kSecondSwitchOn);
            }
            services_->switchActorOn(model_);
            setAppearance(1);
            break;
        case 1:
            if (flags_ & kLayerSetting) {
                services_->setLayerSetting(model_, kAllLayers, 1.0f);
                flags_ &= ~std::uint32_t(kLayerSetting);
            }
            services_->resume(model_, 0);
            setAppearance(2);
            break;
        default:
            if (services_->isPaused(model_)) {
                services_->resume(model_, 1);
                for (std::int32_t point = 1; point <= 6; ++point) services_->enableAttachPoint(model_, point, true);
            }
            break;
        }
        // Runs every frame, since the spin changes the matrix even when nothing else does.
        place(ms);
        applyNodeColours();
    }
    if (isModelCameraDebugOn() && services_->dumpButtonPressed()) dumpGuiCamera();
    return 1;
}

// Builds the model's matrix from item kind, spin and, for kinds 1, 6 and 9, the decoration row.
// Kinds 1 and 9 start at a fixed spin: 220 plus the half turn is 400, so the model begins at 40
// degrees; 312 gives 492, or 132.
void GuiModelViewer::place(float) {
    const std::uint32_t kind = (flags_ & kItemKindMask) >> 4;
    float angleX = 0.0f, offsetY = 0.0f;
    GuiDecorationRow row;
    bool decorated = false;
    if (kind == 1) {
        angleX = -60.0f;
        if (flags_ & kPlaceAnew) spin_ = 220.0f;
    } else if (kind == 6) {
        offsetY = 0.7f;
    } else if (kind == 9) {
        angleX = 60.0f;
        if (flags_ & kPlaceAnew) spin_ = 312.0f;
    }
    // A row found here replaces the tilt and height set above, but not the starting spin.
    if ((kind == 1 || kind == 6 || kind == 9) && services_->decorationRow(resource_, &row)) {
        decorated = true;
        angleX = row.angleX;
        offsetY = row.offsetY;
    }
    // The scale multiplies only the row's offset, not the model: scale 2 with x 0.5 moves it by
    // 1.0.
    const float e = decorated ? row.scale : 1.0f;
    const Matrix44 m = then(then(then(rotation(0.0f, spin_ + kFacingCamera, 0.0f), translation(0.0f, offsetY, 0.0f)),
                                 rotation(angleX, decorated ? row.angleY : 0.0f, decorated ? row.angleZ : 0.0f)),
                            decorated ? translation(e * row.x, e * row.y, e * row.z) : translation(0.0f, 0.0f, 0.0f));
    matrix_ = m;
    // Kind 6 gets its matrix through the render node, so the actor itself is warped to identity;
    // giving it m as well would apply the placement twice.
    if (kind == 6) {
        services_->placeThroughRenderNode(model_, m);
        Matrix44 identity;
        identity.setIdentity();
        services_->warp(model_, identity, (flags_ & kPlaceAnew) != 0);
    } else {
        services_->warp(model_, m, (flags_ & kPlaceAnew) != 0);
    }
    // Cleared after the warp, so the starting spin and the anew argument apply to a single frame
    // and the spin can then run on.
    flags_ &= ~std::uint32_t(kPlaceAnew);
}

// True while a main menu exists or the result state is neither 0 nor 6. Without a manager it is
// false.
bool isInMenuContext() {
    GuiManager* manager = getGuiManager();
    if (!manager) return false;
    const std::int32_t result = manager->getResultState();
    return manager->getMainMenu() != nullptr || (result != 0 && result != 6);
}

}  // namespace vireo::gui
