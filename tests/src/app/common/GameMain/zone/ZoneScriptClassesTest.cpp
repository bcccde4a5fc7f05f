// The zone's script class group as the game loads it: javac class files in an archive, read
// by the data-sheet loader, loaded by the script machine and kept in the live zone manager's
// class list until the zone's teardown gives them back.
#include <gtest/gtest.h>

#include <app/common/GameMain/zone/ZoneScriptClasses.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneServices.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>
#include <utility>
#include <vector>

#include "IoFixture.h"
#include "JavaTestSupport.h"

namespace vireo {
namespace {

// 110 is 6e in hexadecimal, which is why the log names file 1 of this group 000006e_0000001.
constexpr std::uint32_t kGroup = 110;

std::uint64_t classFileId(std::uint32_t index) {
    return FileIdProbe::makeFileId(5, FixedName::formatHexIdPair(kGroup, index), 0, nullptr);
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Packs three class files into an archive and connects the loader to the zone's class sink, so a
// test only has to load the group by number.
class ZoneScriptClassesTest : public io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        lang::java::test::initMachine();
        // Counted after the machine is set up, so that classes it brings along are not taken for
        // ones a test left behind.
        baseline_ = lang::java::loadedClassCount();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        // The test counts log lines, so the switch has to be on whatever its state was; TearDown
        // puts the old state back.
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        const std::vector<std::uint8_t> callbacks = lang::java::test::classBytes("zonecb", "ZoneCallbacks");
        const std::vector<std::uint8_t> extra = lang::java::test::classBytes("zonecb", "ZoneExtra");
        ASSERT_FALSE(callbacks.empty());
        ASSERT_FALSE(extra.empty());
        // Files 0 and 3 are whole classes; file 1 is a class cut short.
        const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> files = {
            {classFileId(0), callbacks},
            {classFileId(1), std::vector<std::uint8_t>(callbacks.begin(), callbacks.begin() + 40)},
            {classFileId(3), extra}};
        // The group has no file 2. File 3 is still expected to load, so neither the gap nor the
        // refused file 1 before it may end the loading.
        std::vector<pack::PackEntry> entries;
        for (const auto& f : files)
            entries.push_back(io::test::entry(f.first, f.second, true, "script/" + std::to_string(entries.size())));
        ASSERT_EQ(io::kAddListOk, registerPack(io::test::buildOrFail(entries), 8, "sys/vireo_img.win32.bin"));
        controller_->setDefaultMethodIndex(io::kMethodImage);
        loader_.setScriptClassSink(ZoneScriptClasses::instance());
    }
    void TearDown() override {
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        EXPECT_EQ(baseline_, lang::java::loadedClassCount()) << "classes left loaded";
        ControllerFixture::TearDown();
    }
    // Follows a handle from the manager's list through its slot to the class record. The cast is
    // unchecked, so only handles of loaded classes may be passed; null gives null.
    static const lang::java::ClassRecord* classOf(void* handle) {
        return handle ? lang::java::classAt(int(static_cast<lang::java::LoadedClass*>(handle)->slot)) : nullptr;
    }

    loader::DatasheetLoader loader_;
    int baseline_ = 0;
    bool logWasOn_ = false;
};

TEST_F(ZoneScriptClassesTest, TheZonesClassesStayLoadedUntilItsTeardown) {
    plat::os::testing::DebugOutputCapture capture;
    zone::ZoneServices services;
    {
        // The inner block limits the manager's life: the second load further down has to run with
        // no live zone manager.
        zone::ZoneManager manager(110, 0, nullptr, &services);
        const std::uint32_t versionBefore = lang::java::javaSaveVersion();
        // The result counts the classes kept, not the files read: three files are logged, the one
        // cut to 40 bytes is refused, and two remain.
        EXPECT_EQ(2, loader_.loadScriptClassGroup(kGroup));
        const std::string log = capture.Text();
        EXPECT_EQ(3u, occurrences(log, "javacode "));
        EXPECT_EQ(1u, occurrences(log, "script class 000006e_0000001 (40 bytes) was refused"));
        ASSERT_EQ(2, manager.resourceCount());
        EXPECT_NE(nullptr, lang::java::findClass("ZoneCallbacks"));
        EXPECT_EQ(lang::java::findClass("ZoneCallbacks"), classOf(manager.resource(0)));
        EXPECT_EQ(lang::java::findClass("ZoneExtra"), classOf(manager.resource(1)));
        // Both are in the script save version's digest.
        EXPECT_EQ(1, classOf(manager.resource(0))->saved);
        EXPECT_EQ(1, classOf(manager.resource(1))->saved);
        EXPECT_NE(versionBefore, lang::java::javaSaveVersion()) << "a save made before them is told apart";
        EXPECT_EQ(baseline_ + 2, lang::java::loadedClassCount());
        // Teardown may take several calls and returns true once it is done. The limit of 100 turns
        // a teardown that never ends into a failed check.
        int calls = 0;
        while (!manager.teardown(false) && calls < 100) ++calls;
        ASSERT_LT(calls, 100);
        EXPECT_EQ(0, manager.resourceCount());
        EXPECT_EQ(nullptr, lang::java::findClass("ZoneCallbacks"));
        EXPECT_EQ(nullptr, lang::java::findClass("ZoneExtra"));
    }
    // Without a zone manager no list takes the classes: each is reported and unloaded again.
    capture.Clear();
    // Both whole classes are loaded again but find no list, so the result is 0 with two reports.
    // The short file does not add a third, because it is refused before a list is needed.
    EXPECT_EQ(0, loader_.loadScriptClassGroup(kGroup));
    EXPECT_EQ(2u, occurrences(capture.Text(), "no zone class list takes it"));
    EXPECT_EQ(nullptr, lang::java::findClass("ZoneCallbacks"));
}

}  // namespace
}  // namespace vireo
