// The generation code the generating controls share: which unit to create, where in the
// generation form it goes and which way it points, and what is handed to the new unit's
// inputs. The controls resolve their parameter blocks into the records below (parameter
// values are the current four-float values, null read as zero) and reach the engine through
// a GenerationHost.
#pragma once
#include "ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct WeightedUnit {
    float weight;
    const void* unit;
};

// Kind 1: one unit template; kind 2: a weighted list.
struct GenerateUnitSource {
    std::uint8_t kind = 0;
    const void* single = nullptr;
    const WeightedUnit* entries = nullptr;
    std::int32_t count = 0;
};

enum GenerationFormType : std::uint8_t {
    kFormPoint = 0,
    kFormSphere = 1,
    kFormBox = 2,
    kFormCylinder = 3,
    kFormModel = 4,
    kFormNone = 5,
};

// Axis flags: bit 0 surface only; bits 1-2 x may be positive, negative; 3-4 y; 5-6 z.
inline constexpr std::uint8_t kAxisSurfaceOnly = 1u << 0;

struct GenerationForm {
    std::uint8_t type = kFormPoint;
    const Vector* valueA = nullptr;
    const Vector* valueB = nullptr;
    const Vector* rotationValues[2] = {nullptr, nullptr};
    const Vector* scaleValues[2] = {nullptr, nullptr};
    std::uint8_t screenScaled = 0;
    std::uint8_t passRotationAndScale = 0;
    std::uint8_t axisFlags = 0;
    // Sphere and cylinder radius, box half size (x, y, z), cylinder half height.
    const Vector* radius = nullptr;
    float radiusAddition = 0.0f;
    float boxAdditions[3] = {0.0f, 0.0f, 0.0f};
    const Vector* halfSize = nullptr;
    const Vector* halfHeight = nullptr;
    float heightAddition = 0.0f;
};

struct GenerationData {
    GenerateUnitSource units;
    GenerationForm form;
    float probability = 1.0f;
    const Vector* count = nullptr;
};

// Handed to a child unit's placement inputs.
struct GenerationRecord {
    Vector position;   // w = 1
    Vector direction;  // w = 0
    std::uint32_t unset[8];
    float valueA;
    float valueB;
};

// The engine side of one generating control.
class GenerationHost {
public:
    virtual ~GenerationHost() = default;
    // A created child unit, or null.
    virtual void* createUnit(const void* unitTemplate) = 0;
    // Inputs of a child slot (placement, rotation, scale) of a created unit.
    virtual std::int32_t inputCount(void* unit, std::int32_t slot) = 0;
    virtual std::int32_t inputKind(void* unit, std::int32_t slot, std::int32_t input) = 0;
    virtual void sendInput(void* unit, std::int32_t slot, std::int32_t input, const void* value,
                           std::uint32_t size) = 0;
    // Euler angles of a rotation matrix in the engine's order; false when it cannot.
    virtual bool eulerAngles(const Matrix44& rotation, Vector& angles) = 0;
    // The vertical scale of the effect's camera's screen transform (0: none).
    virtual float cameraVerticalScale() = 0;
    // The model form's next vertex in world space; false when the model form fails.
    virtual bool nextVertex(Vector& position, Vector& normal) = 0;
    virtual EffectRandom& random() = 0;
    // The control, for reports (may be null).
    virtual const void* work() const = 0;
};

// The generating matrix M, the parent matrix P and the child slots the caller feeds.
struct GenerationTarget {
    Matrix44 generating;
    Matrix44 parent;
    std::int32_t placementSlot = 0;
    std::int32_t rotationSlot = 1;
    std::int32_t scaleSlot = 2;
};

// The vertical scale of a 35-degree screen transform (near 1, far 10,000).
float screenScale35();
inline constexpr float kScreenFieldOfView = 0.61086524f;

const void* pickGenerateUnit(GenerationHost& host, const GenerateUnitSource& source);
// From the axis's positive and negative bits: 2u - 1, u, -u or 0.
float randomAxisValue(EffectRandom& random, bool positive, bool negative);
bool computeFormPosition(GenerationHost& host, const GenerationForm& form, Vector& position, Vector& direction);
bool makeGenerationRecord(GenerationHost& host, const GenerationForm& form, GenerationRecord& record);
// Mode 0: by M; mode 1: by M, then by the inverse of P; others unchanged.
void transformGenerationRecord(GenerationRecord& record, std::int32_t mode, const Matrix44& generating,
                               const Matrix44& parent);
// Each of the first three rows normalised (a zero row stays zero), the fourth kept.
Matrix44 normalizedRotationMatrix(const Matrix44& m);
// Sends {vector, value 1, value 2} to every input of one child slot.
void passChildInputs(GenerationHost& host, void* unit, std::int32_t slot, const Vector& vector, const Vector* first,
                     const Vector* second);
bool generateOne(GenerationHost& host, const GenerationData& data, const GenerationTarget& target);
// count (truncated) attempts, failures ignored; always true.
bool generateMany(GenerationHost& host, const GenerationData& data, const GenerationTarget& target);

// The mass generators' shell: a radius base and range, a scale and the form's own angles.
struct ShellForm {
    float radiusBase = 0.0f;
    float radiusRange = 0.0f;
    Vector scale{1, 1, 1, 1};
    Vector rotation{0, 0, 0, 0};
};
inline constexpr std::uint32_t kShellRotationOrder = 4;
// A point at radius base + s x range (s a signed draw) turned by three random angles in
// [-pi, pi), then scaled and turned by the form's angles; w = 1.
Vector randomShellPosition(EffectRandom& random, const ShellForm& form);

// Outline drawing of a form, recorded by tests.
class GenerationCanvas {
public:
    virtual ~GenerationCanvas() = default;
    virtual void sphere(const Matrix44& at, float radius, const float colour[4]) = 0;
    virtual void box(const Vector& minimum, const Vector& maximum, const Matrix44& at, const float colour[4]) = 0;
    virtual void cylinder(const Vector& bottom, const Vector& top, float radius, const float colour[4]) = 0;
    // The model form's model once at the matrix (the canvas sets the fill state around it).
    virtual void model(const Matrix44& at) = 0;
};
// In black: the sphere's radius, the box's half size, the cylinder between -/+ half height
// (transformed by the matrix) with its radius; the model only while a vertex is current.
void debugDrawGenerationForm(const GenerationForm& form, const Matrix44& at, bool hasCurrentVertex,
                             GenerationCanvas& canvas);

struct VertexList;
// The vertex emission data of a model's vertex list, which the model form and the vertex
// generators walk. Effect models carry no vertex lists, so there is nothing to prepare: false
// (said once), *emission null.
bool prepareVertexEmission(const void* model, const VertexList* list, void** emission);
// Frees what prepareVertexEmission made (null does nothing).
void releaseVertexEmission(void* emission);

}  // namespace vireo::effect::KaxControl::Controls
