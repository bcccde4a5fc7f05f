/*
 * Chooses which of a sound's listed candidates go into its tracks: by weighted draw, in list
 * order, or by further draws on a timer. The constructor copies the candidates from the bank
 * record; PrepareKind then loads tracks and sets selectedIndex_, which PrepareTracks reads, so the
 * two must run in that order. A negative selectedIndex_ means nothing was picked. The last choice
 * is kept in the bank, not in the sound, so a later sound of the same number can avoid or follow
 * it.
 */
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/Sound/RandomSound.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {

constexpr std::size_t kEntrySize = 8;

}  // namespace

RandomSound::RandomSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                         Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                         std::uint8_t followsGlobalPitch)
    : RootSound(container, id, bank, record, tracks, trackCount, false, requestOption, followsGlobalPitch) {
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) tracks_[i]->Attach(this, i);
    if (record_ && bank_) {
        // Only the list's own entries are there to copy; the rest stay invalid.
        const std::uint8_t* list = record_ + Qzb::LayoutOfSound(record_).trackList;
        const std::uint8_t* end = bank_->GetImageEnd();
        // The copy is bounded three ways: by the record's entry count, by the size of candidates_
        // and, in the loop, by the end of the image.
        const std::int32_t listed = std::min<std::int32_t>(header_[0], kCandidates);
        for (; candidateCount_ < listed; ++candidateCount_) {
            const std::uint8_t* e = list + kEntrySize * std::size_t(candidateCount_);
            if (e + kEntrySize > end) break;
            candidates_[candidateCount_] = Candidate{Qzb::U16(e), Qzb::U16(e + 2), Qzb::U32(e + 4)};
        }
    }
    ApplyHeaderVolume();
}

// The bank holds 255 for no last choice, which becomes -1 here. A bank with fewer than two sounds
// uses slot 0 whatever the sound's number.
std::int32_t RandomSound::ReadLastChoice() const {
    if (!bank_) return -1;
    const std::int32_t index = bank_->GetSoundCount() < 2 ? 0 : GetSoundNumber();
    const std::int32_t v = bank_->GetSoundUserValue(index);
    return v == 255 ? -1 : v;
}

// Stores the low eight bits, so 0 to 254 read back unchanged and 255 reads back as none.
void RandomSound::WriteLastChoice(std::int32_t value) {
    if (!bank_) return;
    const std::int32_t index = bank_->GetSoundCount() < 2 ? 0 : GetSoundNumber();
    bank_->SetSoundUserValue(index, value < 0 ? 255 : value & 0xFF);
}

// Bounds are cumulative: 30, 30, 100 mean widths 30, 0 and 70. They must not fall from one entry
// to the next, since the unsigned difference would wrap to a huge width.
std::uint32_t RandomSound::Width(std::int32_t i) const {
    return i == 0 ? candidates_[0].bound : candidates_[i].bound - candidates_[i - 1].bound;
}

// Matches by track number; if several candidates name the same track, the first is returned.
std::int32_t RandomSound::GetSelectedCandidate() const {
    for (std::int32_t i = 0; i < candidateCount_; ++i)
        if (candidates_[i].track == selectedIndex_) return i;
    return -1;
}

void RandomSound::Load(std::int32_t trackSlot, const Candidate& c) {
    if (trackSlot < 0 || trackSlot >= GetTrackCount()) return;
    LoadEntry(tracks_[trackSlot], c.track, c.audio);
}

// Takes the first candidate with a width whose bound reaches r: with bounds 30, 30, 100, r = 20
// takes index 0 and r = 45 takes index 2. Returns -1 when no bound reaches r.
std::int32_t RandomSound::ChooseWeighted(std::int32_t r, std::int32_t last) const {
    std::int32_t chosen = -1;
    // Runs over the whole table rather than candidateCount_, so a draw above the last listed bound
    // meets an unfilled entry and is logged.
    for (std::int32_t i = 0; i < kCandidates && chosen < 0; ++i) {
        if (candidates_[i].bound == kInvalidBound) {
            SdLog(2, "[KIVA][SD][DRIVER] INVALID RANDOM CANDIDATE (RondomSound)");
            return -1;
        }
        if (Width(i) != 0 && std::uint32_t(r) <= candidates_[i].bound) chosen = i;
    }
    if (chosen < 0 || candidates_[chosen].track != last) return chosen;
    // The same as last time: the next weighted candidate, cyclically.
    const std::int32_t n = std::max<std::int32_t>(candidateCount_, 1);
    // Width 0 is passed over here too: with widths 30, 0, 70 and index 0 chosen again, the result
    // is index 2. A lone weighted candidate repeats, as the loop finds no other.
    for (std::int32_t step = 1; step < n; ++step) {
        const std::int32_t i = (chosen + step) % n;
        if (candidates_[i].bound != kInvalidBound && Width(i) != 0) return i;
    }
    return chosen;
}

bool RandomSound::PrepareKind() {
    const std::int32_t r = Common::RandomRangeShort(0, 100);
    selectedIndex_ = -1;
    const std::int32_t last = ReadLastChoice();
    if (GetSoundType() == 12) return PrepareGroups(r, last);
    const std::int32_t chosen = ChooseWeighted(r, last);
    if (chosen < 0) return true;  // nothing loaded: PrepareTracks stops the sound
    selectedIndex_ = candidates_[chosen].track;
    Load(0, candidates_[chosen]);
    WriteLastChoice(selectedIndex_);
    return true;
}

// Loads one drawn group, then the groups that always play, filling tracks from slot 0 up. Entries
// of a group must stand next to each other, because a change of Group() ends it. Entries beyond
// the track count are dropped.
bool RandomSound::PrepareGroups(std::int32_t r, std::int32_t last) {
    const std::int32_t n = candidateCount_;
    std::int32_t loaded = 0;
    auto loadGroupFrom = [&](std::int32_t first) {
        for (std::int32_t i = first; i < n && candidates_[i].Group() == candidates_[first].Group(); ++i)
            if (loaded < GetTrackCount()) Load(loaded++, candidates_[i]);
    };
    // 1. One group by the draw, testing the first entry of each group.
    std::int32_t chosen = -1;
    std::int32_t previousGroup = -1, previousBound = 0;
    for (std::int32_t i = 0; i < n && chosen < 0; ++i) {
        if (i > 0 && candidates_[i].Group() == previousGroup) continue;
        const std::int32_t bound = candidates_[i].Threshold();
        // With group bounds 30, 30, 100 and r = 50, the first is too low, the second adds no width
        // and the third is chosen.
        if (bound > previousBound && r <= bound) chosen = i;
        previousGroup = candidates_[i].Group(), previousBound = bound;
    }
    if (chosen >= 0 && candidates_[chosen].track == last) {
        // The drawn group starts with the track chosen last time, so the widest entry with another
        // track replaces it, the earliest one on a tie. If every entry names that track, entry 0
        // is used.
        std::int32_t best = -1;
        for (std::int32_t i = 0; i < n; ++i) {
            if (candidates_[i].track == last) continue;
            const std::int32_t w = candidates_[i].Threshold() - (i ? candidates_[i - 1].Threshold() : 0);
            const std::int32_t bw = best < 0 ? 0 : candidates_[best].Threshold() - (best ? candidates_[best - 1].Threshold() : 0);
            if (best < 0 || w > bw) best = i;
        }
        chosen = best < 0 ? 0 : best;
    }
    if (chosen >= 0) {
        selectedIndex_ = candidates_[chosen].track;
        loadGroupFrom(chosen);
        WriteLastChoice(selectedIndex_);
    }
    // 2. Groups of width 0 always play.
    previousGroup = -1, previousBound = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (i > 0 && candidates_[i].Group() == previousGroup) continue;
        const std::int32_t bound = candidates_[i].Threshold();
        if (bound == previousBound) {
            // Without a drawn group, the first always-play group supplies the selection, so
            // PrepareTracks does not stop the sound.
            if (selectedIndex_ < 0) selectedIndex_ = candidates_[i].track;
            loadGroupFrom(i);
        }
        previousGroup = candidates_[i].Group(), previousBound = bound;
    }
    // 3. Tracks with nothing to play go.
    DetachFrom(loaded);
    return true;
}

void RandomSound::PrepareTracks() {
    if (selectedIndex_ >= 0)
        RootSound::PrepareTracks();
    else
        Stop(0);
}

// Walks the list instead of drawing. The stored last choice is a position in the list here, not a
// track number as in RandomSound.
bool OrderSound::PrepareKind() {
    selectedIndex_ = -1;
    const std::int32_t n = candidateCount_;
    if (n == 0) return true;
    std::int32_t last = ReadLastChoice();
    // A stored position beyond this list starts the order afresh; it is used as an index below.
    if (last >= n) last = -1;
    std::int32_t e = 0;
    if (GetSoundType() == 5) {
        // With 3 candidates, last = 2 wraps to 0, and last = -1 also gives 0.
        e = (last + 1) % n;
        selectedIndex_ = candidates_[e].track;
        Load(0, candidates_[e]);
        WriteLastChoice(e);
        return true;
    }
    // Type 13: the next group after the last one that is not an always-play group.
    if (last < 0) {
        e = 0;
        // First play: the first entry with threshold 0 starts the order, or entry 0 if there is
        // none.
        for (std::int32_t i = 0; i < n; ++i)
            if (candidates_[i].Threshold() == 0) {
                e = i;
                break;
            }
    } else {
        // If no other group qualifies, e stays at last and the same group plays again. With groups
        // 1, 1, 2, 3, thresholds 0, 0, 5, 0 and last = 0, the search passes index 1 (same group)
        // and index 2 (threshold not 0) and takes index 3.
        e = last;
        for (std::int32_t step = 1; step < n; ++step) {
            const std::int32_t i = (last + step) % n;
            if (candidates_[i].Group() != candidates_[last].Group() && candidates_[i].Threshold() == 0) {
                e = i;
                break;
            }
        }
    }
    selectedIndex_ = candidates_[e].track;
    std::int32_t loaded = 0;
    for (std::int32_t i = e; i < n && candidates_[i].Group() == candidates_[e].Group(); ++i)
        if (loaded < GetTrackCount()) Load(loaded++, candidates_[i]);
    // Adds the always-play groups behind the chosen one. They are marked by a threshold other than
    // 0, unlike in PrepareGroups, where an unchanged threshold marks them.
    for (std::int32_t i = 0; i < n; ++i) {
        if (i > 0 && candidates_[i].Group() == candidates_[i - 1].Group()) continue;
        if (candidates_[i].Threshold() == 0) continue;
        for (std::int32_t k = i; k < n && candidates_[k].Group() == candidates_[i].Group(); ++k)
            if (loaded < GetTrackCount()) Load(loaded++, candidates_[k]);
    }
    DetachFrom(loaded);
    WriteLastChoice(e);
    return true;
}

CycleSound::CycleSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                       Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                       std::uint8_t followsGlobalPitch)
    : RandomSound(container, id, bank, record, tracks, trackCount, requestOption, followsGlobalPitch) {
    if (record_ && bank_) {
        // The timing block follows all listed entries, so the offset uses the record's count, not
        // candidateCount_, which may be smaller. With 5 entries it lies 40 bytes past the list's
        // start.
        const std::uint8_t* block =
            record_ + Qzb::LayoutOfSound(record_).trackList + kEntrySize * std::size_t(header_[0]);
        if (block + 8 <= bank_->GetImageEnd()) {
            interval_ = Qzb::U32(block);
            maxTracks_ = Qzb::U16(block + 4);
            spread_ = Qzb::U16(block + 6);
        }
    }
    // Capped so that a large unsigned interval does not become a negative countdown.
    remaining_ = std::int32_t(std::min<std::uint32_t>(interval_, 0x7FFFFFFF));
}

// Loads one weighted candidate first and then those of width 0, which play alongside it while
// tracks last. Each load clears spawnRequest_; if nothing is picked, PrepareTracks sets it.
bool CycleSound::PrepareKind() {
    const std::int32_t r = Common::RandomRangeShort(0, 100);
    selectedIndex_ = -1;
    std::int32_t loaded = 0;
    const std::int32_t chosen = ChooseWeighted(r, ReadLastChoice());
    if (chosen >= 0) {
        selectedIndex_ = candidates_[chosen].track;
        Load(loaded++, candidates_[chosen]);
        WriteLastChoice(selectedIndex_);
        spawnRequest_ = 0;
    }
    for (std::int32_t i = 0; i < candidateCount_; ++i) {
        if (candidates_[i].bound == kInvalidBound || Width(i) != 0) continue;
        if (selectedIndex_ < 0) selectedIndex_ = candidates_[i].track;
        if (loaded < GetTrackCount()) {
            Load(loaded++, candidates_[i]);
            spawnRequest_ = 0;
        }
    }
    DetachFrom(loaded);
    return true;
}

// An empty pick does not stop a cycle; it asks Update for a spawn instead.
void CycleSound::PrepareTracks() {
    if (selectedIndex_ >= 0)
        RootSound::PrepareTracks();
    else
        spawnRequest_ = 1;
}

// Having no tracks is a normal gap between spawns, so the sound ends only once it is also
// stopping.
bool CycleSound::IsFinished() const {
    return GetTrackCount() == 0 && (GetState() & kSoundStopping);
}

// Adds one track with a fresh weighted draw. When no track can be had or nothing is chosen,
// spawnRequest_ stays set and the next try comes after a new wait.
void CycleSound::Spawn() {
    Track* fresh = nullptr;
    if (GetTrackCount() < kMaxTracks && container_ && container_->AcquireTracks(1, &fresh, false)) {
        const std::int32_t slot = GetTrackCount();
        tracks_[slot] = fresh;
        // The count must rise before Load, which ignores slots at or past GetTrackCount().
        trackCount_.store(slot + 1);
        fresh->Attach(this, 0);
        fresh->SetVolume(GetEffectiveVolume());
        const std::int32_t chosen = ChooseWeighted(Common::RandomRangeShort(0, 100), ReadLastChoice());
        if (chosen < 0) {
            selectedIndex_ = -1;
            // Takes the track just added off again; the earlier ones keep playing.
            DetachFrom(slot);
        } else {
            selectedIndex_ = candidates_[chosen].track;
            Load(slot, candidates_[chosen]);
            WriteLastChoice(selectedIndex_);
            spawnRequest_ = 0;
        }
        if (selectedIndex_ < 0)
            spawnRequest_ = 1;
        else
            fresh->Prepare();
    } else {
        selectedIndex_ = -1;
        spawnRequest_ = 1;
    }
    // Set after failures too, so they do not retry at each update. Interval 1000 with spread 500
    // and a draw of 0.5 waits 1250 ms.
    remaining_ = std::int32_t(interval_ & 0x7FFFFFFF) + std::int32_t(Common::RandomUnitFloat() * float(spread_));
}

bool CycleSound::Update(std::int32_t elapsedMs) {
    RootSound::Update(elapsedMs);
    if (IsFinished()) return false;
    if (GetState() & kSoundStopping) return true;
    // Counts the tracks that do not belong to a width-0 candidate, matched by track number; the
    // always-play ones take no room under maxTracks_.
    std::int32_t weighted = 0;
    for (std::int32_t i = 0; i < GetTrackCount(); ++i) {
        bool zeroWidth = false;
        for (std::int32_t c = 0; c < candidateCount_ && !zeroWidth; ++c)
            zeroWidth = candidates_[c].bound != kInvalidBound && Width(c) == 0 &&
                        candidates_[c].track == tracks_[i]->GetNumber();
        if (!zeroWidth) ++weighted;
    }
    // The countdown runs only while there is room or a spawn is requested, and stands still
    // otherwise. A request also passes the maxTracks_ limit.
    if (weighted < maxTracks_ || spawnRequest_) {
        remaining_ -= elapsedMs;
        // While the sound is not playing the countdown may go below 0, and the spawn follows once
        // it plays. The overshoot is lost, as Spawn sets a new wait.
        if (remaining_ <= 0 && IsPlaying()) Spawn();
    }
    return !IsFinished();
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
