/*
 * Looks at the points beside a storage cursor by really moving the cursor, copying the point and
 * moving back, then putting the saved state back last because the moves overwrite it.
 */
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/Parts/SceneObjectHiMovePartsTargetStorageManager";
}

bool HiMoveTargetStorageManagerBase::peekPrev(Vector* out) {
    const std::int32_t saved = state;
    const bool moved = movePrev();
    if (moved) copyCurrent(out);
    moveNext();
    state = saved;
    return moved;
}

bool HiMoveTargetStorageManagerBase::peekNext(Vector* out) {
    const std::int32_t saved = state;
    const bool moved = moveNext();
    if (moved) copyCurrent(out);
    movePrev();
    state = saved;
    return moved;
}

// Takes back only the moves that succeeded. With one point left, the first moveNext succeeds and
// the second fails, so a single movePrev runs, out stays untouched and the answer is false.
bool HiMoveTargetStorageManagerBase::peekAfterNext(Vector* out) {
    const std::int32_t saved = state;
    bool found = false;
    if (moveNext()) {
        if (moveNext()) {
            copyCurrent(out);
            found = true;
            movePrev();
        }
        movePrev();
    }
    state = saved;
    return found;
}

std::int32_t PathSearchStorageBuilderBase::build() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数は呼ばれないはずです。");
    return 0;
}

std::int32_t PathSearchStorageBuilderBase::poll() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数は呼ばれないはずです。");
    return 1;
}

}  // namespace vireo::scene
