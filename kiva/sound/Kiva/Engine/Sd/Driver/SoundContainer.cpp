/*
 * Places each sound in a unit of a fixed heap and keeps it there until a pass finds it finished.
 * The unit index also selects the sound's node and forms the low bits of its id, so creation,
 * lookup and destruction must agree on it. CreateSound takes a unit, tracks and a serial, and
 * Register appends the sound to the live list; Update, StopBank and the destructor unlink it and
 * give the unit back. ApplyAttribute acts on sounds already live, and the level it answers selects
 * the block for ApplyOwnAction. Locked methods call each other, so the lock must be recursive.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/Sound/EngineSound.h>
#include <Kiva/Engine/Sd/Driver/Sound/RandomSound.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/Sound/SpeakerSounds.h>
#include <Kiva/Engine/Sd/Driver/Sound/StreamSoundEx.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {

using Guard = plat::os::ScopedCriticalSection;

// Runs in the constructor's initializer list, so the heap is already built with the bounded count.
// Zero or a negative request becomes 1; 600 becomes 512 and is logged.
std::int32_t ClampUnits(std::int32_t sounds) {
    if (sounds > SoundContainer::kMaxUnits) {
        SdLog(2, "[SD][DRIVER] MAX_SOUND %d is above %d: %d sounds are kept", sounds, SoundContainer::kMaxUnits,
              SoundContainer::kMaxUnits);
        return SoundContainer::kMaxUnits;
    }
    return sounds < 1 ? 1 : sounds;
}

std::uint32_t Read32(const std::uint8_t* p) {
    return Qzb::U32(p);
}

// A unit holds any kind of sound.
constexpr std::size_t kUnitSize = std::max({sizeof(RootSound), sizeof(RandomSound), sizeof(OrderSound),
                                            sizeof(CycleSound), sizeof(EngineSound), sizeof(Surround4chSound),
                                            sizeof(StereoSound), sizeof(GorsegearSound), sizeof(StreamSoundEx)});

// Ids keep the container's unit index in their low 9 bits.
constexpr std::int32_t kUnitMask = 0x1FF;

}  // namespace

// units_ must stay declared before heap_, because the heap's size is read from it during
// initialization. The body may lower units_ afterwards, so the heap can then hold more units than
// there are tracks; CreateSound refuses the surplus.
SoundContainer::SoundContainer(std::int32_t sounds, std::int32_t reservedTracks)
    : units_(ClampUnits(sounds)), heap_(kUnitSize, units_, kLabelSoundDriver, 16, true) {
    tracks_ = static_cast<Track**>(Allocate(sizeof(Track*) * std::size_t(units_), kLabelSoundDriver));
    nodes_ = static_cast<Node*>(Allocate(sizeof(Node) * std::size_t(units_), kLabelSoundDriver));
    if (!tracks_ || !nodes_ || !heap_.HasBlock()) {
        // Without its memory the container holds no sounds: every creation is refused.
        SdLog(1, "[SD][DRIVER] the sound container cannot be allocated: no sound will play");
        Free(tracks_), Free(nodes_);
        tracks_ = nullptr, nodes_ = nullptr, units_ = 0;
    }
    // Clamped to the real unit count, so a request to reserve more tracks than exist reserves them
    // all.
    const std::int32_t reserved = std::clamp(reservedTracks, 0, units_);
    std::int32_t made = 0;
    for (std::int32_t i = 0; i < units_; ++i) {
        new (&nodes_[i]) Node;
        // A track that cannot be allocated is skipped while made stays put, which keeps the table
        // free of holes. With 64 units and one failed allocation, entries 0 to 62 are filled and
        // units_ ends at 63. Every loop over tracks_ relies on that and does no null check.
        Track* t = new (kLabelSoundDriver) Track;
        if (!t) continue;
        tracks_[made] = t;
        t->Initialize(std::uint32_t(made), made < reserved);
        ++made;
    }
    units_ = made;
    // The list works on the links inside the nodes; the offset lets it get from a link back to its
    // Node.
    live_.Init(offsetof(Node, link));
}

// Sounds go first because they still hold tracks from the table. Destroy unlinks the node it is
// given, so the loop always looks at a new first entry and ends when the list is empty.
SoundContainer::~SoundContainer() {
    while (Node* n = live_.FirstOf<Node>()) Destroy(n);
    for (std::int32_t i = 0; i < units_; ++i) delete tracks_[i];
    Free(tracks_);
    Free(nodes_);
}

// Serials run from 1 to kMaxSerial, which is 22 bits; with 9 bits of index an id fills 31 bits and
// stays positive. Zero is never handed out, so no id is 0. Until the first wrap each serial is new
// and needs no check. After it, a serial still carried by a live sound is passed over, whichever
// unit that sound is in. The caller must hold the sound lock, since the live list is walked.
std::uint32_t SoundContainer::NextSerial() {
    for (;;) {
        if (++serial_ > kMaxSerial) {
            serial_ = 1;
            ++wraps_;
        }
        if (!wraps_) return serial_;
        bool used = false;
        for (Node* n = live_.FirstOf<Node>(); n && !used; n = live_.NextOf(n))
            used = (std::uint32_t(n->sound->GetId()) >> 9) == serial_;
        if (!used) return serial_;
    }
}

// Scans the table from the front and marks each track as it is taken, so that a failure can undo
// exactly those. On failure out holds only nulls, because it was cleared first and the taken
// entries are cleared again.
bool SoundContainer::AcquireTracks(std::int32_t count, Track** out, bool mayUseReserved) {
    // Sounds take fresh tracks from their own updates and starts as well.
    Guard guard(lock_);
    for (std::int32_t i = 0; i < count; ++i) out[i] = nullptr;
    std::int32_t taken = 0;
    for (std::int32_t i = 0; i < units_ && taken < count; ++i) {
        Track* t = tracks_[i];
        if (!t->IsFree() || (t->IsReservedForStreams() && !mayUseReserved)) continue;
        t->Reserve();
        out[taken++] = t;
    }
    if (taken == count) return true;
    SdLog(2, "[sd][Driver] Track is empty.");
    for (std::int32_t i = 0; i < taken; ++i) {
        out[i]->Unreserve();
        out[i] = nullptr;
    }
    return false;
}

// Everything that can refuse comes after the unit is taken, so each early return must give the
// unit back, and the tracks too once they are held. The order is unit, tracks, serial,
// construction, registration.
RootSound* SoundContainer::CreateSound(Bank* bank, const std::uint8_t* record, std::uint8_t requestOption,
                                       std::uint8_t followsGlobalPitch, std::uint8_t requestMark) {
    const bool stream = bank && bank->GetKind() == Bank::kKindStream;
    if (!bank || (!record && !stream)) return nullptr;
    // The serial walks the live list and tracks are reserved: both under the sound lock, which
    // the updates hold while they finish sounds and free tracks.
    Guard guard(lock_);
    void* unit = heap_.Take();
    if (!unit) return nullptr;
    // Units at or above units_ have no track counted for them, and after a failed allocation in
    // the constructor there is no node array at all. The test must come before nodes_ is indexed.
    if (heap_.IndexOf(unit) >= units_) {  // its track or node could not be had
        heap_.Give(unit);
        return nullptr;
    }
    const std::int32_t index = heap_.IndexOf(unit);
    if (stream) {
        Track* tracks[StreamSoundEx::kTrackCount] = {};
        if (!AcquireTracks(StreamSoundEx::kTrackCount, tracks, false)) {
            heap_.Give(unit);
            return nullptr;
        }
        // The id packs serial and unit index: serial 5 in unit 3 gives 5 * 512 + 3 = 2563.
        // FindSound takes the 3 back out with the mask, and NextSerial gets the 5 with a shift by
        // 9.
        const std::int32_t id = std::int32_t(NextSerial() << 9 | std::uint32_t(index));
        return Register(index, new (unit) StreamSoundEx(this, id, bank, tracks, StreamSoundEx::kTrackCount,
                                                        requestOption, followsGlobalPitch),
                        requestMark);
    }
    const std::uint8_t type = record[3];
    // Bytes 12 and 13 are a little-endian sound number. Bank 12 with bytes 5 and 0 gives label
    // 12005. It is used here only for the log lines.
    const std::int32_t label = bank->GetBankNumber() * 1000 + (record[12] | record[13] << 8);
    if (type == 0x80) {
        SdLog(2, "[SD][DRIVER] MIDIサウンドは生成できません。");
        heap_.Give(unit);
        return nullptr;
    }
    // Must precede the track request: the local array has kMaxTracks entries and AcquireTracks
    // writes as many as it is asked for.
    if (record[0] > RootSound::kMaxTracks) {
        SdLog(1, "[SD][DRIVER] sound record of label %d lists %d tracks, more than %d: not created", label, record[0],
              RootSound::kMaxTracks);
        heap_.Give(unit);
        return nullptr;
    }
    // Types 2 and 5 take a single track however many the record lists, and a record listing none
    // still gets one. A count of 3 gives 3 tracks for type 12 but 1 for type 2.
    const std::int32_t want = record[0] > 1 && type != 2 && type != 5 ? record[0] : 1;
    // Zero-filled, so the clean-up after the switch can walk the whole array and give back only
    // the entries that were set.
    Track* tracks[RootSound::kMaxTracks] = {};
    if (!AcquireTracks(want, tracks, false)) {
        heap_.Give(unit);
        return nullptr;
    }
    const std::int32_t id = std::int32_t(NextSerial() << 9 | std::uint32_t(index));
    RootSound* sound = nullptr;
    switch (type) {
        case 1:
        case 11:
        case 15:
            sound = new (unit) RootSound(this, id, bank, record, tracks, want, true, requestOption, followsGlobalPitch);
            if (type == 11) sound->SetLayeredMode();
            break;
        // Leaves sound null on purpose of the flow below: the tracks and the unit go back and the
        // caller gets null, as for an unknown type.
        case 16:
            SdLog(2, "[sd][Driver] Called EMPTY SOUND! [Bank# %d, Sound# %d]", bank->GetBankNumber(),
                  record[12] | record[13] << 8);
            break;
        case 2:
        case 12:
            sound = new (unit) RandomSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 5:
        case 13:
            sound = new (unit) OrderSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 4:
            sound = new (unit) CycleSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 3:
            sound = new (unit) StereoSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 6:
            sound = new (unit) Surround4chSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 7:
            // Its layer crossfade divides by the track count minus 3 and addresses the last two.
            if (want < EngineSound::kMinTracks) {
                SdLog(1, "[SD][DRIVER] engine sound of label %d lists %d tracks, fewer than %d: not created", label,
                      want, EngineSound::kMinTracks);
                break;
            }
            sound = new (unit) EngineSound(this, id, bank, record, tracks, want, requestOption, followsGlobalPitch);
            break;
        case 14:
            sound = new (unit) GorsegearSound(this, id, bank, record, tracks, want, true, requestOption,
                                              followsGlobalPitch);
            break;
        default:
            SdLog(1, "(オーディオプログラマ) ERROR: サウンドタイプが不正です. (サウンドタイプ[%d])", type);
            break;
    }
    // Shared way out for every type that built nothing. The serial drawn above is simply skipped;
    // ids need to be distinct, not consecutive.
    if (!sound) {
        for (Track* t : tracks)
            if (t) t->Unreserve();
        heap_.Give(unit);
        return nullptr;
    }
    return Register(index, sound, requestMark);
}

// The sound is on the live list before OnCreated runs, so it can already be found by id there. New
// sounds go to the back, which keeps the list in creation order; several attribute actions depend
// on that order to break ties.
RootSound* SoundContainer::Register(std::int32_t index, RootSound* sound, std::uint8_t requestMark) {
    {
        Guard guard(lock_);
        Node& node = nodes_[index];
        node.sound = sound;
        live_.PushBack(&node);
    }
    // A failed OnCreated does not make the result null: the sound is stopped, stays registered and
    // is handed back, and a later Update destroys it once it reports finished.
    if (!sound->OnCreated()) sound->Stop(0);
    // Brings the sound to the scale last given to SetTimeScale, which reached only the sounds live
    // at that moment.
    sound->SetTimeScale(timeScale_);
    sound->SetRequestMark(requestMark);
    return sound;
}

namespace {

// Extra conditions beyond the record's four slots would be read past its 124 bytes.
constexpr std::int32_t kMaxExtraConditions = 4;

// Action blocks lie at bytes 16, 40, 64, 88 and 112 for levels 1 to 5. Each is 12 bytes: code for
// the new sound, code for the live ones, then at 4 and 8 the parameter of each. Level 5 ends at
// byte 124, the end of the record, so callers must keep level within 1 to 5.
const std::uint8_t* ActionOf(const std::uint8_t* attribute, std::int32_t level) {
    return attribute + (level == 1 ? 16 : 24 * level - 8);
}

bool Skipped(const RootSound* s) {
    const std::uint32_t state = s->GetState();
    return state == kSoundStopping || state == 32;
}

}  // namespace

std::uint8_t SoundContainer::OwnActionCode(const std::uint8_t* attribute, std::int32_t level) {
    return attribute && level >= 1 && level <= 5 ? ActionOf(attribute, level)[0] : 0;
}

// Works in two stages. The matching rounds settle how deep the conditions hold, which is the
// level; then that level's second action code runs on the sounds whose matchCount equals it.
// matchCount lives in the sounds and carries the result from one stage to the other, so the lock
// must cover both.
std::int32_t SoundContainer::ApplyAttribute(const std::uint8_t* attribute, const std::uint8_t* header,
                                            std::uint64_t userData, std::uint8_t* stoppedRandom,
                                            RootSound* leaveOut) {
    if (!header || !attribute) return 0;
    Guard guard(lock_);
    const std::uint8_t* condition = attribute + 4;
    std::int32_t matches = 0;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n)) {
        RootSound* s = n->sound;
        if (s == leaveOut || Skipped(s)) {
            // A count left from an earlier record must not make it a target of this one.
            s->matchCount = 0;
            continue;
        }
        if (s->MatchMainCondition(condition, userData)) ++matches;
    }
    // With a nonzero condition[2] the record goes on without a match. The level is then at least 1
    // although there may be no targets, so the new sound's own action can still apply.
    if (matches == 0 && condition[2] == 0) return 0;
    std::int32_t level = 1;
    const std::int32_t extras = std::min<std::int32_t>(attribute[7], kMaxExtraConditions);
    for (std::int32_t j = 0; j < extras; ++j) {
        // Extra conditions sit between the action blocks, at bytes 28, 52, 76 and 100.
        const std::uint8_t* extra = attribute + 28 + 24 * j;
        std::int32_t found = 0;
        for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
            if (!Skipped(n->sound) && n->sound->MatchExtraCondition(extra, matches, header[2], userData)) ++found;
        // Condition j stands for level j + 2. A round that finds nothing leaves the level alone
        // but hands 0 to the next round as its match count. The loop does not stop there, so if
        // rounds find 2, 0 and 1 sounds the level ends at 4.
        if (found) level = j + 2;
        matches = found;
    }
    const std::uint8_t* action = ActionOf(attribute, level);
    const std::uint8_t code = action[1];
    const std::uint32_t parameter = Read32(action + 8);
    // The same four bytes serve as an integer or a float, depending on the action code. memcpy
    // reinterprets them without breaking the aliasing rules.
    float floatParameter;
    std::memcpy(&floatParameter, &parameter, 4);
    bool stopped = false;
    auto stopNow = [&](RootSound* s, const char* message) {
        if (message) SdLog(2, message, s->GetLabelNumber(), s->GetId());
        s->Stop(0);
        stopped = true;
    };
    auto targets = [&](auto fn) {
        for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
            if (n->sound->matchCount == level) fn(n->sound);
    };
    const char* kStopLine = "[sd][driver] Stop By Attribute [LABEL:%d][ID:%d]";
    switch (code) {
        case 1: targets([&](RootSound* s) { stopNow(s, kStopLine); }); break;
        case 2:
            // The parameter is signed, so 0xFFFFFFFF lowers the priority by 1. The sum is formed
            // in 64 bits and cannot overflow before SetPriority receives it.
            targets([&](RootSound* s) { s->SetPriority(std::int64_t(s->GetPriority()) + std::int32_t(parameter)); });
            break;
        case 3:
            targets([&](RootSound* s) {
                s->Stop(parameter);
                stopped = true;
            });
            break;
        case 4: targets([&](RootSound* s) { s->SetPitch(floatParameter * s->GetPitch(), 0); }); break;
        case 5: {
            RootSound* lowest = nullptr;
            targets([&](RootSound* s) {
                // Strictly less, so among equal priorities the sound created first is the one
                // stopped.
                if (!lowest || s->GetPriority() < lowest->GetPriority()) lowest = s;
            });
            // Answers 0 rather than the level when there was nothing to stop, so no level counts
            // as applied. Code 13 does the same; code 12 still answers the level.
            if (!lowest) return 0;
            stopNow(lowest, nullptr);
            break;
        }
        case 6: targets([&](RootSound* s) { s->SetPanOffset(floatParameter, 0); }); break;
        case 7: {
            float volume = floatParameter;
            std::int32_t fade = 0;
            // Records whose first byte is above 1 pack percent and fade together: 0x0001F432 has
            // low byte 50, giving volume 0.5, and 0x1F4 above it, giving a fade of 500.
            // Older-style values of 0 and 1 hold a plain float and change the volume at once. A
            // parameter with its top bit set yields a negative fade, which also counts as none.
            if (attribute[0] > 1) {
                volume = float(parameter & 0xFF) * 0.01f;
                fade = std::int32_t(parameter) >> 8;
            }
            targets([&](RootSound* s) {
                s->SetSubVolume(volume, fade > 0 ? std::uint32_t(fade) & DynamicValue::kDurationMask : 0);
                SdLog(2, "[sd][driver] Change Volume By Attribute %f %d[LABEL:%d][ID:%d]", double(volume), fade,
                      s->GetLabelNumber(), s->GetId());
            });
            break;
        }
        // Stops a single sound, the first match in the list and so the one created earliest. The
        // break leaves the loop, not only the if.
        case 8:
            for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
                if (!Skipped(n->sound) && n->sound->matchCount == level) {
                    stopNow(n->sound, kStopLine);
                    break;
                }
            break;
        case 12: {
            RootSound* oldest = nullptr;
            targets([&](RootSound* s) {
                // Picks the smallest user data; on a tie the earlier created sound is kept.
                if (!oldest || s->GetUserData() < oldest->GetUserData()) oldest = s;
            });
            if (oldest) stopNow(oldest, "[sd][driver] Stop By Attribute Low External ID Old [LABEL:%d][ID:%d]");
            break;
        }
        case 13: {
            RootSound* quietest = nullptr;
            targets([&](RootSound* s) {
                const float v = s->GetVolume();
                // Less or equal, so among equally quiet sounds the one created last is stopped,
                // the reverse of code 5. Sounds with a volume above the limit are never chosen.
                if (v <= 9999999.0f && (!quietest || v <= quietest->GetVolume())) quietest = s;
            });
            if (!quietest) return 0;
            stopNow(quietest, nullptr);
            break;
        }
        default: break;
    }
    if (stopped && stoppedRandom && (header[3] == 2 || header[3] == 12)) *stoppedRandom = 1;
    return level;
}

// Uses the first code of the block and the parameter at byte 4, where ApplyAttribute uses the
// second code and byte 8. Level 0, the answer for no match, does nothing here.
void SoundContainer::ApplyOwnAction(const std::uint8_t* attribute, std::int32_t level, RootSound* sound) {
    if (!attribute || !sound || level < 1 || level > 5) return;
    Guard guard(lock_);
    const std::uint8_t* action = ActionOf(attribute, level);
    const std::uint32_t parameter = Read32(action + 4);
    float floatParameter;
    std::memcpy(&floatParameter, &parameter, 4);
    switch (action[0]) {
        // Bits outside the duration mask are passed on only together with a nonzero duration; when
        // the duration is 0 the whole value becomes 0.
        case 1: sound->SetFadeIn(parameter & DynamicValue::kDurationMask ? parameter : 0); break;
        case 2: sound->SetPriority(std::int64_t(sound->GetPriority()) + std::int32_t(parameter)); break;
        case 3:
            sound->SetPanOffset(floatParameter, 0);
            sound->SetHeaderFlagBit(3);
            break;
        case 5: sound->SetPanOffset(floatParameter, 0); break;
        case 10: sound->SetSubVolume(floatParameter, 0); break;
        case 12:
            // Three fields in one parameter: 7 bits of volume in percent, 7 bits of bus number,
            // and the fade above them. Volume 80 on bus 3 with fade 1000 is 80 + 3 * 128 + 1000 *
            // 16384 = 16384464. A bus number without a bus is ignored.
            if (Bus* bus = SoundEnvironment::GetBus(std::int32_t((parameter >> 7) & 0x7F)))
                bus->SetVolume(float(parameter & 0x7F) * 0.01f, (parameter >> 14) & DynamicValue::kDurationMask);
            break;
        default: break;
    }
}

RootSound* SoundContainer::GetSound(std::int32_t id) {
    if (id < 0) {
        SdLog(2, "[SD][DRIVER] LAYOUT用 IDで GetSound()してはイケナイ (SoundID: 0x%X)", std::uint32_t(id));
        return nullptr;
    }
    return FindSound(id);
}

// Goes straight to the node by the low 9 bits instead of searching. The whole id is compared at
// the end because units are reused: id 2563 points at unit 3, but if that unit now holds serial 9,
// its sound has id 4611 and the old id finds nothing.
RootSound* SoundContainer::FindSound(std::int32_t id) {
    if (id <= 0) return nullptr;
    const std::int32_t index = id & kUnitMask;
    if (index >= units_) return nullptr;
    Node& node = nodes_[index];
    if (!node.sound || node.link.owner != &live_) return nullptr;
    return node.sound->HasId(id) ? node.sound : nullptr;
}

// The caller holds the lock and must have fetched the next node already. The sound was built by
// placement new, so its destructor is called by hand and the memory returned to the heap. The
// RootSound pointer is passed as the unit's address, which requires RootSound to be at the start
// of every kind of sound.
void SoundContainer::Destroy(Node* node) {
    live_.Remove(node);
    RootSound* sound = node->sound;
    node->sound = nullptr;
    sound->~RootSound();
    heap_.Give(sound);
}

void SoundContainer::Update(std::int32_t elapsedMs) {
    Guard guard(lock_);
    for (Node* n = live_.FirstOf<Node>(); n;) {
        // Fetched first because Destroy unlinks n. It must still be live afterwards, so a sound's
        // Update may not destroy another sound.
        Node* next = live_.NextOf(n);
        n->sound->Update(elapsedMs);
        if (n->sound->IsFinished()) Destroy(n);
        n = next;
    }
}

void SoundContainer::UpdateTracks(std::int32_t elapsedMs, bool pitchMoved) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < units_; ++i) {
        // The refresh comes before the frame work, so the frame already runs with the moved pitch.
        if (pitchMoved) tracks_[i]->RefreshVolumeAndPitch();
        tracks_[i]->UpdateFrame(elapsedMs);
    }
}

void SoundContainer::RefreshTrackPitch() {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < units_; ++i) tracks_[i]->RefreshVolumeAndPitch();
}

void SoundContainer::UpdateMsec(std::int32_t elapsedMs) {
    Guard guard(lock_);
    for (std::int32_t i = 0; i < units_; ++i) tracks_[i]->Update(elapsedMs);
}

// Only asks the sounds to stop; none is destroyed here, that is left to Update. A zero or negative
// fade, or one whose masked value is 0, stops at once and sets no fade mark.
void SoundContainer::StopAll(std::int32_t fadeMs) {
    Guard guard(lock_);
    const std::uint32_t fade = fadeMs > 0 ? std::uint32_t(fadeMs) & DynamicValue::kDurationMask : 0;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n)) {
        if (fade) n->sound->SetFadeMark(1);
        n->sound->Stop(fade);
    }
}

// Sounds that are finished but not yet destroyed count as stopped, and an empty container answers
// true.
bool SoundContainer::AllStopped() {
    Guard guard(lock_);
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
        if (!n->sound->IsFinished()) return false;
    return true;
}

void SoundContainer::PauseAll(bool pause, std::int32_t fadeMs) {
    Guard guard(lock_);
    const std::uint32_t fade = fadeMs > 0 ? std::uint32_t(fadeMs) & DynamicValue::kDurationMask : 0;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n)) {
        if (pause)
            n->sound->Pause(fade);
        else
            n->sound->Resume(fade);
    }
}

void SoundContainer::SetTimeScale(float scale) {
    Guard guard(lock_);
    // Kept as well as applied, since Register gives it to sounds created later.
    timeScale_ = scale;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n)) n->sound->SetTimeScale(scale);
}

void SoundContainer::SetGorsegearValue(float value) {
    Guard guard(lock_);
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
        if (n->sound->GetSoundType() == 14) n->sound->SetControlValue(value, 0);
}

// With atOnce the fade is ignored, and sounds finished by the stop are destroyed before the call
// returns instead of at the next Update. One that does not report finished stays on the list, so
// the bank can still be in use; HasPlayingSound tells for sounds whose own bank it is.
void SoundContainer::StopBank(const Bank* bank, std::int32_t fadeMs, bool atOnce) {
    Guard guard(lock_);
    const std::uint32_t fade = !atOnce && fadeMs > 0 ? std::uint32_t(fadeMs) & DynamicValue::kDurationMask : 0;
    for (Node* n = live_.FirstOf<Node>(); n;) {
        Node* next = live_.NextOf(n);
        if (n->sound->UsesBank(bank)) {
            if (fade) n->sound->SetFadeMark(1);
            n->sound->Stop(fade);
            if (atOnce && n->sound->IsFinished()) Destroy(n);
        }
        n = next;
    }
}

void SoundContainer::PauseBank(const Bank* bank, bool pause, std::int32_t fadeMs) {
    Guard guard(lock_);
    const std::uint32_t fade = fadeMs > 0 ? std::uint32_t(fadeMs) & DynamicValue::kDurationMask : 0;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n)) {
        if (!n->sound->UsesBank(bank)) continue;
        if (pause)
            n->sound->Pause(fade);
        else
            n->sound->Resume(fade);
    }
}

void SoundContainer::SetBankVolume(const Bank* bank, float volume, std::int32_t fadeMs) {
    Guard guard(lock_);
    const std::uint32_t fade = fadeMs > 0 ? std::uint32_t(fadeMs) & DynamicValue::kDurationMask : 0;
    for (Node* n = live_.FirstOf<Node>(); n; n = live_.NextOf(n))
        if (n->sound->UsesBank(bank)) n->sound->SetVolume(volume, fade);
}

std::int32_t SoundContainer::GetSoundCount() {
    Guard guard(lock_);
    return live_.Count();
}

// Ids come in creation order, or lowest priority first. A capacity below the population cuts the
// list before sorting, so the result is the earliest sounds in priority order, not the lowest
// priorities of all.
std::int32_t SoundContainer::GetSoundIds(std::int32_t* out, std::int32_t capacity, bool byPriority) {
    Guard guard(lock_);
    struct Entry {
        std::int32_t id, priority;
    };
    // Large enough for any capacity, because there is at most one live sound per unit and never
    // more than kMaxUnits units.
    Entry entries[kMaxUnits];
    std::int32_t n = 0;
    for (Node* node = live_.FirstOf<Node>(); node && n < capacity; node = live_.NextOf(node))
        entries[n++] = Entry{node->sound->GetId(), node->sound->GetPriority()};
    if (byPriority && n > 1)
        std::qsort(entries, std::size_t(n), sizeof(Entry), [](const void* a, const void* b) {
            return static_cast<const Entry*>(a)->priority - static_cast<const Entry*>(b)->priority;
        });
    for (std::int32_t i = 0; i < n; ++i) out[i] = entries[i].id;
    return n;
}

// Lists each bank once, in the order of its first playing sound: sounds of banks 7, 7 and 9 give 7
// and 9 and the answer 2. Capacity therefore counts distinct banks, not sounds.
std::int32_t SoundContainer::GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) {
    Guard guard(lock_);
    std::int32_t n = 0;
    for (Node* node = live_.FirstOf<Node>(); node && n < capacity; node = live_.NextOf(node)) {
        if (!node->sound->IsPlaying()) continue;
        const std::uint32_t bank = node->sound->GetBankId();
        if (std::find(out, out + n, bank) == out + n) out[n++] = bank;
    }
    return n;
}

// Tests the sound's own bank only, where StopBank asks UsesBank. Anything not finished counts,
// including paused sounds and those still fading out.
bool SoundContainer::HasPlayingSound(const Bank* bank) {
    Guard guard(lock_);
    for (Node* node = live_.FirstOf<Node>(); node; node = live_.NextOf(node))
        if (node->sound->GetBank() == bank && !node->sound->IsFinished()) return true;
    return false;
}

std::int32_t SoundContainer::GetTracksInUse() const {
    Guard guard(lock_);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < units_; ++i) n += tracks_[i]->IsFree() ? 0 : 1;
    return n;
}

void SoundContainer::Dump() {
    SdLog(2, "<< Sound Container >>");
    Guard guard(lock_);
    std::uint32_t number = 0;
    for (Node* node = live_.FirstOf<Node>(); node; node = live_.NextOf(node)) {
        RootSound* s = node->sound;
        SdLog(2, "[SD][DRIVER]Sound(%u)[ID:%d Bus:%u Bank:%d Tracks:%u Type:%d State:%u Loop:%s Priority:%u]", ++number,
              s->GetId(), std::uint32_t(s->GetBusNumber()), std::int32_t(s->GetBankId()),
              std::uint32_t(s->GetTrackCount()), s->GetSoundType(), s->GetState(), s->IsLooping() ? "o" : "x",
              std::uint32_t(s->GetPriority()));
        for (std::int32_t i = 0; i < s->GetTrackCount(); ++i) s->GetTrack(i)->Dump();
    }
    SdLog(2, "[SD][DRIVER] Sound Count: %u", std::uint32_t(live_.Count()));
}

// Holds the lock throughout so the sound and track parts describe the same moment; GetTracksInUse
// takes it again near the end. A sound without tracks reports volume 0 instead of asking for track
// 0.
void SoundContainer::WriteReport(TextBuilder& text) {
    Guard guard(lock_);
    text.AppendFormat("[Sound]\n");
    std::int32_t number = 0;
    for (Node* node = live_.FirstOf<Node>(); node; node = live_.NextOf(node)) {
        RootSound* s = node->sound;
        text.AppendFormat("Snd[%d] ID=%x Str=%d Fin=%d Pause=%d State=%d ", number++, std::uint32_t(s->GetId()), 0,
                          s->IsFinished() ? 1 : 0, s->IsPaused() ? 1 : 0, std::int32_t(s->GetState()));
        text.AppendFormat("BnkID=%x BusNo=%d Time=%d Vol=%f\n", s->GetBankId(), s->GetBusNumber(),
                          std::int32_t(s->GetElapsedTicks()),
                          double(s->GetTrackCount() ? s->GetTrack(0)->ComputeVolume() : 0.0f));
    }
    text.AppendFormat("SoundContainerCount = %d\n", live_.Count());
    text.AppendFormat("[Track]\n");
    text.AppendFormat("UseTrack = ");
    for (std::int32_t i = 0; i < units_; ++i)
        if (!tracks_[i]->IsFree()) text.AppendFormat("%d ", i);
    text.AppendFormat("\nTrackCount = %d/%d\n", GetTracksInUse(), units_);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
