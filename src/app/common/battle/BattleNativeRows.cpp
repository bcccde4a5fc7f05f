/*
 * Connects the scripts' two nativeCall methods, for Battle and Chara, to the battle main object.
 * Both functions pop their arguments from the VM stack, call the battle under its lock and push
 * one integer back. The row table pairs class and method names with these functions, and two
 * accessors hand it out with its length.
 */
#include "BattleNativeRows.h"

#include <app/common/battle/BattleMain.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>

namespace vireo::battle {
namespace {

namespace java = lang::java;

// A string argument as a name: up to the first zero and at most FixedName's length; a null
// reference gives the empty name.
FixedName popName(java::VmContext* c) {
    const java::VmSlot s = java::popSlot(c);
    if (s.value == 0) return FixedName{};
    const char* text = java::vmText(static_cast<java::VmAddr>(s.value));
    return FixedName::fromText(text, strnlen(text, FixedName::kMaxLength));
}

void battleNativeCall(java::VmContext* c) {
    const FixedName name = popName(c);
    std::int32_t a[5];
    // The last argument lies on top of the stack, so the name comes off first and the integers
    // fill the array from the back.
    for (std::int32_t i = 4; i >= 0; --i) a[i] = static_cast<std::int32_t>(java::popSlot(c).value);
    BattleMain* b = BattleMain::instance();
    std::int32_t result = 0;
    if (b != nullptr) {
        ThreadUtil::MutexExLock guard(&b->lock);
        result = b->nativeCall(a[0], a[1], a[2], a[3], a[4], name);
    }
    // A result is pushed even without a battle, then 0, since the script expects one integer on
    // its stack.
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
