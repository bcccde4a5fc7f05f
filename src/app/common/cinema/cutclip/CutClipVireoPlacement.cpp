/*
 * Moves or places cutscene characters from the bytes of their clip records. The walk finds its
 * actor on enter and starts the move, compares the actor's matrix with the goal on each update,
 * and stops the object on exit. Enter has to come first, because it fills the actor and object
 * numbers that the two later calls read. The jump turns a sheet row into a translation and gives
 * it to the schedule listener, while the root correction is written directly into part 0 of the
 * scene actor's action player.
 */
#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneValue.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <bit>
#include <cstring>

namespace vireo::cinema::clip {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;

// Reads the low 12 bits as two's complement and ignores the rest, so callers can shift without
// masking. 0x7FF stays 2047, 0x800 becomes 2048 - 4096 = -2048 and 0xFFF becomes -1.
float signed12(std::uint32_t bits) {
    const std::int32_t v = static_cast<std::int32_t>(bits & 0xFFFu);
    return static_cast<float>(v >= 0x800 ? v - 0x1000 : v);
}

}  // namespace

// Worked out anew on each call, so the goal follows the scheduler's current origin; without a
// scheduler the offsets count from zero. Origin (10, 0, 5) with offsets (2, 0, -1) gives (12, 0,
// 4).
Math::Vector VireoMoveToPosClip::target(const Sched::ClipParameter& parameter) const {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Math::Vector origin = scheduler ? scheduler->GetOriginPosition() : Math::Vector(0, 0, 0, 1);
    const auto at = [&](std::size_t offset) { return std::bit_cast<float>(Sched::ReadU32(record_ + offset)); };
    return Math::Vector(origin.x + at(Record::kX), origin.y + at(Record::kY), origin.z + at(Record::kZ), 1.0f);
}

void VireoMoveToPosClip::OnEnter(Sched::ClipParameter& parameter) {
    namespace sapi = ::vireo::scene::api;
    ClipBase::OnEnter(parameter);
    SetWaiting(2);  // until the actor arrives
    actor_ = CutCharacterListener::resolveCinemaActor(parameter.GetActor(GetActorIndex()));
    object_ = actor_ == -1 ? -1 : api::GetActorSceneObject(actor_);
    // The waiting state stays 2 here; the next update sees the -1 and clears it.
    if (object_ == -1) return;
    if (record_[Record::kResetMotion]) sapi::PlayActorMotion(object_, 0, 0, 0);
    // Move slot 5: the target with value 0 and factor 1.0.
    sapi::SetupObjectHiMoveToPosition(object_, target(parameter), 0.0f, 1.0f, 0, 0, 0, 0);
    ::vireo::scene::SceneValue16 start{};
    start.words[0] = 1;
    sapi::PostCommand55(object_, 0, 54, start);
    sapi::PostCommand141(object_, Sched::ReadS32(record_ + Record::kGait) == Record::kRun ? 2 : 1);
}

void VireoMoveToPosClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (actor_ == -1 || object_ == -1) {
        SetWaiting(0);
        return;
    }
    Math::Matrix44 matrix;
    // Gives row 3 defined values before the call below is asked to fill the matrix.
    matrix.setIdentity();
    api::GetActorMatrix(actor_, &matrix);
    const Math::Vector goal = target(parameter);
    const float dx = matrix.row[3].x - goal.x, dz = matrix.row[3].z - goal.z;
    // Arrival is judged in the horizontal plane only.
    const float r = Sched::ReadS32(record_ + Record::kGait) == Record::kRun ? 0.8f : 0.4f;
    // Compares squares, so no root is needed. Walking, the limit is 0.16: offsets 0.3 and 0.2 give
    // 0.13 and count as arrived, 0.4 and 0.1 give 0.17 and do not.
    if (dx * dx + dz * dz <= r * r) SetWaiting(0);
}

void VireoMoveToPosClip::OnExit(Sched::ClipParameter& parameter) {
    namespace sapi = ::vireo::scene::api;
    ClipBase::OnExit(parameter);
    if (object_ == -1) return;
    sapi::SetObjectLocked(object_, 1);
    sapi::StopObjectMove(object_);
    // Replaces the 1 or 2 that enter sent with the same command.
    sapi::PostCommand141(object_, 0);
}

// Bits 24-31 of the first word and 12-31 of the second are ignored. Words 0x00FFF064 and
// 0x00000800 give x 100, y -1 and z -2048.
Math::Vector decodeGlobalPosition(std::uint32_t word0, std::uint32_t word1) {
    return Math::Vector(signed12(word0), signed12(word0 >> 12), signed12(word1), 1.0f);
}

void VireoSetGlobalPosClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->find(FixedName::fromText("r_evnt_glbpos")) : nullptr;
    if (!sheet) return;
    auto* holder = GetListenerHolder();
    auto* schedule = holder ? holder->GetScheduleListener() : nullptr;
    if (!holder || !holder->GetBGListener() || !schedule || record_[Record::kMode] != 1) return;
    // One byte longer than the field and zeroed, so a name that fills all 15 bytes still ends
    // where strlen can find it.
    char row[Record::kRowLength + 1] = {};
    std::memcpy(row, record_ + Record::kRow, Record::kRowLength);
    std::uint32_t size = 0;
    const std::uint8_t* data = sheet->body().findRow(FixedName::fromText(row, std::strlen(row)), &size);
    // The position takes two 32-bit words, so a row under 8 bytes is not decoded.
    if (!data || size < 8) return;
    Math::Matrix44 matrix;
    Math::Matrix44::makeTranslation(matrix, decodeGlobalPosition(Sched::ReadU32(data), Sched::ReadU32(data + 4)));
    schedule->SetScheduleOrigin(this, parameter.GetActor(GetActorIndex()), parameter.GetScheduler(), matrix);
}

}  // namespace vireo::cinema::clip

namespace vireo::clip {

void VireoTransCorrectClip::OnEnter(::Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t handle = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    scene::SceneObject* object = handle == -1 ? nullptr : scene::SceneObjectHandle::resolve(handle);
    scene::SceneActor* actor = object ? object->asActor() : nullptr;
    scene::SceneActorActionPlayer* part =
        actor && actor->actionController ? actor->actionController->getPart(0) : nullptr;
    if (!part) return;
    // Or-ed in, so the part's other motion flags are kept.
    part->motionFlags |= cinema::clip::SVireoTransCorrectClip::kCorrectedBit;
    part->rootCorrection = ::Varn::Kiva::Engine::Cut::Scheduler::ReadS32(record_ + cinema::clip::SVireoTransCorrectClip::kValue);
}

}  // namespace vireo::clip
