// The joint proxy's snapshot of the pose: what a restore puts back after physics writes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/Controller/KivaJointObjectProxy.h>

#include "PhyTestSupport.h"

namespace {

namespace Ctl = Varn::Kiva::Engine::Kinet::Controller;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// A chain of joints: local translation and rotation, an override when one is set.
struct ChainSkeleton {
    // A write replaces the rotation and translation in place, so once a joint is written its
    // earlier pose survives only in what the proxy has saved.
    struct Joint {
        int parent;
        Vector rotation{0, 0, 0, 1};
        Vector translation{0, 0, 0, 1};
        bool overridden = false;
        int recomputes = 0;
    };
    std::vector<Joint> joints;
};

}  // namespace

// A template can be specialised only from a namespace that encloses it, so this stands outside the
// unnamed namespace, and it must come before the proxy is first used with ChainSkeleton.
template <>
struct Ctl::JointObjectTraits<ChainSkeleton> {
    static std::int32_t Count(const ChainSkeleton* s) { return std::int32_t(s->joints.size()); }
    static const char* Name(const ChainSkeleton*, std::int32_t) { return "joint"; }
    static std::int32_t Find(const ChainSkeleton*, const char*) { return -1; }
    static std::int32_t Parent(const ChainSkeleton* s, std::int32_t j) { return s->joints[std::size_t(j)].parent; }
    // Recomputing counts the call and leaves the pose alone, so a commit between save and write
    // cannot shift the values the test compares.
    static void Recompute(ChainSkeleton* s, std::int32_t j) { ++s->joints[std::size_t(j)].recomputes; }
    static Matrix44 ModelMatrix(const ChainSkeleton*, std::int32_t) { return Identity(); }
    static Matrix44 SkeletonMatrix(const ChainSkeleton*) { return Identity(); }
    static Matrix44 LocalMatrix(const ChainSkeleton*, std::int32_t) { return Identity(); }
    static void GetLocal(const ChainSkeleton* s, std::int32_t j, Vector& q, Vector& t) {
        q = s->joints[std::size_t(j)].rotation;
        t = s->joints[std::size_t(j)].translation;
    }
    // Writes the same fields that GetLocal reads, so a pose put back through here shows up in X().
    static void SetOverride(ChainSkeleton* s, std::int32_t j, const Vector& q, const Vector& t) {
        auto& joint = s->joints[std::size_t(j)];
        joint.rotation = q;
        joint.translation = t;
        joint.overridden = true;
    }
    static Matrix44 Identity() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

namespace {

class JointProxyTest : public phytest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Joint i hangs from joint i - 1 and rests at x = i, so joint 0 is the root with parent -1
        // and a value restored to the wrong joint would show.
        for (int i = 0; i < 4; ++i) {
            skeleton.joints.push_back({i - 1});
            skeleton.joints.back().translation = Vector(float(i), 0, 0, 1);
        }
        proxy = new Ctl::KivaJointObjectProxy<ChainSkeleton>(&skeleton);
    }
    void TearDown() override {
        // Goes before the base fixture is torn down, in the reverse order of SetUp.
        delete proxy;
        LibraryTest::TearDown();
    }
    void Write(int joint, float x) {
        proxy->SetJointTransform(joint, Ctl::JointObjectTraits<ChainSkeleton>::Identity(), Vector(x, 0, 0, 1));
    }
    float X(int joint) const { return skeleton.joints[std::size_t(joint)].translation.x; }

    ChainSkeleton skeleton;
    Ctl::KivaJointObjectProxy<ChainSkeleton>* proxy = nullptr;
};

TEST_F(JointProxyTest, ARestorePutsBackEveryJointWrittenSinceTheSave) {
    struct Case {
        const char* what;
        bool writtenBeforeSave;  // the joint is still dirty when the save is taken
        bool commitBetween;      // the joints are recomputed between save and write
    };
    const Case cases[] = {
        {"clean joint", false, false},
        {"dirty joint written again", true, false},
        {"dirty joint recomputed, then written", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new proxy with no saved pose or flags left over. The joints are cleared
        // because SetUp appends four; without that the second case would run on eight.
        TearDown();
        skeleton.joints.clear();
        SetUp();
        // Makes the saved x values 0, 5, 2, 3, so the restore has to bring joint 1 back to 5 and
        // not to its rest value 1.
        if (c.writtenBeforeSave) Write(1, 5.0f);
        proxy->SaveJointTransforms();
        const float saved[] = {X(0), X(1), X(2), X(3)};
        if (c.commitBetween) proxy->UpdateDirtyJoints();
        Write(1, 9.0f);
        Write(3, 7.0f);
        proxy->RestoreJointTransforms(false);
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(saved[j], X(j)) << "joint " << j;
        // Joint 2 is checked too: it was not written itself but lies below joint 1.
        for (int j = 1; j < 4; ++j) {
            EXPECT_EQ(0, proxy->GetRecord(j)->dirty) << "joint " << j;
            EXPECT_EQ(0, proxy->GetRecord(j)->written) << "joint " << j;
        }
        EXPECT_EQ(0, proxy->GetRecord(0)->written);  // above the writes: untouched
    }
}

}  // namespace
