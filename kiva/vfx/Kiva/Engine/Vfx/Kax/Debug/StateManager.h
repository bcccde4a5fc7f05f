// The effects engine's inspector, driven by the eighth debug pad record: it pages through the
// live effects of the current context, their units and controls and the group effects, switches
// the calculation and drawing of single effects, solos one effect, and keeps the peak meters
// of the per-phase timings and the switches other parts read (its flag word), flies a free
// orbit camera (a double press of cross) and draws its text overlay page by page with the
// debug listings. Main thread (the manager's settle and debug phases).
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/IVfxObject/IEffectListener.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Context;
class IPackagePlayer;
namespace Unit {
class UnitNode;
}
namespace Control {
class ControlNode;
}
}

namespace Varn::Kiva::Engine::Vfx::Kax::Debug {

enum PadButton : std::uint32_t {
    kPadL2 = 0, kPadR2 = 1, kPadL1 = 2, kPadR1 = 3, kPadCross = 6, kPadSquare = 7, kPadSelect = 8,
    kPadL3 = 9, kPadR3 = 10, kPadStart = 11, kPadUp = 12, kPadRight = 13, kPadDown = 14, kPadLeft = 15,
};

// One pad input record, filled by the game's feeder before every settle phase. Reads of a
// button of 16 or more answer false or 0; clears of one do nothing.
struct DebugPad {
    static constexpr std::uint32_t kButtons = 16;
    static constexpr std::uint8_t kHeld = 1, kPressed = 2, kTriggered = 4;
    std::uint8_t state[kButtons] = {};
    std::uint8_t spareA[kButtons] = {};
    std::uint8_t spareB[kButtons] = {};
    std::uint8_t triggerCount[kButtons] = {};
    std::uint8_t triggerTimer[kButtons] = {};
    std::uint8_t timingC = 10, timingA = 12, timingB = 3;
    std::uint8_t heldFrames[kButtons] = {};

    void Reset();
    void SetTiming(std::uint8_t a, std::uint8_t b, std::uint8_t c) { timingA = a, timingB = b, timingC = c; }
    bool IsHeld(std::uint32_t b) const { return b < kButtons && (state[b] & kHeld); }
    bool IsPressed(std::uint32_t b) const { return b < kButtons && (state[b] & kPressed); }
    bool IsTriggered(std::uint32_t b) const { return b < kButtons && (state[b] & kTriggered); }
    std::uint8_t GetTriggerCount(std::uint32_t b) const { return IsTriggered(b) ? triggerCount[b] : 0; }
    void ClearTrigger(std::uint32_t b);
    std::uint8_t GetHeldFrames(std::uint32_t b) const { return b < kButtons ? heldFrames[b] : 0; }
};

// The eight records the manager owns; the state manager reads the eighth.
struct DebugPadArray {
    DebugPad pads[8];
    DebugPadArray();
    void SetTiming(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    DebugPad& GetViewerPad() { return pads[7]; }
};

// Where the overlay's 2-D lines and curtains go; the default is the engine's debug text and
// utility drawing (nothing without them). Colours are four floats in 0..1.
class Debug2DTarget {
public:
    virtual ~Debug2DTarget() = default;
    virtual void Text(float x, float y, const char* text, const float color[4]) = 0;
    virtual void Fill(float x0, float y0, float x1, float y1, const float color[4]) = 0;
};

// Where the 3-D debug shapes go; the default is the engine's utility drawing (nothing without
// it).
class Debug3DTarget {
public:
    virtual ~Debug3DTarget() = default;
    virtual void Box(const ::Varn::Kiva::Engine::Math::Vector& min, const ::Varn::Kiva::Engine::Math::Vector& max,
                     const float color[4]) = 0;
    virtual void Sphere(const ::Varn::Kiva::Engine::Math::Vector& centre, float radius, const float color[4]) = 0;
    virtual void Line(const ::Varn::Kiva::Engine::Math::Vector& from, const ::Varn::Kiva::Engine::Math::Vector& to,
                      const float color[4]) = 0;
};

// Adds how long its scope took to the effects' draw time: the effect draw tags run under one.
class DrawTimer {
public:
    DrawTimer();
    ~DrawTimer();
    DrawTimer(const DrawTimer&) = delete;
    DrawTimer& operator=(const DrawTimer&) = delete;

private:
    std::uint64_t start_;
};

class StateManager final : public IVfxObject::IEffectListener {
public:
    static constexpr std::int32_t kPages = 12;
    static constexpr std::int32_t kMeterGroups = 4, kMeterEntries = 9, kPeakHold = 30;
    static constexpr std::uint32_t kFlagNoUnconformableBoxes = 1, kFlagBlackCurtain = 2, kFlagSelectedControlOnly = 4,
                                   kFlagRegardMarker = 8;
    static constexpr std::uint32_t kFrameCameraSteered = 8;
    static constexpr float kAngleStep = 3.0f, kTargetStep = 0.05f, kDistanceStep = 0.5f;
    static constexpr std::int64_t kDefaultBudget = 16666;

    struct Meter {
        std::int64_t current = 0, peak = 0;
        std::int32_t hold = 0;
    };

    explicit StateManager(DebugPad* viewer);
    ~StateManager() override;  // leaves every effect it listens to
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    void Enable() { enabled_ = true; }
    bool IsEnabled() const { return enabled_; }
    void SetContext(Context* context) { context_ = context; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    void SetBlackCurtain(bool on) { on ? flags_ |= kFlagBlackCurtain : flags_ &= ~kFlagBlackCurtain; }
    void HideUnconformableBoxes() { flags_ |= kFlagNoUnconformableBoxes; }
    void ShowUnconformableBoxes() { flags_ &= ~kFlagNoUnconformableBoxes; }
    bool AreUnconformableBoxesShown() const { return (flags_ & kFlagNoUnconformableBoxes) == 0; }

    // The settle-phase step: input, then the selection; nothing while disabled or without a
    // context.
    void Update();
    // base while the button was held fewer than 16 frames, then 0.125 more per frame, at most
    // base + 8.
    float AcceleratedStep(std::uint32_t button, float base) const;
    // The node's unit is the selected one and, with flag bit 2, the node is the selected control.
    bool IsDebugDrawSelected(const Control::ControlNode* node) const;
    void SoloEffect(BaseUpdatableEffect* effect);
    void ShowAllEffects();
    void NextItem(std::int32_t page);
    void PreviousItem(std::int32_t page);

    // The free orbit camera: off at start; the screens take their matrices from it while on.
    bool IsFreeCameraOn() const { return freeCameraOn_ != 0; }
    Common::Camera::SphereCamera& GetFreeCamera() { return freeCamera_; }
    const ::Varn::Kiva::Engine::Math::Matrix44* GetFreeCameraView() { return freeCamera_.GetBaseViewMatrix(); }
    const ::Varn::Kiva::Engine::Math::Matrix44* GetFreeCameraProjection() { return freeCamera_.GetBaseProjectionMatrix(); }
    std::uint32_t GetFrameFlags() const { return frameFlags_; }
    // The free camera looks at the selected effect's position; nothing without one.
    void FocusSelectedEffect();

    // The player page's player (the manager's attached one; null: none).
    void SetPackagePlayer(IPackagePlayer* player) { player_ = player; }
    std::int64_t cpuBudget = kDefaultBudget, gpuBudget = kDefaultBudget;

    // The 3-D debug drawing (first debug composite phase): the selected effect's box under its
    // result matrix in a colour pulsing over 64 updates, and the free camera's regard marker
    // while it is steered (or with flag bit 3).
    void DrawDebug();
    void SetDebug3DTarget(Debug3DTarget* target) { target3d_ = target; }
    // The box colour at an update count.
    static void PulseColor(std::uint32_t counter, float out[4]);

    // The overlay (second debug composite phase): nothing while disabled, without a context or
    // on page 11.
    void DrawText();
    // The engine's 2-D states for the overlay: the utility's flat shaders, the default texture
    // on stage 0, additive blending of source alpha over inverse source alpha for colour and
    // alpha. Nothing with a 2-D target set (it draws by its own means) or without the utility.
    void BeginDebug2D();
    // The 2-D text functions: a line with its shadow and, with flag bit 1, the black curtain
    // of (0, 0, 0, 0.45) behind it, 6 pixels a character and 12 high; each begins with
    // BeginDebug2D.
    void DrawDebugText(float x, float y, const char* text);
    void DrawDebugTextColored(float x, float y, const char* text, const float color[4]);
    void DrawCurtain(float x, float y, const char* text);
    void SetDebug2DTarget(Debug2DTarget* target) { target_ = target; }

    // The timings the meters are fed from (values in the CPU budget's unit, the GPU entry in
    // thousandths), process-wide; then the meters of one frame.
    // The manager's root, graph, calc, draw-construct and ended phases time themselves into
    // entries 0, 1, 2, 4 and 5 of group 0; the root phase also moves the effects' draw time
    // of the frame before into entry 7 and their GPU time into entry 8; the rest stay 0 (no
    // per-effect timing).
    static void SetTiming(std::int32_t group, std::int32_t entry, std::int64_t value);
    static std::int64_t GetTiming(std::int32_t group, std::int32_t entry);
    // The draw time gathered since the last take (any thread); the take resets it.
    static void AddDrawTime(std::int64_t microseconds);
    static std::int64_t TakeDrawTime();
    // While installed, the renderer's replay of the translucent layers the effect tags draw
    // in is bracketed by one pair of GPU timer marks a frame; the take answers the span of
    // the frame drawn before the render interface's last frame start, in thousandths of a
    // microsecond (0 when nothing was bracketed or the device gives no times), and resets it.
    static void InstallGpuTimer(bool on);
    static std::int64_t TakeGpuTime();
    void UpdatePeakMeters();
    void FeedMeter(std::int32_t group, std::int32_t entry, std::int64_t value);
    const Meter& GetMeter(std::int32_t group, std::int32_t entry) const { return meters_[group][entry]; }

    std::int32_t GetPage() const { return page_; }
    void SetPage(std::int32_t page) { page_ = page; }
    std::uint8_t GetRestraint() const { return restraint_; }
    // The warning page's pager over the printer's history of the restraint's level.
    const ExResource::DebugPager& GetWarningPager() const { return pager_; }
    void SetRestraint(std::uint8_t r) { restraint_ = r; }
    BaseUpdatableEffect* GetSelectedEffect() const { return selectedEffect_; }
    Unit::UnitNode* GetSelectedUnit() const { return selectedUnit_; }
    Control::ControlNode* GetSelectedControl() const { return selectedControl_; }
    BaseUpdatableEffect* GetSelectedGroup() const { return selectedGroup_; }
    std::int32_t GetEffectIndex() const { return effectIndex_; }
    std::int32_t GetEffectCount() const { return effectCount_; }
    std::size_t GetListenedCount() const { return listened_.size(); }

    void OnEffectReleased(BaseUpdatableEffect* effect, std::uint32_t code) override;
    void OnEffectStarted(BaseUpdatableEffect*) override {}
    void OnEffectEnded(BaseUpdatableEffect*) override {}

private:
    void HandleInput_();
    void SteerFreeCamera_(bool square, bool cross);
    void HandleCameraToggle_();
    void PushFreeCamera_();
    void PageActions_();
    void DrawMeterLine_(float x, float y, std::int32_t group, const char* head);
    void DrawPage_();
    std::uint32_t WarningCount_() const;
    void SyncSelection_();
    std::vector<BaseUpdatableEffect*> AllEffects_() const;
    std::vector<BaseUpdatableEffect*> Groups_() const;
    // Moves the page's selection request one item on (next) or back, wrapping.
    void StepItem_(std::int32_t page, bool next);

    DebugPad* pad_;
    bool enabled_ = false;
    std::uint32_t flags_ = kFlagBlackCurtain;
    std::uint32_t frameFlags_ = 0;
    std::uint32_t counter_ = 0;
    Context* context_ = nullptr;
    std::int32_t page_ = 0;
    std::int32_t effectIndex_ = 0, unitIndex_ = 0, controlIndex_ = 0, groupIndex_ = 0;
    std::int32_t effectRequest_ = 0, unitRequest_ = 0, controlRequest_ = 0, groupRequest_ = 0;
    std::int32_t effectCount_ = 0, unitCount_ = 0, controlCount_ = 0, groupCount_ = 0;
    BaseUpdatableEffect* selectedEffect_ = nullptr;
    BaseUpdatableEffect* requestedEffect_ = nullptr;
    BaseUpdatableEffect* lastEffect_ = nullptr;
    Unit::UnitNode* selectedUnit_ = nullptr;
    Unit::UnitNode* requestedUnit_ = nullptr;
    Unit::UnitNode* lastUnit_ = nullptr;
    Control::ControlNode* selectedControl_ = nullptr;
    Control::ControlNode* requestedControl_ = nullptr;
    Control::ControlNode* lastControl_ = nullptr;
    BaseUpdatableEffect* selectedGroup_ = nullptr;
    std::int32_t effectSize_ = 0, largestSize_ = 0;
    std::uint8_t restraint_ = 4;
    std::vector<BaseUpdatableEffect*> listened_;
    Meter meters_[kMeterGroups][kMeterEntries];
    std::int32_t originX_ = 32, originY_ = 352;
    Common::Camera::SphereCamera freeCamera_;
    std::uint8_t freeCameraOn_ = 0;
    ::Varn::Kiva::Engine::Math::Matrix44 savedView_, savedProjection_;
    IPackagePlayer* player_ = nullptr;
    Debug2DTarget* target_ = nullptr;
    Debug3DTarget* target3d_ = nullptr;
    ExResource::DebugPager pager_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Debug
