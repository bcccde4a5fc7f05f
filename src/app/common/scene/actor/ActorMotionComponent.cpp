#include <app/common/scene/actor/ActorMotionComponent.h>
#include <plat/os/Process.h>

#include <mutex>

namespace vireo::scene {

ActorMotionComponent::ActorMotionComponent() {
    record[0] = -1;
    clearBank1();
    clearBank2();
}

std::int32_t& ActorMotionComponent::intRegister(Bank& bank, std::int32_t index) {
    if (index < 0 || index >= kRegisters)
        plat::os::fatal("[ActorMotionComponent] integer register %d (0..7)", index);
    return bank.ints[index];
}

float& ActorMotionComponent::floatRegister(Bank& bank, std::int32_t index) {
    if (index < 0 || index >= kRegisters)
        plat::os::fatal("[ActorMotionComponent] float register %d (0..7)", index);
    return bank.floats[index];
}

SceneValue16& ActorMotionComponent::wideRegister(Bank& bank, std::int32_t index) {
    if (index < 0 || index >= kWideRegisters)
        plat::os::fatal("[ActorMotionComponent] 16-byte register %d (0..3)", index);
    return bank.wide[index];
}

void ActorMotionComponent::clearBank1() {
    bank1 = Bank{};
    for (SceneValue16& w : bank1.wide) w = SceneValue16::ofVector({0.0f, 0.0f, 0.0f, 1.0f});
}

void ActorMotionComponent::clearBank2() {
    bank2 = Bank{};
}

bool ActorMotionComponent::testFlag(std::int64_t bit) const {
    if (bit < 0 || bit >= kFlagBits) return false;
    return ((flags[bit / 32] >> (bit % 32)) & 1u) != 0;
}

bool ActorMotionComponent::setFlag(std::int64_t bit, bool on) {
    if (bit < 0 || bit >= kFlagBits) return false;
    const std::uint32_t mask = 1u << (bit % 32);
    flags[bit / 32] = on ? flags[bit / 32] | mask : flags[bit / 32] & ~mask;
    return true;
}

std::int32_t ActorMotionComponent::query(std::int32_t, std::int32_t) const {
    return 0;
}

namespace {
std::recursive_mutex& fsmLock() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

void ActorStateMachineEntryList::lock() {
    fsmLock().lock();
}
void ActorStateMachineEntryList::unlock() {
    fsmLock().unlock();
}

void ActorStateMachineEntryList::link(ActorFsmEntry* entry) {
    entry->next = head_;
    head_ = entry;
    ++count_;
}

std::int32_t ActorStateMachineEntryList::lookup(const ActorFsmQuery& query) const {
    for (const ActorFsmEntry* e = head_; e; e = e->next)
        if (e->object == query.object && (e->kinds & query.kinds) != 0) return e->value;
    return -1;
}

void ActorStateMachineEntryList::unlink(ActorFsmEntry* entry) {
    for (ActorFsmEntry** at = &head_; *at; at = &(*at)->next)
        if (*at == entry) {
            *at = entry->next;
            entry->next = nullptr;
            --count_;
            return;
        }
}

bool ActorStateMachineEntryList::unlinkKind(std::int32_t kind) {
    if (kind < 1 || kind > 32) return false;
    const std::uint32_t mask = 1u << (kind - 1);
    for (ActorFsmEntry** at = &head_; *at;) {
        ActorFsmEntry* e = *at;
        if (e->kinds & mask) {
            *at = e->next;
            e->next = nullptr;
            --count_;
        } else {
            at = &e->next;
        }
    }
    return true;
}

ActorFsmEntry* ActorStateMachineEntryList::find(const ActorFsmEntry* entry) const {
    for (ActorFsmEntry* e = head_; e; e = e->next)
        if (e == entry) return e;
    return nullptr;
}

}  // namespace vireo::scene
