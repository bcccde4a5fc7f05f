// The script's blocking confirm over a running prototype menu kit: the native waits on the
// calling thread while "#modal" is answered from the menus' side, and gives the kit's answer
// unchanged, 1 for OK and 0 for Cancel (one conversion, the kit's).
#include "../prototype/KitFixture.h"

#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/natives/JavaNativeInterfaceWindow.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace vireo::lang::java::natives {
namespace prototype_dialog_natives_test {

using namespace std::chrono_literals;
namespace kit = PrototypeMenu;

// Matches on the method name alone and gives null when no row has it, which the test checks before
// its first call.
NativeFunction messageRow(const char* method) {
    for (const NativeRow* r = windowMessageRows(); r < windowMessageRows() + windowMessageRowCount(); ++r)
        if (std::strcmp(r->methodName, method) == 0) return r->function;
    return nullptr;
}

class PrototypeDialogNativesTest : public kit::test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(initVmRegion());
        context_ = std::make_unique<VmContext>();
        // The operand stack grows down from emptyStack(): a context is empty when stackTop stands
        // there, and a pushed slot lowers it by one.
        context_->stackTop = context_->emptyStack();
    }
    void TearDown() override {
        // The test frees its text and nulls the pointer each round, so a text is left here only
        // when a round stopped early.
        if (text_ != nullptr) vmFree(text_);
        KitTest::TearDown();
    }
    void pushText(const char* text) {
        const std::size_t length = std::strlen(text);
        text_ = static_cast<char*>(vmAllocate(length + 1));
        std::memcpy(text_, text, length);
        pushSlot(context_.get(), VmSlot{5, std::uint16_t(length), vmOffset(text_)});
    }
    // The window is opened from another thread at a moment this one cannot know, so it is polled
    // every 2 ms, for 5 s at most.
    bool modalShown() {
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            if (kit::isWindowVisible("#modal", nullptr) == 1) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Plays the user's part. The key is handled under menuLock because the asking thread is at
    // work on the same kit; the callbacks are dispatched only after the lock is given back.
    void decide(const char* item) {
        kit::focusItem("#modal", item);
        kit::takeLock(&manager_->menuLock, "menuLock");
        if (kit::Window* w = kit::findWindow("#modal", false)) w->handleKey(kit::kKeyDecide, w->findItem(item));
        kit::giveLock(&manager_->menuLock, "menuLock");
        kit::dispatchCallBackEvents();
    }

    std::unique_ptr<VmContext> context_;
    char* text_ = nullptr;
};

TEST_F(PrototypeDialogNativesTest, TheBlockingConfirmAnswersOneForOkAndZeroForCancel) {
    const NativeFunction askConfirm = messageRow("askConfirm");
    ASSERT_NE(askConfirm, nullptr);
    struct Case {
        const char* button;
        std::int32_t answer;
    } cases[] = {{"ok", 1}, {"calsel", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pushText("Sure?");
        // The native blocks its caller until the answer comes, so it needs a thread of its own.
        // With the deferred policy it would not start before get(), and no window would appear to
        // answer.
        auto asked = std::async(std::launch::async, [&] { askConfirm(context_.get()); });
        ASSERT_TRUE(modalShown());
        decide(c.button);
        ASSERT_EQ(asked.wait_for(5s), std::future_status::ready);
        asked.get();
        // One slot in, one out: the text was taken and the answer pushed.
        ASSERT_EQ(context_->emptyStack() - context_->stackTop, 1);
        EXPECT_EQ(std::int32_t(popSlot(context_.get()).value), c.answer);
        EXPECT_EQ(kit::findWindow("#modal", true), nullptr);
        vmFree(text_);
        text_ = nullptr;
    }
}

}  // namespace prototype_dialog_natives_test
}  // namespace vireo::lang::java::natives
