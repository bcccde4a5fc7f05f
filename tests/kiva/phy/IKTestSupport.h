// Shared by the IK tests: a leg skeleton, a ray-cast double over planes that records every
// ray, a resolver whose base can move, and IK images written by PhbWriter.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKRaycast.h>

#include <writers/PhbWriter.h>
#include "SkeletonDouble.h"

namespace iktest {

namespace K = Varn::Kiva::Engine::Kinet;
namespace IKD = Varn::Kiva::Engine::Kinet::IKDynamics;
namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// root at the origin; hip at the origin under it; knee `upper` below the hip, ankle `lower`
// below the knee (an optional joint between hip and knee splits the upper bone in two).
struct Leg : phytest::SkeletonDouble {
    explicit Leg(float upper = 0.5f, float lower = 0.5f, bool split = false, bool ankle = true) {
        root = AddJoint("root", -1, Vector(0, 0, 0, 1));
        hip = AddJoint("hip", root, Vector(0, 0, 0, 1));
        int above = hip;
        if (split) above = AddJoint("thigh", hip, Vector(0, -upper / 2, 0, 1));
        knee = AddJoint("knee", above, Vector(0, split ? -upper / 2 : -upper, 0, 1));
        if (ankle) this->ankle = AddJoint("ankle", knee, Vector(0, -lower, 0, 1));
    }
    Vector World(int j) {
        Vector p;
        GetJointWorldPosition(&p, j);
        return p;
    }
    // The animation's pose again: every joint below the root back to its rest rotation.
    void Animate() {
        for (int j = 0; j < int(joints.size()); ++j)
            if (j != root) {
                Matrix44 rest;
                rest.setIdentity();
                SetJointTransform(j, rest, joints[j].translation);
            }
    }
    // Moves the whole body (the root joint) by d.
    void MoveRoot(const Vector& d) {
        Vector t = joints[root].translation;
        SetJointTransform(root, Local(root), Vector(t.x + d.x, t.y + d.y, t.z + d.z, 1));
    }
    int root = -1, hip = -1, knee = -1, ankle = -1;
};

// Planes (point, unit normal); a ray hits the nearest plane it meets within its length.
struct RaycastDouble : IKD::IIKRaycast {
    struct Ray {
        void* work;
        int probe;
        Vector start, direction;
        float length;
    };
    struct Plane {
        Vector point, normal;
    };
    IKD::IKRaycastHit* Cast(IKD::IKRaycastHit* hit, const IKD::IKRayId* id, const Vector* start,
                            const Vector* direction, float length) override {
        rays.push_back({id ? id->raycastWork : nullptr, id ? id->probe : -1, *start, *direction, length});
        *hit = IKD::IKRaycastHit();
        float best = length;
        for (const Plane& p : planes) {
            const float denom = K::Dot3(p.normal, *direction);
            if (std::fabs(denom) < 1e-9f) continue;
            const Vector d(p.point.x - start->x, p.point.y - start->y, p.point.z - start->z, 0);
            const float t = K::Dot3(p.normal, d) / denom;
            if (t < 0 || t > best) continue;
            best = t;
            hit->position = Vector(start->x + direction->x * t, start->y + direction->y * t,
                                   start->z + direction->z * t, 1);
            hit->normal = p.normal;
            hit->distance = t;
            hit->hit = 1;
        }
        return hit;
    }
    // Flat ground at height y.
    void Ground(float y) { planes.push_back({Vector(0, y, 0, 1), Vector(0, 1, 0, 0)}); }
    // A slope through point whose normal has the given y (tilted towards +x).
    void Slope(const Vector& point, float ny) {
        planes.push_back({point, Vector(-std::sqrt(1 - ny * ny), ny, 0, 0)});
    }
    std::vector<Plane> planes;
    std::vector<Ray> rays;
};

// Handles are offsets from a base that the test may move.
struct MovingPointer : Ctl::NodeMemoryPointer {
    const void* ToPointer(Handle h) const override { return static_cast<const unsigned char*>(base) + h; }
    Handle ToOffset(const void* a) const override {
        return Handle(static_cast<const unsigned char*>(a) - static_cast<const unsigned char*>(base));
    }
    const void* base = nullptr;
};

// An image with one IK record holding the given object records (0 for a zero entry).
struct IKImage {
    phbtest::PhbWriter w;
    std::size_t ik = 0;
    explicit IKImage(bool bigEndian = false) : w(bigEndian) { w.Header(288); }
    std::size_t Begin(const std::string& name = "legs") {
        ik = w.Object(7, name, true, 0, 36);
        return ik;
    }
    void Finish(const std::vector<std::size_t>& records) {
        w.RefList(ik + 24, records);
        w.Objects({ik});
    }
    std::vector<unsigned char>& Bytes() { return w.bytes; }
    const unsigned char* Record() const { return w.bytes.data() + ik; }
    bool Check() { return Ctl::CheckPhbHeader(w.bytes.data(), w.bytes.size()) != nullptr; }
};

inline bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

inline void ExpectNear(const Vector& want, const Vector& got, float tol, const char* what = "") {
    EXPECT_NEAR(want.x, got.x, tol) << what;
    EXPECT_NEAR(want.y, got.y, tol) << what;
    EXPECT_NEAR(want.z, got.z, tol) << what;
}

}  // namespace iktest
