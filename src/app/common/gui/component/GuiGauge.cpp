/*
 * Drives a bar from two numbers, the wanted value and the displayed one, with applyValue as the
 * single place that moves the second and rescales the bar from it. The constructor measures the
 * bar once, at the scale it has then, and later fills are fractions of that length. setValue
 * mostly just stores the target and leaves the movement to update, while setMaximum applies its
 * change at once. Tick marks use the same measured length but don't follow a new maximum until
 * buildTicks runs again.
 */
#include <app/common/gui/component/GuiGauge.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>

#include <algorithm>

namespace vireo::gui {

namespace {
// The single-precision hundredth, multiplied in double precision where the gauge counts units.
constexpr double kHundredth = double(0.01f);

// Truncation toward zero held inside lo..hi (NaN gives lo): bars come from resource data.
std::int32_t truncateWithin(float v, std::int32_t lo, std::int32_t hi) {
    if (!(v > float(lo))) return lo;
    // Also catches floats too large for an int32, whose conversion would be undefined.
    if (v >= float(hi)) return hi;
    return std::int32_t(v);
}
// Up to 2^24 a float holds each whole number exactly, so the measured length converts without
// rounding.
constexpr std::int32_t kLongestBar = 1 << 24;

// Stops the delay countdown in applyValue; effect manager mode 0, a missing source or a missing
// callback all count as not held.
bool battleHeld() {
    if (effect::getEffectManagerMode() == 0) return false;
    const api::BattleValueSource* source = api::getBattleValueSource();
    return source != nullptr && source->battleSuspended != nullptr && source->battleSuspended();
}
}  // namespace

GuiGauge::GuiGauge(std::int32_t mode, GuiActionObject* bar, std::int32_t edgeMargin)
    : barObject(bar), edgeMargin(edgeMargin), mode(mode) {
    GuiPrimitive* primitive = nullptr;
    for (GuiActionObject* o = bar; o != nullptr && primitive == nullptr; o = o->getFirstChild())
        primitive = o->asPrimitive();
    if (primitive == nullptr) return;
    // A primitive of width 0 (a rectangle without image) counts as 1 pixel, as none does:
    // the fill divides by the length.
    barLength = truncateWithin(float(primitive->getWidth()) * primitive->scaleX, 1, kLongestBar);
    if (util::asRectangle(primitive) != nullptr ||
        util::asScroll(primitive) != nullptr) {
        barView = primitive;
    } else if (util::asNineGrid(primitive) != nullptr) {
        scaleRange = primitive->scaleX - 1.0f;
        barView = primitive;
        barIsNineGrid = true;
    }
}

void GuiGauge::update(float ms) {
    GuiComponent::update(ms);
    if (shown != target) applyValue(ms);
}

void GuiGauge::applyValue(float dt) {
    if (shown < 0.0f) shown = 0.0f;
    if (gaugeFlags & kStepped) {
        // Truncated, so a remainder below one unit counts as arrived and moves nothing.
        const std::int32_t diff = std::int32_t(target - shown);
        if (diff > 0) {
            delayCounter = 0;
            shown = target;
        } else if (diff < 0) {
            const float elapsed = battleHeld() ? 0.0f : dt;
            // Whole milliseconds only. With a delay of 100 and 16 ms updates, the seventh brings
            // the counter to -12 and the first step falls; reset to 0, it then lets each later
            // update of 1 ms or more step again. A dt of 0 never starts a step.
            delayCounter -= std::int32_t(elapsed);
            if (delayCounter < 0) {
                // At least 1, so small maximums still fall. A maximum of 1000 with the ratio 0.01f
                // gives 9, as the float lies just under a hundredth.
                const std::int32_t step = std::max(1, std::int32_t(double(maximum) * double(stepRatio)));
                shown += float(std::clamp(diff, -step, step));
                delayCounter = 0;
            }
        }
    } else {
        shown += (target - shown) * 0.5f;
    }
    if (shown > float(maximum)) shown = float(maximum);
    GuiActionObject* shownObject = barObject != nullptr ? barObject : barView;
    if (shownObject == nullptr) return;  // no bar: the values only
    if (maximum <= 0) {
        shownObject->setHidden(true);
        return;
    }
    if (barIsNineGrid) {
        // A nine-grid scale of 5 gives a range of 4, so half full draws at 3 and values just above
        // zero near 1; zero alone collapses it.
        const float s = shown == 0.0f ? 0.0f : shown / float(maximum) * scaleRange + 1.0f;
        shownObject->scaleX = s;
        shownObject->scaleY = 1.0f;
        shownObject->flags |= kObjectDirty;
        return;
    }
    const std::int32_t margins = 2 * edgeMargin;
    std::int32_t fill = truncateWithin(shown / float(maximum) * float(barLength + margins), 0, barLength + margins);
    // The margins count as part of the range but aren't drawn: length 100 and margin 4 make 108,
    // so half full is 54 - 8 = 46, a scale of 0.46, and full is exactly 1.
    fill = fill < margins ? 0 : std::min(fill - margins, barLength);
    if (barObject != nullptr) {
        barObject->scaleX = float(fill) / float(barLength);
        barObject->scaleY = 1.0f;
        barObject->flags |= kObjectDirty;
    }
}

void GuiGauge::setValue(float value, bool immediate) {
    const float old = target;
    target = value;
    if (immediate) {
        shown = value;
        applyValue(0.0f);
    }
    if ((gaugeFlags & kStepped) && value != old) {
        if (mode == 1 && value > old) return;
        // A drop from 100 to 80, then to 50 within the delay, shows 80 at once and holds it for a
        // fresh delay before falling to 50.
        if (mode == 1 && delayCounter != 0) {
            shown = float(std::int32_t(old));
            applyValue(0.0f);
        }
        delayCounter = delayTime;
    }
}

void GuiGauge::setMaximum(std::int32_t value) {
    const bool changed = value != maximum;
    maximum = value;
    // Must come before applyValue, which hides the bar again if the new maximum is 0 or less.
    if (GuiActionObject* shownObject = barObject != nullptr ? barObject : barView) shownObject->setHidden(false);
    if ((gaugeFlags & kStepped) && changed) {
        shown = std::min(shown, float(maximum));
        delayCounter = 0;
    }
    // Without stepping this also eases the shown value half the way to the target, even though no
    // time passes.
    applyValue(0.0f);
}

void GuiGauge::setLagMode(float delayMs, float ratio) {
    gaugeFlags |= kStepped;
    delayTime = std::int32_t(delayMs);
    stepRatio = ratio;
}

void GuiGauge::removeTicks() {
    if (tickContainer == nullptr) return;
    tickContainer->detach();
    delete tickContainer;
    tickContainer = nullptr;
}

void GuiGauge::buildTicks(GuiActionObject* parent) {
    const std::int32_t units = std::int32_t(double(maximum) * kHundredth);
    if (units < 1 || units > 999) return;
    const std::int32_t count = units / 5 - 1;
    if (count < 1) return;
    // Ticks are the inner borders of units / 5 equal parts: a maximum of 2600 gives 25 units, 5
    // parts and 4 ticks, 40 pixels apart on a bar of 200 without margins.
    const float spacing = float(barLength + 2 * edgeMargin) / float(units / 5);
    removeTicks();
    if (parent == nullptr) return;
    tickContainer = new GuiActionObject();
    if (tickContainer == nullptr) return;  // the GUI heap is full
    parent->appendChild(tickContainer);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kBattleBarSlot) : nullptr;
    for (std::int32_t i = 1; i <= count && provider != nullptr; ++i) {
        GuiActionObject* tick = provider->createParts(kTickPart);
        if (tick == nullptr) continue;  // a gap at its place
        tick->position = Vector(float(i) * spacing, 0.0f, 0.0f, 1.0f);
        tick->scaleX = tick->scaleY = 1.0f;
        tick->flags |= kObjectDirty;
        tickContainer->appendChild(tick);
    }
}

}  // namespace vireo::gui
