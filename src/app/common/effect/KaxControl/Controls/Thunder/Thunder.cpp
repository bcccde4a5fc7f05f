/*
 * Supplies a bolt's limit checks, list sorting and bounds, and runs the controls that publish its
 * target points. A target control allocates its array in construct, rewrites the world positions
 * in place in calc and frees the array in destruct. The output block's count and pointer are what
 * the slots share: count stays 0 until the array is ready, and calc compares it before writing.
 * The plain functions work on arrays handed to them, while the slots add the engine's memory,
 * effect data and links.
 */
#include "Thunder.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::Thunder {

namespace {

// Copied bytewise because effect data need not be aligned for a float.
float readFloat(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Row-vector convention: row 3 is the translation. The point's own w is ignored and the result's
// is 1.
Vector transformPoint(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z, 1.0f);
}

}  // namespace

bool checkJoints(const void* work, std::int32_t joints) {
    if (joints <= kMaxJoints) return true;
    VIREO_CONTROL_REPORT(work, kReportNotice, "Thunder:Joint Number Max Over!! (Max:256)");
    return false;
}

// Only the index array is reordered; the entries stay as they are. Keys 0.5, 0, 0.5 give 1, 0, 2,
// since the stable sort keeps equal keys in their original order. An empty list succeeds and
// leaves out untouched; otherwise out must have room for count indices.
bool sortListIndices(const void* work, const std::uint8_t* entries, std::uint32_t size, std::int32_t count,
                     std::uint32_t stride, std::uint32_t keyOffset, const char* tooMany, std::int32_t* out) {
    if (count <= 0) return true;
    // The count comes from effect data: an overlong list fails construction, it does not stop.
    if (count > kMaxListItems) {
        VIREO_CONTROL_REPORT(work, kReportNotice, tooMany);
        return false;
    }
    // The product is taken in 64 bits so that a large stride cannot wrap and pass the size check.
    if (!entries || keyOffset + 4 > stride || static_cast<std::uint64_t>(count) * stride > size) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "Thunder: list does not fit the effect data");
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) out[i] = i;
    std::stable_sort(out, out + count, [&](std::int32_t a, std::int32_t b) {
        return readFloat(entries + a * stride + keyOffset) < readFloat(entries + b * stride + keyOffset);
    });
    return true;
}

std::int32_t ribbonKind(std::uint8_t textureFlags, std::uint8_t subStyle) {
    if (!(textureFlags & (1u << 5))) return 2;
    return subStyle == 0 ? 3 : 4;
}

bool targetBounds(const TargetBlock& block, const Matrix44& unit, ControlBounds& out) {
    if (block.count <= 0 || !block.targets) return false;
    initBounds(out);
    for (std::int32_t i = 0; i < block.count; ++i) {
        // Each point is transformed before it is compared, so the box fits the transformed points
        // rather than enclosing a rotated box.
        const Vector p = transformPoint(block.targets[i].world, unit);
        out.minimum = Vector(std::min(out.minimum.x, p.x), std::min(out.minimum.y, p.y), std::min(out.minimum.z, p.z), 1);
        out.maximum = Vector(std::max(out.maximum.x, p.x), std::max(out.maximum.y, p.y), std::max(out.maximum.z, p.z), 1);
    }
    return true;
}

// Fields are decoded one by one because the 32-byte entry is laid out differently from
// NormalPoint: position at 0, the three bytes at 12 to 14, range at 16. Bytes 15 and 28 to 31 are
// not read.
bool readNormalPoints(const std::uint8_t* bytes, std::uint32_t size, std::int32_t count, NormalPoint* out) {
    if (count < 0 || (count > 0 && !bytes) || static_cast<std::uint64_t>(count) * kNormalPointSize > size)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes + i * kNormalPointSize;
        for (int k = 0; k < 3; ++k) {
            out[i].position[k] = readFloat(at + 4 * k);
            out[i].range[k] = readFloat(at + 16 + 4 * k);
        }
        out[i].fixed = at[12];
        out[i].randomKind = at[13];
        out[i].flags = at[14];
    }
    return true;
}

void setupNormalTargets(const NormalPoint* points, std::int32_t count, ThunderTarget* targets) {
    for (std::int32_t i = 0; i < count; ++i) {
        targets[i] = ThunderTarget{};
        // Only the value 1 marks a point as fixed; any other byte becomes 0.
        targets[i].fixed = points[i].fixed == 1 ? 1 : 0;
    }
}

void calcNormalTargets(const NormalPoint* points, std::int32_t count, ThunderTarget* targets, EffectRandom& random) {
    for (std::int32_t i = 0; i < count; ++i) {
        const NormalPoint& p = points[i];
        // Starting from the stored position each time keeps the random offsets from adding up over
        // frames.
        float v[3] = {p.position[0], p.position[1], p.position[2]};
        if (p.flags & 1) {
            for (int k = 0; k < 3; ++k) {
                // Each axis draws its own number. Kind 2 shifts the unit draw down by one, and
                // kinds other than 1 and 2 take the signed draw.
                const float r = p.randomKind == 1   ? randomUnit(random)
                                : p.randomKind == 2 ? randomUnit(random) - 1.0f
                                                    : randomSigned(random);
                v[k] += p.range[k] * r;
            }
        }
        targets[i].world = Vector(v[0], v[1], v[2], targets[i].world.w);
    }
}

bool vertexTargetCount(const void* work, std::int32_t vertices, bool withOrigin, std::int32_t& count) {
    count = 0;
    // The limit applies before the origin is added, so 128 vertices with the origin give 129
    // targets. A refusal leaves count at 0, and a negative vertex number counts as none.
    if (vertices > kMaxVertexTargets) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "Target VertexNum Max Over !! (ThunderTargetVertexList::Constract)");
        return false;
    }
    count = std::max(vertices, 0) + (withOrigin ? 1 : 0);
    return true;
}

void calcVertexTargets(ThunderTarget* targets, std::int32_t count, bool withOrigin, const Matrix44& local,
                       const float jitter[3], EffectRandom& random) {
    for (std::int32_t i = 0; i < count; ++i) {
        // Jitter goes onto a copy, so local stays exact from frame to frame. It is added before
        // the transform, which therefore rotates and scales it as well.
        Vector p = targets[i].local;
        if (!(withOrigin && i == 0)) {
            p.x += randomSigned(random) * jitter[0];
            p.y += randomSigned(random) * jitter[1];
            p.z += randomSigned(random) * jitter[2];
        }
        targets[i].world = transformPoint(p, local);
    }
}

// A missing matrix puts its target at the origin instead of keeping the previous position.
void calcCasterTargets(ThunderTarget targets[2], const Matrix44* caster, const Matrix44* target) {
    targets[0].world = caster ? caster->row[3] : Vector(0, 0, 0, 1);
    targets[1].world = target ? target->row[3] : Vector(0, 0, 0, 1);
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;

// One generator per thread needs no lock. Every thread starts from the same seed, and the controls
// calculated on one thread draw from a single sequence.
EffectRandom& threadRandom() {
    thread_local EffectRandom random(0x7a1d3e55u);
    return random;
}

// The point table the block names, checked against the effect data; null when it does not fit.
const std::uint8_t* normalTable(const void* work, std::int32_t& count) {
    count = 0;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kNormalTargetParameterSize) return nullptr;
    const std::int32_t n = D::ReadS32(block + 4);
    // Widened before multiplying: 134217728 points would need exactly 2^32 bytes, which the 32-bit
    // size passed below could not hold.
    const std::uint64_t bytes = n > 0 ? std::uint64_t(n) * kNormalPointSize : 0;
    if (n < 0 || bytes > 0xFFFFFFFFu) return nullptr;
    static const std::uint8_t kNone = 0;
    // An empty table answers a non-null placeholder, so callers can tell it from a table that does
    // not fit. With count 0 the placeholder must not be read as a point.
    const std::uint8_t* table = n == 0 ? &kNone : controlDataAt(work, D::ReadU32(block), std::uint32_t(bytes));
    if (table) count = n;
    return table;
}

bool allocateTargets(void* work, std::int32_t count) {
    auto* w = static_cast<TargetWork*>(work);
    // The old pointer is dropped without being freed, so this is for construction only. A count of
    // 0 succeeds with a null array.
    w->output = TargetBlock{};
    if (count == 0) return true;
    auto* node = S::GetControlNode_Static(work);
    void* memory = node ? node->ControlsMalloc(std::size_t(count) * sizeof(ThunderTarget), alignof(ThunderTarget),
                                               "effect.control.thunder.targets", __FILE__, __LINE__)
                        : nullptr;
    if (!memory) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    w->output.targets = static_cast<ThunderTarget*>(memory);
    for (std::int32_t i = 0; i < count; ++i) new (&w->output.targets[i]) ThunderTarget{};
    // Set last, once every element has been constructed, so a failed allocation leaves an empty
    // block.
    w->output.count = count;
    return true;
}

// Fills what the target controls have in common; the caller adds its construct and calc. Links
// land in TargetWork::links, which has room for two.
void describeTarget(ControlModule& module, std::uint32_t links, std::uint16_t parameterSize) {
    module.workSize = sizeof(TargetWork);
    module.parameterTableOffset = offsetof(TargetWork, links);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(TargetWork, links);
    module.staticLinkCount = links;
    module.expressionLinkOffset = sizeof(TargetWork);
    module.expressionLinkCount = 0;
    module.flags = 0x13;
    setControlSignature(module, std::uint8_t(links), 0, parameterSize);
    module.handlers.destruct = destructTargetSlot;
}

}  // namespace

bool constructNormalSlot(void* work) {
    auto* w = static_cast<TargetWork*>(work);
    // Cleared before the table check, so a refusal leaves no stray pointer for destructTargetSlot
    // to free.
    w->output = TargetBlock{};
    std::int32_t count = 0;
    const std::uint8_t* table = normalTable(work, count);
    if (!table) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    if (!allocateTargets(work, count)) return false;
    // Decoding a point at a time needs no temporary array for the whole table.
    for (std::int32_t i = 0; i < count; ++i) {
        NormalPoint point;
        readNormalPoints(table + std::size_t(i) * kNormalPointSize, kNormalPointSize, 1, &point);
        setupNormalTargets(&point, 1, &w->output.targets[i]);
    }
    return true;
}

bool calcNormalSlot(void* work, std::int32_t) {
    auto* w = static_cast<TargetWork*>(work);
    std::int32_t count = 0;
    const std::uint8_t* table = normalTable(work, count);
    // The table is read again each frame, since the effect data may have moved.
    if (!table || count != w->output.count) return true;
    for (std::int32_t i = 0; i < count; ++i) {
        NormalPoint point;
        readNormalPoints(table + std::size_t(i) * kNormalPointSize, kNormalPointSize, 1, &point);
        calcNormalTargets(&point, 1, &w->output.targets[i], threadRandom());
    }
    return true;
}

bool constructCasterSlot(void* work) { return allocateTargets(work, 2); }

bool calcCasterSlot(void* work, std::int32_t) {
    auto* w = static_cast<TargetWork*>(work);
    // Guards the two fixed writes below when the array was never made.
    if (w->output.count != 2) return true;
    calcCasterTargets(w->output.targets, static_cast<const Matrix44*>(w->links[0]),
                      static_cast<const Matrix44*>(w->links[1]));
    return true;
}

void destructTargetSlot(void* work) {
    auto* w = static_cast<TargetWork*>(work);
    if (w->output.targets)
        if (auto* node = S::GetControlNode_Static(work)) node->ControlsFree(w->output.targets);
    // Resetting the block makes a repeated destruct harmless, as the pointer is then null.
    w->output = TargetBlock{};
}

void describeNormal(ControlModule& module) {
    describeTarget(module, 0, kNormalTargetParameterSize);
    module.handlers.construct = constructNormalSlot;
    module.handlers.calc = calcNormalSlot;
}

// The two links are the caster's matrix and then the target's, the order in which calcCasterSlot
// reads them; there is no parameter block.
void describeCaster(ControlModule& module) {
    describeTarget(module, 2, 0);
    module.handlers.construct = constructCasterSlot;
    module.handlers.calc = calcCasterSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Thunder
