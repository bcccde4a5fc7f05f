// The GUI heap for one test, and the reports made while it runs.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>

namespace vireo::gui::test {

// Gives each test a GUI heap of its own, with the debug log switched on and its output captured.
// TearDown expects the byte count SetUp took right after making the heap, so a derived fixture
// frees its objects before calling the base TearDown.
class GuiHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ASSERT_NE(GuiMemoryAllocator::createHeap(), nullptr);
        bytesBefore_ = GuiMemoryAllocator::bytesInUse();
        capture_.Clear();
    }
    void TearDown() override {
        // Every object a test made is gone again.
        EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), bytesBefore_);
        GuiMemoryAllocator::destroyHeap();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Empties the capture as it reads, so the next call returns only what was logged since.
    std::string reports() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character on, so overlaps count: "aa" is found twice in "aaa".
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::int32_t bytesBefore_ = 0;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

}  // namespace vireo::gui::test
