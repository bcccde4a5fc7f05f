/*
 * Owns the sound pages and decides in each frame which of their objects may sound. PreUpdate sets
 * last frame's candidates aside and updates the pages, whose objects enter themselves through
 * RegisterCandidate in a list per bus with limited places. PostUpdate compares the new lists with
 * the old ones, hands sounds over, stops the losers and updates the winners. Obstruction queries,
 * the tool link, statistics, text and debug drawing work on the same pages. Three locks divide the
 * state: lock_ for the pages, candidateLock_ for the lists and obstructionLock_ for the
 * obstruction candidates.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/ISoundDriver.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/LineSound.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Holds a lock for a scope, so every early return releases it. Methods that hold lock_ call others
// that take it again, as RemoveFromPage does with FindPage, so the lock must allow re-entry by its
// own thread.
class Guard {
public:
    explicit Guard(plat::os::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~Guard() { lock_.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

// The objectId of -1 marks a free place. Used places stand in front without gaps, so loops over a
// list stop at the first -1.
constexpr LayoutCandidate kEmpty = {0, 0.0f, 0, -1, 0};
constexpr std::uint32_t kMessageHeadSize = 16;

void Clear(LayoutCandidate* list, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) list[i] = kEmpty;
}

// Compares instead of subtracting, because a difference of two unsigned ids could overflow the int
// result.
int ByObjectId(const void* a, const void* b) {
    const std::uint32_t x = std::uint32_t(static_cast<const LayoutCandidate*>(a)->objectId);
    const std::uint32_t y = std::uint32_t(static_cast<const LayoutCandidate*>(b)->objectId);
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// The page array gets its full size here and does not grow; CreatePage refuses pages beyond it.
// The manager also enters itself in tuning_ as link and frame, which is how pages and objects
// reach back to it.
LayoutManager::LayoutManager(std::int32_t pageCapacity, std::int32_t objectsPerPage, std::int32_t obstructionsPerPage)
    : pageCapacity_(pageCapacity < 0 ? 0 : pageCapacity),
      objectsPerPage_(objectsPerPage),
      obstructionsPerPage_(obstructionsPerPage) {
    tuning_.listenerPanMode = 1;
    tuning_.link = this;
    tuning_.frame = this;
    // At least one pointer is requested even for a capacity of 0, so a null result can be taken as
    // a failed allocation.
    const std::size_t bytes = sizeof(SoundPage*) * std::size_t(pageCapacity_ > 0 ? pageCapacity_ : 1);
    pages_ = static_cast<SoundPage**>(SdMemoryAllocator::Allocate(bytes, kLabelSoundLayout));
    if (!pages_) {
        SdLog(1, "[sd][layout] the page array cannot be allocated");
        std::abort();
    }
    for (std::int32_t i = 0; i < pageCapacity_; ++i) pages_[i] = nullptr;
}

LayoutManager::~LayoutManager() {
    {
        Guard guard(lock_);
        for (std::int32_t i = 0; i < pageCount_; ++i) delete pages_[i];
        pageCount_ = 0;
        SdMemoryAllocator::Free(pages_);
        pages_ = nullptr;
    }
    FreeLists();
    obstructionCount_ = 0;
}

void LayoutManager::FreeLists() {
    Guard guard(candidateLock_);
    for (BusList& l : lists_) {
        // The previous list is the second half of the same block, so this one call frees both.
        SdMemoryAllocator::Free(l.current);
        l = BusList{};
    }
}

// ---- Settings

void LayoutManager::SetMute(bool mute, std::int32_t group) {
    if (group == -1) {
        muted_ = mute;
    } else if (group >= 0 && group < 64) {
        // The 1 is widened before the shift: groups 32 to 63 would not fit in a 32-bit value.
        const std::uint64_t bit = std::uint64_t(1) << group;
        tuning_.groupMuteMask = mute ? (tuning_.groupMuteMask | bit) : (tuning_.groupMuteMask & ~bit);
    }
}

bool LayoutManager::IsMute(std::int32_t group) {
    if (group == -1) return muted_;
    if (group < 0 || group >= 64) return false;
    return (tuning_.groupMuteMask >> group) & 1;
}

bool LayoutManager::SetVolumeSet(std::int32_t index) {
    if (index < 0 || index >= 4) return false;
    tuning_.volumeSet = std::uint8_t(index);
    return true;
}

void LayoutManager::GetDistanceFilterRange(float& nearRange, float& farRange) const {
    nearRange = tuning_.filterNear, farRange = tuning_.filterFar;
}
void LayoutManager::SetDistanceFilterRange(float nearRange, float farRange) {
    tuning_.filterNear = nearRange, tuning_.filterFar = farRange;
}
void LayoutManager::GetDistanceFilterCurve(float& scale, float& minimum) const {
    scale = tuning_.filterScale, minimum = tuning_.filterMinimum;
}
void LayoutManager::SetDistanceFilterCurve(float scale, float minimum) {
    tuning_.filterScale = scale, tuning_.filterMinimum = minimum;
}

void LayoutManager::SetAbGroups(std::int32_t a, std::int32_t b, float factorA, float factorB) {
    abGroupA_ = a, abGroupB_ = b, abFactorA_ = factorA, abFactorB_ = factorB;
}
void LayoutManager::GetAbGroups(std::int32_t& a, std::int32_t& b, float& factorA, float& factorB) const {
    a = abGroupA_, b = abGroupB_, factorA = abFactorA_, factorB = abFactorB_;
}

// The volume factor of one AB group. With groups 3 and 5 and factors 1.0 and 0.25, group 5 gets
// 0.25 and group 7, being in neither, gets 1.
float LayoutManager::GetAbGroupFactor(std::uint16_t group) const {
    if (abGroupA_ == 0 || abGroupB_ == 0) return 1.0f;
    if (group == abGroupA_) return abFactorA_;
    if (group == abGroupB_) return abFactorB_;
    return 1.0f;
}

void LayoutManager::SetListenerAngles(float a, float b) {
    if (tuning_.listeners) tuning_.listeners->SetListenerAngles(a, b);
}

bool LayoutManager::GetListenerAngles(float& a, float& b) {
    if (!tuning_.listeners) return false;
    tuning_.listeners->GetListenerAngles(a, b);
    return true;
}

void LayoutManager::SetExtCallback(ISoundExtCtrlCallback* callback) { extCallback_ = callback; }

void LayoutManager::SendExtValue(const SoundExtValue& value) {
    if (!extCallback_) return;
    // The callback takes a pointer it may write through, so it gets a copy and the caller's value
    // stays untouched.
    float v = value.value;
    extCallback_->Callback(value.objectId, value.functionNo, &v);
}

// ---- Wiring

void LayoutManager::SetSoundDriver(Driver::ISoundDriver* driver) {
    driver_ = driver;
    // With a null driver the existing lists stay as they are; PostUpdate then runs without the
    // driver's lock.
    if (!driver) return;
    const std::int32_t n = driver->GetBusCount();
    if (n < 0) return;
    FreeLists();
    Guard guard(candidateLock_);
    for (std::int32_t b = 0; b <= n && b < kMaxBuses; ++b) {
        // The limit is held to a byte, 0 to 255. A bus with limit 0 gets no list, and
        // RegisterCandidate turns away every sound on it.
        const std::int32_t limit = std::uint8_t(driver->GetBusMaxSounds(b));
        if (limit == 0) continue;
        // One block serves both frames: with a limit of 8 it has 16 entries, the first 8 for the
        // current list and the rest for the previous one.
        auto* block = static_cast<LayoutCandidate*>(
            SdMemoryAllocator::Allocate(sizeof(LayoutCandidate) * 2 * std::size_t(limit), kLabelSoundLayout));
        // A failed allocation costs this bus its list; the other buses are still set up.
        if (!block) continue;
        Clear(block, 2 * limit);
        lists_[b] = BusList{block, block + limit, limit};
    }
}

// Gives direct access to the current list rather than a copy. Entries count up to the first
// objectId of -1, and after PostUpdate they are in order of object id, no longer of rank.
const LayoutCandidate* LayoutManager::GetCandidates(std::int32_t bus, std::int32_t& limit) const {
    limit = 0;
    if (bus < 0 || bus >= kMaxBuses || !lists_[bus].current) return nullptr;
    limit = lists_[bus].limit;
    return lists_[bus].current;
}

// ---- Pages

std::int32_t LayoutManager::CreatePage(std::int32_t id) {
    // Held over both the search and the append, so two threads cannot create the same id twice.
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) {
        if (pages_[i]->GetPageId() == id) {
            SdLog(1, "(サウンドアプリ層かLAYプログラマ) 既に存在するSondPageの新規確保が要求されました。異常な指示です。 (PageID[%d])", id);
            return id;
        }
    }
    if (pageCount_ >= pageCapacity_) {
        SdLog(1, "(サウンドドライバ層) 配置ページの配列数が足りないのでSoundPageが生成出来ません ([%d])", pageCount_);
        return 0;
    }
    // All pages get a pointer to the one tuning_ of the manager.
    SoundPage* page = new (kLabelSoundLayout) SoundPage(&tuning_, id, objectsPerPage_, obstructionsPerPage_);
    if (!page) return 0;
    pages_[pageCount_++] = page;
    if (pageCount_ > peakPageCount_) peakPageCount_ = pageCount_;
    return id;
}

// The lock ends with the return. A caller that goes on to use the page takes lock_ around both
// steps, as RemoveFromPage does.
SoundPage* LayoutManager::FindPage(std::int32_t id) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i)
        if (pages_[i]->GetPageId() == id) return pages_[i];
    return nullptr;
}

PageController* LayoutManager::GetPageController(PageController* storage, std::int32_t id) {
    if (storage) *storage = PageController(id, this);
    return storage;
}

void LayoutManager::DeletePageIfSet(std::int32_t id) {
    if (id != 0) DeletePage(id);
}

void LayoutManager::DeletePage(std::int32_t id) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) {
        if (pages_[i]->GetPageId() != id) continue;
        delete pages_[i];
        // Closes the gap by shifting instead of moving the last page in, because the order counts:
        // TransformPosFirstPage uses index 0 and GetNextData starts at index 1. Pages 1, 5, 9
        // without 5 become 1, 9.
        for (std::int32_t j = i; j + 1 < pageCount_; ++j) pages_[j] = pages_[j + 1];
        pages_[--pageCount_] = nullptr;
        return;
    }
}

void LayoutManager::RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->RemoveObjectsOfBus(bus, fadeMs);
}
void LayoutManager::SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->SetPauseOfBus(bus, pause, fadeMs);
}
void LayoutManager::RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->RemoveObjectsOfBank(bank, fadeMs);
}
void LayoutManager::SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->SetPauseOfBank(bank, pause, fadeMs);
}
void LayoutManager::RemoveAllObjects(std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->RemoveGroup(-1, fadeMs);
}
void LayoutManager::RemoveAllObjects(const TimeRecord* fade) {
    RemoveAllObjects(fade ? Driver::TicksToMilliseconds(*fade) : 0);
}
void LayoutManager::SetPauseAll(bool pause, std::int32_t fadeMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->SetPauseAll(pause, fadeMs);
}
void LayoutManager::SetPauseAll(bool pause, const TimeRecord* fade) {
    SetPauseAll(pause, fade ? Driver::TicksToMilliseconds(*fade) : 0);
}
bool LayoutManager::IsBankUnused(std::uint32_t bank) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i)
        if (!pages_[i]->IsBankUnused(bank)) return false;
    return true;
}

void LayoutManager::AddPosAll(const Vector& offset, bool jump) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->AddPosAll(offset, jump);
}

void LayoutManager::TransformPosFirstPage(const Matrix44& m) {
    Guard guard(lock_);
    if (pageCount_ > 0) pages_[0]->TransformPosAll(m);
}

// ---- The frame

bool LayoutManager::PreUpdate(std::int32_t elapsedMs) {
    // A muted manager leaves before the lists are touched, so no object competes for a place in
    // this frame.
    if (muted_) return true;
    {
        Guard guard(candidateLock_);
        for (BusList& l : lists_) {
            if (!l.current) continue;
            // Must come before the clearing below: PostUpdate needs last frame's list to see who
            // has dropped out.
            std::memcpy(static_cast<void*>(l.previous), l.current, sizeof(LayoutCandidate) * std::size_t(l.limit));
            Clear(l.current, l.limit);
        }
    }
    Guard guard(lock_);
    if (pageCount_ >= pageCapacity_)
        SdLog(1, "(サウンドドライバ層) サウンドページの配列数がMAXに到達です([%d])", pageCount_);
    if (tuning_.listeners) tuning_.listeners->ClearEnvironmentAdjust();
    // Every page finishes pass 0 before the first one begins pass 1, so work in the second pass
    // can build on the first pass of all pages.
    for (std::int32_t pass = 0; pass < 2; ++pass)
        for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->Update(elapsedMs, pass);
    return true;
}

// Enters an object in its bus list, which is kept by falling priority and, within a priority, by
// falling volume. True means it has a place for now; a better one that registers later can still
// push it out.
bool LayoutManager::RegisterCandidate(SoundObject* object, std::uint8_t bus, std::int32_t priority, float volume) {
    if (!object || bus >= kMaxBuses || !lists_[bus].current) return false;
    // Both extremes are taken before the competition, so MeasureAt also counts sounds that then
    // get no place.
    if (volume > loudest_) loudest_ = volume;
    const float filter = object->GetFilterIfPlaying();
    if (filter < lowestFilter_) lowestFilter_ = filter;
    Guard guard(candidateLock_);
    LayoutCandidate* list = lists_[bus].current;
    const std::int32_t n = lists_[bus].limit;
    // Priorities are compared as unsigned numbers, so a negative one ranks above all positive
    // ones.
    const std::uint32_t p = std::uint32_t(priority);
    const std::uint32_t g = object->GetAbGroupNo();
    // A list holds at most one member of each AB group; group 0 means no group and skips this.
    if (g != 0) {
        for (std::int32_t i = 0; i < n && list[i].objectId != -1; ++i) {
            if (list[i].abGroup != g) continue;
            // The newcomer must match or beat the sitting member in both priority and volume.
            // Against priority 5 and volume 0.6, a newcomer with 5 and 0.4 is refused and one with
            // 5 and 0.7 takes over.
            if (list[i].priority > p || list[i].volume > volume) return false;
            for (std::int32_t j = i; j + 1 < n; ++j) list[j] = list[j + 1];
            // The removal leaves a free place at the end, so the search below cannot fail for this
            // newcomer.
            list[n - 1] = kEmpty;
            break;
        }
    }
    std::int32_t place = 0;
    // An equal entry does not hold the newcomer back, so on a full tie the later one goes in
    // front. Into (5, 0.9), (5, 0.4), (2, 0.8) a sound with priority 5 and volume 0.6 goes to
    // place 1.
    while (place < n && list[place].objectId != -1 &&
           (list[place].priority > p || (list[place].priority == p && list[place].volume > volume)))
        ++place;
    // The list is full of better candidates.
    if (place == n) return false;
    // The last entry falls off; only the reconciliation of PostUpdate acts on its object.
    for (std::int32_t j = n - 1; j > place; --j) list[j] = list[j - 1];
    list[place] = LayoutCandidate{p, volume, object->GetPageId(), object->GetObjectId(), g};
    return true;
}

// Obstructions beyond kMaxObstructionCandidates are dropped without notice. The array is shared,
// so both queries that fill it hold obstructionLock_ while they do.
void LayoutManager::PushObstructionCandidate(SoundObject* obstruction) {
    if (obstructionCount_ < kMaxObstructionCandidates) obstructionCandidates_[obstructionCount_++] = obstruction;
}

namespace {

float Distance(const Vector& a, const Vector& b) { return a.distance3(b); }

// The w of 0 marks a direction, which a translation does not move.
Vector Minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// Boards and polygons answer the share of the segment, boxes and tubes a length from its
// start: the walk orders them all by length, or a far board would come before a near box.
float EntryLength(const SoundObject* o, float t, const Vector& direction) {
    const std::uint8_t type = o->Header().type;
    if (type != BoardObstruction::kType && type != PolygonObstruction::kType) return t;
    // A share of 0.25 on a segment 40 long becomes 10, which can be compared with a box entered at
    // length 12.
    return t * std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
}

}  // namespace

// Walks from the listener to the source, crossing the nearest obstruction in each round, either
// round a detour point or straight through. Results come in two sets: detourVolume and filter for
// the path that goes round where it can, wallVolume and wallFilter for the straight way through
// everything. On a hit, source is replaced by the first stop of the path, the point the sound
// seems to come from. False means a free line: source and firstHit are unchanged, the factors are
// 1 and the length is 0.
bool LayoutManager::ObstructionWalk(Vector& source, float& detourVolume, float& filter, Vector& firstHit,
                                   float& wallVolume, float& wallFilter, float& pathLength) {
    Vector l;
    if (tuning_.listeners) tuning_.listeners->GetListenerPosition(l);
    // The box around the segment lets the pages leave out obstructions that cannot touch it.
    const Vector boxMin(std::min(l.x, source.x), std::min(l.y, source.y), std::min(l.z, source.z), 1.0f);
    const Vector boxMax(std::max(l.x, source.x), std::max(l.y, source.y), std::max(l.z, source.z), 1.0f);
    // Held to the end of the walk, because the candidate array is in use throughout; lock_ covers
    // just the collecting.
    Guard obstructions(obstructionLock_);
    {
        Guard guard(lock_);
        for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->CollectObstructions(boxMin, boxMax);
    }
    detourVolume = filter = wallVolume = wallFilter = 1.0f;
    pathLength = 0.0f;
    bool hit = false;
    Vector first, last;
    // Each round removes the obstruction it crosses as well as those it misses, so the loop ends
    // after at most as many rounds as there were candidates.
    while (obstructionCount_ > 0) {
        const Vector direction = Minus(source, l);
        std::int32_t winner = -1;
        float best = 0.0f;
        Vector winnerHit;
        // The index moves on only when the entry stays; after a removal the next candidate has
        // slid into the same place.
        for (std::int32_t i = 0; i < obstructionCount_;) {
            Vector at;
            float topOrBottom = 0.0f;
            float t = obstructionCandidates_[i]->IntersectSegment(l, direction, at, topOrBottom);
            if (t < 0.0f) {
                // Missed: out of this walk for good.
                for (std::int32_t j = i; j + 1 < obstructionCount_; ++j)
                    obstructionCandidates_[j] = obstructionCandidates_[j + 1];
                --obstructionCount_;
                if (winner > i) --winner;
                continue;
            }
            t = EntryLength(obstructionCandidates_[i], t, direction);
            if (winner < 0 || t < best) winner = i, best = t, winnerHit = at;
            ++i;
        }
        // Every remaining candidate was missed: the rest of the way is free.
        if (winner < 0) break;
        SoundObject* w = obstructionCandidates_[winner];
        float vf = 1.0f, hf = 1.0f;
        w->GetObstructionFactors(vf, hf, best, 0);
        // The wall factors take in every obstruction hit, including those the other path goes
        // round.
        wallVolume *= vf;
        wallFilter *= hf;
        Vector detour;
        Vector next;
        // A way round costs no volume, but the bend dulls the sound; the filter drops with its
        // sharpness.
        if (w->FindDetourPoint(winnerHit, detour, source, l)) {
            pathLength += Distance(l, detour);
            Vector toL, toS;
            Minus(l, detour).normalize3(toL);
            Minus(source, detour).normalize3(toS);
            // The cosine of the angle at the detour point between the ways to the listener and to
            // the source.
            const float c = toL.x * toS.x + toL.y * toS.y + toL.z * toS.z;
            // A straight path has c = -1 and keeps the factor 1, a right angle has c = 0 and gives
            // 0.5, and a path that folds back has c = 1 and gives 0.
            filter *= 1.0f - (c + 1.0f) * 0.5f;
            next = detour;
        } else {
            // No way round: this path also goes through the wall and takes the wall's own factors.
            detourVolume *= vf;
            filter *= hf;
            pathLength += Distance(l, winnerHit);
            next = winnerHit;
        }
        // The first stop is kept apart, since it is the one the listener hears the sound from.
        if (!hit) {
            first = next;
            firstHit = winnerHit;
            hit = true;
        }
        last = next;
        // The next leg starts at this stop, so the remaining obstructions are tested against a new
        // segment, and one that lay on the old line may now be missed.
        l = next;
        for (std::int32_t j = winner; j + 1 < obstructionCount_; ++j)
            obstructionCandidates_[j] = obstructionCandidates_[j + 1];
        --obstructionCount_;
        // Both paths are silent and no further obstruction could make them louder.
        if (detourVolume <= 0.0f && wallVolume <= 0.0f) break;
    }
    obstructionCount_ = 0;
    if (!hit) return false;
    // Adds the last leg and must precede the next line, which overwrites source. A detour point 3
    // from the listener and 4 from the source gives a length of 7.
    pathLength += Distance(source, last);
    source = Vector(first.x, first.y, first.z, source.w);
    return true;
}

// Applies the obstructions that the listener stands inside. volume is scaled from the value passed
// in, while filter starts afresh at 1; true means at least one obstruction counted.
bool LayoutManager::InsideObstructionFactors(float& volume, float& filter) {
    Vector l;
    if (tuning_.listeners) tuning_.listeners->GetListenerPosition(l);
    Guard obstructions(obstructionLock_);
    obstructionCount_ = 0;
    {
        Guard guard(lock_);
        for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->CollectInsideObstructions(l);
    }
    filter = 1.0f;
    bool inside = false;
    // Stops once the volume is 0, as further factors cannot change it.
    for (std::int32_t i = 0; i < obstructionCount_ && volume > 0.0f; ++i) {
        SoundObject* o = obstructionCandidates_[i];
        if (o->IsInside(l) != 1) continue;
        float vf = 1.0f, hf = 1.0f;
        // The depth inside the obstruction, as its distance to the walls, takes the place that the
        // entry length has in ObstructionWalk.
        o->GetObstructionFactors(vf, hf, o->DistanceToWalls(l), 0);
        volume *= vf;
        filter *= hf;
        inside = true;
    }
    obstructionCount_ = 0;
    return inside;
}

// Null when either the page or the object is gone. Callers in PostUpdate hold lock_ while they use
// the result.
SoundObject* LayoutManager::FindObject(std::int32_t pageId, std::int32_t objectId) {
    SoundPage* page = FindPage(pageId);
    return page ? page->FindObject(objectId) : nullptr;
}

void LayoutManager::RemoveFromPage(std::int32_t pageId, std::int32_t objectId) {
    Guard guard(lock_);
    if (SoundPage* page = FindPage(pageId)) page->RemoveObjectNow(objectId, true);
}

// Settles the frame in a fixed order: hand-overs within AB groups, then the stopping of those that
// lost their place, then sorting, then the update of the remaining sounds. Hand-over has to come
// first, because the second step may remove the object that still holds the sound. candidateLock_
// is held throughout, so no candidate can register in between.
bool LayoutManager::PostUpdate() {
    Guard candidates(candidateLock_);
    // AB groups: the new loudest member takes over the sound of the old one.
    for (BusList& l : lists_) {
        for (std::int32_t i = 0; l.current && i < l.limit && l.current[i].objectId != -1; ++i) {
            const LayoutCandidate& c = l.current[i];
            if (c.abGroup == 0) continue;
            for (std::int32_t j = 0; j < l.limit && l.previous[j].objectId != -1; ++j) {
                const LayoutCandidate& p = l.previous[j];
                if (p.abGroup != c.abGroup) continue;
                // The same object holds the group's place as before, so there is nothing to hand
                // over.
                if (p.pageId != c.pageId || p.objectId != c.objectId) {
                    Guard guard(lock_);
                    SoundObject* to = FindObject(c.pageId, c.objectId);
                    SoundObject* from = FindObject(p.pageId, p.objectId);
                    // Both must use the same sound of the same bank; otherwise the old member
                    // keeps its sound and the next step deals with it.
                    if (to && from && to->GetBankId() == from->GetBankId() &&
                        to->GetSoundNumber() == from->GetSoundNumber())
                        from->HandOverSound(*to);
                }
                // A list has one member per AB group, so the first match settles it.
                break;
            }
        }
    }
    // Those that were candidates and are none now stop, or leave their page.
    for (BusList& l : lists_) {
        for (std::int32_t j = 0; l.previous && j < l.limit && l.previous[j].objectId != -1; ++j) {
            const LayoutCandidate& p = l.previous[j];
            bool still = false;
            for (std::int32_t i = 0; i < l.limit && !still; ++i)
                still = l.current[i].objectId == p.objectId && l.current[i].pageId == p.pageId;
            if (still) continue;
            Guard guard(lock_);
            SoundObject* o = FindObject(p.pageId, p.objectId);
            // A paused object has no place in the list but is left alone, so that it can go on
            // later.
            if (!o || o->IsPaused()) continue;
            // With the keep flag the object loses its sound but stays on its page and can compete
            // again; without it the object is removed.
            if (o->HasKeepFlag()) o->StopSound(0);
            else RemoveFromPage(p.pageId, p.objectId);
        }
    }
    for (BusList& l : lists_) {
        if (!l.current) continue;
        std::int32_t valid = 0;
        while (valid < l.limit && l.current[valid].objectId != -1) ++valid;
        // Sorts just the used places, so the free ones stay at the end. This gives up the order of
        // rank, which is no longer needed: the next frame only searches this list and starts a new
        // one.
        std::qsort(l.current, std::size_t(valid), sizeof(LayoutCandidate), ByObjectId);
    }
    // Taken once around the sound updates of all buses rather than for each object.
    if (driver_) driver_->Lock();
    for (BusList& l : lists_) {
        for (std::int32_t i = 0; l.current && i < l.limit && l.current[i].objectId != -1; ++i) {
            const LayoutCandidate& c = l.current[i];
            Guard guard(lock_);
            // Looked up by id again, because an object may have left its page since it registered.
            SoundObject* o = FindObject(c.pageId, c.objectId);
            // False from UpdateSound means that the object is finished, and it leaves its page.
            if (o && !o->UpdateSound()) RemoveFromPage(c.pageId, c.objectId);
        }
    }
    if (driver_) driver_->Unlock();
    // Runs from 0 to kLayoutUpdateDivisor - 1 and starts again, one step per frame.
    tuning_.updatePhase = (tuning_.updatePhase + 1) % kLayoutUpdateDivisor;
    return true;
}

// Reports the loudest volume and the lowest filter value among the sounds that register during one
// update with no time passing.
void LayoutManager::MeasureAt(const Vector& position, float& loudest, float& lowestFilter) {
    (void)position;  // the listener setter it went to is obsolete
    // Starting from silence and an open filter lets the first sound that is louder or duller
    // replace them; with no sound the results are 0 and 1.
    loudest_ = 0.0f;
    lowestFilter_ = 1.0f;
    if (ListenerManager* listeners = tuning_.listeners) {
        listeners->SetPosition(2, 0);
        listeners->Update(0);
    }
    // This is the ordinary first half of a frame: it also replaces the candidate lists. If the
    // manager is muted it does nothing, and the start values are returned.
    PreUpdate(0);
    loudest = loudest_;
    lowestFilter = lowestFilter_;
}

// ---- Data and statistics

void LayoutManager::BeginDataIteration() {
    Guard guard(lock_);
    // The iteration begins with the second page; the one at index 0 is left out.
    cursorPage_ = 1;
    cursorObject_ = 0;
}

std::int32_t LayoutManager::GetNextData(void* buffer, std::int32_t size) {
    Guard guard(lock_);
    while (cursorPage_ < pageCount_) {
        const std::int32_t n = pages_[cursorPage_]->GetObjectData(cursorObject_, buffer, size);
        // This page has no more objects: go on with the first object of the next one.
        if (n == -1) {
            ++cursorPage_;
            cursorObject_ = 0;
            continue;
        }
        if (n == 0) return 0;
        ++cursorObject_;
        return n;
    }
    return -1;
}

bool LayoutManager::GetStatistics(std::int32_t* record) {
    if (!record) return false;
    Guard guard(lock_);
    // The maxima below start from these zeros, and words 9 to 11 stay 0 when there is no listener
    // manager.
    for (std::int32_t i = 0; i < kStatisticsWords; ++i) record[i] = 0;
    record[0] = pageCount_;
    record[1] = peakPageCount_;
    record[2] = pageCapacity_;
    record[5] = objectsPerPage_;
    record[8] = obstructionsPerPage_;
    for (std::int32_t i = 0; i < pageCount_; ++i) {
        std::int32_t s, ps, o, po;
        pages_[i]->GetStatistics(s, ps, o, po);
        // The figures of the pages are combined as maxima, not sums: pages with 10 and 25 report
        // 25, which can be compared with the capacity of one page.
        if (s > record[3]) record[3] = s;
        if (ps > record[4]) record[4] = ps;
        if (o > record[6]) record[6] = o;
        if (po > record[7]) record[7] = po;
    }
    if (tuning_.listeners) tuning_.listeners->GetListenerCounts(record[9], record[10], record[11]);
    return true;
}

// ---- Tool link

void LayoutManager::SendLinkMessage(const std::uint8_t* data, std::uint32_t size) {
    // Without an active link or a sender the message is dropped.
    if (linkActive_ && sender_) sender_(data, std::int32_t(size));
}

// Sends a head of kind and size followed by twelve bytes of body, 16 in all. The body is copied as
// it is, so the caller must already have put it in the link's byte order.
std::int32_t LayoutManager::Send16(std::uint16_t kind, const std::uint8_t* body12) {
    if (!linkActive_ || !sender_) return 0;
    std::uint8_t message[kMessageHeadSize];
    LinkBytes::Put16(message, kind, linkLittle_);
    LinkBytes::Put16(message + 2, kMessageHeadSize, linkLittle_);
    std::memcpy(message + 4, body12, 12);
    return sender_(message, kMessageHeadSize);
}

std::int32_t LayoutManager::SendSettings() {
    std::uint8_t body[12];
    // The places must match kind 7 in ReceiveMessages, where this body starts at byte 4: four
    // single bytes, then the two floats at 8 and 12.
    body[0] = std::uint8_t(tuning_.listenerPanMode);
    body[1] = std::uint8_t(tuning_.obstructionMode);
    body[2] = tuning_.movementTracking ? 1 : 0;
    body[3] = std::uint8_t(tuning_.panMode);
    LinkBytes::PutF32(body + 4, tuning_.rearVolumeAttenuation, linkLittle_);
    LinkBytes::PutF32(body + 8, tuning_.rearFilterAttenuation, linkLittle_);
    return Send16(7, body);
}

std::int32_t LayoutManager::SendRequest() {
    const std::uint8_t body[12] = {};
    return Send16(9, body);
}

// Carries out a buffer of messages laid end to end, each with its own size in the head.
bool LayoutManager::ReceiveMessages(const std::uint8_t* data, std::int32_t length) {
    // An empty buffer is a success; a negative length, or null data with a length, is not.
    if (!data || length <= 0) return length == 0;
    std::uint32_t at = 0;
    const std::uint32_t total = std::uint32_t(length);
    while (at < total) {
        const std::uint8_t* m = data + at;
        const std::uint32_t left = total - at;
        if (left < kMessageHeadSize) return false;
        std::uint16_t kind, size;
        // Copied out instead of read through a cast, because a message may start at an address
        // that does not suit the type.
        std::memcpy(&kind, m, 2);
        std::memcpy(&size, m + 2, 2);
        // The tool wrote the size: it must cover a head and stay inside the buffer.
        if (size < kMessageHeadSize || size > left) return false;
        std::int32_t pageId, objectId;
        std::memcpy(&pageId, m + 4, 4);
        std::memcpy(&objectId, m + 8, 4);
        switch (kind) {
        case 1:
            CreatePage(pageId);
            break;
        case 2:
            DeletePageIfSet(pageId);
            break;
        case 3: {
            // Makes sure that the record's header is there before its size and type are read from
            // it.
            if (size < kMessageHeadSize + sizeof(SoundObjectHeader)) return false;
            std::uint16_t recordSize;
            std::memcpy(&recordSize, m + kMessageHeadSize, 2);
            const std::uint8_t type = m[kMessageHeadSize + 2];
            const std::uint32_t kindSize = SoundPage::RecordSizeOfType(type);
            // The type must be known, the size must be the one for that type, and the record must
            // lie within the message: a record of 64 bytes needs a message of at least 80.
            if (kindSize == 0 || recordSize != kindSize || kMessageHeadSize + recordSize > size) return false;
            SoundPage* page = FindPage(pageId);
            if (!page || !page->RegisterFromTool(m, size)) return false;
            break;
        }
        case 4: {
            // Keeps the page from being deleted between the lookup and the removal.
            Guard guard(lock_);
            SoundPage* page = FindPage(pageId);
            if (!page) return false;
            page->RemoveObjectNow(objectId, true);
            break;
        }
        case 7:
            tuning_.listenerPanMode = m[4];
            tuning_.obstructionMode = m[5];
            tuning_.movementTracking = m[6] != 0;
            tuning_.panMode = m[7];
            std::memcpy(&tuning_.rearVolumeAttenuation, m + 8, 4);
            std::memcpy(&tuning_.rearFilterAttenuation, m + 12, 4);
            break;
        case 9:
            DeletePage(1);
            break;
        default:
            // Kinds not handled above go to the listener manager; if there is none or it refuses,
            // the rest of the buffer is not read.
            if (!tuning_.listeners || !tuning_.listeners->ReceiveMessage(m, size, linkLittle_)) return false;
            break;
        }
        // Size is at least 16 here, so every round moves on.
        at += size;
    }
    return true;
}

// ---- Layout text

bool LayoutManager::WriteText(std::FILE* file) {
    if (!file) return false;
    // Held for the whole text, so no page can come or go while it is written.
    Guard guard(lock_);
    return LayoutText::WriteLayout(*this, file);
}

bool LayoutManager::ReadText(std::FILE* file) {
    if (!file) return false;
    Guard guard(lock_);
    return LayoutText::ReadLayout(*this, file);
}

// ---- Debug view

void LayoutManager::SetDebugView(plat::window::Window window, plat::window::DrawContext dc, float scale) {
    debugWindow_ = window, debugDc_ = dc, debugScale_ = scale;
}

// Each page draws into the window given here, not into the one from SetDebugView.
void LayoutManager::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < pageCount_; ++i) pages_[i]->DrawDebug(window, dc);
}

void LayoutManager::DrawDebugLine(const Vector& a, const Vector& b) {
    Matrix44 view;
    if (!tuning_.listeners || !tuning_.listeners->GetListenerMatrix(view)) return;
    plat::window::Rect client{};
    if (!plat::window::getClientRect(debugWindow_, &client)) return;
    Vector la, lb;
    // With w = 1 the listener's translation applies, so the line is drawn relative to the
    // listener, who is the centre of the window.
    view.transformVector(la, Vector(a.x, a.y, a.z, 1.0f));
    view.transformVector(lb, Vector(b.x, b.y, b.z, 1.0f));
    const std::int32_t w = client.right / 2, h = client.bottom / 2;
    // A view from above: x runs across, z runs down, and the height is left out.
    plat::window::moveTo(debugDc_, w + ToDebugPixels(debugScale_ * la.x), h + ToDebugPixels(debugScale_ * la.z));
    plat::window::lineTo(debugDc_, w + ToDebugPixels(debugScale_ * lb.x), h + ToDebugPixels(debugScale_ * lb.z));
}

namespace {

// The record copied out first: layout data need not be aligned for the kind's record.
template <class Record>
float DistanceOf(const void* record, const Matrix44& placement, const Vector& listener) {
    alignas(16) Record r;
    std::memcpy(static_cast<void*>(&r), record, sizeof r);
    return DistanceToPoint(r, placement, listener);
}

}  // namespace

// Finds the distance from raw layout data, before any object exists for it, by choosing the record
// type from the header. A null record or a kind without a distance gives 0.
float DistanceByKind(const void* record, const Matrix44& placement, const Vector& listener) {
    if (!record) return 0.0f;
    SoundObjectHeader head;
    std::memcpy(&head, record, sizeof head);
    switch (head.type) {
    case PointSound::kType: return DistanceOf<PointSoundRecord>(record, placement, listener);
    case PointDirSound::kType: return DistanceOf<PointDirSoundRecord>(record, placement, listener);
    case LineSound::kType: return DistanceOf<LineSoundRecord>(record, placement, listener);
    case PolyLineSound::kType: return DistanceOf<PolyLineSoundRecord>(record, placement, listener);
    case SurfaceSound::kType: return DistanceOf<SurfaceSoundRecord>(record, placement, listener);
    case BoardObstruction::kType: return DistanceOf<BoardObstructionRecord>(record, placement, listener);
    case PolygonObstruction::kType: return DistanceOf<PolygonObstructionRecord>(record, placement, listener);
    default:
        return 0.0f;  // ambient, direction and polygon sounds are never out of range
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

namespace {

// Does the same as Guard through the manager's public Lock and Unlock, because the text functions
// are not members and cannot reach lock_.
class ManagerLock {
public:
    explicit ManagerLock(LayoutManager& m) : m_(m) { m_.Lock(); }
    ~ManagerLock() { m_.Unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    LayoutManager& m_;
};

}  // namespace

// Writes the head, each page in array order, and the end mark. If a page fails, the text stops
// there without the end mark.
bool WriteLayout(LayoutManager& manager, std::FILE* file) {
    std::fprintf(file, "[StartOfSoundLayout]\n");
    std::fprintf(file, "SoundLayoutVersion = %d\n", 0);
    std::fprintf(file, "\n");
    {
        ManagerLock lock(manager);
        for (std::int32_t i = 0; i < manager.GetPageCount(); ++i)
            if (!manager.GetPageAt(i)->WriteText(file)) return false;
    }
    std::fprintf(file, "[EndOfSoundLayout]\n");
    std::fprintf(file, "\n");
    return true;
}

// Creates and fills a page for each PageID line until the end mark or the end of the file, which
// both count as success. A page that already exists is filled further, since CreatePage answers
// its id too. After a failure the pages read so far stay.
bool ReadLayout(LayoutManager& manager, std::FILE* file) {
    char buffer[kLineBufferSize];
    for (;;) {
        char* token = nullptr;
        const Line line = NextLine(file, buffer, token);
        if (line == Line::kEnd) return true;
        if (line == Line::kSkip) continue;
        if (!token) return false;
        if (std::strcmp(token, "EndOfSoundLayout") == 0) return true;
        // Other keys at this level are passed over, the start mark and the version line among
        // them.
        if (std::strcmp(token, "PageID") != 0) continue;
        int id = 0;
        if (!NextInt(id)) return false;
        // A full page array answers 0, page 0's id: the text must not land in the driver's page.
        if (manager.CreatePage(id) != id) {
            SdLog(1, "[sd][layout] the layout text's page %d cannot be created; the read stops", id);
            return false;
        }
        // For id 0 the test above cannot tell success from failure, as both answer 0; the lookup
        // does.
        SoundPage* page = manager.FindPage(id);
        if (!page || !ReadPage(*page, file)) return false;
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
