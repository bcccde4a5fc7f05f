// The Fsm natives as the machine calls them: arguments pushed in declared order on a pooled
// context's operand stack, the answer read from its top, over a test scene whose actor the
// script id names.
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/natives/JavaNativeInterfaceFsm.h>
#include <app/common/scene/actor/SceneActorFsm.h>

#include "../lang/java/JavaTestSupport.h"
#include "../scene/SceneFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace vireo::lang::java::natives {
namespace {

NativeFunction rowOf(const char* method) {
    for (std::size_t i = 0; i < fsmRowCount(); ++i)
        if (std::strcmp(fsmRows()[i].className, "Fsm") == 0 && std::strcmp(fsmRows()[i].methodName, method) == 0)
            return fsmRows()[i].function;
    return nullptr;
}

class FsmNativesTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        context_ = JavaVm::acquireContext(kPoolNorm);
        ASSERT_NE(context_, nullptr);
        base_ = context_->stackTop;
        actor_ = scene_->findActor(scene_->createObject(scene::kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
        if (!actor_->fsmContext) actor_->createFsmContext();
        actor_->fsmContext->bindScript(scene::test::name("chara"), actor_->handle());
        actor_->fsmContext->scriptId = actor_->typeIndex();
        takePosted();
    }
    void TearDown() override {
        for (void* block : blocks_) vmFree(block);
        JavaVm::releaseContext(context_);
        scene_->lock(scene::Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(scene::Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    void pushInt(std::int32_t v) { pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(v)}); }
    void pushText(const char* text) {
        const std::size_t length = std::strlen(text);
        auto* block = static_cast<char*>(vmAllocate(length + 1));
        std::memcpy(block, text, length + 1);
        blocks_.push_back(block);
        pushSlot(context_, VmSlot{kSlotCharArray, std::uint16_t(length), vmOffset(block)});
    }
    // Calls the native and answers its result; the stack must hold that one value then.
    std::int32_t call(const char* method) {
        NativeFunction f = rowOf(method);
        EXPECT_NE(f, nullptr) << method;
        if (!f) return -1;
        f(context_);
        EXPECT_EQ(context_->stackTop, base_ - 1) << method << ": its arguments taken, its answer left";
        return std::int32_t(popSlot(context_).value);
    }
    // The motions posted on the scene's list 0 since the last look (command 147).
    std::vector<std::string> motions() {
        std::vector<std::string> out;
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seen_; i < listed.size(); ++i)
            if (listed[i].id == 147 && listed[i].arg(0) == actor_->handle())
                out.emplace_back(listed[i].slots[1].asName().c_str());
        seen_ = listed.size();
        return out;
    }

    VmContext* context_ = nullptr;
    VmSlot* base_ = nullptr;
    scene::SceneActor* actor_ = nullptr;
    std::vector<void*> blocks_;
    std::size_t seen_ = 0;
};

TEST_F(FsmNativesTest, PlayActionPostsTheNamedActionOnTheActorOfTheScriptId) {
    pushInt(actor_->fsmContext->scriptId);
    pushText("c001_walk");
    pushInt(1);
    // The test actor holds no motions: the post goes, the answer says none is held.
    EXPECT_EQ(call("playAction"), 0);
    EXPECT_EQ(motions(), std::vector<std::string>{"c001_walk"});

    pushInt(actor_->fsmContext->scriptId + 1);  // no actor has it
    pushText("c001_walk");
    pushInt(1);
    EXPECT_EQ(call("playAction"), 0);
    EXPECT_TRUE(motions().empty());
}

TEST_F(FsmNativesTest, RequestStateAsksTheActorsChangeWithItsArgument) {
    pushInt(actor_->fsmContext->scriptId);
    pushInt(13);
    pushInt(4);
    EXPECT_EQ(call("requestState"), 1);
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 140);
    EXPECT_EQ(posted[0].object, actor_->handle());
    EXPECT_EQ(posted[0].values[0], 13);
    EXPECT_EQ(posted[0].values[1], 4);

    pushInt(-1);
    pushInt(0);
    pushInt(0);
    EXPECT_EQ(call("requestState"), 0);
    EXPECT_TRUE(takePosted().empty());
}

}  // namespace
}  // namespace vireo::lang::java::natives
