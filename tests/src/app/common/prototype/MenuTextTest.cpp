// The kit's texts through the program's hooks: "$" ids given whole to the lookup, converted
// texts through the converter's length form, the lookup not used for a converted text, and
// each shown as given (one log line) while no hook is set.
#include "KitFixture.h"

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/MenuText.h>
#include <app/common/prototype/Popups.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace menutext_test {

// What the converter was asked, in order: whether it had a destination, and the text.
std::vector<std::pair<bool, std::string>> gConverted;
std::vector<std::string> gLookedUp;

// Upper case, each letter followed by "-": a length that differs from the input's.
std::int32_t upperDashed(char* out, const char* text) {
    gConverted.emplace_back(out != nullptr, text);
    std::int32_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (out) out[n] = char(std::toupper(static_cast<unsigned char>(*p)));
        ++n;
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            if (out) out[n] = '-';
            ++n;
        }
    }
    if (out) out[n] = '\0';
    return n;
}

std::int32_t saveText(const char* id, char* out, std::int32_t size) {
    gLookedUp.emplace_back(id);
    if (std::strcmp(id, "$sys_save") != 0) return 0;
    std::snprintf(out, std::size_t(size), "%s", "Save?");
    return 5;
}

class MenuTextTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        gConverted.clear();
        gLookedUp.clear();
    }
    void TearDown() override {
        setMenuTextLookup(nullptr);
        setMenuTextConverter(nullptr);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        KitTest::TearDown();
    }
    static std::string text(const char* window, const char* item) {
        const char* t = getItemText(window, item);
        return t ? t : "";
    }
    bool logWasOn_ = false;
};

TEST_F(MenuTextTest, IdsAndConvertedTextsGoThroughTheProgramsHooks) {
    setMenuTextLookup(&saveText);
    setMenuTextConverter(&upperDashed);
    const struct {
        const char* given;
        std::int32_t convert;
        const char* shown;
    } cases[] = {
        {"$sys_save", 0, "Save?"},
        {"$nothing", 0, "$nothing"},
        {"plain", 0, "plain"},
        {"ok 1", 1, "O-K- 1"},
        {"$sys_save", 1, "$S-Y-S-_S-A-V-E-"},  // a converted text is not an id
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        gLookedUp.clear();
        ASSERT_EQ(buildMessageDialog("m", c.given, 0, c.convert), 0);
        EXPECT_EQ(text("m", "msg"), c.shown);
        destroyWindowByName("m");
        if (c.convert != 0) {
            EXPECT_TRUE(gLookedUp.empty()) << "no lookup for a converted text";
        }
    }
    // The lookup is asked for the id as written, "$" and all.
    gLookedUp.clear();
    EXPECT_EQ(resolveMenuText("$sys_save", 0), "Save?");
    EXPECT_EQ(gLookedUp, (std::vector<std::string>{"$sys_save"}));
    // The converter is asked for the length first, then fills a buffer of length + 1.
    gConverted.clear();
    EXPECT_EQ(convertMenuText("ab"), "A-B-");
    EXPECT_EQ(gConverted, (std::vector<std::pair<bool, std::string>>{{false, "ab"}, {true, "ab"}}));
    // A pop-up's converted message, and an item's text set with the convert flag.
    ASSERT_EQ(showPopupMessage(0, 0, "hi", 1000, 1), 1);
    EXPECT_EQ(text("#pop0", "msg0"), "H-I-");
    Item* item = createItemOfKind(kKindText);
    ASSERT_NE(item, nullptr);
    item->setText("go", true);
    EXPECT_STREQ(item->getText(), "G-O-");
    item->setText("go", false);
    EXPECT_STREQ(item->getText(), "go");
    delete item;
}

TEST_F(MenuTextTest, WithoutHooksTextsAreShownAsGivenAndSaidSo) {
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(resolveMenuText("$sys_save", 0), "$sys_save");
    EXPECT_NE(capture.Text().find("$sys_save names no text"), std::string::npos) << capture.Text();
    capture.Clear();
    EXPECT_EQ(resolveMenuText("x\x81\x40y", 1), "x\x81\x40y");
    EXPECT_EQ(resolveMenuText(nullptr, 1), "");
    // The missing converter is said once a run (an earlier test may have said it).
    EXPECT_EQ(convertMenuText("z"), "z");
    const std::string said = capture.Text();
    const std::size_t first = said.find("no text converter");
    if (first != std::string::npos) {
        EXPECT_EQ(said.find("no text converter", first + 1), std::string::npos) << said;
    }
}

}  // namespace menutext_test
}  // namespace vireo::PrototypeMenu::test
