// Shared by the tests of the remaining IK kinds: a two-legged skeleton with a pelvis, a ground
// double that answers each probe at its own height, and a renderer that also records world lines.
#pragma once
#include <map>
#include <vector>

#include "IKTestSupport.h"
#include "PhyTestSupport.h"

namespace iktest {

// root at the origin; pelvis 1 above it; leg hips 0.2 to either side; knees and ankles 0.5
// apart straight down, so the ankles stand at the root's level.
struct Hips : phytest::SkeletonDouble {
    Hips() {
        root = AddJoint("root", -1, Vector(0, 0, 0, 1));
        pelvis = AddJoint("pelvis", root, Vector(0, 1, 0, 1));
        lhip = AddJoint("lhip", pelvis, Vector(-0.2f, 0, 0, 1));
        lknee = AddJoint("lknee", lhip, Vector(0, -0.5f, 0, 1));
        lankle = AddJoint("lankle", lknee, Vector(0, -0.5f, 0, 1));
        rhip = AddJoint("rhip", pelvis, Vector(0.2f, 0, 0, 1));
        rknee = AddJoint("rknee", rhip, Vector(0, -0.5f, 0, 1));
        rankle = AddJoint("rankle", rknee, Vector(0, -0.5f, 0, 1));
        for (const Joint& j : joints) rest.push_back(j.translation);
    }
    // The animation's pose again.
    void Rest() {
        Matrix44 identity;
        identity.setIdentity();
        for (int j = 0; j < int(joints.size()); ++j) SetJointTransform(j, identity, rest[std::size_t(j)]);
    }
    Matrix44 World(int j) {
        Matrix44 m;
        GetJointWorldMatrix(&m, j);
        return m;
    }
    int root, pelvis, lhip, lknee, lankle, rhip, rknee, rankle;
    std::vector<Vector> rest;
};

// Downward rays hit flat ground at the height kept for their probe number (`ground` when
// none), upward or sideways rays hit planes like RaycastDouble.
struct ProbeGround : RaycastDouble {
    IKD::IKRaycastHit* Cast(IKD::IKRaycastHit* hit, const IKD::IKRayId* id, const Vector* start,
                            const Vector* direction, float length) override {
        const int probe = id ? id->probe : -1;
        const auto h = heights.find(probe);
        if (h == heights.end() && planes.size()) return RaycastDouble::Cast(hit, id, start, direction, length);
        rays.push_back({id ? id->raycastWork : nullptr, probe, *start, *direction, length});
        *hit = IKD::IKRaycastHit();
        const float y = h == heights.end() ? ground : h->second;
        if (direction->y >= 0.0f || missing.count(probe)) return hit;
        const float t = (y - start->y) / direction->y;
        if (t < 0.0f || t > length) return hit;
        hit->position = Vector(start->x + direction->x * t, y, start->z + direction->z * t, 1);
        hit->normal = normal;
        hit->distance = t;
        hit->hit = 1;
        return hit;
    }
    float ground = 0.0f;
    Vector normal{0, 1, 0, 0};
    std::map<int, float> heights;
    std::map<int, bool> missing;
};

inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0); }
inline float Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

struct LineRenderer : phytest::RecordingRenderer {
    void DrawWorldLine(const float* a, const float* b) override { Add("world-line", {a[0], a[1], a[2], b[0], b[1], b[2]}); }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what;
        return n;
    }
};

}  // namespace iktest
