// What every high-level movement control shares: the 16-byte parameter value, the live
// instance counters and their debug report, and the free functions the controls, parts and
// units call (may the owner act now, the interval-frame test, the look-up by name, the
// layout ray cast).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;
class SceneActor;
class SceneObjectMoveControl;

// One parameter of a movement control: an integer or float in the first word, a vector, or
// a name in sort-key form. Values, never pointers: it travels in command records.
using HiMoveParamValue = SceneValue16;
static_assert(sizeof(HiMoveParamValue) == 16, "a movement parameter is 16 bytes");

// The responsible-role code of the movement reports; 0x8009 prints without the screen list.
constexpr std::uint32_t kRoleHiMove = 9;
constexpr std::uint32_t kRoleHiMoveLog = 0x8009;
constexpr std::uint32_t kRoleCharaData = 21;

// The kind codes kept in the object's kind byte.
constexpr std::int32_t kHiMoveKindNone = 0;
constexpr std::int32_t kHiMoveKindPathFindPosition = 2;
constexpr std::int32_t kHiMoveKindPathFindTarget = 3;
constexpr std::int32_t kHiMoveKindOnGroundPosition = 5;
constexpr std::int32_t kHiMoveKindOnGroundTarget = 6;
constexpr std::int32_t kHiMoveKindMoveDirAutoJump = 7;
constexpr std::int32_t kHiMoveKindMotionSet = 17;
constexpr std::int32_t kHiMoveKindMoveStop = 18;
constexpr std::int32_t kHiMoveKindStop = 127;
constexpr std::int32_t kHiMoveKindAny = 128;  // a wildcard of setParam/getParam, never stored

// The counted classes, in the report's order.
enum class HiMoveCounter : std::int32_t {
    JumpBase,
    TargetJump,
    MoveBase,
    MoveDirVector,
    MoveToPos,
    GroundPosition,
    TargetDefault,
    InitStep,
    PathDataLocalStorageOnlyNodeId,
    PathSearchStorageManager,
    PathSearchStorageBuilder,
    PathSearchTargetStorageSolver,
    PathSearchTarget,
    Count,
};
std::int32_t hiMoveInstanceCount(HiMoveCounter counter);
void addHiMoveInstanceCount(HiMoveCounter counter, std::int32_t delta);

// A member that counts the live objects of its class (a derived object counts in each
// counted base).
template <HiMoveCounter C>
struct HiMoveInstanceCounted {
    HiMoveInstanceCounted() { addHiMoveInstanceCount(C, 1); }
    HiMoveInstanceCounted(const HiMoveInstanceCounted&) { addHiMoveInstanceCount(C, 1); }
    HiMoveInstanceCounted& operator=(const HiMoveInstanceCounted&) = default;
    ~HiMoveInstanceCounted() { addHiMoveInstanceCount(C, -1); }
};

// The header and one line per counter that is not zero, role 0x8009.
void printHiMoveInstanceCounts();

// True when the owner may be moved now: an actor not disabled (unless warping), not owned by
// another actor, riding nothing or a carrier that may act. False for an object that is no
// actor.
bool hiMoveCanOwnerAct(SceneObject* owner);
// The scene's interval test for the actor's phase byte; interval in 1/32 s.
bool hiMoveIsIntervalFrame(const SceneActor& actor, std::uint32_t interval);
// A live object of the name (all-zero finds nothing); its handle into *out.
bool hiMoveFindHandleByName(const FixedName* name, std::int32_t* out);

// The hit record of the layout ray cast.
struct HiMoveRayHit {
    bool hit = false;
    float distance = 0.0f;
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector normal{0.0f, 1.0f, 0.0f, 0.0f};
    std::int32_t collisionGroup = -1;
};
// The current data sheet's layout line cast: from..to when radius is not positive, otherwise
// radius along the direction to. False (out cleared) without a data sheet or a hit.
bool hiMoveCastRay(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                   float radius, HiMoveRayHit* out, std::int32_t flag);

// The owner's move control; null without one.
SceneObjectMoveControl* hiMoveMoveControl(SceneObject* owner);
// Stops the owner's movement (move mode 0, zero speed) and its turning.
void hiMoveStopOwner(SceneObject* owner);
// The actor's move type (0 standing, 1 walking, 2 running), kept in its movement mode until
// the actor layer keeps its own.
std::int32_t hiMoveActorMoveType(const SceneActor& actor);
void hiMoveSetActorMoveType(SceneActor& actor, std::int32_t type);

// The world position of the object of the handle; false when there is none.
bool hiMoveObjectPosition(std::int32_t handle, Varn::Kiva::Engine::Math::Vector* out);
// True when x, y, z and w are finite.
bool hiMoveIsFinite(const Varn::Kiva::Engine::Math::Vector& v);
// Reports a refused parameter of a control (role 9).
void hiMoveReportRefused(const char* control, std::int32_t kind, std::int32_t id, const char* why);

}  // namespace vireo::scene
