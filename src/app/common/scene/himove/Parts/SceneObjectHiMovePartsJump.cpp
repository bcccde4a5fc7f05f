/*
 * Reads an owner's gravity and jump value from its character family and runs its jumps through the
 * scene's move control. The target jump loads both values first, then startJump hands the gravity
 * and target point to the move control under a fresh scene task id. That id is the only record of
 * a running jump: isJumpRunning asks the scene whether it still knows it, and endJump gives it
 * back and restores default gravity.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsJump.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/Parts/SceneObjectHiMovePartsJump";
}

void hiMoveDecodeFamilyJump(std::uint32_t jumpWord, std::uint32_t gravityWord, float* gravity, float* jumpValue) {
    // A zero field selects the default gravity, so a record cannot ask for zero gravity. The jump
    // byte is signed: 0x50 gives 80 * 0.0625 = 5.0, and 0xF0 gives -16 * 0.0625 = -1.0.
    const std::uint32_t g = (gravityWord >> 25) & 0x3F;
    *gravity = g == 0 ? SceneObjectHiMoveJumpBase::kDefaultGravity : static_cast<float>(g);
    *jumpValue = static_cast<float>(static_cast<std::int8_t>((jumpWord >> 9) & 0xFF)) * 0.0625f;
}

std::int32_t hiMoveReadFamilyJump(const FixedName& charaSpec, float* gravity, float* jumpValue) {
    std::uint32_t jumpWord = 0, gravityWord = 0;
    const std::int32_t found = SceneDataSheet::getCharaFamilyJumpWords(charaSpec, &jumpWord, &gravityWord);
    // On failure both outputs keep the caller's values.
    if (found == 0) hiMoveDecodeFamilyJump(jumpWord, gravityWord, gravity, jumpValue);
    return found;
}

void SceneObjectHiMoveJumpBase::resetGravity(SceneObject* owner) {
    if (SceneObjectMoveControl* move = hiMoveMoveControl(owner)) move->setGravity(kDefaultGravity);
}

std::int32_t SceneObjectHiMoveJumpBase::startJump(SceneObject*, const Varn::Kiva::Engine::Math::Vector&, float, float,
                                                  std::int32_t) {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数は呼ばれないはずです。");
    return -1;
}

bool SceneObjectHiMoveJumpBase::isJumpRunning() const {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数は呼ばれないはずです。");
    return true;
}

void SceneObjectHiMoveJumpBase::endJump(SceneObject* owner) {
    resetGravity(owner);
}

std::int32_t SceneObjectHiMoveJumpBase::reservedJumpQuery() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "この関数は呼ばれないはずです。");
    return 0;
}

SceneObjectHiMoveTargetJump::~SceneObjectHiMoveTargetJump() {
    // No owner is at hand here, so only the task id is returned; gravity is restored by endJump
    // alone.
    if (jumpHandle != 0)
        if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(jumpHandle);
}

void SceneObjectHiMoveTargetJump::loadJumpParams(SceneObject* owner) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor) return;
    const std::int32_t found = hiMoveReadFamilyJump(actor->charaSpecName, &gravity, &jumpValue);
    if (found == 0) return;
    if (found == 1)
        reportDebugError(nullptr, kFile, __LINE__, kRoleCharaData, "名前%.16sからキャラスペック検索に失敗しました。",
                         actor->charaSpecName.chars);
    else
        reportDebugError(nullptr, kFile, __LINE__, kRoleCharaData, "名前%.16sからファミリーシート検索に失敗しました。",
                         actor->charaSpecName.chars);
    jumpValue = 5.0f;
}

std::int32_t SceneObjectHiMoveTargetJump::startJump(SceneObject* owner, const Varn::Kiva::Engine::Math::Vector& target,
                                                    float a, float jumpScale, std::int32_t) {
    Scene* scene = Scene::getInstance();
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (!scene || !move) return -1;
    // The old id must go back before the handle is overwritten, or nothing could release it later.
    if (isJumpRunning()) scene->releaseTaskId(jumpHandle);
    jumpHandle = scene->nextTaskId();
    move->setGravity(getGravity());
    move->setJumpToPoint(target, a * jumpScale, jumpHandle);
    return -1;
}

bool SceneObjectHiMoveTargetJump::isJumpRunning() const {
    Scene* scene = Scene::getInstance();
    return jumpHandle != 0 && scene && scene->isKnownTaskId(jumpHandle);
}

void SceneObjectHiMoveTargetJump::endJump(SceneObject* owner) {
    if (jumpHandle != 0)
        if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(jumpHandle);
    // Cleared so that the destructor or a second endJump does not release the same id again.
    jumpHandle = 0;
    resetGravity(owner);
}

}  // namespace vireo::scene
