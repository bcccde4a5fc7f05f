/*
 * Turns a unit's shake values into camera modifier entries and a pad vibration request. Construct
 * resolves the values and takes a modifier slot, calc rewrites that slot's entry for the screens
 * with a camera, and destruct zeroes the entries and gives the slot back. The free functions
 * before the slots hold the decisions (switch, attenuation, stage test) and use no engine context.
 * Slot and entry access runs under the context lock, and the switch is an atomic shared by all
 * shake controls.
 */
#include "CameraShake.h"

#include "../Utility.h"
#include "../../../EffectApi.h"
#include "../../../object/EffectStageHeight.h"

#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::CameraShake {

namespace {
std::atomic<bool> gEnabled{true};
}  // namespace

void setCameraShakeEnabled(bool enabled) { gEnabled.store(enabled); }
bool cameraShakeEnabled() { return gEnabled.load(); }

// Strength is read from the x of its value. With a shake of (2, 0, 4) and attenuation 0.5 the
// request is (1, 0, 2); its w stays 0 because strength travels separately.
ShakeRequest shakeRequest(std::uint8_t kind, const Vector* shake, const Vector* strength, float attenuation) {
    ShakeRequest out;
    if (kind != kShakeKind || !gEnabled.load()) return out;
    if (shake) out.shake = Vector(shake->x * attenuation, shake->y * attenuation, shake->z * attenuation, 0.0f);
    if (strength) out.strength = strength->x * attenuation;
    return out;
}

bool belowStage(float shakenCameraHeight, float stageHeight) { return shakenCameraHeight < stageHeight + kStageClearance; }

void raisePadVibration(vireo::io::PadVibration* pad, const ShakeRequest& request) {
    if (!pad) return;
    const float shake[4] = {request.shake.x, request.shake.y, request.shake.z, request.strength};
    pad->raiseShake(shake);
}

float shakeAttenuation(const Vector*, const ShakeValues&) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("camera shake: distance attenuation absent, shakes are not attenuated\n");
    return 1.0f;
}

// Manager mode 0 skips the stage test. Otherwise a shake that fails it is dropped whole, strength
// included, so neither camera nor pad reacts.
ShakeRequest entryRequest(const ShakeRequest& request, const Matrix44& baseView, std::int32_t managerMode,
                          float stageHeight) {
    if (managerMode == 0 || !gEnabled.load()) return request;
    Matrix44 shaken = baseView;
    // The shake is added to the view's translation, on a copy. A view matrix does not hold the
    // camera's position directly, so the height is taken from the inverse.
    shaken.row[3] = Vector(shaken.row[3].x + request.shake.x, shaken.row[3].y + request.shake.y,
                           shaken.row[3].z + request.shake.z, shaken.row[3].w);
    Matrix44 camera;
    shaken.inverseRigid(camera);
    if (belowStage(camera.row[3].y, stageHeight)) return ShakeRequest{};
    return request;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
using Varn::Kiva::Engine::Vfx::Kax::Draw::ScreenManager;

ScreenManager* screensOf(const void* work) {
    auto* context = S::GetContext_Static(work);
    return context ? context->GetScreenManager() : nullptr;
}

// Without a stage the height counts as 0, so the test still applies around that level.
float stageHeight() {
    EffectStageHeight* stage = getEffectStageHeight();
    return stage ? stage->getHeight() : 0.0f;
}

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<ShakeWork*>(work);
    // Set before anything can fail, so destruct after a failed construct finds no slot and returns
    // at once.
    w->slot = kNoShakeSlot;
    w->cleared8 = 0;
    w->cleared16 = 0;
    w->values = ShakeValues{};
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    // The size is checked before the block is read, and a null description covers both a short
    // block and an offset outside the data.
    const std::uint8_t* description =
        block && size >= kShakeParameterSize ? controlDataAt(work, D::ReadU32(block), kShakeDescriptionSize) : nullptr;
    if (!description) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    w->values.kind = block[kShakeKindAt];
    w->values.shake = resolveValue(work, D::ReadU32(description));
    w->values.secondary = resolveValue(work, D::ReadU32(description + 4));
    w->values.strength = resolveValue(work, D::ReadU32(description + 8));
    w->values.perCamera = resolveValue(work, D::ReadU32(description + 12));
    w->values.flags = D::ReadU32(description + kShakeFlagsAt);
    S::LockContext_Static(work);
    if (ScreenManager* screens = screensOf(work)) w->slot = screens->AllocModifierSlot();
    S::UnlockContext_Static(work);
    // Running out of slots is no failure: the unit lives on, and calc and destruct return early on
    // the empty slot.
    if (w->slot == kNoShakeSlot) debugPrintf("camera shake: no camera modifier slot left\n");
    return true;
}

void destructSlot(void* work) {
    auto* w = static_cast<ShakeWork*>(work);
    if (w->slot == kNoShakeSlot) return;
    S::LockContext_Static(work);
    if (ScreenManager* screens = screensOf(work)) {
        // The entries are zeroed before the slot is freed; otherwise the last offset and roll
        // would stay behind in them for whoever takes the slot next.
        for (std::int32_t i = 0; i < screens->GetScreenCount(); ++i)
            if (auto* entry = screens->GetModifier(w->slot, i)) entry->offset = Vector(0, 0, 0, 0), entry->roll = 0.0f;
        screens->FreeModifierSlot(w->slot);
    }
    S::UnlockContext_Static(work);
    w->slot = kNoShakeSlot;
}

bool calcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<ShakeWork*>(work);
    // A step of 0 leaves the entries as the last calc wrote them, so a paused shake holds its
    // offset.
    if (w->slot == kNoShakeSlot || step == 0 || w->values.kind != kShakeKind) return true;
    const float attenuation = shakeAttenuation(static_cast<const Vector*>(w->links[0]), w->values);
    const ShakeRequest request = shakeRequest(w->values.kind, w->values.shake, w->values.strength, attenuation);
    const std::int32_t mode = getEffectManagerMode();
    const float stage = stageHeight();
    vireo::io::Hid* hid = vireo::io::getHid();
    S::LockContext_Static(work);
    if (ScreenManager* screens = screensOf(work)) {
        for (std::int32_t i = 0; i < screens->GetScreenCount(); ++i) {
            auto* entry = screens->GetModifier(w->slot, i);
            auto* item = screens->GetScreenItemAt(i);
            auto* camera = item ? item->GetBaseCamera(0) : nullptr;
            if (!entry || !camera) continue;
            // Tested per screen against that screen's own base view, so one screen can drop the
            // shake while another keeps it. Using the view before modifiers keeps earlier shakes
            // from adding up.
            const ShakeRequest shaken = entryRequest(request, *camera->GetBaseViewMatrix(), mode, stage);
            entry->offset = Vector(shaken.shake.x, shaken.shake.y, shaken.shake.z, shaken.strength);
            // Called once per screen; because the pad keeps a maximum, several screens do not add
            // up to a stronger vibration.
            raisePadVibration(hid ? hid->vibrations[0] : nullptr, shaken);
            // The roll is neither attenuated nor subject to the stage test, so it is set even when
            // the offset was dropped.
            if (w->values.flags && gEnabled.load()) entry->roll = w->values.perCamera ? w->values.perCamera->x : 0.0f;
        }
    }
    S::UnlockContext_Static(work);
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(ShakeWork);
    module.parameterTableOffset = offsetof(ShakeWork, links);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(ShakeWork, links);
    // The one static link is links[0], which calc passes on as the position for the attenuation.
    module.staticLinkCount = 1;
    module.expressionLinkOffset = sizeof(ShakeWork);
    module.expressionLinkCount = 0;
    module.flags = 0x413;
    setControlSignature(module, 1, 0, kShakeParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::CameraShake
