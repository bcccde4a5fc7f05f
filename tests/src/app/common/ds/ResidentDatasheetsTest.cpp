#include <gtest/gtest.h>

#include <string>

#include <app/common/ds/ResidentDatasheets.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo::ds::devutil;

namespace {
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(ResidentDatasheets, WithoutTheSheetReaderLoadSaysAbsentAndReloadUnloadsThenLoads) {
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(-1, loadResidentDatasheets());
    EXPECT_EQ(1u, count(capture.Text(), "resident update 0 not done"));
    EXPECT_EQ(0, reloadResidentDatasheets());  // whatever the two steps report
    const std::string text = capture.Text();
    const std::size_t unload = text.find("resident update 1 not done");
    ASSERT_NE(std::string::npos, unload);
    EXPECT_EQ(2u, count(text, "resident update 0 not done"));
    EXPECT_LT(unload, text.rfind("resident update 0 not done"));
}
