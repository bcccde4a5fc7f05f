// The data sheet's one-line operations for scripts and the field.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetEncount.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/sound/SoundLayoutController.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::scene {
// The exchange returns the flag's former value, so when several threads report the same lack at
// once, exactly one of them prints. Each flag stays set for the rest of the run.
void detail::sayDataSheetOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true)) debugPrintf("[SceneDataSheet] %s\n", text);
}

namespace {
using detail::sayDataSheetOnce;
std::atomic<bool> gSaidProbe{false}, gSaidSound{false}, gSaidActivator{false};
}  // namespace

// The scene:: qualifier is needed: inside this method the plain name finds the method itself, not
// the namespace function that fills the tables. The missing activator is only logged, and the hook
// is set either way.
void SceneDataSheet::loadNpcTables() {
    scene::loadNpcTables(*npcTables, npcTableSheets());
    if (sheetCommandTarget() == nullptr)
        sayDataSheetOnce(gSaidActivator, "no field object activator: the activation records keep none");
    missionNpcHook = &DespairNpcHook::instance();
}

void SceneDataSheet::startNormalActivation(const FixedName& name) {
    normalActivation.names[0] = name;
    normalActivation.counter = 0xfffffff;
    // Without a shape source the dummy folder keeps the shape it already had.
    if (normalActivation.shapeSource != nullptr) normalActivation.shapeSource->shape(normalActivation.dummyFolder.shape);
    normalActivation.started = true;
}

// Vectors 0 and 2 of the source land side by side in area[0] and area[1]; vector 1 is not read. A
// null source leaves the former area in place.
void SceneDataSheet::captureNormalArea(ISceneEncountAreaSource* source) {
    if (source == nullptr) return;
    source->vector(0, normalActivation.area[0]);
    source->vector(2, normalActivation.area[1]);
}

void SceneDataSheet::setProbeVector(const float vector[4]) {
    // The parameter is really a pointer, so the size has to come from the member. The values are
    // copied and wait here until applyProbeVectors hands them on.
    std::memcpy(probeVector, vector, sizeof probeVector);
}

// Every path returns the caller's own matrix unchanged, so the call can stand inside a larger
// expression. Its only effect is to pass the stored probe vector and the matrix's last row, the
// translation, to the map hook.
const Varn::Kiva::Engine::Math::Matrix44& SceneDataSheet::applyProbeVectors(
    const Varn::Kiva::Engine::Math::Matrix44& matrix) {
    if (!isMapLoaded()) return matrix;
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.setLayoutProbeVectors == nullptr) {
        sayDataSheetOnce(gSaidProbe, "no layout probe: its vectors are not set");
        return matrix;
    }
    const float translation[4] = {matrix.row[3].x, matrix.row[3].y, matrix.row[3].z, matrix.row[3].w};
    hooks.setLayoutProbeVectors(probeVector, translation);
    return matrix;
}

namespace {
// The placed instances effect actors stand for.
constexpr std::int32_t kVfxInstanceCategory = 5;
}  // namespace

// Nothing is created here: the name leads to a placed instance, its owner handle to an actor the
// scene already has. A missing sheet, instance, handle or scene all end in null. The log flag is
// shared by all names, so only the first miss is printed.
Varn::Kiva::Engine::Fw::SceneObject::Actor* SceneDataSheet::createVfxActor(const FixedName& name) {
    static std::atomic<bool> said{false};
    const SceneDataSheet* sheet = getCurrentDataSheet();
    const Layout::VireoLayoutInstanceObject* instance =
        sheet != nullptr ? sheet->findInstance(kVfxInstanceCategory, name.c_str()) : nullptr;
    const Scene* scene = Scene::getInstance();
    SceneKivaActor* actor =
        instance != nullptr && instance->ownerHandle != -1 && scene != nullptr ? scene->getKivaActor(instance->ownerHandle)
                                                                               : nullptr;
    if (actor == nullptr && !said.exchange(true))
        debugPrintf("[SceneDataSheet] no engine actor on <%.15s>: nothing is attached\n", name.chars);
    return actor;
}

bool SceneDataSheet::setSoundLayoutScene(std::int32_t number) {
    sound::SoundLayoutController* controller = sound::getSoundLayoutController();
    if (controller == nullptr) {
        sayDataSheetOnce(gSaidSound, "no sound layout controller: the scene's sound layout is not applied");
        return false;
    }
    // Number 42 gives "s00042". The longest 32-bit value, with its sign, takes 12 characters and
    // the terminator, so 16 bytes always hold the key.
    char key[16];
    std::snprintf(key, sizeof key, "s%05d", number);
    controller->applyLayout(key);
    return true;
}

float AutoActivateInfo::getPopSeconds() const {
    constexpr float kNotNow = 100.0f;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    // Without a current sheet the mask is 0, so no state bit blocks the meeting; the encounter bit
    // and the state limit still apply.
    const std::uint32_t mask = sheet != nullptr ? sheet->sharedStateMask() : 0;
    const std::uint32_t player = sceneEncountField().playerStateFlags();
    if ((player & mask) != 0 || (player & SceneDataSheet::kPlayerEncountBit) == 0 || state > 4) return kNotNow;
    // The timer runs at 300000 ticks a second: 450000 ticks give 1.5. Dividing as double keeps
    // long 64-bit times exact until the final rounding to float.
    return float(double(timer) / 300000.0);
}

}  // namespace vireo::scene
