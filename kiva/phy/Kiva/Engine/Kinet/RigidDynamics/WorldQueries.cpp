// The world's ray and sphere queries: each takes a scratch stack, builds the caster's input,
// runs the ray caster over the chosen tree, fills in the hit bodies and shapes and, with
// debug flag 0x80, records itself.
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>

#include <plat/os/Process.h>

#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace {

constexpr float kFarthest = 1e10f;
// A bit mask: 3 is the value below plus bit 0, and that bit is the only difference between what
// Raycast and RaycastIncludingOverlap ask of the caster.
constexpr std::uint32_t kExcludeOverlapAndExempt = 3;
constexpr std::uint32_t kExcludeExempt = 2;
// The same debug bit that FetchResults tests before it frees a ray-job list.
constexpr std::uint32_t kDebugRecordQueries = 0x80;

enum class Cast { Closest, All };

// A query without a core stops the program instead of reporting a miss, so the mistake cannot pass
// for an empty world.
Detail::WorldCore& QueryCore(Detail::WorldCore* core, const char* operation) {
    if (!core) plat::os::fatal("[Kinet] World::%s called before World::Initialize", operation);
    return *core;
}

// NaN needs its own test because every comparison with it is false. 50 stays 50, 1e12 and NaN both
// become 1e10, and negative distances pass through unchanged.
float Limited(float d) { return (std::isnan(d) || d > kFarthest) ? kFarthest : d; }

// Selector 1 gives tree 2, selector 2 gives tree 3, and everything else, including 0 and
// out-of-range values, gives tree 1. Tree 0 cannot be reached from a query.
const Detail::BvTree& SelectTree(Detail::WorldCore& core, std::int32_t selector) {
    return core.Tree(selector == 1 ? 2 : selector == 2 ? 3 : 1);
}

RaycastInput RayInput(const Vector& origin, const Vector& direction, std::uint32_t groupMask, float maxDistance,
                      const AttributeFilter* filter) {
    // Value-initialised, so members not set below, such as the filter when none is given, are
    // zero.
    RaycastInput input{};
    input.origin = origin;
    input.rayDirection = direction;
    input.maxDistance = maxDistance;
    if (filter) input.filter = *filter;
    input.groupMask = groupMask;
    // The caster learns from the flag whether a filter applies, which keeps an absent filter
    // distinct from one that is all zeros.
    input.flags = kRaycastAllTriangles | (filter ? kRaycastUseFilter : 0u);
    return input;
}

// The count is raised under the world lock because a plain increment from two querying threads
// could lose one. The lock is not touched while profiling is off.
void CountQuery(Detail::WorldCore& core) {
    if (!core.profiling) return;
    Base::Threading::ScopedLock guard(core.GetWorldLock());
    ++core.statistics.queryCount;
}

// The caster reports pool indices, and this turns them into object pointers. An index of -1 means
// there is none, and the pointer is then left as it was.
void FillObjects(Detail::WorldCore& core, RaycastHit* hits, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        RaycastHit& h = hits[i];
        if (h.owner != -1) h.body = core.BodyPool()[h.owner].body;
        if (h.shape != -1) h.shapeObject = core.ShapePool()[h.shape].shape;
    }
}

// One query of either form; returns the number of hits written (0 or 1 for the closest).
std::uint32_t RunQuery(Detail::WorldCore& core, const char* name, Cast cast, bool sphere, RaycastHit* out,
                       std::uint32_t capacity, const RaycastInput& input, std::int32_t selector,
                       const void* ignoredUserData, std::uint32_t exclude, bool frontFacesOnly) {
    CountQuery(core);
    // The stack is borrowed for the whole query and must be given back on every way out. There is
    // a single exit at the end, and an early return added in between would leak it.
    Detail::ScratchStack* stack = core.AcquireScratch(name);
    Detail::RaycastDetector caster(stack, core.ShapePool().Records(), core.WorkPool().Records(),
                                   &SelectTree(core, selector));
    caster.SetIgnoredUserData(ignoredUserData);
    std::uint32_t count;
    if (cast == Cast::Closest) {
        // Only the closest forms take frontFacesOnly; the calls that collect all hits have no such
        // parameter.
        if (sphere) caster.Spherecast(*out, input, exclude, frontFacesOnly);
        else caster.Raycast(*out, input, exclude, frontFacesOnly);
        // A shape index of -1 marks a miss. The record still goes through FillObjects, which skips
        // indices of -1.
        count = out->shape != -1 ? 1 : 0;
        FillObjects(core, out, 1);
    } else {
        count = sphere ? caster.SpherecastShapes(out, capacity, input, exclude)
                       : caster.RaycastShapes(out, capacity, input, exclude);
        FillObjects(core, out, count);
    }
    // Comes after FillObjects so that the recorded hits carry their body and shape pointers. A
    // query that met nothing is recorded too, with a count of 0.
    if (core.debugFlags & kDebugRecordQueries) core.RecordQuery(input, sphere, out, count);
    core.ReleaseScratch(stack);
    return count;
}

}  // namespace

// Null comes back only for a null argument. On a miss the caller still gets out, and has to look
// at its shape index for -1.
RaycastHit* World::Raycast(RaycastHit* out, const Ray* ray, std::uint32_t groupMask, float maxDistance,
                           const AttributeFilter* filter, std::int32_t treeSelector, const void* ignoredUserData) {
    Detail::WorldCore& core = QueryCore(core_, "Raycast");
    if (!out || !ray) return nullptr;
    RunQuery(core, "World::Raycast", Cast::Closest, false, out, 1,
             RayInput(ray->origin, ray->direction, groupMask, Limited(maxDistance), filter), treeSelector,
             ignoredUserData, kExcludeOverlapAndExempt, false);
    return out;
}

RaycastHit* World::RaycastIncludingOverlap(RaycastHit* out, const Ray* ray, std::uint32_t groupMask,
                                           float maxDistance, const AttributeFilter* filter,
                                           std::int32_t treeSelector, const void* ignoredUserData) {
    Detail::WorldCore& core = QueryCore(core_, "RaycastIncludingOverlap");
    if (!out || !ray) return nullptr;
    RunQuery(core, "World::RaycastIncludingOverlap", Cast::Closest, false, out, 1,
             RayInput(ray->origin, ray->direction, groupMask, Limited(maxDistance), filter), treeSelector,
             ignoredUserData, kExcludeExempt, false);
    return out;
}

// Differs from Raycast only in asking for front faces alone.
RaycastHit* World::RaycastFiltered(RaycastHit* out, const Ray* ray, std::uint32_t groupMask, float maxDistance,
                                   const AttributeFilter* filter, std::int32_t treeSelector,
                                   const void* ignoredUserData) {
    Detail::WorldCore& core = QueryCore(core_, "RaycastFiltered");
    if (!out || !ray) return nullptr;
    RunQuery(core, "World::RaycastFiltered", Cast::Closest, false, out, 1,
             RayInput(ray->origin, ray->direction, groupMask, Limited(maxDistance), filter), treeSelector,
             ignoredUserData, kExcludeOverlapAndExempt, true);
    return out;
}

// The arguments are checked before the core, so a null pointer or zero capacity gives 0 even
// before Initialize. The count fits 16 bits as long as the caster keeps to capacity, which is
// itself 16 bits wide.
std::uint16_t World::RaycastAll(RaycastHit* out, std::uint16_t capacity, const Ray* ray, std::uint32_t groupMask,
                                float maxDistance, const AttributeFilter* filter, std::int32_t treeSelector,
                                const void* ignoredUserData) {
    if (!out || capacity == 0 || !ray) return 0;
    Detail::WorldCore& core = QueryCore(core_, "RaycastAll");
    return std::uint16_t(RunQuery(core, "World::RaycastAll", Cast::All, false, out, capacity,
                                  RayInput(ray->origin, ray->direction, groupMask, Limited(maxDistance), filter),
                                  treeSelector, ignoredUserData, kExcludeOverlapAndExempt, false));
}

std::uint16_t World::RaycastAllIncludingOverlap(RaycastHit* out, std::uint16_t capacity, const Ray* ray,
                                                std::uint32_t groupMask, float maxDistance,
                                                const AttributeFilter* filter, std::int32_t treeSelector,
                                                const void* ignoredUserData) {
    if (!out || capacity == 0 || !ray) return 0;
    Detail::WorldCore& core = QueryCore(core_, "RaycastAllIncludingOverlap");
    return std::uint16_t(RunQuery(core, "World::RaycastAllIncludingOverlap", Cast::All, false, out, capacity,
                                  RayInput(ray->origin, ray->direction, groupMask, Limited(maxDistance), filter),
                                  treeSelector, ignoredUserData, kExcludeExempt, false));
}

RaycastHit* World::RaycastDirection(RaycastHit* out, const Vector* origin, const Vector* direction,
                                    std::uint32_t groupMask, float maxDistance, const AttributeFilter* filter,
                                    std::int32_t treeSelector, const void* ignoredUserData) {
    Detail::WorldCore& core = QueryCore(core_, "RaycastDirection");
    if (!out || !origin || !direction) return nullptr;
    // The fourth components are set here, 1 for a point and 0 for a direction, so whatever the
    // caller left in them has no effect. The direction's length is passed on unchanged.
    const Vector o(origin->x, origin->y, origin->z, 1.0f);
    const Vector d(direction->x, direction->y, direction->z, 0.0f);
    RunQuery(core, "World::RaycastDirection", Cast::Closest, false, out, 1,
             RayInput(o, d, groupMask, Limited(maxDistance), filter), treeSelector, ignoredUserData, kExcludeExempt,
             false);
    return out;
}

RaycastHit* World::RaycastSegment(RaycastHit* out, const RaySegment* segment, std::uint32_t groupMask,
                                  const AttributeFilter* filter, std::int32_t treeSelector,
                                  const void* ignoredUserData) {
    Detail::WorldCore& core = QueryCore(core_, "RaycastSegment");
    if (!out || !segment) return nullptr;
    const Vector& a = segment->first;
    const Vector& b = segment->second;
    // The segment becomes a unit direction and a maximum distance. From (0,0,0) to (3,0,4) the
    // length is 5, the inverse 0.2 and the direction (0.6, 0, 0.8), so the cast ends at the second
    // point.
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A segment of no length meets nothing (and has no direction to normalise).
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    const Vector o(a.x, a.y, a.z, 1.0f);
    const Vector d(dx * inv, dy * inv, dz * inv, 0.0f);
    RunQuery(core, "World::RaycastSegment", Cast::Closest, false, out, 1, RayInput(o, d, groupMask, length, filter),
             treeSelector, ignoredUserData, kExcludeExempt, false);
    return out;
}

// The caller's input is used as it stands: the distance is not limited, and flags, mask and filter
// are the caller's to fill in. Selector 0 means tree 1, and no user data is ignored.
RaycastHit* World::Spherecast(RaycastHit* out, const RaycastInput* input) {
    Detail::WorldCore& core = QueryCore(core_, "Spherecast");
    if (!out || !input) return nullptr;
    RunQuery(core, "World::Spherecast", Cast::Closest, true, out, 1, *input, 0, nullptr, kExcludeExempt, false);
    return out;
}

// The same cast as Spherecast, with front faces only.
RaycastHit* World::SpherecastFiltered(RaycastHit* out, const RaycastInput* input) {
    Detail::WorldCore& core = QueryCore(core_, "SpherecastFiltered");
    if (!out || !input) return nullptr;
    RunQuery(core, "World::SpherecastFiltered", Cast::Closest, true, out, 1, *input, 0, nullptr, kExcludeExempt,
             true);
    return out;
}

// Returns 0 for unusable arguments before the core is looked at, as RaycastAll does.
std::uint16_t World::SpherecastAll(RaycastHit* out, std::uint16_t capacity, const RaycastInput* input) {
    if (!out || capacity == 0 || !input) return 0;
    Detail::WorldCore& core = QueryCore(core_, "SpherecastAll");
    return std::uint16_t(
        RunQuery(core, "World::SpherecastAll", Cast::All, true, out, capacity, *input, 0, nullptr, kExcludeExempt, false));
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
