/*
 * Walks a list of clip indices in the record on enter and passes the effect of each running effect
 * clip to the effect listener. Targets that are not running are logged one by one, and the loop
 * goes on to the next.
 */
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>

#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::cinema::cutclip {

namespace {
constexpr const char* kSource = "src/app/common/cinema/cutclip/CutClipVireoEffectTurnOff";
constexpr int kMissingTargetLine = 118;
}  // namespace

void VireoEffectTurnOffClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Plugins::IClipListenerHolder* holder = GetListenerHolder();
    Plugins::ICutEffectListener* listener = holder ? holder->GetEffectListener() : nullptr;
    const std::int16_t count = Sched::ReadS16(record_ + 16);
    // Without a listener the list is not even walked, so missing targets are not reported either.
    if (!listener || count < 1) return;
    for (std::int16_t k = 0; k < count; ++k) {
        // The indices are 16-bit values from byte 20 on, so the fourth (k = 3) is read at byte 26.
        const std::int16_t index = Sched::ReadS16(record_ + 20 + 2 * k);
        // GetClip answers null for an index outside the schedule's clips.
        Sched::ClipBase* target = parameter.GetClip(index);
        if (target && target->GetState() == 2 && !target->IsForceEnd()) {
            // The limit of 15 reaches past the 10 letters and the terminator, so the match is
            // exact and a longer name with the same start fails. A running clip of another class
            // is passed over without a report.
            if (std::strncmp(target->GetType().Name(), "EffectClip", 15) != 0) continue;
            auto* effect = dynamic_cast<Plugins::EffectClip*>(target);
            if (effect && effect->GetEffect()) listener->ShowEffect(this, actor, effect->GetEffect());
            continue;
        }
        char line[1024];
        std::snprintf(line, sizeof line, "[ERROR][%s:%d] EffectTurnOffの対象となるクリップ(index:%d)が存在しません。",
                      kSource, kMissingTargetLine, static_cast<int>(index));
        ::Varn::Kiva::Engine::EngineLog(line, 3);
    }
}

}  // namespace vireo::cinema::cutclip
