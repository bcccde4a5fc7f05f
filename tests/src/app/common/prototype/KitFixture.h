// What every test of the kit stands on: the program's memory spaces (with "DebugSpace") made
// once as program entry makes them, debug drawing switched on so the drawn primitives can be
// read back, and a manager created for each test and destroyed after it.
#pragma once
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/prototype/Item.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>

#include <Kiva/Engine/Memory/Spaces.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <gtest/gtest.h>

namespace vireo::PrototypeMenu::test {

namespace Mem = Varn::Kiva::Engine::Memory;

// Statics take blocks while a space exists and give them back at exit, so the spaces are
// made once for the whole program and never again over the same region.
class ProgramSetUp : public ::testing::Environment {
public:
    static constexpr std::size_t kRegion = 8 << 20;
    static constexpr std::size_t kDefaultRegion = 16 << 20;

    void SetUp() override {
        if (Mem::GetDefaultSpace()) return;
        Mem::SetDefaultSpaceRegion(kDefaultRegion, defaultMemory_);
        Mem::SetDebugSpaceRegion(kRegion, debugMemory_);
        Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 64, Mem::kListenerRecordSize * 64);
        Mem::InitializeSpaces();
        ThreadUtil::initialize();
        initDebugLog();
    }

private:
    alignas(16) static inline unsigned char defaultMemory_[kDefaultRegion];
    alignas(16) static inline unsigned char debugMemory_[kRegion];
};

inline ::testing::Environment* const gProgramSetUp = ::testing::AddGlobalTestEnvironment(new ProgramSetUp);

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        DebugOptionFlags[kDebugDrawWord] |= kDebugDrawSwitch;
        debug::testing::takeDrawnShapes();
        debug::testing::takeDrawnTextBoxes();
        debug::testing::takeDrawnTexts();
        manager_ = createPrototypeMenuManager(sounds_);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        testing::failDebugAllocationAfter(-1);
        testing::setInputStep(nullptr);
        debug::testing::setViewportOverride(nullptr);
        destroyPrototypeMenuManager();
        DebugOptionFlags[kDebugDrawWord] &= ~kDebugDrawSwitch;
    }

    // An item of the kind hung under parent (null: none), at (x, y) sized (w, h).
    template <class T = Item>
    static T* make(std::int32_t kind, Item* parent, float x, float y, float w, float h) {
        Item* item = createItemOfKind(kind);
        EXPECT_NE(item, nullptr);
        item->position = Vector(x, y, 0.0f, 1.0f);
        item->size = Vector(w, h, 0.0f, 1.0f);
        if (parent != nullptr) parent->appendChild(item);
        return static_cast<T*>(item);
    }

    FixedName sounds_[4] = {FixedName{}, FixedName::fromText("se_decide"), FixedName{}, FixedName::fromText("se_move")};
    PrototypeMenuManager* manager_ = nullptr;
};

}  // namespace vireo::PrototypeMenu::test
