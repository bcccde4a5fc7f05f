// The area probe over the data folder's file lists and the language from the store's name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/common/GameMain/startup/ResidentStartup.h"
#include "app/common/db/menu/DatabaseMenu.h"
#include "app/common/io/ExeConfig.h"
#include "app/common/io/Hid.h"
#include "app/osdep/win/config/PcConfig.h"
#include "util/lib_gf/Config.h"

namespace {

namespace r = vireo::resident;

std::set<std::string> gPresent;
bool present(const char* path) { return gPresent.count(path) != 0; }

// The executable's section holding one start-up option (null: none).
class ExeOptions {
public:
    explicit ExeOptions(const char* key, const char* value) {
        auto* section = new Gf::ConfigElement("tarka.exe");
        if (key) section->addDetail(new Gf::ConfigDetail(key, value));
        tree_.addElement(section);
        vireo::io::getExeConfig().attach(&tree_);
    }
    ~ExeOptions() { vireo::io::getExeConfig().attach(nullptr); }

private:
    Gf::ConfigRoot tree_;
};

TEST(ResidentStartup, TheNicknameOptionIsCopiedByteForByteAndCut) {
    const std::string forty(40, 'n');
    const struct Case {
        const char* key;
        std::string value;
        bool found;
        std::string expected;
    } cases[] = {
        {"sns_nickname", "Player One", true, "Player One"},
        {"sns_nickname", forty, true, forty.substr(0, 31)},
        {"sns_nickname", "", true, ""},
        {"sns_nickname", "\xff\xfe\xc3(bad", true, "\xff\xfe\xc3(bad"},
        {"sns_enable", "on", false, "kept"},
        {nullptr, "", false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExeOptions options(c.key, c.value.c_str());
        char out[32];
        std::strcpy(out, "kept");
        EXPECT_EQ(c.found, r::snsNicknameOption(out, sizeof out));
        EXPECT_EQ(c.expected, std::string(out));
    }
}

// A new game takes the option into the current language's nickname; without it the
// nickname set earlier stays.
TEST(ResidentStartup, ANewGameTakesTheNicknameOption) {
    vireo::db::MenuEnvironment environment;
    environment.snsNickname = &r::snsNicknameOption;
    vireo::db::setMenuEnvironment(environment);
    vireo::db::DatabaseMenu::createInstance();
    char out[vireo::db::kLongTextSize];
    {
        ExeOptions options("sns_nickname", "Player One");
        vireo::db::DatabaseMenu::instance()->newGame();
        vireo::db::getNickname(out);
        EXPECT_STREQ("Player One", out);
    }
    {
        ExeOptions options(nullptr, "");
        vireo::db::setNickname("Earlier");
        vireo::db::DatabaseMenu::instance()->newGame();
        vireo::db::getNickname(out);
        EXPECT_STREQ("Earlier", out);
    }
    vireo::db::DatabaseMenu::destroyInstance();
    vireo::db::setMenuEnvironment(vireo::db::MenuEnvironment{});
}

TEST(ResidentStartup, AreaComesFromTheFirstListPresentInProbeOrder) {
    struct Case {
        std::set<std::string> lists;
        std::uint32_t voice;
        std::int32_t area;
    };
    const Case cases[] = {
        {{"sys/filelistu.win32.bin"}, 0, 1},
        {{"sys/filelist.win32.bin"}, 0, 0},
        // Row 0 (English voice) is skipped for voice choice 0 but taken for choice 1.
        {{"sys/filelista.win32.bin", "sys/filelistu.win32.bin"}, 0, 1},
        {{"sys/filelista.win32.bin", "sys/filelistu.win32.bin"}, 1, 6},
        // Row 1 (Japanese voice) is skipped for voice choice 1.
        {{"sys/filelistv.win32.bin", "sys/filelisti.win32.bin"}, 1, 3},
        {{"sys/filelistv.win32.bin", "sys/filelisti.win32.bin"}, 0, 5},
        {{"sys/fileliste.win32.bin", "sys/filelistc.win32.bin"}, 0, 4},
        {{}, 0, -1},
        {{"sys/filelista.win32.bin"}, 0, -1},
    };
    for (const Case& c : cases) {
        gPresent = c.lists;
        EXPECT_EQ(r::probeArea(c.voice, &present), c.area) << c.lists.size() << " lists, voice " << c.voice;
    }
    gPresent.clear();
    EXPECT_STREQ(r::areaProbeFileName(3), "sys/filelistu.win32.bin");
    EXPECT_EQ(r::areaProbeFileName(7), nullptr);
}

TEST(ResidentStartup, LanguageFollowsTheStoreExceptInJapan) {
    struct Case {
        std::int32_t area;
        const char* name;
        std::int32_t code;
    };
    const Case cases[] = {
        {1, "german", 4}, {1, "GERMAN", 4},  {1, "koreana", 8},   {1, "tchinese", 10}, {1, "japanese", 0},
        {1, "klingon", 1}, {1, nullptr, 1},  {1, "", 1},          {0, "german", 0},    {0, nullptr, 0},
        {4, "french", 5},  {4, "Italian", 3}, {2, "spanish", 6},
        {1, "english-but-much-longer-than-any-store-name", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r::storeLanguageCode(c.area, c.name), c.code) << c.area << " " << (c.name ? c.name : "(null)");
}

std::vector<std::uint8_t> InfoList(std::uint8_t kind, std::uint8_t deadline, const std::string& text) {
    std::vector<std::uint8_t> list(r::kInfoListHeaderSize, 0xA5);
    list[14] = kind;
    list[15] = deadline;
    list.insert(list.end(), text.begin(), text.end());
    r::scrambleInfoList(list.data(), std::uint32_t(list.size()));
    return list;
}

TEST(ResidentStartup, InfoListNoticeIsBoundedByTheList) {
    // A terminated text, a text that runs to the list's end (no 0 and an odd length, so the
    // last bytes are no full group), and a text longer than the notice's room.
    const std::string longText(600, 'x');
    const std::string texts[] = {std::string("Maintenance tonight") + '\0' + "tail", "ends-at-the-list-end", longText};
    const std::string expected[] = {"Maintenance tonight", "ends-at-the-list-end",
                                    longText.substr(0, r::kInfoNoticeSize - 1)};
    for (int i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> list = InfoList(19, 0xFF, texts[i]);
        ASSERT_NE(list[16], std::uint8_t(texts[i][0]));  // kept scrambled
        const r::InfoNotice notice = r::applyInfoList(list.data(), std::uint32_t(list.size()));
        EXPECT_TRUE(notice.show);
        EXPECT_TRUE(notice.deadline);
        EXPECT_EQ(std::string(notice.text), expected[i]);
    }
    std::vector<std::uint8_t> quiet = InfoList(18, 0, "not shown");
    const r::InfoNotice none = r::applyInfoList(quiet.data(), std::uint32_t(quiet.size()));
    EXPECT_FALSE(none.show);
    EXPECT_FALSE(none.deadline);
    EXPECT_STREQ(none.text, "");
}

TEST(ResidentStartup, InfoListShorterThanItsHeadAsksForNothing) {
    for (std::uint32_t size : {0u, 8u, 15u}) {
        std::vector<std::uint8_t> list(size, 19);
        const std::vector<std::uint8_t> before = list;
        const r::InfoNotice notice = r::applyInfoList(size ? list.data() : nullptr, size);
        EXPECT_FALSE(notice.show) << size;
        EXPECT_EQ(list, before) << size;
    }
}

}  // namespace

// With no settings file the built-in layout binds the pad's controls; before, every key
// stayed unbound and no key drove the pad.
TEST(ResidentStartup, WithoutAKeyboardFileTheBuiltInLayoutDrivesThePad) {
    vireo::io::loadKeyboardEmulation("");
    ASSERT_EQ(vireo::io::keyboardEmulationKey(0), 0u);
    vireo::KeyboardConfig keys;
    r::loadKeyAssignments(&keys);
    EXPECT_EQ(keys.keyCodes[4], 0xC8u);  // LeftButtonUp = DIK_UP, in the settings' order
    // The pad emulation, in the hub's order: LeftButtonUp, then RightButtonDown = DIK_RETURN.
    EXPECT_EQ(vireo::io::keyboardEmulationKey(0), 0xC8u);
    EXPECT_EQ(vireo::io::keyboardEmulationKey(6), 0x1Cu);
    r::loadKeyAssignments(nullptr);
    vireo::io::loadKeyboardEmulation("");
}
