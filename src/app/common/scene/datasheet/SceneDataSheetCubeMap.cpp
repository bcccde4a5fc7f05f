// The cube-map box parameters: which cube-map box holds the camera and the player, the fade
// from the previous box, and the textures handed to the world's cube-map table.
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;
using Layout::VireoLayoutInstanceObject;

namespace {
// Keeps a current and a previous box for two parameters, one led by the camera and one by the
// player or, under two scene flags, by the camera as well. A position update asks the controller
// for the box, starts or reverses the fade when it changed, and hands the box's textures to the
// world through a hook. The environment fills slots 0 to 3 and the character slots 4 to 7. Box
// index 0 means no box.
constexpr std::int32_t kWorldCubeMapSlots = 8;
constexpr std::int32_t kBoxTextures = 4;
constexpr std::int32_t kZeroPositionBgNumber = 930;
constexpr std::int32_t kSceneFlagCameraA = 5, kSceneFlagCameraB = 6;

void setWorldSlot(std::int32_t slot, const void* texture) {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.setCubeMapTexture != nullptr) {
        hooks.setCubeMapTexture(slot, texture);
        return;
    }
    static std::atomic<bool> said{false};
    // The atomic exchange lets one caller print the message, even when several threads arrive
    // together.
    if (!said.exchange(true))
        debugPrintf("[SceneDataSheet] no world cube-map table: cube maps are not handed on\n");
}

VireoLayoutInstanceObject* boxInstance(const CubeMapBoxCollisionController& controller, std::int32_t index) {
    if (index == 0) return nullptr;
    const CubeMapBoxCollisionInfo* info = controller.cubeInfo(index);
    return info != nullptr ? info->instance : nullptr;
}

void applyTextures(VireoLayoutInstanceObject* box, std::int32_t firstSlot) {
    if (box == nullptr) return;
    // A null texture is skipped, so its slot keeps what it held before.
    for (std::int32_t i = 0; i < kBoxTextures; ++i)
        if (box->cubeMapTextures[i] != nullptr) setWorldSlot(firstSlot + i, box->cubeMapTextures[i]);
}
}  // namespace

void SceneDataSheet::CubeMapBoxParam::reset() {
    FixedName::clear(cubeMapName);
    boxIndex = prevBoxIndex = 0;
    fadeTime = fadeElapsed = 0.0f;
}

void SceneDataSheet::CubeMapBoxParam::update(std::int32_t dt) {
    if (prevBoxIndex != 0 && fadeTime > fadeElapsed) {
        // dt counts 300000 ticks to the second: 5000 ticks add 1/60 s. A step may overshoot
        // fadeTime; the next update trims it and drops the previous box.
        fadeElapsed += float(dt) / 300000.0f;
    } else {
        fadeElapsed = fadeTime;
        prevBoxIndex = 0;
    }
}

void SceneDataSheet::CubeMapBoxParam::setBoxFromPosition(const float position[4],
                                                         const CubeMapBoxCollisionController& controller) {
    const std::int32_t index =
        controller.findBox(boxIndex, Math::Vector(position[0], position[1], position[2], position[3]));
    const VireoLayoutInstanceObject* box = boxInstance(controller, index);
    if (index != boxIndex) {
        const float newFade = box != nullptr ? box->cubeMapFade : 0.0f;
        if (fadeTime > fadeElapsed && index == prevBoxIndex) {
            // Going back: the way already faded is the way left to fade back.
            const float share = fadeTime <= 0.0f ? 1.0f : fadeElapsed / fadeTime;
            // With 0.5 s of a 2 s fade done, share is 0.25. If the box returned to fades in 4 s,
            // elapsed starts at 3 s and leaves 1 s, the same quarter.
            fadeElapsed = (1.0f - share) * newFade;
        } else {
            fadeElapsed = 0.0f;
        }
        fadeTime = newFade;
        // Must come before boxIndex takes the new index, or the box being left would be lost.
        prevBoxIndex = boxIndex;
    }
    boxIndex = index;
    refresh(controller);
    setProgress(getProgress());
}

void SceneDataSheet::CubeMapBoxParam::refresh(const CubeMapBoxCollisionController& controller) {
    VireoLayoutInstanceObject* box = boxInstance(controller, boxIndex);
    VireoLayoutInstanceObject* prev = boxInstance(controller, prevBoxIndex);
    // Cleared first, so that standing outside the boxes leaves an empty name. The world slots are
    // not cleared on that path.
    FixedName::clear(cubeMapName);
    if (boxIndex == 0 || box == nullptr) return;
    cubeMapName = box->cubeMapName;
    apply(box, prev);
}

void SceneDataSheet::CubeMapBoxParamEnv::apply(VireoLayoutInstanceObject* box, VireoLayoutInstanceObject*) {
    applyTextures(box, 0);
}

void SceneDataSheet::CubeMapBoxParamChr::apply(VireoLayoutInstanceObject* box, VireoLayoutInstanceObject*) {
    applyTextures(box, kBoxTextures);
}

void SceneDataSheet::applyCubeMaps() {
    // Slots are emptied before the refresh because applying a box skips its null textures, and
    // having no box applies nothing; old textures would otherwise remain.
    for (std::int32_t slot = 0; slot < kWorldCubeMapSlots; ++slot) setWorldSlot(slot, nullptr);
    if (!cubeMapController) return;
    cubeMapEnv.refresh(*cubeMapController);
    cubeMapChr.refresh(*cubeMapController);
}

void SceneDataSheet::updateCubeMaps(const float cameraPosition[4]) {
    if (!cubeMapController) return;
    cubeMapEnv.setBoxFromPosition(cameraPosition, *cubeMapController);
    const MapServiceHooks& hooks = mapServiceHooks();
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool have = hooks.playerSkNode != nullptr && hooks.playerSkNode(position);
    // Either flag replaces the player's position with the camera's, even when the player's was
    // available.
    if (hooks.testSceneFlag != nullptr &&
        (hooks.testSceneFlag(kSceneFlagCameraA) || hooks.testSceneFlag(kSceneFlagCameraB))) {
        for (int i = 0; i < 4; ++i) position[i] = cameraPosition[i];
        have = true;
    }
    const std::int32_t bgNumber = hooks.currentBgNumber != nullptr ? hooks.currentBgNumber() : -1;
    // Without a position the character box stays as it was, except on background 930, where the
    // update goes ahead with position as it stands, initially the origin.
    if (have || bgNumber == kZeroPositionBgNumber)
        cubeMapChr.setBoxFromPosition(position, *cubeMapController);
}

}  // namespace vireo::scene
