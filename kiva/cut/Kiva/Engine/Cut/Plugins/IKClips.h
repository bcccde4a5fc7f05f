// The IK target clip: hands a set of IK targets, and optionally limit vectors per joint, to
// the character listener once. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

void RegistIKClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// What SetIKTargets receives: the target set (as its target record) and the limit array.
struct IKTargetSet {
    const char* first;
    const char* second;
    std::uint32_t words[6];
};
struct IKJointLimit {
    const char* joint;
    ::Varn::Kiva::Engine::Math::Vector vectors[8];  // w 1
};

// Limits byte 16, count n 17, s16 target name indices 20 and 22, six words 24-44, n limit
// entries of 100 bytes from 52 (s16 joint name index, eight f32 triples from 4).
struct IKTargetLimitClipRecord {
    static constexpr std::size_t kRecordLength = 48;
    static constexpr std::size_t kLimitsAt = 52, kLimitSize = 100;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class IKTargetLimitClip : public Sched::BaseClipImpl<IKTargetLimitClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
