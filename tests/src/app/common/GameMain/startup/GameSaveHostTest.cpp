#include <app/common/GameMain/startup/GameSaveHost.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/SaveFiles.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_gf/SaveCipher.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>

#include "../../loader/HeldLoadJob.h"

namespace {

using namespace vireo;
namespace fst = plat::fs::testing;

constexpr std::int32_t kPlainSize = 88;
constexpr std::int32_t kImageSize = kPlainSize + 8;  // the cipher's trailer block

// Slot files whose icon index the test chooses, in a save folder of their own; the real
// application's save host over real loaders, the GUI loader held so its commands stay queued.
class GameSaveHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(7);
        main::setSaveImageSize(kImageSize);
        db::setCurrentSaveSlot(-1);
        ASSERT_TRUE(plat::fs::createFolders((std::string(temp_.Path()) + "/Brisklane/Hollinfall").c_str()));
        loaders_ = new loader::AsyncLoaderManager();
        vireo::testing::setAppGameAsyncLoaderManager(game_, loaders_);
        host_ = new GameSaveHost(&game_);
        main::setSaveDataHost(host_);
        gui_ = loaders_->loader(1);
        gui_->requestJob(&held_);
        ASSERT_TRUE(held_.waitStarted());
    }
    void TearDown() override {
        held_.open();
        main::setSaveDataHost(nullptr);
        vireo::testing::setAppGameAsyncLoaderManager(game_, nullptr);
        delete loaders_;
        delete host_;
    }

    // A whole slot file whose header names icon index icon.
    static void writeSlot(std::int32_t slot, std::uint32_t icon) {
        std::uint8_t header[main::kSaveHeaderSize] = {};
        header[0] = main::kSaveHeaderFormat;
        const std::uint64_t id = main::kSaveIconIdBase + 16ull * icon;
        for (int i = 0; i < 8; ++i) header[8 + i] = std::uint8_t(id >> (8 * i));
        std::vector<std::uint8_t> image(kImageSize, 0);
        std::vector<std::uint8_t> plain(kPlainSize, std::uint8_t(slot));
        ASSERT_EQ(Gf::encipherSaveData(main::buildSaveKey(), plain.data(), image.data(), kPlainSize), kImageSize);
        std::uint64_t time = 0;
        ASSERT_TRUE(main::writeSlotFile(slot, header, image.data(), kImageSize, &time));
    }

    // The queued command at position: its number, its file id and its entry index.
    struct Queued {
        std::uint32_t number;
        std::uint64_t fileId;
        std::uint32_t index;
    };
    Queued queued(std::uint16_t position) {
        loader::AsyncLoadCommand c;
        if (!gui_->copyQueued(position, &c)) return {0, 0, 0};
        return {c.number(), std::uint64_t(c.word(20)) << 32 | c.word(16), c.word(24)};
    }

    fst::TempFolder temp_;
    fst::UserFolderOverride user_{nullptr, temp_.Path()};
    AppGame game_;
    loader::AsyncLoaderManager* loaders_ = nullptr;
    GameSaveHost* host_ = nullptr;
    loader::AsyncLoader* gui_ = nullptr;
    loader::test::HeldLoadJob held_;
};

// A header loaded for the screen asks the GUI loader for its icon once, under the entry's
// position; releasing the header and dropping the list release what was asked for.
TEST_F(GameSaveHostTest, TheSlotListAsksTheGuiLoaderForEachIconAndReleasesIt) {
    writeSlot(4, 2);
    writeSlot(9, 5);
    const std::uint64_t icon2 = main::kSaveIconIdBase + 32, icon5 = main::kSaveIconIdBase + 80;
    std::uint32_t secondPosition = 0;
    {
        main::SaveSlotList list;
        ASSERT_TRUE(list.build(false, 0));
        list.sort();
        ASSERT_EQ(list.getCount(), 2);
        main::SaveSlotEntry* first = list.getEntry(list.findPosition(4));
        main::SaveSlotEntry* second = list.getEntry(list.findPosition(9));
        ASSERT_TRUE(first && second);
        secondPosition = second->position;
        ASSERT_TRUE(list.loadHeader(first));
        ASSERT_TRUE(list.loadHeader(first));  // held already: asked once
        ASSERT_TRUE(list.loadHeader(second));
        EXPECT_TRUE(first->iconRequested);
        ASSERT_EQ(gui_->queuedCount(), 2);
        const Queued a = queued(0), b = queued(1);
        EXPECT_EQ(a.number, 30u);
        EXPECT_EQ(a.fileId, icon2);
        EXPECT_EQ(a.index, first->position);
        EXPECT_EQ(b.number, 30u);
        EXPECT_EQ(b.fileId, icon5);
        EXPECT_EQ(b.index, second->position);

        list.releaseHeader(first);
        EXPECT_FALSE(first->iconRequested);
        ASSERT_EQ(gui_->queuedCount(), 3);
        EXPECT_EQ(queued(2).number, 31u);
        EXPECT_EQ(queued(2).index, first->position);
    }
    // The dropped list let the second icon go; the first was released already.
    ASSERT_EQ(gui_->queuedCount(), 4);
    const Queued last = queued(3);
    EXPECT_EQ(last.number, 31u);
    EXPECT_EQ(last.index, secondPosition);
}

// A damaged slot has no header to trust: its entry asks for no icon.
TEST_F(GameSaveHostTest, ADamagedSlotAsksForNoIcon) {
    writeSlot(3, 1);
    char path[512];
    ASSERT_TRUE(main::makeSaveFolder(path, sizeof path));
    const std::string file = std::string(path) + "/qorvex-03.dat";
    {
        std::FILE* f = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, main::kSaveHeaderSize + 4, SEEK_SET);
        const int byte = std::fgetc(f);
        std::fseek(f, main::kSaveHeaderSize + 4, SEEK_SET);
        std::fputc(byte ^ 0x5a, f);
        std::fclose(f);
    }
    main::SaveSlotList list;
    ASSERT_TRUE(list.build(false, 0));
    ASSERT_EQ(list.getCount(), 1);
    ASSERT_TRUE(list.loadHeader(list.getEntry(0)));
    EXPECT_TRUE(list.getEntry(0)->damaged);
    EXPECT_FALSE(list.getEntry(0)->iconRequested);
    EXPECT_EQ(gui_->queuedCount(), 0);
}

}  // namespace
