/*
 * Builds a leaf's colour state from its 188-byte record and works out the final colour from it.
 * The construct slot decodes the record into the work block and runs a first colour step; the
 * second-pass slot repeats that step with the current links, camera and bound actor. Each step
 * starts from the base colour, not the last result, and also hands the fog setting to one service
 * shared by the leaves. A game command can change the multiplier or fetch pointers into the work,
 * and the merge hook combines a parent's and a child's records in record form, before
 * construction.
 */
#include "ColorRGBALeafEx.h"

#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ColorRGBALeafEx {

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace K = Varn::Kiva::Engine::Vfx::Kax;
namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;

constexpr float kPi = 3.14159265358979323846f;
constexpr std::size_t kMergeSize = 192;  // the record rounded to the leaf's 16-byte alignment

// Shared by the leaves and not owned: nothing here deletes it, so whoever installs a service must
// keep it alive until it is replaced or set to null.
std::atomic<LeafFogService*> gFog{nullptr};

Matrix44 identity() { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// The comparisons are ordered so that a NaN fails the first one and comes out as 0.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Fog, distance and angle blocks that hold only their kind.
void kindOnly(std::uint8_t* out, std::size_t size, std::uint8_t kind) {
    std::memset(out, 0, size);
    out[2] = kind;
}

// Parameters 0, 100, 1 and colour 1, 1, 1, 0. Expects a block already cleared by kindOnly, as the
// word at byte 28 is not written.
void setFogDefaults(std::uint8_t* fog) {
    setBlockFloat(fog, 16, 0.0f);
    setBlockFloat(fog, 20, 100.0f);
    setBlockFloat(fog, 24, 1.0f);
    setBlockFloat(fog, 32, 1.0f);
    setBlockFloat(fog, 36, 1.0f);
    setBlockFloat(fog, 40, 1.0f);
    setBlockFloat(fog, 44, 0.0f);
}

// Only the x, y and z shifts are tested, so a shift of alpha alone does not switch the effect on.
// The positive range also keeps the division in computeColour valid.
bool depthShiftActive(const ColorLeafExWork& w) {
    return w.depthShiftStart > 0.0f && w.depthShiftRange > 0.0f &&
           !isZero3(w.depthColourShift.x, w.depthColourShift.y, w.depthColourShift.z);
}

// The leaf's position in view space: its translation row taken as a row vector through the view
// matrix, so the view's own translation is added from row 3.
Vector viewPoint(const Matrix44& leaf, const Matrix44& v) {
    const Vector& t = leaf.row[3];
    return Vector(t.x * v.row[0].x + t.y * v.row[1].x + t.z * v.row[2].x + v.row[3].x,
                  t.x * v.row[0].y + t.y * v.row[1].y + t.z * v.row[2].y + v.row[3].y,
                  t.x * v.row[0].z + t.y * v.row[1].z + t.z * v.row[2].z + v.row[3].z, 1.0f);
}

class EngineCanvas final : public FadeCanvas {
public:
    void sphere(const Vector& centre, float radius, const float colour[4]) override {
        Varn::Kiva::Engine::Vfx::Common::Debug::DrawSphere(centre, radius, identity(), colour, false);
    }
    void line(const Vector& from, const Vector& to, const float colour[4]) override {
        Varn::Kiva::Engine::Vfx::Common::Debug::DrawLine(from, to, colour, 1.0f);
    }
};

// The frame as the engine gives it: link 1, the camera, the effect, the first bound actor.
ColourFrame engineFrame(const ColorLeafExWork& w, const void* work) {
    // Either link may be null: the alpha then counts as 1 and the matrix as identity.
    ColourFrame f;
    f.incomingAlpha = w.alpha ? *w.alpha : 1.0f;
    f.leaf = w.matrix ? *w.matrix : identity();
    S::GetViewMatrix_Static(work, f.view);
    f.effect = S::GetResultMatrix_Static(work);
    Varn::Kiva::Engine::Vfx::IVfxObject::IActor* actor = S::GetActor_Static(work, 0);
    // An actor that does not answer the query leaves actorFades false, and its alpha is then not
    // applied.
    if (actor && actor->QueryFlag(2, nullptr)) {
        f.actorFades = true;
        f.actorAlpha = actor->GetAlpha();
    }
    return f;
}

LeafFogService* fogOrSay() {
    LeafFogService* fog = gFog.load();
    static std::atomic<bool> said{false};
    // exchange lets a single caller print the message, even when several threads find no service
    // at once. The null is still returned, and computeColour then skips the fog.
    if (!fog && !said.exchange(true)) debugPrintf("effect colour leaf: no fog service installed\n");
    return fog;
}

}  // namespace

float blockFloat(const std::uint8_t* block, std::size_t offset) { return readF32(block + offset); }
void setBlockFloat(std::uint8_t* block, std::size_t offset, float value) { writeF32(block + offset, value); }

// Layout in bytes: base colour 0, fog 32, distance 80, angle 128, depth shift 160, its start 176
// and range 180, copied word 184. Bytes 16 to 31 are not read. A non-null pointer must have 188
// readable bytes.
LeafRecord readRecord(const std::uint8_t* bytes) {
    LeafRecord r;
    if (!bytes) return r;
    for (int i = 0; i < 4; ++i) r.baseColour[i] = readF32(bytes + 4 * i);
    std::memcpy(r.fog, bytes + 32, kFogBlockSize);
    std::memcpy(r.distance, bytes + 80, kDistanceBlockSize);
    std::memcpy(r.angle, bytes + 128, kAngleBlockSize);
    for (int i = 0; i < 4; ++i) r.depthColourShift[i] = readF32(bytes + 160 + 4 * i);
    r.depthShiftStart = readF32(bytes + 176);
    r.depthShiftRange = readF32(bytes + 180);
    r.copiedWord = readU32(bytes + 184);
    return r;
}

void writeRecord(const LeafRecord& r, std::uint8_t* bytes) {
    // Clearing first gives the unread bytes 16 to 31 a fixed value of 0.
    std::memset(bytes, 0, kRecordSize);
    for (int i = 0; i < 4; ++i) writeF32(bytes + 4 * i, r.baseColour[i]);
    std::memcpy(bytes + 32, r.fog, kFogBlockSize);
    std::memcpy(bytes + 80, r.distance, kDistanceBlockSize);
    std::memcpy(bytes + 128, r.angle, kAngleBlockSize);
    for (int i = 0; i < 4; ++i) writeF32(bytes + 160 + 4 * i, r.depthColourShift[i]);
    writeF32(bytes + 176, r.depthShiftStart);
    writeF32(bytes + 180, r.depthShiftRange);
    writeU32(bytes + 184, r.copiedWord);
}

// Kind 2 keeps its own block whole; the others get the defaults under their kind, so 0 and 3 stay
// and 7 becomes 1. The kind is read before out is written and the copy is a memmove, so out and in
// may be the same block.
void buildFog(std::uint8_t out[kFogBlockSize], const std::uint8_t in[kFogBlockSize]) {
    const std::uint8_t kind = in[2];
    if (kind == kFogOriginal) {
        std::memmove(out, in, kFogBlockSize);
        return;
    }
    // Kinds past the known ones take the parent's fog: without a parent, kind 1's defaults.
    kindOnly(out, kFogBlockSize, kind > kFogDrawEnv ? std::uint8_t(kFogParent) : kind);
    setFogDefaults(out);
}

void buildDistance(std::uint8_t out[kDistanceBlockSize], const std::uint8_t in[kDistanceBlockSize]) {
    const std::uint8_t kind = in[2];
    if (kind == 1) {
        std::memmove(out, in, kDistanceBlockSize);
        return;
    }
    kindOnly(out, kDistanceBlockSize, kind);
    // Near start, near length, far end, far length: kind 4 gets 0.5, 1, 100, 2 and kinds 2 and 5
    // get 1, 2, 100, 2. The kind is kept, so building an already built block gives the same bytes,
    // which matters because mergeRecords builds before leafConstruct does.
    if (kind == 2 || kind == 5 || kind == 4) {
        setBlockFloat(out, 4, kind == 4 ? 0.5f : 1.0f);
        setBlockFloat(out, 8, kind == 4 ? 1.0f : 2.0f);
        setBlockFloat(out, 12, 100.0f);
        setBlockFloat(out, 16, 2.0f);
    }
}

void buildAngle(std::uint8_t out[kAngleBlockSize], const std::uint8_t in[kAngleBlockSize]) {
    const std::uint8_t kind = in[2];
    if (kind == 1) {
        std::memmove(out, in, kAngleBlockSize);
        return;
    }
    // Kind 2 means the parent's block in mergeRecords. If it still stands here there was no parent
    // block to take, and the angle fade is turned off.
    kindOnly(out, kAngleBlockSize, kind == 2 ? 0 : kind);
    if (kind == 4 || kind == 5) {
        setBlockFloat(out, 4, 90.0f);
        setBlockFloat(out, 8, 90.0f);
    }
}

std::uint8_t distanceKind(const ColorLeafExWork& w) { return w.fog[3]; }
std::uint8_t angleKind(const ColorLeafExWork& w) { return w.angle[2]; }

void setLeafFogService(LeafFogService* service) { gFog.store(service); }
LeafFogService* leafFogService() { return gFog.load(); }

// Fills everything but the header and the two links, which are bound from outside. The record's
// ranges are turned into the forms computeColour uses: coefficients for distance, degrees for the
// angle.
void leafConstruct(ColorLeafExWork& w, const std::uint8_t* record) {
    const LeafRecord r = readRecord(record);
    w.baseColour = Vector(r.baseColour[0], r.baseColour[1], r.baseColour[2], r.baseColour[3]);
    w.multiplier = Vector(1, 1, 1, 1);
    w.result = w.baseColour;
    buildFog(w.fog, r.fog);
    w.depthColourShift =
        Vector(r.depthColourShift[0], r.depthColourShift[1], r.depthColourShift[2], r.depthColourShift[3]);
    w.depthShiftStart = r.depthShiftStart;
    w.depthShiftRange = r.depthShiftRange;
    w.copiedWord = r.copiedWord;

    // Built in a local because the work has no room for the distance block, only for its
    // coefficients and its kind.
    std::uint8_t distance[kDistanceBlockSize];
    buildDistance(distance, r.distance);
    std::uint8_t kind = distance[2];
    // Without a distance fade the coefficients are still printed by debugPrintSlot, so they need a
    // defined value.
    std::fill(w.coefficients, w.coefficients + 4, 0.0f);
    if (kind != 0) {
        const float range[4] = {blockFloat(distance, 4), blockFloat(distance, 8), blockFloat(distance, 12),
                                blockFloat(distance, 16)};
        linearMap(w.coefficients, range);
        // Four zero ranges describe no fade, so the kind becomes 0 and computeColour skips the
        // distance step. A kind for which buildDistance sets no values, such as 3, ends here.
        if (range[0] == 0.0f && range[1] == 0.0f && range[2] == 0.0f && range[3] == 0.0f) kind = 0;
    }
    // Has to come after buildFog, which writes the whole fog block and would overwrite byte 3. The
    // fog kind in byte 2 is not affected.
    w.fog[3] = kind;

    buildAngle(w.angle, r.angle);
    if (angleKind(w) != 0) {
        // Converts radians to degrees and halves them, so a stored 3.14159 becomes 90. This is
        // done here only: merged records keep the stored unit and are not converted twice.
        const float toDegrees = 180.0f / kPi * 0.5f;
        setBlockFloat(w.angle, 4, blockFloat(w.angle, 4) * toDegrees);
        setBlockFloat(w.angle, 8, blockFloat(w.angle, 8) * toDegrees);
    }
}

// Turns the leaf's Z axis by the view's rotation, leaving translation out as it is a direction.
// Under an identity view an axis of (0, 0, 1) gives 0 degrees and (1, 0, 0) gives 90. Dividing by
// the length removes the leaf's scale.
float viewAngle(const Matrix44& leaf, const Matrix44& v) {
    const Vector& z = leaf.row[2];
    const float x = z.x * v.row[0].x + z.y * v.row[1].x + z.z * v.row[2].x;
    const float y = z.x * v.row[0].y + z.y * v.row[1].y + z.z * v.row[2].y;
    const float d = z.x * v.row[0].z + z.y * v.row[1].z + z.z * v.row[2].z;
    const float length = std::sqrt(x * x + y * y + d * d);
    // A leaf without a Z axis faces nowhere: taken as facing the camera.
    if (!(length > 0.0f)) return 0.0f;
    // Rounding can push the quotient just past 1, where acos returns NaN.
    const float cosine = std::max(-1.0f, std::min(1.0f, d / length));
    return std::acos(cosine) * 180.0f / kPi;
}

// Multiplies the separate fades into one alpha and applies it to the result's w only. The
// multiplier acts on all four components.
void computeColour(ColorLeafExWork& w, const ColourFrame& frame, LeafFogService* fog) {
    float alpha = frame.incomingAlpha;
    Vector colour = w.baseColour;
    const bool distanceOn = distanceKind(w) != 0;
    const bool angleOn = angleKind(w) != 0;
    const bool shiftOn = depthShiftActive(w);
    // An incoming alpha of 0 stays 0 whatever the fades give, so the view geometry is skipped. The
    // fog below is still sent.
    if (alpha != 0.0f && (distanceOn || angleOn || shiftOn)) {
        const Vector p = viewPoint(frame.leaf, frame.view);
        if (distanceOn) {
            const float position[3] = {p.x, p.y, p.z};
            alpha *= distanceFade(w.coefficients, position);
        }
        // The absolute value makes the depth independent of which way the view's Z axis points.
        const float depth = std::fabs(p.z);
        if (shiftOn && depth > w.depthShiftStart) {
            // Start 10, range 20 and depth 15 give f = 0.25, a quarter of the shift. From depth 30
            // on the full shift applies.
            const float f = clamp01((depth - w.depthShiftStart) / w.depthShiftRange);
            colour = Vector(w.baseColour.x + w.depthColourShift.x * f, w.baseColour.y + w.depthColourShift.y * f,
                            w.baseColour.z + w.depthColourShift.z * f, w.baseColour.w + w.depthColourShift.w * f);
        }
        if (angleOn) {
            const float start = blockFloat(w.angle, 4);
            const float range = blockFloat(w.angle, 8);
            const float a = viewAngle(frame.leaf, frame.view);
            // Start 30 and range 40 at 50 degrees give 1 - 20 / 40 = 0.5; from 70 degrees on the
            // leaf is invisible. With a range of 0 the alpha drops to 0 as soon as the start is
            // passed.
            if (a > start) {
                if (a < start + range)
                    alpha *= range != 0.0f ? clamp01(1.0f - (a - start) / range) : 0.0f;
                else
                    alpha = 0.0f;
            }
        }
    }
    if (fog) {
        // Read from the work at each step, so values written through the pointers of command 5
        // reach the service at the next step.
        const float parameters[3] = {blockFloat(w.fog, 16), blockFloat(w.fog, 20), blockFloat(w.fog, 24)};
        const float fogColour[4] = {blockFloat(w.fog, 32), blockFloat(w.fog, 36), blockFloat(w.fog, 40),
                                    blockFloat(w.fog, 44)};
        fog->setLeafFog(w.fog[2], parameters, fogColour, frame.effect);
    }
    if (frame.actorFades) alpha *= frame.actorAlpha;
    w.result = Vector(colour.x * w.multiplier.x, colour.y * w.multiplier.y, colour.z * w.multiplier.z,
                      colour.w * w.multiplier.w * alpha);
}

// Base colours multiply, the fog, distance and angle blocks come from the parent if the child's
// kind asks for it, and the rest is the child's. The result is collected in a local first, so out
// may be the same record as parent or child.
void mergeRecords(LeafRecord& out, const LeafRecord& parent, const LeafRecord& child) {
    LeafRecord merged;
    for (int i = 0; i < 4; ++i) merged.baseColour[i] = parent.baseColour[i] * child.baseColour[i];
    const std::uint8_t fogKind = child.fog[2];
    // Matches buildFog, where kinds above 3 also count as the parent's. The parent's block is
    // copied unbuilt, since leafConstruct builds the merged record anyway.
    if (fogKind == kFogParent || fogKind > kFogDrawEnv)
        std::memcpy(merged.fog, parent.fog, kFogBlockSize);
    else
        buildFog(merged.fog, child.fog);
    if (child.distance[2] == 2)
        std::memcpy(merged.distance, parent.distance, kDistanceBlockSize);
    else
        buildDistance(merged.distance, child.distance);
    if (child.angle[2] == 2)
        std::memcpy(merged.angle, parent.angle, kAngleBlockSize);
    else
        buildAngle(merged.angle, child.angle);
    std::memcpy(merged.depthColourShift, child.depthColourShift, sizeof merged.depthColourShift);
    merged.depthShiftStart = child.depthShiftStart;
    merged.depthShiftRange = child.depthShiftRange;
    merged.copiedWord = child.copiedWord;
    out = merged;
}

// Shows the distance fade as four spheres around the leaf, red, yellow, green and blue from near
// start to far end, and the angle fade as two lines at its start and end.
void debugDraw(const ColorLeafExWork& w, const Matrix44& leaf, FadeCanvas& canvas) {
    const Vector at = leaf.row[3];
    if (distanceKind(w) != 0) {
        static const float kColours[4][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        const float a = w.coefficients[0], b = w.coefficients[1], c = w.coefficients[2], d = w.coefficients[3];
        // Recovers the distances from the coefficients. For a = 0.5, b = -0.5, c = -0.5, d = 50
        // the near start is 1 and its length 2, the far end 100 and its length 2, so the radii are
        // 1, 3, 98 and 100. A zero slope gives 0 instead of a division by zero.
        const float nearStart = a != 0.0f ? -b / a : 0.0f;
        const float farEnd = c != 0.0f ? -d / c : 0.0f;
        const float nearLength = a != 0.0f ? 1.0f / a : 0.0f;
        const float farLength = c != 0.0f ? -1.0f / c : 0.0f;
        const float radii[4] = {nearStart, nearStart + nearLength, farEnd - farLength, farEnd};
        for (int i = 0; i < 4; ++i) canvas.sphere(at, radii[i], kColours[i]);
    }
    if (angleKind(w) != 0) {
        static const float kLine[4] = {1, 1, 1, 1};
        const float angles[2] = {blockFloat(w.angle, 4), blockFloat(w.angle, 4) + blockFloat(w.angle, 8)};
        for (float degrees : angles) {
            const float r = degrees * kPi / 180.0f;
            // In the leaf's X-Z plane, from its Z axis.
            const float sx = std::sin(r) * 2.5f, cz = std::cos(r) * 2.5f;
            const Vector to(at.x + leaf.row[0].x * sx + leaf.row[2].x * cz, at.y + leaf.row[0].y * sx + leaf.row[2].y * cz,
                            at.z + leaf.row[0].z * sx + leaf.row[2].z * cz, 1.0f);
            canvas.line(at, to, kLine);
        }
    }
}

// The colour step follows construction at once, so the result is valid before the first second
// pass.
bool leafConstructSlot(void* work, const void* record) {
    auto& w = *static_cast<ColorLeafExWork*>(work);
    leafConstruct(w, static_cast<const std::uint8_t*>(record));
    computeColour(w, engineFrame(w, work), fogOrSay());
    return true;
}

void calcAfterSlot(void* work) {
    auto& w = *static_cast<ColorLeafExWork*>(work);
    computeColour(w, engineFrame(w, work), fogOrSay());
}

// Registered in describe as the debugDraw handler: it only draws and changes nothing in the work.
void cullingUpdateSlot(void* work) {
    const auto& w = *static_cast<const ColorLeafExWork*>(work);
    EngineCanvas canvas;
    debugDraw(w, w.matrix ? *w.matrix : identity(), canvas);
}

// {code, first pointer, second pointer}: the pointers sit in words[0] and words[1].
void rootOnceSlot(void* work, K::Control::ControlCommand* command) {
    if (!command) return;
    auto& w = *static_cast<ColorLeafExWork*>(work);
    switch (command->command) {
    case 0:
        // A null pointer keeps the old multiplier. Otherwise the colour is computed again at once,
        // while a write through the pointer of command 1 shows only at the next step.
        if (const auto* v = reinterpret_cast<const Vector*>(command->words[0])) {
            w.multiplier = *v;
            computeColour(w, engineFrame(w, work), fogOrSay());
        }
        break;
    case 1: command->words[0] = reinterpret_cast<std::uintptr_t>(&w.multiplier); break;
    case 4: command->words[0] = reinterpret_cast<std::uintptr_t>(&w.result); break;
    case 5:
        command->words[0] = reinterpret_cast<std::uintptr_t>(w.fog + 16);
        command->words[1] = reinterpret_cast<std::uintptr_t>(w.fog + 32);
        break;
    default: break;
    }
}

void debugPrintSlot(void* work, Io::Printer* printer) {
    if (!printer) return;
    const auto& w = *static_cast<const ColorLeafExWork*>(work);
    // Keeps the low 32 bits of the address, to fit the %x format.
    const auto address = [](const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); };
    printer->Print(kReportInfo, "color(x%08x) %f, %f, %f, %f", address(&w.result), double(w.result.x),
                   double(w.result.y), double(w.result.z), double(w.result.w));
    printer->Print(kReportInfo, "FogKind %d(0:off,1:parent,2:original,3:DrawEnv)", w.fog[2]);
    printer->Print(kReportInfo, "FogParam(x%08x) %f, %f, %f", address(w.fog + 16), double(blockFloat(w.fog, 16)),
                   double(blockFloat(w.fog, 20)), double(blockFloat(w.fog, 24)));
    printer->Print(kReportInfo, "FogColor(x%08x) %f, %f, %f, %f", address(w.fog + 32), double(blockFloat(w.fog, 32)),
                   double(blockFloat(w.fog, 36)), double(blockFloat(w.fog, 40)), double(blockFloat(w.fog, 44)));
    // These are the four fade coefficients, not the distances from the record.
    printer->Print(kReportInfo, "Distance Fade(%d) %f, %f, %f, %f", distanceKind(w), double(w.coefficients[0]),
                   double(w.coefficients[1]), double(w.coefficients[2]), double(w.coefficients[3]));
}

// The caller must provide 192 writable bytes at cursor. The 188-byte record is written into a
// zeroed buffer, so the last 4 bytes are 0. Only the size is reported; cursor itself is not moved.
bool leafHookSlot(K::Control::LeafMergeContext* context, const char*, const void* parentValue, const char*,
                  const void* ownValue) {
    if (!context || !context->cursor) return false;
    const LeafRecord parent = readRecord(static_cast<const std::uint8_t*>(parentValue));
    const LeafRecord child = readRecord(static_cast<const std::uint8_t*>(ownValue));
    LeafRecord out;
    mergeRecords(out, parent, child);
    std::uint8_t bytes[kMergeSize] = {};
    writeRecord(out, bytes);
    std::memcpy(context->cursor, bytes, kMergeSize);
    context->size = kMergeSize;
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(ColorLeafExWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(ColorLeafExWork, alpha);
    module.parameterCount = 0;
    // The two links are read as a table starting at alpha, so alpha and matrix must stay next to
    // each other and in this order in the work.
    module.staticLinkOffset = offsetof(ColorLeafExWork, alpha);
    module.staticLinkCount = 2;
    module.expressionLinkOffset = sizeof(ColorLeafExWork);
    module.expressionLinkCount = 0;
    // The record must lie within the effect data; merging may take the leaf's 256 bytes.
    module.leafParameterSize = kRecordSize;
    module.leafParameterAlignment = 16;
    module.eventMask = 0;
    setControlSignature(module, 2, 0, 0);
    module.handlers.debugDraw = cullingUpdateSlot;
    module.handlers.leafConstruct = leafConstructSlot;
    module.handlers.byKax = rootOnceSlot;
    module.handlers.secondPass = calcAfterSlot;
    module.handlers.debugPrint = debugPrintSlot;
    module.leafMerge = leafHookSlot;
    // Must not be less than the 192 bytes leafHookSlot writes.
    module.leafMergeSize = 256;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBALeafEx
