/*
 * Groups sounds into buses that share volume, ducking, pause and a limited set of list entries,
 * and reaches the sounds through one installed access object. AddSound moves an entry from the
 * free list to the sound list, and Update moves the entries of vanished sounds back. A linked bus
 * uses the lists and locks of its root but keeps its own volumes and pause flags, so group calls
 * filter the shared list by bus number. Where both locks are needed, lock_ is taken before
 * poolLock_. The master bus holds no sounds and passes its calls on to a table of buses.
 */
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstddef>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// Shared by all buses and may be null, so code that walks the lists tests it first.
BusSoundAccess* gAccess = nullptr;

constexpr std::int32_t kOldestCandidates = 128;

// Looks at the duration bits alone; a word with other bits set but no duration still means an
// immediate change.
bool HasTime(std::uint32_t timeWord) {
    return (timeWord & DynamicValue::kDurationMask) != 0;
}

// Leaves the section on every way out of a scope, including the early returns in AddSound and the
// search for a sound to give up.
class Guard {
public:
    explicit Guard(plat::os::CriticalSection& section) : section_(section) { section_.Enter(); }
    ~Guard() { section_.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    plat::os::CriticalSection& section_;
};

}  // namespace

void SetBusSoundAccess(BusSoundAccess* access) {
    gAccess = access;
}
BusSoundAccess* GetBusSoundAccess() {
    return gAccess;
}

Bus::Bus(std::int32_t number, const BusConfig& entry, Lookup lookup) : number_(number), config_(entry) {
    // Both lists thread through the same link member, so an entry must be removed from one before
    // it is pushed to the other.
    list_.Init(offsetof(Entry, link));
    free_.Init(offsetof(Entry, link));
    if (config_.count < 0) {
        // Only a bus made before this one can be followed; anything else would leave a link
        // that the counts and lists cannot follow.
        const std::int32_t n = -config_.count;
        // A link must lead to a lower number: bus 5 with count -3 may follow bus 3, but not 5 or
        // 6. This rules out cycles, so the walk in Root ends.
        Bus* target = n >= 1 && n < number && lookup ? lookup(n) : nullptr;
        if (target) {
            linked_ = target;
        } else {
            SdLog(2, "[SD][DRIVER] Bus[#%d] shares the sounds of bus %d, which is not a bus made before it: no sounds", number, n);
            config_.count = 0;
        }
    }
    if (config_.count == 0) {
        SdLog(2, "[SD][DRIVER] バス[#%d]のサウンド入力数が 0です。コンフィグ設定を確認してください。", number);
    } else if (config_.count > 0) {
        // The pool has twice the configured count, so with count 8 IsFull answers true from 8
        // sounds on while AddSound can still register up to 16.
        const std::int32_t size = 2 * config_.count;
        pool_ = static_cast<Entry*>(SdMemoryAllocator::Allocate(sizeof(Entry) * std::size_t(size), kLabelSoundDriver, 16));
        // On failure poolSize_ stays 0 and the free list empty, so AddSound later drops its sounds
        // instead of touching a missing pool.
        if (!pool_) {
            SdLog(1, "[SD][DRIVER] Bus[#%d] the sound list of %d entries cannot be allocated", number, size);
        } else {
            poolSize_ = size;
            for (std::int32_t i = 0; i < size; ++i) free_.PushBack(new (&pool_[i]) Entry());
        }
    }
}

Bus::~Bus() {
    SdMemoryAllocator::Free(pool_);
}

Bus* Bus::Root() {
    Bus* b = this;
    while (b->linked_) b = b->linked_;
    return b;
}
const Bus* Bus::Root() const {
    const Bus* b = this;
    while (b->linked_) b = b->linked_;
    return b;
}

template <class Fn>
void Bus::ForOwnSounds(Fn fn) {
    Bus* root = Root();
    Guard guard(root->lock_);
    // The volume, stop, pause and resume callbacks use gAccess without a test, so this return has
    // to come before the first call of fn.
    if (!gAccess) return;
    for (Entry* e = root->list_.FirstOf<Entry>(); e; e = root->list_.NextOf(e)) {
        if (gAccess->GetBusNumber(e->sound) == number_) fn(e->sound);
    }
}

void Bus::PassParentVolume() {
    const float volume = GetVolume();
    ForOwnSounds([volume](const SoundController& c) { gAccess->SetParentVolume(c, volume); });
}

void Bus::Update(std::int32_t elapsedMs) {
    Bus* root = Root();
    {
        Guard guard(root->lock_);
        // Starts a new round for UpdateDucking, which counts the requests it accepts between two
        // updates.
        dynamicDucking_ = 0;
        // Sounds that are gone leave the list; this walk removes from the list it walks.
        for (Entry* e = root->list_.FirstOf<Entry>(); e;) {
            // Without an access object no sound can be confirmed, so the whole list is emptied
            // into the pool.
            if (gAccess && gAccess->IsValid(e->sound)) {
                e = root->list_.NextOf(e);
                continue;
            }
            // The follower is taken from Remove before the entry goes to the free list, since that
            // push reuses the link.
            Entry* next = static_cast<Entry*>(root->list_.Remove(e));
            Guard pool(root->poolLock_);
            root->free_.PushBack(e);
            e = next;
        }
    }
    // Sampled before the values advance, so the step on which a movement ends is still passed to
    // the sounds.
    const bool moved = volume_.IsActive() || ducking_.IsActive() || fade_.IsActive();
    volume_.Update(elapsedMs);
    ducking_.Update(elapsedMs);
    fade_.Update(elapsedMs);
    if (moved) PassParentVolume();
}

void Bus::AddSound(const SoundController& sound) {
    Bus* root = Root();
    Guard guard(root->lock_);
    if (root->poolSize_ > 0 && root->list_.Count() == root->poolSize_ && gAccess) {
        // Full: the sounds still waiting for room give theirs up first.
        for (Entry* e = root->list_.FirstOf<Entry>(); e;) {
            // Compares the whole state word, so a sound with further bits set is kept. The list is
            // the root's, so waiting sounds of other buses sharing it are stopped too.
            if (!gAccess->IsValid(e->sound) || gAccess->GetState(e->sound) != BusSoundAccess::kWaiting) {
                e = root->list_.NextOf(e);
                continue;
            }
            gAccess->Stop(e->sound, 0);
            Entry* next = static_cast<Entry*>(root->list_.Remove(e));
            Guard pool(root->poolLock_);
            root->free_.PushBack(e);
            e = next;
        }
    }
    Entry* entry = nullptr;
    {
        Guard pool(root->poolLock_);
        entry = root->free_.FirstOf<Entry>();
        if (entry) root->free_.Remove(entry);
    }
    if (!entry) {
        SdLog(2, "[SD][Driver]Bus Sound List overflow!! sound is dropped.");
        return;
    }
    entry->sound = sound;
    root->list_.PushBack(entry);
    // The volume is this bus's own, not the root's, even though the entry sits in the root's list.
    if (gAccess) gAccess->SetParentVolume(sound, GetVolume());
}

void Bus::SetVolume(float volume, std::uint32_t timeWord) {
    if (HasTime(timeWord)) {
        volume_.MoveTo(volume, timeWord);
        return;
    }
    // An immediate change leaves no movement for Update to notice, so the sounds are told here; a
    // timed one reaches them through Update.
    volume_.Set(volume);
    PassParentVolume();
}

void Bus::StopAllSounds(std::int32_t fadeMs) {
    ForOwnSounds([fadeMs](const SoundController& c) { gAccess->Stop(c, fadeMs); });
    paused_ = 0;
}

void Bus::Pause(std::int32_t fadeMs, bool isStatic) {
    // A static pause outranks a normal one, but a static request is accepted at any time and turns
    // a normal pause into a static one. Resume clears both.
    if (staticPaused_ && !isStatic) {
        SdLog(2, "[SD][DRIVER] スタティックポーズ中は通常ポーズを受け付けません。");
        return;
    }
    ForOwnSounds([fadeMs](const SoundController& c) { gAccess->Pause(c, fadeMs); });
    paused_ = 1;
    staticPaused_ = isStatic ? 1 : 0;
}

void Bus::Resume(std::int32_t fadeMs) {
    ForOwnSounds([fadeMs](const SoundController& c) { gAccess->Resume(c, fadeMs); });
    paused_ = 0;
    staticPaused_ = 0;
}

void Bus::SetReverb(float) {
    SdLog(2, "[SD][DRIVER] リバーブ設定はリバーブコントローラで。");
}

float Bus::GetVolume() const {
    // The factors multiply: ducking 0.5, volume 0.8 and fade 1.0 give 0.4.
    return ducking_.GetValue() * volume_.GetValue() * fade_.GetValue();
}

void Bus::SetMasterVolume(float value) {
    volume_.SetScale(value);
}

std::int32_t Bus::GetCapacity() const {
    return Root()->config_.count;
}

std::int32_t Bus::GetRegisteredCount() const {
    return Root()->list_.Count();
}

bool Bus::IsFull() const {
    return GetCapacity() <= GetRegisteredCount();
}

std::int32_t Bus::GetRunningCount() const {
    const Bus* root = Root();
    std::int32_t running = 0;
    for (const Entry* e = root->list_.FirstOf<Entry>(); e; e = root->list_.NextOf(e)) {
        // A sound that is gone but not yet removed by Update counts as running, as does every
        // entry while no access object is installed.
        const bool waiting = gAccess && gAccess->IsValid(e->sound) && gAccess->GetState(e->sound) == BusSoundAccess::kWaiting;
        if (!waiting) ++running;
    }
    return running;
}

void Bus::BeginDucking(float volume, std::uint32_t timeWord) {
    // Only the first ducker sets the level; later ones just raise the count, and their volume is
    // not used.
    if (duckers_++ != 0) return;
    if (HasTime(timeWord)) {
        ducking_.MoveTo(volume, timeWord);
        return;
    }
    ducking_.Set(volume);
    PassParentVolume();
}

void Bus::UpdateDucking(float volume, std::uint32_t timeWord) {
    if (duckers_ == 0) return;
    // With several duckers only the deepest request of one update wins.
    if (duckers_ > 1 && dynamicDucking_ > 0 && volume > ducking_.GetTarget()) return;
    ++dynamicDucking_;
    // Time left from the current movement is added to the new request: 200 ms remaining plus 300
    // ms asked gives 500 ms. A negative remainder counts as 0.
    const std::int32_t remaining = ducking_.GetRemaining() > 0 ? ducking_.GetRemaining() : 0;
    const std::uint32_t ms = ((timeWord & DynamicValue::kDurationMask) + std::uint32_t(remaining)) & DynamicValue::kDurationMask;
    if (ms == 0) {
        ducking_.Set(volume);
        PassParentVolume();
        return;
    }
    // Puts the summed duration back under the untouched other bits of the caller's word.
    ducking_.MoveTo(volume, (timeWord & ~DynamicValue::kDurationMask) | ms);
}

void Bus::EndDucking(std::uint32_t timeWord) {
    if (duckers_ == 0) return;
    // With two duckers the first end leaves the level alone; the second brings it back to 1.0.
    if (--duckers_ != 0) return;
    if (HasTime(timeWord)) {
        ducking_.MoveTo(1.0f, timeWord);
        return;
    }
    ducking_.Set(1.0f);
    PassParentVolume();
}

// One pass finds the lowest priority among valid sounds that are not stopping, a second picks a
// sound of that priority. The list is the root's, so the answer may belong to another bus sharing
// it.
std::int32_t Bus::FindMostInconsequentialSound(bool takeOldest) {
    Bus* root = Root();
    Guard guard(root->lock_);
    if (!gAccess) return 0;
    auto candidate = [](const SoundController& c) {
        return gAccess->IsValid(c) && (gAccess->GetState(c) & BusSoundAccess::kStopping) == 0;
    };
    // One above the highest priority, 255, so it doubles as the mark for no candidate.
    std::int32_t lowest = 256;
    for (Entry* e = root->list_.FirstOf<Entry>(); e; e = root->list_.NextOf(e)) {
        if (!candidate(e->sound)) continue;
        const std::int32_t p = gAccess->GetPriority(e->sound);
        if (p < lowest) lowest = p;
    }
    if (lowest == 256) return 0;
    std::int32_t answer = 0;
    std::uint32_t oldest = 0;
    std::int32_t collected = 0;
    // The limit applies to matching sounds, not to entries walked; skipped entries do not use it
    // up.
    for (Entry* e = root->list_.FirstOf<Entry>(); e && collected < kOldestCandidates; e = root->list_.NextOf(e)) {
        if (!candidate(e->sound) || gAccess->GetPriority(e->sound) != lowest) continue;
        if (!takeOldest) return e->sound.GetId();
        const std::uint32_t order = gAccess->GetCreateOrder(e->sound);
        // The first match must be taken outright, since no unsigned order is below the starting 0.
        // Matches created as 9 and then 5 give the sound of order 5; without takeOldest the one
        // listed first wins.
        if (collected == 0 || order < oldest) {
            oldest = order;
            answer = e->sound.GetId();
        }
        ++collected;
    }
    return answer;
}

// The counts cover the whole shared list, while the ids printed are those of this bus number.
void Bus::Dump() {
    SdLog(2, "[SD][DRIVER] Bus[%02d] max:%d snd_cnt:%d running:%u", number_, GetCapacity(), GetRegisteredCount(),
          unsigned(GetRunningCount()));
    SdLog(2, "[SD][DRIVER] Bus Sounds: ");
    ForOwnSounds([](const SoundController& c) { SdLog(2, "%d, ", c.GetId()); });
    SdLog(2, "\n");
}

// ---- MasterBus ----

MasterBus::MasterBus(const BusConfig& entry) : Bus(0, entry, nullptr) {}

void MasterBus::Update(std::int32_t elapsedMs) {
    if (!volume_.IsActive()) return;
    volume_.Update(elapsedMs);
    // Runs after the value has advanced, so the final step of a movement also reaches the buses.
    for (std::int32_t i = 0; i < busCount_; ++i) buses_[i]->SetMasterVolume(volume_.GetValue());
}

void MasterBus::AddSound(const SoundController&) {
    SdLog(2, "[SD][DRIVER] MasterBus(#0) cannot add SoundController.");
}

void MasterBus::SetVolume(float volume, std::uint32_t timeWord) {
    if (HasTime(timeWord)) {
        volume_.MoveTo(volume, timeWord);
        return;
    }
    volume_.Set(volume);
    for (std::int32_t i = 0; i < busCount_; ++i) buses_[i]->SetMasterVolume(volume_.GetValue());
}

void MasterBus::StopAllSounds(std::int32_t fadeMs) {
    for (std::int32_t i = 0; i < busCount_; ++i) buses_[i]->StopAllSounds(fadeMs);
    paused_ = 0;
}

void MasterBus::Pause(std::int32_t fadeMs, bool isStatic) {
    // Each bus applies its own static pause rule, so one already paused statically refuses a
    // normal pause from here.
    for (std::int32_t i = 0; i < busCount_; ++i) buses_[i]->Pause(fadeMs, isStatic);
    paused_ = 1;
}

void MasterBus::Resume(std::int32_t fadeMs) {
    for (std::int32_t i = 0; i < busCount_; ++i) buses_[i]->Resume(fadeMs);
    paused_ = 0;
}

void MasterBus::SetBusTable(Bus* const* buses, std::int32_t count) {
    // Keeps the pointer rather than copying the array, so the table must outlive its use here.
    // Until it is set the count is 0 and the loops do nothing.
    buses_ = buses;
    busCount_ = count;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
