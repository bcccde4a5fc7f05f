// libFuzzer entry over PHB images holding IK records: an image the check accepts has each of
// its kind-7 objects built into an IK instance over a skeleton with a pelvis, two legs and a
// toe and a flat ground, enabled, given targets, stepped 60 times, paused, re-created, asked
// for its joints and names, blended out and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/Controller/IK/IKInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>

#include "SkeletonDouble.h"

namespace {

namespace K = Varn::Kiva::Engine::Kinet;
namespace C = K::Controller;
namespace IKD = K::IKDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Ground at y = -0.9 for every ray that points down.
struct FlatGround : IKD::IIKRaycast {
    // Intersects the ray with the horizontal plane. The caller's record is cleared first and
    // returned on every path, so a miss is a default record and not null.
    IKD::IKRaycastHit* Cast(IKD::IKRaycastHit* hit, const IKD::IKRayId*, const Vector* start, const Vector* direction,
                            float length) override {
        *hit = IKD::IKRaycastHit();
        // Also keeps a level ray from dividing by zero below.
        if (direction->y >= 0.0f) return hit;
        // From y = 0.1 with direction y = -1, t is (-0.9 - 0.1) / -1 = 1. A start under the ground
        // gives a negative t and misses.
        const float t = (-0.9f - start->y) / direction->y;
        // Written as a negated range test so that a NaN t counts as a miss too.
        if (!(t >= 0.0f && t <= length)) return hit;
        hit->position = Vector(start->x + direction->x * t, -0.9f, start->z + direction->z * t, 1);
        hit->normal = Vector(0, 1, 0, 0);
        hit->hit = 1;
        return hit;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> image(data, data + size);
    // The table and record readers below get bare pointers without a size, so nothing may be read
    // from the image before this check accepts it.
    if (!C::CheckPhbHeader(image.data(), image.size())) return 0;
    phytest::SkeletonDouble skeleton;
    const int root = skeleton.AddJoint("root", -1, Vector(0, 0, 0, 1));
    const int pelvis = skeleton.AddJoint("pelvis", root, Vector(0, 1, 0, 1));
    const int hip = skeleton.AddJoint("hip", pelvis, Vector(-0.2f, 0, 0, 1));
    const int knee = skeleton.AddJoint("knee", hip, Vector(0, -0.5f, 0, 1));
    const int ankle = skeleton.AddJoint("ankle", knee, Vector(0, -0.5f, 0, 1));
    skeleton.AddJoint("toe", ankle, Vector(0.1f, -0.1f, 0, 1));
    // This leg ends at the shin, with no ankle or toe, so the two legs differ in depth.
    const int thigh = skeleton.AddJoint("thigh", pelvis, Vector(0.2f, 0, 0, 1));
    skeleton.AddJoint("shin", thigh, Vector(0, -0.45f, 0, 1));
    FlatGround ground;
    const unsigned char* table = C::Phb::ObjectTable(image.data());
    const std::uint32_t n = C::Phb::ListCount(table);
    // At most eight table entries are looked at, which bounds the run for a long table.
    for (std::uint32_t i = 0; i < n && i < 8; ++i) {
        const unsigned char* record = C::Phb::ListRef(table, i);
        if (!record || C::Phb::Read<std::uint32_t>(record, 0) != C::kIKKind) continue;
        C::IK::IKInstance ik(nullptr, &skeleton, nullptr, &ground, record, nullptr);
        ik.Enable(0.0f, C::BaseInstance::kCurveLinear);
        for (int s = 0; s < 60; ++s) {
            // Happens at steps 0, 20 and 40: x is 0, 0.6 and 0.5, y is -0.8, -0.6 and -0.4, and
            // the weight is 0, 1 and 0.5.
            if (s % 20 == 0) {
                ik.GetObjects().SetTarget(Vector(0.1f * float(s % 7), -0.8f + 0.01f * float(s), 0.2f, 1));
                ik.GetObjects().SetTargetWeight(float(s % 3) * 0.5f);
            }
            ik.AdvanceTime(1.0f / 30.0f);
        }
        // The last object's index, or -1 when the record built no objects.
        ik.SetLookAtLimits(std::int32_t(ik.GetObjects().Size()) - 1, Vector(-10, 0, 0, 30));
        IKD::LookAtJointDegrees poses;
        for (auto& p : poses.poses) p = Vector(10, -5, 3, 0);
        ik.SetLookAtJointParams(std::int32_t(ik.GetObjects().Size()) - 1, ik.FindLookAtJoint("knee"), poses, 0.2f);
        for (int s = 0; s < 8; ++s) ik.AdvanceTime(1.0f / 30.0f);
        ik.Pause();
        // Advances once while paused; the zero-length update after resuming covers the other
        // special case.
        ik.AdvanceTime(1.0f / 30.0f);
        ik.Resume();
        ik.Update(0.0f);
        ik.AdvanceTime(1.0f / 30.0f);
        std::int16_t joints[8];
        ik.CollectJoints(joints, 8);
        ik.FindIKObject("foot");
        ik.FindLookAtJoint("neck");
        const std::int32_t count = ik.GetIKObjectCount();
        // Runs from -1 up to and including the count, so both neighbours of the valid range are
        // asked for: a count of 2 asks for -1, 0, 1 and 2.
        for (std::int32_t r = -1; r <= count && r < 64; ++r) ik.GetIKObjectType(r);
        ik.Disable(0.1f, C::BaseInstance::kCurveLinear);
        // Four steps make about 0.13 s, longer than the 0.1 given to Disable, before the instance
        // is destroyed.
        for (int s = 0; s < 4; ++s) ik.AdvanceTime(1.0f / 30.0f);
    }
    return 0;
}
