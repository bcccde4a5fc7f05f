// Line effects: an effect whose drawing is a set of two-point lines held in a line buffer
// (KaxControl/Controls/Graphics.h). Game code plays the effect, then adds, moves, colours and
// removes lines by index. Each is known by its effect handle, or, when the effect could not
// be made, by a placeholder id counting down from -2. The records live in the effect manager
// and every call takes its lock; without a manager nothing is kept.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/GfList.h>

#include <cstdint>

namespace vireo::effect {

namespace KaxControl::Controls {
class Graphics;
}
class ISimpleEffectListener;

class LineEffectData : public Gf::GfListNode {
public:
    virtual ~LineEffectData();  // removes every line and frees the buffer
    std::int32_t id = -1;
    KaxControl::Controls::Graphics* lines = nullptr;
    void* memory = nullptr;
};

// The line buffer's configuration for line effects: 128 lines.
constexpr std::uint32_t kLineEffectBufferConfig = 0x1000080;
constexpr const char* kDefaultLineEffect = "f321line_01";

// Plays the resource unbound with the listener and keeps a line buffer for it; answers its
// id (the handle, or a placeholder when the effect was not made). The effect gets the buffer
// on the next update.
std::int32_t playLineEffect(const FixedName& resource, ISimpleEffectListener* listener);
std::int32_t playDefaultLineEffect();
// -1 names the first line effect. False when there is none of that id; otherwise its effect
// is destroyed (unless it never had one) and the record removed.
bool destroyLineEffect(std::int32_t id);
void destroyAllLineEffects();
// Every line effect at once, then every field effect.
void destroyLineAndFieldEffects();
// Lines by index; an unknown id does nothing. addLine answers the new line's index, -1 when
// the buffer is full or missing.
std::int32_t addLine(std::int32_t id, const float point0[4], const float point1[4]);
void removeLine(std::int32_t id, std::int32_t line);
void setLineColor(std::int32_t id, const float colour[4]);
// w becomes 1. A line without both points is reported once and left as it is.
void setLinePoints(std::int32_t id, std::int32_t line, const float point0[4], const float point1[4]);
// The debug view's lines: every line of every line effect as a debug line in its colour, but
// only once a line effect has been made without its effect (the next placeholder is not
// -2). Lines without both points are reported once and skipped.
void drawLineEffects();
std::int32_t countLineEffects();

// For the manager: the buffer of the line effect of that id (null when none) and the
// teardown that deletes every record.
const KaxControl::Controls::Graphics* findLineBuffer(Gf::GfList& list, std::int32_t id);
void destroyLineEffectList(Gf::GfList& list);

}  // namespace vireo::effect
