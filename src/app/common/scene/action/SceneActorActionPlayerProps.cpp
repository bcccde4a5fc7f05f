// The action player's prop clips and the mesh groups they show and hide.
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/SceneActorActionPlayerProps";
constexpr std::uint32_t kRoleActor = 21;
constexpr std::uint32_t bit(int n) { return 1u << n; }
constexpr std::uint32_t kMeshApplyPending = bit(25);

::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawableOf(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetDrawable() : nullptr;
}
}  // namespace

// Pushes the stored mask to the drawable whole, not as a change. With no actor, model or drawable,
// bit 25 of behaviour_ is set instead, marking a mask that has not reached a drawable. The next
// call that finds one clears it.
void SceneActorActionPlayer::applyMeshGroups() {
    if (auto* drawable = drawableOf(engineActor_)) {
        drawable->SetMeshGroupVisibility(static_cast<std::uint32_t>(meshGroupMaskB_));
        behaviour_ &= ~kMeshApplyPending;
        return;
    }
    behaviour_ |= kMeshApplyPending;
}

// The drawable's current visibility is read back first, so the change builds on what is shown now
// and not on an older stored mask. With visibility 0x5 and bits 0x2 the new mask is 0x7. Without a
// drawable the change gathers in meshGroupMaskB_, and applyMeshGroups marks it pending.
void SceneActorActionPlayer::showMeshGroups(std::uint32_t bits) {
    if (auto* drawable = drawableOf(engineActor_))
        meshGroupMaskB_ = static_cast<std::int32_t>(drawable->GetMeshGroupVisibility());
    meshGroupMaskB_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(meshGroupMaskB_) | bits);
    applyMeshGroups();
}

void SceneActorActionPlayer::hideMeshGroups(std::uint32_t bits) {
    if (auto* drawable = drawableOf(engineActor_))
        meshGroupMaskB_ = static_cast<std::int32_t>(drawable->GetMeshGroupVisibility());
    meshGroupMaskB_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(meshGroupMaskB_) & ~bits);
    applyMeshGroups();
}

// Only some categories look at active: 3, 17, 18, 31, 32, 34 and 35 act whatever it says, so a
// caller must not expect an inactive clip to do nothing. An unknown category is ignored, and the
// result is 0 in every case.
std::int32_t SceneActorActionPlayer::onPropClip(std::int32_t category, const ActionPropOperands& clip, bool active) {
    // Bit operands come from the action's data: a shift of 32 or more means nothing.
    auto operandBit = [&](std::uint32_t& out) {
        // Number 5 gives 0x20. Number 32 or -1 is logged and returns false, and the caller then
        // skips its mesh group call, leaving the masks as they were.
        if (clip.number >= 0 && clip.number < 32) {
            out = bit(clip.number);
            return true;
        }
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleActor, "prop clip category %d: bit %d ignored <%s>",
                         category, clip.number, clip.name.c_str());
        return false;
    };
    std::uint32_t bits = 0;
    switch (category) {
    case 3:
        behaviour_ |= bit(20);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        // 6 and 8 on, 7 and 9 off; 8 and 9 also by the partner's name.
        if (active && overlap_) overlap_->setShapesActiveByName(clip.name.c_str(), category == 6 || category == 8,
                                                                category >= 8);
        break;
    case 17:
        if (operandBit(bits)) showMeshGroups(bits);
        break;
    case 18:
        if (operandBit(bits)) hideMeshGroups(bits);
        break;
    case 31:
        stateWord_ |= bit(1);
        break;
    case 32:
        stateWord_ &= ~bit(1);
        break;
    case 34:
        if (operandBit(bits)) setMeshGroupBits(bits);
        break;
    case 35:
        if (operandBit(bits)) clearMeshGroupBits(bits);
        break;
    case 36:
        if (active) api::PostCommand(layoutHandle_, 269, "PostCommand269", static_cast<std::int32_t>(clip.value));
        break;
    case 37:
        if (active) api::PostCommand(layoutHandle_, 270, "PostCommand270");
        break;
    case 38:
        // Two different words are read here: the second flag is bit 8 of behaviour_, the last one
        // bit 8 of state_. Category 39 takes both its first flags from bit 7 of behaviour_ and
        // passes false as the third.
        if (active) setRootMotion(true, (behaviour_ & bit(8)) != 0, true, (state_ & bit(8)) != 0);
        break;
    case 39:
        if (active) {
            const bool on = (behaviour_ & bit(7)) != 0;
            setRootMotion(on, on, false, (state_ & bit(8)) != 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace vireo::scene
