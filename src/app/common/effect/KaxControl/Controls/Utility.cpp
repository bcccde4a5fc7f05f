/*
 * Shared helpers for the effect controls: random draws, colour and curve maths, matrices, checked
 * reads of effect data, resource lookup and ground height. Resources follow a fixed path:
 * readResourceRef decodes a reference, initResourceState validates it and picks a list entry,
 * resolveResourceRef finds the model, then prepareResource and drawResource use it, in that order.
 * Missing models and textures are reported only while the control is being built. The world ray
 * and the main state source are process-wide atomic pointers, null until installed.
 */
#include "Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <util/lib_sys/DebugLog.h>

#include "Common/ControlCommon.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {
constexpr float kBelowOne = 0.99999994f;  // the largest float below 1
}

// Time is in ticks but is judged in whole frames. With 10 frames and a time of 23 frames, mode 0
// goes back to frame 3 and drops any part of a frame, mode 1 holds at frame 10, and mode 2 parks
// at frame 11. False comes only from mode 2 at or past the end, and since the parked time is past
// the end too, later calls keep answering false.
bool wrapAnimationTime(std::int32_t* time, std::int32_t frameCount, std::uint8_t loopMode) {
    const std::int32_t frames = *time / kTicksPerFrame;
    if (frames < frameCount) return true;
    switch (loopMode) {
    case 0:
        *time = frameCount < 1 ? 0 : (frames % frameCount) * kTicksPerFrame;
        return true;
    case 1:
        *time = frameCount * kTicksPerFrame;
        return true;
    case 2:
        *time = (frameCount + 1) * kTicksPerFrame;
        return false;
    default:
        return true;
    }
}

// Maps a word to 0 up to but not including 1: 0x80000000 gives 0.5. The largest words round to
// exactly 1 when narrowed to float, so they are pulled down to kBelowOne.
float unitFromWord(std::uint32_t word) {
    const float u = static_cast<float>(static_cast<double>(word) * 0x1p-32);
    return u < 1.0f ? u : kBelowOne;
}

// Reads the same 32 bits as a signed number, giving -1 up to but not including 1. 0x80000000 gives
// exactly -1, while 0x7FFFFFFF would round to 1 and is pulled below it.
float signedFromWord(std::uint32_t word) {
    const float s = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) * 0x1p-31);
    return s < 1.0f ? s : kBelowOne;
}

float randomUnit(EffectRandom& random) { return unitFromWord(random.Next()); }
float randomSigned(EffectRandom& random) { return signedFromWord(random.Next()); }

// Kinds 0, 1 and 2 each take one word from the generator. An unknown kind takes none, so it does
// not shift the numbers drawn after it.
float randomByKind(EffectRandom& random, std::int32_t kind) {
    switch (kind) {
    case 0: return randomUnit(random);
    case 1: return -randomUnit(random);
    case 2: return randomSigned(random);
    default: return 0.0f;
    }
}

// Scales by max + 1 so that max itself can come up: with max 3, a word of 0x80000000 gives 0.5 * 4
// = 2. A max of zero or less returns 0 without drawing.
std::int32_t randomIndexInclusive(EffectRandom& random, std::int32_t max) {
    if (max <= 0) return 0;
    const auto index = static_cast<std::int32_t>(static_cast<double>(random.Next()) * 0x1p-32 * (static_cast<double>(max) + 1));
    return index > max ? max : index;
}

// The random part is cut to whole frames before the conversion to ticks. Base 10 and range 4 with
// a draw of 0.9 give 10 + 3 = 13 frames; 14 is never reached.
std::int32_t randomFrameTicks(EffectRandom& random, std::int32_t baseFrames, float rangeFrames) {
    return (baseFrames + static_cast<std::int32_t>(randomUnit(random) * rangeFrames)) * kTicksPerFrame;
}

// Takes six draws, three for position and then three for velocity. Changing that order gives
// different results from the same generator state. Each range is a half width, applied to both
// sides of its base.
void randomSpread(EffectRandom& random, float outPosition[4], float outVelocity[4], const float basePosition[3],
                  const float positionRange[3], const float baseVelocity[3], const float velocityRange[3]) {
    for (int i = 0; i < 3; ++i) outPosition[i] = basePosition[i] + randomSigned(random) * positionRange[i];
    for (int i = 0; i < 3; ++i) outVelocity[i] = baseVelocity[i] + randomSigned(random) * velocityRange[i];
    outPosition[3] = 0.0f;
    outVelocity[3] = 0.0f;
}

void randomColorBytes(EffectRandom& random, std::uint8_t out[3]) {
    const std::uint32_t limit = 127;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(random.NextRange(limit));
}

// The first component lands in the lowest byte, and fractions are cut, not rounded: (1, 0.5, 0, 1)
// packs to 0xFF007FFF. The comparisons are arranged so that a NaN component becomes 0.
std::uint32_t packColor(const float colour[4]) {
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float c = colour[i] > 0.0f ? (colour[i] < 1.0f ? colour[i] : 1.0f) : 0.0f;
        packed |= static_cast<std::uint32_t>(c * 255.0f) << (8 * i);
    }
    return packed;
}

// Builds the quaternion x, y, z, w from the cross product and 1 + dot, then normalises it, which
// halves the angle without any trigonometry. Both inputs must have length 1. From X to Y the raw
// value is (0, 0, 1, 1), which becomes about (0, 0, 0.707, 0.707), a quarter turn about Z.
void rotationBetween(float out[4], const float from[3], const float to[3]) {
    float a[3] = {from[0], from[1], from[2]};
    float d = a[0] * to[0] + a[1] * to[1] + a[2] * to[2];
    // For nearly opposite vectors both the cross product and 1 + dot approach zero, leaving no
    // usable axis. Shifting the source slightly gives the cross product a direction again, and the
    // dot must then be taken anew.
    if (d < -0.999f) {
        for (float& c : a) c += 0.001f;
        const float n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (float& c : a) c /= n;
        d = a[0] * to[0] + a[1] * to[1] + a[2] * to[2];
    }
    float q[4] = {a[1] * to[2] - a[2] * to[1], a[2] * to[0] - a[0] * to[2], a[0] * to[1] - a[1] * to[0], 1.0f + d};
    const float axis = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // The cross product also vanishes for equal vectors, but their dot is positive and w is near
    // 2, so the sign test keeps them out of this branch.
    if (d < 0.0f && axis < 1e-6f) {
        // Along (1, 1, 1) the nudge leaves the vectors opposite: half a turn about any axis
        // square to the source is the answer then.
        const bool nearX = std::fabs(from[0]) > 0.9f;
        // The helper axis is X, or Y when the source lies close to X, so the cross product below
        // cannot collapse to zero.
        const float other[3] = {nearX ? 0.0f : 1.0f, nearX ? 1.0f : 0.0f, 0.0f};
        q[0] = from[1] * other[2] - from[2] * other[1];
        q[1] = from[2] * other[0] - from[0] * other[2];
        q[2] = from[0] * other[1] - from[1] * other[0];
        q[3] = 0.0f;
    }
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negated comparison so that a NaN length also ends in the identity rotation.
    if (!(n > 0.0f)) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) out[i] = q[i] / n;
}

bool isZero3(float x, float y, float z) { return x == 0.0f && y == 0.0f && z == 0.0f; }
bool isOne3(float x, float y, float z) { return x == 1.0f && y == 1.0f && z == 1.0f; }

float maxComponent3(const float v[3]) {
    const float m = v[0] > v[1] ? v[0] : v[1];
    return m > v[2] ? m : v[2];
}

// Turns two (edge, length) pairs into the slope and offset of a rising and a falling line. The
// range (10, 5, 100, 20) gives (0.2, -2, -0.05, 5): the first line climbs from 0 at 10 to 1 at 15,
// the second drops from 1 at 80 to 0 at 100. A zero length gives a zero pair, which distanceFade
// takes as no line.
void linearMap(float out[4], const float range[4]) {
    out[0] = range[1] != 0.0f ? 1.0f / range[1] : 0.0f;
    out[1] = -range[0] * out[0];
    out[2] = range[3] != 0.0f ? -1.0f / range[3] : 0.0f;
    out[3] = -range[2] * out[2];
}

// Takes the lower of the two lines, clamped to 0 to 1. With factors (0.2, -2, -0.05, 5), distance
// 12 gives 0.4 from the rising line and distance 90 gives 0.5 from the falling one. With neither
// line present the result is 1.
float distanceFade(const float factors[4], const float viewPosition[3]) {
    const float d = std::sqrt(viewPosition[0] * viewPosition[0] + viewPosition[1] * viewPosition[1] +
                              viewPosition[2] * viewPosition[2]);
    const bool rising = factors[0] != 0.0f || factors[1] != 0.0f;
    const bool falling = factors[2] != 0.0f || factors[3] != 0.0f;
    float fade = 1.0f;
    if (rising) fade = factors[0] * d + factors[1];
    if (falling) {
        const float f = factors[2] * d + factors[3];
        fade = rising && fade < f ? fade : f;
    }
    return fade > 0.0f ? (fade < 1.0f ? fade : 1.0f) : 0.0f;
}

// Quadratic Bezier weights: the rows belong to t squared, t and 1, the columns to the three
// control points. At t = 0.5 the weights are 0.25, 0.5 and 0.25. The last row and column are zero,
// so a fourth point has no effect.
void bezierBasis(float out[16]) {
    static const float kRows[16] = {1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) out[i] = kRows[i];
}

// Cubic Hermite weights, with rows for t cubed, t squared, t and 1. The columns run start point,
// start tangent, end tangent, end point, so inputs must come in that order. At t = 0.5 the weights
// are 0.5, 0.125, -0.125 and 0.5.
void hermiteBasis(float out[16]) {
    static const float kRows[16] = {2, 1, 1, -2, -3, -2, -1, 3, 0, 1, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 16; ++i) out[i] = kRows[i];
}

// Values 1 to 4 and 6 pass through unchanged, 0 becomes 8, and 5 shares code 7 with 7 itself.
// Anything above 7 gives 0.
std::uint32_t blendModeCode(std::uint8_t blend) {
    if (blend == 0) return 8;
    if (blend <= 4 || blend == 6) return blend;
    if (blend == 5 || blend == 7) return 7;
    return 0;
}

const std::uint8_t* controlParameterBlock(const void* work, std::uint32_t& size) {
    return Varn::Kiva::Engine::Vfx::Kax::ControlService::GetParameterBlock_Static(work, &size);
}

// Answers 1 when the node, its data or its module is absent, so inheritedColour then still
// multiplies by the inherited colour.
std::uint32_t controlCoordinateKind(const void* work) {
    auto* node = Varn::Kiva::Engine::Vfx::Kax::ControlService::GetControlNode_Static(work);
    const auto* data = node ? node->GetControlData() : nullptr;
    return data && data->Module() ? data->Module()->coordinateId : 1;
}

// Multiplies component by component, alpha included: an alpha of 0.5 under an inherited 0.5 gives
// 0.25. Coordinate kinds other than 1 keep their own colour.
Varn::Kiva::Engine::Math::Vector inheritedColour(const void* work, const Varn::Kiva::Engine::Math::Vector& colour) {
    using Varn::Kiva::Engine::Math::Vector;
    if (controlCoordinateKind(work) != 1) return colour;
    const Vector inherited = Varn::Kiva::Engine::Vfx::Kax::ControlService::GetResultColor_Static(work);
    return Vector(colour.x * inherited.x, colour.y * inherited.y, colour.z * inherited.z, colour.w * inherited.w);
}

const Varn::Kiva::Engine::Math::Vector* resolveValue(const void* work, std::uint32_t reference) {
    return static_cast<const Varn::Kiva::Engine::Math::Vector*>(
        Varn::Kiva::Engine::Vfx::Kax::ControlService::ResolveValue_Static(work, reference));
}

// The offset counts from the start of the effect's data image, not from the control's own block.
// Null comes back when the work, the effect or its data is absent, so callers must test the result
// before reading.
const std::uint8_t* controlDataAt(const void* work, std::uint32_t offset, std::uint32_t size) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    auto* effect = work ? S::GetEffect_Static(work) : nullptr;
    const auto* data = effect ? effect->GetEffectData() : nullptr;
    return data ? data->GetBlock().image.At(offset, size) : nullptr;
}

// Points are row vectors, so scale acts first, then rotation, then translation. Translation is
// added to row 3 at the end and is therefore neither scaled nor rotated: with scale 2, no rotation
// and translation (5, 0, 0), the point (1, 0, 0) goes to (7, 0, 0).
void buildMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const float scale[3], std::uint8_t rotationOrder,
                 const float angles[3], const float translation[3]) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    out.setIdentity();
    if (!isOne3(scale[0], scale[1], scale[2])) out.makeScaling(Vector(scale[0], scale[1], scale[2], 1));
    Matrix44 r, t;
    Varn::Kiva::Engine::Vfx::Kax::Control::Controls::MakeRotation(r, rotationOrder,
                                                                 Vector(angles[0], angles[1], angles[2], 0));
    // The product goes to a temporary because out is still being read as an operand.
    r.multiply(t, out);  // out x r
    out = t;
    out.row[3] = Vector(out.row[3].x + translation[0], out.row[3].y + translation[1], out.row[3].z + translation[2], 1);
}

// Moves the pivot to the origin, scales, rotates, translates and moves the pivot back; steps that
// would change nothing are skipped. With pivot (0.5, 0.5) and scale 2, a u of 1 goes to 0.5, then
// 1, then 1.5. Each step is multiplied on the right, so the calls below are in the order in which
// they act.
void textureMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const float pivot[2], const float translation[2],
                   float angle, const float scale[2]) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    const auto then = [&out](const Matrix44& next) {
        Matrix44 t;
        next.multiply(t, out);  // out x next
        out = t;
    };
    out.setIdentity();
    const bool pivoted = pivot[0] != 0.0f || pivot[1] != 0.0f;
    if (pivoted) out.row[3] = Vector(-pivot[0], -pivot[1], 0, 1);
    if (scale[0] != 1.0f || scale[1] != 1.0f) {
        Matrix44 s;
        s.makeScaling(Vector(scale[0], scale[1], 1, 1));
        then(s);
    }
    if (angle != 0.0f) {
        Matrix44 r;
        r.makeRotationZ(angle);
        then(r);
    }
    if (translation[0] != 0.0f || translation[1] != 0.0f) {
        Matrix44 t;
        Matrix44::makeTranslation(t, Vector(translation[0], translation[1], 0, 1));
        then(t);
    }
    if (pivoted) {
        Matrix44 t;
        Matrix44::makeTranslation(t, Vector(pivot[0], pivot[1], 0, 1));
        then(t);
    }
}

// Reads the lowest byte first, one byte at a time, so neither alignment nor the host's byte order
// matters: 01 02 00 00 gives 513.
std::uint32_t readU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void writeU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void writeF32(std::uint8_t* at, float value) {
    std::uint32_t bits;
    // Copies the bit pattern, as reading a float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    writeU32(at, bits);
}

namespace {

constexpr std::uint32_t kRoleEffectProgrammer = 11;

// Lookups report only while the control is being built: afterwards a missing resource was
// already said once and drawing goes on with the placeholder.
bool beingBuilt(const void* work) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    const auto* node = S::GetControlNode_Static(work);
    return node && node == Varn::Kiva::Engine::Vfx::Kax::Control::ControlNode::GetCurrent();
}

void reportMissing(const void* work, const std::uint8_t* ref, const char* what, const char* file, int line) {
    char text[128];
    // The name is printed up to 16 bytes because it may fill its field without a terminator; byte
    // 16 already belongs to the number isModelRefValid reads.
    std::snprintf(text, sizeof text, "(%.16s) %s", reinterpret_cast<const char*>(ref), what);
    reportControlError(work, kReportWarning, text, file, line);
    reportDebugError(nullptr, file, line, kRoleEffectProgrammer, "%s", text);
}

// The engine answers lookups as resource interfaces: the placeholder compares as one.
template <class T>
const void* placeholder(T* resource) {
    // The cast to the interface can change the address, so comparing an uncast pointer with a
    // lookup result could miss a match.
    return resource ? static_cast<const Varn::Kiva::Engine::Vfx::IVfxObject::IResource*>(resource) : nullptr;
}

}  // namespace

// A usable reference has a name that is not empty, a number other than zero at byte 16 and bit 0x2
// of byte 20 clear. Null is refused, so callers may pass an unchecked pointer.
bool isModelRefValid(const std::uint8_t* ref) {
    return ref && !(ref[20] & 0x2) && ref[0] != 0 && readU32(ref + 16) != 0;
}

// An invalid reference gives null without a report. A result that is not null may still be the
// placeholder, which callers can tell apart by comparing with placeholderModel.
void* findModel(const void* work, const std::uint8_t* ref, const VertexList** vertexList) {
    if (vertexList) *vertexList = nullptr;
    if (!isModelRefValid(ref)) return nullptr;
    void* model = Varn::Kiva::Engine::Vfx::Kax::ControlService::GetModel_Static(work, ref);
    if ((!model || model == placeholder(Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource::GetDummy())) &&
        beingBuilt(work))
        reportMissing(work, ref, "model is not found! モデルが見つかりませんでした", __FILE__, __LINE__);
    return model;
}

const void* placeholderModel() {
    return placeholder(Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource::GetDummy());
}

// Texture references have the same layout as model references, hence the same validity test.
void* findTexture(const void* work, const std::uint8_t* ref) {
    if (!isModelRefValid(ref)) return nullptr;
    void* texture = Varn::Kiva::Engine::Vfx::Kax::ControlService::GetTexture_Static(work, ref);
    if ((!texture ||
         texture == placeholder(Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource::GetDummy())) &&
        beingBuilt(work))
        reportMissing(work, ref, "texture is not found! テクスチャが見つかりませんでした", __FILE__, __LINE__);
    return texture;
}

// Kinds 1, 3 and 8 hold one reference, kinds 2 and 4 a list, and kind 7 a reference at byte 48. A
// bad reference gives false at any time, but the message is sent only while the control is being
// built.
bool checkResourceRef(const void* work, std::uint8_t kind, const std::uint8_t* data, std::int32_t count) {
    // Each entry starts with a 4-byte weight followed by its reference, so entry 2 of a list with
    // stride 44 has its reference at byte 92. One bad entry refuses the whole list, as does an
    // empty one.
    const auto listValid = [&](std::uint32_t stride) {
        if (!data || count <= 0) return false;
        for (std::int32_t i = 0; i < count; ++i)
            if (!isModelRefValid(data + std::size_t(i) * stride + 4)) return false;
        return true;
    };
    const char* message = nullptr;
    // Declared outside the switch because message may point into it until the report is made.
    char unknown[64];
    switch (kind) {
    case 1:
    case 3:
    case 8:
        if (!isModelRefValid(data)) message = "model is not select!! モデルが選択されていません";
        break;
    case 2:
        if (!listValid(44)) message = "random model is not select!! ランダムモデルが全部選択されていません";
        break;
    case 4:
        if (!listValid(52)) message = "random vanm is not select!! ランダムVAnmが全部選択されていません";
        break;
    case 7:
        if (!data || !isModelRefValid(data + 48)) message = "shatter model is not select!! 破片モデルが選択されていません";
        break;
    default:
        std::snprintf(unknown, sizeof unknown, "Unknown resource kind found (%d)", kind);
        message = unknown;
        break;
    }
    if (!message) return true;
    if (beingBuilt(work)) reportControlError(work, kReportNotice, message, __FILE__, __LINE__);
    return false;
}

namespace {

// These strides must agree with the ones checkResourceRef passes to listValid, or the check and
// the later pick would look at different bytes.
constexpr std::uint32_t kModelListStride = 44;
constexpr std::uint32_t kAnimationListStride = 52;
constexpr std::uint32_t kShatterSize = 48 + kModelRefSize;

}  // namespace

// The first four bytes of the reference are an offset into the effect data, and byte 4 is the
// kind. The view is reset first, so nothing from an earlier read survives a failure.
bool readResourceRef(const void* work, const std::uint8_t* ref, ResourceRefView& out) {
    out = ResourceRefView{};
    if (!ref) return false;
    out.kind = ref[4];
    const std::uint32_t offset = readU32(ref);
    std::uint32_t stride = 0;
    switch (out.kind) {
    case 1:
    case 3:
        out.data = controlDataAt(work, offset, kModelRefSize);
        break;
    case 8:
        out.data = controlDataAt(work, offset, 44);  // the animation speed pair at 40
        break;
    case 2:
        stride = kModelListStride;
        break;
    case 4:
        stride = kAnimationListStride;
        break;
    case 7:
        out.data = controlDataAt(work, offset, kShatterSize);
        break;
    default:
        return false;
    }
    if (stride) {
        // The count is read on its own first, because the size of the full list depends on it.
        const std::uint8_t* head = controlDataAt(work, offset, 4);
        if (!head) return false;
        const std::int32_t count = static_cast<std::int32_t>(readU32(head));
        if (count <= 0 || count > 255) return false;  // the chosen entry is kept in a byte
        // Asks for the count and all entries as one range: three entries of kind 2 need 4 + 3 * 44
        // = 136 bytes. The limit of 255 also keeps this product far from overflow.
        const std::uint8_t* entries = controlDataAt(work, offset, 4 + std::uint32_t(count) * stride);
        if (!entries) return false;
        out.data = entries + 4;
        out.count = count;
    }
    // Single references count as a list of one.
    if (out.count == 0 && out.data) out.count = 1;
    return out.data != nullptr;
}

// Clears the state, checks the reference and makes the random choice once, so later calls keep the
// same entry. Any failure after the clear leaves the state zeroed, without kResourceResolved.
bool initResourceState(const void* work, const ResourceRefView& ref, ResourceState* state, EffectRandom& random) {
    if (!state) {
        reportControlError(work, kReportFatal, "ワークがnull", __FILE__, __LINE__);
        return false;
    }
    std::memset(state, 0, sizeof *state);
    if (!checkResourceRef(work, ref.kind, ref.data, ref.count)) return false;
    if (ref.kind == 7) {
        if (beingBuilt(work))
            reportControlError(work, kReportNotice, "shatter fragments are not available", __FILE__, __LINE__);
        return false;
    }
    // The narrowing is exact for views made by readResourceRef, whose counts stop at 255.
    if (ref.kind == 2) state->chosen = static_cast<std::uint8_t>(chooseByWeight(random, ref.data, ref.count, kModelListStride));
    if (ref.kind == 4)
        state->chosenAnimation =
            static_cast<std::uint8_t>(chooseByWeight(random, ref.data, ref.count, kAnimationListStride));
    state->flags = kResourceResolved;
    return true;
}

// Uses the entry stored by initResourceState and draws nothing new. On failure out receives null
// and a notice is sent, whether or not the control is still being built. A placeholder counts as
// found.
bool resolveResourceRef(const void* work, const ResourceRefView& ref, void** out, const ResourceState& state) {
    const std::uint8_t* model = nullptr;
    switch (ref.kind) {
    case 1:
    case 3:
    case 8:
        model = ref.data;
        break;
    case 2:
        // The stored index is checked against the count of this view, and the added 4 steps over
        // the entry's weight.
        if (ref.data && state.chosen < ref.count) model = ref.data + std::size_t(state.chosen) * kModelListStride + 4;
        break;
    case 4:
        if (ref.data && state.chosenAnimation < ref.count)
            model = ref.data + std::size_t(state.chosenAnimation) * kAnimationListStride + 4;
        break;
    default:
        break;
    }
    void* found = model ? findModel(work, model) : nullptr;
    if (out) *out = found;
    if (found) return true;
    reportControlError(work, kReportNotice, "can't get resource リそースが取得出来ませんでした", __FILE__, __LINE__);
    return false;
}

// Only kinds 3, 4 and 8 carry time. Stepping back stops at zero. After initResourceState the frame
// count and loop mode are both zero, which holds the time at 0 until they are filled in.
void advanceResourceState(const ResourceRefView& ref, ResourceState* state, std::int32_t step) {
    if (!state || (ref.kind != 3 && ref.kind != 4 && ref.kind != 8)) return;
    auto time = static_cast<std::int32_t>(state->time) + step;
    if (time < 0) time = 0;
    wrapAnimationTime(&time, state->frameCount, state->loopMode);
    state->time = static_cast<std::uint32_t>(time);
}

namespace {

Varn::Kiva::Engine::Vfx::Kax::Resource::BaseModel* modelOf(void* resource) {
    namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
    // A cast from void adjusts nothing, so the pointer must have been an IResource pointer when it
    // became void. Null or another resource type gives null.
    auto* found = dynamic_cast<X::ExModelResource*>(static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IResource*>(resource));
    return found ? found->GetModel() : nullptr;
}

const Matrix44& identityMatrix() {
    static const Matrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return identity;
}

}  // namespace

// Must run before drawResource, which passes a colour but no matrix. A null matrix means identity.
void prepareResource(void* resource, const Matrix44* matrix) {
    namespace R = Varn::Kiva::Engine::Vfx::Kax::Resource;
    R::BaseModel* model = modelOf(resource);
    if (!model) return;
    const Matrix44& at = matrix ? *matrix : identityMatrix();
    // The placeholder cube keeps its own matrix for its draw.
    if (auto* cube = dynamic_cast<R::KaxDummyModel*>(model)) cube->SetTransform(at);
    model->SetWorldMatrix(at);
    model->PrepareParameters();
}

void drawResource(void* resource, const Vector* colour) {
    Varn::Kiva::Engine::Vfx::Kax::Resource::BaseModel* model = modelOf(resource);
    if (!model) return;
    static const float kUntinted[4] = {1, 1, 1, 1};
    // The colour is set on each draw, with white when none is given, so a tint from an earlier
    // draw is replaced. The pointer to x is passed as the start of four floats.
    model->SetControlColor(colour ? &colour->x : kUntinted);
    model->Draw();
}

// The box is returned as the model holds it, with the matrix beside it and not applied. When the
// result is false the outputs are untouched.
bool resourceBound(void* resource, const Matrix44* matrix, Matrix44& outMatrix, Vector& outMinimum,
                   Vector& outMaximum) {
    Varn::Kiva::Engine::Vfx::Kax::Resource::BaseModel* model = modelOf(resource);
    const Varn::Kiva::Engine::Math::Aabb* box = model ? model->GetBoundingBox() : nullptr;
    if (!box) return false;
    outMatrix = matrix ? *matrix : identityMatrix();
    outMinimum = box->min;
    outMaximum = box->max;
    return true;
}

// Changes only the flags; the chosen entry and the time stay, and nothing is freed.
void releaseResourceState(ResourceState* state) {
    if (!state) return;
    state->flags = static_cast<std::uint8_t>((state->flags & ~kResourceResolved) | kResourceReleased);
}

// Picks an index in proportion to the float at the start of each entry. Weights 1 and 3 sum to 4,
// so a draw of 0.5 becomes 2, passes the first running sum of 1 and picks index 1. Negative and
// NaN weights count as zero. One entry, or no positive weight, gives 0 without using the
// generator.
std::int32_t chooseByWeight(EffectRandom& random, const std::uint8_t* entries, std::int32_t count,
                            std::uint32_t stride) {
    if (!entries || count <= 1) return 0;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        float w;
        std::memcpy(&w, entries + std::size_t(i) * stride, sizeof w);
        if (w > 0.0f) sum += w;
    }
    if (!(sum > 0.0f)) return 0;
    const float draw = randomUnit(random) * sum;
    float running = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        float w;
        std::memcpy(&w, entries + std::size_t(i) * stride, sizeof w);
        if (w > 0.0f) running += w;
        // The comparison is strict so that a draw of exactly 0 skips leading entries of zero
        // weight.
        if (running > draw) return i;
    }
    return 0;
}

// Divides by w, then maps -1 to 1 onto 0 to 1 with y turned over: the upper left corner (-1, 1)
// becomes (0, 0) and the centre (0.5, 0.5). The point must not transform to a w of zero.
void screenToTexture(float out[2], const Varn::Kiva::Engine::Math::Matrix44& matrix, const float point[3]) {
    Varn::Kiva::Engine::Math::Vector p(point[0], point[1], point[2], 1.0f), q;
    matrix.transformPoint(q, p);
    out[0] = q.x / q.w * 0.5f + 0.5f;
    out[1] = 0.5f - q.y / q.w * 0.5f;
}

// Space 0 selects the unit matrix and 2 the effect matrix; any other value gives identity.
Varn::Kiva::Engine::Math::Matrix44 drawMatrixByCoord(const Varn::Kiva::Engine::Math::Matrix44& effect,
                                                     const Varn::Kiva::Engine::Math::Matrix44& unit,
                                                     std::uint8_t space) {
    if (space == 0) return unit;
    if (space == 2) return effect;
    Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    return identity;
}

// The row lengths are the scale factors of a matrix made by buildMatrix, since rotation keeps
// lengths. Signs are lost: a scale of -2 reads as 2.
void lengths3(float out[3], const Varn::Kiva::Engine::Math::Matrix44& matrix) {
    for (int i = 0; i < 3; ++i) {
        const auto& r = matrix.row[i];
        out[i] = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    }
}

EffectCameraView effectCamera(const void* work) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    EffectCameraView camera;
    S::GetViewMatrix_Static(work, camera.view);
    Varn::Kiva::Engine::Math::Matrix44 inverse;
    // A rigid inverse suits a view made of rotation and translation only. Its row 3 is the
    // camera's position in the world.
    camera.view.inverseRigid(inverse);
    camera.position = inverse.row[3];
    // Callers must test hasDepths, and likewise hasProjection below, before relying on the values
    // they cover.
    camera.hasDepths = S::GetCameraDepths_Static(work, &camera.nearDepth, &camera.farDepth);
    camera.hasProjection = S::GetProjectionMatrix_Static(work, camera.projection);
    return camera;
}

namespace {
std::atomic<WorldDownRay> gWorldDownRay{nullptr};
std::atomic<MainStateSource> gMainState{nullptr};
}  // namespace

void setWorldDownRay(WorldDownRay ray) { gWorldDownRay.store(ray); }
WorldDownRay worldDownRay() { return gWorldDownRay.load(); }
void setMainStateSource(MainStateSource source) { gMainState.store(source); }

// The height is written only on a hit. The pointer is loaded once, so the null test and the call
// use the same function even if another is installed meanwhile.
GroundCast castDown(const Varn::Kiva::Engine::Math::Vector& from, float& height) {
    const WorldDownRay ray = gWorldDownRay.load();
    if (!ray) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect controls: no world ray installed, no ground\n");
        return GroundCast::kNoWorld;
    }
    float hit = 0.0f;
    const GroundCast answer = ray(from, hit);
    if (answer == GroundCast::kHit) height = hit;
    return answer;
}

// The ray starts 1 above the position so that ground level with it, or slightly above, is still
// found. A hit at 1.5 with offset 0.1 gives 1.6. Without a world ray the result is false and
// height keeps its value.
bool groundHeight(const Varn::Kiva::Engine::Math::Vector& position, float offset, float& height) {
    float ground = 0.0f;
    switch (castDown(Varn::Kiva::Engine::Math::Vector(position.x, position.y + 1.0f, position.z, 1.0f), ground)) {
    case GroundCast::kNoWorld:
        return false;
    case GroundCast::kHit:
        break;
    case GroundCast::kNothingBelow: {
        const MainStateSource state = gMainState.load();
        // With nothing below, ground is taken as 0 in kCommunicateMainState and otherwise as the
        // position's own height, so the offset still applies.
        ground = (state && state() == kCommunicateMainState) ? 0.0f : position.y;
        break;
    }
    }
    height = ground + offset;
    return true;
}

// Gives a cube centred on the origin, with sides twice kEverywhereHalfSize, for controls that have
// no tighter bound to offer.
void boundEverywhere(Varn::Kiva::Engine::Math::Matrix44& matrix, Varn::Kiva::Engine::Math::Vector& minimum,
                     Varn::Kiva::Engine::Math::Vector& maximum) {
    matrix.setIdentity();
    minimum = Varn::Kiva::Engine::Math::Vector(-kEverywhereHalfSize, -kEverywhereHalfSize, -kEverywhereHalfSize, 1.0f);
    maximum = Varn::Kiva::Engine::Math::Vector(kEverywhereHalfSize, kEverywhereHalfSize, kEverywhereHalfSize, 1.0f);
}

}  // namespace vireo::effect::KaxControl::Controls
