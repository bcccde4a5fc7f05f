// The hooks the program sets for the GUI's neighbours, over a real GUI manager: the prototype
// menus find "$" ids in the GUI's text tables and show converted texts in the debug font's
// code.
#include "../../gui/GuiWindowResources.h"
#include "../../gui/TextTableWriter.h"

#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/prototype/MenuText.h>

#include <gtest/gtest.h>

namespace vireo {
namespace gameguihooks_test {

class GameGuiHooksTest : public gui::test::GuiSystemWindowTest {
protected:
    void TearDown() override {
        PrototypeMenu::setMenuTextLookup(nullptr);
        PrototypeMenu::setMenuTextConverter(nullptr);
        gui::api::resetTextTable();
        GuiSystemWindowTest::TearDown();
    }
};

TEST_F(GameGuiHooksTest, ThePrototypeMenusTakeTheGuisTextsAndItsConversion) {
    installGameGuiHooks();
    const std::vector<std::uint8_t> table =
        gui::test::plainTable({{"$dbg_hello", "Hello \x82\xa9"}, {"$dbg_pen", "a\xff\x45" "b"}});
    ASSERT_EQ(0, gui::api::loadTextResource(FixedName::fromText("debug"), table.data(), table.size()));
    const struct {
        const char* given;
        std::int32_t convert;
        const char* shown;
    } cases[] = {
        {"$dbg_hello", 0, "Hello \x82\xa9"},
        {"$dbg_pen", 0, "a\xff\x45" "b"},  // a looked-up text is the table's as it is
        {"$dbg_none", 0, "$dbg_none"},
        {"x\xff\x45y\xf0\x40", 1, "xy?"},  // no pen position, no icon in the debug font
        {"$dbg_hello", 1, "$dbg_hello"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrototypeMenu::resolveMenuText(c.given, c.convert), c.shown) << c.given;
}

}  // namespace gameguihooks_test
}  // namespace vireo
