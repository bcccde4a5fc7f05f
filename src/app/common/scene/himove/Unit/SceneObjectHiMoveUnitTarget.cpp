/*
 * Supplies the fallback behaviour of the argument records and the shared flow of a target unit.
 * prepare builds the storage and starts the solver on it, decide turns the solver's verdict into a
 * call of one of three handlers, and check asks the storage alone. Storage and solver come from
 * virtual getters that answer null in the base, so each step copes with either being absent.
 */
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget";

// The __LINE__ here is the same for each stub that calls this, so the stringized class and method
// name is what tells the reports apart.
std::int32_t notHere(const char* where) {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "ここに処理が来ることはありません。%s", where);
    return 0;
}
}  // namespace

#define VIREO_HIMOVE_RECORD_BASE(Class)                                                        \
    std::int32_t Class::getTargetPosition(Vector*) { return notHere(#Class "::getTargetPosition"); } \
    std::int32_t Class::setTargetPosition(const Vector&) { return notHere(#Class "::setTargetPosition"); } \
    std::int32_t Class::getTargetVector(Vector*) { return notHere(#Class "::getTargetVector"); } \
    std::int32_t Class::setTargetVector(const Vector&) { return notHere(#Class "::setTargetVector"); }

VIREO_HIMOVE_RECORD_BASE(HiMoveTargetInfoBase)
VIREO_HIMOVE_RECORD_BASE(HiMoveTargetUpdateArgInfoBase)
VIREO_HIMOVE_RECORD_BASE(HiMoveTargetInitArgInfoBase)

#undef VIREO_HIMOVE_RECORD_BASE

std::int32_t HiMoveTargetBase::prepare(SceneObject* owner, SceneObjectTargetMove*, HiMoveTargetInitArgInfoBase* args) {
    HiMoveTargetStorageManagerBase* storage = getStorageManager();
    if (!storage) return 0;
    const std::int32_t built = storage->buildStep(owner, args);
    // A 0 leaves the solver unstarted; any other answer, a negative one too, starts it.
    if (built != 0)
        if (HiMoveTargetStorageSolverBase* solver = getSolver()) solver->start(storage);
    return built;
}

std::int32_t HiMoveTargetBase::decide(SceneObject* owner, SceneObjectTargetMove* control,
                                      HiMoveTargetUpdateArgInfoBase* args, HiMoveTargetInfoBase* info,
                                      HiMoveSolverTargetInfoBase* solverInfo) {
    HiMoveTargetStorageManagerBase* storage = getStorageManager();
    if (storage) storage->getState();
    HiMoveTargetStorageSolverBase* solver = getSolver();
    // A solver without storage still runs and is handed null. The base handlers answer 3, so a
    // subclass overrides those whose verdict should lead elsewhere.
    switch (solver ? solver->verdict(owner, control, storage, info, solverInfo) : -1) {
        case 0:
            return onVerdict0(owner, args, info);
        case 1:
            return onVerdict1(owner, args, info);
        case 2:
            return onVerdict2(owner, args, info);
        default:
            return 1;
    }
}

std::int32_t HiMoveTargetBase::check(SceneObject* owner, SceneObjectTargetMove*,
                                     HiMoveTargetStorageCheckArgInfoBase* args) {
    HiMoveTargetStorageManagerBase* storage = getStorageManager();
    return storage ? storage->check(owner, args) : 0;
}

}  // namespace vireo::scene
