// Banded camera-facing lines: each segment of a line of the line buffer becomes a band with a
// centre and an edge colour blended along the line, growing along its length and fading in
// and out with its age. Here: filling the buffer from the effect data, the lines' timing, the
// fixed index pattern, the pieces a frame draws and their vertices, and the parameter kinds.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"
#include "../Graphics.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DrawLine {

inline constexpr std::uint32_t kVertexCapacity = 1024;
inline constexpr std::uint32_t kIndexCapacity = 3072;
inline constexpr std::uint16_t kMaxLines = 64;

// One line of the effect data: a colour and its points.
struct LineEntry {
    Vector colour;
    const Vector* points;
    std::int32_t pointCount;
};

// Each pair of consecutive points of an entry with two or more becomes one line; a full
// buffer skips the rest. Answers how many lines were made.
std::int32_t fillLines(Graphics& lines, const LineEntry* entries, std::int32_t entryCount);

// What the lines' growth and fade read from the parameter block.
struct LineTiming {
    bool uvByDistance = false;
    std::uint8_t growMode = 0;  // 0 by time, 1 by speed
    std::int32_t growTime = 0;
    float growSpeed = 0;
    float subdivision = 1;
    std::int32_t growDelay = 0;
    std::int32_t fadeTime = 0;
};
GraphicsLineTiming bufferTiming(const LineTiming& timing);
// One frame of every line with two points; then the box around their points.
void calcLines(Graphics& lines, const LineTiming& timing, std::int32_t step, ControlBounds& bound);

// The 24 indices of each group of 8 vertices, for capacity / 24 groups (at most 128).
std::uint32_t writeIndexPattern(std::uint16_t* out, std::uint32_t capacity);

// The alpha factor of a line: fading in over growDelay while growing, out over fadeTime
// while fading, else 1.
float fadeFactor(const GraphicsLine& line, const LineTiming& timing);
// The length shown: the whole line unless it is growing.
float visibleLength(const GraphicsLine& line, const LineTiming& timing);

// The 32-byte line vertex: the point on the line, the packed colour, the world direction the
// shader pushes the vertex along (packed n x 0.5 + 0.5; the fourth byte 0 on the line, 255 off
// it), the texture coordinates and the band's half width.
struct LineVertex {
    float position[3];
    std::uint32_t colour;
    std::uint32_t push;
    float u, v;
    float halfWidth;
};
static_assert(sizeof(LineVertex) == 32, "a vertex format");

// The band colours at the line's two ends.
struct BandColours {
    Vector centreStart, edgeStart, centreEnd, edgeEnd;
};

// One frame's vertices for all lines: pieces of 8 vertices while fewer than capacity - 8
// have been written; answers the vertex count. view is the camera's view matrix, world the
// control's.
std::uint32_t writeLineVertices(Graphics& lines, const LineTiming& timing, const BandColours& colours,
                                float width, const Matrix44& view, LineVertex* out, std::uint32_t capacity);

// Only kind 4 is taken (a ready line buffer): true; other kinds false.
bool takesParameter(std::uint32_t kind);

// The line buffer a control draws: its own (built from the data, freed by the control) or one
// the game supplied (never freed here).
struct LineSource {
    Graphics* lines = nullptr;
    bool supplied = false;
};
// SetParameter: kind 4 frees an owned buffer through release, takes value as the buffer and
// marks it supplied; other kinds change nothing. Answers whether the kind was taken.
bool setParameter(LineSource& source, std::uint32_t kind, std::uintptr_t value, void (*release)(Graphics*, void*),
                  void* user);
// Destruct: frees an owned buffer, leaves a supplied one.
void releaseLines(LineSource& source, void (*release)(Graphics*, void*), void* user);

// ---- The control ----

inline constexpr std::uint16_t kParameterSize = 128;
inline constexpr std::uint32_t kLineEntrySize = 32;
inline constexpr std::uint32_t kMaterialReferenceAt = 48;  // the material binding's model reference
// Bit 0x2000 of the program's second debug word: the control fills its own buffer from its data.
inline constexpr std::uint32_t kOwnLinesDebugBit = 0x2000;

struct alignas(16) DrawLineWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    ControlBounds bound;
    LineSource source;
    const Vector* values[5];  // width, centre start, edge start, centre end, edge end
    const void* links[2];     // the control colour, the world matrix
};

// The parameter block's timing fields (bytes 8 to 31).
LineTiming readTiming(const std::uint8_t* block);
// The program's second debug word; absent: 0 (the game supplies the lines).
void setDebugWordSource(std::uint32_t (*source)());

// Construct: the material's model must resolve ("can't get resource ..." at level 3
// otherwise); with the debug bit the line buffer of 64 lines is made ("null ptr" at level 2
// when it cannot be had) and filled from the block's line entries, read through the checked
// view (an entry list or point list outside the image refuses the unit with "resource error!").
bool constructSlot(void* work);
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
bool boundsSlot(void* work, void* report);
void parameterSlot(void* work, std::uintptr_t kind, std::uintptr_t value);
// The points a culling pass marks: both points of every line with two, through the control's
// world matrix (the identity without one). Answers how many were marked.
using PointMarker = void (*)(const Vector& point, void* user);
std::int32_t markLinePoints(Graphics& lines, const Matrix44* world, PointMarker mark, void* user);
inline constexpr float kPointMarkerSize = 0.1f;
// OnCullingUpdate: a white point marker (a sphere of kPointMarkerSize) at each of those
// points, drawn with the effects' debug shapes; nothing without a line buffer.
void cullingUpdateSlot(void* work);
// No draw slots: the line vertices are pushed out to their band by the renderer's line
// shader, which the renderer does not offer.
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::DrawLine
