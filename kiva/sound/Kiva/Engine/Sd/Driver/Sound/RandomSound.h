// Sounds that choose what they play from a candidate table of the record's track list: a
// weighted random choice (types 2 and 12), a fixed rotation (types 5 and 13) and repeated
// random spawns at random intervals (type 4). Each remembers its last choice per record in
// the bank's last-choice byte, so the next play of the record avoids or follows it.
#pragma once
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>

namespace Varn::Kiva::Engine::Sd::Driver {

class RandomSound : public RootSound {
public:
    static constexpr std::int32_t kCandidates = 16;
    static constexpr std::uint32_t kInvalidBound = 0xFFFFFFFFu;
    struct Candidate {
        std::uint16_t track = 0;  // the bank's track data index
        std::uint16_t audio = 0;  // the bank's audio entry; bit 14: none
        std::uint32_t bound = kInvalidBound;
        std::int16_t Threshold() const { return std::int16_t(bound & 0xFFFF); }
        std::int16_t Group() const { return std::int16_t(bound >> 16); }
    };

    RandomSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                std::uint8_t followsGlobalPitch);

    std::int32_t GetSelectedCandidate() const override;
    void PrepareTracks() override;
    bool PrepareKind() override;
    const Candidate& GetCandidate(std::int32_t i) const { return candidates_[i]; }
    std::int32_t GetCandidateCount() const { return candidateCount_; }

protected:
    // The record's last choice (-1 none) and its update through the bank.
    std::int32_t ReadLastChoice() const;
    void WriteLastChoice(std::int32_t value);
    // A candidate's weight: its bound minus the bound of the entry before it.
    std::uint32_t Width(std::int32_t i) const;
    // The type-2 choice: the candidate position, or -1 (an invalid bound is logged).
    std::int32_t ChooseWeighted(std::int32_t r, std::int32_t last) const;
    void Load(std::int32_t trackSlot, const Candidate& c);

    Candidate candidates_[kCandidates];
    std::int32_t candidateCount_ = 0;  // entries copied from the list (at most 16)

private:
    bool PrepareGroups(std::int32_t r, std::int32_t last);
};

class OrderSound : public RandomSound {
public:
    using RandomSound::RandomSound;
    void PrepareTracks() override { RootSound::PrepareTracks(); }
    bool PrepareKind() override;
};

class CycleSound : public RandomSound {
public:
    CycleSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
               Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
               std::uint8_t followsGlobalPitch);
    bool Update(std::int32_t elapsedMs) override;
    bool IsFinished() const override;
    void PrepareTracks() override;
    bool PrepareKind() override;
    std::uint32_t GetBaseInterval() const { return interval_; }
    std::int32_t GetRemainingTime() const { return remaining_; }
    bool IsSpawnRequested() const { return spawnRequest_ != 0; }

private:
    void Spawn();
    std::uint32_t interval_ = 0;
    std::uint16_t maxTracks_ = 0;
    std::uint16_t spread_ = 0;
    std::int32_t remaining_ = 0;
    std::uint8_t spawnRequest_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
