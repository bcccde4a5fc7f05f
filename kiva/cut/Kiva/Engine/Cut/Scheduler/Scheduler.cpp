/*
 * Builds and plays one schedule: actors, tracks and clips are placed in an arena from the records
 * of a ScheduleBinary, then Execute runs once per frame. Each frame applies the requested status,
 * advances the timer, updates running clips, enters those that have come due and moves to the next
 * block when the current one ends. Clips travel between intrusive lists, active and waiting, and a
 * waiting clip holds the schedule time by growing heldTime_. Status changes, restarts and stop
 * requests are recorded first and take effect in Execute. The Build methods need the arena from
 * AdoptBlock.
 */
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutLeaf.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {


// Calls fn(record) for each clip record of a block, in record order.
template <class Fn>
void ForEachClipRecord(const ScheduleBinary* binary, const std::uint8_t* block, Fn&& fn) {
    if (!block) return;
    const std::uint16_t count = binary->BlockClipCount(block);
    const std::uint8_t* record = binary->BlockClips(block);
    for (std::uint16_t i = 0; i < count; ++i) {
        fn(record);
        // The first 16-bit word of a clip record is its own length in bytes and so the distance to
        // the next one. The walk trusts it because the binary was checked when it was opened.
        record += ReadS16(record);
    }
}

constexpr int kMaxTimeZoneRecords = 24;

}  // namespace

// The product is taken in double and the fraction dropped, so a speed of 0.5 with 1001 ticks per
// frame gives 500.
std::int64_t ScheduleTimer::Step() const {
    return static_cast<std::int64_t>(static_cast<double>(EffectiveSpeed()) * GetTicksPerFrame());
}

void ScheduleTimer::Advance() {
    std::int64_t step = Step();
    // The offset is used once. A step of 100 with an offset of -250 becomes 0, not -150, and the
    // rest of the offset is lost, so an offset cannot turn time back.
    if (pendingOffset != 0) {
        step += pendingOffset;
        if (step < 0) step = 0;
        pendingOffset = 0;
    }
    time += step;
}

// Links are stored in the clip itself, so it can be in one list at a time and is first taken out
// of its present list. Appending to the same list moves it to the tail.
void ClipList::Append(ClipBase* clip) {
    if (clip->listOwner) static_cast<ClipList*>(clip->listOwner)->Remove(clip);
    clip->listPrev = tail_;
    clip->listNext = nullptr;
    if (tail_) tail_->listNext = clip;
    else head_ = clip;
    tail_ = clip;
    clip->listOwner = this;
    ++count_;
}

// A clip of another list is left alone. The links are nulled here, which is why loops that may
// remove a clip read listNext beforehand.
void ClipList::Remove(ClipBase* clip) {
    if (clip->listOwner != this) return;
    if (clip->listPrev) clip->listPrev->listNext = clip->listNext;
    else head_ = clip->listNext;
    if (clip->listNext) clip->listNext->listPrev = clip->listPrev;
    else tail_ = clip->listPrev;
    clip->listPrev = clip->listNext = nullptr;
    clip->listOwner = nullptr;
    --count_;
}

// Only unlinks: no exit or release is called, so callers that need those run them first, as
// EndClips does.
void ClipList::Clear() {
    while (head_) Remove(head_);
}

// A view that is not open is stored as null, so the rest of the class has one test for having no
// schedule.
Scheduler::Scheduler(const ScheduleBinary* binary, SchedulerKind kind, ActorFactory* actors,
                     RegistClassFactory<IClip>* clips)
    : binary_(binary && binary->IsOpen() ? binary : nullptr), kind_(kind), actorFactory_(actors), clipFactory_(clips) {
    // BuildClips may replace this -1 with a value from a matching time zone record.
    register_.SetNumber0(-1);
    deferred_.reserve(32);
}

// Reset comes first because ending clips may still use actors, tracks and references. Clips,
// actors, tracks and the reference were placed in the arena, so their destructors are called by
// hand and the memory goes back with the whole block, if this scheduler owns it.
Scheduler::~Scheduler() {
    Reset();
    if (owner_) owner_->NotifyDestroy();
    active_.Clear();
    waiting_.Clear();
    for (std::uint32_t i = 0; allClips_ && i < clipCount_; ++i)
        if (allClips_[i]) allClips_[i]->~ClipBase();
    for (std::uint32_t i = 0; actors_ && i < actorCount_; ++i)
        if (actors_[i]) actors_[i]->~ActorBase();
    if (tracks_) tracks_->~TrackContainer();
    if (reference_) reference_->~ResourceReference();
    delete owned_;
    if (leaf_) {
        leaf_->~CutLeaf();
        ::Varn::Kiva::Engine::KivaVfx::Kax::FreeLeaf(leaf_);
    }
    if (ownsBlock_) Mem::FreeBlock(arena_.start);
    if (block_ && registration_) block_->RemoveListener(registration_);
}

// Takes ownership and deletes the previous object. The same pointer is ignored, since it would
// otherwise be deleted and then kept; null just drops the present one. The calls below answer 0 or
// null when nothing is owned.
void Scheduler::AdoptReferenceResource(IReferenceResource* owned) {
    if (owned == owned_) return;
    delete owned_;
    owned_ = owned;
}

std::int32_t Scheduler::GetResourceCount(std::uint32_t kind) { return owned_ ? owned_->GetResourceCount(kind) : 0; }
std::int32_t Scheduler::GetReferenceCount() { return owned_ ? owned_->GetReferenceCount() : 0; }
Scheduler::ResourceNode* Scheduler::GetReference(std::int32_t index) {
    return owned_ ? owned_->GetReference(index) : nullptr;
}
Scheduler::ResourceNode* Scheduler::FindResource(std::uint32_t kind, const ::FixedName& name) {
    return owned_ ? owned_->FindResource(kind, name) : nullptr;
}
std::int32_t Scheduler::GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) {
    return owned_ ? owned_->GetResources(out, max, kind, start) : 0;
}
void Scheduler::AddReference(ResourceNode* node, std::int32_t position) {
    if (owned_) owned_->AddReference(node, position);
}
void Scheduler::RemoveReference(ResourceNode* node) {
    if (owned_) owned_->RemoveReference(node);
}
void Scheduler::ClearReferences() {
    if (owned_) owned_->ClearReferences();
}
bool Scheduler::AddListener(IReferenceResourceListener*) {
    plat::os::fatal("[Scheduler] AddListener is not supported by a scheduler");
}
bool Scheduler::RemoveListener(IReferenceResourceListener*) {
    plat::os::fatal("[Scheduler] RemoveListener is not supported by a scheduler");
}

// The first block given stays for the life of the scheduler and later calls are ignored, so there
// is a single registration for the destructor to remove.
void Scheduler::ListenTo(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block) {
    if (block_ || !block) return;
    block_ = block;
    registration_ = block->AddListener(this, 0);
}

// Clips and actors hold plain pointers into the moved bytes, so each is shifted by the same byte
// distance. The view in binary_ is not touched here.
void Scheduler::OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle*, std::uint32_t, std::int32_t delta) {
    for (std::uint32_t k = 0; k < clipCount_; ++k)
        if (allClips_[k]) allClips_[k]->SetRecord(allClips_[k]->GetRecord() + delta);
    for (std::uint32_t i = 0; i < actorCount_; ++i)
        if (actors_[i]) actors_[i]->SetRecord(actors_[i]->GetRecord() + delta);
}

// From here on the destructor frees the block. Null gives an empty arena and nothing to free.
void Scheduler::AdoptBlock(std::uint8_t* block, std::uint32_t size) {
    arena_.size = block ? size : 0;
    arena_.start = arena_.cursor = block;
    ownsBlock_ = block != nullptr;
}

bool Scheduler::BuildActors() {
    if (!binary_ || !actorFactory_) return true;
    const std::uint32_t count = binary_->Layout().actorCount;
    void* array = arena_.Take(ArenaSize(sizeof(ActorBase*) * count));
    if (!array) return false;
    actors_ = static_cast<ActorBase**>(array);
    actorCount_ = count;
    for (std::uint32_t k = 0; k < count; ++k) {
        actors_[k] = nullptr;
        const std::uint8_t* record = binary_->Actor(k);
        const TypeEntry type{binary_, record[2], true};
        std::uint32_t size = 0;
        if (!actorFactory_->Size(record, type, &size)) continue;  // an empty slot, said by nobody
        IScheduleActor* actor = actorFactory_->Create(record, reference_, type, &arena_);
        // A null actor fails the build only when the factory had reported a size for it.
        if (!actor && size) return false;
        actors_[k] = static_cast<ActorBase*>(actor);
    }
    return true;
}

// The container takes the first piece of the arena and the track array the next. binary_ must be
// set, because the container is given a reference to it.
bool Scheduler::BuildTracks(std::uint32_t count) {
    void* at = arena_.Take(ArenaSize(sizeof(TrackContainer)));
    void* storage = at ? arena_.Take(ArenaSize(TrackContainer::StorageSize(count))) : nullptr;
    if (!storage) return false;
    tracks_ = new (at) TrackContainer(static_cast<Track*>(storage), *binary_);
    return true;
}

// Fills one slot per clip record, in block order. With an hour of 0 or more, time zone records
// decide which hour-restricted clips are made; a negative hour turns that selection off. False
// means the arena ran out of room; a record without a usable class does not fail the build.
bool Scheduler::BuildClips(std::int32_t hour) {
    hour_ = hour;
    const std::uint32_t count = binary_ ? binary_->Layout().clipCount : 0;
    void* array = arena_.Take(ArenaSize(sizeof(ClipBase*) * count));
    if (!array) return false;
    allClips_ = static_cast<ClipBase**>(array);
    clipCount_ = count;
    // All slots are cleared before any clip is made, so a build that fails halfway can still be
    // torn down by the destructor.
    for (std::uint32_t k = 0; k < count; ++k) allClips_[k] = nullptr;

    // Hour selection from the "TimeZoneClip" records of block 1.
    std::int32_t zoneType = -1;
    const std::uint8_t* selected[kMaxTimeZoneRecords];
    int selectedCount = 0;
    if (hour >= 0 && binary_) {
        for (std::uint32_t t = 0; t < binary_->ClipTypeCount(); ++t) {
            const char* name = binary_->ClipTypeName(t);
            if (name && std::strcmp(name, "TimeZoneClip") == 0 && binary_->ClipTypeVersion(t) == 1) {
                zoneType = static_cast<std::int32_t>(t);
                break;
            }
        }
    }
    if (zoneType >= 0) {
        bool registerSet = false;
        ForEachClipRecord(binary_, binary_->Block(1), [&](const std::uint8_t* r) {
            if (r[2] != zoneType) return;
            const std::int16_t length = ReadS16(r);
            // A record has 22 fixed bytes and 2 for each listed clip, so 3 entries need 28. A
            // negative count is taken as 0, and the length test comes first so that the count is
            // not read from a record too short to hold it.
            if (length < 22 || 22 + 2 * std::max<std::int16_t>(ReadS16(r + 20), 0) > length) {
                ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] TimeZoneClip record too short [gid=%u]\n", binary_->ClipGid(ReadS16(r + 12)));
                return;
            }
            const int s = r[16], e = r[17];
            // An end above 24 runs past midnight. With start 22 and end 26, hours 22 and 23 match
            // the first part and hours 0 and 1 match hour < 26 - 24. The end hour itself is
            // outside.
            const bool holds = (s <= hour && hour < e) || (e > 24 && ((s <= hour && hour < 24) || hour < e - 24));
            // Records beyond the 24th match are ignored, together with the clips they list.
            if (!holds || selectedCount == kMaxTimeZoneRecords) return;
            selected[selectedCount++] = r;
            // The byte is read as signed and -1 means no value. The first matching record that has
            // a value sets number 0; later ones do not replace it.
            if (!registerSet && static_cast<std::int8_t>(r[18]) != -1) {
                register_.SetNumber(0, static_cast<std::int8_t>(r[18]));
                registerSet = true;
            }
        });
    }
    // A clip is kept when any selected record names it. With no record for this hour the answer is
    // false for every clip.
    auto listed = [&](std::int16_t clipIndex) {
        for (int i = 0; i < selectedCount; ++i) {
            const std::uint8_t* r = selected[i];
            const std::int16_t n = ReadS16(r + 20);
            for (std::int16_t j = 0; j < n; ++j)
                if (ReadS16(r + 22 + 2 * j) == clipIndex) return true;
        }
        return false;
    };

    std::uint32_t skipped = 0;
    std::uint32_t k = 0;
    bool placed = true;
    for (std::uint32_t b = 0; binary_ && b < binary_->Layout().blockCount && placed; ++b) {
        ForEachClipRecord(binary_, binary_->Block(b), [&](const std::uint8_t* r) {
            // The slot advances for records that yield no clip too. RebindRecords counts the same
            // way, and SetBlockInstance looks clips up by the index at byte 12, which must
            // therefore agree with this slot.
            const std::uint32_t slot = k++;
            // The record walk cannot be broken off from inside, so after a failure the remaining
            // records of the block are just passed over.
            if (!placed) return;
            const TypeEntry type{binary_, r[2], false};
            std::uint32_t size = 0;
            bool misfit = false;
            // Either failure leaves the slot null and the build goes on. The second message says
            // that an unregistered clip exists and cannot be created.
            if (!clipFactory_ || !clipFactory_->Size(r, type, &size, &misfit)) {
                if (misfit)
                    ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] clip record does not fit its class [gid=%u] %s\n",
                        binary_->ClipGid(ReadS16(r + 12)), type.Name());
                else
                    ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] >>登録されていないクリップが存在します！生成できません！<< [gid=%u] %s",
                        binary_->ClipGid(ReadS16(r + 12)), type.Name());
                return;
            }
            // While an hour is in force the time zone records never become clips themselves.
            // Restricted clips need to be listed, and unrestricted ones are made regardless of the
            // hour.
            if (zoneType >= 0 && (r[2] == zoneType || ((r[11] & ClipBase::kHourRestricted) && !listed(ReadS16(r + 12))))) {
                skipped += size;  // not created, still takes its room
                return;
            }
            ClipBase* clip = clipFactory_->Create(r, type, &arena_);
            if (!clip && size) {
                placed = false;
                return;
            }
            allClips_[slot] = clip;
        });
    }
    if (!placed) return false;
    // Taking the summed size of the clips left out makes the arena demand count them as if they
    // had been made, so a block that is too small shows up whatever the hour.
    if (skipped && !arena_.Take(skipped)) return false;
    // Room for every clip, which is the bound SetBlockInstance checks. The marks take at least one
    // byte, so a schedule without clips still gets storage and null keeps meaning failure.
    void* order = arena_.Take(ArenaSize(sizeof(ClipBase*) * count));
    void* marks = order ? arena_.Take(ArenaSize(count ? count : 1)) : nullptr;
    if (!marks) return false;
    order_ = static_cast<ClipBase**>(order);
    entered_ = static_cast<std::uint8_t*>(marks);
    ClearMarks();
    return true;
}

// Held time is left out, so the count stands while clips wait. The division is unsigned: the held
// time must not exceed the timer, and the ticks per frame must not be 0.
std::uint64_t Scheduler::GetFrame() const {
    return static_cast<std::uint64_t>(timer_.time - heldTime_) / static_cast<std::uint64_t>(GetTicksPerFrame());
}

const std::uint8_t* Scheduler::CurrentBlock(std::size_t* length) const {
    if (instance_ < 0 || !binary_) return nullptr;
    return binary_->Block(blockIndex_, length);
}

const char* Scheduler::GetBlockName(std::uint16_t index) const {
    // The 16 stored name bytes may fill the field without a terminator, hence 17. The buffer is
    // shared by all calls on a thread, so the result lasts until the next call there.
    static thread_local char name[17];
    const std::uint8_t* block = index == kNoBlock || !binary_ ? nullptr : binary_->Block(index);
    if (!block) return "";
    // A light block record has no name field, so a fixed text is answered; it says that block
    // names are not kept for this data.
    if (binary_->IsLight()) return "Mccデータのため、ブロック名は持ちません。";
    std::memcpy(name, block, 16);
    name[16] = '\0';
    return name;
}

// The first block that matches in 16 characters wins. Null or an unknown name removes the forcing.
void Scheduler::SetForcedBlock(const char* name) {
    forcedBlock_ = kNoBlock;
    for (std::uint32_t b = 0; name && binary_ && b < binary_->Layout().blockCount; ++b) {
        if (std::strncmp(GetBlockName(static_cast<std::uint16_t>(b)), name, 16) == 0) {
            forcedBlock_ = static_cast<std::uint16_t>(b);
            return;
        }
    }
}

// Asks the same question as IsBlockEnd for the current block but leaves the held time alone, so it
// can be called at any moment.
bool Scheduler::IsBlockTimeUp() const {
    const std::uint8_t* block = CurrentBlock();
    if (!block) return true;
    if (!waiting_.Empty()) return false;
    return GetScheduleTime() >= binary_->BlockLength(block);
}

bool Scheduler::IsBlockEnd(std::uint16_t index) {
    const std::uint8_t* block = instance_ < 0 || !binary_ ? nullptr : binary_->Block(index);
    if (!block) return instance_ < 0;  // nothing to play: the schedule moves on
    if (!waiting_.Empty()) return false;
    const std::int64_t t = GetScheduleTime();
    const std::int32_t length = binary_->BlockLength(block);
    if (t < length) return false;
    // The overshoot is booked as held time. For a block of 1000 ticks reached at 1030, 30 ticks
    // are added, so GetFrame does not count them.
    heldTime_ += t - length;
    return true;
}

// Never reports an end, so a caller stays in the block. Reaching the length is noted in kRanOut
// instead, which later keeps NotifyStop from being sent.
bool Scheduler::LightBlockEnd(std::uint16_t index) {
    const std::uint8_t* block = instance_ < 0 || !binary_ ? nullptr : binary_->Block(index);
    if (block && GetScheduleTime() >= binary_->BlockLength(block)) flagsA_ |= kRanOut;
    return false;
}

ClipBase* Scheduler::GetClip(std::int32_t clipIndex) const {
    if (clipIndex < 0 || static_cast<std::uint32_t>(clipIndex) >= clipCount_) return nullptr;
    return allClips_[clipIndex];
}

// Both outputs are optional and stay untouched when there is no such clip. The value is narrowed
// to 16 bits.
bool Scheduler::FindResult(std::int16_t clipIndex, std::int16_t* value, const char** text) const {
    const ClipBase* clip = GetClip(clipIndex);
    if (!clip) return false;
    if (value) *value = static_cast<std::int16_t>(clip->GetValue());
    if (text) *text = clip->GetText();
    return true;
}

std::int32_t Scheduler::GetClipTypeIndex(const char* name) const {
    for (std::uint32_t t = 0; name && binary_ && t < binary_->ClipTypeCount(); ++t) {
        const char* entry = binary_->ClipTypeName(t);
        if (entry && std::strcmp(entry, name) == 0) return static_cast<std::int32_t>(t);
    }
    return -1;
}

bool Scheduler::IsEntered(std::int32_t clipIndex) const {
    if (!entered_ || clipIndex < 0 || static_cast<std::uint32_t>(clipIndex) >= clipCount_) return false;
    return entered_[clipIndex] != 0;
}

void Scheduler::ClearMarks() {
    if (entered_) std::memset(entered_, 0, clipCount_ ? clipCount_ : 1);
}

void Scheduler::CreateEffectLeaf() {
    const Span& effect = binary_ ? binary_->Layout().effect : Span{};
    // At most one leaf is made. The effect entry needs 20 bytes: 16 of name and a 32-bit kind at
    // offset 16, and a name whose first four bytes are 0 means that there is no effect.
    if (leaf_ || !reference_ || effect.length < 20) return;
    const std::uint8_t* bytes = binary_->Data() + effect.offset;
    if (ReadU32(bytes) == 0) return;
    ::FixedName name{};
    std::memcpy(name.chars, bytes, ::FixedName::kMaxLength);  // the last byte stays the terminator
    ResourceNode* node = reference_->FindResourceByName(nullptr, name, ReadU32(bytes + 16));
    if (!node) return;
    void* at = ::Varn::Kiva::Engine::KivaVfx::Kax::AllocateLeaf(sizeof(CutLeaf), CutLeaf::kKind);
    if (!at) return;
    leaf_ = new (at) CutLeaf(this);
    leaf_->SetLeafNode(node);
    flagsA_ |= kLeafCreated;
}

IScheduleActor* Scheduler::GetActor(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= actorCount_) return nullptr;
    return actors_[index];
}

// The word carries two ways to name an actor. For 0x40005003 bit 30 is set, so bits 12 to 29 give
// id 5 if the first actor is addressable in a full schedule; otherwise the low 12 bits give index
// 3. An id that is not found answers null without trying the index.
IScheduleActor* Scheduler::ResolveEffectActor(std::uint32_t e) const {
    const IScheduleActor* first = GetActor(0);
    if ((e & (1u << 30)) && kind_ == kFullSchedule && first && first->IsAddressable())
        return FindAddressableActor((e >> 12) & 0x3FFFF);
    return GetActor(static_cast<std::int32_t>(e & 0xFFF));
}

bool Scheduler::IsActorUsable(std::int32_t index) const {
    const IScheduleActor* actor = GetActor(index);
    // An empty slot or an index out of range counts as usable, so only an actor that exists can
    // refuse.
    return !actor || actor->IsUsable();
}

IScheduleActor* Scheduler::FindAddressableActor(std::uint32_t id) const {
    if (kind_ != kFullSchedule) return nullptr;
    for (std::uint32_t i = 0; i < actorCount_; ++i)
        if (actors_[i] && actors_[i]->IsAddressable() && actors_[i]->GetId() == id) return actors_[i];
    return nullptr;
}

void Scheduler::Request(std::uint8_t request, const char* name) {
    // The first request holds until it is served or cleared; later ones are dropped, their block
    // name included.
    if (stopRequest_ != kNoStop) return;
    stopRequest_ = request;
    stopBlock_[0] = '\0';
    if (name) std::snprintf(stopBlock_, sizeof stopBlock_, "%s", name);
}

// Only records the wish. Execute applies it at the start of the next frame, so of several calls in
// between the last one counts.
void Scheduler::SetStatus(std::uint8_t status) {
    requested_ = status;
    if (kind_ == kFullSchedule) ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[Scheduler] SetStatus %d", status);
}

void Scheduler::ApplyStatus() {
    if (requested_ == kStatusNone) return;
    if (kind_ == kFullSchedule) ::Varn::Kiva::Engine::Cut::Common::CutLog(2, "[Scheduler] SetStatus %d %d", requested_, status_);
    const std::uint8_t request = requested_;
    ApplyRequest(request);
    requested_ = kStatusNone;
}

// Requests pass through the states between: playing an ended schedule resets it first, and pausing
// one that has not started first runs the play step, which sets instance 0 and sends NotifyStart.
void Scheduler::ApplyRequest(std::uint8_t request) {
    switch (request) {
    case kReady:
        Reset();
        status_ = kReady;
        break;
    case kPlaying:
        if (status_ == kEnded) ApplyRequest(kReady);
        // Only a start from kReady selects a block and notifies. Playing after a pause changes the
        // status alone, so the schedule goes on where it stood.
        if (status_ == kReady) {
            SetBlockInstance(0);
            if (owner_) owner_->NotifyStart(GetFrame());
        }
        status_ = kPlaying;
        break;
    case kPaused:
        if (status_ <= kReady) ApplyRequest(kPlaying);
        if (status_ == kPlaying) status_ = kPaused;
        break;
    case kEnded:
        // The owner hears of an end only if a frame had really started. NotifyStop is added when
        // the schedule was cut short; GoToNextBlock sets kRanOut beforehand, so a natural end
        // sends NotifyEnd alone.
        if ((status_ == kPlaying || status_ == kPaused) && (flagsA_ & kStarted) && owner_) {
            if (!(flagsA_ & kRanOut)) owner_->NotifyStop(GetFrame());
            owner_->NotifyEnd(GetFrame());
        }
        status_ = kEnded;
        break;
    default:
        break;
    }
}

void Scheduler::ExitAndRelease(ClipBase* clip, ClipParameter& parameter) {
    clip->OnExit(parameter);
    clip->OnRelease(parameter);
}

// A forced end overrides everything else. Otherwise a running clip is done once its elapsed time
// reaches its own length: with start 300 and end 500 that is 200.
bool Scheduler::Finished(const ClipBase* clip) const {
    if (clip->IsForceEnd()) return true;
    return clip->GetState() == 2 && clip->GetWaiting() == 0 &&
           clip->GetElapsed() >= static_cast<std::int64_t>(clip->GetEndTime()) - clip->GetStartTime();
}

void Scheduler::EndClips(ClipList& list) {
    ClipParameter parameter(this);
    for (ClipBase* clip = list.Head(); clip; clip = clip->listNext) {
        // Clips that are running, or whose wait state is 2, get their exit calls. The others are
        // only unlinked by the Clear below.
        if ((clip->GetState() == 2 && clip->GetWaiting() == 0) || clip->GetWaiting() == 2)
            ExitAndRelease(clip, parameter);
    }
    list.Clear();
}

void Scheduler::FlushDeferred() {
    for (ActorBase* actor : deferred_) {
        ProxyActor* proxy = actor->AsProxy();
        if (!proxy) continue;
        // The proxy is told first, while its engine actor is still bound, and unbound afterwards.
        // Actors that are not proxies simply leave the list.
        proxy->OnSchedule(this);
        if (proxy->GetBoundActor()) proxy->Unbind(proxy->GetBoundActor());
    }
    deferred_.clear();
}

void Scheduler::DeferRelease(ActorBase* actor) {
    if (actor) deferred_.push_back(actor);
}

namespace {
IProxyBinder* BinderOf(const ResourceReference* reference) {
    const SchedulerParameter* parameter = reference ? reference->GetSchedulerParameter() : nullptr;
    return parameter ? parameter->proxyBinder : nullptr;
}
}  // namespace

bool Scheduler::BindProxy(ProxyActor* proxy) {
    // The binder is optional: a missing reference, parameter or binder all end here as null, and
    // the proxy stays unbound.
    IProxyBinder* binder = BinderOf(reference_);
    if (!proxy || !binder) return false;
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* engine = binder->BindProxy(proxy);
    if (!engine) return false;
    proxy->BindEngineActor(engine);
    return true;
}

// A deferred proxy the binder still answers for is on its way out: the clips acting on it end
// now rather than at the next reset.
void Scheduler::ForceUnbind(ClipParameter& parameter) {
    IProxyBinder* binder = BinderOf(reference_);
    if (!binder || deferred_.empty()) return;
    // Used only to print frame numbers in the log; the 1 avoids a division by zero. The message
    // says that the clip was ended by force.
    const std::int64_t frame = GetTicksPerFrame() > 0 ? GetTicksPerFrame() : 1;
    // Walked by index, so an exit below that defers another actor does not upset the loop and that
    // actor is handled as well.
    for (std::size_t k = 0; k < deferred_.size(); ++k) {
        ProxyActor* proxy = deferred_[k]->AsProxy();
        if (!proxy || !binder->BindProxy(proxy)) continue;
        for (ClipBase* clip = active_.Head(); clip;) {
            ClipBase* next = clip->listNext;
            if (GetActor(clip->GetActorIndex()) == deferred_[k]) {
                ::Varn::Kiva::Engine::Cut::Common::CutLog(
                    2, "UnbindActorClip:クリップを強制終了 block=%s clip(frame:%d-%d)\n",
                    GetBlockName(GetCurrentBlockIndex()), static_cast<int>(clip->GetStartTime() / frame),
                    static_cast<int>(static_cast<std::int64_t>(clip->GetEndTime()) / frame));
                ExitAndRelease(clip, parameter);
                active_.Remove(clip);
            }
            clip = next;
        }
    }
}

void Scheduler::Execute() {
    if (!binary_) {
        EngineLog("[WARNING][Scheduler] resourceData == NULL -> Cann't run Execute()", 2);
        return;
    }
    // Applied before the status test, so a play request takes effect in the same frame. The
    // owner's pause query then stops the whole frame without moving time.
    ApplyStatus();
    if ((kind_ == kFullSchedule && owner_ && owner_->NotifyQueryPause()) || status_ != kPlaying) return;

    if (flagsA_ & kRestartPending) {
        ClipParameter parameter(this);
        for (ClipBase* clip = active_.Head(); clip;) {
            ClipBase* next = clip->listNext;
            const bool running = clip->GetState() == 2 && clip->GetWaiting() == 0;
            // A running clip is ended even if it is persistent; persistence spares only a clip in
            // wait state 2.
            if (running || (clip->GetWaiting() == 2 && !clip->IsPersistent())) {
                ExitAndRelease(clip, parameter);
                active_.Remove(clip);
            }
            clip = next;
        }
        EndClips(waiting_);
        FlushDeferred();
        if (tracks_) tracks_->EnableAll();
        // State 0 lets ExecuteClips enter the clip again. Persistent clips keep both state and
        // entered mark, so a restart does not enter them a second time.
        for (std::uint32_t i = 0; i < orderCount_; ++i) {
            if (order_[i]->IsPersistent()) continue;
            active_.Remove(order_[i]);  // it is entered afresh
            order_[i]->SetState(0);
        }
        flagsB_ &= ~kDueNotStarted;
        heldTime_ = 0;
        nextClip_ = 0;
        // The timer still advances further down in this frame, so one step is taken off beforehand
        // to balance it.
        if (flagsA_ & kStarted) timer_.StepBack();
        flagsA_ &= ~kRestartPending;
    }

    if (stopRequest_ == kStop) {
        EndClips(active_);
        GoToNextBlock();
        if (status_ == kEnded) return;
    }
    if (owner_) owner_->NotifyUpdate(GetFrame());
    // The first frame after a reset does not advance the timer, so clips that start at time 0 see
    // that time. A pending offset is dropped while clips wait.
    if (flagsA_ & kStarted) {
        if (!waiting_.Empty()) timer_.pendingOffset = 0;
        timer_.Advance();
    } else {
        flagsA_ |= kStarted;
        flagsA_ &= ~kRanOut;
    }
    // Runs before Update so that the time base of a newly set block is in place when its clips are
    // checked. GoToBlock seeks by itself and clears the flag.
    if (flagsA_ & kSeekPending) {
        flagsA_ &= ~kSeekPending;
        Seek(timer_.time);
    }
    if (Update()) GoToNextBlock();
    // While a skip is requested, speed is switched off once clips have waited in two frames
    // running. The flag is renewed below, after this test, so the first waiting frame still runs
    // with speed on.
    timer_.speedEnabled = !(stopRequest_ == kSkip && (flagsB_ & kWaitedLast) && !waiting_.Empty());
    if (waiting_.Empty()) flagsB_ &= ~kWaitedLast;
    else flagsB_ |= kWaitedLast;
}

// Running clips go first, so a wait that ends in this frame already lets new clips start. True
// means the block is over; asking also books the overshoot as held time, so the answer should be
// taken once per update.
bool Scheduler::Update() {
    ClipParameter parameter(this);
    UpdateActiveClips(parameter);
    if (waiting_.Empty()) {
        // Clips that were stuck behind a waiting one are still due. Holding one more step starts
        // them at the time where the schedule stood.
        if (kind_ == kFullSchedule && (flagsB_ & kDueNotStarted)) {
            flagsB_ &= ~kDueNotStarted;
            heldTime_ += FrameStep();
        }
        ExecuteClips(GetScheduleTime());
    } else {
        heldTime_ += FrameStep();  // the schedule time stands while clips wait
    }
    return IsBlockEnd(blockIndex_);
}

void Scheduler::UpdateActiveClips(ClipParameter& parameter) {
    for (ClipBase* clip = active_.Head(); clip;) {
        ClipBase* next = clip->listNext;
        clip->OnUpdate(parameter);
        if (Finished(clip)) {
            ExitAndRelease(clip, parameter);
            active_.Remove(clip);
        }
        clip = next;
    }
    // Runs after the active clips had their update and before the waiting ones, so clips on a
    // departing proxy are gone before new ones are entered.
    ForceUnbind(parameter);
    for (ClipBase* clip = waiting_.Head(); clip;) {
        ClipBase* next = clip->listNext;
        clip->OnUpdate(parameter);
        // Once its wait is over a clip leaves at once; its length is not considered here and it
        // does not move to the active list.
        if (clip->GetState() == 2 && clip->GetWaiting() == 0) {
            ExitAndRelease(clip, parameter);
            waiting_.Remove(clip);
        }
        clip = next;
    }
}

// Enters the clips due at t, starting at nextClip_, and gives each its first update in the same
// frame. Clips are gathered in a local list and then ended, set waiting or made active. The pass
// repeats when a clip that blocked the others finishes at once.
void Scheduler::ExecuteClips(std::int64_t t) {
    ClipParameter parameter(this);
    ClipList entered;
    bool repeat = true;
    while (repeat) {
        repeat = false;
        std::uint32_t i = static_cast<std::uint32_t>(nextClip_);
        std::int64_t latest = i < orderCount_ ? order_[i]->GetStartTime() : 0;
        for (; i < orderCount_; ++i) {
            ClipBase* clip = order_[i];
            // A clip passed over by this or the next two tests is behind nextClip_ afterwards, so
            // it is not considered again until the block is set anew or restarted.
            if (!tracks_ || !tracks_->IsEnabled(clip->GetTrackIndex())) continue;
            // The search ends at the first clip that is not due, which relies on the block's
            // records being in order of start time.
            if (t < clip->GetStartTime()) break;
            if (!((flagsA_ & kPlaybackOn) || !clip->NeedsPlayback())) continue;
            if (clipFilter_ != 0 && !clip->AcceptsFilter(clipFilter_)) continue;
            // Keeps order when one step covers several start times. At t = 30, a clip from 0 to 10
            // is updated and ended before one starting at 20 is entered, instead of both being
            // alive together.
            if (kind_ == kFullSchedule && clip->GetStartTime() > latest) {
                latest = clip->GetStartTime();
                for (ClipBase* done = entered.Head(); done;) {
                    ClipBase* next = done->listNext;
                    const bool live = (done->GetState() == 1 || done->GetState() == 2) && done->GetWaiting() == 0;
                    if ((done->GetEndTime() <= latest && live) || done->IsForceEnd()) {
                        const bool held = done->GetWaiting() == 1;
                        done->OnUpdate(parameter);
                        ExitAndRelease(done, parameter);
                        entered.Remove(done);
                        if (held) repeat = true;
                    }
                    done = next;
                }
            }
            // Only clips that are idle or were marked as skipped may enter. State 4 below stands
            // for skipped and stays eligible, so a later pass with another stop request can still
            // start the clip.
            if (clip->GetState() != 0 && clip->GetState() != 4) continue;
            if ((stopRequest_ != kNoStop && clip->SkipsOnStop()) || (stopRequest_ == kNoStop && clip->SkipsWithoutStop())) {
                clip->SetState(4);
                continue;
            }
            const std::int16_t index = clip->GetClipIndex();
            // A persistent clip enters once until Reset clears the marks; other clips enter on
            // each pass through their block.
            if (!IsEntered(index) || !clip->IsPersistent()) {
                if (entered_ && index >= 0 && static_cast<std::uint32_t>(index) < clipCount_) entered_[index] = 1;
                // Tells the clip how late it starts: for a start of 200 entered at 230, 30 ticks.
                parameter.SetLateness(t - clip->GetStartTime());
                clip->OnEnter(parameter);
                entered.Append(clip);
                // A clip that asks to wait blocks all later ones. The index moves past it first,
                // so the search resumes with its successor.
                if (clip->GetWaiting() == 1) {
                    ++i;
                    break;
                }
            }
        }
        nextClip_ = static_cast<std::int16_t>(i);
        if (kind_ == kFullSchedule) {
            // Remembers that due clips were left behind the wait, which makes Update hold one step
            // when it resumes.
            if (i < orderCount_ && t >= order_[i]->GetStartTime()) flagsB_ |= kDueNotStarted;
            else flagsB_ &= ~kDueNotStarted;
        }
        while (ClipBase* clip = entered.Head()) {
            entered.Remove(clip);
            // The wait state is read before the update because the update may end the wait. If the
            // clip then finishes, the clips it blocked can start in this same frame.
            const std::uint8_t before = clip->GetWaiting();
            clip->OnUpdate(parameter);
            if (Finished(clip)) {
                ExitAndRelease(clip, parameter);
                if (before == 1) repeat = true;
            } else if (clip->GetWaiting() == 1) {
                AddWaitingClip(clip);
                // Puts the schedule time back to the clip's start: waiting at t = 230 with a start
                // of 200 adds 30 held ticks.
                heldTime_ += t - clip->GetStartTime();
            } else {
                active_.Append(clip);
            }
        }
    }
}

// Rebases the schedule time and plays the block forward to its start word without waiting for
// frames. With steps of 100 and a start word of 300, times 0, 100 and 200 are updated here and 300
// is left to the Update that both callers make next. The end-of-block answers are ignored
// meanwhile.
void Scheduler::Seek(std::int64_t time) {
    SetTimeBase(time);
    flagsB_ |= kSeeking;
    const std::uint8_t* block = CurrentBlock();
    const std::int32_t preroll = block ? binary_->BlockStartWord(block) : 0;
    while (GetScheduleTime() < preroll) {
        const std::int64_t before = GetScheduleTime();
        Update();
        timer_.Advance();
        if (GetScheduleTime() <= before) {
            // A speed of 0 or a waiting clip holding the whole step: playing on would never end.
            EngineLog("[WARNING][Scheduler] preroll made no progress: the rest plays in later frames\n", 2);
            break;
        }
    }
    flagsB_ &= ~kSeeking;
}

void Scheduler::SetBlockInstance(std::int32_t instance) {
    const std::int32_t block = binary_ ? binary_->InstanceBlock(static_cast<std::uint32_t>(instance)) : -1;
    // A forced block keeps the instance number even if that instance has no block of its own. With
    // neither, -1 makes CurrentBlock answer null.
    instance_ = block >= 0 || forcedBlock_ != kNoBlock ? instance : -1;
    blockIndex_ = forcedBlock_ != kNoBlock ? forcedBlock_ : (block >= 0 ? static_cast<std::uint16_t>(block) : kNoBlock);
    nextClip_ = 0;
    orderCount_ = 0;
    ForEachClipRecord(binary_, CurrentBlock(), [&](const std::uint8_t* r) {
        const std::int16_t index = ReadS16(r + 12);
        ClipBase* clip = GetClip(index);
        // Clips that BuildClips left out, for the hour or for want of a class, end up here too.
        // The message says that the clip with this id has not been created.
        if (!clip) {
            ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR] 指定のGIDのクリップが生成されていません。[gid=%u]\n", binary_->ClipGid(index));
            return;
        }
        if (orderCount_ < clipCount_) order_[orderCount_++] = clip;
    });
    flagsA_ |= kSeekPending;
}

// Switches and plays the first update of the new block within the same frame, so no frame passes
// between two blocks. A missing instance or a forced block resets the schedule instead.
void Scheduler::GoToBlock(std::int32_t instance) {
    const std::uint8_t* record = binary_ ? binary_->Instance(static_cast<std::uint32_t>(instance)) : nullptr;
    if (!record || forcedBlock_ != kNoBlock) {
        Reset();
        return;
    }
    if (flagsB_ & kSkipExtra) {
        flagsB_ &= ~kSkipExtra;
        stopRequest_ = kNoStop;
    }
    // The owner is told before anything changes, so its callback still finds the old block
    // current.
    if (owner_) owner_->NotifyBlockChange(GetFrame(), record[0], instance);
    SetBlockInstance(instance);
    flagsA_ &= ~kSeekPending;
    Seek(timer_.time);
    Update();
    // The request to run up to a named block is served once that block has been entered; the names
    // are compared in 16 characters.
    if (stopRequest_ == kStopAtBlock && std::strncmp(GetBlockName(blockIndex_), stopBlock_, 16) == 0)
        stopRequest_ = kNoStop;
}

// The owner has the last word and is asked even when the connections give -1, so it can extend or
// end the schedule.
std::int32_t Scheduler::ChooseNext(std::int32_t instance) {
    const std::uint8_t* record = instance < 0 ? nullptr : binary_->Instance(static_cast<std::uint32_t>(instance));
    std::int32_t next = record ? ChooseNextInstance(record, *this) : -1;
    if (owner_) next = owner_->NotifySelectNextBlock(next);
    return next;
}

void Scheduler::GoToNextBlock() {
    std::int32_t next = -1;
    if (forcedBlock_ == kNoBlock && binary_) {
        if (stopRequest_ == kNoStop || stopRequest_ == kStopAtBlock) {
            next = ChooseNext(instance_);
        } else if (stopRequest_ == kSkip) {
            next = ChooseNext(instance_);
            // A cycle of passed-over blocks would never end: give up after one visit each.
            std::uint32_t left = binary_->Layout().instanceCount;
            while (next >= 0) {
                const std::uint8_t* record = binary_->Instance(static_cast<std::uint32_t>(next));
                const std::uint8_t* block = record ? binary_->Block(record[0]) : nullptr;
                // Bit 1 of byte 26, value 2, marks a block that a skip passes over. The search
                // stops at the first block without it.
                if (!block || !(block[26] & 2)) break;
                next = left-- ? ChooseNext(next) : -1;
            }
        }
        const std::uint8_t* current = CurrentBlock();
        // Bit 0 of byte 26 marks a closing block. When a stop finds no successor and the current
        // block is not such a block, the last instance is still played if it is one; testing the
        // current block keeps it from being played over and over.
        if (next < 0 && stopRequest_ != kNoStop && !(current && (current[26] & 1))) {
            const std::uint32_t count = binary_->Layout().instanceCount;
            const std::uint8_t* last = count ? binary_->Instance(count - 1) : nullptr;
            const std::uint8_t* block = last ? binary_->Block(last[0]) : nullptr;
            if (block && (block[26] & 1)) next = static_cast<std::int32_t>(count - 1);
        }
    }
    if (next >= 0) {
        GoToBlock(next);
        return;
    }
    // kEnding is set only while the clips exit, so their exit code can tell a finished schedule
    // from a reset. kRanOut must be set before ApplyStatus, which uses it to choose the
    // notifications.
    flagsB_ |= kEnding;
    EndClips(active_);
    flagsB_ &= ~kEnding;
    flagsA_ |= kRanOut;
    stopRequest_ = kNoStop;
    // Applied at once instead of in the next frame, so Execute sees kEnded as soon as this
    // returns.
    requested_ = kEnded;
    ApplyStatus();
}

// Ends all clips, releases the proxies and returns to kReady at time 0 with no block. Registers
// and stop request are not touched here, and the seek flag makes the next start rebase its time.
void Scheduler::Reset() {
    if (kind_ == kFullSchedule) EngineLog("[Scheduler] Reset", 2);
    ClearMarks();
    instance_ = -1;
    // Clips see kEnding if the schedule had already run out, besides kResetting, which is set in
    // both cases.
    if (flagsA_ & kRanOut) flagsB_ |= kEnding;
    else flagsB_ &= ~kEnding;
    flagsB_ |= kResetting;
    EndClips(active_);
    EndClips(waiting_);
    if (binary_) {
        for (std::uint32_t i = 0; i < actorCount_; ++i) {
            if (!actors_[i]) continue;
            // Proxies are recognised by the type name in the binary, so without a binary none are
            // released here.
            if (std::strcmp(actors_[i]->GetType().Name(), "ProxyActor") == 0) DeferRelease(actors_[i]);
        }
    }
    FlushDeferred();
    flagsB_ &= ~(kEnding | kResetting | kSkipExtra | kDueNotStarted);
    if (tracks_) tracks_->EnableAll();
    flagsA_ &= ~(kStarted | kRanOut);
    flagsA_ |= kSeekPending;
    requested_ = kStatusNone;
    status_ = kReady;
    timer_.time = 0;
    heldTime_ = 0;
}

// The time changes at once, but the clips are ended and re-entered in the next Execute that is
// really playing. The current block stays.
void Scheduler::Restart(std::int64_t time) {
    flagsA_ |= kRestartPending;
    timer_.time = time;
}

void Scheduler::PassValue(std::int32_t ticks) {
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if (clip->IsScheduleClip()) clip->PassValue(ticks);
}

// Ends clips and proxies only; status, time and current block stay as they are.
void Scheduler::EndAll() {
    EndClips(active_);
    EndClips(waiting_);
    FlushDeferred();
}

void Scheduler::EndClipsFor(const void* object) {
    ClipParameter parameter(this);
    for (ClipBase* clip = active_.Head(); clip;) {
        ClipBase* next = clip->listNext;
        // Limited to running clips that are not already being forced to end; each decides for
        // itself whether it depends on the object.
        if (clip->GetState() == 2 && !clip->IsForceEnd() && clip->EndsFor(object, parameter)) {
            ExitAndRelease(clip, parameter);
            active_.Remove(clip);
        }
        clip = next;
    }
}

// Used when clips are entered, so running clips are not ended by a new filter. Schedules nested in
// active clips take it over at once; 0 accepts everything.
void Scheduler::SetClipFilter(std::uint16_t filter) {
    clipFilter_ = filter;
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if (clip->IsScheduleClip() && clip->GetNestedScheduler()) clip->GetNestedScheduler()->SetClipFilter(filter);
}

void Scheduler::SetClipPlayback(bool on) {
    if (on) flagsA_ |= kPlaybackOn;
    else flagsA_ &= ~kPlaybackOn;
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if (clip->IsScheduleClip() && clip->GetNestedScheduler()) clip->GetNestedScheduler()->SetClipPlayback(false);
}

void Scheduler::PauseClips() {
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if ((clip->GetState() == 1 || clip->GetState() == 2) && !clip->IsForceEnd()) clip->Pause();
}

void Scheduler::ResumeClips() {
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if ((clip->GetState() == 1 || clip->GetState() == 2) && !clip->IsForceEnd()) clip->Resume();
}

void Scheduler::RebindRecords() {
    if (!binary_) return;
    std::uint32_t k = 0;
    for (std::uint32_t b = 0; b < binary_->Layout().blockCount; ++b) {
        // Walks the records in the order BuildClips used and counts empty slots too, so each clip
        // gets its own record back. The view must already point at the new bytes.
        ForEachClipRecord(binary_, binary_->Block(b), [&](const std::uint8_t* r) {
            if (k < clipCount_ && allClips_[k]) allClips_[k]->SetRecord(r);
            ++k;
        });
    }
    for (std::uint32_t i = 0; i < actorCount_; ++i)
        if (actors_[i]) actors_[i]->SetRecord(binary_->Actor(i));
}

// The fourth row holds the position. Only rotation and position are stored, so a scale in the
// matrix does not come back from GetOriginMatrix.
void Scheduler::SetOriginMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& matrix) {
    originPosition_ = ::Varn::Kiva::Engine::Math::Vector{matrix[3].x, matrix[3].y, matrix[3].z, 1.0f};
    matrix.toQuaternion(originRotation_);
}

void Scheduler::GetOriginMatrix(::Varn::Kiva::Engine::Math::Matrix44& out) const {
    ::Varn::Kiva::Engine::Math::Matrix44::makeFromQuaternionTranslation(out, originRotation_, originPosition_);
}

bool Scheduler::HasConnections(std::int32_t instance) const {
    if (instance < 0 || !binary_) return false;
    const std::uint8_t* record = binary_->Instance(static_cast<std::uint32_t>(instance));
    return record && record[1] != 0;
}

// Sums block lengths from instance 0 along the first connection of each, without evaluating
// conditions or asking the owner. With lengths 100 and 50, t = 99 gives the first block, 100 the
// second and 150 null.
const std::uint8_t* Scheduler::GetBlockAtTime(std::int64_t t) const {
    if (!binary_) return nullptr;
    std::int64_t start = 0;
    std::int32_t instance = 0;
    // A graph that loops back is walked once.
    for (std::uint32_t left = binary_->Layout().instanceCount; left > 0 && instance >= 0; --left) {
        const std::uint8_t* record = binary_->Instance(static_cast<std::uint32_t>(instance));
        const std::uint8_t* block = record ? binary_->Block(record[0]) : nullptr;
        if (!block) return nullptr;
        start += binary_->BlockLength(block);
        if (t < start) return block;
        instance = record[1] != 0 ? record[16] : -1;
    }
    return nullptr;
}

void Scheduler::RestoreClips() {
    // The same test as in pausing and suspending: only clips in state 1 or 2 that are not being
    // forced to end are reached, and waiting clips are left out.
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if ((clip->GetState() == 1 || clip->GetState() == 2) && !clip->IsForceEnd()) clip->Restore();
}

void Scheduler::SuspendClips() {
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if ((clip->GetState() == 1 || clip->GetState() == 2) && !clip->IsForceEnd()) clip->Suspend();
}

void Scheduler::SetNestedSetting(std::uint16_t value) {
    // Kept here and handed down through the nested schedulers of active clips, each of which
    // passes it on in turn.
    nestedSetting_ = value;
    for (ClipBase* clip = active_.Head(); clip; clip = clip->listNext)
        if (clip->IsScheduleClip() && clip->GetNestedScheduler()) clip->GetNestedScheduler()->SetNestedSetting(value);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
