#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>
#include <cstdio>
#include <limits>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {
std::atomic<std::int32_t> gTicksPerFrame{10010};
}

std::int32_t GetTicksPerFrame() { return gTicksPerFrame.load(std::memory_order_relaxed); }

void SetTicksPerFrame(std::int32_t ticks) {
    if (ticks > 0) gTicksPerFrame.store(ticks, std::memory_order_relaxed);
}

const char* TypeEntry::Name() const {
    if (!binary) return "";
    const char* name = actor ? binary->ActorTypeName(index) : binary->ClipTypeName(index);
    return name ? name : "";
}

std::uint8_t TypeEntry::Version() const {
    if (!binary) return 0;
    return actor ? binary->ActorTypeVersion(index) : binary->ClipTypeVersion(index);
}

std::int32_t ClipBase::GetStartTime() const { return ReadS32(record_ + 4); }
std::int16_t ClipBase::GetClipIndex() const { return ReadS16(record_ + 12); }
std::int16_t ClipBase::GetTrackIndex() const { return ReadS16(record_ + 8); }

void ClipBase::OnEnter(ClipParameter& parameter) {
    const Scheduler* scheduler = parameter.GetScheduler();
    const ClipListenerHolderContainer* holders = scheduler ? scheduler->GetClipListenerHolders() : nullptr;
    holder_ = holders ? holders->Find(type_.Name()) : nullptr;
    forceEnd_ = false;
    state_ = 1;
    waiting_ = 0;
    elapsed_ = parameter.GetLateness();
    value_ = 0xFFFF;
    delta_ = 0;
    owner_ = parameter.GetScheduler();
}

void ClipBase::OnUpdate(ClipParameter& parameter) {
    delta_ = 0;
    if (state_ == 1) {
        state_ = 2;  // the entering frame does not advance
        return;
    }
    const float speed = parameter.GetScheduler() ? parameter.GetScheduler()->GetEffectiveSpeed() : 1.0f;
    delta_ = static_cast<std::int64_t>(static_cast<double>(GetTicksPerFrame()) * speed);
    if (delta_ > 0 && elapsed_ > std::numeric_limits<std::int64_t>::max() - delta_) return;
    elapsed_ += delta_;
}

bool ClipBase::CheckDataVersion(std::uint8_t expected) {
    const std::uint8_t version = type_.Version();
    if (version == expected) return true;
    char line[256];
    std::snprintf(line, sizeof line, "[ERROR]バイナリのリビジョンが違います。bin:%d != rev:%d | clip=%s", version,
                  expected, type_.Name());
    EngineLog(line, 3);
    forceEnd_ = true;
    return false;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
