// The scene API's high-level movement requests: the mode (54), parameter (55) and start (56)
// operations and the builders that chain them. Nothing is waited for; a start hands back the
// scene task id its post issued.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Passed to reportDebugError by start() below, which is the only place here that raises an error
// report. A refused mode number goes to the debug log instead.
constexpr const char* kReportFile = "src/app/common/scene/SceneApi";

// The controls know modes 0..19; a parameter or start for another mode is refused here, so
// that no record names a control that cannot exist.
bool hiMoveModeInside(std::int32_t mode, const char* call) {
    // Both ends are included, so 0 and 19 pass while -1 and 20 are logged and refused. Operation
    // 54 is not tested here, and StopObjectHiMove relies on that when it sends 127.
    if (mode >= 0 && mode <= 19) return true;
    debugPrintf("[Scene] %s: high-level movement mode %d (0..19)\n", call, mode);
    return false;
}

// Mode and parameter posts of a builder: list 4 when early, else checked.
void postMode(std::int32_t object, std::int32_t mode, bool early) {
    // The flag picks the list and the kind of post together: early records go straight onto list 4
    // without the API switch, the others take the checked post onto list 0. The post result is
    // dropped, so a builder does not notice a record that was turned away.
    if (early)
        postDirect(4, 54, object, i32(mode));
    else
        postChecked(54, object, i32(mode));
}
void postParam(std::int32_t object, std::int32_t mode, std::int32_t key, const Slot& value, bool early) {
    if (early)
        postDirect(4, 55, object, i32(mode), i32(key), value);
    else
        postChecked(55, object, i32(mode), i32(key), value);
}

// Ends a builder's chain. The start takes the checked post on list 0 even when the mode and
// parameters went to list 4, because the caller needs the task id that comes back.
std::uint32_t start(std::int32_t object, std::int32_t mode) {
    const std::uint32_t id = postChecked(56, object, i32(mode), i32(0), Slot{});
    // An id of 0 means that no task was issued. It is reported and still returned, so callers of
    // the Start builders must treat 0 as failure.
    if (id == 0) reportDebugError(nullptr, kReportFile, __LINE__, 9, "SceneTaskIdの取得に失敗");
    return id;
}
}  // namespace

std::uint32_t SetObjectHiMoveMode(std::int32_t object, std::int32_t mode) {
    return postChecked(54, object, i32(mode));
}

void SetObjectHiMoveModeEarly(std::int32_t object, std::int32_t mode) {
    postDirect(4, 54, object, i32(mode));
}

std::uint32_t SetObjectHiMoveParam(std::int32_t object, std::int32_t mode, std::int32_t key,
                                   const SceneValue16& value) {
    // A refused mode answers 0 before anything is posted. start() reads the same value as a
    // missing task id, so the caller sees one failure value for both cases.
    if (!hiMoveModeInside(mode, "SetObjectHiMoveParam")) return 0;
    return postChecked(55, object, i32(mode), i32(key), value);
}

// Early counterpart of SetObjectHiMoveParam: same record, but on list 4 and with no result. A
// refused mode shows only in the log.
void PostCommand55(std::int32_t object, std::int32_t mode, std::int32_t key, const SceneValue16& value) {
    if (!hiMoveModeInside(mode, "PostCommand55")) return;
    postDirect(4, 55, object, i32(mode), i32(key), value);
}

// Unlike the builders' start(), this carries the caller's own key and value in the start record
// and raises no error report when the post gives 0.
std::uint32_t StartObjectHiMove(std::int32_t object, std::int32_t mode, std::int32_t key,
                                const SceneValue16& value) {
    if (!hiMoveModeInside(mode, "StartObjectHiMove")) return 0;
    return postChecked(56, object, i32(mode), i32(key), value);
}

// Releasing is a mode change to 0 and posts no stop record. StopObjectMoveAndMotion calls it with
// early set, so its release goes onto list 4.
void ReleaseObjectHiMoveControl(std::int32_t object, std::int32_t early) {
    postMode(object, 0, early != 0);
}

std::uint32_t StopObjectHiMove(std::int32_t object) {
    // 127 lies outside the 0..19 that hiMoveModeInside accepts, so it is posted directly. Its
    // result is ignored and the caller receives only the result of operation 57.
    postChecked(54, object, i32(127));
    return postChecked(57, object, i32(1));
}

// The argument order is not the key order: e, a, f and b fill keys 0 to 3, c fills key 5 and d key
// 7. With early set, the mode and names travel on list 4 while the floats and the start travel on
// list 0.
std::uint32_t StartObjectHiMoveMotionSet(std::int32_t object, std::int32_t a, std::int32_t b, float c,
                                         float d, const FixedName& e, const FixedName& f, std::int32_t g,
                                         std::int32_t h, std::int32_t early) {
    constexpr std::int32_t kMode = 17;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 0, SceneValue16::ofName(e), toList4);
    postParam(object, kMode, 1, i32(a), toList4);
    postParam(object, kMode, 2, SceneValue16::ofName(f), toList4);
    postParam(object, kMode, 3, i32(b), toList4);
    // The two floats always go through the checked post.
    postParam(object, kMode, 5, f32(c), false);
    postParam(object, kMode, 7, f32(d), false);
    // Keys 8 and 9 exist only in the early form; without early, g and h have no effect. They act
    // as switches: any nonzero value posts a fixed 0, and zero posts no record at all.
    if (toList4) {
        if (g) postParam(object, kMode, 8, i32(0), true);
        if (h) postParam(object, kMode, 9, i32(0), true);
    }
    return start(object, kMode);
}

// Prepares mode 5 but posts no start. The 0 returned is a constant, not a task id, and the start
// has to come from a separate call such as StartObjectHiMove with mode 5.
std::uint32_t SetupObjectHiMoveToPosition(std::int32_t object, const Vector& position, float a, float b,
                                          std::int32_t c, std::int32_t d, std::int32_t e,
                                          std::int32_t early) {
    constexpr std::int32_t kMode = 5;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 44, i32(c), toList4);
    postParam(object, kMode, 47, f32(a), toList4);
    postParam(object, kMode, 49, f32(b), toList4);
    postParam(object, kMode, 0, vec(position), toList4);
    if (d) postParam(object, kMode, 56, i32(0), toList4);
    if (e) postParam(object, kMode, 57, i32(1), toList4);
    return 0;
}

// The goal goes under key 0 as a name, where mode 5 puts a position vector under the same key. A
// key therefore has meaning only together with its mode.
std::uint32_t StartObjectHiMoveToTarget(std::int32_t object, const FixedName& target, std::int32_t a,
                                        std::int32_t early) {
    constexpr std::int32_t kMode = 6;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 44, i32(a), toList4);
    postParam(object, kMode, 0, SceneValue16::ofName(target), toList4);
    return start(object, kMode);
}

// Has no early argument: mode and parameters go to list 4 every time, and only the start is a
// checked post. Here a feeds key 59, b key 49 and c key 44.
std::uint32_t StartObjectPathFindToPosition(std::int32_t object, const Vector& position, std::int32_t a,
                                            float b, std::int32_t c) {
    constexpr std::int32_t kMode = 2;
    postMode(object, kMode, true);
    postParam(object, kMode, 44, i32(c), true);
    postParam(object, kMode, 49, f32(b), true);
    postParam(object, kMode, 100, vec(position), true);
    postParam(object, kMode, 59, i32(a), true);
    return start(object, kMode);
}

std::uint32_t SetupObjectPathFindToMatrix(std::int32_t object, const Matrix44& m, float a, std::int32_t b,
                                          std::int32_t early) {
    constexpr std::int32_t kMode = 2;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 44, i32(b), toList4);
    // Heading in radians, taken from row 2 and measured from +z towards +x: x 0, z 1 gives 0, and
    // x 1, z 0 gives about 1.571. The y part is left out, so a tilted matrix still yields a flat
    // heading.
    postParam(object, kMode, 47, f32(std::atan2(m.row[2].x, m.row[2].z)), toList4);
    postParam(object, kMode, 49, f32(0.1f), toList4);
    postParam(object, kMode, 100, vec(m.row[3]), toList4);
    // Sends row 2 again as a full direction, with its w replaced by the caller's a. Row 3 has
    // already gone out under key 100, the key the position forms use for their goal.
    postParam(object, kMode, 105, vec({m.row[2].x, m.row[2].y, m.row[2].z, a}), toList4);
    return 0;
}

// Adds two parameters to mode 2 without posting the mode itself, so selecting mode 2 is left to
// another call, such as one of the mode 2 setup builders.
void SetObjectPathFindGoal(std::int32_t object, const Vector& vector, std::int32_t a, std::int32_t early) {
    const bool toList4 = early != 0;
    postParam(object, 2, 148, vec(vector), toList4);
    postParam(object, 2, 147, i32(a), toList4);
}

std::uint32_t SetupObjectPathFindToPosition(std::int32_t object, const Vector& position, float a, float b,
                                            std::int32_t c, std::int32_t d, std::int32_t early) {
    constexpr std::int32_t kMode = 2;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 44, i32(c), toList4);
    postParam(object, kMode, 47, f32(a), toList4);
    postParam(object, kMode, 49, f32(b), toList4);
    postParam(object, kMode, 100, vec(position), toList4);
    if (d) postParam(object, kMode, 57, i32(1), toList4);
    return 0;
}

// The three names go under keys 0, 4 and 5 of mode 3. Key 60 is posted with a fixed 1 only when d
// is nonzero. As with the other Setup builders, no start follows and the result is a constant 0.
std::uint32_t SetupObjectPathFindToTarget(std::int32_t object, const FixedName& a, const FixedName& b,
                                          const FixedName& c, std::uint8_t d, std::int32_t e,
                                          std::int32_t early) {
    constexpr std::int32_t kMode = 3;
    const bool toList4 = early != 0;
    postMode(object, kMode, toList4);
    postParam(object, kMode, 44, i32(e), toList4);
    postParam(object, kMode, 0, SceneValue16::ofName(a), toList4);
    postParam(object, kMode, 4, SceneValue16::ofName(b), toList4);
    postParam(object, kMode, 5, SceneValue16::ofName(c), toList4);
    if (d) postParam(object, kMode, 60, i32(1), toList4);
    return 0;
}

}  // namespace vireo::scene::api
