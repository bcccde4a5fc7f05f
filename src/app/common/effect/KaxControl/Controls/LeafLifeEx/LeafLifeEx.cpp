/*
 * Works out one alpha from the effect's elapsed time, a life, a fade length and a life type.
 * Construction reads these from the leaf's record and may shift the effect's start by a random
 * delay; calc then recomputes the alpha, and rootOnce answers requests that read it or change its
 * inputs. The slot functions wrap the engine's effect in a LifeEffect, the only way the logic
 * reaches the effect, and pass null when there is none. The merge hook works on records alone,
 * combining a parent's and a child's into one.
 */
#include "LeafLifeEx.h"

#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::LeafLifeEx {

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

// The colour leaves link to the alpha in the work's value slot.
static_assert(offsetof(LeafLifeExWork, alpha) ==
                  offsetof(Varn::Kiva::Engine::Vfx::Kax::Control::Controls::LeafLifeWork, life),
              "the alpha is the work's value slot");
namespace K = Varn::Kiva::Engine::Vfx::Kax;
namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;

// The data messages: one formatted line of at most 1,022 characters and a newline, to the
// effects log at level 3.
void dataMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dataMessage(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // The bound is one short of the buffer, leaving room for the newline: 1,022 characters, the
    // newline and the terminator fill the 1,024 bytes.
    std::vsnprintf(buffer, 1023, format, args);
    va_end(args);
    std::strcat(buffer, "\n");
    Io::Printer::GetInstance()->Print(kReportNotice, "%s", buffer);
}

// The owning effect through the engine; the continuation is the root unit still holding
// units, as the engine's own life control reads it.
class EngineEffect final : public LifeEffect {
public:
    // Holds a plain reference, so a view must not outlive its effect; the slots build one on the
    // stack for each call.
    explicit EngineEffect(K::BaseUpdatableEffect& effect) : effect_(effect) {}
    std::int32_t elapsed() const override { return effect_.elapsedTime; }
    std::int32_t endTime() const override {
        const K::Data::Effect* data = effect_.GetEffectData();
        // Without effect data the end time is 0, so a type 1 leaf with no continuation gets alpha
        // 0 from the start.
        return data ? data->GetLength() : 0;
    }
    bool hasContinuation() const override {
        K::Unit::UnitNode* root = effect_.GetRootUnit();
        return root && root->GetChildren().Head();
    }
    // The same update flag is read here, raised by endRun and withdrawn by clearToldToStop.
    bool toldToStop() const override { return effect_.TestUpdateFlags(1); }
    void clearToldToStop() override { effect_.updateFlags &= ~1u; }
    void endRun() override { effect_.AddUpdateFlags(1); }
    void addFrameTime(std::int32_t ticks) override { effect_.AddFrameTime(ticks); }
    void addStartDelay(std::int32_t ticks) override { effect_.AddStartDelay(ticks); }

private:
    K::BaseUpdatableEffect& effect_;
};

}  // namespace

std::uint8_t timingKind(const TimingRecord& t) { return t.bytes[2]; }
std::uint8_t timingFlags(const TimingRecord& t) { return t.bytes[3]; }
std::int32_t delayBase(const TimingRecord& t) { return readS32(t.bytes + 4); }
std::int32_t delayRange(const TimingRecord& t) { return readS32(t.bytes + 8); }

// Life is at 0, fade at 4, the type at 8, three extra bytes at 9 and the timing from 12.
// writeRecord must keep the same layout. Null yields a default record.
LeafRecord readRecord(const std::uint8_t* bytes) {
    LeafRecord r;
    if (!bytes) return r;
    r.life = readS32(bytes);
    r.fade = readS32(bytes + 4);
    r.lifeType = bytes[8];
    std::memcpy(r.extra, bytes + 9, 3);
    std::memcpy(r.timing.bytes, bytes + 12, sizeof r.timing.bytes);
    return r;
}

void writeRecord(const LeafRecord& record, std::uint8_t* bytes) {
    writeU32(bytes, static_cast<std::uint32_t>(record.life));
    writeU32(bytes + 4, static_cast<std::uint32_t>(record.fade));
    bytes[8] = record.lifeType;
    std::memcpy(bytes + 9, record.extra, 3);
    std::memcpy(bytes + 12, record.timing.bytes, sizeof record.timing.bytes);
}

float fadeAlpha(std::int32_t now, std::int32_t life, std::int32_t fade) {
    // Taken in 64 bits, since a large negative life would overflow a 32-bit difference.
    const std::int64_t x = std::int64_t(now) - life;
    if (x <= 0) return 1.0f;
    if (fade == 0) return 0.0f;
    // With life 1000 and fade 500, time 1200 gives q 0.4 and alpha 0.6; from 1500 on the alpha is
    // 0.
    const float q = static_cast<float>(x) / static_cast<float>(fade);
    return q < 1.0f ? 1.0f - q : 0.0f;
}

bool checkTiming(TimingRecord& to, const TimingRecord& from) {
    const std::uint8_t kind = timingKind(from);
    if (kind == 1 || kind == 2) {
        to = from;
        return true;
    }
    dataMessage("[LeafLifeEx] binary が腐っとる");
    to.bytes[0] = to.bytes[1] = 0;
    to.bytes[2] = 0;
    writeU32(to.bytes + 4, 0);
    return false;
}

void leafConstruct(LeafLifeExWork& w, const std::uint8_t* record, LifeEffect* effect, EffectRandom& random) {
    const LeafRecord r = readRecord(record);
    w.alpha = 1.0f;
    w.latched = 0;
    // Defaults for types that bring no values of their own. Types 2 to 5 take the record's life,
    // but only type 3 takes its fade, so type 4 fades over the default length. Types 6 and 7 get
    // their life in calc, when the stop arrives.
    w.life = effect ? effect->endTime() : 0;
    w.fade = kDefaultFade;
    w.lifeType = r.lifeType;
    // An out-of-range type becomes 0, which calc shows as alpha 0, whereas a 0 in the record
    // itself means type 1.
    if (r.lifeType > kMaxLifeType) {
        dataMessage("[LeafLifeEx] life type error !!!");
        w.lifeType = 0;
    } else if (r.lifeType == 0) {
        w.lifeType = 1;
    } else if (r.lifeType == 2 || r.lifeType == 4 || r.lifeType == 5) {
        w.life = r.life;
    } else if (r.lifeType == 3) {
        w.life = r.life;
        w.fade = r.fade;
    }
    // Cleared first because checkTiming leaves the flags and range bytes alone when it refuses a
    // kind; with zeros there, no delay follows.
    std::memset(&w.timing, 0, sizeof w.timing);
    checkTiming(w.timing, r.timing);

    const std::int32_t base = delayBase(w.timing);
    const std::int32_t range = delayRange(w.timing);
    if ((base == 0 && range == 0) || (timingFlags(w.timing) & 1)) return;
    // The delay is the base plus a whole number of steps, both ends included: a range of three
    // steps adds 0, 1, 2 or 3. The number is drawn even when there is no effect to delay.
    const std::int64_t d = std::int64_t(base) + std::int64_t(kDelayStep) * randomIndexInclusive(random, range / kDelayStep);
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    if (!effect) return;
    // A delay of -3000 moves the effect 3000 ticks ahead, while a positive one holds back its
    // start.
    if (d <= 0)
        effect->addFrameTime(clamp(-d));
    else
        effect->addStartDelay(clamp(d));
}

void calc(LeafLifeExWork& w, LifeEffect* effect) {
    const std::int32_t now = effect ? effect->elapsed() : 0;
    // The latch lets one of these changes happen once; rootOnce clears it when a request sets type
    // 5 or 7.
    if (!(w.latched & 1) && effect) {
        if (w.lifeType == 5 && now >= w.life) {
            effect->endRun();
            // Type 1 keeps the alpha at 1 until the end time has passed and no units remain under
            // the root.
            w.lifeType = 1;
            w.latched |= 1;
        } else if (w.lifeType == 6 && effect->toldToStop()) {
            // As type 2 with its life at now, the alpha drops to 0 in this same call.
            w.life = now;
            w.lifeType = 2;
            w.latched |= 1;
        } else if (w.lifeType == 7 && effect->toldToStop()) {
            // The stop is withdrawn, or it would stay raised while the fade plays. As type 3 from
            // now, the alpha is still 1 in this call.
            effect->clearToldToStop();
            w.life = now;
            w.lifeType = 3;
            w.latched |= 1;
        }
    }
    // Uses the type as changed above. Types 5 to 7 that are still waiting fall to the default and
    // show full alpha.
    switch (w.lifeType) {
    case 0: w.alpha = 0.0f; break;
    case 1:
        w.alpha = effect && now >= effect->endTime() && !effect->hasContinuation() ? 0.0f : 1.0f;
        break;
    case 2: w.alpha = now < w.life ? 1.0f : 0.0f; break;
    case 3:
    case 4: w.alpha = fadeAlpha(now, w.life, w.fade); break;
    default: w.alpha = 1.0f; break;
    }
}

float rootOnce(LeafLifeExWork& w, std::uint32_t code, std::uint32_t value, std::uint8_t* flag, LifeEffect* effect) {
    // Codes 0 and 4 return the alpha of the last calc; codes 1 to 3 change an input and run calc
    // again, so their answer already reflects it. At alpha 1 the flag is 1 for code 0 but 0 for
    // code 4, which flags only a partial fade.
    switch (code) {
    case 0:
        if (flag) *flag = w.alpha != 0.0f ? 1 : 0;
        return w.alpha;
    case 1:
        switch (value) {
        case 0: w.lifeType = 1; break;
        case 1: w.lifeType = 2; break;
        case 2: w.lifeType = 3; break;
        case 3: w.lifeType = 5, w.latched &= ~1u; break;
        case 4: w.lifeType = 7, w.latched &= ~1u; break;
        default: break;
        }
        break;
    case 2: w.life = static_cast<std::int32_t>(value); break;
    case 3: w.fade = static_cast<std::int32_t>(value); break;
    case 4:
        if (w.alpha > 0.0f && w.alpha < 1.0f) {
            if (flag) *flag = 1;
            return w.alpha;
        }
        if (flag) *flag = 0;
        return w.alpha;
    default: Io::StopProgram("[LeafLifeEx] non interface");
    }
    calc(w, effect);
    return w.alpha;
}

void mergeRecords(LeafRecord& out, const LeafRecord& parent, const LeafRecord& child) {
    // Life and fade come from the child even when its type is inherited: a type 0 child under a
    // type 3 parent fades with its own numbers.
    out.life = child.life;
    out.fade = child.fade;
    out.lifeType = child.lifeType == 0 ? parent.lifeType : child.lifeType;
    std::memcpy(out.extra, child.extra, sizeof out.extra);
    // Timing kind 1 in the child means that the parent's timing is taken whole.
    if (timingKind(child.timing) == 1)
        out.timing = parent.timing;
    else
        checkTiming(out.timing, child.timing);
}

void printWork(const LeafLifeExWork& w, Io::Printer* printer) {
    if (!printer) return;
    printer->Print(kReportInfo, "type(%d), life(%d), fade(%d), alpha(%f)", w.lifeType, w.life, w.fade,
                   static_cast<double>(w.alpha));
}

bool leafConstructSlot(void* work, const void* record) {
    auto& w = *static_cast<LeafLifeExWork*>(work);
    K::BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    EffectRandom* random = K::GetEffectRandom();
    // Stands in when the engine has no generator to offer.
    EffectRandom fallback;
    if (effect) {
        EngineEffect view(*effect);
        leafConstruct(w, static_cast<const std::uint8_t*>(record), &view, random ? *random : fallback);
    } else {
        leafConstruct(w, static_cast<const std::uint8_t*>(record), nullptr, random ? *random : fallback);
    }
    return true;
}

bool calcSlot(void* work, std::int32_t) {
    auto& w = *static_cast<LeafLifeExWork*>(work);
    K::BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    if (!effect) {
        calc(w, nullptr);
        return true;
    }
    EngineEffect view(*effect);
    calc(w, &view);
    return true;
}

// The request's value comes in words[0] and the flag byte goes back there; words[1] carries
// the alpha's bits.
void rootOnceSlot(void* work, K::Control::ControlCommand* command) {
    if (!command) return;
    auto& w = *static_cast<LeafLifeExWork*>(work);
    K::BaseUpdatableEffect* effect = S::GetEffect_Static(work);
    std::uint8_t flag = static_cast<std::uint8_t>(command->words[0]);
    float alpha;
    if (effect) {
        EngineEffect view(*effect);
        alpha = rootOnce(w, command->command, static_cast<std::uint32_t>(command->words[0]), &flag, &view);
    } else {
        alpha = rootOnce(w, command->command, static_cast<std::uint32_t>(command->words[0]), &flag, nullptr);
    }
    // Only these codes set the flag; for the others words[0] keeps the value that was sent.
    if (command->command == 0 || command->command == 4) command->words[0] = flag;
    std::uint32_t bits;
    // Copies the bits without converting, so alpha 1.0 travels as 0x3F800000.
    std::memcpy(&bits, &alpha, sizeof bits);
    command->words[1] = bits;
}

void debugPrintSlot(void* work, Io::Printer* printer) { printWork(*static_cast<LeafLifeExWork*>(work), printer); }

bool leafHookSlot(K::Control::LeafMergeContext* context, const char*, const void* parentValue, const char*,
                  const void* ownValue) {
    if (!context || !context->cursor) return false;
    const LeafRecord parent = readRecord(static_cast<const std::uint8_t*>(parentValue));
    const LeafRecord child = readRecord(static_cast<const std::uint8_t*>(ownValue));
    // Starts as the child's record, so whatever mergeRecords does not write keeps the child's
    // bytes.
    LeafRecord out = child;
    mergeRecords(out, parent, child);
    writeRecord(out, static_cast<std::uint8_t*>(context->cursor));
    // Reports the bytes written at the cursor; the cursor itself is not moved here.
    context->size = kRecordSize;
    return true;
}

void describe(ControlModule& module) {
    // The record must lie within the effect data; merging may take the leaf's 128 bytes.
    describeLeafModule(module, sizeof(LeafLifeExWork), kRecordSize, 4);
    module.handlers.calc = calcSlot;
    module.handlers.leafConstruct = leafConstructSlot;
    module.handlers.byKax = rootOnceSlot;
    module.handlers.debugPrint = debugPrintSlot;
    module.leafMerge = leafHookSlot;
    module.leafMergeSize = 128;
}

}  // namespace vireo::effect::KaxControl::Controls::LeafLifeEx
