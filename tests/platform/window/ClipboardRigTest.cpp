// The stand-in clipboard's rig: one form held alone, the other read converted from it, and
// reset emptying it.
#include <gtest/gtest.h>
#include <plat/window/Clipboard.h>
#include <plat/window/Testing.h>

#include <string>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;

TEST(ClipboardRig, OneFormAloneIsReadInBothAndResetEmptiesIt) {
    const std::string ansi = "\x82\xa0";
    rig::setClipboardForms(nullptr, &ansi);
    std::u16string unicode;
    std::string read;
    ASSERT_TRUE(pw::getClipboardUnicode(&unicode));
    EXPECT_EQ(unicode, u"\u3042");
    ASSERT_TRUE(pw::getClipboardAnsi(&read));
    EXPECT_EQ(read, ansi);
    // Both forms held: each reads as it is, not converted from the other.
    const std::u16string other = u"other";
    rig::setClipboardForms(&other, &ansi);
    ASSERT_TRUE(pw::getClipboardUnicode(&unicode));
    EXPECT_EQ(unicode, other);
    ASSERT_TRUE(pw::getClipboardAnsi(&read));
    EXPECT_EQ(read, ansi);
    rig::reset();
    EXPECT_FALSE(pw::getClipboardUnicode(&unicode));
    EXPECT_FALSE(pw::getClipboardAnsi(&read));
}

}  // namespace
