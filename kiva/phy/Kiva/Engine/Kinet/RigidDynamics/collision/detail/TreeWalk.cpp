#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

#include <utility>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

namespace {

const BvNode* Walk(const BvNode* nodes, std::int32_t at, const Vector& qMin, const Vector& qMax) {
    while (at >= 0) {
        const BvNode& n = nodes[at];
        if (!NodeOverlaps(n, qMin, qMax)) {
            at = n.miss;
        } else if (n.shape >= 0) {
            return &n;
        } else {
            at = n.hit;
        }
    }
    return nullptr;
}

}  // namespace

const BvNode* FindFirstOverlap(const BvNode* nodes, std::int32_t root, const Vector& boxMin, const Vector& boxMax) {
    return Walk(nodes, root, boxMin, boxMax);
}

const BvNode* FindNextOverlap(const BvNode* nodes, const BvNode* leaf, const Vector& boxMin, const Vector& boxMax) {
    return Walk(nodes, leaf->hit, boxMin, boxMax);
}

const QuantizedNode* FindQuantizedOverlap(const QuantizedNode* base, const QuantizedNode* start,
                                          const QuantizedNode* end, const QuantizedQuery& q) {
    const QuantizedNode* n = start;
    while (n < end) {
        bool pass = true;
        for (int i = 0; i < 3; ++i) {
            // Saturating differences: node lower <= query upper, query lower <= node upper.
            if (n->lane[i] > q.lane[i] || q.lane[4 + i] > n->lane[4 + i]) pass = false;
        }
        if (pass) {
            if (n->lane[7] != 0xFFFF) return n;
            ++n;
        } else {
            n = base + n->lane[3];
        }
    }
    return end;
}

void NumberDepthFirst(BuildNode* nodes, std::uint16_t start, std::uint16_t& counter) {
    for (std::uint16_t at = start; at != 0xFFFF; at = nodes[at].value[10]) {
        nodes[at].value[11] = counter++;
        if (nodes[at].value[9] != 0xFFFF) NumberDepthFirst(nodes, nodes[at].value[9], counter);
    }
}

void SortIndicesByAxis(const BuildNode* nodes, std::uint16_t* indices, std::int32_t first, std::int32_t count,
                       std::int32_t axis) {
    const int key = 6 + axis;
    for (std::int32_t p = first; p < first + count; ++p)
        for (std::int32_t q = p + 1; q < first + count; ++q)
            if (nodes[indices[q]].value[key] < nodes[indices[p]].value[key]) std::swap(indices[p], indices[q]);
}

Math::Aabb BoundBox(const Vector& half, const Matrix44& m) {
    const Math::Aabb local{Vector(-half.x, -half.y, -half.z, 1.0f), Vector(half.x, half.y, half.z, 1.0f)};
    Math::Aabb out;
    local.transform(out, m);
    return out;
}

Math::Aabb BoundOrientedBox(const Vector& centre, const Vector& half, const Matrix44& orientation) {
    Matrix44 m = orientation;
    m[3] = Vector(centre.x, centre.y, centre.z, 1.0f);
    return BoundBox(half, m);
}

Math::Aabb BoundBoxRef(const Vector& half, const Matrix44* m) { return BoundBox(half, *m); }

void TransformTriangle(const Matrix44& m, const Vector in[3], Vector out[3]) {
    for (int i = 0; i < 3; ++i) m.transformPoint(out[i], in[i]);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
