#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget";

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

}  // namespace vireo::scene
