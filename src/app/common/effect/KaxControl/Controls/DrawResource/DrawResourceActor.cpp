/*
 * Picks which of an actor's meshes are drawn again, with which material binding and at what
 * matrix. constructionCheck tells beforehand whether enough bindings resolve; drawActorMeshes then
 * resolves them afresh, matches names through nameMatches and hands each hit to the MeshDrawer
 * with the product from meshMatrix. The bound, visibility, debug line and material value functions
 * stand apart from that path. Nothing is kept between calls: the caller owns the arrays and
 * carries the shown bit.
 */
#include "DrawResourceActor.h"

#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::DrawResource {

namespace {

Matrix44 mul(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

bool reportUnresolved(BindingResolver& resolver, const void* binding, const void* work) {
    if (binding && resolver.resolves(binding)) return true;
    VIREO_CONTROL_REPORT(work, kReportInfo, "can't get resource!");
    return false;
}

// Every entry is tried, each failure reported; false when any failed.
bool allResolve(const ListEntry* list, std::int32_t count, BindingResolver& resolver, const void* work) {
    bool ok = true;
    // The call stands left of && so that it still runs, and reports, after an earlier failure. A
    // null or empty list answers true.
    for (std::int32_t i = 0; list && i < count; ++i) ok = reportUnresolved(resolver, list[i].binding, work) && ok;
    return ok;
}

std::int32_t drawWithList(const NodeView& node, const ListEntry* list, std::int32_t count, const void* fallback,
                          const ActorBinding& binding, const Matrix44& base, BindingResolver& resolver,
                          MeshDrawer& drawer) {
    std::int32_t drawn = 0;
    for (std::int32_t m = 0; m < node.meshCount; ++m) {
        const MeshView& mesh = node.meshes[m];
        const Matrix44 matrix = meshMatrix(base, node, mesh, binding.flags);
        // The walk goes on after a match: a mesh whose name fits two entries is drawn twice, once
        // for each, and adds 2 to the result.
        for (std::int32_t e = 0; list && e < count; ++e) {
            const ListEntry& entry = list[e];
            if (!nameMatches(mesh.materialName, entry.patterns, entry.patternCount, entry.filterFlags)) continue;
            // A matching entry that does not resolve takes the fallback; without one it draws
            // nothing and the next entry is tried.
            const void* use = entry.binding && resolver.resolves(entry.binding) ? entry.binding : fallback;
            if (!use) continue;
            drawer.drawMesh(node, m, use, matrix);
            ++drawn;
        }
    }
    return drawn;
}

}  // namespace

bool nameMatches(const char* name, const NamePattern* patterns, std::int32_t count, std::uint8_t filterFlags) {
    bool match = false;
    const char* n = name ? name : "";
    for (std::int32_t i = 0; patterns && i < count && !match; ++i) {
        const char* text = patterns[i].text ? patterns[i].text : "";
        match = (patterns[i].flags & 1) ? std::strcmp(n, text) == 0 : std::strstr(n, text) != nullptr;
    }
    // Inversion comes after the walk, so an inverted entry with no patterns accepts every name,
    // and one with several accepts only names that fit none of them.
    return (filterFlags & kFilterInvert) ? !match : match;
}

bool constructionCheck(const ActorBinding& binding, BindingResolver& resolver, const void* work) {
    switch (binding.mode) {
    case 1: return reportUnresolved(resolver, binding.primary, work);
    case 2:
        // A working primary is enough, since drawWithList falls back to it. Without one every list
        // entry has to resolve; an empty list passes.
        if (reportUnresolved(resolver, binding.primary, work)) return true;
        if (allResolve(binding.list, binding.count, resolver, work)) return true;
        VIREO_CONTROL_REPORT(work, kReportInfo, "can't get material resource!");
        return false;
    case 3:
        for (std::int32_t i = 0; binding.filters && i < binding.count; ++i) {
            // The primary is tried again for each filter: when it resolves, that filter's list
            // goes unchecked; when it fails, the failure is reported once per filter visited. With
            // no filters the answer is true.
            if (reportUnresolved(resolver, binding.primary, work)) continue;
            if (!allResolve(binding.filters[i].list, binding.filters[i].count, resolver, work)) return false;
        }
        return true;
    default: return false;
    }
}

bool applyModelVisible(float value, bool shown, ModelSwitch* actor) {
    // Truncation goes toward zero, so 0.9 and -0.9 both hide the model. The answer follows the
    // value even without an actor.
    const bool visible = static_cast<std::int32_t>(value) != 0;
    if (actor && visible != shown) actor->showModel(visible);
    return visible;
}

Matrix44 meshMatrix(const Matrix44& base, const NodeView& node, const MeshView& mesh, std::uint8_t flags) {
    Matrix44 m = base;
    if (flags & kBindCentreMeshes) {
        Matrix44 centre;
        Matrix44::makeTranslation(centre, Vector((mesh.boxMinimum.x + mesh.boxMaximum.x) * 0.5f,
                                                 (mesh.boxMinimum.y + mesh.boxMaximum.y) * 0.5f,
                                                 (mesh.boxMinimum.z + mesh.boxMaximum.z) * 0.5f, 1));
        m = mul(m, centre);
    }
    if (mesh.pose) m = mul(m, *mesh.pose);
    return mul(m, node.world);
}

std::int32_t drawActorMeshes(const ActorBinding& binding, const NodeView* nodes, std::int32_t nodeCount,
                             std::uint32_t styleMask, const Matrix44& base, BindingResolver& resolver,
                             MeshDrawer& drawer) {
    // Resolved once for the whole draw. Mode 1 has nothing else to draw with and stops; modes 2
    // and 3 go on, because their own entries may still resolve.
    const void* primary = binding.primary && resolver.resolves(binding.primary) ? binding.primary : nullptr;
    if (binding.mode == 1 && !primary) return 0;
    std::int32_t drawn = 0;
    for (std::int32_t n = 0; nodes && n < nodeCount; ++n) {
        const NodeView& node = nodes[n];
        // The group picks one bit of the mask: group 5 tests 0x20. The & 31 keeps the shift below
        // the word's 32 bits.
        if ((binding.flags & kBindStyleMask) && !(styleMask & (1u << (node.meshGroup & 31)))) continue;
        switch (binding.mode) {
        case 1:
            for (std::int32_t m = 0; m < node.meshCount; ++m) {
                drawer.drawMesh(node, m, primary, meshMatrix(base, node, node.meshes[m], binding.flags));
                ++drawn;
            }
            break;
        case 2: drawn += drawWithList(node, binding.list, binding.count, primary, binding, base, resolver, drawer); break;
        case 3:
            // A node that passes several filters is drawn with the list of each.
            for (std::int32_t f = 0; binding.filters && f < binding.count; ++f) {
                const NodeFilter& filter = binding.filters[f];
                if (!nameMatches(node.name, filter.filter.patterns, filter.filter.patternCount, filter.filter.filterFlags))
                    continue;
                drawn += drawWithList(node, filter.list, filter.count, primary, binding, base, resolver, drawer);
            }
            break;
        default: return drawn;
        }
    }
    return drawn;
}

ControlBounds actorBounds(const ControlBounds* box, const Matrix44* world) {
    if (!box || !world) {
        ControlBounds everywhere;
        Matrix44 identity;
        boundEverywhere(identity, everywhere.minimum, everywhere.maximum);
        return everywhere;
    }
    ControlBounds out;
    initBounds(out);
    // The bits of corner choose minimum or maximum per axis: 5 is binary 101, so maximum x,
    // minimum y, maximum z. A rotation can make any corner the outermost, so all eight are
    // transformed.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector p((corner & 1) ? box->maximum.x : box->minimum.x, (corner & 2) ? box->maximum.y : box->minimum.y,
                       (corner & 4) ? box->maximum.z : box->minimum.z, 1);
        Vector q;
        world->transformPoint(q, p);
        out.minimum = Vector(std::min(out.minimum.x, q.x), std::min(out.minimum.y, q.y), std::min(out.minimum.z, q.z), 1);
        out.maximum = Vector(std::max(out.maximum.x, q.x), std::max(out.maximum.y, q.y), std::max(out.maximum.z, q.z), 1);
    }
    return out;
}

std::size_t nodeDebugLine(std::int32_t index, const NodeView& node, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return 0;
    char list[512] = {};
    std::size_t used = 0;
    for (std::int32_t m = 0; node.meshes && m < node.meshCount; ++m) {
        const char* name = node.meshes[m].materialName ? node.meshes[m].materialName : "";
        const int n = std::snprintf(list + used, sizeof list - used, ", %s", name);
        if (n < 0) break;
        // snprintf answers the length it wanted, not what fitted, so used is held at 511;
        // otherwise the next write could start past the end of list.
        used = std::min(sizeof list - 1, used + static_cast<std::size_t>(n));
        if (used >= sizeof list - 1) break;
    }
    const int n = std::snprintf(out, capacity, "Node Name (%d) : %s, Material Name : %s", index,
                                node.name ? node.name : "", list);
    return n < 0 ? 0 : std::min(capacity - 1, static_cast<std::size_t>(n));
}

std::int32_t materialValue(std::uint32_t id, const std::uint8_t* record, float* out, const ValueSource& source) {
    const auto value = [&](std::size_t offset) -> const float* {
        return source.value ? source.value(record, offset, source.user) : nullptr;
    };
    switch (id) {
    case 10: {
        const float edge = std::max({source.boxMaximum.x - source.boxMinimum.x, source.boxMaximum.y - source.boxMinimum.y,
                                     source.boxMaximum.z - source.boxMinimum.z});
        // Only a longest edge above 10 gets a matrix: 40 gives k 4, 250 is held at 10, and 10
        // gives 1, which answers 0 and leaves out untouched.
        const float k = std::min(edge / 10.0f, 10.0f);
        if (!(k > 1.0f) || !record) return 0;
        const float pivot[2] = {readF32(record + 16), readF32(record + 20)};
        const float* t = value(24);
        const float* a = value(28);
        const float* s = value(32);
        const float translation[2] = {t ? t[0] : 0.0f, t ? t[1] : 0.0f};
        const float scale[2] = {(s ? s[0] : 1.0f) * k, (s ? s[1] : 1.0f) * k};
        Matrix44 m;
        textureMatrix(m, pivot, translation, a ? a[0] : 0.0f, scale);
        std::memcpy(out, &m, sizeof(float) * 16);
        return 1;
    }
    case 17:
        // Offset 24 has two readings: the limit when the actor's colour is used, the third colour
        // component otherwise. A null record gives 0, 0, 0, 1.
        if (record && (record[28] & 1) && source.actorHasColour) {
            const Vector& c = source.actorColour;
            const float limit = readF32(record + 24);
            out[0] = c.x * 2.0f;
            out[1] = c.y * 2.0f;
            out[2] = c.z * 2.0f;
            out[3] = limit != 0.0f ? std::min(c.y, limit) : 1.0f;
        } else {
            for (int i = 0; i < 3; ++i) out[i] = record ? readF32(record + 16 + 4 * i) : 0.0f;
            out[3] = 1.0f;
        }
        return 1;
    case 26: {
        const float v = source.materialRecord && source.materialRecord[15] ? 1.0f : 0.0f;
        out[0] = out[1] = out[2] = out[3] = v;
        return 1;
    }
    case 27: {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        if (source.materialRecord) {
            // Byte 14 selects one output: 1 gives 0, 1, 0, 0 and 3 gives 0, 0, 0, 1. Values above
            // 3 clear all four; with no record the fourth stays 1.
            const std::uint8_t n = source.materialRecord[14];
            out[3] = n == 3 ? 1.0f : 0.0f;
            if (n < 3) out[n] = 1.0f;
        }
        return 1;
    }
    case 28: {
        // The word itself, as the shader reads it.
        const std::uint32_t word = source.extraData ? source.extraData[0] : 0u;
        // Copying bytes keeps the bit pattern, where an assignment would turn 1 into 1.0f. Only
        // out[0] is written.
        std::memcpy(out, &word, sizeof word);
        return 1;
    }
    default: return 0;
    }
}

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
