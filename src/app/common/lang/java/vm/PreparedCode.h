// Prepared code: a method's bytecode decoded once, at its first run, into a row of
// operations the interpreter dispatches directly (operands decoded, local indices and
// branch targets checked ahead, constants of the class's own pool read). A method whose
// code the preparer does not take (jsr and ret, a branch into the middle of an instruction,
// a refused or unknown opcode, a malformed switch) keeps the checked byte loop, so either
// way the machine behaves the same. Member references still resolve through the class
// table's constant caches at run time, since every load and unload clears them; instance
// field slots and the prepared code a call runs are cached in the operations themselves and
// cleared alongside.
#pragma once
#include <cstdint>

#include "ClassTable.h"

namespace vireo::lang::java {

struct PreparedCode;

// The prepared code of m (a method of the loaded class c), made at the first call; null when
// the method keeps the checked byte loop. Thread-safe.
const PreparedCode* preparedCodeOf(ClassRecord* c, MethodRecord* m);

// Runs one frame of prepared code from the instruction at pc (a position in the method's
// bytecode: its start, or the invoke a pause unwound from) until it returns, pauses or is
// abandoned.
// The method's name text (read once when it was prepared).
const char* preparedMethodName(const PreparedCode* code);

void runPreparedFrame(VmContext* ctx, ClassRecord* c, const PreparedCode* code, const std::uint8_t* pc);

// Drops the prepared code of every method of c; the class table calls it before a class's
// memory is freed. No script may be running in any context then.
void forgetPreparedCode(const ClassRecord* c);

// Clears the field slots and callees cached in every prepared operation; the class table
// calls it on every load and unload (fields may move, prepared code may go).
void forgetPreparedCaches();

namespace testing {
// Off: every method runs in the checked byte loop (to compare the two loops).
void setPreparedCodeEnabled(bool enabled);
}  // namespace testing

}  // namespace vireo::lang::java
