/*
 * Steps a colour that depends on the time of day and writes it, multiplied by its inputs, into the
 * control's work. Each calc looks up the segment table again, turns the world clock into a day
 * fraction, and moves the blend state towards the segment that fraction picks. The second pass
 * builds the output from whatever calc left in the state. Both step overloads run the same
 * template and differ only in how they fetch a colour.
 */
#include "ColorRGBATimeScale.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale {

namespace {
std::atomic<std::int64_t (*)()> gWorldTime{nullptr};
Vector mul(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
}  // namespace

float dayFraction(std::int64_t worldTicks) {
    std::int64_t t = worldTicks % kDayTicks;
    // The remainder of a negative time is negative in C++, so one day is added: -270000000 ticks
    // become 810000000, which is 0.75 of the day.
    if (t < 0) t += kDayTicks;
    return static_cast<float>(static_cast<double>(t) / static_cast<double>(kDayTicks));
}

void setWorldTimeSource(std::int64_t (*source)()) { gWorldTime.store(source); }

float currentDayFraction() {
    // The pointer is loaded once, so the test and the call use the same function even if another
    // thread swaps the source in between. Installing null brings back the noon fallback.
    if (auto* source = gWorldTime.load()) return dayFraction(source());
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("effect time-of-day colour: no world clock installed, noon assumed\n");
    return 0.5f;
}

std::int32_t selectSegment(float fraction, std::int32_t count) {
    if (count <= 0) return 0;
    const float width = 1.0f / static_cast<float>(count);
    std::int32_t chosen = 0;
    float lower = 0.0f;
    for (std::int32_t k = 0; k < count; ++k) {
        // Each upper bound becomes the next lower bound, so neighbouring segments leave no gap.
        // With 4 segments the width is 0.25, and 0.6 falls between 0.5 and 0.75, which gives 2.
        const float upper = lower + width;
        if (lower <= fraction && fraction < upper) chosen = k;
        lower = upper;
    }
    return chosen;
}

namespace {

template <class ColourAt>
void stepOver(TimeScaleState& state, ColourAt colourAt, std::int32_t count, std::int32_t blendDuration, float fraction,
              std::int32_t ticks) {
    // The state keeps the index in one byte, hence the cap at 255.
    const auto s = static_cast<std::uint8_t>(std::min(selectSegment(fraction, count), 255));
    if (s != state.segment) {
        state.segment = s;
        // Only the timer restarts; previous still names the colour to blend from. A fresh state
        // has both indices at 0, so a first step that lands in segment 3 blends from colour 0.
        state.blendTime = 0;
    }
    // previous may stem from a longer table than the one passed now, and it must be below count
    // before colourAt indexes with it.
    if (state.previous >= count) state.previous = state.segment;
    if (state.previous != state.segment) {
        state.blendTime += ticks;
        // With a duration of 100 and steps of 40 the weight goes 0.4, 0.8, and then 120 is cut to
        // 100. previous catches up at that point, so both ends of the mix are the new colour.
        if (state.blendTime > blendDuration) {
            state.blendTime = blendDuration;
            state.previous = state.segment;
        }
        float w = blendDuration == 0 ? 1.0f : static_cast<float>(state.blendTime) / static_cast<float>(blendDuration);
        w = std::clamp(w, 0.0f, 1.0f);
        const Vector from = colourAt(state.previous);
        const Vector to = colourAt(state.segment);
        state.current = Vector(from.x + (to.x - from.x) * w, from.y + (to.y - from.y) * w,
                               from.z + (to.z - from.z) * w, from.w + (to.w - from.w) * w);
    } else {
        state.current = colourAt(state.segment);
    }
}

}  // namespace

void step(TimeScaleState& state, const Vector* colours, std::int32_t count, std::int32_t blendDuration,
          float fraction, std::int32_t ticks) {
    if (count <= 0 || !colours) return;
    stepOver(state, [colours](std::uint32_t k) { return colours[k]; }, count, blendDuration, fraction, ticks);
}

void step(TimeScaleState& state, const std::uint8_t* entries, std::int32_t count, std::int32_t blendDuration,
          float fraction, std::int32_t ticks) {
    if (count <= 0 || !entries) return;
    const auto colourAt = [entries](std::uint32_t k) {
        float c[4];
        // memcpy reads the floats without requiring the table to be aligned for them.
        std::memcpy(c, entries + std::size_t(k) * kSegmentEntrySize, sizeof c);
        return Vector(c[0], c[1], c[2], c[3]);
    };
    stepOver(state, colourAt, count, blendDuration, fraction, ticks);
}

Vector output(const TimeScaleState& state, const Vector* value, const Vector* inherited) {
    Vector out = value ? mul(state.current, *value) : state.current;
    return inherited ? mul(out, *inherited) : out;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;

struct Table {
    const std::uint8_t* entries = nullptr;
    std::int32_t count = 0;
    std::int32_t blend = 0;
};

// The block's table, or no entries when the block is missing or its table leaves the image.
Table tableOf(const void* work) {
    Table t;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < 12) return t;
    const std::int32_t count = D::ReadS32(block + 4);
    t.blend = D::ReadS32(block + 8);
    // The product is taken in 64 bits and checked before it is narrowed: 100000000 segments need
    // 4800000000 bytes, which would wrap in 32 bits and request too short a range.
    const std::uint64_t bytes = std::uint64_t(count > 0 ? count : 0) * kSegmentEntrySize;
    if (count <= 0 || bytes > 0xFFFFFFFFu) return t;
    t.entries = controlDataAt(work, D::ReadU32(block), std::uint32_t(bytes));
    t.count = t.entries ? count : 0;
    return t;
}

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<TimeScaleWork*>(work);
    new (&w->state) TimeScaleState();
    w->output = Vector(1, 1, 1, 1);
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    auto* w = static_cast<TimeScaleWork*>(work);
    const Table t = tableOf(work);
    // Without a usable table the state keeps its last colour, and the second pass still multiplies
    // and writes it.
    if (t.count > 0) step(w->state, t.entries, t.count, t.blend, currentDayFraction(), ticks);
    return true;
}

void secondPassSlot(void* work) {
    auto* w = static_cast<TimeScaleWork*>(work);
    // The engine is asked for the inherited colour only with coordinate kind 1; otherwise output
    // gets null and leaves that factor out.
    const Vector inherited = controlCoordinateKind(work) == 1 ? S::GetResultColor_Static(work) : Vector(1, 1, 1, 1);
    w->output = output(w->state, w->value, controlCoordinateKind(work) == 1 ? &inherited : nullptr);
}

void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    if (!printer) return;
    const auto* w = static_cast<const TimeScaleWork*>(work);
    printer->Print(kReportInfo, "color(x%08x) %f, %f, %f, %f prev:%d cur:%d",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&w->output)), double(w->output.x),
                   double(w->output.y), double(w->output.z), double(w->output.w), int(w->state.previous),
                   int(w->state.segment));
}

void describe(ControlModule& module) {
    module.workSize = sizeof(TimeScaleWork);
    module.parameterTableOffset = offsetof(TimeScaleWork, value);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(TimeScaleWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0xc0011;
    setControlSignature(module, 0, 0, kTimeScaleParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.secondPass = secondPassSlot;
    module.handlers.debugPrint = debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale
