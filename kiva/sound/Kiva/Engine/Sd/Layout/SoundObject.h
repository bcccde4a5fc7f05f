// The base of every placed layout object (sound kinds, extension controllers, obstructions):
// the 32-byte record header every kind's record starts with, the object's run-time state,
// its driver sound, and the calculations the sound kinds share. Records are described in
// LayoutRecords.txt.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <Kiva/Engine/Sd/Layout/LayoutTuning.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>
#include <plat/window/Draw.h>

#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundCallback;
}

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Matrix44;
using Math::Vector;
// The record header, in the machine's byte order.
struct SoundObjectHeader {
    std::uint16_t size;
    std::uint8_t type;
    std::uint8_t version;
    std::uint8_t flags;
    std::uint8_t groupNo;
    std::uint16_t localId;
    std::uint32_t bankId;
    std::uint8_t flags2;
    std::uint8_t reserved;
    std::uint16_t abGroupNo;
    float volumeScales[4];
};
static_assert(sizeof(SoundObjectHeader) == 32, "the record header is 32 bytes");

enum HeaderFlags : std::uint8_t {
    kPointExpansion = 0x02,
    k3DFlag = 0x04,
    kTopInfinity = 0x08,
    kBottomInfinity = 0x10,
    kStartDisabled = 0x20,
    kKindFlag = 0x40,
    kUseFixedDirection = 0x80,
};

enum HeaderFlags2 : std::uint8_t {
    kFirstFixedDirection = 0x02,
    kNoObstruction = 0x04,
    kFixedVolume = 0x08,
    kNoPanning = 0x10,
    kUseDistanceFilters = 0x40,
    kInteriorFromInner = 0x80,
};

inline constexpr std::uint16_t kLocalIdIsLabel = 0xFFFF;

enum ObjectStateFlags : std::uint32_t {
    kStateActive = 1u << 0,
    kStateJumped = 1u << 1,
    kStateFailed = 1u << 2,
    kStateFullVolume = 1u << 3,
    kStateOwnsRecord = 1u << 4,
    kStateKeep = 1u << 5,
    kStateResolved = 1u << 6,
    kStateBankFlag = 1u << 7,
    kStateFadeInPending = 1u << 8,
    kStateHoldingBank = 1u << 9,
    kStateKeyOff = 1u << 10,
    kStateForced = 1u << 11,
    kStateFirstUpdatePending = 1u << 12,
    kStateAudibleAtLastUpdate = 1u << 13,
    kStateEveryFrame = 1u << 14,
};

enum ObjectRunFlags : std::uint32_t {
    kRunEnabled = 1u << 0,
    kRunPaused = 1u << 1,
    kRunApparentJumped = 1u << 2,
    kRunPositionJumped = 1u << 3,
};

class SoundObject : public SdMemoryAllocator {
public:
    static constexpr std::int32_t kRefusedWhilePlaying = 7;
    static constexpr std::uint32_t kToolHeadSize = 16;
    static constexpr std::int32_t kMaxHistory = 16;
    static constexpr std::int32_t kCallbackSlots = 4;

    // The record stays the caller's (or the page's copy); tuning may be null (defaults).
    SoundObject(const void* record, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId);
    ~SoundObject() override;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    virtual void UpdateBounds() {}
    virtual std::int32_t Play(std::int32_t fadeMs, float volume, float startVolume);
    void SetVolume(float volume, const TimeRecord* fade);
    virtual void SetVolume(float volume, std::int32_t fadeMs);
    void SetPitch(float pitch, const TimeRecord* fade);
    virtual void SetPitch(float pitch, std::int32_t fadeMs);
    virtual void SetPos(const Vector& position);
    virtual void MovePos(const Vector& position) { (void)position; }
    virtual void AddPos(const Vector& offset, bool jump);
    virtual void TransformPos(const Matrix44& m) { (void)m; }
    virtual void GetPos(Vector& out) { out = Vector(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual void GetVolume(float& out) { (void)out; }
    virtual void GetPitch(float& out) { (void)out; }
    virtual bool UpdateFrame(std::int32_t elapsedMs);
    virtual bool UpdateSound();
    virtual void SetCreateArgs(std::int32_t, std::int32_t) {}
    virtual void SetCreateFlag(std::int32_t) {}
    virtual std::int32_t CopyDataOut(void* buffer, std::int32_t size) = 0;
    virtual bool OverlapsBox(const Vector& min, const Vector& max) { (void)min, (void)max; return false; }
    virtual float IntersectSegment(const Vector&, const Vector&, Vector&, float&) { return -1.0f; }
    virtual bool FindDetourPoint(const Vector&, Vector&, const Vector&, const Vector&) { return false; }
    virtual void GetObstructionFactors(float& volume, float& filter, float distance, std::int32_t noFade);
    // Box obstructions: 1 inside, 0 beside the plan, -1 above, -2 below; the nearest wall.
    virtual std::int32_t IsInside(const Vector& point) { (void)point; return 0; }
    virtual float DistanceToWalls(const Vector& point) { (void)point; return 0.0f; }
    virtual void SendToTool() {}
    virtual std::uint8_t* SerializeForTool(std::uint8_t* buffer) { return buffer; }
    virtual void CopyDataIn(const void* source) { (void)source; }
    virtual bool CalcVolume(float& out) { (void)out; return false; }
    // The comment line and the header keys of the layout text; each kind adds its own keys
    // and the block's end line.
    virtual bool WriteText(std::FILE* file);
    // Onto the layout manager's debug view (seen from above, listener at the centre); the
    // base draws nothing.
    virtual void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) { (void)window, (void)dc; }
    // One key of the layout text, its values taken from the rest of the current line
    // (LayoutText::NextToken); false when a known key lacks a value, true for unknown keys.
    virtual bool ReadTextKey(const char* key);

    void SetEnable(bool on);
    bool IsEnable() const { return (runFlags_ & kRunEnabled) != 0; }
    void SetPauseState(bool pause, std::int32_t fadeMs);
    bool IsPaused() const { return (runFlags_ & kRunPaused) != 0; }
    bool IsPlaying() const;
    std::uint8_t GetGroupNo() const { return Header().groupNo; }
    std::uint16_t GetAbGroupNo() const { return Header().abGroupNo; }
    std::int32_t SetSeekPass(std::int32_t pass);
    void SetUserFilter(float f);
    std::int32_t GetPlayPosition() const { return controller_.GetPlayPosition(); }
    void SetKeyOff();
    void SetSendVolume(float level, std::int32_t target);
    void SetSendType(std::uint8_t type);
    float GetFilterIfPlaying() const { return controller_.IsEmpty() ? 0.0f : filterFactor_; }
    bool HasKeepFlag() const { return (state_ & kStateKeep) != 0; }
    bool StopSound(std::int32_t fadeMs);
    std::int32_t GetPageId() const { return pageId_; }
    std::int32_t GetObjectId() const { return objectId_; }
    void PushHistory();
    void ClearHistory() { historyCount_ = 0; }
    void CalcInteriorAmount(float d, float outer, float inner, float factor);
    void CalcDistanceSend(float d, float inner, float outer);
    void CalcDistanceFilter(float d);
    // Unless flags 2 bit 2: the boxes holding the listener, through the manager.
    bool CalcInsideFactors(float& volume, float& filter);
    float CalcRearAttenuation(const Vector& v, float& volume, float& filter);
    bool ResolveBankIds(std::uint32_t& bank, std::int32_t& sound) const;
    // Bus, priority, keep and bank flags from the sound's bank; false while it is not ready.
    bool ResolveSoundInfo();
    bool HasKeepFlagResolved();
    std::uint8_t GetBus();  // 0 when the sound cannot be resolved
    float GetSoundLength() const;
    // The record's sound loops (bit 0 of its bank record's flags); false while the sound
    // cannot be resolved or its bank is not loaded.
    bool IsLoop() const;
    std::int32_t GetSoundCategory() const;
    float CalcDopplerFactor(float k, bool useHeight) const;
    float WorldToListenerAngle(float angle) const;
    float ListenerToWorldAngle(float angle) const;
    void AddCallback(Driver::ISoundCallback* callback);
    std::uint8_t* WriteToolHead(std::uint8_t* buffer, std::uint32_t recordSize) const;
    void CalcObstruction(const Vector& source, float& volume, float& filter, float outer, float inner,
                         float rangeVolume, float interiorFactor);
    void ApplyObstructionWalk(const Vector& source, float& volume, float& filter, float outer, float inner,
                              float rangeVolume, float interiorFactor);

    const SoundObjectHeader& Header() const { return *static_cast<const SoundObjectHeader*>(record_); }
    std::uint32_t GetStateFlags() const { return state_; }
    std::uint32_t GetRunFlags() const { return runFlags_; }
    std::int32_t GetWait() const { return wait_; }
    void SetWait(std::int32_t ms) { wait_ = ms; }
    void SetStartValue(std::int32_t value) { startValue_ = value; }
    void SetFullVolume(bool on) { SetState(kStateFullVolume, on); }
    void SetForced(bool on) { SetState(kStateForced, on); }
    void SetEveryFrame(bool on) { SetState(kStateEveryFrame, on); }
    std::uint32_t GetBankId() const { return bankId_; }
    std::int32_t GetSoundNumber() const { return soundNumber_; }
    // Hands the live driver sound to another object of the same sound (an AB group's new
    // loudest member), which goes on without a restart; false when there is none to hand.
    bool HandOverSound(SoundObject& to);
    void SetRemovalFade(std::int32_t ms) { removalFade_ = ms; }
    std::uint8_t GetBusNumber() const { return bus_; }
    std::int32_t GetPriority() const { return priority_; }
    std::uint8_t GetBankFlags() const { return bankFlags_; }
    float GetSendMaximum() const { return sendMaximum_; }
    float GetInteriorAmount() const { return interior_; }
    float GetDistanceSend() const { return distanceSend_; }
    float GetDistanceFilter() const { return distanceFilter_; }
    void SetCurrentListenerPosition(const Vector& v) { current_ = v; }
    const Driver::SoundController& GetController() const { return controller_; }

protected:
    const LayoutTuning& Tuning() const;
    void SetState(std::uint32_t flag, bool on) { state_ = on ? (state_ | flag) : (state_ & ~flag); }
    SoundObjectHeader& MutableHeader() { return *static_cast<SoundObjectHeader*>(const_cast<void*>(record_)); }
    bool ListenerView(Matrix44& out) const;  // false without a current listener

    Driver::SoundController controller_;
    const void* record_;
    const LayoutTuning* tuning_;
    std::int32_t pageId_;
    std::int32_t objectId_;
    std::uint32_t bankId_ = 0;
    std::int32_t soundNumber_ = 0;
    std::uint8_t bankFlags_ = 0;
    std::uint8_t bus_ = 0;
    std::int32_t priority_ = 0;
    std::int32_t removalFade_ = 0;
    Vector previous_{};
    Vector current_{};
    std::int32_t historyCount_ = 0;
    Vector apparentListener_{};
    Vector apparentWorld_{};
    float layoutVolume_ = 0.0f;
    float filterFactor_ = 1.0f;
    float rearAttenuation_ = 0.0f;
    float interior_ = 0.0f;
    float distanceSend_ = 0.0f;
    float distanceFilter_ = 1.0f;
    float fixedDirection_ = 0.0f;
    float lastAzimuth_ = 0.0f;
    float lastElevation_ = 0.0f;
    std::uint32_t state_ = kStateKeep | kStateFirstUpdatePending;
    float sendMaximum_ = 0.0f;
    std::int32_t startValue_ = 0;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float userFilter_ = 1.0f;
    float sendLevel_ = 0.0f;
    std::int32_t sendTarget_ = 0;
    float fadeInStartVolume_ = 0.0f;
    std::int32_t fadeInTime_ = 0;
    std::int32_t wait_ = 0;
    std::int32_t seekPass_ = 0;
    std::uint8_t sendType_ = 0;
    std::uint32_t runFlags_ = kRunEnabled;
    Driver::ISoundCallback* callbacks_[kCallbackSlots] = {};
    plat::os::CriticalSection lock_;
};

// True when the listener at height h is within the record's vertical extent (the source is
// moved to h); otherwise the source moves to the nearer limit.
bool ClampToVerticalRange(float h, float& y, const SoundObjectHeader& record, const float extents[2]);
bool FadeToVerticalRange(float h, float& y, const SoundObjectHeader& record, const float extents[2],
                         float innerFade, float margin, float minimum, float& factor);
// A debug view's screen offset: records and game positions may hold any value, so NaN
// gives 0 and the rest is clamped to a million pixels instead of overflowing.
std::int32_t ToDebugPixels(float v);
// The debug view's last step: the volume in percent (or "停止" when inactive) centred on
// (x, y) in the label font, then the old pen and brush back and the kind's pen deleted.
void FinishDebugLabel(plat::window::DrawContext dc, std::int32_t x, std::int32_t y, bool active, float volume,
                      plat::window::DrawObject oldPen, plat::window::DrawObject oldBrush, plat::window::DrawObject pen);
// Rotation panning: the rotation and the volume (at most 1.0).
float CalcRotation(Vector& rotation, const Vector& v, float volume, float interior);

}  // namespace Varn::Kiva::Engine::Sd::Layout
