// The script class Fsm: what a character's state-machine class asks of its own actor (its
// actions and its state changes). The application joins these rows into the one native table
// it installs.
#pragma once
#include <cstddef>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::lang::java::natives {

const NativeRow* fsmRows();
std::size_t fsmRowCount();

}  // namespace vireo::lang::java::natives
