#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#define KIVA_CAST_LANES 1
#endif

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;

namespace {

template <typename T>
T Read(const unsigned char* base, std::size_t offset) {
    T v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

// The checked binary of a mesh shape as it reads now, or null.
const unsigned char* MeshBinaryOf(const ShapeData& s) {
    if (s.kind != kTriangleMesh || !s.meshData || !s.holder) return nullptr;
    return s.holder->Mapped();
}

// The winding the layout's builders give outward faces: clockwise seen from outside.
Vector FaceNormal(const Vector t[3]) {
    const Vector n = Cross(Sub(t[2], t[0]), Sub(t[1], t[0]));
    const float l2 = Length2(n);
    return l2 > 0.0f ? Mul(n, 1.0f / std::sqrt(l2)) : Vector(0, 0, 0, 0);
}

// A mesh shape's space: its pose (rigid) and, when flagged, its scale.
struct MeshFrame {
    const Matrix44& m;
    Vector scale;
    bool scaled;
    bool mirrored;

    MeshFrame(const ShapeData& s, const ShapePose& pose)
        : m(pose.matrix), scale(1, 1, 1, 1), scaled(s.nonUnitScale != 0), mirrored(false) {
        if (scaled) {
            scale = s.scale;
            mirrored = ((scale.x < 0) + (scale.y < 0) + (scale.z < 0)) % 2 == 1;
        }
    }
    Vector ToMesh(const Vector& p) const {
        const Vector l = ToLocal(m, p);
        return scaled ? Vector(l.x / scale.x, l.y / scale.y, l.z / scale.z, 1.0f) : l;
    }
    Vector DirToMesh(const Vector& d) const {
        const Vector l = DirToLocal(m, d);
        return scaled ? Vector(l.x / scale.x, l.y / scale.y, l.z / scale.z, 0.0f) : l;
    }
    Vector ToWorld(const Vector& p) const {
        return FromLocal(m, scaled ? Vector(p.x * scale.x, p.y * scale.y, p.z * scale.z, 1.0f) : p);
    }
    // A mesh-space normal into world space (the inverse transpose of the scale), unit.
    Vector NormalToWorld(const Vector& n) const {
        const Vector w = DirFromLocal(m, scaled ? Vector(n.x / scale.x, n.y / scale.y, n.z / scale.z, 0.0f) : n);
        const float l2 = Length2(w);
        return l2 > 0.0f ? Mul(w, 1.0f / std::sqrt(l2)) : w;
    }
    // Corners in world space, mirror-aware so the winding stays outward.
    void WorldTriangle(const Vector in[3], Vector out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = ToWorld(in[k]);
        if (mirrored) std::swap(out[0], out[2]);
    }
    // The box of a world box's eight corners in mesh space.
    void BoxToMesh(const Vector& lo, const Vector& hi, Vector& outLo, Vector& outHi) const {
        outLo = Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f);
        outHi = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
        for (int c = 0; c < 8; ++c) {
            const Vector p = ToMesh(Vector((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1.0f));
            for (int a = 0; a < 3; ++a) {
                outLo[a] = std::min(outLo[a], p[a]);
                outHi[a] = std::max(outHi[a], p[a]);
            }
        }
    }
};

void Grow(Vector& lo, Vector& hi, float factor) {
    for (int a = 0; a < 3; ++a) {
        const float c = 0.5f * (lo[a] + hi[a]), h = 0.5f * (hi[a] - lo[a]) * factor;
        lo[a] = c - h;
        hi[a] = c + h;
    }
}

bool BoxesTouch(const Vector& alo, const Vector& ahi, const Vector& blo, const Vector& bhi) {
    return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z && ahi.z >= blo.z;
}

bool TriangleTouchesBox(const Vector t[3], const Vector& lo, const Vector& hi) {
    Vector tlo = t[0], thi = t[0];
    for (int k = 1; k < 3; ++k)
        for (int a = 0; a < 3; ++a) {
            tlo[a] = std::min(tlo[a], t[k][a]);
            thi[a] = std::max(thi[a], t[k][a]);
        }
    return BoxesTouch(tlo, thi, lo, hi);
}

bool MeshPasses(const unsigned char* binary, const AttributeFilter* filter) {
    return !filter || MeshSummaryPasses(*filter, Read<std::uint16_t>(binary, 104), Read<std::uint16_t>(binary, 106));
}

// Every triangle of the trees whose leaves meet the box (mesh space); visit answers false to
// stop. With treeFilter, trees whose summaries the filter rejects are skipped.
template <class Visit>
void WalkMesh(const unsigned char* binary, const Vector& lo, const Vector& hi, const AttributeFilter* treeFilter,
              Visit visit) {
    GridWalk grid;
    BeginGridWalk(grid, binary, lo, hi);
    ReportGridVersion(binary);
    while (const unsigned char* collection = NextGridCollection(grid)) {
        const std::uint32_t trees = TreeCount(collection);
        for (std::uint32_t t = 0; t < trees; ++t) {
            ReportCollectionVersion(collection);
            if (treeFilter) {
                const unsigned char* tree = GetTree(collection, t);
                if (!MeshSummaryPasses(*treeFilter, Read<std::uint16_t>(tree, 64), Read<std::uint16_t>(tree, 66)))
                    continue;
            }
            TreeWalkCursor cursor;
            if (!BeginTreeWalk(cursor, collection, t, lo, hi)) continue;
            std::uint16_t triangle;
            while (NextTreeTriangle(cursor, triangle))
                if (!visit(triangle)) return;
        }
    }
}

// The casts' walk: as WalkMesh, but a grid cell, tree or node is entered only when the ray
// o + t d (mesh space, 0 <= t <= reach()) passes its box grown by grow per axis. No triangle
// the cast can meet is left out (node boxes are widened by one quantisation step), and far
// fewer are tested.

// std::max and std::min of two floats, the same answer (NaN and signed zeros included), as
// one instruction: the compiler turns the walks' ones into branches that the rays mispredict.
inline float MaxOf(float a, float b) {
#if defined(KIVA_CAST_LANES)
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(b), _mm_set_ss(a)));
#else
    return std::max(a, b);
#endif
}
inline float MinOf(float a, float b) {
#if defined(KIVA_CAST_LANES)
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(b), _mm_set_ss(a)));
#else
    return std::min(a, b);
#endif
}

// One axis of a box test against the ray, for a fixed slab [bmin - grow, bmax + grow]: the
// interval of t inside it, or, for a direction along which the ray does not move, whether
// the origin lies outside it.
struct RaySlab {
    float u, v;
    bool still, outside;
};

RaySlab MakeRaySlab(float o, float inv, float bmin, float bmax, float grow) {
    const float lo = bmin - grow, hi = bmax + grow;
    if (inv == 0.0f) return RaySlab{0.0f, 0.0f, true, o < lo || o > hi};
    float u = (lo - o) * inv, v = (hi - o) * inv;
    if (u > v) std::swap(u, v);
    return RaySlab{u, v, false, false};
}

bool RayMeetsSlabs(const RaySlab& x, const RaySlab& y, const RaySlab& z, float t1) {
    float t0 = 0.0f;
    for (const RaySlab* s : {&x, &y, &z}) {
        if (s->still) {
            if (s->outside) return false;
            continue;
        }
        t0 = MaxOf(t0, s->u);
        t1 = MinOf(t1, s->v);
        if (t0 > t1) return false;
    }
    return true;
}

// The grid cells of the box's range that the ray passes, x fastest, then y, then z, each axis
// in the ray's direction: every collection listed there once. A point the cast can touch lies in such a cell, and each cell
// lists every collection whose box reaches into it, so no collection the cast needs is missed.
template <class Reach, class Visit>
void WalkRayCells(const unsigned char* m, const Vector& lo, const Vector& hi, const float o[3], const float inv[3],
                  const float grow[3], Reach reach, Visit visit) {
    GridWalk range;
    BeginGridWalk(range, m, lo, hi);
    ReportGridVersion(m);
    if (range.done) return;
    Vector gmin, gmax;
    GetGridBox(m, gmin, gmax);
    float size[3], slack[3];
    for (int a = 0; a < 3; ++a) {
        size[a] = (gmax[a] - gmin[a]) / 8.0f;
        slack[a] = grow[a] + 1e-4f * size[a];
    }
    const std::uint32_t starts = Read<std::uint32_t>(m, 20), lists = Read<std::uint32_t>(m, 28);
    std::uint64_t seen[kGridCellCount / 64] = {};
    std::uint16_t news[kGridCellCount + 1];  // one past: a repeat is written before it is dropped
    // Each axis is run in the ray's own direction, so cells near the origin come first and a
    // closest hit found there shortens the reach that turns the farther cells away.
    std::int32_t first[3], step[3], count[3];
    for (int a = 0; a < 3; ++a) {
        const bool back = inv[a] < 0.0f;
        first[a] = back ? range.hi[a] : range.lo[a];
        step[a] = back ? -1 : 1;
        count[a] = range.hi[a] - range.lo[a] + 1;
    }
    // A cell's box is the product of one slab per axis: each slab's ray interval is reckoned
    // once per walk, and a cell then takes the axis-by-axis steps in order.
    RaySlab slabs[3][kGridCellsPerAxis];
    for (int a = 0; a < 3; ++a)
        for (std::int32_t c = range.lo[a]; c <= range.hi[a]; ++c) {
            // The outer cells reach past the grid box: clamped points land there.
            const float bmin = c == 0 ? -FLT_MAX : gmin[a] + float(c) * size[a];
            const float bmax = c == 7 ? FLT_MAX : gmin[a] + float(c + 1) * size[a];
            slabs[a][c] = MakeRaySlab(o[a], inv[a], bmin, bmax, slack[a]);
        }
    for (std::int32_t k = 0, z = first[2]; k < count[2]; ++k, z += step[2])
        for (std::int32_t j = 0, y = first[1]; j < count[1]; ++j, y += step[1])
            for (std::int32_t i = 0, x = first[0]; i < count[0]; ++i, x += step[0]) {
                if (!RayMeetsSlabs(slabs[0][x], slabs[1][y], slabs[2][z], reach())) continue;
                const std::uint32_t cell = std::uint32_t(x + 8 * y + 64 * z);
                // The cell's collections not met before, in list order; whether one was met is
                // unpredictable, so it moves the write position instead of taking a branch.
                std::uint32_t fresh = 0;
                for (std::uint32_t e = Read<std::uint32_t>(m, starts + 4 * std::size_t(cell));; ++e) {
                    const std::uint16_t n = Read<std::uint16_t>(m, lists + 2 * std::size_t(e));
                    if (n == 0xFFFF) break;
                    const std::uint64_t bit = std::uint64_t(1) << (n & 63);
                    const std::uint64_t word = seen[n >> 6];
                    seen[n >> 6] = word | bit;
                    news[fresh] = n;
                    fresh += (word & bit) == 0;
                }
                for (std::uint32_t f = 0; f < fresh; ++f)
                    if (!visit(news[f])) return;
            }
}

// The box tests of the casts' walk: a tree's box [min - grow - step, max + grow + step] and a
// node's box [base + q step - grow - step, base + q step + grow + step] per axis, each against
// the ray o + t d, 0 <= t <= limit. The lanes hold the three axes and do each axis's
// arithmetic as the one float operation of the axis-by-axis test, so the answer is that
// test's (an interval check that fails at one axis fails at the end too).
struct BoxRay {
#if defined(KIVA_CAST_LANES)
    __m128 org, inv, moving, stillFar;  // moving: all bits in lanes the ray moves along
    __m128 base, step, grow;
#else
    float org[3], inv[3], base[3], step[3], grow[3];
#endif
};

BoxRay MakeBoxRay(const float grow[3], const float org[3], const float inv[3]) {
    BoxRay r;
#if defined(KIVA_CAST_LANES)
    r.grow = _mm_setr_ps(grow[0], grow[1], grow[2], 0.0f);
    r.org = _mm_setr_ps(org[0], org[1], org[2], 0.0f);
    r.inv = _mm_setr_ps(inv[0], inv[1], inv[2], 0.0f);
    const __m128 still = _mm_cmpeq_ps(r.inv, _mm_setzero_ps());
    r.moving = _mm_andnot_ps(still, _mm_castsi128_ps(_mm_set1_epi32(-1)));
    // Far ends: no bound along a still axis.
    r.stillFar = _mm_or_ps(_mm_and_ps(still, _mm_set1_ps(HUGE_VALF)), _mm_and_ps(r.moving, _mm_set1_ps(-HUGE_VALF)));
    r.base = r.step = _mm_setzero_ps();
#else
    for (int a = 0; a < 3; ++a) {
        r.grow[a] = grow[a];
        r.org[a] = org[a];
        r.inv[a] = inv[a];
        r.base[a] = r.step[a] = 0.0f;
    }
#endif
    return r;
}

#if defined(KIVA_CAST_LANES)
// t0 and t1 receive the ray's interval in the box when it meets it. Whether it does is
// unpredictable from box to box, so every part is worked out and joined without a branch.
bool LanesMeetRay(const BoxRay& r, __m128 bmin, __m128 bmax, float limit, float& t0, float& t1) {
    // A still axis (and the fourth lane) only asks the origin to lie in the slab.
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(r.org, bmin), _mm_cmple_ps(r.org, bmax));
    const bool slabs = _mm_movemask_ps(_mm_or_ps(r.moving, inside)) == 0xF;
    const __m128 u = _mm_mul_ps(_mm_sub_ps(bmin, r.org), r.inv), v = _mm_mul_ps(_mm_sub_ps(bmax, r.org), r.inv);
    // Still lanes give near ends of zero, which the start at 0 already bounds.
    __m128 near = _mm_min_ps(u, v), far = _mm_max_ps(_mm_max_ps(u, v), r.stillFar);
    near = _mm_max_ps(near, _mm_shuffle_ps(near, near, _MM_SHUFFLE(2, 3, 0, 1)));
    near = _mm_max_ps(near, _mm_shuffle_ps(near, near, _MM_SHUFFLE(1, 0, 3, 2)));
    far = _mm_min_ps(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(2, 3, 0, 1)));
    far = _mm_min_ps(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(1, 0, 3, 2)));
    t0 = MaxOf(0.0f, _mm_cvtss_f32(near));
    t1 = MinOf(limit, _mm_cvtss_f32(far));
    return slabs & (t0 <= t1);
}
#else
bool AxesMeetRay(const BoxRay& r, const float bmin[3], const float bmax[3], float limit, float& t0, float& t1) {
    t0 = 0.0f;
    t1 = limit;
    bool meets = true;
    for (int a = 0; a < 3; ++a) {
        if (r.inv[a] == 0.0f) {
            meets = meets && r.org[a] >= bmin[a] && r.org[a] <= bmax[a];
            continue;
        }
        float u = (bmin[a] - r.org[a]) * r.inv[a], v = (bmax[a] - r.org[a]) * r.inv[a];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        meets = meets && t0 <= t1;
    }
    return meets;
}
#endif

// The tree box test (the header's two corners of four floats); when the ray meets it, r
// takes the tree's quantisation for its nodes.
bool TreeMeetsRay(BoxRay& r, const void* boxMin, const void* boxMax, float limit, float& t0, float& t1) {
#if defined(KIVA_CAST_LANES)
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 tmin = _mm_and_ps(_mm_loadu_ps(static_cast<const float*>(boxMin)), xyz);
    const __m128 tmax = _mm_and_ps(_mm_loadu_ps(static_cast<const float*>(boxMax)), xyz);
    const __m128 step = _mm_div_ps(_mm_sub_ps(tmax, tmin), _mm_set1_ps(32768.0f));
    const __m128 bmin = _mm_sub_ps(_mm_sub_ps(tmin, r.grow), step);
    const __m128 bmax = _mm_add_ps(_mm_add_ps(tmax, r.grow), step);
    if (!LanesMeetRay(r, bmin, bmax, limit, t0, t1)) return false;
    r.step = step;
    r.base = _mm_sub_ps(tmin, _mm_mul_ps(_mm_set1_ps(16384.0f), step));
    return true;
#else
    float bmin[3], bmax[3], step[3], tmin[3];
    for (int a = 0; a < 3; ++a) {
        tmin[a] = Read<float>(static_cast<const unsigned char*>(boxMin), 4 * std::size_t(a));
        const float tmax = Read<float>(static_cast<const unsigned char*>(boxMax), 4 * std::size_t(a));
        step[a] = (tmax - tmin[a]) / 32768.0f;
        bmin[a] = tmin[a] - r.grow[a] - step[a];
        bmax[a] = tmax + r.grow[a] + step[a];
    }
    if (!AxesMeetRay(r, bmin, bmax, limit, t0, t1)) return false;
    for (int a = 0; a < 3; ++a) {
        r.step[a] = step[a];
        r.base[a] = tmin[a] - 16384.0f * step[a];
    }
    return true;
#endif
}

void StoreStep(const BoxRay& r, float step[3]) {
#if defined(KIVA_CAST_LANES)
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, r.step);
    for (int a = 0; a < 3; ++a) step[a] = lanes[a];
#else
    for (int a = 0; a < 3; ++a) step[a] = r.step[a];
#endif
}

// The node passes when its quantised box meets the query's and its box (widened by a step)
// meets the ray. Kept inline: the walk runs it for every node, and with both casts using the
// walk the compiler would otherwise call it.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool NodeMeetsRay(const BoxRay& r, const QuantizedNode& n, const QuantizedQuery& query, float limit) {
#if defined(KIVA_CAST_LANES)
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(n.lane));
    // Node lower <= query upper in lanes 0-2, query lower <= node upper in lanes 4-6: a
    // saturating difference is zero exactly then.
    const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(query.lane));
    const __m128i low = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0), high = _mm_setr_epi16(0, 0, 0, 0, -1, -1, -1, 0);
    const __m128i over = _mm_or_si128(_mm_and_si128(_mm_subs_epu16(lanes, q), low), _mm_and_si128(_mm_subs_epu16(q, lanes), high));
    // Most nodes off the ray stop here, before the float box is formed.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128 qmin = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lanes, _mm_setzero_si128()));
    const __m128 qmax = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lanes, _mm_setzero_si128()));
    const __m128 bmin = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(r.base, _mm_mul_ps(qmin, r.step)), r.grow), r.step);
    const __m128 bmax = _mm_add_ps(_mm_add_ps(_mm_add_ps(r.base, _mm_mul_ps(qmax, r.step)), r.grow), r.step);
    float t0, t1;
    return LanesMeetRay(r, bmin, bmax, limit, t0, t1);
#else
    for (int a = 0; a < 3; ++a)
        if (n.lane[a] > query.lane[a] || query.lane[4 + a] > n.lane[4 + a]) return false;
    float bmin[3], bmax[3];
    for (int a = 0; a < 3; ++a) {
        bmin[a] = r.base[a] + n.lane[a] * r.step[a] - r.grow[a] - r.step[a];
        bmax[a] = r.base[a] + n.lane[4 + a] * r.step[a] + r.grow[a] + r.step[a];
    }
    float t0, t1;
    return AxesMeetRay(r, bmin, bmax, limit, t0, t1);
#endif
}

// visit(ids, entry, corners) is given a leaf's id list and the place of one id in it, and
// with a copy of the corners the nine floats of that triangle (else null).
template <class Reach, class Visit>
void WalkMeshAlongRay(const unsigned char* binary, const TreeCorners* copy, const Vector& lo, const Vector& hi,
                      const AttributeFilter* treeFilter, const Vector& o, const Vector& d, const float grow[3],
                      Reach reach, Visit visit) {
    const float org[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
    float inv[3];
    for (int a = 0; a < 3; ++a) inv[a] = std::fabs(dir[a]) < 1e-12f ? 0.0f : 1.0f / dir[a];
    bool stopped = false;
    BoxRay ray = MakeBoxRay(grow, org, inv);
    const unsigned char* records = binary + Read<std::uint32_t>(binary, 96);
    const unsigned char* vertices = binary + Read<std::uint32_t>(binary, 56);
    const std::uint32_t table = Read<std::uint32_t>(binary, 36), base = Read<std::uint32_t>(binary, 44);
    WalkRayCells(binary, lo, hi, org, inv, grow, reach, [&](std::uint32_t number) {
        // With the copy a collection's trees are judged from its directory entries; the
        // collection itself is read only without it.
        const unsigned char* collection =
            copy ? nullptr : binary + base + Read<std::uint32_t>(binary, table + 16 * std::size_t(number));
        const std::uint32_t firstTree = copy ? copy->treeFirst[number] : 0;
        const std::uint32_t trees = copy ? copy->treeFirst[number + 1] - firstTree : TreeCount(collection);
        for (std::uint32_t t = 0; t < trees; ++t) {
            const TreeCorners::Tree* entry = copy ? copy->trees + firstTree + t : nullptr;
            if (!entry)
                ReportCollectionVersion(collection);
            else if (entry->stale)
                ReportCollectionVersionFault();
            const unsigned char* tree = entry ? binary + entry->at : GetTree(collection, t);
            if (treeFilter &&
                !MeshSummaryPasses(*treeFilter, entry ? entry->common : Read<std::uint16_t>(tree, 64),
                                   entry ? entry->any : Read<std::uint16_t>(tree, 66)))
                continue;
            // A tree whose box the ray misses is not entered at all.
            float t0, t1;
            if (!TreeMeetsRay(ray, entry ? static_cast<const void*>(entry->min) : tree + 32,
                              entry ? static_cast<const void*>(entry->max) : tree + 48, reach(), t0, t1))
                continue;
            float step[3];
            StoreStep(ray, step);
            // The quantised query is the box of the part of the ray inside the tree (grown),
            // so the integer node test already turns away most nodes off the ray.
            Vector slo, shi;
            for (int a = 0; a < 3; ++a) {
                const float p = org[a] + t0 * dir[a], q = org[a] + t1 * dir[a];
                slo[a] = std::max(lo[a], std::min(p, q) - grow[a] - step[a]);
                shi[a] = std::min(hi[a], std::max(p, q) + grow[a] + step[a]);
            }
            TreeWalkCursor cursor;
            if (entry ? !BeginTreeWalkAt(cursor, binary, *entry, slo, shi) : !BeginTreeWalkAt(cursor, tree, slo, shi))
                continue;
            const QuantizedNode* n = cursor.base;
            const float* corners = entry ? copy->corners + 9 * std::size_t(entry->slot) : nullptr;
            // The reach only changes when a triangle is taken.
            float limit = reach();
            while (n < cursor.end) {
                // A node that fails goes on at its escape, far ahead in the array: ask for it now.
                __builtin_prefetch(cursor.base + n->lane[3]);
                if (!NodeMeetsRay(ray, *n, cursor.query, limit)) {
                    n = cursor.base + n->lane[3];
                    continue;
                }
                const std::uint16_t leaf = n->lane[7];
                if (leaf != 0xFFFF) {
                    const std::uint32_t first = leaf & 0x3FFF, count = (leaf >> 14) + 1u;
                    const float* run = corners ? corners + 9 * std::size_t(first) : nullptr;
                    if (!run) {
                        // The leaf's corners lie scattered through the vertex array: ask for all
                        // of them before the first test waits on its own.
                        for (std::uint32_t i = 0; i < count; ++i) {
                            const unsigned char* record =
                                records + 8 * std::size_t(Read<std::uint16_t>(cursor.ids, 2 * std::size_t(first + i)));
                            for (int k = 0; k < 3; ++k)
                                __builtin_prefetch(vertices + 12 * std::size_t(Read<std::uint16_t>(record, 2 * std::size_t(k))));
                        }
                    }
                    for (std::uint32_t i = 0; i < count; ++i)
                        if (!visit(cursor.ids, first + i, run ? run + 9 * std::size_t(i) : nullptr)) {
                            stopped = true;
                            return false;
                        }
                    limit = reach();
                }
                ++n;
            }
        }
        return !stopped;
    });
}

// The ray's parameter range inside a box (slabs), false when it misses.
bool ClipRange(const Vector& o, const Vector& d, const Vector& lo, const Vector& hi, float& t0, float& t1) {
    t0 = 0.0f;
    t1 = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        float u = (lo[a] - o[a]) / d[a], v = (hi[a] - o[a]) / d[a];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// The shared recording of the mesh casts.
struct CastRecorder {
    MeshRayHit* hits;
    const MeshCastMode& mode;
    float limit;
    std::uint32_t next = 0;
    std::uint32_t count = 0;
    std::int32_t closest = -1;
    bool overflowMessage;

    // False when the walk must stop.
    bool Offer(float e, const Vector& normal, const Vector& point, std::uint16_t triangle) {
        if (!mode.collectAll && !(e < limit)) return true;
        if (next >= mode.capacity) {
            if (!mode.wrap || mode.capacity == 0) {
                if (overflowMessage) Base::Misc::PrintError("triangle mesh raycast outputbuffer overflow!!");
                return false;
            }
            next = 0;
        }
        hits[next] = MeshRayHit{normal, point, std::int16_t(triangle), e};
        if (e < limit) {
            limit = e;
            closest = std::int32_t(next);
        }
        ++next;
        count = std::min(count + 1, mode.capacity);
        return true;
    }
};

Vector FacingAgainst(const Vector& n, const Vector& dir, bool twoSided) {
    return (twoSided && Dot(n, dir) > 0.0f) ? Mul(n, -1.0f) : n;
}

}  // namespace

bool MeshSummaryPasses(const AttributeFilter& f, std::uint16_t common, std::uint16_t any) {
    const std::uint16_t c = std::uint16_t(f.value & f.mask);
    switch (f.mode) {
    case 0: return (c & ~any) == 0;
    case 1: return !((any & f.mask) != f.mask && std::uint16_t(f.mask & any) < c);
    case 2: return !(std::uint16_t(any & common) != 0 && c < std::uint16_t(any & common));
    default: return true;
    }
}

bool TriangleAttributePasses(const AttributeFilter& filter, std::uint16_t attribute) {
    return filter.Accepts(attribute);
}

bool GetMeshTriangle(const ShapeData& mesh, const ShapePose& pose, std::uint16_t triangle, Vector corners[3],
                     Vector& normal) {
    const unsigned char* binary = MeshBinaryOf(mesh);
    if (!binary || triangle >= GridTriangleCount(binary)) return false;
    Vector local[3];
    GetGridTriangle(binary, triangle, local, nullptr);
    MeshFrame(mesh, pose).WorldTriangle(local, corners);
    normal = FaceNormal(corners);
    return true;
}

TriangleContact DetectTriangleTriangle(float tolerance, const Vector a[3], const Vector b[3]) {
    TriangleContact out{};
    const Triangle ta{{a[0], a[1], a[2]}}, tb{{b[0], b[1], b[2]}};
    const TriangleTriangleResult x = TriangleTriangleIntersect(ta, tb);
    if (!x.hit || x.coplanar) return out;
    const Vector nA = FaceNormal(a), nB = FaceNormal(b);
    if (Length2(nA) == 0.0f || Length2(nB) == 0.0f) return out;
    if (std::fabs(Dot(nA, nB)) > 0.9f) return out;
    const Vector normal = Mul(nB, -1.0f);
    const Vector mid = Point(Mul(Add(x.p0, x.p1), 0.5f));
    const Vector c = Along(ClosestPointOnTriangle(mid, ta), nB, 0.25f * tolerance);
    Vector u = Sub(normal, Mul(nA, Dot(normal, nA)));
    u = Length2(u) > 1e-12f ? Unit(u) : normal;
    float depth = -1.0f;
    for (int i = 0; i < 3; ++i) {
        const Vector& p = a[i];
        const Vector& q = a[(i + 1) % 3];
        const Vector& r = a[(i + 2) % 3];
        Vector inward = Cross(nA, Sub(q, p));
        if (Length2(inward) == 0.0f) continue;
        inward = Unit(inward);
        if (Dot(inward, Sub(r, p)) < 0.0f) inward = Mul(inward, -1.0f);
        Vector plane = inward;
        plane.w = -Dot(inward, p);
        const float t = RayPlaneDistance(c, u, plane);
        if (t >= 0.0f && (depth < 0.0f || t < depth)) depth = t;
    }
    float h = -FLT_MAX;
    for (int k = 0; k < 3; ++k) h = std::max(h, Dot(Sub(b[k], a[0]), nA));
    if (depth > 1.01f * h) depth = h;
    if (!(depth >= 0.0f)) return out;
    out.hit = true;
    out.p0 = x.p0;
    out.p1 = x.p1;
    out.normal = normal;
    out.depth = depth;
    return out;
}

std::int32_t RaycastTriangleMesh(MeshRayHit* hits, const ShapeData& mesh, float maxDistance, const Vector& origin,
                                 const Vector& dir, const ShapePose& pose, const AttributeFilter* filter,
                                 const MeshCastMode& mode, std::uint32_t& count) {
    count = 0;
    const unsigned char* binary = MeshBinaryOf(mesh);
    if (!binary) return -1;
    const MeshFrame frame(mesh, pose);
    // The part of the ray inside the mesh box, no farther than maxDistance + 1; the mapping
    // is affine, so a ray parameter means the same in both spaces.
    const Vector om = frame.ToMesh(origin), dm = frame.DirToMesh(dir);
    Vector lo, hi;
    GetGridBox(binary, lo, hi);
    float t0, t1;
    if (!ClipRange(om, dm, lo, hi, t0, t1)) return -1;
    t1 = std::min(t1, maxDistance + 1.0f);
    if (t0 > t1) return -1;
    const Vector a = Along(om, dm, t0), b = Along(om, dm, t1);
    Vector qlo(std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::min(a.z, b.z) - 1, 1);
    Vector qhi(std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1, std::max(a.z, b.z) + 1, 1);
    if (!MeshPasses(binary, filter)) return -1;
    const float meshLength = Length(dm);
    if (!(meshLength > 0.0f)) return -1;
    // The tested segment runs a unit past the box so a triangle on the box's far face is not
    // lost to rounding at the segment's end. Triangles are met in mesh space: the mapping is
    // affine, so the hit's ray parameter is the same as in world space.
    const float tEnd = t1 + 1.0f;
    const Segment segment{om, Along(om, dm, tEnd)};
    const bool twoSided = (mesh.flags & kShapeTwoSided) != 0;
    CastRecorder rec{hits, mode, maxDistance, 0, 0, -1, true};
    const float grow[3] = {0.0f, 0.0f, 0.0f};
    // The reach moves only when a hit is recorded; the walk asks for it at every cell, tree
    // and leaf.
    const auto reachOf = [&] { return mode.collectAll ? tEnd : std::min(tEnd, rec.limit * 1.0001f + 1e-4f); };
    float reachNow = reachOf();
    const auto reach = [&] { return reachNow; };
    // The segment's shear is worked out once; each triangle met is then tested straight from
    // the binary's corner floats, with no copy into vectors unless it is hit.
    const ShearedSegment sheared = ShearSegment(segment);
    const unsigned char* records = binary + Read<std::uint32_t>(binary, 96);
    const unsigned char* vertices = binary + Read<std::uint32_t>(binary, 56);
    const TreeCorners* copy = mesh.holder->GetTreeCorners();
    WalkMeshAlongRay(binary, copy, qlo, qhi, filter, om, dm, grow, reach,
                     [&](const unsigned char* ids, std::uint32_t entry, const float* corners) {
        const std::uint16_t triangle = Read<std::uint16_t>(ids, 2 * std::size_t(entry));
        const unsigned char* record = records + 8 * std::size_t(triangle);
        if (filter && !filter->Accepts(Read<std::uint16_t>(record, 6))) return true;
        const unsigned char* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = corners ? reinterpret_cast<const unsigned char*>(corners + 3 * k)
                           : vertices + 12 * std::size_t(Read<std::uint16_t>(record, 2 * std::size_t(k)));
        const float along = ShearedSegmentTriangle(sheared, p[0], p[1], p[2]);
        if (along < 0.0f) return true;
        const float e = along / meshLength;
        if (!(e < maxDistance) || (!mode.collectAll && !(e < rec.limit))) return true;
        Vector local[3], world[3];
        for (int k = 0; k < 3; ++k) {
            float xyz[3];
            std::memcpy(xyz, p[k], sizeof xyz);
            local[k] = Vector(xyz[0], xyz[1], xyz[2], 1.0f);
        }
        frame.WorldTriangle(local, world);
        const bool go = rec.Offer(e, FacingAgainst(FaceNormal(world), dir, twoSided), Along(origin, dir, e), triangle);
        reachNow = reachOf();
        return go;
    });
    count = rec.count;
    return count ? rec.closest : -1;
}

std::int32_t SpherecastTriangleMesh(MeshRayHit* hits, const ShapeData& mesh, float maxDistance, float radius,
                                    const Vector& origin, const Vector& dir, const ShapePose& pose,
                                    const AttributeFilter* filter, const MeshCastMode& mode, std::uint32_t& count) {
    count = 0;
    const unsigned char* binary = MeshBinaryOf(mesh);
    if (!binary) return -1;
    const MeshFrame frame(mesh, pose);
    const float dirLength = Length(dir);
    if (!(dirLength > 0.0f) || !(radius >= 0.0f)) return -1;
    // The travel ends where the ray leaves the mesh box grown by the radius, which also keeps
    // the sweep's arithmetic well inside float range for far limits.
    const Vector om = frame.ToMesh(origin), dm = frame.DirToMesh(dir);
    const float grow[3] = {radius / std::fabs(frame.scale.x), radius / std::fabs(frame.scale.y),
                           radius / std::fabs(frame.scale.z)};
    Vector lo, hi;
    GetGridBox(binary, lo, hi);
    for (int a = 0; a < 3; ++a) {
        lo[a] -= grow[a];
        hi[a] += grow[a];
    }
    float t0, t1;
    if (!ClipRange(om, dm, lo, hi, t0, t1)) return -1;
    const float travelLength = std::min(maxDistance, t1);
    if (t0 > travelLength) return -1;
    const Vector start = Point(origin), end = Along(origin, dir, travelLength);
    const Vector travel = Mul(dir, travelLength);
    Vector wlo(std::min(start.x, end.x) - radius, std::min(start.y, end.y) - radius,
               std::min(start.z, end.z) - radius, 1);
    Vector whi(std::max(start.x, end.x) + radius, std::max(start.y, end.y) + radius,
               std::max(start.z, end.z) + radius, 1);
    Vector qlo, qhi;
    frame.BoxToMesh(wlo, whi, qlo, qhi);
    Grow(qlo, qhi, 1.01f);
    if (!MeshPasses(binary, filter)) return -1;
    const bool twoSided = (mesh.flags & kShapeTwoSided) != 0;
    const float limit = radius + maxDistance;
    CastRecorder rec{hits, mode, limit, 0, 0, -1, false};
    const auto reachOf = [&] {
        return mode.collectAll ? travelLength
                               : std::min(travelLength, std::max(0.0f, rec.limit - radius) * 1.0001f + 1e-4f);
    };
    float reachNow = reachOf();
    const auto reach = [&] { return reachNow; };
    const unsigned char* records = binary + Read<std::uint32_t>(binary, 96);
    WalkMeshAlongRay(binary, mesh.holder->GetTreeCorners(), qlo, qhi, filter, om, dm, grow, reach,
                     [&](const unsigned char* ids, std::uint32_t entry, const float* corners) {
        const std::uint16_t triangle = Read<std::uint16_t>(ids, 2 * std::size_t(entry));
        Vector local[3], world[3];
        std::uint16_t attribute = 0;
        if (corners) {
            for (int k = 0; k < 3; ++k) local[k] = Vector(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2], 1.0f);
            if (filter) attribute = Read<std::uint16_t>(records, 8 * std::size_t(triangle) + 6);
        } else {
            GetGridTriangle(binary, triangle, local, &attribute);
        }
        if (filter && !filter->Accepts(attribute)) return true;
        frame.WorldTriangle(local, world);
        const Triangle t{{world[0], world[1], world[2]}};
        const Vector near = ClosestPointOnTriangle(start, t);
        const float d2 = Distance2(near, start);
        float e;
        Vector point;
        if (d2 < radius * radius) {
            e = std::sqrt(d2);
            point = near;
        } else {
            float fraction;
            Vector contact;
            if (!SpherecastTriangle(start, radius, travel, world, fraction, contact)) return true;
            const float moved = fraction * travelLength;
            e = radius + moved;
            point = ClosestPointOnTriangle(Along(start, dir, moved), t);
        }
        if (!(e < limit)) return true;
        const bool go = rec.Offer(e, FacingAgainst(FaceNormal(world), dir, twoSided), point, triangle);
        reachNow = reachOf();
        return go;
    });
    count = rec.count;
    return count ? rec.closest : -1;
}

void MeshCachedDetector::AddMeshContact(const Party& a, const Party& b, const Vector& point, const Vector& normal,
                                        float depth, std::int16_t featureA, std::int16_t featureB) {
    const float near = (0.8f * a.pose->tolerance) * (0.8f * b.pose->tolerance);
    for (std::int32_t i = pairStart_; i < end_; ++i) {
        ContactPoint& old = begin_[i];
        if (Distance2(old.point, point) < near && Dot(old.normal, normal) > 0.999f) {
            if (depth < old.depth) {
                old.point = Point(point);
                old.normal = Vector(normal.x, normal.y, normal.z, 0.0f);
                old.depth = depth;
            }
            return;
        }
    }
    if (end_ >= capacity_) return;
    ContactPoint& c = begin_[end_++];
    c.point = Point(point);
    c.normal = Vector(normal.x, normal.y, normal.z, 0.0f);
    c.depth = depth;
    c.weight = 0.0f;
    c.ownerA = std::int32_t(a.shape->owner);
    c.ownerB = std::int32_t(b.shape->owner);
    c.shapeA = a.index;
    c.shapeB = b.index;
    c.featureA = featureA;
    c.featureB = featureB;
}

void MeshCachedDetector::DetectSphereMesh(const unsigned char* binary, const Party& a, const Party& b,
                                          const AttributeFilter* filter) {
    const MeshFrame frame(*b.shape, *b.pose);
    const Vector centre = Point(a.pose->matrix[3]);
    const float r = a.shape->params.x;
    const Vector cm = frame.ToMesh(centre);
    const Vector ext(1.01f * r / std::fabs(frame.scale.x), 1.01f * r / std::fabs(frame.scale.y),
                     1.01f * r / std::fabs(frame.scale.z), 0.0f);
    const Vector lo(cm.x - ext.x, cm.y - ext.y, cm.z - ext.z, 1.0f), hi(cm.x + ext.x, cm.y + ext.y, cm.z + ext.z, 1.0f);
    if (!MeshPasses(binary, filter)) return;
    const bool twoSided = (b.shape->flags & kShapeTwoSided) != 0;
    WalkMesh(binary, lo, hi, nullptr, [&](std::uint16_t triangle) {
        Vector local[3], world[3];
        std::uint16_t attribute;
        GetGridTriangle(binary, triangle, local, &attribute);
        if (!TriangleTouchesBox(local, lo, hi)) return true;
        if (filter && !filter->Accepts(attribute)) return true;
        frame.WorldTriangle(local, world);
        const Vector p = ClosestPointOnTriangle(centre, Triangle{{world[0], world[1], world[2]}});
        const float d2 = Distance2(p, centre);
        if (!(d2 >= 0.0f && d2 <= r * r)) return true;
        const Vector n = FaceNormal(world);
        Vector normal = Mul(n, -1.0f);
        if (twoSided && Dot(n, Sub(p, centre)) > 0.0f) normal = n;
        AddMeshContact(a, b, p, normal, std::max(0.0f, r - std::sqrt(d2)), 0, std::int16_t(triangle));
        return true;
    });
}

void MeshCachedDetector::DetectCapsuleMesh(const unsigned char* binary, const Party& a, const Party& b,
                                           const AttributeFilter* filter) {
    const MeshFrame frame(*b.shape, *b.pose);
    Vector lo, hi;
    frame.BoxToMesh(a.pose->boundsMin, a.pose->boundsMax, lo, hi);
    Grow(lo, hi, 1.01f);
    if (!MeshPasses(binary, filter)) return;
    Segment core;
    CapsuleCoreSegment(*a.shape, *a.pose, core.a, core.b);
    const Vector centre = Point(a.pose->matrix[3]);
    const Segment probe{Vector(centre.x, centre.y - 0.005f, centre.z, 1.0f),
                        Vector(centre.x, centre.y + 0.005f, centre.z, 1.0f)};
    const float r = a.shape->params.x;
    const bool twoSided = (b.shape->flags & kShapeTwoSided) != 0;
    WalkMesh(binary, lo, hi, nullptr, [&](std::uint16_t triangle) {
        Vector local[3], world[3];
        std::uint16_t attribute;
        GetGridTriangle(binary, triangle, local, &attribute);
        if (!TriangleTouchesBox(local, lo, hi)) return true;
        if (filter && !filter->Accepts(attribute)) return true;
        frame.WorldTriangle(local, world);
        const Triangle t{{world[0], world[1], world[2]}};
        const SegmentTriangleResult near = SegmentTriangleClosestPoints(core, t);
        const SegmentTriangleResult vertical = SegmentTriangleClosestPoints(probe, t);
        const Vector n = FaceNormal(world);
        for (std::int32_t i = 0; i < near.count && i < 2; ++i) {
            const float d2 = Distance2(near.pairs[i].first, near.pairs[i].second);
            if (!(d2 >= 0.0f && d2 <= r * r)) continue;
            Vector point = near.pairs[i].second;
            point.y = vertical.pairs[i].second.y;
            Vector normal = Mul(n, -1.0f);
            if (twoSided && Dot(Sub(near.pairs[i].second, centre), normal) < 0.0f) normal = n;
            AddMeshContact(a, b, point, normal, std::max(0.0f, r - std::sqrt(d2)), 0, std::int16_t(triangle));
        }
        return true;
    });
}

void MeshCachedDetector::DetectBoxMesh(const unsigned char* binary, const Party& a, const Party& b,
                                       const AttributeFilter* filter) {
    static constexpr int kBoxTriangles[12][3] = {{0, 1, 2}, {2, 1, 3}, {2, 3, 7}, {7, 3, 1}, {7, 1, 5}, {5, 1, 0},
                                                 {5, 0, 4}, {4, 0, 2}, {4, 2, 6}, {6, 2, 7}, {6, 7, 4}, {4, 7, 5}};
    const MeshFrame frame(*b.shape, *b.pose);
    const Vector& h = a.shape->params;
    Vector corners[8];
    Vector lo(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    for (int k = 0; k < 8; ++k) {
        const Vector local((k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z, 1.0f);
        corners[k] = frame.ToMesh(FromLocal(a.pose->matrix, local));
        for (int x = 0; x < 3; ++x) {
            lo[x] = std::min(lo[x], corners[k][x]);
            hi[x] = std::max(hi[x], corners[k][x]);
        }
    }
    if (!MeshPasses(binary, filter)) return;
    WalkMesh(binary, lo, hi, nullptr, [&](std::uint16_t triangle) {
        Vector meshTriangle[3];
        std::uint16_t attribute;
        GetGridTriangle(binary, triangle, meshTriangle, &attribute);
        if (filter && !filter->Accepts(attribute)) return true;
        for (int k = 0; k < 12; ++k) {
            const Vector boxTriangle[3] = {corners[kBoxTriangles[k][0]], corners[kBoxTriangles[k][1]],
                                           corners[kBoxTriangles[k][2]]};
            const TriangleContact r = DetectTriangleTriangle(a.pose->tolerance, boxTriangle, meshTriangle);
            if (!r.hit) continue;
            const Vector normal = frame.NormalToWorld(r.normal);
            AddMeshContact(a, b, frame.ToWorld(r.p0), normal, r.depth, std::int16_t(k), std::int16_t(triangle));
            AddMeshContact(a, b, frame.ToWorld(r.p1), normal, r.depth, std::int16_t(k), std::int16_t(triangle));
        }
        return true;
    });
}

void MeshCachedDetector::DetectMeshMesh(const unsigned char* binaryB, const Party& a, const Party& b) {
    const unsigned char* binaryA = MeshBinaryOf(*a.shape);
    if (!binaryA) return;
    const MeshFrame frameA(*a.shape, *a.pose), frameB(*b.shape, *b.pose);
    Vector qaLo, qaHi, qbLo, qbHi;
    frameB.BoxToMesh(a.pose->boundsMin, a.pose->boundsMax, qbLo, qbHi);
    frameA.BoxToMesh(b.pose->boundsMin, b.pose->boundsMax, qaLo, qaHi);
    GridWalk gridA;
    BeginGridWalk(gridA, binaryA, qaLo, qaHi);
    while (const unsigned char* collectionA = NextGridCollection(gridA)) {
        const std::uint32_t treesA = TreeCount(collectionA);
        GridWalk gridB;
        BeginGridWalk(gridB, binaryB, qbLo, qbHi);
        while (const unsigned char* collectionB = NextGridCollection(gridB)) {
            const std::uint32_t treesB = TreeCount(collectionB);
            for (std::uint32_t tb = 0; tb < treesB; ++tb) {
                TreeWalkCursor cursorB;
                if (!BeginTreeWalk(cursorB, collectionB, tb, qbLo, qbHi)) continue;
                std::uint16_t triangleB;
                while (NextTreeTriangle(cursorB, triangleB)) {
                    Vector tb3[3];
                    GetGridTriangle(binaryB, triangleB, tb3, nullptr);
                    for (std::uint32_t ta = 0; ta < treesA; ++ta) {
                        TreeWalkCursor cursorA;
                        if (!BeginTreeWalk(cursorA, collectionA, ta, qaLo, qaHi)) continue;
                        std::uint16_t triangleA;
                        while (NextTreeTriangle(cursorA, triangleA)) {
                            Vector ta3[3];
                            GetGridTriangle(binaryA, triangleA, ta3, nullptr);
                            for (Vector& v : ta3) v = frameB.ToMesh(frameA.ToWorld(v));
                            const TriangleContact r = DetectTriangleTriangle(a.pose->tolerance, ta3, tb3);
                            if (!r.hit) continue;
                            const Vector normal = frameB.NormalToWorld(r.normal);
                            AddMeshContact(a, b, frameB.ToWorld(r.p0), normal, r.depth, std::int16_t(triangleA),
                                           std::int16_t(triangleB));
                            AddMeshContact(a, b, frameB.ToWorld(r.p1), normal, r.depth, std::int16_t(triangleA),
                                           std::int16_t(triangleB));
                        }
                    }
                }
            }
        }
    }
}

void MeshCachedDetector::DetectPair(const ShapeData& a, std::int32_t ai, const ShapePose& poseA,
                                    const ShapeData& mesh, std::int32_t bi, const ShapePose& poseB,
                                    const AttributeFilter* filter) {
    const unsigned char* binary = MeshBinaryOf(mesh);
    if (!binary || !ShapeUsable(a, poseA) || !ShapeUsable(mesh, poseB)) return;
    current_ = binary;
    pairStart_ = end_;
    const Party pa{&a, ai, &poseA}, pb{&mesh, bi, &poseB};
    switch (a.kind) {
    case kBox: DetectBoxMesh(binary, pa, pb, filter); break;
    case kSphere: DetectSphereMesh(binary, pa, pb, filter); break;
    case kCapsule: DetectCapsuleMesh(binary, pa, pb, filter); break;
    case kTriangleMesh: DetectMeshMesh(binary, pa, pb); break;
    default: break;
    }
    const std::int32_t n = end_ - pairStart_;
    for (std::int32_t i = pairStart_; i < end_; ++i) begin_[i].weight = 1.0f / float(n);
}

void MeshCachedDetector::DetectPairs(const CollisionPairHeader* pairs, std::int32_t count,
                                     const AttributeFilter* filter) {
    for (std::int32_t i = 0; i < count; ++i) {
        const CollisionPairHeader& p = pairs[i];
        if (p.shapeA < 0 || p.shapeB < 0) continue;
        DetectPair(shapes_[p.shapeA], p.shapeA, poses_[p.shapeA], shapes_[p.shapeB], p.shapeB, poses_[p.shapeB],
                   filter);
    }
}

std::int32_t DetectMeshContacts(const ShapeData& query, std::int32_t queryIndex, const ShapePose& queryPose,
                                const ShapeData& mesh, std::int32_t meshIndex, const ShapePose& meshPose,
                                const AttributeFilter* filter, ContactPoint* out, std::int32_t capacity) {
    MeshCachedDetector detector(nullptr, nullptr, nullptr, out, capacity);
    detector.DetectPair(query, queryIndex, queryPose, mesh, meshIndex, meshPose, filter);
    return detector.Count();
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
