// Shared helpers of the script machine tests: fixture class files compiled by javac at
// build time, machine start-up and int calls by class and method name.
#pragma once
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::lang::java::test {

// The bytes of fixtures/<group>/<name>.class as compiled; empty when missing.
std::vector<std::uint8_t> classBytes(const std::string& group, const std::string& name);
// Starts the thread registry, the debug log and the pools (once per process; a test
// environment of every script machine test runs it before the first test).
void initMachine();
// Puts back the program-wide state tests change: unloads every class, and clears the
// native table, the script sheet lookup and the dynamic script ids; the prepared loop and
// static initialisation are on again.
void restoreMachine();

// The base of the script machine fixtures: each test ends with the machine as the first
// test found it, whatever order the tests run in, and with no pooled context still held.
class MachineTest : public ::testing::Test {
protected:
    void TearDown() override;
};
// Loads a fixture class (fails the test when it does not load).
LoadedClass* loadFixture(const std::string& group, const std::string& name);
// Calls the static int method with no arguments; the call's return code in *code.
std::int32_t callInt(VmContext* context, const char* className, const char* method, int* code = nullptr);

// One line of a natives list file: the class, its row, the method and its descriptor.
struct ListedNative {
    std::string className, row, method, descriptor;
    // Argument slots and whether a result is pushed, read from the descriptor.
    int arguments() const;
    bool pushes() const { return descriptor.back() != 'V'; }
};
// The natives of a list file, skipping blank and '#' lines; empty when it cannot be read.
std::vector<ListedNative> listedNatives(const char* path);

}  // namespace vireo::lang::java::test
