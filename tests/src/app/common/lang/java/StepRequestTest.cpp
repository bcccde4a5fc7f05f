/*
 * Drives StepRequest through a scripted subclass that logs its step calls as letters, so a test
 * can compare the exact call order with one string. The step results are preset in public fields,
 * and the tests write the flags directly. RunPendingStep is then called again on the same object,
 * to show how the armed and open bits carry the state from one call to the next.
 */
#include <app/common/lang/java/StepRequest.h>
#include <gtest/gtest.h>

#include <string>

namespace vireo::lang::java {
namespace {

class ScriptedRequest : public StepRequest {
public:
    bool openResult = true;
    bool closeResult = true;
    bool runResult = true;
    bool disarmInRun = false;
    std::string calls;

protected:
    bool Open() override { return calls += "O", openResult; }
    bool Close() override { return calls += "C", closeResult; }
    bool Run() override {
        calls += "R";
        // Disarms the request from within its own step. The cast narrows the promoted complement
        // back to eight bits.
        if (disarmInRun) flags &= static_cast<std::uint8_t>(~kArmed);
        return runResult;
    }
    void Finish() override { calls += "F"; }
};

TEST(StepRequest, AnUnarmedRequestCallsNothing) {
    ScriptedRequest r;
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "");
    EXPECT_TRUE(r.EnsureClosed());  // never opened: Close is not called
    EXPECT_EQ(r.calls, "");
}

TEST(StepRequest, AnArmedRequestRunsOnceAndIsDisarmedEvenWhenRunFails) {
    ScriptedRequest r;
    r.flags = StepRequest::kArmed | 0x80;
    r.runResult = false;
    EXPECT_FALSE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "ORCF");
    EXPECT_EQ(r.flags, 0x80);  // the owner's bits stay
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "ORCF");
}

TEST(StepRequest, AFailedOpenKeepsTheRequestArmedAndClosed) {
    ScriptedRequest r;
    r.flags = StepRequest::kArmed;
    r.openResult = false;
    EXPECT_FALSE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "O");
    EXPECT_EQ(r.flags, StepRequest::kArmed);
    // Nothing arms the request again here. The bit survived the failed Open, so the second call
    // starts at Open and the log grows from O to OORCF.
    r.openResult = true;
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "OORCF");
}

TEST(StepRequest, AFailedCloseReturnsRunsResultAndStaysOpen) {
    ScriptedRequest r;
    r.flags = StepRequest::kArmed;
    r.closeResult = false;
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "ORCF");
    EXPECT_EQ(r.flags, StepRequest::kOpen);
    r.flags |= StepRequest::kArmed;
    r.closeResult = true;
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "ORCFRCF");  // no second Open
}

TEST(StepRequest, ARunThatDisarmsItselfIsNotFinished) {
    ScriptedRequest r;
    r.flags = StepRequest::kArmed;
    r.disarmInRun = true;
    EXPECT_TRUE(r.RunPendingStep());
    EXPECT_EQ(r.calls, "ORC");
}

}  // namespace
}  // namespace vireo::lang::java
