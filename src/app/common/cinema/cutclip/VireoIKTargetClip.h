// The game's IK target clip: the engine's record and parse, with the target handed to the
// character's state machine as a request entry on its cinema actor's scene object instead of
// the engine's physics call. The request stays linked until the clip is released. Record
// layout in CutClipFormat.txt. Scheduler thread; the entry list is the scene's, locked there.
#pragma once
#include <app/common/scene/actor/ActorMotionComponent.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>

#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// The state machine's IK request: kind 6, the target mode (0 a point, 1 another actor, 2 an
// attach point of another actor), the parse's two values (weight, IK object), the target
// (-1 for a point) and its node (-1 unless mode 2), the point in world space for mode 0 or the
// offset from the target otherwise. The list entry comes first, so the consumer gets the
// request back from the entry it finds.
struct IKTargetRequest {
    static constexpr std::int16_t kKind = 6;
    scene::ActorFsmEntry entry;
    std::int16_t kind = kKind;
    std::uint8_t mode = 0;
    float weight = 0.0f;
    std::int32_t target = -1;
    std::int32_t ikObject = -1;
    std::int32_t node = -1;
    ::Varn::Kiva::Engine::Math::Vector position{};
};

class VireoIKTargetClip : public ::Varn::Kiva::Engine::Cut::Plugins::IKTargetClip {
public:
    // The attach-point table ends at 206; a parse naming a point past it has no name to find.
    static constexpr std::int32_t kLastAttachPoint = 206;

    using IKTargetClip::IKTargetClip;
    ~VireoIKTargetClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

    // The linked request (null before a successful enter and after release).
    const IKTargetRequest* request() const { return linked_ ? &request_ : nullptr; }

private:
    void unlink();

    IKTargetRequest request_{};
    std::int32_t cinemaActor_ = -1;
    bool linked_ = false;
};

}  // namespace vireo::cinema::cutclip
