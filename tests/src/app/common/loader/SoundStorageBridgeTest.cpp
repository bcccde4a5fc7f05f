/*
 * Sends sound bank requests through SoundLoader and the bridge into a real resource storage, and a
 * caption request through a loader manager into a caption storage. File data comes either from the
 * counting double here or from a ResourceLoader over files added to the fixture. Bank loads run on
 * a short-lived registered thread, and the storage is looked up from the test thread after that
 * thread is joined. The storage has to be emptied before teardown destroys it.
 */
#include <app/common/loader/SoundStorageBridge.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <writers/CaptionWriter.h>
#include <util/lib_sys/ThreadUtil.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "../sound/DriverBanksDouble.h"
#include "../sound/SoundFileFixture.h"

using namespace vireo;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// Named files of a given size; no file for any other name.
class FileLoader final : public sound::IResourceLoader {
public:
    sound::SoundBlock* load(const FixedName& name, sound::SoundPackItemList*) override {
        // Counted before the name is looked up, so a request for a missing file counts as a read
        // too.
        ++reads;
        if (!sizes.count(name.chars)) return nullptr;
        sound::SoundBlock* block = sound::MemoryBank::getInstance()->allocate(sizes[name.chars]);
        sound::MemoryBank::getInstance()->account(block, true);
        return block;
    }
    sound::SoundBlock* loadResourceFileToVRam(const FixedName& name, sound::SoundPackItemList* items) override {
        return load(name, items);
    }
    std::map<std::string, std::int32_t> sizes;
    int reads = 0;
};

class SoundStorageBridgeTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        ThreadUtil::initialize();
        storage = std::make_unique<sound::ResourceStorage>(&banks);
        bridge = std::make_unique<loader::SoundResourceStorageBridge>(storage.get());
        // The bridge, the storage and the loader are joined by plain pointers, so they are built
        // from the inside out: storage, bridge, then loader.
        soundLoader.setStorage(bridge.get(), &files);
    }
    void TearDown() override {
        storage->releaseAll();
        // Releasing and collecting are separate steps; collection has to report success here
        // before the storage can be destroyed.
        EXPECT_TRUE(storage->collectReleased());
        // The bridge was built on the storage's raw pointer, so it goes first.
        bridge.reset();
        storage.reset();
        SoundFiles::TearDown();
    }
    template <class F>
    void onLoaderThread(F f) {
        // The thread registers under its own id for as long as f runs. Joining before the return
        // keeps the caller's locals alive for the reference captures and makes their values ready
        // to read.
        std::thread([&] {
            const std::uint64_t id = ThreadUtil::getCurrentThreadId();
            ThreadUtil::registerThread(id);
            f();
            ThreadUtil::unregisterThread(id);
        }).join();
    }
    DriverBanks banks;
    FileLoader files;
    loader::SoundLoader soundLoader;
    std::unique_ptr<sound::ResourceStorage> storage;
    std::unique_ptr<loader::SoundResourceStorageBridge> bridge;
};

TEST_F(SoundStorageBridgeTest, TheSoundLoadersBanksGoThroughTheLoadCommandIntoTheStorage) {
    files.sizes["se_door"] = 256;
    bool loaded = false, missing = true;
    onLoaderThread([&] {
        loaded = soundLoader.loadBank(N("field"), N("se_door"), false);
        soundLoader.loadBank(N("town"), N("se_door"), false);
        missing = soundLoader.loadBank(N("field"), N("se_none"), false);
    });
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(missing);
    // One read is the first se_door load and the other is the failed se_none; loading se_door into
    // "town" adds none.
    EXPECT_EQ(files.reads, 2) << "the second group only linked";
    EXPECT_NE(storage->getDataId(N("field"), N("se_door")), 0u);
    soundLoader.releaseBank(N("field"), N("se_door"));
    // Dropping the "field" link must leave the bank reachable through "town".
    EXPECT_NE(storage->getDataId(N("town"), N("se_door")), 0u);
    soundLoader.releaseGroup(N("town"));
    EXPECT_EQ(storage->getDataId(N("general"), N("se_door")), 0u);
}

// The demo's resident sound files through the game's file reader: the loader's start-up banks
// are packages whose entries land in "resident" under the menu sounds' names.
TEST_F(SoundStorageBridgeTest, TheDemosResidentFilesHoldTheMenuSoundsByName) {
    for (const char* file : {"system_", "menu_"}) {
        std::ifstream in(std::string(VIREO_DEMO_SOUND) + "/" + file + ".qzb", std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that can't be opened reads as empty, so the test stops here with its name instead
        // of failing later on every lookup.
        ASSERT_FALSE(bytes.empty()) << file;
        addFile(file, std::move(bytes));
    }
    sound::ResourceLoader reader;
    // Replaces the counting double set in SetUp; the reader has to stay alive until onTerminate
    // has run.
    soundLoader.setStorage(bridge.get(), &reader);
    onLoaderThread([&] { soundLoader.onInitialize(); });
    for (const char* name : {"system_syserr", "system_me_cance", "system_hinsi", "system_tutorial", "menu_cancel2",
                             "menu_kettei2", "menu_cusor2", "menu_beep", "menu_kakoi"})
        EXPECT_NE(storage->getDataId(N("resident"), N(name)), 0u) << name;
    EXPECT_EQ(storage->getDataId(N("resident"), N("menu_sort")), 0u) << "not in the demo";
    onLoaderThread([&] { soundLoader.onTerminate(); });
}

// Command 15 on a loader thread brings a caption file into the storage the services name.
TEST_F(SoundStorageBridgeTest, TheCaptionCommandLoadsIntoTheCaptionStorage) {
    std::vector<std::uint8_t> file;
    std::string why;
    ASSERT_TRUE(captionfile::writeCaption({{"line_a", 7}}, &file, &why)) << why;
    // The file is stored with a leading "@", while the request and the lookup below use plain
    // "ev01".
    addFile("@ev01", file);
    main::initScriptTaskIds(0);
    sound::ResourceLoader resourceLoader;
    sound::caption::CaptionStorage captions(&resourceLoader);
    auto* manager = new loader::AsyncLoaderManager;
    loader::AsyncLoadServices services;
    services.captionStorage = &captions;
    manager->setServices(services);
    manager->loader(2)->requestCaptionLoad(N("ev01"));
    // The load runs on another thread, so the result can be read only after the loader is idle.
    manager->loader(2)->waitIdle(0);
    EXPECT_EQ(captions.findCaptionValue(N("ev01"), N("line_a")), 7);
    // The manager's services point at the caption storage on this stack frame, so the manager is
    // deleted by hand before that storage goes, and before the task ids are reset.
    delete manager;
    main::testing::resetScriptTaskIds();
}

}  // namespace
