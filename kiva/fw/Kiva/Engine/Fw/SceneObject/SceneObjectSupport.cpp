/*
 * Formats engine messages in a stack buffer and links, unlinks or moves task nodes in the
 * scheduler's table. Both log functions end in Send, which appends the message to the prefix
 * already in the buffer. The task functions fetch the table anew on each call and keep no pointer
 * to it.
 */
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace Common = ::Varn::Kiva::Engine::Common;

namespace {

// used is what snprintf returned: the length the prefix wanted, not what fitted. A prefix of 1,100
// characters is past the 1,024 limit, so the message is skipped and the cut prefix is logged
// alone. A negative result is set to 0 before the cast, which would otherwise make it huge.
void Send(int level, char* text, int used, const char* format, va_list arguments) {
    if (used < 0) used = 0;
    if (std::size_t(used) < kMessageSize) std::vsnprintf(text + used, kMessageSize - std::size_t(used), format, arguments);
    ::Varn::Kiva::Engine::EngineLog(text, level);
}

}  // namespace

void SceneObjectLog(int level, const char* format, ...) {
    char text[kMessageSize];
    va_list arguments;
    va_start(arguments, format);
    Send(level, text, 0, format, arguments);
    va_end(arguments);
}

void SceneObjectLogAt(int level, const char* path, int line, const char* function, const char* format, ...) {
    char text[kMessageSize];
    const int used = std::snprintf(text, sizeof text, "%s(%d): [%s]", path, line, function);
    va_list arguments;
    va_start(arguments, format);
    Send(level, text, used, format, arguments);
    va_end(arguments);
}

Common::TaskTable* SceneTaskTable() {
    Common::TaskScheduler* scheduler = Common::GetTaskScheduler();
    return scheduler ? scheduler->GetTable() : nullptr;
}

bool AddSceneTask(Common::TaskNode& node) {
    Common::TaskTable* table = SceneTaskTable();
    // A node already linked is turned down before the table sees it, and it stays where it is.
    return table && !node.IsLinked() && table->AddTask(&node);
}

void UnlinkSceneTask(Common::TaskNode& node) {
    Common::TaskTable* table = SceneTaskTable();
    if (!table) {
        node.Unlink();
        return;
    }
    table->Lock();
    node.Unlink();
    table->Unlock();
}

void MoveSceneTask(Common::TaskNode& node, std::int32_t row) { MoveSceneTask(node, row, node.threadSlot); }

void MoveSceneTask(Common::TaskNode& node, std::int32_t row, std::int32_t slot) {
    Common::TaskTable* table = SceneTaskTable();
    if (table && node.IsLinked()) {
        table->MoveTask(&node, row, slot);
        return;
    }
    node.row = row;
    node.threadSlot = slot;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
