/*
 * Carries native calls from the script machine to the battle main object. A handler takes its
 * arguments off the machine's stack, calls the object while holding its lock, and pushes one
 * integer back. The name is the last argument and so the first one popped; the integers follow in
 * reverse order. The row table at the end ties the handlers to their script names.
 */
#include "BattleNativeRows.h"

#include <app/common/battle/main/BattleMain.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>

namespace vireo::battle {
namespace {

namespace java = lang::java;

// A string argument as a name; a null reference gives the empty name. A text too long for a
// name is refused (the empty name) rather than cut into the name of something else.
FixedName popName(java::VmContext* c) {
    const java::VmSlot s = java::popSlot(c);
    if (s.value == 0) return FixedName{};
    const char* text = java::vmText(static_cast<java::VmAddr>(s.value));
    // Counting stops one past the limit, so an overlong text yields kMaxLength + 1 and differs
    // from one that just fits.
    const std::size_t length = strnlen(text, FixedName::kMaxLength + 1);
    if (length > FixedName::kMaxLength) {
        debugPrintf("[Battle] a script name longer than %d characters names nothing: %.*s...\n",
                    int(FixedName::kMaxLength), int(FixedName::kMaxLength), text);
        return FixedName{};
    }
    return FixedName::fromText(text, length);
}

void battleNativeCall(java::VmContext* c) {
    const FixedName name = popName(c);
    std::int32_t a[5];
    // The first integer popped is a3 and goes to a[4]; the last is the id in a[0].
    for (std::int32_t i = 4; i >= 0; --i) a[i] = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleMain* b = BattleMain::instance();
    std::int32_t result = 0;
    if (b != nullptr) {
        ThreadUtil::MutexExLock guard(&b->lock);
        result = b->nativeCall(a[0], a[1], a[2], a[3], a[4], name);
    }
    java::pushInt(c, result);
}

void charaNativeCall(java::VmContext* c) {
    const FixedName name = popName(c);
    std::int32_t a[6];
    for (std::int32_t i = 5; i >= 0; --i) a[i] = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleMain* b = BattleMain::instance();
    std::int32_t result = 0;
    if (b != nullptr) {
        ThreadUtil::MutexExLock guard(&b->lock);
        result = b->charaNativeCall(a[0], a[1], a[2], a[3], a[4], a[5], name);
    }
    // Pushed on both paths, so the script gets its one result even without a battle.
    java::pushInt(c, result);
}

const java::NativeRow kRows[] = {
    {"Battle", "nativeCall", battleNativeCall},
    {"Chara", "nativeCall", charaNativeCall},
};

}  // namespace

const lang::java::NativeRow* battleNativeRows() { return kRows; }
std::int32_t battleNativeRowCount() { return std::int32_t(sizeof kRows / sizeof kRows[0]); }

}  // namespace vireo::battle
