// What the battle's and the characters' script native-call tables share: the call's arguments,
// an entry's kind, and the answer for the kinds that run nothing.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>

namespace vireo::battle::nativecall {

struct NativeArgs {
    std::int32_t a0, a1, a2, a3;
    const FixedName& name;
};

enum class EntryKind : std::uint8_t { Undefined, Silent, Run, Pending };

// True for an entry that runs. An undefined or pending id is reported (the pending one with
// the table's owner, "battle" or "character"); none of the three other kinds runs.
inline bool entryRuns(EntryKind kind, std::int32_t id, const char* owner, const char* file, int line) {
    constexpr std::uint32_t kRoleBattle = 14;
    switch (kind) {
    case EntryKind::Undefined:
        reportDebugError(nullptr, file, line, kRoleBattle, "未定義<%d>のコマンドが呼ばれました", id);
        return false;
    case EntryKind::Silent:
        return false;
    case EntryKind::Pending:
        reportDebugError(nullptr, file, line, kRoleBattle, "%s native call %d is not handled yet", owner, id);
        return false;
    case EntryKind::Run:
        break;
    }
    return true;
}

}  // namespace vireo::battle::nativecall
