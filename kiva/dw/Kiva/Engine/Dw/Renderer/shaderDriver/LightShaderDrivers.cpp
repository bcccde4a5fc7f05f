/*
 * Feeds the lights of the current draw into shader constants, and for pixel programs also the
 * haze, fog, night light, catch light and spherical-harmonics values around them. Names are hashed
 * at compile time; Attach looks them up in one shader's constant table and keeps handles, and
 * Apply then reads the draw context and writes the values to the device. In both drivers
 * TakeLights picks the lights, ComputeLightSlot turns each into four vectors and two bits, and
 * Capture copies the outcome to the context when it asks for it. Attach has to come before Apply,
 * which depends on the presence flag, layout and handles it finds. A handle of 0 stands for a
 * constant the shader lacks, and sending to it does nothing.
 */
#include <Kiva/Engine/Dw/Renderer/shaderDriver/LightShaderDrivers.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <array>
#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {

constexpr float kLargestFloat = 3.4028234663852886e38f;
constexpr float kCatchLightTilt = 0.19198622f;  // 11 degrees
constexpr float kGlossConversion = 0.0423f;

using ::Varn::Kiva::Engine::Common::Math::NameHash;

// Indexed by the Env enumerators, so the order here must match that enum exactly. Two swapped
// names still compile, but each value then lands in the other's constant.
constexpr const char* kEnvNames[PixelLightShaderDriver::kEnvCount] = {
    "latitudeParameter", "latitudeParameterInverse", "exponentialHazeColor", "exponentialHazeFactor",
    "atmosphericFogColor", "atmosphericFogAlpha", "modulateColor", "ambientLightColor",
    "catchLightColorShieldable", "catchLightColorUnshieldable", "catchLightDirection", "nightLightIntensity",
    "nightLightDayRatio", "nightLightScheduleTexture", "alphaToDitherEnabled", "depthFadeFactor",
    "shDominantLightColor", "shDominantLightDirection", "environmentTextureFoundationColor",
    "reflectServerPosition", "reflectReceiverPosition", "lightDebug0", "lightDebug1", "lightDebugV",
    "grace0r", "grace0g", "grace0b", "grace1r", "grace1g", "grace1b", "grace2a", "bakedLightScale",
    "glossConversionCoefficient"};

// Same order as the Array enumerators. The first four must stay colours, directions, positions,
// params: the vertex driver reaches them as kLightColors + k and pairs them with its values by
// position. The point group starts with positions, the spot group with colours.
constexpr const char* kArrayNames[PixelLightShaderDriver::kArrayCount] = {
    "lightColors", "lightDirections", "lightPositions", "lightParams",
    "DirLightColors", "DirLightDirections",
    "PointLightPositions", "PointLightColors", "PointLightParams",
    "SpotLightColors", "SpotLightDirections", "SpotLightPositions", "SpotLightParams"};

// Two names per light, so light i owns entries 2i and 2i + 1, the same numbering as the bits
// arrays that the Apply code fills.
constexpr const char* kBitNames[8] = {"light0bit0", "light0bit1", "light1bit0", "light1bit1",
                                      "light2bit0", "light2bit1", "light3bit0", "light3bit1"};

// Every name the drivers look up, hashed by the compiler: attaching to a shader only searches.
template <std::size_t N>
constexpr std::array<std::uint32_t, N> Hashes(const char* const (&names)[N]) {
    std::array<std::uint32_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = NameHash(names[i]);
    return out;
}

// The hash of "base[i]" for a one-digit i.
constexpr std::uint32_t ElementHash(const char* base, int i) {
    // The copy stops at 44 characters, which leaves room for the bracketed digit and the final
    // zero already in the array. A longer base would be cut and hash as another name. The digit is
    // a single character, so i must stay within 0 to 9.
    char text[48] = {};
    std::size_t n = 0;
    while (base[n] != '\0' && n + 4 < sizeof text) text[n] = base[n], ++n;
    text[n] = '[', text[n + 1] = char('0' + i), text[n + 2] = ']';
    return NameHash(text);
}

template <std::size_t N>
constexpr std::array<std::array<std::uint32_t, kLightSlots>, N> ElementHashes(const char* const (&names)[N]) {
    // Built during compilation for every array and slot, so attaching a shader needs no string
    // work for names like "lightParams[3]".
    std::array<std::array<std::uint32_t, kLightSlots>, N> out{};
    for (std::size_t a = 0; a < N; ++a)
        for (int i = 0; i < kLightSlots; ++i) out[a][std::size_t(i)] = ElementHash(names[a], i);
    return out;
}

// Named apart from the drivers' own enumerators, which would hide them inside the classes.
namespace names {
constexpr std::uint32_t light0bit0 = NameHash("light0bit0");
constexpr std::uint32_t latitudeParameter = NameHash("latitudeParameter");
constexpr std::uint32_t lightCount = NameHash("lightCount");
}  // namespace names
constexpr std::array<std::uint32_t, PixelLightShaderDriver::kEnvCount> kEnvHashes = Hashes(kEnvNames);
constexpr std::array<std::uint32_t, PixelLightShaderDriver::kArrayCount> kArrayHashes = Hashes(kArrayNames);
constexpr std::array<std::uint32_t, 8> kBitHashes = Hashes(kBitNames);
// [array][light]: "lightColors[0]" and so on.
constexpr auto kArrayElementHashes = ElementHashes(kArrayNames);
// Proves that the text assembled by ElementHash hashes like the literal name; a slip in the
// brackets or digit would otherwise show only as constants that are not found.
static_assert(kArrayElementHashes[0][2] == NameHash("lightColors[2]"));
// Ties the separately hashed names to the first table entries, so reordering either table at its
// head stops the build.
static_assert(kBitHashes[0] == names::light0bit0 && kEnvHashes[0] == names::latitudeParameter);

const char* const kJointNames[PixelLightShaderDriver::kJointCount] = {"translucent", "C_wrin", "R_eye", "L_eye"};

template <class Shader>
std::uint32_t Find(const Shader* shader, std::uint32_t hash) {
    // Answers a one-based handle, with 0 for a missing name or a null shader.
    return shader ? RI::FnvNameIndex::find(shader->constants, hash) : 0u;
}

template <class Shader>
std::int32_t RegisterOf(const Shader* shader, std::uint32_t handle) {
    // Handles count from 1, so handle 3 reads entries[2]. Null shaders, handle 0 and handles past
    // the table all give -1, which callers test before using the register number.
    if (!shader || handle == 0 || handle > shader->constants.count) return -1;
    return std::int32_t(shader->constants.entries[handle - 1].registerIndex);
}

// Writes one four-float register. A constant the shader does not declare, or a missing device,
// makes this a no-op, which is why most callers send without testing the handle first.
void SendPixel(const RI::PixelShader* shader, std::uint32_t handle, const float four[4]) {
    const std::int32_t reg = RegisterOf(shader, handle);
    if (reg < 0) return;
    if (::plat::gpu::Device* device = RI::GetDevice()) device->SetPixelShaderConstantF(std::uint32_t(reg), four, 1);
}

void Set4(float out[4], float a, float b, float c, float d) { out[0] = a, out[1] = b, out[2] = c, out[3] = d; }
void Fill(float out[4], float v) { Set4(out, v, v, v, v); }

// Three-component helpers in double; a zero vector stays zero.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 Of(const float* f) { return {f[0], f[1], f[2]}; }
V3 Of(const Math::Vector& v) { return {v.x, v.y, v.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
bool IsZero(V3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }
V3 Normalise(V3 a) {
    const double l = std::sqrt(Dot(a, a));
    return l > 0 ? Scale(a, 1.0 / l) : a;
}
double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// Rec. 709 weights, which add up to 1, so white (1, 1, 1) gives 1. The fourth component is not
// read.
double Luminance(const float* c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Row vector v times the rotation of angle a about the unit axis n.
V3 RotateRow(V3 v, V3 n, double a) {
    // A positive angle turns counter-clockwise about n: (1, 0, 0) about (0, 0, 1) by 90 degrees
    // gives (0, 1, 0). n must have unit length, or the result is no longer a pure rotation.
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double m[3][3] = {{t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y},
                            {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x},
                            {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c}};
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

// The light list the driver sends: group 0 of the drawable's selection for vertex programs,
// group 1 for pixel programs (the groups the shader permutations are chosen by).
std::int32_t TakeLights(int group, const LightNode* out[kLightSlots]) {
    // All slots are cleared first, so no pointer from an earlier draw survives when fewer lights,
    // or no context, are found.
    for (int i = 0; i < kLightSlots; ++i) out[i] = nullptr;
    const DrawContext* context = GetDrawContext();
    const ModulatedLightSet* set = context ? context->currentLights : nullptr;
    if (!set) return 0;
    std::int32_t n = set->counts[group];
    // Clamped to 0-4: a selection of 6 sends its first 4. Null entries inside the range still
    // count, so the loops over the result test each pointer.
    if (n > kLightSlots) n = kLightSlots;
    if (n < 0) n = 0;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) out[kept++] = set->lights[group][i];
    return kept;
}

// Copies what was sent into the draw context, and only when its lightCapture flag is set. With
// records true every slot is reset before filling, so slots past the count read as not present.
// With records false only the count is written and the records keep their contents.
void Capture(const LightNode* const lights[kLightSlots], std::int32_t count, bool records) {
    DrawContext* context = GetDrawContext();
    if (!context || !context->lightCapture) return;
    if (records)
        for (int i = 0; i < kLightSlots; ++i) {
            DrawContext::LightCaptureRecord& r = context->lightCaptureRecords[i];
            r = DrawContext::LightCaptureRecord();
            if (i >= count || !lights[i]) continue;
            const LightSlotValues v = ComputeLightSlot(*lights[i]);
            for (int k = 0; k < 4; ++k) {
                r.colour[k] = v.colour[k];
                r.direction[k] = v.direction[k];
                r.position[k] = v.position[k];
                r.params[k] = v.params[k];
            }
            r.kind = lights[i]->kind;
            r.present = 1;
        }
    context->lightCaptureCount = count;
}

// The drawable comes from the tag being drawn; null when there is no context or no tag.
const DrawableNode* DrawnObject(const DrawContext* context) {
    return context && context->currentTag ? context->currentTag->group : nullptr;
}

const SHState* DrawnSH(const DrawContext* context) {
    return context ? static_cast<const SHState*>(context->currentSH) : nullptr;
}

const SceneGraph::Skeleton* SkeletonOf(const DrawableNode* drawable) {
    // The cast gives null for a null drawable and for nodes that are not DrawableObjects, so
    // callers need a single null test to cover every case without a skeleton.
    const auto* object = dynamic_cast<const DrawableObject*>(drawable);
    const SceneGraph::CharacterSkeletonNode* node = object ? object->GetSkeleton() : nullptr;
    return node ? node->GetSkeleton() : nullptr;
}

}  // namespace

void EffectiveLightColour(const LightNode& light, float out[4]) {
    const DrawContext* context = GetDrawContext();
    const float scale = context ? context->lightScale : 1.0f;
    // The fourth component is scaled along with the colour. A component of 0.5 at intensity 2 and
    // light scale 0.5 comes out as 0.5.
    for (int i = 0; i < 4; ++i) out[i] = light.colour[i] * light.intensity * scale;
}

LightSlotValues ComputeLightSlot(const LightNode& light) {
    LightSlotValues v;
    EffectiveLightColour(light, v.colour);
    // The cut-off avoids dividing by zero for lights without a usable range. A range of 50 gives
    // 0.02.
    const float reciprocalRange = light.range > 0.001f ? 1.0f / light.range : kLargestFloat;
    const Math::Vector d = light.GetDirection();
    const Math::Vector p = light.GetPosition();
    // The two bits encode the kind: directional 1, 0; point 0, 1; spot 1, 1; any other kind 0, 0.
    // The fourth direction component is 0 for directional lights and 1 for point and spot lights.
    // The colour is already filled for every kind at this point.
    switch (light.kind) {
    case LightNode::kDirectional:
        Set4(v.direction, d.x, d.y, d.z, 0.0f);
        Set4(v.params, 0, 1, 1, 0);
        v.bits[0] = 1;
        break;
    case LightNode::kPoint:
        // A point light has no direction of its own, so a fixed up vector fills the slot.
        Set4(v.direction, 0, 1, 0, 1);
        Set4(v.position, p.x, p.y, p.z, p.w);
        Set4(v.params, 0, 1, light.drValue, reciprocalRange);
        v.bits[1] = 1;
        break;
    case LightNode::kSpot:
        Set4(v.direction, d.x, d.y, d.z, 1.0f);
        Set4(v.position, p.x, p.y, p.z, p.w);
        // Cosines of the outer and inner half angles, in radians. The penumbra is added on each
        // side of the cone: a 60 degree cone with a 10 degree penumbra gives cos 40 = 0.766 and
        // cos 30 = 0.866, so the outer value is the smaller one.
        Set4(v.params, std::cos(0.5f * (light.coneAngle + 2.0f * light.penumbraAngle)),
             std::cos(0.5f * light.coneAngle), light.drValue, reciprocalRange);
        v.bits[0] = v.bits[1] = 1;
        break;
    default:  // not lit
        // The colour and vectors are still filled in, but both bits stay 0.
        Set4(v.direction, d.x, d.y, d.z, d.w);
        Set4(v.position, p.x, p.y, p.z, p.w);
        break;
    }
    return v;
}

// ---- Vertex driver ----

void VertexLightShaderDriver::Attach(RI::VertexShader* shader) {
    shader_ = shader;
    // The first light bit decides whether the program takes part. When it is missing the handles
    // are not refreshed, so Apply must test present before using them.
    present = Find(shader, names::light0bit0) != 0;
    if (!present) return;
    // The vertex stage takes the four light arrays lightColors to lightParams, element by element.
    for (int i = 0; i < kLightSlots; ++i)
        for (int k = 0; k < 4; ++k) {
            handles[i][k] = Find(shader, kArrayElementHashes[std::size_t(PixelLightShaderDriver::kLightColors + k)][std::size_t(i)]);
            // Registers are resolved here once, so Apply can write to the device without going
            // back to the constant table.
            registers[i][k] = RegisterOf(shader, handles[i][k]);
        }
}

void VertexLightShaderDriver::Apply() {
    // Group 0 is the vertex list. It is taken even when the program lacks the light constants,
    // because the bits and the capture below are sent either way.
    lightCount = TakeLights(0, lights);
    ::plat::gpu::Device* device = RI::GetDevice();
    std::int32_t bits[8] = {};
    for (std::int32_t i = 0; i < lightCount; ++i) {
        if (!lights[i]) continue;
        const LightSlotValues v = ComputeLightSlot(*lights[i]);
        bits[2 * i] = v.bits[0], bits[2 * i + 1] = v.bits[1];
        // A slot whose colour constant is missing is skipped as a whole, yet its bits have already
        // been recorded above.
        if (!present || handles[i][0] == 0 || !device) continue;
        // The order must match the k index used in Attach: colour, direction, position, params.
        const float* values[4] = {v.colour, v.direction, v.position, v.params};
        for (int k = 0; k < 4; ++k)
            if (registers[i][k] >= 0) device->SetVertexShaderConstantF(std::uint32_t(registers[i][k]), values[k], 1);
    }
    // Boolean registers 8 to 15 are fixed rather than looked up, two per light. A point light in
    // slot 2 sets bits[5], which is register 13. Slots past the count send 0, 0, while their float
    // registers keep their old contents.
    if (device) device->SetVertexShaderConstantB(8, bits, 8);
    Capture(lights, lightCount, true);
}

// ---- Pixel driver ----

const char* PixelLightShaderDriver::EnvName(int index) {
    return index >= 0 && index < kEnvCount ? kEnvNames[index] : nullptr;
}
const char* PixelLightShaderDriver::ArrayName(int index) {
    return index >= 0 && index < kArrayCount ? kArrayNames[index] : nullptr;
}

// Resolves every handle the driver needs for this shader. Later Apply calls work from these alone
// and do no name lookup in the shader.
void PixelLightShaderDriver::Attach(RI::PixelShader* shader) {
    shader_ = shader;
    // latitudeParameter marks a program this driver serves. Without it the remaining handles are
    // not looked up and Apply stops right after taking the lights.
    present = Find(shader, names::latitudeParameter) != 0;
    if (!present) return;
    countHandle = Find(shader, names::lightCount);
    for (int b = 0; b < 8; ++b) bitHandles[b] = Find(shader, kBitHashes[std::size_t(b)]);
    // Either a light count or the first light bit selects the combined layout, where each slot can
    // hold any kind of light. Otherwise the program has separate arrays for directional, point and
    // spot lights. Only the chosen layout's arrays are searched.
    combined = countHandle != 0 || bitHandles[0] != 0;
    const int first = combined ? kLightColors : kDirLightColors;
    const int last = combined ? kLightParams : kSpotLightParams;
    for (int a = first; a <= last; ++a) {
        const auto& elements = kArrayElementHashes[std::size_t(a)];
        arrays[a][0] = Find(shader, elements[0]);
        // No "[0]" entry means the plain name is tried, and the search for higher elements is
        // skipped because a single vector has none.
        if (arrays[a][0] == 0) {
            // A program that declares one vector instead of an array.
            arrays[a][0] = Find(shader, kArrayHashes[std::size_t(a)]);
            continue;
        }
        for (int i = 1; i < kLightSlots; ++i) arrays[a][i] = Find(shader, elements[std::size_t(i)]);
    }
    for (int e = 0; e < kEnvCount; ++e) env[e] = Find(shader, kEnvHashes[std::size_t(e)]);
    // For a sampler the register index is the texture stage. Indices beyond the available stages
    // become -1, which turns the schedule binding in Apply off.
    scheduleStage = RegisterOf(shader, env[kNightLightScheduleTexture]);
    if (scheduleStage >= std::int32_t(RI::kSamplerStages)) scheduleStage = -1;
}

// Builds one combined highlight for the eyes from the directional lights and the dominant
// spherical-harmonics light. It reads lights, lightCount and joints, so Apply must have refreshed
// all three first. If the skeleton or one of the three joints is missing, black and an up vector
// are sent instead, so values of a previously drawn model do not linger.
void PixelLightShaderDriver::SendCatchLight(const DrawableNode* drawable) {
    const DrawContext* context = GetDrawContext();
    float shieldable[4] = {0, 0, 0, 0}, unshieldable[4] = {0, 0, 0, 0}, direction[4] = {0, 1, 0, 0};
    const SceneGraph::Skeleton* skeleton = SkeletonOf(drawable);
    const std::int32_t jointCount = skeleton ? skeleton->GetJointCount() : 0;
    auto valid = [jointCount](std::int32_t j) { return j >= 0 && j < jointCount; };
    if (context && skeleton && valid(joints[kCWrin]) && valid(joints[kREye]) && valid(joints[kLEye])) {
        // Row 0 of each eye joint's matrix is one of its axes. Both are normalised before adding,
        // so joint scale does not favour one eye, and the sum gives their mean direction.
        const V3 f = Normalise(Add(Normalise(Of(skeleton->GetJointWorldMatrix(joints[kLEye])[0])),
                                   Normalise(Of(skeleton->GetJointWorldMatrix(joints[kREye])[0]))));
        const V3 camera = Of(context->viewInverse[3]);
        // Row 3 holds a matrix's translation, so this is the unit vector from the C_wrin joint to
        // the camera.
        const V3 view = Normalise(Sub(camera, Of(skeleton->GetJointWorldMatrix(joints[kCWrin])[3])));
        V3 sum;
        double shield[3] = {0, 0, 0}, unshield[3] = {0, 0, 0};
        bool firstDirectional = true;
        for (std::int32_t i = 0; i < lightCount; ++i) {
            if (!lights[i] || lights[i]->kind != LightNode::kDirectional) continue;
            // Light directions point away from the light; the negation gives the vector towards
            // it.
            const V3 l = Scale(Of(lights[i]->GetDirection()), -1.0);
            // The half vector between view and light, measured against the light. For unit
            // vectors, a light in line with the camera gives 1, one at 90 degrees gives cos 45 =
            // 0.707, and one exactly opposite gives 0 because the zero sum stays zero.
            const double h = Clamp01(Dot(Normalise(Add(view, l)), l));
            float c[4];
            EffectiveLightColour(*lights[i], c);
            // Brighter and better aligned lights pull the common direction further towards
            // themselves.
            sum = Add(sum, Scale(l, h * Luminance(c)));
            // The first directional light in list order goes to the shieldable colour and later
            // ones to the unshieldable colour, so the order of the selection affects the result.
            double* target = firstDirectional ? shield : unshield;
            for (int k = 0; k < 3; ++k) target[k] += h * c[k];
            firstDirectional = false;
        }
        if (const SHState* sh = DrawnSH(context)) {
            // The light scale is multiplied in here because this term does not pass through
            // EffectiveLightColour, which applies it for light nodes.
            const double s = double(context->shScale) * context->lightScale;
            const float e[4] = {float(sh->dominantColour[0] * s), float(sh->dominantColour[1] * s),
                                float(sh->dominantColour[2] * s), float(sh->dominantColour[3] * s)};
            // Used without negation, unlike the light nodes: the dominant direction is treated as
            // already pointing towards the light.
            const V3 d = Of(sh->dominantDirection);
            const double h = Clamp01(Dot(Normalise(Add(view, d)), d));
            sum = Add(sum, Scale(d, h * Luminance(e)));
            for (int k = 0; k < 3; ++k) unshield[k] += h * e[k];
        }
        // With no contributing light the sum is zero and has no direction, so up takes its place.
        const V3 a = IsZero(sum) ? V3{0, 1, 0} : Normalise(sum);
        const V3 axis = Cross(a, f);
        // The cross product vanishes when the light direction and the eye axis are parallel; a
        // fixed axis then keeps the rotation defined.
        const V3 n = IsZero(axis) ? V3{0, 1, 0} : Normalise(axis);
        // Turning about a x f by a positive angle moves f away from a. With a = (1, 0, 0) and f =
        // (0, 1, 0) the axis is (0, 0, 1), and f tilts 11 degrees towards -x.
        const V3 r = RotateRow(f, n, kCatchLightTilt);
        // Mirrors the view vector about r, as 2(r.v)r - v. If r equals the view vector, the result
        // is the view vector itself.
        const V3 out = Normalise(Sub(Scale(r, 2.0 * Dot(r, view)), view));
        Set4(direction, float(out.x), float(out.y), float(out.z), 0.0f);
        for (int k = 0; k < 3; ++k) shieldable[k] = float(shield[k]), unshieldable[k] = float(unshield[k]);
    }
    SendPixel(shader_, env[kCatchLightColorShieldable], shieldable);
    SendPixel(shader_, env[kCatchLightColorUnshieldable], unshieldable);
    SendPixel(shader_, env[kCatchLightDirection], direction);
}

void PixelLightShaderDriver::Apply() {
    // Group 1 is the pixel list. It is taken before the early returns, so lights and lightCount
    // are up to date even for a program that receives nothing.
    lightCount = TakeLights(1, lights);
    if (!present) return;
    DrawContext* context = GetDrawContext();
    if (!context) return;
    const ScreenFilterManager* manager = GetScreenFilterManager();
    const DrawableNode* drawable = DrawnObject(context);
    float four[4];

    SendPixel(shader_, env[kLatitudeParameter], context->filterVectorA.v);
    SendPixel(shader_, env[kLatitudeParameterInverse], context->filterVectorB.v);

    // Tests like this one only save the work of computing values; SendPixel would ignore the
    // absent constants anyway. Both constants are sent even with haze off, as white and zero
    // factors, to replace those of an earlier draw.
    if (env[kExponentialHazeColor] || env[kExponentialHazeFactor]) {
        // Haze is on when the celestial filter is and its scale is positive, the rule the
        // processor-side fog follows.
        float colour[4] = {1, 1, 1, 1}, factor[4] = {0, 0, 0, 0};
        if (manager && manager->GetCelestialSphereEnabled() && manager->GetHazeScale() > 0.0f) {
            const FilterVector c = manager->GetHazeColor();
            Set4(colour, c.x, c.y, c.z, c.w);
            Set4(factor, manager->GetHazeScale() * manager->GetHazeDensity(), manager->GetHazeMaxDistance(),
                 manager->GetHazeHeight(), 0.0f);
        }
        SendPixel(shader_, env[kExponentialHazeColor], colour);
        SendPixel(shader_, env[kExponentialHazeFactor], factor);
    }

    // The joints belong to the drawable they were looked up on.
    const SceneGraph::Skeleton* skeleton = SkeletonOf(drawable);
    const bool needJoints = env[kAtmosphericFogColor] || env[kAtmosphericFogAlpha] ||
                            env[kCatchLightColorShieldable] || env[kCatchLightColorUnshieldable] ||
                            env[kCatchLightDirection];
    // Finding joints by name is repeated only when the drawable or its skeleton changes. This has
    // to run before the fog and catch-light code below, which would otherwise use indices from
    // another model's skeleton.
    if (needJoints && (!jointsLooked || drawable != jointOwner || skeleton != jointSkeleton)) {
        for (int j = 0; j < kJointCount; ++j) joints[j] = skeleton ? skeleton->FindJointIndex(kJointNames[j]) : -1;
        jointOwner = drawable;
        jointSkeleton = skeleton;
        jointsLooked = true;
    }

    if (env[kAtmosphericFogColor] || env[kAtmosphericFogAlpha]) {
        // Black with an alpha of 1 is sent when there is no manager, skeleton or translucent
        // joint. Otherwise fog is evaluated once, at that joint's world position, and applies to
        // the whole drawable.
        FilterVector colour(0, 0, 0, 0), alpha(1, 1, 1, 1);
        if (manager && skeleton && joints[kTranslucent] >= 0 && joints[kTranslucent] < skeleton->GetJointCount()) {
            const Math::Vector p = skeleton->GetJointWorldMatrix(joints[kTranslucent])[3];
            manager->ComputeFogForPoint(FilterVector(p.x, p.y, p.z, 1.0f), colour, alpha);
        }
        Set4(four, colour.x, colour.y, colour.z, colour.w);
        SendPixel(shader_, env[kAtmosphericFogColor], four);
        Set4(four, alpha.x, alpha.y, alpha.z, alpha.w);
        SendPixel(shader_, env[kAtmosphericFogAlpha], four);
    }

    // The two modulate colours multiply per component, alpha included: 0.5 and 0.5 give 0.25.
    for (int k = 0; k < 4; ++k) four[k] = context->modulateColours[0].v[k] * context->modulateColours[1].v[k];
    SendPixel(shader_, env[kModulateColor], four);
    SendPixel(shader_, env[kAmbientLightColor], context->ambientColour.v);

    if (env[kCatchLightColorShieldable] || env[kCatchLightColorUnshieldable] || env[kCatchLightDirection])
        SendCatchLight(drawable);

    Fill(four, context->nightLightValue * context->lightScale);
    SendPixel(shader_, env[kNightLightIntensity], four);
    Fill(four, context->nightLightDayRatio);
    SendPixel(shader_, env[kNightLightDayRatio], four);

    if (scheduleStage >= 0) {
        const std::uint32_t stage = std::uint32_t(scheduleStage);
        RI::Texture* texture = context->nightLightScheduleTexture;
        // The default texture stands in when the context has no schedule, so the stage does not
        // keep a texture from another draw.
        RI::Texture* bound = texture ? texture : RI::GetDefaultTexture();
        // Re-bound when it changed or another binding took the stage.
        if (!scheduleBound_ || boundSchedule_ != bound || RI::GetCachedTexture(stage) != bound) {
            RI::renderSetTexture(stage, bound);
            RI::setSamplerLimits(stage, 0, 0, 1);
            RI::setSamplerFilter(stage, 2, 2, 0, 0);     // linear, no mips
            RI::setSamplerAddress(stage, 2, 2, 2, 0);    // clamp: the schedule does not wrap
            boundSchedule_ = bound;
            scheduleBound_ = true;
        }
    }

    Fill(four, context->alphaToDither ? 1.0f : 0.0f);
    SendPixel(shader_, env[kAlphaToDitherEnabled], four);

    {
        const float d = context->depthFadeDistance, r = context->depthFadeRatio;
        // Length of the fade zone, the last (1 - r) part of the distance. The negated test raises
        // tiny, negative and not-a-number lengths to 0.001, so the divisions below never see a
        // zero.
        float s = (1.0f - r) * d;
        if (!(s > 0.001f)) s = 0.001f;
        // Slope and offset of a line that is 1 where the fade starts and 0 at the full distance.
        // With d = 10 and r = 0.8, s is 2 and the pair is -0.5 and 5: at 8 the line gives 1, at 10
        // it gives 0.
        Set4(four, -1.0f / s, d * r / s + 1.0f, 0.0f, 0.0f);
        SendPixel(shader_, env[kDepthFadeFactor], four);
    }

    const SHState* sh = DrawnSH(context);
    // Shared by the dominant colour and the coefficients below, so both follow the same
    // brightness. Directions are sent unscaled.
    const float shFactor = context->shScale * context->lightScale;
    if (env[kShDominantLightColor] || env[kShDominantLightDirection]) {
        float colour[4] = {0, 0, 0, 0}, direction[4] = {0, 0, 0, 0};
        if (sh)
            for (int k = 0; k < 4; ++k) {
                colour[k] = sh->dominantColour[k] * shFactor;
                direction[k] = sh->dominantDirection[k];
            }
        SendPixel(shader_, env[kShDominantLightColor], colour);
        SendPixel(shader_, env[kShDominantLightDirection], direction);
    }

    SendPixel(shader_, env[kEnvironmentTextureFoundationColor], context->environmentFoundationColor.v);

    if (env[kReflectServerPosition] || env[kReflectReceiverPosition]) {
        // The drawable's reference point (its probe lookup point) stands for its position.
        Set4(four, 0, 0, 0, 0);
        if (drawable) {
            const Math::Vector p = drawable->GetReferencePoint();
            Set4(four, p.x, p.y, p.z, p.w);
        }
        SendPixel(shader_, env[kReflectServerPosition], four);
        SendPixel(shader_, env[kReflectReceiverPosition], four);
    }

    Fill(four, context->lightDebug[0] ? 1.0f : 0.0f);
    SendPixel(shader_, env[kLightDebug0], four);
    Fill(four, context->lightDebug[1] ? 1.0f : 0.0f);
    SendPixel(shader_, env[kLightDebug1], four);
    Fill(four, context->lightDebugValue);
    SendPixel(shader_, env[kLightDebugV], four);

    // Relies on kGrace0r to kGrace2a being seven consecutive enumerators in the order of
    // coefficients.v; g = 6 is kGrace2a. Without spherical-harmonics state, zeros are sent so the
    // last object's lighting does not carry over.
    for (int g = 0; g < 7; ++g) {
        if (!env[kGrace0r + g]) continue;
        Set4(four, 0, 0, 0, 0);
        if (sh) {
            const Math::Vector& c = sh->coefficients.v[g];
            Set4(four, c.x * shFactor, c.y * shFactor, c.z * shFactor, c.w * shFactor);
        }
        SendPixel(shader_, env[kGrace0r + g], four);
    }

    Fill(four, context->bakedLightScale * context->lightScale);
    SendPixel(shader_, env[kBakedLightScale], four);
    Fill(four, kGlossConversion);
    SendPixel(shader_, env[kGlossConversionCoefficient], four);

    if (combined)
        SendLights();
    else
        SendByKind();
    // The per-kind layout records only the count, since its lights are not sent slot by slot.
    Capture(lights, lightCount, combined);
}

// Keeps each light in its list slot and describes its kind through the bits. Slots past the count
// are not overwritten; their bits are 0, 0 and the count excludes them.
void PixelLightShaderDriver::SendLights() {
    std::int32_t bits[8] = {};
    for (std::int32_t i = 0; i < lightCount; ++i) {
        if (!lights[i]) continue;
        const LightSlotValues v = ComputeLightSlot(*lights[i]);
        bits[2 * i] = v.bits[0], bits[2 * i + 1] = v.bits[1];
        SendPixel(shader_, arrays[kLightColors][i], v.colour);
        SendPixel(shader_, arrays[kLightDirections][i], v.direction);
        SendPixel(shader_, arrays[kLightPositions][i], v.position);
        SendPixel(shader_, arrays[kLightParams][i], v.params);
    }
    // Same fixed boolean registers 8 to 15 as the vertex stage uses. The bit handles from Attach
    // serve to choose the layout, not to address these registers.
    if (::plat::gpu::Device* device = RI::GetDevice()) device->SetPixelShaderConstantB(8, bits, 8);
    if (countHandle) {
        float four[4];
        // Sent as a float in all four components. Null entries within the list are included in the
        // number.
        Fill(four, float(lightCount));
        SendPixel(shader_, countHandle, four);
    }
}

// Packs each kind from slot 0 of its own arrays. A list of spot, directional, point, spot fills
// spot slots 0 and 1, directional slot 0 and point slot 0. No count or bits go out in this layout,
// so unused slots must be overwritten at the end.
void PixelLightShaderDriver::SendByKind() {
    int dir = 0, point = 0, spot = 0;
    for (std::int32_t i = 0; i < lightCount; ++i) {
        if (!lights[i]) continue;
        const LightSlotValues v = ComputeLightSlot(*lights[i]);
        if (lights[i]->kind == LightNode::kPoint) {
            SendPixel(shader_, arrays[kPointLightPositions][point], v.position);
            SendPixel(shader_, arrays[kPointLightColors][point], v.colour);
            SendPixel(shader_, arrays[kPointLightParams][point], v.params);
            ++point;
        } else if (lights[i]->kind == LightNode::kSpot) {
            SendPixel(shader_, arrays[kSpotLightColors][spot], v.colour);
            SendPixel(shader_, arrays[kSpotLightDirections][spot], v.direction);
            SendPixel(shader_, arrays[kSpotLightPositions][spot], v.position);
            SendPixel(shader_, arrays[kSpotLightParams][spot], v.params);
            ++spot;
        } else {
            // Any kind other than point or spot ends up here. The direction is rebuilt with a
            // fourth component of 0, because ComputeLightSlot passes the light's own one through
            // for kinds it does not know.
            const Math::Vector d = lights[i]->GetDirection();
            const float direction[4] = {d.x, d.y, d.z, 0.0f};
            SendPixel(shader_, arrays[kDirLightColors][dir], v.colour);
            SendPixel(shader_, arrays[kDirLightDirections][dir], direction);
            ++dir;
        }
    }
    // Fillers for unused slots: black colours, an up direction and neutral params. Without them,
    // lights from an earlier draw would remain in the registers.
    static const float kZero[4] = {0, 0, 0, 0}, kUp[4] = {0, 1, 0, 0}, kNeutralParams[4] = {0, 1, 1, 0};
    for (; dir < kLightSlots; ++dir) {
        SendPixel(shader_, arrays[kDirLightColors][dir], kZero);
        SendPixel(shader_, arrays[kDirLightDirections][dir], kUp);
    }
    for (; point < kLightSlots; ++point) {
        SendPixel(shader_, arrays[kPointLightPositions][point], kZero);
        SendPixel(shader_, arrays[kPointLightColors][point], kZero);
        SendPixel(shader_, arrays[kPointLightParams][point], kNeutralParams);
    }
    for (; spot < kLightSlots; ++spot) {
        SendPixel(shader_, arrays[kSpotLightColors][spot], kZero);
        SendPixel(shader_, arrays[kSpotLightDirections][spot], kUp);
        SendPixel(shader_, arrays[kSpotLightPositions][spot], kZero);
        SendPixel(shader_, arrays[kSpotLightParams][spot], kNeutralParams);
    }
}

// ---- Makers ----

namespace {
// The flag is ignored. Each call makes a new driver, because the handles inside belong to the one
// shader it is attached to.
IShaderDriver<RI::VertexShader>* MakeVertexLightDriver(bool) {
    return new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.Shader")) VertexLightShaderDriver();
}
IShaderDriver<RI::PixelShader>* MakePixelLightDriver(bool) {
    return new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.Shader")) PixelLightShaderDriver();
}
}  // namespace

// Until this has run, the factory does not know these makers. The pixel maker goes in at index 0,
// and removal must clear that same index.
void InstallLightShaderDrivers() {
    ShaderFactory::SetVertexDriverMaker(&MakeVertexLightDriver);
    ShaderFactory::SetPixelDriverMaker(0, &MakePixelLightDriver);
}

// Clears the two makers by setting them to null; drivers that were already made are not touched
// here.
void RemoveLightShaderDrivers() {
    ShaderFactory::SetVertexDriverMaker(nullptr);
    ShaderFactory::SetPixelDriverMaker(0, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver
