#include <Kiva/Engine/Vfx/Kax/Debug/StateManager.h>

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Debug {

namespace {

std::int64_t gTimings[StateManager::kMeterGroups][StateManager::kMeterEntries] = {};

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

StateManager::StateManager(DebugPad* viewer) : pad_(viewer) {}

StateManager::~StateManager() {
    for (BaseUpdatableEffect* effect : listened_) effect->RemoveListener(this);
}

float StateManager::AcceleratedStep(std::uint32_t button, float base) const {
    const std::int32_t held = pad_ ? pad_->GetHeldFrames(button) : 0;
    if (held < 16) return base;
    return base + 0.125f * float(std::min(held - 16, 64));
}

void StateManager::Update() {
    if (!enabled_ || !context_) return;
    ++counter_;
    frameFlags_ = 0;
    if (pad_) HandleInput_();
    SyncSelection_();
}

void StateManager::HandleInput_() {
    const DebugPad& p = *pad_;
    const bool square = p.IsHeld(kPadSquare), cross = p.IsHeld(kPadCross);
    // The free camera's steering (square, cross) comes with the free camera.
    if (!square && !cross && p.IsHeld(kPadL1)) {
        if (p.IsPressed(kPadDown)) page_ = page_ + 1 >= kPages ? 0 : page_ + 1;
        if (p.IsPressed(kPadUp)) page_ = page_ - 1 < 0 ? kPages - 1 : page_ - 1;
        if (p.IsPressed(kPadRight)) NextItem(page_);
        if (p.IsPressed(kPadLeft)) PreviousItem(page_);
    }
    if (page_ != 10) {
        if (p.IsPressed(kPadL2)) PreviousItem(1);
        if (p.IsPressed(kPadR2)) NextItem(1);
    }
    if (p.IsHeld(kPadSelect) && p.IsTriggered(kPadStart)) SoloEffect(selectedEffect_);
    if (p.IsHeld(kPadStart) && p.IsTriggered(kPadSelect)) ShowAllEffects();
    if (page_ == 10 && p.IsHeld(kPadL2)) {
        if (p.IsPressed(kPadRight) && restraint_ != 4) ++restraint_;
        if (p.IsPressed(kPadLeft) && restraint_ != 0) --restraint_;
    }
}

std::vector<BaseUpdatableEffect*> StateManager::AllEffects_() const {
    std::vector<BaseUpdatableEffect*> all;
    if (!context_) return all;
    for (auto* node = context_->GetList(kListAll).Head(); node; node = node->next) all.push_back(node->owner);
    return all;
}

std::vector<BaseUpdatableEffect*> StateManager::Groups_() const {
    std::vector<BaseUpdatableEffect*> groups;
    if (!context_) return groups;
    std::vector<BaseUpdatableEffect*> listed(AllEffects_().size() + std::size_t(context_->GetGroupCount()) + 1);
    const std::int32_t n = context_->GetEffects(listed.data(), std::int32_t(listed.size()), 0);
    for (std::int32_t i = 0; i < n; ++i)
        if (listed[std::size_t(i)]->GetEffectKind() == 2) groups.push_back(listed[std::size_t(i)]);
    return groups;
}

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
    default: break;
    }
}

void StateManager::NextItem(std::int32_t page) { StepItem_(page, true); }

void StateManager::PreviousItem(std::int32_t page) { StepItem_(page, false); }

void StateManager::SyncSelection_() {
    // Effects.
    const std::vector<BaseUpdatableEffect*> all = AllEffects_();
    effectCount_ = std::int32_t(all.size());
    const auto found = std::find(all.begin(), all.end(), requestedEffect_);
    if (requestedEffect_ && found != all.end()) {
        selectedEffect_ = requestedEffect_;
        effectIndex_ = effectRequest_ = std::int32_t(found - all.begin());
    } else {
        if (effectRequest_ >= effectCount_) effectRequest_ = effectCount_ > 0 ? effectCount_ - 1 : 0;
        effectIndex_ = effectRequest_;
        selectedEffect_ = all.empty() ? nullptr : all[std::size_t(effectIndex_)];
    }
    if (selectedEffect_ != lastEffect_) {
        lastEffect_ = selectedEffect_;
        if (selectedEffect_ && std::find(listened_.begin(), listened_.end(), selectedEffect_) == listened_.end()) {
            selectedEffect_->AddListener(this);
            listened_.push_back(selectedEffect_);
        }
        largestSize_ = 0;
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
        if (requestedControl_ && at >= 0) {
            control = requestedControl_;
            controlIndex_ = controlRequest_ = at;
        } else {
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
    if (groupRequest_ >= groupCount_) groupRequest_ = groupCount_ > 0 ? groupCount_ - 1 : 0;
    groupIndex_ = groupRequest_;
    selectedGroup_ = groups.empty() ? nullptr : groups[std::size_t(groupIndex_)];
}

bool StateManager::IsDebugDrawSelected(const Control::ControlNode* node) const {
    if (!node || !selectedUnit_ || node->GetUnit() != selectedUnit_) return false;
    return (flags_ & kFlagSelectedControlOnly) == 0 || node == selectedControl_;
}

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

void StateManager::ShowAllEffects() {
    const std::vector<BaseUpdatableEffect*> all = AllEffects_();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->GetParent()) continue;
        (*it)->Play();
        (*it)->SetVisible(true);
    }
}

void StateManager::SetTiming(std::int32_t group, std::int32_t entry, std::int64_t value) {
    if (group < 0 || group >= kMeterGroups || entry < 0 || entry >= kMeterEntries) return;
    gTimings[group][entry] = value;
}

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

void StateManager::UpdatePeakMeters() {
    for (std::int32_t g = 0; g < 2; ++g)
        for (std::int32_t e = 0; e <= 5; ++e) FeedMeter(g, e, gTimings[g][e]);
    for (std::int32_t g = 0; g < kMeterGroups; ++g)
        for (std::int32_t e : {7, 8}) FeedMeter(g, e, gTimings[g][e]);
    for (std::int32_t g = 0; g < 2; ++g) {
        Meter& total = meters_[g][6];
        total.current = total.peak = 0;
        // Entries 3 and 8 are in neither sum.
        for (std::int32_t e : {0, 1, 2, 4, 5, 7}) {
            total.current += meters_[g][e].current;
            total.peak += meters_[g][e].peak;
        }
    }
}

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

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Debug
