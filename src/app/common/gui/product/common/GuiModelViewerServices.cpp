// The model viewer's program services: the real scene, database, sound and GUI. What the
// engine does not offer yet answers absent, said once each.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/common/GuiDrawEnv.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiEquipPose.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

namespace vireo::gui {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::uint32_t kActorCreationFlags = 16512;
constexpr std::int32_t kCameraGroup = 8;
constexpr std::uint32_t kDumpButton = 0x8000;

void sayAbsent(bool& said, const char* what) {
    if (said) return;
    said = true;
    debugPrintf("[GUI] model viewer: %s: absent\n", what);
}

// "r_monsbk" rows: the name, else with the prefixes; a key beginning 'k' is tried as 'm'; then
// every row by its first text field.
const std::uint8_t* findBookRow(const FixedName& key) {
    if (key.isEmpty()) return nullptr;
    if (const std::uint8_t* row = db::findMonsterBookRow(&key)) return row;
    if (key.chars[0] == 'k') {
        FixedName m = key;
        m.chars[0] = 'm';
        if (const std::uint8_t* row = db::findMonsterBookRow(&m)) return row;
    }
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_monsbk")) : nullptr;
    if (!sheet || !sheet->hasBody()) return nullptr;
    const std::int32_t count = sheet->getCount(false);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = sheet->getRecordById(i, false);
        if (!row) continue;
        const char* first = sheet->text(ds::readRecordWord(row, 0));
        if (first && std::strncmp(first, key.chars, FixedName::kMaxLength) == 0) return row;
    }
    return nullptr;
}

}  // namespace

std::int32_t GuiModelViewerServices::currentCamera() {
    std::int32_t handle = -1;
    scene::api::GetCurrentCameraHandle(&handle);
    return handle;
}

std::int32_t GuiModelViewerServices::createCamera(GuiModelCameraControl* control) {
    scene::Scene* scene = scene::Scene::getInstance();
    if (!scene) return -1;
    const std::int32_t camera = scene::api::CreateCamera();
    if (camera == -1) return -1;
    scene::api::SetObjectName(camera, FixedName::fromText("gui_cam"));
    // The scene keeps a record of the control; the viewer keeps owning the control itself.
    cameraControl_ = scene->addControlSlot(new scene::SceneObjectControlBase(control));
    scene::api::SetObjectMainControl(camera, cameraControl_, kCameraGroup, -1);
    scene::api::SetCamera(camera, 0);
    scene::api::PostCommand174(0, 1);
    return camera;
}

void GuiModelViewerServices::deleteCamera(std::int32_t camera, std::int32_t savedCamera) {
    // The control stops running before the viewer may delete it.
    if (scene::Scene* scene = scene::Scene::getInstance(); scene && cameraControl_ != -1)
        scene->removeControlSlot(cameraControl_);
    cameraControl_ = -1;
    scene::api::PostCommand174(1, 1);
    if (savedCamera != -1) scene::api::SetCamera(savedCamera, 0);
    scene::api::DeleteObject(camera);
}

std::int32_t GuiModelViewerServices::createActor(const FixedName& resource, scene::ISceneActorModelListener* listener) {
    if (!scene::Scene::getInstance() || !scene::SceneDataSheet::findCharaSpecRow(resource)) return -1;
    const std::int32_t handle = scene::api::CreateActorBySpec(FixedName{}, kActorCreationFlags, resource, listener);
    if (handle == -1) return -1;
    scene::api::SetObjectPosition(handle, Vector(0.0f, 0.0f, 0.0f, 1.0f), 0);
    return handle;
}

void GuiModelViewerServices::deleteObjects(std::int32_t) {
    static bool said = false;
    sayAbsent(said, "the scene's object lists");
}

bool GuiModelViewerServices::hasEngineActor(std::int32_t handle) { return scene::api::FindActor(handle) != nullptr; }

bool GuiModelViewerServices::isPaused(std::int32_t handle) { return !scene::api::IsObjectRunning(handle); }

float GuiModelViewerServices::actorScale(std::int32_t handle) { return scene::api::GetActorScale(handle); }

void GuiModelViewerServices::pause(std::int32_t handle) { scene::api::PauseObject(handle, 0); }

void GuiModelViewerServices::resume(std::int32_t handle, std::int32_t children) {
    scene::api::ResumeObject(handle, std::uint32_t(children));
}

void GuiModelViewerServices::enableAttachPoint(std::int32_t handle, std::int32_t point, bool on) {
    scene::api::PostCommand18(handle, point, on ? 1 : 0);
}

void GuiModelViewerServices::startEquipPose(std::int32_t handle, std::int32_t pose) {
    scene::api::StartEquipPose(handle, pose);
}

void GuiModelViewerServices::endEquipPose(std::int32_t handle) { scene::api::EndEquipPose(handle); }

bool GuiModelViewerServices::isInEquipPose(std::int32_t handle) { return scene::api::IsInEquipPose(handle); }

bool GuiModelViewerServices::isEquipPoseHeld(std::int32_t handle) { return scene::api::IsEquipPoseHeld(handle); }

void GuiModelViewerServices::attachProp(std::int32_t handle, std::int32_t point, const FixedName& name,
                                        std::int32_t motion) {
    scene::api::AttachActorProp(handle, point, name, motion);
}

void GuiModelViewerServices::detachProp(std::int32_t handle, std::int32_t point) {
    scene::api::DetachActorProp(handle, point);
}

void GuiModelViewerServices::playPropMotion(std::int32_t handle, std::int32_t point, const char* motion,
                                            std::int32_t) {
    scene::api::SetActorPartMotion(handle, point, FixedName::fromText(motion));
}

void GuiModelViewerServices::showProp(std::int32_t handle, std::int32_t point) {
    scene::api::SetActorPartValue2(handle, point, 1);
}

void GuiModelViewerServices::changeHeldMotion(std::int32_t handle, std::int32_t motion) {
    scene::api::PostCommand19(handle, GuiModelViewer::kHeldPoint, motion);
}

void GuiModelViewerServices::switchActorOn(std::int32_t handle) { scene::api::SetObjectVisible(handle, true); }

void GuiModelViewerServices::setLayerSetting(std::int32_t, std::uint32_t, float) {
    static bool said = false;
    sayAbsent(said, "the actor's per-layer setting");
}

void GuiModelViewerServices::setRenderFlags(std::int32_t, std::uint32_t, std::uint32_t) {
    static bool said = false;
    sayAbsent(said, "the action controller's render flags");
}

void GuiModelViewerServices::setNodeGroup(std::int32_t handle, std::int32_t group, bool shown) {
    scene::api::SetActorMainMeshGroup(handle, group, shown ? 1 : 0);
}

void GuiModelViewerServices::setSubActorNodeGroup(std::int32_t, std::int32_t, bool) {
    static bool said = false;
    sayAbsent(said, "the sub-actors' node groups");
}

void GuiModelViewerServices::finishActorSetup(std::int32_t handle) {
    scene::api::PostCommand143(handle, 1, 1);
    scene::api::PlayActorMotionSimple(handle, 0, 0);
    scene::api::StopObjectMove(handle);
    scene::api::SetObjectName(handle, FixedName::fromText("gui_chr"));
}

void GuiModelViewerServices::playMotion(std::int32_t handle, const char* motion, std::int32_t) {
    scene::api::PlayActorMotionNamedSimple(handle, motion, 0);
}

void GuiModelViewerServices::decorationCommand(std::int32_t handle, std::uint32_t word) {
    scene::api::SetActorLookValue(handle, std::int32_t(word), 1);
}

void GuiModelViewerServices::warp(std::int32_t handle, const Matrix44& matrix, bool reset) {
    scene::api::WarpObject(handle, matrix, reset ? 1 : 0);
}

void GuiModelViewerServices::placeThroughRenderNode(std::int32_t, const Matrix44&) {
    static bool said = false;
    sayAbsent(said, "the model's render-node placement");
}

std::int32_t GuiModelViewerServices::createEffect(std::int32_t handle, const FixedName& name, std::int32_t) {
    Matrix44 at;
    scene::api::GetObjectMatrix(handle, &at);
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kMaxLength);
    return effect::playEffectByName(text, at, 0, nullptr, 0);
}

void GuiModelViewerServices::releaseEffect(std::int32_t effect) { effect::destroyEffect(effect); }

std::int32_t GuiModelViewerServices::currentStyle() {
    const std::int32_t style = db::getCurrentStyleIndex();
    return style < 0 ? 0 : style;
}

FixedName GuiModelViewerServices::styleEquipmentName(std::int32_t style, std::int32_t slot) {
    FixedName name{};
    db::getStyleEquipmentName(style, slot, &name);
    return name;
}

FixedName GuiModelViewerServices::styleDecorationName(std::int32_t style) {
    FixedName name{};
    db::getStyleDecorationName(style, &name);
    return name;
}

FixedName GuiModelViewerServices::styleHeldName(std::int32_t style) {
    FixedName name{};
    db::getStyleName(style, &name);
    return name;
}

// The style byte: the decoration's motion as the field dresses the heroine with it.
std::int32_t GuiModelViewerServices::styleMotionIndex(std::int32_t style) {
    return style >= 0 ? std::int32_t(db::getStyleByte(style)) : -1;
}

bool GuiModelViewerServices::isItemValid(const FixedName& name) {
    return !name.isEmpty() && db::findResidentRow(6, name) != nullptr;
}

bool GuiModelViewerServices::itemShowsSecondGroup(const FixedName&) { return false; }

FixedName GuiModelViewerServices::leaderModelName() {
    FixedName name{};
    db::getPartyLeaderName(&name);
    // The party record names the leader's character ("sCharaSpecId", its first field).
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_party")) : nullptr;
    const std::uint8_t* row = sheet && sheet->hasBody() && !name.isEmpty() ? sheet->findRecord(name, false) : nullptr;
    const char* spec = row ? sheet->text(ds::readRecordWord(row, 0)) : nullptr;
    return spec && spec[0] ? FixedName::fromText(spec) : name;
}

bool GuiModelViewerServices::isBattleSpecValid(const FixedName& spec) {
    return db::BattleCharaSpecInfo(spec).isBound();
}

GuiModelRecord GuiModelViewerServices::loadRecord(const FixedName& key) {
    GuiModelRecord record;
    const std::uint8_t* row = findBookRow(key);
    if (!row) return record;
    record.found = true;
    // The book's layout holds the camera limit and the memory size; its camera, node groups
    // and effect are not in it (zoom 0: the model is framed from its bounds).
    static bool said = false;
    sayAbsent(said, "the monster book's camera, node groups and effect");
    return record;
}

bool GuiModelViewerServices::decorationRow(const FixedName& resource, GuiDecorationRow* out) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_decoration")) : nullptr;
    const std::uint8_t* row = sheet && sheet->hasBody() && !resource.isEmpty() ? sheet->findRecord(resource, false) : nullptr;
    if (!row) return false;
    float v[8];
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t word = ds::readRecordWord(row, i);
        std::memcpy(&v[i], &word, 4);
    }
    *out = GuiDecorationRow{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], ds::readRecordWord(row, 0)};
    return true;
}

void GuiModelViewerServices::setFootStepSounds(bool on) {
    if (sound::SoundInterface* sound = sound::SoundInterface::getInstance()) sound->setAutoSeEnabled(on);
}

namespace {
IGuiFieldInterface* colourStore() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}
}  // namespace

std::int32_t GuiModelViewerServices::garbColourParts(const FixedName& garb) {
    IGuiFieldInterface* store = colourStore();
    return store ? store->garbColourParts(garb.chars) : 0;
}

bool GuiModelViewerServices::garbPartColour(const FixedName& garb, std::int32_t part, float rgba[4]) {
    for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
    IGuiFieldInterface* store = colourStore();
    return store && store->garbPartColour(garb.chars, store->garbColourSet(garb.chars), part, rgba);
}

bool GuiModelViewerServices::setNodeColour(std::int32_t handle, const FixedName& outfit, std::int32_t node,
                                           const float rgba[4]) {
    scene::SceneActor* actor = scene::api::FindActor(handle);
    Varn::Kiva::Engine::Fw::SceneObject::Actor* engine = actor ? actor->getPartEngineActor(0) : nullptr;
    Varn::Kiva::Engine::Fw::SceneObject::ModelObject* model = engine ? engine->GetModelObject() : nullptr;
    Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = model ? model->GetDrawable() : nullptr;
    // The field's conversion: the model in the menu shows what the field would.
    Vector colour;
    if (!api::setDrawableNodeColour(drawable, outfit, node, rgba, &colour)) return false;
    Printer::GetInstance()->Print(3, "ColorCorrect gui model node: %d color(%0.2f, %0.2f, %0.2f)", node,
                                  double(colour.x), double(colour.y), double(colour.z));
    return true;
}

namespace {
// One lighting for every viewer: two shown at once must not save each other's light list,
// which the first to go would leave behind as a dangling list. The first holder makes and
// applies it and the last one's restore frees it, so it never outlives the GUI's heap.
GuiDrawEnv* gSharedDrawEnv = nullptr;
int gLightingHolders = 0;
}  // namespace

GuiModelViewerServices::~GuiModelViewerServices() { GuiModelViewerServices::restoreLighting(); }

// The GUI's light replaces the scene's for every drawable: outside the menus the world stays
// drawn behind the model (its layers are not hidden there, see enterModelLayer), so it would
// take the model's light too; there the scene's lighting stays.
void GuiModelViewerServices::applyLighting() {
    if (!isInMenuContext()) {
        static bool said = false;
        sayAbsent(said, "the GUI lighting outside the menus (the world behind the model is not hidden)");
        return;
    }
    if (holdsLighting_) return;
    holdsLighting_ = true;
    if (gLightingHolders++ > 0) return;
    gSharedDrawEnv = new GuiDrawEnv;
    gSharedDrawEnv->apply();
}

void GuiModelViewerServices::restoreLighting() {
    if (!holdsLighting_) return;
    holdsLighting_ = false;
    if (--gLightingHolders > 0) return;
    delete gSharedDrawEnv;  // restores
    gSharedDrawEnv = nullptr;
}

// The renderer keeps no vector that battles set: nothing to invalidate or restore (said once).
void GuiModelViewerServices::invalidateDrawVector() {
    static bool said = false;
    sayAbsent(said, "the draw context's battle vector");
}

void GuiModelViewerServices::restoreBattleDrawVector() {}

bool GuiModelViewerServices::inBattle() { return effect::getEffectManagerMode() != 0; }

bool GuiModelViewerServices::isInMenuContext() { return gui::isInMenuContext(); }

bool GuiModelViewerServices::isSpecialZone() { return api::isSpecialZone(); }

std::uint32_t GuiModelViewerServices::debugWord0() { return debugOptionWord(0); }

bool GuiModelViewerServices::dumpButtonPressed() {
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad && (pad->pressed & kDumpButton);
}

void GuiModelViewerServices::enterModelLayer(std::int32_t layer) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (gui::isInMenuContext()) {
        manager->setMenuBackgroundLayer(layer);
        return;
    }
    static bool said = false;
    sayAbsent(said, "the draw-layer mask outside the menus");
    manager->setMenuBackgroundLayer(3);
}

void GuiModelViewerServices::leaveModelLayer() {
    if (GuiManager* manager = getGuiManager()) manager->setMenuBackgroundLayer(12);
}

void GuiModelViewerServices::pushScreenEnv() {
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().pushScreenEnvMode(0);
}

void GuiModelViewerServices::popScreenEnv() {
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().popScreenEnvMode();
}

std::int32_t GuiModelViewerServices::createMapIcon() {
    // The scene root stands at the origin.
    Matrix44 world;
    world.setIdentity();
    return api::createNaviMapIconAt(0, 0, world);
}

void GuiModelViewerServices::destroyMapIcon(std::int32_t icon) { api::destroyNaviMapIcon(icon); }

void GuiModelViewerServices::openLoadingScreen(std::int32_t layer) {
    destroyLoadingScreen();
    loading_ = new GuiModelLoadingMsg(layer);
    // Without input: the screen has nothing to answer, and taking the pad would leave the menu
    // that shows the model without it.
    loading_->open(false, false);
}

void GuiModelViewerServices::closeLoadingScreen() {
    if (loading_) loading_->close(false);
}

void GuiModelViewerServices::destroyLoadingScreen() {
    if (!loading_) return;
    if (GuiManager* manager = getGuiManager()) manager->destroyProduct(loading_->getId(), true);
    loading_ = nullptr;
}

void GuiModelViewerServices::updateLoadingScreen() {
    if (loading_ && loading_->stateByte() == GuiProduct::kClosed) destroyLoadingScreen();
}

}  // namespace vireo::gui
