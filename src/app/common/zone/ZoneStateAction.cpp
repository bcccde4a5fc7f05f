#include <app/common/zone/ZoneStateAction.h>

#include <app/common/zone/DeadCharaManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
constexpr std::int32_t kBattleEndKind = 10;  // its step line would flood the log every frame
}

void ZoneStateAction::pushAction(std::int32_t kind, std::intptr_t argument1, std::intptr_t argument2,
                                 std::int32_t flag) {
    if (count_ >= kMaxWaiting) plat::os::fatal("ZoneStateAction: action %d pushed with %d waiting", kind, count_);
    if ((tail_ + 1) % kRingSize == head_) return;  // full by index: dropped
    ZoneActionRecord& record = ring_[tail_];
    record = ZoneActionRecord{};
    record.kind = kind;
    record.argument1 = argument1;
    record.argument2 = argument2;
    record.flag = flag;
    ++count_;
    tail_ = std::uint16_t((tail_ + 1) % kRingSize);
}

void ZoneStateAction::update() {
    while (count_ != 0) {
        ZoneActionRecord& record = ring_[head_];
        if (record.kind != kBattleEndKind || lastLoggedKind_ != kBattleEndKind)
            debugPrintf("[ZoneStateAction] update action %d step[%d]\n", record.kind, record.step);
        lastLoggedKind_ = record.kind;
        if (run(record) == 0) return;
        head_ = std::uint16_t((head_ + 1) % kRingSize);
        --count_;
        absenceSaid_ = false;
    }
}

std::int32_t ZoneStateAction::run(ZoneActionRecord& record) {
    if (!absenceSaid_) {
        absenceSaid_ = true;
        debugPrintf("[ZoneStateAction] action %d has no work in this build; it waits\n", record.kind);
    }
    return 0;
}

void ZoneStateAction::reset() {
    deadCharaManager().releaseAll(&fieldEffect_);
    fieldSuspend_ = 0;
    operationLock_ = 0;
    population_ = 0;
}

}  // namespace vireo::zone
