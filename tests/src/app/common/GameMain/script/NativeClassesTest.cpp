// The native script classes: the package built into the program holds every one as javac
// classes the script machine loads; a package without one, or with one the machine refuses,
// names it. Beside them, the resident effect packs of start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <app/common/ds/Xkq.h>
#include <app/common/GameMain/startup/ResidentEffects.h>
#include <app/common/GameMain/script/ScriptNativeClasses.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include "KvqWriter.h"

namespace {

using namespace vireo::resident;
namespace java = vireo::lang::java;

// The built-in package's entries, each (name, class file bytes).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> builtInEntries() {
    std::size_t size = 0;
    // The size comes back through the pointer, and the returned bytes belong to the program, so
    // they are only read here.
    const std::uint8_t* package = nativeClassPackage(&size);
    // relocate works in place on the buffer it is given, so it gets a private copy and the
    // built-in bytes stay as they are.
    std::vector<std::uint8_t> copy(package, package + size);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot stand in a function
    // that returns a value, so a failure here is recorded and the walk goes on.
    EXPECT_TRUE(vireo::ds::XkqPackage::relocate(copy.data(), std::uint32_t(size)));
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (std::uint32_t i = 0; i < vireo::ds::XkqPackage::entryCount(copy.data(), std::uint32_t(size)); ++i) {
        FixedName name;
        std::uint32_t offset = 0, length = 0;
        EXPECT_TRUE(vireo::ds::XkqPackage::entryAt(copy.data(), std::uint32_t(size), i, &name, &offset, &length));
        // Name and bytes are copied out because the relocated buffer ends with this function.
        entries.emplace_back(name.c_str(), std::vector<std::uint8_t>(copy.begin() + offset, copy.begin() + offset + length));
    }
    return entries;
}

// Fixture whose table_ receives the loaded classes, one slot per native class. TearDown releases
// them and checks that the slots are null again and that a class can no longer be found by name,
// so one test's classes do not reach the next.
class NativeClasses : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
    }
    void TearDown() override {
        // This also runs after a test that has already released its classes or whose last
        // registration failed, so releasing must accept null slots.
        releaseScriptNativeClasses(table_);
        for (java::LoadedClass* c : table_) EXPECT_EQ(nullptr, c);
        EXPECT_EQ(nullptr, java::findClass("Math"));
    }
    // Starts all null, so a slot that registration never reached can be told from a loaded one.
    java::LoadedClass* table_[kNativeClassCount] = {};
};

TEST_F(NativeClasses, RegisteringInstallsTheNativeTableSoWindowGameAndPartyNativesBind) {
    std::size_t size = 0;
    const std::uint8_t* package = nativeClassPackage(&size);
    // Success is a null return; otherwise the result is the text naming what failed.
    ASSERT_EQ(nullptr, registerScriptNativeClasses(package, size, table_));
    const java::ClassRecord* window = java::findClass("Window");
    ASSERT_NE(nullptr, window);
    for (const auto& m : {std::pair<const char*, const char*>{"hideProduct", "(I)I"},
                          {"isProductClosed", "(ZILjava/lang/String;)Z"},
                          {"openSystemWindowByName", "(Ljava/lang/String;Z)V"}}) {
        // The lookup takes name and descriptor together. "(ZILjava/lang/String;)Z", for example,
        // takes a boolean, an int and a String and returns a boolean.
        const java::MethodRecord* method = java::findMethod(window, m.first, m.second);
        ASSERT_NE(nullptr, method) << m.first;
        // Finding the method only proves that the class declares it; a non-null function proves
        // that the native table had a matching row.
        EXPECT_NE(nullptr, java::nativeFunctionOf(method)) << m.first;
    }
    // The game's, the zone building's, the party's and the sound's natives bind from the same table.
    struct Native {
        const char* className;
        const char* method;
        const char* descriptor;
    };
    for (const Native& n : {Native{"Game", "waitMilliseconds", "(I)V"}, Native{"Game", "startQuest", "(I)V"},
                            Native{"Game", "getMainState", "()I"}, Native{"Game", "isBattleIdle", "()I"},
                            Native{"BattleTestMap", "createZoneStep2", "(I)I"},
                            Native{"BattleTestMap", "listZoneSlotNames", "()[Ljava/lang/String;"},
                            Native{"Party", "findPartyMember", "(Ljava/lang/String;)I"},
                            Native{"Party", "addBattleMember", "(I)Z"}, Native{"Party", "setPartyLeader", "(I)Z"},
                            Native{"Sound", "playSe", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/Object;F)V"},
                            Native{"SoundSession", "duplicateString", "(Ljava/lang/String;)Ljava/lang/String;"},
                            Native{"CharaQuery", "getCharaSceneHandle", "(Ljava/lang/String;)I"}}) {
        const java::ClassRecord* c = java::findClass(n.className);
        ASSERT_NE(nullptr, c) << n.className;
        const java::MethodRecord* method = java::findMethod(c, n.method, n.descriptor);
        ASSERT_NE(nullptr, method) << n.method;
        EXPECT_NE(nullptr, java::nativeFunctionOf(method)) << n.method;
    }
    // Registration installed the native table, and TearDown releases only the classes, so the
    // table is taken out here.
    java::setNativeTable(nullptr);
}

TEST_F(NativeClasses, TheBuiltInPackageRegistersAllInListOrder) {
    const auto entries = builtInEntries();
    ASSERT_EQ(std::size_t(kNativeClassCount), entries.size());
    for (const auto& e : entries) {
        // Guards the read of the first byte below and stops the test on an entry too short for the
        // class file magic number, 0xCAFEBABE.
        ASSERT_GE(e.second.size(), 4u);
        EXPECT_EQ(0xCAu, e.second[0]) << e.first;  // javac's class files
    }
    std::size_t size = 0;
    const std::uint8_t* package = nativeClassPackage(&size);
    // A snapshot is needed because package points at the very bytes that registration reads.
    const std::vector<std::uint8_t> before(package, package + size);
    ASSERT_EQ(nullptr, registerScriptNativeClasses(package, size, table_));
    EXPECT_EQ(0, std::memcmp(before.data(), package, size));  // the built-in bytes are not relocated
    for (std::int32_t i = 0; i < kNativeClassCount; ++i) {
        ASSERT_NE(nullptr, table_[i]) << kNativeClassNames[i];
        // i is the place in the name list, while the class table is indexed by the slot stored in
        // the loaded class, so the record is reached through that slot.
        java::ClassRecord* record = java::classAt(std::int32_t(table_[i]->slot));
        ASSERT_NE(nullptr, record);
        EXPECT_STREQ(kNativeClassNames[i], java::classNameOf(record));
    }
}

TEST_F(NativeClasses, AMissingOrRefusedClassIsNamed) {
    auto entries = builtInEntries();
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> withoutZone;
    for (const auto& e : entries)
        if (e.first != "Zone") withoutZone.push_back(e);
    std::vector<std::uint8_t> package = vireo::pack::buildXkq(withoutZone);
    // Every other class is present, so the name returned is that of the one left out.
    EXPECT_STREQ("Zone", registerScriptNativeClasses(package.data(), package.size(), table_));
    // A failed registration does not roll back: classes loaded before the failure stay in the
    // table, and the caller has to release them before trying again.
    EXPECT_NE(nullptr, table_[6]);   // "Database", before "Zone" in list order
    EXPECT_EQ(nullptr, table_[7]);
    releaseScriptNativeClasses(table_);

    // The enciphered image form is refused by the machine.
    for (auto& e : entries)
        if (e.first == "Hid") e.second = {0x54, 0x54, 0x54, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    package = vireo::pack::buildXkq(entries);
    // entries still holds "Zone", since only the filtered copy lacked it. The one fault is the
    // replaced "Hid" data, so this covers a class that is present but refused, where the case
    // above covers an absent one.
    EXPECT_STREQ("Hid", registerScriptNativeClasses(package.data(), package.size(), table_));
    releaseScriptNativeClasses(table_);

    const std::vector<std::uint8_t> damaged(40, 0x11);
    // These bytes are no package at all, so the answer is a fixed text instead of a class name.
    EXPECT_STREQ("the package", registerScriptNativeClasses(damaged.data(), damaged.size(), table_));
}

}  // namespace

namespace {

TEST(ResidentEffectPacks, TheMenuPackFollowsTheLanguageIndex) {
    struct Case {
        std::int32_t languageIndex;
        std::uint32_t menuLow;
    };
    // Indices 0, 1, 3 and 6 give 0x2000040 plus twice the index: 6 adds 12, which makes 0x200004C.
    // Indices 8, 9 and 10 share the value of index 1.
    for (const Case& c : {Case{0, 0x2000040}, Case{1, 0x2000042}, Case{3, 0x2000046}, Case{6, 0x200004C},
                          Case{8, 0x2000042}, Case{9, 0x2000042}, Case{10, 0x2000042}}) {
        vireo::ResidentEffectPack packs[vireo::kResidentEffectPacks];
        vireo::residentEffectPacks(c.languageIndex, packs);
        EXPECT_STREQ("menu_resident", packs[1].name);
        // The pack id carries 0x80 in its upper 32 bits and the listed value in the lower, so
        // index 0 gives 0x8002000040. The cast comes before the shift because shifting a 32-bit
        // value by 32 is undefined.
        EXPECT_EQ((std::uint64_t(0x80) << 32) | c.menuLow, packs[1].pack) << c.languageIndex;
        EXPECT_EQ(3, packs[1].category);
    }
    vireo::ResidentEffectPack packs[vireo::kResidentEffectPacks];
    vireo::residentEffectPacks(0, packs);
    const char* names[] = {"cmn_vireo", "menu_resident", "cmn_resident", "cmn_magic", "cmn_item", "cmn_tp"};
    const std::uint32_t lows[] = {0x2000050, 0x2000040, 0x2000000, 0x2000010, 0x2000080, 0x2000090};
    // names and lows are matched by position with six entries each; if kResidentEffectPacks grows,
    // both must grow with it or the loop reads past their ends.
    for (int i = 0; i < vireo::kResidentEffectPacks; ++i) {
        EXPECT_STREQ(names[i], packs[i].name);
        EXPECT_EQ((std::uint64_t(0x80) << 32) | lows[i], packs[i].pack);
        // Only the menu pack, at index 1, has category 3; the others have 0.
        EXPECT_EQ(i == 1 ? 3 : 0, packs[i].category);
    }
}

}  // namespace
