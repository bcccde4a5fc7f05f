// The game's colour leaf: a leaf's colour each frame is its base colour (optionally shifted
// with view depth) times a multiplier the game sets, its alpha faded by the distance from the
// camera and by the angle the leaf is seen at; the leaf's fog setting goes to the fog service.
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

namespace vireo::effect::KaxControl::Controls::ColorRGBALeafEx {

inline constexpr std::size_t kRecordSize = 188;
inline constexpr std::size_t kFogBlockSize = 48;
inline constexpr std::size_t kDistanceBlockSize = 48;
inline constexpr std::size_t kAngleBlockSize = 32;

enum FogKind : std::uint8_t { kFogOff = 0, kFogParent = 1, kFogOriginal = 2, kFogDrawEnv = 3 };

// The leaf's record in the effect file (little-endian floats), blocks kept as their bytes.
struct LeafRecord {
    float baseColour[4] = {};
    std::uint8_t fog[kFogBlockSize] = {};
    std::uint8_t distance[kDistanceBlockSize] = {};
    std::uint8_t angle[kAngleBlockSize] = {};
    float depthColourShift[4] = {};
    float depthShiftStart = 0;
    float depthShiftRange = 0;
    std::uint32_t copiedWord = 0;
};
LeafRecord readRecord(const std::uint8_t* bytes);
void writeRecord(const LeafRecord& record, std::uint8_t* bytes);

// Block fields: the kind at byte 2; fog parameters at 16 and colour at 32; distance near
// start, near length, far end and far length at 4..16; angle start and range at 4 and 8.
float blockFloat(const std::uint8_t* block, std::size_t offset);
void setBlockFloat(std::uint8_t* block, std::size_t offset, float value);

// The blocks as construction builds them from the data (defaults by kind; kinds without
// their own values keep only the kind byte). Fog kinds 4 and above become kind 1: the fog is
// inherited (the parent's block under a parent, else kind 1's defaults).
void buildFog(std::uint8_t out[kFogBlockSize], const std::uint8_t in[kFogBlockSize]);
void buildDistance(std::uint8_t out[kDistanceBlockSize], const std::uint8_t in[kDistanceBlockSize]);
void buildAngle(std::uint8_t out[kAngleBlockSize], const std::uint8_t in[kAngleBlockSize]);

struct alignas(16) ColorLeafExWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector result;
    Vector baseColour;
    Vector multiplier;
    float coefficients[4];  // the distance fade's a, b, c, d
    std::uint8_t fog[kFogBlockSize];  // byte 3: the distance fade's kind
    std::uint8_t angle[kAngleBlockSize];  // start and range in degrees
    Vector depthColourShift;
    float depthShiftStart;
    float depthShiftRange;
    std::uint32_t copiedWord;
    const float* alpha;       // link 0: the leaf's incoming alpha
    const Matrix44* matrix;   // link 1: the leaf's matrix
};
std::uint8_t distanceKind(const ColorLeafExWork& w);
std::uint8_t angleKind(const ColorLeafExWork& w);

// Where the fog setting goes: the renderer's fog service the game installs (null: none, the
// setting is dropped).
class LeafFogService {
public:
    virtual ~LeafFogService() = default;
    virtual void setLeafFog(std::uint8_t kind, const float parameters[3], const float colour[4],
                            const Matrix44& effectMatrix) = 0;
};
void setLeafFogService(LeafFogService* service);
LeafFogService* leafFogService();

// What one colour step reads besides the work.
struct ColourFrame {
    float incomingAlpha = 1.0f;
    Matrix44 leaf;        // the leaf's matrix (link 1; identity when absent)
    Matrix44 view;        // the camera's view matrix
    Matrix44 effect;      // the effect's result matrix, handed with the fog
    bool actorFades = false;  // the first bound actor answered query 2
    float actorAlpha = 1.0f;
};

// Construction from the record (null: all zeros), then one colour step.
void leafConstruct(ColorLeafExWork& w, const std::uint8_t* record);
void computeColour(ColorLeafExWork& w, const ColourFrame& frame, LeafFogService* fog);
// The angle in degrees between the leaf's Z axis in view space and the axis back to the camera.
float viewAngle(const Matrix44& leaf, const Matrix44& view);

// Merges a child leaf's record over the parent's into out.
void mergeRecords(LeafRecord& out, const LeafRecord& parent, const LeafRecord& child);

// Debug drawing of the fade ranges, recorded by tests.
class FadeCanvas {
public:
    virtual ~FadeCanvas() = default;
    virtual void sphere(const Vector& centre, float radius, const float colour[4]) = 0;
    virtual void line(const Vector& from, const Vector& to, const float colour[4]) = 0;
};
void debugDraw(const ColorLeafExWork& w, const Matrix44& leaf, FadeCanvas& canvas);

// Slots.
bool leafConstructSlot(void* work, const void* record);
void calcAfterSlot(void* work);
void cullingUpdateSlot(void* work);
void rootOnceSlot(void* work, Varn::Kiva::Engine::Vfx::Kax::Control::ControlCommand* command);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
bool leafHookSlot(Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext* context, const char* parentName,
                  const void* parentValue, const char* ownName, const void* ownValue);

// Fills the module row (index 6).
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBALeafEx
