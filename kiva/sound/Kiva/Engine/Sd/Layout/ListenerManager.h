// The listener manager: a fixed-capacity array of listeners, of which Update makes the active
// one of highest priority current, caching its view matrix, inverse and position for the
// placed sounds; the environment value and parameter that follow the current listener; the
// frame's reverb offer for reverb 0; the speaker layouts and the pan (ListenerManagerPan.cpp);
// and the listener records of the layout tool link. One per sound system, which creates it at
// start-up and runs Update and ApplyReverbOffer in its frame under the global sound lock.
// Every operation takes the manager's own (recursive) lock.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Layout/IListenerHost.h>
#include <Kiva/Engine/Sd/Layout/LayoutCurve.h>
#include <Kiva/Engine/Sd/Layout/SpeakerLayout.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Matrix44;
using Math::Vector;
class IListener;
class IToolLink;
class Listener;
class ListenerController;

class IListenerManager : public SdMemoryAllocator {
public:
    ~IListenerManager() override = default;
    // 1-6
    virtual bool Update(std::int32_t elapsedMs) = 0;
    virtual std::int32_t CreateListener(std::uint32_t kind, std::int32_t id) = 0;
    virtual void DestroyListener(std::int32_t id) = 0;
    virtual ListenerController& GetListenerController(ListenerController& out, std::int32_t id) = 0;
    virtual IListener* FindListener(std::int32_t id) = 0;
    virtual void DestroyAllListeners() = 0;
    // 7-9, retired: each logs and answers false
    virtual bool SetPosition(std::uint32_t, std::uint32_t) = 0;
    virtual bool MovePosition(std::uint32_t, std::uint32_t) = 0;
    virtual bool SetDirection(std::uint32_t, std::uint32_t) = 0;
    // 10-18: by listener id; an id that is not present does nothing, false or 0
    virtual void SetActive(std::int32_t id, bool active) = 0;
    virtual bool IsActive(std::int32_t id) = 0;
    virtual bool GetListenerPosition(Vector& out) = 0;  // the current listener's; false without
    virtual bool GetPosition(std::int32_t id, Vector& out) = 0;
    // False, with one log line, when the translation row holds a NaN.
    virtual bool SetMatrix(std::int32_t id, const Matrix44& view) = 0;
    virtual bool MoveMatrix(std::int32_t id, const Matrix44& view) = 0;
    virtual bool SetPriority(std::int32_t id, std::uint32_t priority) = 0;
    virtual std::uint32_t GetPriority(std::int32_t id) = 0;
    virtual void SetEnvironmentFlag(std::int32_t id, std::uint32_t flag) = 0;
    // 19-26
    virtual float GetEnvironmentValue() = 0;
    virtual float GetEnvironmentParam() = 0;  // max(lower bound, param - reduction)
    virtual bool IsListenerJump() = 0;
    virtual bool GetSecondVector(Vector& out) = 0;  // zero; false without a current listener
    virtual bool GetListenerMatrix(Matrix44& out) = 0;
    virtual void SetPanningMatrix(const Matrix44& m) = 0;
    virtual bool GetPanningMatrix(Matrix44& out) = 0;  // false until one was set
    // By the inverse of the current view matrix; unchanged without a current listener.
    virtual void ListenerToWorld(Vector& out, const Vector& v) = 0;
    // 27-50: speaker layouts 0-4 and the pan. Another index sets nothing, gets zeros and logs.
    virtual void SelectSpeakerLayout(std::int32_t index) = 0;
    virtual std::int32_t GetSpeakerLayout() = 0;
    virtual void GetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) = 0;
    virtual void GetCurrentSpeakerLayoutInfo(std::int32_t& count, std::int32_t& lowFrequency) = 0;
    virtual void GetSpeakerAngles(std::int32_t index, float out[kMaxSpeakers]) = 0;  // speaker order
    virtual void GetCurrentSpeakerAngles(float out[kMaxSpeakers]) = 0;
    virtual void SetListenerAngles(float a, float b) = 0;  // side-mix angles in degrees
    virtual void GetListenerAngles(float& a, float& b) = 0;
    virtual void GetSpeakerGains(std::int32_t index, float out[kMaxSpeakers]) = 0;
    virtual void GetCurrentSpeakerGains(float out[kMaxSpeakers]) = 0;
    virtual void ResetSpeakerLayout(std::int32_t index) = 0;
    virtual void ResetCurrentSpeakerLayout() = 0;
    virtual void GetCurrentSpeakerDirections(Vector out[kMaxSpeakers]) = 0;  // sorted order
    // Count clamped to 0-6 and flag to 0-1, written back and stored.
    virtual void SetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) = 0;
    virtual void SetSpeakerAngles(std::int32_t index, const float angles[kMaxSpeakers]) = 0;  // speaker order
    virtual void SetSpeakerGains(std::int32_t index, const float gains[kMaxSpeakers]) = 0;
    virtual float MirrorAngleSigned(float x) = 0;
    virtual float ShiftAngleSigned(float x) = 0;
    virtual float MirrorAngle(float x) = 0;
    virtual float ShiftAngle(float x) = 0;
    virtual void PanPositionToVector(float position, Vector& out) = 0;
    virtual void ComputePan(float a, float b, float c, const void* settings, float gains[8]) = 0;
    virtual void PanByPosition(float position, float gains[8], std::int32_t& count) = 0;
    // False without a current listener.
    virtual bool PanWorldPosition(const Vector& position, float gains[8], std::int32_t& count) = 0;
    // 51-55
    virtual const EnvironmentCurves& GetEnvironmentCurve() = 0;
    virtual void GetListenerCounts(std::int32_t& count, std::int32_t& peak, std::int32_t& capacity) = 0;
    virtual void SendSpeakerLayouts() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class ListenerManager : public IListenerManager, public IListenerHost {
public:
    static constexpr std::uint32_t kStateRecordSize = 64;
    static constexpr std::uint32_t kLineRecordSize = 64 + 48;
    static constexpr std::uint32_t kDestroyRecordSize = 8;
    static constexpr std::uint32_t kSpeakerRecordSize = 304;

    // Creates point listener 1 (identity matrix, priority 0, active) and selects layout 0.
    // A listener array that cannot be allocated stops the program.
    explicit ListenerManager(std::int32_t capacity);
    ~ListenerManager() override;
    ListenerManager(const ListenerManager&) = delete;
    ListenerManager& operator=(const ListenerManager&) = delete;

    bool Update(std::int32_t elapsedMs) override;
    // Kind 1 plain, 2 point, 3 line; a larger kind creates nothing. Id -1 takes the next
    // automatic id. An existing id of the same kind is kept; of another kind, replaced (the
    // new listener goes to the end). 0 when the array is full.
    std::int32_t CreateListener(std::uint32_t kind, std::int32_t id) override;
    void DestroyListener(std::int32_t id) override;
    ListenerController& GetListenerController(ListenerController& out, std::int32_t id) override;
    IListener* FindListener(std::int32_t id) override;  // borrowed until the listener goes
    void DestroyAllListeners() override;
    bool SetPosition(std::uint32_t, std::uint32_t) override;
    bool MovePosition(std::uint32_t, std::uint32_t) override;
    bool SetDirection(std::uint32_t, std::uint32_t) override;
    void SetActive(std::int32_t id, bool active) override;
    bool IsActive(std::int32_t id) override;
    bool GetListenerPosition(Vector& out) override;
    bool GetPosition(std::int32_t id, Vector& out) override;
    bool SetMatrix(std::int32_t id, const Matrix44& view) override;
    bool MoveMatrix(std::int32_t id, const Matrix44& view) override;
    bool SetPriority(std::int32_t id, std::uint32_t priority) override;
    std::uint32_t GetPriority(std::int32_t id) override;
    void SetEnvironmentFlag(std::int32_t id, std::uint32_t flag) override;
    float GetEnvironmentValue() override;
    float GetEnvironmentParam() override;
    bool IsListenerJump() override;
    bool GetSecondVector(Vector& out) override;
    bool GetListenerMatrix(Matrix44& out) override;
    void SetPanningMatrix(const Matrix44& m) override;
    bool GetPanningMatrix(Matrix44& out) override;
    void ListenerToWorld(Vector& out, const Vector& v) override;

    void SelectSpeakerLayout(std::int32_t index) override;
    std::int32_t GetSpeakerLayout() override;
    void GetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) override;
    void GetCurrentSpeakerLayoutInfo(std::int32_t& count, std::int32_t& lowFrequency) override;
    void GetSpeakerAngles(std::int32_t index, float out[kMaxSpeakers]) override;
    void GetCurrentSpeakerAngles(float out[kMaxSpeakers]) override;
    void SetListenerAngles(float a, float b) override;
    void GetListenerAngles(float& a, float& b) override;
    void GetSpeakerGains(std::int32_t index, float out[kMaxSpeakers]) override;
    void GetCurrentSpeakerGains(float out[kMaxSpeakers]) override;
    void ResetSpeakerLayout(std::int32_t index) override;
    void ResetCurrentSpeakerLayout() override;
    void GetCurrentSpeakerDirections(Vector out[kMaxSpeakers]) override;
    void SetSpeakerLayoutInfo(std::int32_t index, std::int32_t& count, std::int32_t& lowFrequency) override;
    void SetSpeakerAngles(std::int32_t index, const float angles[kMaxSpeakers]) override;
    void SetSpeakerGains(std::int32_t index, const float gains[kMaxSpeakers]) override;
    float MirrorAngleSigned(float x) override;
    float ShiftAngleSigned(float x) override;
    float MirrorAngle(float x) override;
    float ShiftAngle(float x) override;
    void PanPositionToVector(float position, Vector& out) override;
    void ComputePan(float a, float b, float c, const void* settings, float gains[8]) override;
    void PanByPosition(float position, float gains[8], std::int32_t& count) override;
    bool PanWorldPosition(const Vector& position, float gains[8], std::int32_t& count) override;

    const EnvironmentCurves& GetEnvironmentCurve() override { return curves_; }
    void GetListenerCounts(std::int32_t& count, std::int32_t& peak, std::int32_t& capacity) override;
    void SendSpeakerLayouts() override;
    void Lock() override { lock_.Enter(); }
    void Unlock() override { lock_.Leave(); }

    // ---- Outside the interface
    // The layout manager's tool link (null: none, nothing is sent); borrowed.
    void SetToolLink(IToolLink* link);
    IToolLink* GetToolLink() const override { return link_; }
    std::int32_t GetCount() const override { return count_; }
    // Called by the extension controllers / by the layout manager at the start of its update.
    void SetEnvironmentAdjust(float reduction, float lowerBound);
    void ClearEnvironmentAdjust();
    // Keeps the offer when its weight is at least the kept one's (the later of equals wins).
    void OfferReverb(float value, float weight);
    // The offer kept so far in this frame (0, 0 after ApplyReverbOffer).
    void GetReverbOffer(float& value, float& weight);
    // Once per frame: hands a changed offer to reverb 0's level override, then clears it.
    void ApplyReverbOffer();
    // A message received on the tool link: kind 5 (listener state), 6 (destroy) or 8 (speaker
    // layouts), as the layout manager passes it on. False for another kind or a record shorter
    // than its kind needs (nothing is changed then).
    bool ReceiveMessage(const std::uint8_t* data, std::uint32_t size, bool littleEndian);
    // The kind-8 record (304 bytes) into out; returns its size.
    std::uint32_t WriteSpeakerLayouts(std::uint8_t* out, bool littleEndian);
    const SpeakerLayout& GetLayoutTable(std::int32_t index) const { return layouts_[index]; }

private:
    class Guard;
    Listener* Find(std::int32_t id) const;
    void RemoveAt(std::int32_t i);
    bool GuardedMatrix(std::int32_t id, const Matrix44& view, bool set);
    bool ValidLayout(std::int32_t index, const char* operation) const;
    bool ReceiveSpeakerLayouts(const std::uint8_t* data, bool littleEndian);

    std::int32_t capacity_;
    std::int32_t count_ = 0;
    std::int32_t peak_ = 0;
    std::int32_t nextId_ = 1;
    Listener** listeners_ = nullptr;
    plat::os::CriticalSection lock_;
    IToolLink* link_ = nullptr;
    Listener* current_ = nullptr;
    Matrix44 view_;
    Matrix44 inverse_;
    Vector position_;
    bool jump_ = true;
    bool panningSet_ = false;
    Matrix44 panning_;
    Driver::DynamicValue environmentValue_{1.0f};
    std::uint32_t environmentFlag_ = 0;
    float environmentParam_ = 0.0f;
    float reduction_ = 0.0f;
    float lowerBound_ = 0.0f;
    float offerValue_ = 0.0f;
    float offerWeight_ = 0.0f;
    float appliedValue_ = 0.0f;
    float appliedWeight_ = 0.0f;
    SpeakerLayout layouts_[kSpeakerLayoutCount];
    std::int32_t currentLayout_ = 0;
    Vector directions_[kMaxSpeakers];
    SideMix sideMix_;
    EnvironmentCurves curves_;
    std::uint8_t carried_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
