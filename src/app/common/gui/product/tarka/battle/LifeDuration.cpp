/*
 * Shows the party's GP as a ring gauge and keeps it in step with the database. create() makes the
 * tree from the provider's parts and looks up its arcs and digits; after that update() reads GP
 * again, sets the ring's angle and runs updateBars(), which rebuilds the separators or switches
 * the digit just when their numbers change. setPreview() lays the cost and gain arcs from the GP
 * at the moment of its call, and update() doesn't repeat it, so a preview holds until the next
 * call. The part pointers are looked up in the root's tree and may be null, so their uses are
 * guarded.
 */
#include <app/common/gui/product/tarka/battle/LifeDuration.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <atomic>

namespace vireo::gui::tarka::battle {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kToRadians = kPi / 180.0f;
constexpr std::uint32_t kGaugeFlag = 0x100;
constexpr float kRootX = 136.0f, kRootY = 590.0f;
constexpr std::int32_t kCostParts[2] = {2047, 2077};
constexpr std::int32_t kGainParts[4] = {2282, 2283, 2284, 2285};
// Digit part of each value 0..9.
constexpr std::int32_t kDigitParts[10] = {2179, 2176, 2173, 2177, 2182, 2181, 2175, 2178, 2180, 2174};

// The default port stands in for null, both here and in setLifetimeClockPort(), so update() can
// call through gClock without a check.
LifetimeClockPort gAbsentClock;
std::atomic<LifetimeClockPort*> gClock{&gAbsentClock};

// The arc of a part: the part itself or the first arc inside it.
GuiPrimitiveArc* arcOf(GuiActionObject* part) {
    // The search is depth first in sibling order. Null means that no arc lies in the subtree, and
    // each caller checks for it.
    if (part == nullptr) return nullptr;
    if (auto* arc = util::asArc(part)) return arc;
    for (GuiActionObject* c = part->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (GuiPrimitiveArc* arc = arcOf(c)) return arc;
    return nullptr;
}

// GP over its maximum as degrees; a full ring for a maximum of 0.
float shareDegrees(std::int64_t value, std::int64_t maximum) {
    // The division is done in double, since an integer one would give 0 for any share below the
    // whole: 250 of 1000 gives 90 degrees.
    return maximum > 0 ? float(double(value) / double(maximum) * 360.0) : 360.0f;
}

void showPart(GuiActionObject* part, bool shown) {
    if (part == nullptr) return;
    part->setPaused(!shown);
    part->setHidden(!shown);
}

}  // namespace

void setLifetimeClockPort(LifetimeClockPort* port) { gClock.store(port != nullptr ? port : &gAbsentClock); }

LifeDuration::~LifeDuration() = default;

bool LifeDuration::create() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kProvider) : nullptr;
    // root_ is assigned inside the condition, so after a failure it is null and nothing has been
    // appended.
    if (provider == nullptr || (root_ = provider->createParts(kRootParts)) == nullptr) {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            0, "LifeDuration::create() error! resource not found");
        return false;
    }
    root_->position = Vector(kRootX, kRootY, 0.0f, 1.0f);
    root_->flags |= kObjectDirty;
    appendChild(root_);
    // The numbered part may be a container, so the flag goes on the part while the angle is later
    // written to the arc found inside it.
    GuiActionObject* ringPart = GuiActionObject::findById(root_, kRingParts);
    ring_ = arcOf(ringPart);
    if (ringPart) ringPart->flags |= kGaugeFlag;
    for (int i = 0; i < 2; ++i) {
        costParts_[i] = GuiActionObject::findById(root_, kCostParts[i]);
        cost_[i] = arcOf(costParts_[i]);
        if (costParts_[i]) costParts_[i]->flags |= kGaugeFlag;
    }
    for (int i = 0; i < 4; ++i) {
        gainParts_[i] = GuiActionObject::findById(root_, kGainParts[i]);
        gain_[i] = arcOf(gainParts_[i]);
        if (gainParts_[i]) gainParts_[i]->flags |= kGaugeFlag;
    }
    if (gainParts_[0]) gainParts_[0]->playAction(2);
    digitGroup_ = GuiActionObject::findById(root_, kDigitGroupParts);
    static const char* const kDigitTexts[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 10; ++i) {
        digits_[i] = GuiActionObject::findById(digitGroup_, kDigitParts[i]);
        if (digits_[i]) digits_[i]->flags |= kGaugeFlag;
        // A digit drawn as a text label (no picture of its own) shows its value.
        if (GuiLabel* label = util::asLabel(digits_[i]); label && (!label->textId || !*label->textId))
            label->textId = kDigitTexts[i];
    }
    // The bar count starts at 1 without separators: the first update lays them out.
    bars_ = 0;
    // A count of 0 lies outside the clamped 1..9, so this call takes the rebuild branch whatever
    // the database says.
    updateBars();
    setPreview(0, 0);
    return true;
}

// Both previews start at the end of the current GP and are limited to what can really change. With
// 300 of 1000 GP the parts turn by -108 degrees; a cost of 400 is cut to 300 and spans 108
// degrees, and a gain of 900 is cut to the missing 700 and spans 252.
void LifeDuration::setPreview(std::int32_t cost, std::int32_t gain) {
    const std::int64_t gp = db::getGp(), maximum = db::getMaxGp();
    const float a = shareDegrees(gp, maximum);
    // A maximum of 0 shows no preview rather than dividing by it.
    const float costAngle = maximum > 0 ? shareDegrees(std::min<std::int64_t>(cost, gp), maximum) : 0.0f;
    // The outer maximum with 0 covers a negative gain and a GP value already above its maximum.
    const float gainAngle =
        maximum > 0 ? shareDegrees(std::max<std::int64_t>(0, std::min<std::int64_t>(gain, maximum - gp)), maximum) : 0.0f;
    for (int i = 0; i < 2; ++i) {
        showPart(costParts_[i], cost >= 1);
        if (costParts_[i]) {
            costParts_[i]->rotation.z = -a * kToRadians;
            costParts_[i]->flags |= kObjectDirty;
        }
        if (cost_[i]) cost_[i]->angle = costAngle * kToRadians;
    }
    for (int i = 0; i < 4; ++i) {
        showPart(gainParts_[i], gain >= 1);
        // Just the first of the four gain parts is turned, while the angle goes to all four arcs.
        if (i == 0 && gainParts_[0]) {
            gainParts_[0]->rotation.z = -a * kToRadians;
            gainParts_[0]->flags |= kObjectDirty;
        }
        if (gain_[i]) gain_[i]->angle = gainAngle * kToRadians;
    }
}

void LifeDuration::updateBars() {
    // The lower bound matters as much as the upper one: count divides both the circle and the
    // maximum below.
    const std::int32_t count = std::clamp(db::getGpBarCount(), 1, kMaxBars);
    if (count != bars_) {
        bars_ = count;
        if (separators_ != nullptr) {
            delete separators_;  // its destructor takes it off the root
            separators_ = nullptr;
        }
        GuiManager* manager = getGuiManager();
        GuiResourceProvider* provider = manager ? manager->getProvider(kProvider) : nullptr;
        if (root_ != nullptr) {
            separators_ = new GuiComponent();
            for (std::int32_t i = 0; i < count && provider != nullptr; ++i) {
                GuiActionObject* separator = provider->createParts(kSeparatorParts);
                if (separator == nullptr) break;
                // The separators are spread evenly over the circle: four bars put them at 0, 90,
                // 180 and 270 degrees.
                separator->rotation.z = float(i) * 360.0f / float(count) * kToRadians;
                separator->flags |= kObjectDirty;
                separators_->appendChild(separator);
            }
            separators_->addAction(GuiAction::createDefaultIn(1));
            separators_->addAction(GuiAction::createDefaultOut(3));
            root_->appendChild(separators_);
            root_->update(0.0f);
        }
    }
    const std::int64_t gp = db::getGp(), maximum = db::getMaxGp();
    // At least 1 GP a bar, and never a digit past 9.
    const std::int64_t perBar = std::max<std::int64_t>(1, maximum / count);
    const std::int32_t full = std::int32_t(std::clamp<std::int64_t>(gp / perBar, 0, 9));
    // update() comes through here again and again, so without this test the group's action would
    // restart each time and never play out.
    if (full != shownDigit_) {
        shownDigit_ = full;
        for (int i = 0; i < 10; ++i)
            if (digits_[i]) digits_[i]->setHidden(i != full);
        if (digitGroup_) {
            digitGroup_->playAction(1);
            digitGroup_->update(0.0f);
        }
    }
}

void LifeDuration::update(float ms) {
    GuiFrame::update(ms);
    // A step of zero still updates the tree but leaves the clocks, the ring and the bars as they
    // were.
    if (ms <= 0.0f) return;
    // The remaining-lifetime clock's own stop, or the field's: the world clock's time stop.
    const bool stopped = gClock.load()->isLifetimeStopped() || guiBattlePort().isClockStopped();
    GuiManager* manager = getGuiManager();
    // Without a manager the last state is used again, so it can't count as a change.
    const std::int32_t state = manager ? manager->getLifeDurationState() : lastState_;
    if (stopped != lastStopped_ || state != lastState_) {
        if (root_) {
            // The loop is stopped on either change and played again only while time stands still,
            // so a new state during a time stop starts it afresh.
            root_->stopAction(kTimeStopAction);
            if (stopped) root_->playAction(kTimeStopAction);
        }
        lastStopped_ = stopped;
        lastState_ = state;
    }
    if (ring_) ring_->angle = shareDegrees(db::getGp(), db::getMaxGp()) * kToRadians;
    updateBars();
}

void LifeDuration::playEnterAction() { playAction(47); }

void LifeDuration::playLeaveAction() {
    // The enter action is ended first so that it doesn't run on beside the leave action.
    stopAction(47);
    playAction(49);
}

// Types 1 and 3 play 50 with the flag, or 51 and 54 without it; types 2, 4 and 5 play 52 or just
// 54. A type outside 1..5 only stops what was running, but is remembered all the same.
void LifeDuration::playOpenAction(std::int32_t type, bool flag) {
    static constexpr std::uint32_t kStopped[] = {1, 50, 51, 52, 54, 55};
    // The list holds the open actions and the close action 55. The time-stop loop isn't in it and
    // plays on the root, so it goes on.
    util::stopActions(this, kStopped, 6);
    if (type >= 1 && type <= 5) {
        const bool field = type == 1 || type == 3;
        if (flag) {
            playAction(field ? 50 : 52);
        } else {
            if (field) playAction(51);
            playAction(54);
        }
    }
    windowType_ = type;
}

void LifeDuration::playCloseAction(std::int32_t type) {
    // Types 2 and 5 can be opened but have no close action here.
    if (type != 1 && type != 3 && type != 4) return;
    stopAction(3);
    playAction(55);
}

}  // namespace vireo::gui::tarka::battle
