// Shared by the Scene's source files only.
#pragma once
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vireo::scene {
class SceneObjectMoveControl;
}

namespace vireo::scene::detail {

// A 16-byte name (or a command slot's name) as terminated text: its 16 bytes need not end in
// a zero.
struct NameText {
    char text[sizeof(FixedName::chars) + 1] = {};
    explicit NameText(const FixedName& name) { std::memcpy(text, name.chars, sizeof name.chars); }
    explicit NameText(const SceneValue16& slot) : NameText(slot.asName()) {}
};

// The reports' source name.
constexpr const char* kReportFile = "src/app/common/scene/Scene";
// Reports with flag 1 go to the on-screen list only.
extern const char kQuietReport;
constexpr std::uint32_t kRoleScene = 8;
constexpr std::uint32_t kRoleSceneYellow = 0x8008;
constexpr std::uint32_t kRoleShadow = 29;
constexpr std::uint32_t kRoleMoveControl = 22;  // scene objects' movement and pauses

using ObjectPoolNull = Gf::GfMemBlockClassWithMutex<SceneObjectNull, ThreadUtil::MutexEx>;
using ObjectPoolActor = Gf::GfMemBlockClassWithMutex<SceneActor, ThreadUtil::MutexEx>;
using ObjectPoolCamera = Gf::GfMemBlockClassWithMutex<SceneCamera, ThreadUtil::MutexEx>;
using ObjectPoolBg = Gf::GfMemBlockClassWithMutex<SceneBgRuntimeObject, ThreadUtil::MutexEx>;
using ObjectPoolObstacle = Gf::GfMemBlockClassWithMutex<SceneObstacle, ThreadUtil::MutexEx>;
using CommandPool = Gf::GfMemBlockClassWithMutex<SceneCommand, ThreadUtil::MutexEx>;

// The scene's sleeps (1 ms waits), through the test hook when one is set.
void sceneSleep(std::uint32_t ms);
// Logs "[Scene] <what> is not built yet" once per distinct text pointer.
void logAbsentOnce(const char* what);
// Logs "[SceneDataSheet] <text>" the first time its flag is found clear.
void sayDataSheetOnce(std::atomic<bool>& said, const char* text);
// The object's move control; null without one (or without a scene).
SceneObjectMoveControl* moveControlOf(const SceneObject& object);
// The background's far limit of camera clip distances; false (one log line) while no
// background installs one.
bool cameraFarLimit(float* out);
// The installed save registrars (SceneSave.cpp); nothing when none is installed.
void addSaveSection(Scene* scene);
// A new scene starts the debug overlay's statistic peaks and windows afresh.
void resetDebugOverlayPeaks();
void removeSaveSection(Scene* scene);

}  // namespace vireo::scene::detail
