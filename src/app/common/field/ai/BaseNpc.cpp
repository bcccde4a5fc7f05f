// The base NPC's spec binding, can-activate test and field-object binding.
#include <app/common/field/ai/BaseNpc.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field::ai {

namespace {
constexpr std::uint32_t kDataCode = 19;
}

// The name is kept even when the lookup fails. Without a spec sheet nothing is looked up and
// kHasSpec is still set, so that flag alone does not prove that specRecord is non-null.
void BaseNpc::setSpec(IMissionNpcWorld& world, const FixedName& name) {
    specName = name;
    if (world.hasSpecSheet()) {
        // A name starting with 'e' is only reported; the binding goes on with it.
        if (name.c_str()[0] == 'e')
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode,
                             "★★★e***のスペック名はFaObjに使ってはダメです★★★[%s]", name.c_str());
        specRecord = world.findCharaSpec(name);
        if (specRecord == nullptr) {
            flags &= ~kHasSpec;
            // Clearing the parts keeps pointers of the previously bound spec from outliving it.
            for (const std::uint8_t*& p : parts) p = nullptr;
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "Specがないです[%s]", name.c_str());
            return;
        }
        for (std::int32_t k = 0; k < kParts; ++k) parts[k] = world.findSpecPart(specRecord, k);
    }
    flags &= ~(kModeA | kModeB);
    flags |= kHasSpec;
    if (world.randomBelow(2) != 0)
        flags |= kAltSearch;
    else
        flags &= ~kAltSearch;
}

bool BaseNpc::canActivate(const MissionNpcManager& manager, IMissionNpcWorld& world) const {
    const bool shown = (flags & kShown) != 0;
    if (!manager.mobMayActivate(shown)) return false;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    if (shown) {
        if (world.isWorldClockHeld()) return false;
        // Being out of view does not matter when the world always shows its actors or kModeA is
        // set.
        if (!world.isActorInView(handle) && !world.isAlwaysShown() && (flags & kModeA) == 0) return false;
    }
    if (world.actorActionState(handle) == kActionStateBusy) return false;
    return (flags & kHasSpec) != 0;
}

std::int32_t BaseNpc::activate(IMissionNpcWorld& world, std::uint32_t kind, std::int32_t index) {
    fieldObject = world.findFieldObjectSlot(objectName());
    // Kind 1 with index 5 gives 0x10005. The index must stay within 0 to 0xFFFF, or its bits run
    // into the kind.
    if (fieldObject >= 0) world.setFieldObjectState(fieldObject, std::int32_t((kind << 16) | std::uint32_t(index)));
    // Flipped even when no slot was found, so successive activations alternate.
    flags ^= kAltSearch;
    return world.registerActivation(objectName());
}

void BaseNpc::init(std::int32_t index) {
    // Index 5 gives 0x5000. Only seven bits are kept, so 130 would be stored as 2.
    flags = (std::uint32_t(index) & kIndexMask) << kIndexShift;
    fieldObject = -1;
    specRecord = nullptr;
    for (const std::uint8_t*& p : parts) p = nullptr;
    specName = point = FixedName{};
    matrix.setIdentity();
    motionTime = 0.0f;
    for (std::uint32_t& k : pathKey) k = 0;
    motionTask = activationTask = scriptTaskId = -1;
    // The instance name is not reset by this method and must be set before it, since the script
    // name is built from it.
    scriptName = formName("mn_%s", objectName().c_str());
}

std::int32_t BaseNpc::start(IMissionNpcWorld& world) {
    // Clearing bits 1 and 2 and setting bit 0 gives step state 1 whatever it was before; the other
    // flags stay.
    flags = (flags & ~6u) | 1u;
    scriptTaskId = world.issueScriptTask();
    world.setObjectCharaSpec(objectName(), specName);
    world.refreshFieldObject(objectName());
    return scriptTaskId;
}

void BaseNpc::endStart(IMissionNpcWorld& world) {
    if (scriptTaskId >= 0) world.endScriptTask(scriptTaskId);
    // Forgetting the id makes a second call, such as the one from deactivate, do nothing.
    scriptTaskId = -1;
}

std::int32_t BaseNpc::sceneHandle(IMissionNpcWorld& world) const {
    return fieldObject >= 0 ? world.sceneHandleOf(fieldObject) : -1;
}

void BaseNpc::deactivate(IMissionNpcWorld& world) {
    if (fieldObject >= 0) world.setFieldObjectState(fieldObject, -1);
    endStart(world);
    flags &= ~kShown;
    fieldObject = -1;
    if ((flags & kTimedMotion) != 0 && motionTask >= 0) world.endScriptTask(motionTask);
    if ((flags & kTimedMotion) != 0) motionTask = -1;
    flags &= ~kTimedMotion;
    // The pool index survives the flag changes above, so it can still be read here; index 5 is
    // reported as 0x10005.
    world.notifyNpcLeft(std::int32_t(0x10000u | ((flags >> kIndexShift) & kIndexMask)));
}

void BaseNpc::watchTimedMotion(IMissionNpcWorld& world, bool frozen) {
    if ((flags & kTimedMotion) == 0 || !world.isScriptTaskValid(motionTask)) return;
    const std::int32_t handle = world.sceneHandleOf(fieldObject);
    const float time = world.actorMotionTime(handle);
    // motionTime holds the time seen on the previous call. If it was 1.5 and the motion now reads
    // 0.2, nothing is posted, but 0.2 is stored and a following 0.3 posts again.
    if (time >= motionTime) world.postMotionCommand(handle);
    motionTime = time;
    if (frozen || world.isWorldClockHeld() || time <= 0.0f || !world.isActorInView(handle)) {
        world.endScriptTask(motionTask);
        motionTask = -1;
        flags &= ~kTimedMotion;
    }
}

}  // namespace vireo::field::ai
