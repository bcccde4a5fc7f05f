// What every scene object shares: the engine message (one text of at most 1,024 bytes, an
// optional source-position prefix) and the frame-task table the objects link their nodes
// into (the published scheduler's; while there is none, nodes stay unlinked).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>

namespace Varn::Kiva::Engine::Common {
class TaskTable;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

inline constexpr std::size_t kMessageSize = 1024;

// Formats the message and hands it to the engine log at level.
void SceneObjectLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with "path(line): [function]" before the message.
void SceneObjectLogAt(int level, const char* path, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

::Varn::Kiva::Engine::Common::TaskTable* SceneTaskTable();
// Links an unlinked node at its row and slot; false when there is no table or it refused.
bool AddSceneTask(::Varn::Kiva::Engine::Common::TaskNode& node);
// Unlinks under the table's lock (a bare unlink without a table).
void UnlinkSceneTask(::Varn::Kiva::Engine::Common::TaskNode& node);
// A linked node moves to (row, its slot); an unlinked one only records the row.
void MoveSceneTask(::Varn::Kiva::Engine::Common::TaskNode& node, std::int32_t row);
// The same with another thread slot as well (appended at the tail of that list).
void MoveSceneTask(::Varn::Kiva::Engine::Common::TaskNode& node, std::int32_t row, std::int32_t slot);

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
