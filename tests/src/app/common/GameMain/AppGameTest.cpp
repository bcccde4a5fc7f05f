// The stand-in game application's per-frame settings: pad masks from the confirm-button option
// and the window menu's language from the language setting.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Memory/Object.h>
#include <plat/fs/Testing.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>

#include "app/common/GameMain/AppGame.h"
#include "app/common/io/Hid.h"
#include "app/common/main/GameFlags.h"

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace pw = plat::window;

// Drives the game application frame by frame and checks what each frame makes of two settings: the
// language code sets the window menu's captions, and the confirm-button option sets the pad masks.
// The subclass here replaces the stored language setting with a plain field, so a test changes the
// language by assigning code before the next Frame. The fixture builds a menu bar, hands it over
// through the initial configuration and only then creates the game.
class LanguageGame : public vireo::AppGame {
public:
    std::int32_t code = -1;

protected:
    std::int32_t LanguageSettingCode() override { return code; }
};

TEST(MenuLanguageName, EightCodesHaveCaptionsTheOthersNone) {
    // The index is the language code: 4 is German, while 2, 7 and 9 have no captions and must give
    // null.
    const char* const expected[] = {"Japanese", "English", nullptr, "Italian", "German", "French",
                                    "Spanish", nullptr, "Korean", nullptr, "TraditionalChinese"};
    for (std::int32_t code = 0; code <= 10; ++code) {
        const char* name = vireo::MenuLanguageName(code);
        if (!expected[code]) {
            EXPECT_EQ(name, nullptr) << code;
        } else {
            EXPECT_STREQ(name, expected[code]) << code;
        }
    }
    EXPECT_EQ(vireo::MenuLanguageName(-1), nullptr);
    EXPECT_EQ(vireo::MenuLanguageName(11), nullptr);
}

class AppGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        pw::testing::reset();
        bar = pw::createMenu();
        startup.menuBar = reinterpret_cast<void*>(static_cast<std::intptr_t>(bar));
        // The configuration is set before the game is made and points at a fixture member, so it
        // is cleared only after the game is deleted.
        Fw::SetInitialConfiguration(&startup);
        game = new (Varn::Kiva::Engine::Memory::MakeTag("Test.GameMain")) LanguageGame();
        game->Initialize();
        game->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(10010);
    }
    void TearDown() override {
        // The tasks are unregistered while the game still exists, ahead of the delete.
        game->UnregisterTasks();
        delete game;
        Fw::SetInitialConfiguration(nullptr);
        pw::destroyMenu(bar);
        pw::testing::reset();
    }
    std::u16string Caption(std::uint32_t id) {
        pw::MenuItemInfo info;
        EXPECT_TRUE(pw::getMenuItemInfo(bar, id, false, &info));
        return info.text;
    }

    // The user setting files go to a scratch folder, never the real user's.
    plat::fs::testing::TempFolder userFolder;
    // Built from userFolder's path, so it must stay declared after it.
    plat::fs::testing::UserFolderOverride userFolders{userFolder.Path(), userFolder.Path()};
    Fw::InitialConfiguration startup{0, nullptr};
    pw::Menu bar = 0;
    LanguageGame* game = nullptr;
};

TEST_F(AppGameTest, TheMenuFollowsTheLanguageSettingOnlyWhenItChanges) {
    game->Frame();
    EXPECT_EQ(Caption(1), u"*");  // no setting yet
    game->code = 4;
    game->Frame();
    EXPECT_EQ(Caption(1), u"Neustart");
    // Taken after the switch to German, this count must survive two frames: one with the code
    // unchanged at 4 and one with code 9, which has no captions.
    const std::uint32_t rebuilds = game->GetMenuManager()->GetRebuildCount();
    game->Frame();
    game->code = 9;  // no captions for it: the menu stays German
    game->Frame();
    EXPECT_EQ(Caption(1), u"Neustart");
    EXPECT_EQ(game->GetMenuManager()->GetRebuildCount(), rebuilds);
    game->code = 0;
    game->Frame();
    EXPECT_EQ(Caption(1), u"再起動");
}

TEST_F(AppGameTest, TheConfirmButtonOptionSetsThePadMasks) {
    game->Frame();
    EXPECT_TRUE(vireo::confirmLayoutOppositeFlag);
    EXPECT_EQ(vireo::io::confirmButtonMask, 0x20u);
    EXPECT_EQ(vireo::io::cancelButtonMask, 0x80u);
    // The command takes effect in the next Frame, which swaps the two masks: confirm goes from
    // 0x20 to 0x80 and cancel from 0x80 to 0x20.
    game->GetMenuManager()->PushCommand(47);  // Control_ConfirmButtonLayout_Normal
    game->Frame();
    EXPECT_FALSE(vireo::confirmLayoutOppositeFlag);
    EXPECT_EQ(vireo::io::confirmButtonMask, 0x80u);
    EXPECT_EQ(vireo::io::cancelButtonMask, 0x20u);
}

}  // namespace
