/*
 * Runs the on-screen debug viewer for effects. Update turns pad input into requests,
 * SyncSelection_ resolves those against the effects, units and controls that exist now, and the
 * drawing methods show the resulting selection. The viewer listens to the effects it has selected,
 * so OnEffectReleased can drop its pointers before they go stale. Timings take another path:
 * engine code stores them through static methods in file-level variables, UpdatePeakMeters feeds
 * them to the manager's peak-holding meters, and DrawText prints those.
 */
#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <plat/os/Clock.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Debug {

namespace {

// Shared by the whole process, while the meters fed from it belong to one manager. SetTiming
// overwrites, so an entry holds the last value given, not a sum.
std::int64_t gTimings[StateManager::kMeterGroups][StateManager::kMeterEntries] = {};
// Drawing may run on another thread than the phases that take it.
std::atomic<std::int64_t> gDrawTime{0};
// The marks of the effects' layers; written when the render interface resolves them.
std::uint64_t gGpuBegin = 0, gGpuEnd = 0;
// Set by the first begin hook after TakeGpuTime clears it. While it is false the end hook marks
// nothing, so an end without a begin leaves no span.
std::atomic<bool> gGpuBegun{false};

// Only the first replay of a frame marks the start; every one moves the end.
void OnEffectLayersBegin() {
    if (!gGpuBegun.exchange(true)) Dw::RenderInterface::MarkGpuTime(&gGpuBegin);
}
void OnEffectLayersEnd() {
    if (gGpuBegun.load()) Dw::RenderInterface::MarkGpuTime(&gGpuEnd);
}

// Steps an index by one and wraps at both ends: with a count of 5, next after 4 is 0 and previous
// before 0 is 4. An empty list gives 0, so a caller must still test for emptiness before indexing
// with it.
std::int32_t Wrap(std::int32_t index, std::int32_t count, bool next) {
    if (count <= 0) return 0;
    if (next) return index + 1 >= count ? 0 : index + 1;
    return index - 1 < 0 ? count - 1 : index - 1;
}

}  // namespace

// ---- Pads ----

void DebugPad::Reset() {
    std::memset(state, 0, sizeof state);
    std::memset(spareA, 0, sizeof spareA);
    std::memset(spareB, 0, sizeof spareB);
    std::memset(triggerCount, 0, sizeof triggerCount);
    std::memset(triggerTimer, 0, sizeof triggerTimer);
    std::memset(heldFrames, 0, sizeof heldFrames);
}

// HandleCameraToggle_ calls this after a double press. Without it the count would still be 2 on
// the next Update with the button held, and the camera would toggle again.
void DebugPad::ClearTrigger(std::uint32_t b) {
    if (b >= kButtons) return;
    triggerCount[b] = 0;
    triggerTimer[b] = 0;
}

DebugPadArray::DebugPadArray() {
    for (DebugPad& pad : pads) {
        pad.SetTiming(12, 3, 10);
        pad.Reset();
    }
}

void DebugPadArray::SetTiming(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    for (DebugPad& pad : pads) pad.SetTiming(a, b, c);
}

// ---- The state manager ----

StateManager::StateManager(DebugPad* viewer) : pad_(viewer) { pager_.SetRestraint(restraint_, WarningCount_()); }

// A missing printer or a negative count becomes 0; converted straight to unsigned, a negative
// count would give the pager a huge number of lines.
std::uint32_t StateManager::WarningCount_() const {
    const Common::Io::Printer* printer = Common::Io::Printer::GetInstance();
    const std::int32_t n = printer ? printer->GetHistoryCount(restraint_) : 0;
    return n > 0 ? std::uint32_t(n) : 0;
}

// OnEffectReleased removes released effects from listened_, so the ones left here have not
// reported their release.
StateManager::~StateManager() {
    for (BaseUpdatableEffect* effect : listened_) effect->RemoveListener(this);
}

// The step stays at base for the first 15 held frames, then grows by 0.125 a frame: 24 held frames
// add 1.0, and from 80 on the addition stays at 8.0. The addition does not scale with base, so
// small steps speed up relatively more.
float StateManager::AcceleratedStep(std::uint32_t button, float base) const {
    const std::int32_t held = pad_ ? pad_->GetHeldFrames(button) : 0;
    if (held < 16) return base;
    return base + 0.125f * float(std::min(held - 16, 64));
}

// The order matters: input only files requests, the sync turns them into live pointers, and the
// camera toggle comes last because it may focus on the effect just selected. frameFlags_ is
// cleared here and then lasts until the next Update, so DrawDebug can still read it.
void StateManager::Update() {
    if (!enabled_ || !context_) return;
    ++counter_;
    frameFlags_ = 0;
    if (pad_) HandleInput_();
    SyncSelection_();
    if (pad_) HandleCameraToggle_();
}

// Square slides the point looked at along the world axes; cross changes distance, elevation and
// azimuth around it. With both held, both parts run. The steered flag is set even while the free
// camera is off, so DrawDebug shows the marker in that case too.
void StateManager::SteerFreeCamera_(bool square, bool cross) {
    const DebugPad& p = *pad_;
    using ::Varn::Kiva::Engine::Math::Vector;
    if (square) {
        if (freeCameraOn_) {
            const struct {
                std::uint32_t button;
                float x, y, z;
            } moves[] = {{kPadRight, 1, 0, 0}, {kPadLeft, -1, 0, 0}, {kPadDown, 0, -1, 0},
                         {kPadUp, 0, 1, 0},    {kPadR1, 0, 0, 1},    {kPadL1, 0, 0, -1}};
            for (const auto& m : moves) {
                if (!p.IsHeld(m.button)) continue;
                const float step = AcceleratedStep(m.button, kTargetStep);
                // Read again for each button, so that buttons held together add up: right and up
                // move the target on both x and y.
                const Vector* t = freeCamera_.GetTarget();
                freeCamera_.SetTarget(Vector(t->x + m.x * step, t->y + m.y * step, t->z + m.z * step, 0.0f));
            }
            freeCamera_.Update();
            PushFreeCamera_();
        }
        frameFlags_ |= kFrameCameraSteered;
    }
    if (!cross) return;
    if (freeCameraOn_) {
        if (p.IsHeld(kPadRight)) freeCamera_.SetDistance(freeCamera_.GetDistance() + AcceleratedStep(kPadRight, kDistanceStep));
        // The distance stops at 1, so the eye never reaches the target or passes through it.
        if (p.IsHeld(kPadLeft))
            freeCamera_.SetDistance(std::max(1.0f, freeCamera_.GetDistance() - AcceleratedStep(kPadLeft, kDistanceStep)));
        // Elevation stops at 89.9 degrees either way, just short of looking straight along the
        // vertical axis, where a horizontal heading loses its meaning. Azimuth has no limit here.
        if (p.IsHeld(kPadDown))
            freeCamera_.SetElevation(std::max(-89.9f, freeCamera_.GetElevation() - AcceleratedStep(kPadDown, kAngleStep)));
        if (p.IsHeld(kPadUp))
            freeCamera_.SetElevation(std::min(89.9f, freeCamera_.GetElevation() + AcceleratedStep(kPadUp, kAngleStep)));
        if (p.IsHeld(kPadR1)) freeCamera_.SetAzimuth(freeCamera_.GetAzimuth() + AcceleratedStep(kPadR1, kAngleStep));
        if (p.IsHeld(kPadL1)) freeCamera_.SetAzimuth(freeCamera_.GetAzimuth() - AcceleratedStep(kPadL1, kAngleStep));
        freeCamera_.Update();
        PushFreeCamera_();
    }
    frameFlags_ |= kFrameCameraSteered;
}

// Works on screen item 0 and does nothing if the context, the screen manager or the item is
// absent, or the item is inactive.
void StateManager::PushFreeCamera_() {
    Draw::ScreenManager* screens = context_ ? context_->GetScreenManager() : nullptr;
    Draw::ScreenItem* screen = screens ? screens->GetScreenItem(0) : nullptr;
    if (screen && screen->IsActive()) screen->PushToEngine();
}

// Takes only the translation from row 3 of the effect's matrix. Distance and angles are not set
// here, so the camera keeps its orbit and just changes what it circles.
void StateManager::FocusSelectedEffect() {
    if (!selectedEffect_) return;
    const ::Varn::Kiva::Engine::Math::Matrix44 m = selectedEffect_->GetResultMatrix();
    freeCamera_.SetTarget(::Varn::Kiva::Engine::Math::Vector(m[3].x, m[3].y, m[3].z, 0.0f));
    freeCamera_.Update();
    PushFreeCamera_();
}

// With cross held, L2 or R2 has already stepped the effect in HandleInput_ (except on page 10) and
// SyncSelection_ has resolved it, so the focus goes to the newly selected effect.
void StateManager::HandleCameraToggle_() {
    DebugPad& p = *pad_;
    if (p.IsHeld(kPadCross)) {
        if (freeCameraOn_ && (p.IsPressed(kPadL2) || p.IsPressed(kPadR2))) FocusSelectedEffect();
        if (p.GetTriggerCount(kPadCross) >= 2) {
            Draw::ScreenManager* screens = context_->GetScreenManager();
            Draw::ScreenItem* screen = screens ? screens->GetCurrentScreenItem() : nullptr;
            IVfxObject::ICamera* camera = screen ? screen->GetCamera(0) : nullptr;
            if (freeCameraOn_) {
                freeCameraOn_ = 0;
                if (camera) {
                    camera->SetViewMatrix(savedView_);
                    camera->SetProjectionMatrix(savedProjection_);
                }
            } else {
                freeCameraOn_ = 1;
                if (camera) {
                    // The base matrices are saved on the way into free-camera mode and written
                    // back on the way out. This has to come before the push at the end of the
                    // method.
                    savedView_ = *camera->GetBaseViewMatrix();
                    savedProjection_ = *camera->GetBaseProjectionMatrix();
                }
            }
            p.ClearTrigger(kPadCross);
        }
    }
    // Repeated on each pass while the free camera is on, even when nothing was steered.
    if (freeCameraOn_) PushFreeCamera_();
}

void StateManager::PageActions_() {
    const DebugPad& p = *pad_;
    if (page_ == 1 && selectedEffect_ && (p.IsPressed(kPadL3) || p.IsPressed(kPadR3))) {
        // The selected effect's switch decides the new state; with L1 it goes to every effect
        // under the root.
        std::vector<BaseUpdatableEffect*> targets{selectedEffect_};
        if (p.IsHeld(kPadL1)) {
            targets.clear();
            for (BaseUpdatableEffect* e : AllEffects_())
                if (e->GetParent()) targets.push_back(e);
        }
        if (p.IsPressed(kPadL3)) {
            // Bit 0 set means calculation is off, as DrawPage_ prints it. The selected effect
            // alone picks the new state, so a mixed set ends up uniform: if its bit is set, the
            // bit is cleared on every target, including those where it was clear already.
            const bool calculate = (selectedEffect_->drawState[3] & 1) != 0;
            for (BaseUpdatableEffect* e : targets)
                e->drawState[3] = std::uint8_t(calculate ? e->drawState[3] & ~1u : e->drawState[3] | 1u);
        }
        if (p.IsPressed(kPadR3)) {
            // Applied at once: the current word as well as the requested one.
            const bool show = (selectedEffect_->invisibility[0] & kInvisibleApplyNow) != 0;
            for (BaseUpdatableEffect* e : targets)
                for (std::uint16_t* word : {&e->invisibility[1], &e->invisibility[0]})
                    *word = std::uint16_t(show ? *word & ~kInvisibleApplyNow : *word | kInvisibleApplyNow);
        }
    }
    if (page_ == 2 && selectedUnit_ && p.IsPressed(kPadR3)) {
        // Here a set flag means drawing is on, the reverse of the effect bits above. The new state
        // is worked out once from the selected unit, before the loop changes that unit as well.
        const bool draw = (selectedUnit_->GetFlags() & Unit::UnitNode::kDrawEnabledRootOnce) == 0;
        auto apply = [draw](Unit::UnitNode* unit) {
            if (draw)
                unit->SetFlags(Unit::UnitNode::kDrawEnabledRootOnce);
            else
                unit->ClearFlags(Unit::UnitNode::kDrawEnabledRootOnce);
        };
        if (p.IsHeld(kPadL1) && selectedEffect_) {
            const std::uint32_t n = selectedEffect_->CountUnits();
            for (std::uint32_t i = 0; i < n; ++i)
                if (Unit::UnitNode* unit = selectedEffect_->GetUnitAt(i)) apply(unit);
        } else {
            apply(selectedUnit_);
        }
    }
    if (page_ == 8 && p.IsTriggered(kPadStart) && player_) player_->PlayFromStart();
}

void StateManager::HandleInput_() {
    const DebugPad& p = *pad_;
    const bool square = p.IsHeld(kPadSquare), cross = p.IsHeld(kPadCross);
    if (square || cross) SteerFreeCamera_(square, cross);
    // Square and cross take precedence because the same arrows and L1 also steer the camera;
    // without this test one press would both steer and change the page.
    if (!square && !cross && p.IsHeld(kPadL1)) {
        if (p.IsPressed(kPadDown)) page_ = page_ + 1 >= kPages ? 0 : page_ + 1;
        if (p.IsPressed(kPadUp)) page_ = page_ - 1 < 0 ? kPages - 1 : page_ - 1;
        if (p.IsPressed(kPadRight)) NextItem(page_);
        if (p.IsPressed(kPadLeft)) PreviousItem(page_);
    }
    // L2 and R2 step through effects whatever page is shown, and also with cross held. Page 10 is
    // left out because L2 is the modifier for the restraint there.
    if (page_ != 10) {
        if (p.IsPressed(kPadL2)) PreviousItem(1);
        if (p.IsPressed(kPadR2)) NextItem(1);
    }
    // The button already held decides: select held with start triggered solos the selected effect,
    // start held with select triggered brings all back. The sync has not run yet, so
    // selectedEffect_ is the one from the previous Update.
    if (p.IsHeld(kPadSelect) && p.IsTriggered(kPadStart)) SoloEffect(selectedEffect_);
    if (p.IsHeld(kPadStart) && p.IsTriggered(kPadSelect)) ShowAllEffects();
    if (page_ == 10 && p.IsHeld(kPadL2)) {
        // The restraint stops at 0 and 4 instead of wrapping. Each value has its own history
        // count, so the pager must be given the new count along with it.
        if (p.IsPressed(kPadRight) && restraint_ != 4) ++restraint_;
        if (p.IsPressed(kPadLeft) && restraint_ != 0) --restraint_;
        pager_.SetRestraint(restraint_, WarningCount_());
    }
    if (page_ == 10 && p.IsTriggered(kPadSelect))
        if (Common::Io::Printer* printer = Common::Io::Printer::GetInstance()) printer->PrintAll(100);
    PageActions_();
}

// Returns a copy of the list as borrowed pointers. Callers can index it, walk it backwards and
// call Play or Stop on its effects without holding a list node that such a call might relink.
std::vector<BaseUpdatableEffect*> StateManager::AllEffects_() const {
    std::vector<BaseUpdatableEffect*> all;
    if (!context_) return all;
    for (auto* node = context_->GetList(kListAll).Head(); node; node = node->next) all.push_back(node->owner);
    return all;
}

std::vector<BaseUpdatableEffect*> StateManager::Groups_() const {
    std::vector<BaseUpdatableEffect*> groups;
    if (!context_) return groups;
    // Room for every listed effect and every group; the extra one keeps the buffer from being
    // empty when there are none.
    std::vector<BaseUpdatableEffect*> listed(AllEffects_().size() + std::size_t(context_->GetGroupCount()) + 1);
    const std::int32_t n = context_->GetEffects(listed.data(), std::int32_t(listed.size()), 0);
    for (std::int32_t i = 0; i < n; ++i)
        if (listed[std::size_t(i)]->GetEffectKind() == 2) groups.push_back(listed[std::size_t(i)]);
    return groups;
}

// Changes requests only; the selection follows in SyncSelection_. Effects, units and controls are
// requested by index and by pointer, so the choice survives when entries are added or removed
// ahead of it. Groups are requested by index alone.
void StateManager::StepItem_(std::int32_t page, bool next) {
    switch (page) {
    case 1: {
        const std::vector<BaseUpdatableEffect*> all = AllEffects_();
        effectRequest_ = Wrap(effectRequest_, std::int32_t(all.size()), next);
        requestedEffect_ = all.empty() ? nullptr : all[std::size_t(effectRequest_)];
        break;
    }
    case 2:
    case 9:
        if (!selectedEffect_) return;
        unitRequest_ = Wrap(unitRequest_, std::int32_t(selectedEffect_->CountUnits()), next);
        requestedUnit_ = selectedEffect_->GetUnitAt(std::uint32_t(unitRequest_));
        break;
    case 3:
        if (!selectedUnit_) return;
        controlRequest_ = Wrap(controlRequest_, std::int32_t(selectedUnit_->GetControlCount()), next);
        requestedControl_ = selectedUnit_->GetControlNode(std::uint32_t(controlRequest_));
        break;
    case 4: groupRequest_ = Wrap(groupRequest_, std::int32_t(Groups_().size()), next); break;
    case 10: next ? pager_.NextPage() : pager_.PreviousPage(); break;
    default: break;
    }
}

void StateManager::NextItem(std::int32_t page) { StepItem_(page, true); }

void StateManager::PreviousItem(std::int32_t page) { StepItem_(page, false); }

// Resolves from the top down, since units come from the selected effect and controls from the
// selected unit. At these levels the requested pointer wins while it is still found, and the index
// follows it; otherwise the index is clamped and the pointer is taken from that place.
void StateManager::SyncSelection_() {
    // Effects.
    const std::vector<BaseUpdatableEffect*> all = AllEffects_();
    effectCount_ = std::int32_t(all.size());
    // The requested pointer is only compared with the list's entries and not followed until it is
    // found, so a request for an effect that has gone does no harm here.
    const auto found = std::find(all.begin(), all.end(), requestedEffect_);
    if (requestedEffect_ && found != all.end()) {
        selectedEffect_ = requestedEffect_;
        effectIndex_ = effectRequest_ = std::int32_t(found - all.begin());
    } else {
        // Keeps the selection near its old place when the list shrinks: request 7 with 5 effects
        // left becomes 4, and with none left it becomes 0.
        if (effectRequest_ >= effectCount_) effectRequest_ = effectCount_ > 0 ? effectCount_ - 1 : 0;
        effectIndex_ = effectRequest_;
        selectedEffect_ = all.empty() ? nullptr : all[std::size_t(effectIndex_)];
    }
    if (selectedEffect_ != lastEffect_) {
        lastEffect_ = selectedEffect_;
        // An effect is registered with once, however often it is selected again. The manager goes
        // on listening after the selection moves away, until the effect is released or the manager
        // is destroyed.
        if (selectedEffect_ && std::find(listened_.begin(), listened_.end(), selectedEffect_) == listened_.end()) {
            selectedEffect_->AddListener(this);
            listened_.push_back(selectedEffect_);
        }
        largestSize_ = 0;
        // Restarts the hold but leaves the peak, so the previous effect's peak can stay on show
        // for one more full hold unless a higher value replaces it. The unit and control meters
        // below are treated the same way.
        for (Meter& m : meters_[1]) m.hold = kPeakHold;
    }
    if (selectedEffect_) {
        effectSize_ = std::int32_t(selectedEffect_->GetMemorySize());
        largestSize_ = std::max(largestSize_, effectSize_);
    }
    // Units.
    Unit::UnitNode* unit = nullptr;
    unitCount_ = selectedEffect_ ? std::int32_t(selectedEffect_->CountUnits()) : 0;
    if (selectedEffect_) {
        // A negative index means that the requested unit is not in the selected effect, as after a
        // change of effect.
        const std::int32_t at = requestedUnit_ ? selectedEffect_->GetUnitIndex(requestedUnit_) : -1;
        if (at >= 0) {
            unit = requestedUnit_;
            unitIndex_ = unitRequest_ = at;
        } else {
            if (unitRequest_ >= unitCount_) unitRequest_ = unitCount_ > 0 ? unitCount_ - 1 : 0;
            unitIndex_ = unitRequest_;
            unit = selectedEffect_->GetUnitAt(std::uint32_t(unitIndex_));
        }
    }
    selectedUnit_ = unit;
    if (selectedUnit_ != lastUnit_) {
        lastUnit_ = selectedUnit_;
        for (Meter& m : meters_[2]) m.hold = kPeakHold;
    }
    // Controls.
    Control::ControlNode* control = nullptr;
    controlCount_ = selectedUnit_ ? std::int32_t(selectedUnit_->GetControlCount()) : 0;
    if (controlCount_ > 0) {
        std::int32_t at = -1;
        for (std::int32_t i = 0; i < controlCount_ && at < 0; ++i)
            if (selectedUnit_->GetControlNode(std::uint32_t(i)) == requestedControl_) at = i;
        // The null test is needed because the search above would also match a null node against a
        // null request.
        if (requestedControl_ && at >= 0) {
            control = requestedControl_;
            controlIndex_ = controlRequest_ = at;
        } else {
            // Subtracting 1 cannot go negative, as this branch is reached only with at least one
            // control.
            if (controlRequest_ >= controlCount_) controlRequest_ = controlCount_ - 1;
            controlIndex_ = controlRequest_;
            control = selectedUnit_->GetControlNode(std::uint32_t(controlIndex_));
        }
    }
    selectedControl_ = control;
    if (selectedControl_ != lastControl_) {
        lastControl_ = selectedControl_;
        for (Meter& m : meters_[3]) m.hold = kPeakHold;
    }
    // Groups.
    const std::vector<BaseUpdatableEffect*> groups = Groups_();
    groupCount_ = std::int32_t(groups.size());
    // With no pointer to search for, the same index may name a different group once the list
    // changes.
    if (groupRequest_ >= groupCount_) groupRequest_ = groupCount_ > 0 ? groupCount_ - 1 : 0;
    groupIndex_ = groupRequest_;
    selectedGroup_ = groups.empty() ? nullptr : groups[std::size_t(groupIndex_)];
    // The history can grow without any input, so the pager gets a fresh count at each sync.
    pager_.SetLineCount(WarningCount_());
}

// With the flag clear, every control of the selected unit qualifies; with it set, only the
// selected control does.
bool StateManager::IsDebugDrawSelected(const Control::ControlNode* node) const {
    if (!node || !selectedUnit_ || node->GetUnit() != selectedUnit_) return false;
    return (flags_ & kFlagSelectedControlOnly) == 0 || node == selectedControl_;
}

// Stops and hides every effect that has a parent, then starts the chosen one, which the loop has
// stopped too. A null effect therefore leaves them all stopped. Effects without a parent, such as
// the root, are left alone.
void StateManager::SoloEffect(BaseUpdatableEffect* effect) {
    const std::vector<BaseUpdatableEffect*> all = AllEffects_();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->GetParent()) continue;
        (*it)->Stop();
        (*it)->SetVisible(false);
    }
    if (!effect) return;
    effect->Play();
    effect->SetVisible(true);
}

// Does not bring back the state before SoloEffect: effects that were stopped or hidden earlier are
// also started and shown.
void StateManager::ShowAllEffects() {
    const std::vector<BaseUpdatableEffect*> all = AllEffects_();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->GetParent()) continue;
        (*it)->Play();
        (*it)->SetVisible(true);
    }
}

// An index outside the table is ignored, and GetTiming answers 0 for one.
void StateManager::SetTiming(std::int32_t group, std::int32_t entry, std::int64_t value) {
    if (group < 0 || group >= kMeterGroups || entry < 0 || entry >= kMeterEntries) return;
    gTimings[group][entry] = value;
}

std::int64_t StateManager::GetTiming(std::int32_t group, std::int32_t entry) {
    if (group < 0 || group >= kMeterGroups || entry < 0 || entry >= kMeterEntries) return 0;
    return gTimings[group][entry];
}

// Relaxed order is enough because only the sum matters and no other data is handed over with it.
// Zero and negative spans are dropped.
void StateManager::AddDrawTime(std::int64_t microseconds) {
    if (microseconds > 0) gDrawTime.fetch_add(microseconds, std::memory_order_relaxed);
}

// Reads and clears in one step, so time added by another thread meanwhile counts towards the next
// take instead of being lost.
std::int64_t StateManager::TakeDrawTime() { return gDrawTime.exchange(0, std::memory_order_relaxed); }

void StateManager::InstallGpuTimer(bool on) {
    Dw::Renderer::DrawTagQueue::LayerReplayHook hook;
    if (on) hook = {0, 7, &OnEffectLayersBegin, &OnEffectLayersEnd};  // the eight translucent layers
    Dw::Renderer::DrawTagQueue::SetLayerReplayHook(hook);
}

// Clearing the flag lets the next begin hook mark a new start. The span is 0 unless the start was
// marked and the end is not before it, since the unsigned subtraction would otherwise wrap. Marks
// 100 and 350 give 250 * 1000 = 250000.
std::int64_t StateManager::TakeGpuTime() {
    const bool begun = gGpuBegun.exchange(false);
    const std::int64_t span =
        begun && gGpuBegin && gGpuEnd >= gGpuBegin ? std::int64_t(gGpuEnd - gGpuBegin) * 1000 : 0;
    gGpuBegin = gGpuEnd = 0;
    return span;
}

DrawTimer::DrawTimer() : start_(plat::os::microseconds()) {}
// Adds the object's whole lifetime to the draw time, so its scope sets what is measured. A timer
// nested inside another would have its span counted twice.
DrawTimer::~DrawTimer() { StateManager::AddDrawTime(std::int64_t(plat::os::microseconds() - start_)); }

// Only a value above the peak renews the hold; an equal one does not. When the hold runs out the
// peak drops to 0, not to the current value, and the next positive value sets it. With a hold of
// 2, the third feed without a new high clears it.
void StateManager::FeedMeter(std::int32_t group, std::int32_t entry, std::int64_t value) {
    Meter& m = meters_[group][entry];
    m.current = value;
    if (value > m.peak) {
        m.peak = value;
        m.hold = kPeakHold;
        return;
    }
    if (--m.hold < 0) {
        m.peak = 0;
        m.hold = kPeakHold;
    }
}

// Each call uses up one step of every fed meter's hold, so the rate of calls sets how long a peak
// stays. Entry 6 is not fed: for groups 0 and 1 it is computed below, after the feeding, from the
// other entries.
void StateManager::UpdatePeakMeters() {
    for (std::int32_t g = 0; g < 2; ++g)
        for (std::int32_t e = 0; e <= 5; ++e) FeedMeter(g, e, gTimings[g][e]);
    for (std::int32_t g = 0; g < kMeterGroups; ++g)
        for (std::int32_t e : {7, 8}) FeedMeter(g, e, gTimings[g][e]);
    for (std::int32_t g = 0; g < 2; ++g) {
        // The total's peak is the sum of the separate peaks, which may stem from different frames.
        // If one entry peaked at 5 and another at 3 some frames later, it shows 8 although no
        // single frame took that long.
        Meter& total = meters_[g][6];
        total.current = total.peak = 0;
        // Entries 3 and 8 are in neither sum.
        for (std::int32_t e : {0, 1, 2, 4, 5, 7}) {
            total.current += meters_[g][e].current;
            total.peak += meters_[g][e].peak;
        }
    }
}

// Leaving listened_ comes first, so the destructor will not call a released effect. If the effect
// was selected, the unit and control pointers go with it, since they belong to it. Clearing the
// last pointers as well makes a new effect at the same address count as a change.
void StateManager::OnEffectReleased(BaseUpdatableEffect* effect, std::uint32_t) {
    const auto it = std::find(listened_.begin(), listened_.end(), effect);
    if (it != listened_.end()) listened_.erase(it);
    if (effect == requestedEffect_) requestedEffect_ = nullptr;
    if (effect != selectedEffect_) return;
    selectedEffect_ = lastEffect_ = nullptr;
    selectedUnit_ = requestedUnit_ = lastUnit_ = nullptr;
    selectedControl_ = requestedControl_ = lastControl_ = nullptr;
    // The effect has left the context's lists already.
    if (enabled_ && context_) SyncSelection_();
}

// ---- The overlay ----

namespace {

constexpr float kWhite[4] = {1, 1, 1, 1}, kYellow[4] = {1, 1, 0, 1}, kRed[4] = {1, 0, 0, 1};
constexpr float kShadow[4] = {0, 0, 0, 1}, kCurtain[4] = {0, 0, 0, 0.45f};

// Packs alpha, red, green and blue from the top byte down: kRed gives 0xFFFF0000. Fractions are
// cut off, so 0.5 becomes 127.
std::uint32_t PackColor(const float c[4]) {
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

void EngineText(float x, float y, const char* text, const float color[4]) {
    using ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager;
    if (DebugTextManager* debug = DebugTextManager::Get()) debug->Print(text, x, y, PackColor(color));
}

void EngineFill(float x0, float y0, float x1, float y1, const float color[4]) {
    using ::Varn::Kiva::Engine::Dw::RenderInterface::Util::Utility;
    if (Utility* utility = Utility::Get()) {
        utility->Begin2D();
        utility->DrawRectangle(x0, y0, x1, y1, color, 1);
        utility->End2D();
    }
}

// Whole percent of part in budget, truncated; 0 without a budget.
std::int32_t Percent(std::int64_t part, std::int64_t budget) {
    // Computed in double and then truncated: 2500 of 16000 is 15.625, shown as 15.
    return budget ? std::int32_t(double(part) * 100.0 / double(budget)) : 0;
}

}  // namespace

// A triangle wave over 64 counts: t rises from 0 to 32 at count 32 and falls back to 1 at count
// 63. Red thus runs from 0.5 to 1.0 while blue runs from 1.0 to 0.5, without a jump at either
// turn.
void StateManager::PulseColor(std::uint32_t counter, float out[4]) {
    const std::uint32_t t = (counter & 32) ? 32 - (counter & 31) : (counter & 31);
    const float k = float(t) * 0.03125f * 0.5f;
    out[0] = 0.5f + k;
    out[1] = 0.25f;
    out[2] = 1.0f - k;
    out[3] = 1.0f;
}

void StateManager::DrawDebug() {
    using ::Varn::Kiva::Engine::Math::Vector;
    using ::Varn::Kiva::Engine::Dw::RenderInterface::Util::Utility;
    if (!enabled_ || !context_) return;
    // A 3D target, when set, takes the place of the engine's utility for everything drawn here;
    // with neither there is nothing to draw on.
    Utility* utility = target3d_ ? nullptr : Utility::Get();
    if (!target3d_ && !utility) return;
    if (selectedEffect_) {
        if (const Data::Effect* data = selectedEffect_->GetEffectData()) {
            ::Varn::Kiva::Engine::Math::Aabb box, moved;
            // The effect's own bounds are moved by its result matrix into another axis-aligned
            // box, so for a rotated effect the box drawn can be larger than the effect.
            box.set(data->GetBoundsMin(), data->GetBoundsMax());
            ::Varn::Kiva::Engine::Dw::Renderer::TransformAabb(box, moved, selectedEffect_->GetResultMatrix());
            float color[4];
            PulseColor(counter_, color);
            if (target3d_)
                target3d_->Box(moved.min, moved.max, color);
            else
                utility->DrawBox(moved.min, moved.max, nullptr, color, false);
        }
    }
    // Marks the point the free camera looks at, with axis lines one unit long: x red, y green, z
    // blue. It shows after an Update that steered, or for as long as the flag is set.
    if ((frameFlags_ & kFrameCameraSteered) || (flags_ & kFlagRegardMarker)) {
        const Vector* t = freeCamera_.GetTarget();
        const Vector at(t->x, t->y, t->z, 0.0f);
        static constexpr float kOrange[4] = {1, 0.5f, 0, 1}, kX[4] = {1, 0, 0, 1}, kY[4] = {0, 1, 0, 1},
                               kZ[4] = {0, 0, 1, 1};
        const Vector ends[3] = {Vector(at.x + 1, at.y, at.z, 0), Vector(at.x, at.y + 1, at.z, 0),
                                Vector(at.x, at.y, at.z + 1, 0)};
        const float* colors[3] = {kX, kY, kZ};
        if (target3d_) {
            target3d_->Sphere(at, 0.2f, kOrange);
            for (int i = 0; i < 3; ++i) target3d_->Line(at, ends[i], colors[i]);
        } else {
            utility->DrawSphere(at, 0.2f, kOrange, false);
            for (int i = 0; i < 3; ++i) utility->DrawLine(at, ends[i], colors[i]);
        }
    }
}

// Leaves the render state alone when a 2D target is set, since the text then does not go through
// the engine. It runs again for each string, so it does not rely on state left by earlier drawing.
void StateManager::BeginDebug2D() {
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    if (target_) return;
    RI::Util::Utility* utility = RI::Util::Utility::Get();
    if (!utility) return;
    RI::renderSetVertexShader(utility->GetFlatVertexShader());
    RI::renderSetPixelShader(utility->GetFlatPixelShader());
    RI::renderSetTexture(0, RI::GetDefaultTexture());
    RI::SetBlendOps(0, 0);           // add
    RI::SetBlendFactors(6, 7, 6, 7);  // source alpha, inverse source alpha
}

// Assumes 6 units per byte of text and a height of 12, so a string of 10 characters gets a strip
// 60 wide. It has to be drawn before the text to lie behind it.
void StateManager::DrawCurtain(float x, float y, const char* text) {
    if (!(flags_ & kFlagBlackCurtain) || !text || !*text) return;
    const float width = 6.0f * float(std::strlen(text));
    if (target_)
        target_->Fill(x, y, x + width, y + 12.0f, kCurtain);
    else
        EngineFill(x, y, x + width, y + 12.0f, kCurtain);
}

void StateManager::DrawDebugTextColored(float x, float y, const char* text, const float color[4]) {
    if (!text) return;
    BeginDebug2D();
    DrawCurtain(x, y, text);
    float clamped[4];
    for (int i = 0; i < 4; ++i) clamped[i] = std::clamp(color[i], 0.0f, 1.0f);
    if (target_) {
        // The black copy, one unit right and down, goes first so that the coloured text covers it.
        target_->Text(x + 1, y + 1, text, kShadow);
        target_->Text(x, y, text, clamped);
    } else {
        EngineText(x + 1, y + 1, text, kShadow);
        EngineText(x, y, text, clamped);
    }
}

void StateManager::DrawDebugText(float x, float y, const char* text) { DrawDebugTextColored(x, y, text, kWhite); }

void StateManager::DrawMeterLine_(float x, float y, std::int32_t group, const char* head) {
    const Meter* m = meters_[group];
    // Entry 8 is kept at a thousand times the unit printed, the scale on which TakeGpuTime returns
    // its span.
    const std::int64_t gpuNow = m[8].current / 1000, gpuPeak = m[8].peak / 1000;
    // Narrows to the int that %d expects; a 64-bit argument there would be undefined behaviour.
    // Values beyond 32 bits lose their upper half in the display.
    auto lo = [](std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); };
    char line[4096];
    // The arguments must keep the order of the labels: the total from entry 6, then entries 0, 1,
    // 2, 4, 5 and 7. Entry 3 is not printed.
    std::snprintf(line, sizeof line,
                  "%s total(%5d,%5d/%3d%%,%3d%%)[r(%5d,%5d),graph(%5d,%5d),calc(%5d,%5d),pdraw(%5d,%5d),end(%5d,%5d),"
                  "draw(%5d,%5d)],gpu(%5d,%5d/%3d%%,%3d%%)",
                  head, lo(m[6].current), lo(m[6].peak), Percent(m[6].current, cpuBudget),
                  Percent(m[6].peak, cpuBudget), lo(m[0].current), lo(m[0].peak), lo(m[1].current), lo(m[1].peak),
                  lo(m[2].current), lo(m[2].peak), lo(m[4].current), lo(m[4].peak), lo(m[5].current), lo(m[5].peak),
                  lo(m[7].current), lo(m[7].peak), lo(gpuNow), lo(gpuPeak), Percent(gpuNow, gpuBudget),
                  Percent(gpuPeak, gpuBudget));
    DrawDebugText(x, y, line);
}

void StateManager::DrawText() {
    // Page 11 hides the whole overlay, the help and meter lines included.
    if (!enabled_ || !context_ || page_ == 11) return;
    char line[4096];
    if (!freeCameraOn_) {
        DrawDebugText(32, 656,
                      "vfx StateManager(L1 + u,d,l,r), toggle camera(cross*2), eye(cross + u,d,L1,R1), "
                      "regard(square + u,d,l,r,L1,R1), distance(cross + l,r), change effect(cross + L2,R2), "
                      "allstop(sel + start)");
    } else {
        const auto* eye = freeCamera_.GetEye();
        const auto* target = freeCamera_.GetTarget();
        std::snprintf(line, sizeof line,
                      "vfx StateManager(L1 + u,d,l,r),                       , eye(%5.1f,%5.1f,%5.1f), "
                      "regard(%5.1f,%5.1f,%5.1f), distance(cross + l,r), change effect(cross + L2,R2), "
                      "allstop(sel + start)",
                      double(eye->x), double(eye->y), double(eye->z), double(target->x), double(target->y),
                      double(target->z));
        DrawDebugText(32, 656, line);
        // Fills the gap left in the line above: 32 characters of 6 units come before it, and 32 +
        // 192 = 224. A change to the text in front of the gap must move this x too.
        DrawDebugTextColored(224, 656, "toggle camera(cross*2)", kRed);
    }
    std::snprintf(line, sizeof line, "all per-ave(%5d,%5d)    ", std::int32_t(cpuBudget), std::int32_t(gpuBudget));
    DrawMeterLine_(48, 672, 0, line);
    if (selectedEffect_) {
        std::snprintf(line, sizeof line, "effect size(%7d,%7d)", effectSize_, largestSize_);
        DrawMeterLine_(48, 688, 1, line);
    }
    DrawPage_();
}

void StateManager::DrawPage_() {
    const float x = float(originX_);
    float y = float(originY_);
    char line[4096];
    // Listings print through the overlay's own text, from 16 right and 16 below their heading.
    const ExResource::DebugLineSink sink = [](void* self, float lx, float ly, const char* text) {
        // Captures nothing; the manager comes back through the void pointer that is handed to each
        // listing next to the sink.
        static_cast<StateManager*>(self)->DrawDebugText(lx, ly, text);
    };
    auto cursorAt = [](float cx, float cy) {
        ExResource::DebugCursor cursor;
        cursor.startX = cursor.x = cx;
        cursor.startY = cursor.y = cy;
        return cursor;
    };
    switch (page_) {
    // These pages share one layout and differ only in which heading is yellow, the one whose items
    // the pad steps through.
    case 1:
    case 2:
    case 3: {
        const bool calc = selectedEffect_ && (selectedEffect_->drawState[3] & 1) == 0;
        const bool drawn = selectedUnit_ && selectedEffect_ && (selectedEffect_->invisibility[0] & kInvisibleApplyNow) == 0;
        std::snprintf(line, sizeof line, "effect(%3d/%3d), calc[(L1)L3](%s), draw[(L1)R3](%s)", effectIndex_,
                      effectCount_, calc ? "on" : "of", drawn ? "on" : "of");
        DrawDebugTextColored(x, y, line, page_ == 1 ? kYellow : kWhite);
        y += 16;
        if (selectedEffect_) {
            ExResource::DebugCursor cursor = cursorAt(x + 16, y);
            // The listing returns the y where it ended, so the unit heading lands below it however
            // many lines it took.
            y = ExResource::DrawEffect(*selectedEffect_, cursor, sink, this);
        }
        const bool unitDrawn = selectedUnit_ && (selectedUnit_->GetFlags() & Unit::UnitNode::kDrawEnabledRootOnce);
        std::snprintf(line, sizeof line, "unit(%3d/%3d), draw[L1(R3)](%s)", unitIndex_, unitCount_,
                      unitDrawn ? "on" : "of");
        DrawDebugTextColored(x, y, line, page_ == 2 ? kYellow : kWhite);
        y += 16;
        if (selectedUnit_) {
            ExResource::DebugCursor cursor = cursorAt(x + 16, y);
            y = ExResource::DrawUnitNode(*selectedUnit_, cursor, sink, this);
        }
        std::snprintf(line, sizeof line, "control(%3d/%3d)", controlIndex_, controlCount_);
        DrawDebugTextColored(x, y, line, page_ == 3 ? kYellow : kWhite);
        y += 16;
        if (selectedControl_) {
            ExResource::DebugCursor cursor = cursorAt(x + 16, y);
            ExResource::DrawControlNode(*selectedControl_, cursor, sink, this);
        }
        break;
    }
    case 4:
        std::snprintf(line, sizeof line, "group effect(%3d/%3d)", groupIndex_, groupCount_);
        DrawDebugTextColored(x, y, line, kYellow);
        // The kind test is what makes the static_cast below valid.
        if (selectedGroup_ && selectedGroup_->GetEffectKind() == 2) {
            ExResource::DebugCursor cursor = cursorAt(x + 16, y + 16);
            ExResource::DrawGroupEffect(*static_cast<const GroupEffect*>(selectedGroup_), cursor, sink, this);
        }
        break;
    case 5: {
        ExResource::DebugCursor cursor = cursorAt(x, y);
        ExResource::DrawMemoryInfo(cursor, sink, this);
        break;
    }
    case 6:
        if (const ExResource::ExResourceManager* resources = ExResource::ExResourceManager::GetDefault()) {
            // The first line at the origin, the rest 16 further right.
            struct Shifted {
                StateManager* self;
                // Compared exactly with each line's y. That works because the cursor starts from
                // this same float, so no rounding comes between them.
                float firstY;
            } shifted{this, y};
            ExResource::DebugCursor cursor = cursorAt(x, y);
            ExResource::DrawResourceStatistics(
                *resources, cursor,
                [](void* context, float lx, float ly, const char* text) {
                    auto* s = static_cast<Shifted*>(context);
                    s->self->DrawDebugText(ly == s->firstY ? lx : lx + 16, ly, text);
                },
                &shifted);
        }
        break;
    case 7: {
        Thread::ThreadManager* threads = context_->GetThreadManager();
        const std::uint32_t count = threads ? threads->GetThreadCount() : 0;
        // A missing thread manager counts as 0 threads and is shown as off, as is a single thread.
        if (count <= 1) {
            DrawDebugText(x, y, "multi thread off");
            break;
        }
        DrawDebugText(x, y, "multi thread on");
        std::snprintf(line, sizeof line, "effect thread count(%u)", count);
        DrawDebugText(x + 16, y + 16, line);
        DrawDebugText(x + 32, y + 32, "thread.    root.   graph.    calc.   pdraw.");
        for (std::uint32_t i = 0; i < count; ++i) {
            Thread::EffectThread* t = threads->GetThread(i);
            // The row position comes from i, so a null thread leaves its row blank and the others
            // stay in place: thread 2 is at y + 80 either way.
            if (!t) continue;
            std::snprintf(line, sizeof line, "     %2u  %6d,  %6d,  %6d,  %6d", i, t->GetResult(Thread::kPassRoot),
                          t->GetResult(Thread::kPassGraph), t->GetResult(Thread::kPassCalc),
                          t->GetResult(Thread::kPassCalcAfter));
            DrawDebugText(x + 32, y + 48 + 16 * float(i), line);
        }
        break;
    }
    case 8:
        DrawDebugText(x, y, "veffbin player");
        if (player_) {
            // The player's callback has no context argument, so the manager reaches it through
            // this static. It is null again after the call, so the callback must not run later
            // than DrawStatus.
            static StateManager* printing = nullptr;  // main thread only
            printing = this;
            player_->DrawStatus(std::int32_t(x), std::int32_t(y) + 16, [](const char* text, std::int32_t px, std::int32_t py) {
                printing->DrawDebugText(float(px), float(py), text);
            });
            printing = nullptr;
        }
        break;
    case 10: {
        DrawDebugText(x, y, "warning: page(L1 + l,r), restraint(L2 + l,r), print(sel)");
        pager_.FormatHeading(line, sizeof line);
        DrawDebugText(x + 16, y + 16, line);
        const Common::Io::Printer* printer = Common::Io::Printer::GetInstance();
        const std::uint32_t first = pager_.GetPage() * ExResource::DebugPager::kLinesPerPage;
        for (std::uint32_t i = 0; printer && i < ExResource::DebugPager::kLinesPerPage; ++i) {
            const char* text = printer->GetHistoryLine(restraint_, std::int32_t(first + i));
            if (!text) break;
            // History lines keep their line ends; the overlay draws up to the first.
            std::snprintf(line, sizeof line, "%.*s", int(std::strcspn(text, "\r\n")), text);
            DrawDebugText(x + 16, y + 32 + 16 * float(i), line);
        }
        break;
    }
    // Pages 0 and 9 draw nothing below the help and meter lines, though page 9 still steps through
    // units in StepItem_.
    default:
        break;
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Debug
