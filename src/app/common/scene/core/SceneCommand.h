// The scene command record: one change to the scene, named by its id (0..274) with four
// 16-byte argument slots, taken from the scene's pool of 8,192 records, posted to one of
// the scene's command lists and run on the main thread by the command executor. A poster
// never touches a record after posting it; the record is never stored or sent, so the
// pointer-sized fields and a pointer in a slot's first 8 bytes keep every bit on a 64-bit
// host.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/scene/core/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class Scene;

struct SceneCommand {
    static constexpr std::int16_t kDisposedId = -2;
    static constexpr std::uint16_t kFlagCounted = 0x1;  // taken off the main thread
    static constexpr std::uint16_t kFlagRetry = 0x2;    // the handler asks to run it again later

    SceneCommand* next = nullptr;
    std::int16_t id = kDisposedId;
    std::uint16_t flags = 0;
    std::uint32_t taskId = 0;
    std::uintptr_t allocationSite = 0;  // code address of the allocating caller
    SceneValue16 slots[4];

    // Fill a record in place: next null, slots zeroed then copied, the id stored and the
    // retry flag cleared; the counted flag, task id and allocation site stay as allocation
    // set them.
    SceneCommand* construct(std::int32_t commandId);
    SceneCommand* construct(std::int32_t commandId, const SceneValue16& a);
    SceneCommand* construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b);
    SceneCommand* construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b,
                            const SceneValue16& c);
    SceneCommand* construct(std::int32_t commandId, const SceneValue16& a, const SceneValue16& b,
                            const SceneValue16& c, const SceneValue16& d);
    // The matrix form: the first 15 floats of the row-major matrix fill slots 0-2 and the
    // first three words of slot 3; its last word holds the handle.
    SceneCommand* constructWithMatrix(std::int32_t commandId, std::int32_t handle,
                                      const Varn::Kiva::Engine::Math::Matrix44& matrix);
    // Rows 0-2 from slots 0-2, row 3 from slot 3 with its last element forced to 1.0, and
    // the handle from the last word.
    void readMatrix(Varn::Kiva::Engine::Math::Matrix44* matrix, std::int32_t* handle) const;
    // The task id, which becomes 0 in the record: the caller owns it from now on.
    std::uint32_t takeTaskId();
    // Id -2 and the slots zeroed.
    void dispose();

    std::int32_t arg(int slot) const { return slots[slot].asInt(); }
};

// The ids the scene core itself handles or names.
enum SceneCommandId : std::int32_t {
    SCOM_NOP = 0,
    SCOM_SET_SCENE_PAUSED = 1,
    SCOM_DELETE_OBJECT = 2,
    SCOM_RELEASE_ELEMENT = 3,
    SCOM_DELETE_CONTROL = 4,
    SCOM_DELETE_CALLBACK = 5,
    SCOM_RELEASE_TASK_ID = 227,
    SCOM_SET_ACTOR_RIDE = 257,
};
constexpr std::int32_t kSceneCommandIdCount = 275;

// One command's work, run by the executor on the main thread with no scene lock held; a
// handler that must run later sets kFlagRetry on the record.
using SceneCommandHandler = void (*)(Scene& scene, SceneCommand& record);

}  // namespace vireo::scene
