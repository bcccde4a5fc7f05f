// What a debugging view reads of one placed object of the sound layout: its kind in the
// view's numbering (0-11), its group and, by kind, a point source's position and distances or
// the plan and heights of a surface, a box obstruction or a box controller. A copy, so that
// the reader needs no lock once it has it (PageController::ReadLayoutObject takes it under
// the page's locks).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class SoundObject;

struct SoundLayoutObject {
    enum Kind : std::int32_t {
        kNull = 0,
        kAmbient,
        kDirection,
        kPoint,
        kPointDir,
        kLine,
        kPolyLine,
        kSurface,
        kBoardObstruction,
        kBoxObstruction,
        kAmbientBlend,
        kBoxExtController,
        kKindCount
    };
    // A record type the numbering has no kind for (the polyline and polygon obstructions, the
    // polygon sound, the line controller).
    static constexpr std::int32_t kNoKind = -1;

    std::int32_t kind = kNull;
    std::uint8_t recordType = 0;
    std::uint8_t group = 0;
    // A point source: its point, full volume up to inner, silent from outer.
    bool hasDistances = false;
    Math::Vector position{};
    float inner = 0.0f, outer = 0.0f;
    // A surface, box obstruction or box controller: the corners in order around the plan and
    // the two heights (above, below).
    bool hasPlan = false;
    float heights[2] = {};
    Math::Vector corners[4] = {};

    // The view's kind of a record type (the header's type byte).
    static std::int32_t KindOfRecordType(std::uint8_t type);
    static SoundLayoutObject Of(const SoundObject& object);
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
