// The contract of the clipboard's text: what is put in one form reads back in both, and an
// emptied clipboard holds no text. Any window backend must pass these.
#include <gtest/gtest.h>
#include <plat/window/Clipboard.h>

#include <string>

namespace {

namespace pw = plat::window;

class ClipboardContract : public ::testing::Test {
protected:
    void TearDown() override { pw::clearClipboard(); }
};

TEST_F(ClipboardContract, AnEmptiedClipboardHoldsNoText) {
    pw::clearClipboard();
    std::u16string unicode = u"left over";
    std::string ansi = "left over";
    EXPECT_FALSE(pw::getClipboardUnicode(&unicode));
    EXPECT_FALSE(pw::getClipboardAnsi(&ansi));
    EXPECT_TRUE(unicode.empty());
    EXPECT_TRUE(ansi.empty());
}

TEST_F(ClipboardContract, TextPutInOneFormReadsBackInBoth) {
    struct Case {
        std::u16string unicode;
        std::string ansi;  // code page 932
    } cases[] = {
        {u"a\r\nb", "a\r\nb"},
        {u"\u3042 kana", "\x82\xa0 kana"},
        {u"\u00e9t\u00e9", "?t?"},  // no code page 932 form: the replacement byte
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pw::setClipboardUnicode(c.unicode));
        std::u16string unicode;
        std::string ansi;
        ASSERT_TRUE(pw::getClipboardUnicode(&unicode));
        ASSERT_TRUE(pw::getClipboardAnsi(&ansi));
        EXPECT_EQ(unicode, c.unicode);
        EXPECT_EQ(ansi, c.ansi);
    }
    ASSERT_TRUE(pw::setClipboardAnsi("x\x82\xa0"));
    std::u16string unicode;
    ASSERT_TRUE(pw::getClipboardUnicode(&unicode));
    EXPECT_EQ(unicode, u"x\u3042");
}

}  // namespace
