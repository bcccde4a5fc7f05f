// The game's leaf life control: how long one leaf of an effect stays visible and the alpha it
// has each frame (whole run, until a life time, a life time and a linear fade, or until the
// effect is told to stop). Others read the alpha and change the settings through its one-shot
// requests; at construction it can push the effect's clock forward or delay its start.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::LeafLifeEx {

inline constexpr std::int32_t kDefaultFade = 150000;
inline constexpr std::int32_t kDelayStep = 5000;
inline constexpr std::uint8_t kMaxLifeType = 7;

// The timing record as the effect file holds it: kind at 2, flags at 3, delay base and range
// at 4 and 8; the rest is carried along.
struct TimingRecord {
    std::uint8_t bytes[32];
};
static_assert(sizeof(TimingRecord) == 32, "the file's record");
std::uint8_t timingKind(const TimingRecord& t);
std::uint8_t timingFlags(const TimingRecord& t);
std::int32_t delayBase(const TimingRecord& t);
std::int32_t delayRange(const TimingRecord& t);

// The leaf's record in the effect file (44 bytes, little-endian).
inline constexpr std::size_t kRecordSize = 44;
struct LeafRecord {
    std::int32_t life = 0;
    std::int32_t fade = 0;
    std::uint8_t lifeType = 0;
    std::uint8_t extra[3] = {};
    TimingRecord timing{};
};
LeafRecord readRecord(const std::uint8_t* bytes);
void writeRecord(const LeafRecord& record, std::uint8_t* bytes);

struct alignas(16) LeafLifeExWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    float alpha;
    std::int32_t life;
    std::int32_t fade;
    std::uint8_t lifeType;
    std::uint8_t latched;  // bit 0: the one-time switch of types 5 to 7 has happened
    TimingRecord timing;
};

// What the control asks of the effect that owns the leaf.
class LifeEffect {
public:
    virtual ~LifeEffect() = default;
    virtual std::int32_t elapsed() const = 0;
    virtual std::int32_t endTime() const = 0;
    // The effect goes on past its end (its root unit still has units below it).
    virtual bool hasContinuation() const = 0;
    virtual bool toldToStop() const = 0;
    virtual void clearToldToStop() = 0;
    virtual void endRun() = 0;  // update flag 1
    virtual void addFrameTime(std::int32_t ticks) = 0;
    virtual void addStartDelay(std::int32_t ticks) = 0;
};

// The fade after life: 1 up to life, 0 with fade 0, else 1 - (now - life) / fade, 0 past it.
float fadeAlpha(std::int32_t now, std::int32_t life, std::int32_t fade);

// The timing check: a kind 1 or 2 record is copied whole; any other is reported and only the
// destination's first two bytes, kind and delay base are cleared. False when reported.
bool checkTiming(TimingRecord& to, const TimingRecord& from);

// Construction from the leaf's record (null: all zeros); effect null: no effect (end time 0,
// no delay applied). Draws the start delay from random.
void leafConstruct(LeafLifeExWork& w, const std::uint8_t* record, LifeEffect* effect, EffectRandom& random);
// One frame: the latched switches, then the alpha of the current type.
void calc(LeafLifeExWork& w, LifeEffect* effect);

// A one-shot request {code, value}: answers the alpha and writes the flag byte of codes 0 and
// 4 into flag. Codes above 4 stop the program with "[LeafLifeEx] non interface".
float rootOnce(LeafLifeExWork& w, std::uint32_t code, std::uint32_t value, std::uint8_t* flag, LifeEffect* effect);

// Merges a child leaf's record into out over the parent's: the child's life, fade, type and
// the three bytes after it (type 0 takes the parent's type), timing kind 1 the parent's
// timing, else the child's through the check.
void mergeRecords(LeafRecord& out, const LeafRecord& parent, const LeafRecord& child);

// "type(%d), life(%d), fade(%d), alpha(%f)".
void printWork(const LeafLifeExWork& w, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);

// Slots.
bool leafConstructSlot(void* work, const void* record);
bool calcSlot(void* work, std::int32_t step);
void rootOnceSlot(void* work, Varn::Kiva::Engine::Vfx::Kax::Control::ControlCommand* command);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
bool leafHookSlot(Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext* context, const char* parentName,
                  const void* parentValue, const char* ownName, const void* ownValue);

// Fills the module row (index 5).
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::LeafLifeEx
