/*
 * Builds small folder trees under a temporary folder and checks where the upward search for
 * "tarka_data" ends, first through the search function and then through an application object
 * started in such a tree. The answer is the folder that contains "tarka_data", not "tarka_data"
 * itself. Each test has its own temporary folder, so trees from different tests never mix.
 */
#include <gtest/gtest.h>

#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>

#include <string>

#include "app/common/GameMain/startup/AppGame.h"
#include "app/common/GameMain/startup/DataFolderSearch.h"

namespace {

class DataFolderSearchTest : public ::testing::Test {
protected:
    std::string make(const std::string& relative) {
        const std::string path = std::string(temp_.Path()) + "/" + relative;
        EXPECT_TRUE(plat::fs::createFolders(path.c_str())) << path;
        return path;
    }
    plat::fs::testing::TempFolder temp_;
};

}  // namespace

TEST_F(DataFolderSearchTest, FindsTheDataFolderTwoLevelsUp) {
    const std::string root = make("game");
    make("game/tarka_data/sys");
    const std::string start = make("game/bin/x86");
    char found[256];
    ASSERT_TRUE(vireo::findDataFolder(start.c_str(), found, sizeof found));
    EXPECT_EQ(root, found);
    // A trailing slash on the start folder must not change the answer, nor leave a slash at its
    // end.
    ASSERT_TRUE(vireo::findDataFolder((start + "/").c_str(), found, sizeof found));
    EXPECT_EQ(root, found);
    // "/game" and the terminator need 6 of these 8 bytes, which leaves 2 for the temporary
    // folder's path. A result that does not fit is a failed search, not a shortened path.
    char tooSmall[8];
    EXPECT_FALSE(vireo::findDataFolder(start.c_str(), tooSmall, sizeof tooSmall));
}

TEST_F(DataFolderSearchTest, TheNameMustMatchExactlyAndBeAFolder) {
    make("a/Tarka_Data");
    make("a/tarka_data_old");
    const std::string start = make("a/b");
    char found[256];
    // Whatever lies above the scratch folder holds no "tarka_data" on a clean machine.
    EXPECT_FALSE(vireo::findDataFolder(start.c_str(), found, sizeof found));
    EXPECT_FALSE(vireo::findDataFolder("relative/path", found, sizeof found));
    EXPECT_FALSE(vireo::findDataFolder((std::string(temp_.Path()) + "/missing").c_str(), found, sizeof found));
}

TEST_F(DataFolderSearchTest, WithoutDataTheApplicationReportsAFailedStart) {
    const std::string start = make("empty/bin");
    {
        vireo::AppGame without(start.c_str());
        EXPECT_TRUE(without.StartupFailed());
        EXPECT_TRUE(without.IsQuitRequested());
    }
    make("full/tarka_data");
    const std::string inside = make("full/bin");
    vireo::AppGame with(inside.c_str());  // one application object at a time
    EXPECT_FALSE(with.StartupFailed());
    EXPECT_FALSE(with.IsQuitRequested());
    EXPECT_EQ(std::string(temp_.Path()) + "/full", with.GetDataFolder());
    EXPECT_EQ(inside, with.GetStartFolder());
}
