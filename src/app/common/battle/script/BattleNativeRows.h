// The script machine's rows for the battle's native calls: "Battle" nativeCall(id, a0..a3,
// name) reaches the battle main object's dispatcher and "Chara" nativeCall(id, handle,
// a0..a3, name) its character forwarder, each under the battle lock. Without a battle main
// object both answer 0. The program appends these rows to its one native table.
#pragma once
#include <app/common/lang/java/vm/JavaVm.h>

#include <cstdint>

namespace vireo::battle {

const lang::java::NativeRow* battleNativeRows();
std::int32_t battleNativeRowCount();

}  // namespace vireo::battle
