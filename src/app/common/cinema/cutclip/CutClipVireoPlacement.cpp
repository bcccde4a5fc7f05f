#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>

#include <app/common/ds/Datasheet.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace vireo::cinema::clip {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;

float signed12(std::uint32_t bits) {
    const std::int32_t v = static_cast<std::int32_t>(bits & 0xFFFu);
    return static_cast<float>(v >= 0x800 ? v - 0x1000 : v);
}

}  // namespace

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
    char row[Record::kRowLength + 1] = {};
    std::memcpy(row, record_ + Record::kRow, Record::kRowLength);
    std::uint32_t size = 0;
    const std::uint8_t* data = sheet->body().findRow(FixedName::fromText(row, std::strlen(row)), &size);
    if (!data || size < 8) return;
    Math::Matrix44 matrix;
    Math::Matrix44::makeTranslation(matrix, decodeGlobalPosition(Sched::ReadU32(data), Sched::ReadU32(data + 4)));
    schedule->SetScheduleOrigin(this, parameter.GetActor(GetActorIndex()), parameter.GetScheduler(), matrix);
}

}  // namespace vireo::cinema::clip
