#include "Thunder.h"

#include "../Utility.h"

#include <algorithm>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::Thunder {

namespace {

float readFloat(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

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

bool sortListIndices(const void* work, const std::uint8_t* entries, std::uint32_t size, std::int32_t count,
                     std::uint32_t stride, std::uint32_t keyOffset, const char* tooMany, std::int32_t* out) {
    if (count <= 0) return true;
    // The count comes from effect data: an overlong list fails construction, it does not stop.
    if (count > kMaxListItems) {
        VIREO_CONTROL_REPORT(work, kReportNotice, tooMany);
        return false;
    }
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
        const Vector p = transformPoint(block.targets[i].world, unit);
        out.minimum = Vector(std::min(out.minimum.x, p.x), std::min(out.minimum.y, p.y), std::min(out.minimum.z, p.z), 1);
        out.maximum = Vector(std::max(out.maximum.x, p.x), std::max(out.maximum.y, p.y), std::max(out.maximum.z, p.z), 1);
    }
    return true;
}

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
        targets[i].fixed = points[i].fixed == 1 ? 1 : 0;
    }
}

void calcNormalTargets(const NormalPoint* points, std::int32_t count, ThunderTarget* targets, EffectRandom& random) {
    for (std::int32_t i = 0; i < count; ++i) {
        const NormalPoint& p = points[i];
        float v[3] = {p.position[0], p.position[1], p.position[2]};
        if (p.flags & 1) {
            for (int k = 0; k < 3; ++k) {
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
        Vector p = targets[i].local;
        if (!(withOrigin && i == 0)) {
            p.x += randomSigned(random) * jitter[0];
            p.y += randomSigned(random) * jitter[1];
            p.z += randomSigned(random) * jitter[2];
        }
        targets[i].world = transformPoint(p, local);
    }
}

void calcCasterTargets(ThunderTarget targets[2], const Matrix44* caster, const Matrix44* target) {
    targets[0].world = caster ? caster->row[3] : Vector(0, 0, 0, 1);
    targets[1].world = target ? target->row[3] : Vector(0, 0, 0, 1);
}

}  // namespace vireo::effect::KaxControl::Controls::Thunder
