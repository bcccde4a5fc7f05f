// The fixture class of the cutscenes' scripts, loaded under the name the game calls.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <app/common/cinema/CinemaServices.h>
#include <app/common/lang/java/vm/ClassTable.h>

#include "JavaTestSupport.h"

namespace vireo::test {

// javac writes no '-' into a class name; the class file format has no such rule. The name is
// one constant of the pool, so the same-length rename leaves every offset as it was.
inline lang::java::LoadedClass* loadCutsceneEditor() {
    std::vector<std::uint8_t> bytes = lang::java::test::classBytes("cutscene", "cutscene_editor");
    EXPECT_FALSE(bytes.empty());
    const std::string from = "cutscene_editor", to = cinema::kCutsceneEditorClass;
    EXPECT_EQ(from.size(), to.size());
    int renamed = 0;
    for (std::size_t at = 0; at + from.size() <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, from.data(), from.size()) != 0) continue;
        std::memcpy(bytes.data() + at, to.data(), to.size());
        ++renamed;
    }
    EXPECT_GE(renamed, 1);
    return lang::java::loadClassFileLocked(bytes.data(), bytes.size());
}

}  // namespace vireo::test
