/*
 * Turns the track and key-list records of an animation image into curves, steps them by frame and
 * tells the targeted primitive buffers which sub-buffer is current. BuildFromImage comes first and
 * copies keys and child lists into one block, so playback no longer reads the image. The caller
 * then fills in target addresses through GetTrackTarget. Update runs SetFrame, which sets the
 * curve times and marks children of stopped tracks as finished, then uses both to pick the values
 * it sends.
 */
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {

constexpr std::uint32_t kKeyLists = 1;
constexpr std::uint32_t kTracks = 2;

// Goes through memcpy because a field's offset in a record need not suit T's alignment.
template <class T>
T Read(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Rounds up to a multiple of 16: 20 becomes 32, and 32 stays 32.
std::uint64_t Align16(std::uint64_t n) { return (n + 15) & ~std::uint64_t(15); }

}  // namespace

// --- Curve ---

void VfxAnimationCurve::Init(float extra, float startFrame, float endFrame) {
    flags &= ~(kReverse | kStarted);
    loopExtra = extra;
    start = startFrame;
    end = endFrame;
    rate = 1.0f;
    Reset();
}

void VfxAnimationCurve::Reset() {
    if (flags & kReverse) {
        time = end;
        // Reverse play starts at the last key; the zero test keeps an empty curve from wrapping to
        // key 4294967295.
        currentKey = keyCount ? keyCount - 1 : 0;
    } else {
        time = 0;
        currentKey = 0;
    }
    secondTime = 0;
    flags = (flags & ~kPastEnd) | kResetDone;
}

void VfxAnimationCurve::SetTime(float t) {
    time = t;
    // Frames far outside the int range would make the conversion undefined: they name no key.
    const bool inRange = t > -2147483648.0f && t < 2147483648.0f && start > -2147483648.0f && start < 2147483648.0f;
    // One key per whole frame from start: with start 10 and 5 keys, t 12.7 gives 12 - 10 = key 2,
    // while t 15 gives 5, out of range, so key 0. Subtracting in 64 bits avoids int32 overflow.
    const std::int64_t d = inRange ? std::int64_t(std::int32_t(t)) - std::int64_t(std::int32_t(start)) : -1;
    currentKey = d >= 0 && d < std::int64_t(keyCount) ? std::uint32_t(d) : 0;
    if (end < t)
        flags |= kPastEnd;
    else if (end > t)
        flags &= ~kPastEnd;
    if (t >= start)
        flags |= kStarted;
    else
        flags &= ~kStarted;
}

float VfxAnimationCurve::GetValue() const {
    if (!keys || keyCount == 0) return 0.0f;
    // With bit 0x2 set the curve holds its final value in the direction of play and ignores
    // currentKey, which SetTime drops to 0 for a frame past the keys.
    if (!(flags & 0x2)) return keys[currentKey < keyCount ? currentKey : 0].value;
    return (flags & kReverse) ? keys[0].value : keys[keyCount - 1].value;
}

void VfxAnimationCurve::SetKey(std::uint32_t j, float x, float value) {
    if (!keys || j >= keyCount) return;
    keys[j].x = x;
    keys[j].value = value;
}

void VfxAnimationCurve::SetRate(float speed) {
    rate = speed;
    if (speed < 0)
        flags |= kReverse;
    else
        flags &= ~kReverse;
}

// --- Resource ---

VfxAnimationResource::~VfxAnimationResource() { Free_(); }

// tracks_ is the start of the single block, so one Free also releases keys, child lists and walk
// arrays, and pointers from GetTrackTarget become invalid. Speed returns to 1, so SetSpeed has to
// be repeated after a rebuild.
void VfxAnimationResource::Free_() {
    if (tracks_) Common::Memory::Free(tracks_);
    tracks_ = nullptr;
    visited_ = nullptr;
    walk_ = nullptr;
    trackCount_ = 0;
    speed_ = 1.0f;
    loop_ = 0;
    ended_ = 0;
}

// The old tracks go before anything is checked, so a false return leaves the resource empty. An
// image without tracks also leaves it empty but returns true.
bool VfxAnimationResource::BuildFromImage(const VfxResourceFormat::AnimationImage& image) {
    Free_();
    const std::uint32_t count = image.GetCount(kTracks);
    // Sizes: the tracks, every key of the lists they name, their child lists, the walk's marks.
    std::uint64_t keys = 0, children = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* rec = image.GetRecord(kTracks, i);
        const std::uint8_t* list = rec ? image.GetRecord(kKeyLists, Read<std::uint16_t>(rec + 26)) : nullptr;
        // A track without its record or its key list cannot be built.
        if (!rec || !list) return false;
        keys += Read<std::uint32_t>(list + 4);
        const std::int16_t n = Read<std::int16_t>(rec + 4);
        children += n > 0 ? std::uint64_t(n) : 0;
    }
    // Rounding each size starts the next array on a 16-byte boundary: five children take 20 bytes,
    // rounded to 32, and three walk entries take 12, rounded to 16. The visited marks come last,
    // one byte per track.
    const std::uint64_t trackBytes = Align16(std::uint64_t(count) * sizeof(Track));
    const std::uint64_t keyBytes = Align16(keys * sizeof(VfxAnimationCurve::Key));
    const std::uint64_t childBytes = Align16(children * 4);
    const std::uint64_t walkBytes = Align16(std::uint64_t(count) * 4);
    const std::uint64_t total = trackBytes + keyBytes + childBytes + walkBytes + count;
    if (count == 0) return true;
    if (total > 0x7FFFFFFF) return false;
    void* block = Common::Memory::Malloc(
        std::size_t(total), category_, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxAnimationResource::BuildFromImage",
        "kiva/vfx/Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource", __LINE__);
    if (!block) return false;
    std::memset(block, 0, std::size_t(total));
    auto* base = static_cast<std::uint8_t*>(block);
    tracks_ = reinterpret_cast<Track*>(base);
    auto* keyAt = reinterpret_cast<VfxAnimationCurve::Key*>(base + trackBytes);
    auto* childAt = reinterpret_cast<std::uint32_t*>(base + trackBytes + keyBytes);
    walk_ = reinterpret_cast<std::uint32_t*>(base + trackBytes + keyBytes + childBytes);
    visited_ = base + trackBytes + keyBytes + childBytes + walkBytes;
    trackCount_ = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        Track& t = tracks_[i];
        t.target = {0, 0, nullptr};
        t.link = -1;
        t.childCount = 0;
        t.children = nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Track& t = tracks_[i];
        const std::uint8_t* rec = image.GetRecord(kTracks, i);
        const std::uint8_t* list = image.GetRecord(kKeyLists, Read<std::uint16_t>(rec + 26));
        const std::uint32_t n = Read<std::uint32_t>(list + 4);
        const std::int16_t childCount = Read<std::int16_t>(rec + 4);
        t.children = childAt;
        // A negative count means no children, as in the sizing pass; the two passes have to agree
        // or childAt would run past its area.
        if (childCount > 0) {
            for (std::int16_t c = 0; c < childCount; ++c) childAt[c] = Read<std::uint16_t>(rec + 32 + 2 * c);
            t.childCount = std::uint16_t(childCount);
            childAt += childCount;
        }
        SetLoop(rec[9] == 0);
        t.loop = rec[9] == 0 ? 1 : 0;
        t.channel = rec[7];
        t.byte8 = rec[8];
        t.target.kind = rec[6];
        t.target.index = Read<std::uint16_t>(rec + 24);
        t.stopChildren = rec[10] != 0 ? 1 : 0;
        t.curve.keys = keyAt;
        t.curve.keyCount = n;
        keyAt += n;
        t.curve.Init(Read<float>(rec + 12), Read<float>(rec + 16), Read<float>(rec + 20));
        for (std::uint32_t k = 0; k < n; ++k)
            t.curve.SetKey(k, Read<float>(list + 8 + 8 * k), Read<float>(list + 12 + 8 * k));
        t.curve.Reset();
        const std::int16_t link = Read<std::int16_t>(rec + 30);
        t.link = link == -1 ? 0 : link;
    }
    return true;
}

VfxAnimationResource::TrackTarget* VfxAnimationResource::GetTrackTarget(std::uint32_t track) {
    return track < trackCount_ ? &tracks_[track].target : nullptr;
}

void VfxAnimationResource::MarkChildrenFinished_(std::uint32_t track) {
    // Every track reachable through the child lists, each once; a list naming an ancestor or
    // itself ends there, and indices beyond the track count name nothing.
    std::memset(visited_, 0, trackCount_);
    // Marking the starting track first keeps a cycle that leads back to it from finishing it.
    visited_[track] = 1;
    std::uint32_t depth = 0;
    walk_[depth++] = track;
    while (depth > 0) {
        const Track& t = tracks_[walk_[--depth]];
        for (std::uint16_t c = 0; c < t.childCount; ++c) {
            const std::uint32_t child = t.children[c];
            if (child >= trackCount_ || visited_[child]) continue;
            visited_[child] = 1;
            tracks_[child].finished = 1;
            walk_[depth++] = child;  // at most one push per track
        }
    }
}

void VfxAnimationResource::SetFrame(float frame) {
    // Cleared in a pass of its own: a parent may mark a child with a higher index, and clearing
    // inside the main loop would wipe that mark at the child's turn.
    for (std::uint32_t i = 0; i < trackCount_; ++i) tracks_[i].finished = 0;
    for (std::uint32_t i = 0; i < trackCount_; ++i) {
        Track& t = tracks_[i];
        VfxAnimationCurve& c = t.curve;
        const float period = c.end - c.start + c.loopExtra;
        const bool inRange = frame > -2147483648.0f && frame < 2147483648.0f && period > -2147483648.0f &&
                             period < 2147483648.0f;
        const std::int32_t whole = inRange ? std::int32_t(period) : 0;
        // A period of 0 does not loop: there is nothing to divide by.
        if (t.loop && frame > c.end && whole != 0) {
            // With start 0, end 29 and loopExtra 1 the period is 30, so frame 65 plays as 65 % 30
            // = 5. Frames up to and including end are not wrapped.
            const std::int64_t x = std::int32_t(frame);
            c.SetTime(float(x % whole) + c.start);
        } else {
            c.SetTime(frame);
        }
        if (!t.loop && frame > c.end && t.stopChildren) MarkChildrenFinished_(i);
    }
}

bool VfxAnimationResource::Update(std::int32_t frame) {
    ended_ = 1;
    const float x = float(frame);
    SetFrame(x);
    for (std::uint32_t i = 0; i < trackCount_; ++i) {
        Track& t = tracks_[i];
        if (t.target.kind != 2 && t.target.kind != 3) continue;
        // The buffer gets -1 when the track is on another channel, finished by a parent, not yet
        // started, or past its end without looping, unless its time is exactly start.
        std::int32_t value = -1;
        const VfxAnimationCurve& c = t.curve;
        if (t.channel == kChannelSubBuffer && !t.finished && (c.flags & VfxAnimationCurve::kStarted)) {
            const bool pastEnd = (c.flags & 0x2) != 0;
            if (t.loop || !pastEnd || c.time == c.start) {
                const float v = c.GetValue();
                value = v > -2147483648.0f && v < 2147483648.0f ? std::int32_t(v) : -1;
            }
        }
        // The address is null until the caller stores one. Kind 2 needs a VfxSinglePrimitiveBuffer
        // and kind 3 a VfxMultPrimitiveBuffer, because the casts check nothing.
        if (!t.target.address) continue;
        if (t.target.kind == 2)
            static_cast<VfxSinglePrimitiveBuffer*>(t.target.address)->SetCurrentSubBuffer(value);
        else
            static_cast<VfxMultPrimitiveBuffer*>(t.target.address)->SetCurrentSubBuffer(value);
    }
    // One track whose end lies after the frame keeps the animation running. Looping tracks are
    // judged the same way, and a resource without tracks reports ended at once.
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (tracks_[i].curve.end > x) ended_ = 0;
    return ended_ != 0;
}

float VfxAnimationResource::GetLatestTime() const {
    float latest = 0;
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (i == 0 || tracks_[i].curve.time > latest) latest = tracks_[i].curve.time;
    return latest;
}

float VfxAnimationResource::GetEndFrame() const {
    float last = -1000.0f;
    // The first track is taken unconditionally, so a single track ending at -2000 returns -2000;
    // the initial -1000 is the answer for no tracks.
    for (std::uint32_t i = 0; i < trackCount_; ++i)
        if (i == 0 || tracks_[i].curve.end > last) last = tracks_[i].curve.end;
    return last;
}

std::uint32_t VfxAnimationResource::SetLoop(std::uint32_t flag) {
    loop_ = flag != 0 ? 1 : 0;
    return loop_;
}

// Reaches the tracks that exist now; a negative speed reverses their curves through SetRate, while
// SetFrame takes its frame unscaled.
void VfxAnimationResource::SetSpeed(float speed) {
    speed_ = speed;
    for (std::uint32_t i = 0; i < trackCount_; ++i) tracks_[i].curve.SetRate(speed);
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
