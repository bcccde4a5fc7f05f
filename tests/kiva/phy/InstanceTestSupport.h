// Shared by the controller-instance tests: a physics host on the library fixture, a counting
// skeleton and small PHB images written by PhbWriter.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

#include <writers/PhbWriter.h>
#include "PhyTestSupport.h"
#include "SkeletonDouble.h"

namespace insttest {

namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Aabb = Varn::Kiva::Engine::Math::Aabb;

// Counts what the instances ask of the skeleton and keeps the bounds written.
class CountingSkeleton : public phytest::SkeletonDouble {
public:
    CountingSkeleton() {
        AddJoint("root", -1, Vector(0, 0, 0, 1));
        for (int j = 0; j < 4; ++j) AddJoint("j" + std::to_string(j), j, Vector(0, -1, 0, 1));
        const float nan = std::nanf("");
        bounds.min = bounds.max = Vector(nan, nan, nan, nan);
    }
    std::int32_t UpdateDirtyJoints() override {
        ++commits;
        return SkeletonDouble::UpdateDirtyJoints();
    }
    void SaveJointTransforms() override { ++saves; }
    void RestoreJointTransforms(bool discard) override { (discard ? discards : restores)++; }
    Aabb* GetBounds(Aabb* out) override {
        *out = bounds;
        return out;
    }
    void SetBounds(const Aabb& b) override { bounds = b; }

    int commits = 0, saves = 0, restores = 0, discards = 0;
    Aabb bounds;
};

// An image under construction: objects are appended, Finish writes the table.
struct Image {
    phbtest::PhbWriter w{false};
    std::vector<std::size_t> objects;
    Image() { w.Header(288); }
    std::size_t Object(std::uint32_t kind, const std::string& name, bool enabled, std::size_t size) {
        const std::size_t o = w.Object(kind, name, enabled, 0, size);
        objects.push_back(o);
        return o;
    }
    std::size_t Sphere(const std::string& joint, float radius, const Vector& at = Vector(0, 0, 0, 1)) {
        const float p[3] = {at.x, at.y, at.z}, a[3] = {0, 0, 0};
        const std::size_t s = w.Shape(1, "ball", joint, 60, p, a);
        w.F32(s + 40, radius);
        return s;
    }
    std::size_t Box(const std::string& joint, float h, const Vector& at = Vector(0, 0, 0, 1)) {
        const float p[3] = {at.x, at.y, at.z}, a[3] = {0, 0, 0};
        const std::size_t s = w.Shape(2, "crate", joint, 52, p, a);
        w.F32(s + 40, h), w.F32(s + 44, h), w.F32(s + 48, h);
        return s;
    }
    // Shape entries (shape, class name) of a kind-1 or kind-2 object.
    void Entries(std::size_t object, const std::vector<std::pair<std::size_t, std::string>>& entries) {
        const std::size_t first = w.Take(12 * entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            w.Ref(first + 12 * i, entries[i].first);
            if (!entries[i].second.empty()) w.Ref(first + 12 * i + 4, w.Name(entries[i].second));
        }
        w.List(object + 24, first, std::uint32_t(entries.size()));
    }
    std::size_t Bodies(std::uint32_t kind, const std::string& name, bool enabled,
                       const std::vector<std::pair<std::size_t, std::string>>& entries) {
        const std::size_t o = Object(kind, name, enabled, kind == 1 ? 48 : 40);
        Entries(o, entries);
        return o;
    }
    std::vector<unsigned char>& Finish() {
        w.Objects(objects);
        return w.bytes;
    }
};

// The library fixture with an initialised host.
class HostTest : public phytest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        host = std::make_unique<Ctl::PhysicsHost>();
        ASSERT_TRUE(host->Initialize());
    }
    void TearDown() override {
        host.reset();
        LibraryTest::TearDown();
    }
    bool Said(const std::string& part) const {
        for (const auto& m : handler.messages)
            if (m.first.find(part) != std::string::npos) return true;
        return false;
    }
    int CountSaid(const std::string& part) const {
        int n = 0;
        for (const auto& m : handler.messages) n += m.first.find(part) != std::string::npos;
        return n;
    }

    // Made after the fixture's allocator is in place, gone before its count is checked.
    std::unique_ptr<Ctl::PhysicsHost> host;
};

}  // namespace insttest
