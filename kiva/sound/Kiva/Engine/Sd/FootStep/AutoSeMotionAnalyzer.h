// The foot-sound motion analyser of one actor: the game fills the input frame each frame,
// calls Analyze, and reads the foot, arm and wing results.
#pragma once
#include <Kiva/Engine/Sd/FootStep/MotionFrame.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::FootStep {

class BodySetTable;

struct AutoSeResult {
    std::int32_t kind = -1;
    std::int32_t index = -1;
    float strength = 0.0f;
};

// One analysed frame as the history ring keeps it (the header without its pointer words).
struct AutoSeSnapshot {
    std::uint8_t header[88];
    FootBlock feet[6];
    LimbBlock arms[2];
    LimbBlock wings[2];
    std::uint8_t control[4];
    AutoSeResult results[3];  // foot, arm, wing
};

struct AutoSeHistory {
    std::uint32_t config[4];  // body-set index, foot, arm and wing counts
    AutoSeSnapshot slots[8];
    std::uint32_t next;       // the slot the next snapshot goes to
};

// The module's history switch; off unless a tool or test turns it on.
bool IsHistorySwitchOn();
namespace testing {
void SetHistorySwitch(bool on);
}  // namespace testing

class AutoSeMotionAnalyzer {
public:
    AutoSeMotionAnalyzer() { Reset(); }
    ~AutoSeMotionAnalyzer() { Release(); }
    AutoSeMotionAnalyzer(const AutoSeMotionAnalyzer&) = delete;
    AutoSeMotionAnalyzer& operator=(const AutoSeMotionAnalyzer&) = delete;

    void Reset();
    // False when the frame block cannot be had: the analyser then keeps no frames and
    // Analyze does nothing.
    bool Setup(std::uint32_t feet, std::uint32_t arms, std::uint32_t wings, float value);
    void Release();
    void Analyze();

    std::int32_t GetFootEvent(std::int32_t* index, float* strength) const;
    std::int32_t GetArmEvent(std::int32_t* index, float* strength) const;
    std::int32_t GetWingEvent(std::int32_t* index, float* strength) const;

    std::int32_t FindSlowestFoot(float* speed) const;
    static bool IsFootContactKind(std::int32_t kind);

    // The game's per-frame inputs.
    MotionFrame& Input() { return frames_[2]; }
    bool HasFrames() const { return block_ != nullptr; }
    void SetBodySetIndex(std::uint32_t index) { bodySetIndex_ = index; }
    void SetMode(std::uint8_t mode) { mode_ = mode; }
    void SetDisplacementGiven(bool given) { displacementGiven_ = given ? 1 : 0; }
    void SetGameFlag(std::uint8_t flag) { gameFlag_ = flag; }

    // The frame the last Analyze wrote, and the one before it.
    const MotionFrame& CurrentFrame() const { return frames_[writeBit_ ^ 1u]; }
    const MotionFrame& PreviousFrame() const { return frames_[writeBit_]; }
    FrameCounts Counts() const;
    std::uint32_t FrameCount() const { return frameCount_; }
    std::uint8_t Tag() const { return tag_; }
    bool DisplacementGiven() const { return displacementGiven_ != 0; }
    float NoFootTime() const { return noFootTime_; }
    bool NoFootFlag() const { return noFootFlag_ != 0; }
    float SetupValue() const { return setupValue_; }
    bool DetectionEnabled() const { return (flags_ & 2u) != 0; }
    // The non-zero identity posted to the debug link, taken at Setup.
    std::uint32_t Serial() const { return serial_; }

    bool HasHistory() const { return history_ != nullptr; }
    // False when the ring cannot be had.
    bool AllocateHistory();
    void FreeHistory();
    const AutoSeHistory* History() const { return history_; }

private:
    void AnalyzeJoints(JointBlock* cur, const JointBlock* prev, const JointBlock* in,
                       int joints, const Math::Vector& root, float yaw, float dt);
    void DetectionPass(int type);
    void FreeFrames();
    void WriteSnapshot();

    void* block_ = nullptr;
    MotionFrame frames_[3];
    std::uint32_t writeBit_ = 0;
    std::uint32_t readBit_ = 0;
    std::uint32_t frameCount_ = 0;
    std::uint8_t tag_ = 1;
    std::uint8_t mode_ = 0;
    std::uint8_t displacementGiven_ = 0;
    std::uint8_t gameFlag_ = 0;
    std::uint32_t bodySetIndex_ = 0;
    std::uint32_t footCount_ = 0xFFFFFFFFu;
    std::uint32_t armCount_ = 0xFFFFFFFFu;
    std::uint32_t wingCount_ = 0xFFFFFFFFu;
    const BodySetTable* table_ = nullptr;
    AutoSeResult results_[3];
    float setupValue_ = 0.0f;
    float noFootTime_ = 0.0f;
    std::uint8_t noFootFlag_ = 0;
    std::uint8_t flags_ = 3;
    std::uint32_t serial_ = 0;
    AutoSeHistory* history_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Sd::FootStep
