#include <app/common/GameMain/startup/ResidentSound.h>

#include <app/common/GameMain/sound/GamePlacedSoundWorld.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/ResidentCharacters.h>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/SoundLoader.h>
#include <app/common/loader/SoundStorageBridge.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/SnapshotProcessor.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_gf/FileIdProbe.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstring>

namespace vireo {

namespace {

// The loader's sound commands run on loader 3, as the sound loader's own loads do.
loader::SoundLoadQueueBridge* gQueue = nullptr;
loader::SoundResourceStorageBridge* gStorage = nullptr;
loader::AsyncLoaderManager* gLoaders = nullptr;

AppGameFrame* makeSoundLoader(sound::ResourceStorage* storage, sound::IResourceLoader* resourceLoader) {
    if (!gLoaders) return nullptr;
    delete gStorage;
    gStorage = new loader::SoundResourceStorageBridge(storage);
    auto* frame = new loader::SoundLoader();
    frame->setStorage(gStorage, resourceLoader);
    frame->setManager(gLoaders);
    return frame;
}

// The game's answers to the file-id probe: the sound dictionary's rows, from the resident
// sheet "r_soundfdic" (the row name and its first word); the run's area and language, so that
// ids of language files (text packs) name the game's language; and the zones' codes, which
// name cutscene schedules and event texts. Every other probe question keeps its absent answer.
class GameFileIdAnswers final : public IFileIdServices {
public:
    std::int32_t area() override { return main::isRegionSettingsReady() ? main::getArea() : 0; }
    std::int32_t languageIndex() override { return main::isRegionSettingsReady() ? main::getLanguageIndex() : 0; }
    bool zoneCodeOfSlot(std::uint32_t slot, FixedName* code) override {
        const zone::ZoneInterface* zones = zoneInterface();
        return zones != nullptr && zones->zoneCodeOf(std::int32_t(slot), code);
    }
    std::int32_t slotOfZoneCode(const FixedName& code) override {
        const zone::ZoneInterface* zones = zoneInterface();
        return zones != nullptr ? zones->zoneOfCode(code) : -1;
    }
    std::int32_t sheetRowCount(const char* name) override {
        const ds::Datasheet* s = sheet(name);
        return s ? s->body().getRowCount() : -1;
    }
    bool sheetRow(const char* name, std::int32_t row, FileIdSheetRow* out) override {
        const ds::Datasheet* s = sheet(name);
        FixedName rowName{};
        if (!s || s->body().getRowName(&rowName, row) != 0) return false;
        std::uint32_t size = 0;
        const std::uint8_t* record = s->body().getRowData(row, &size);
        if (!record || size < 4) return false;
        *out = {rowName, ds::readRecordWord(record, 0), nullptr};
        return true;
    }

private:
    static const zone::ZoneInterface* zoneInterface() {
        const AppGame* game = getAppGame();
        return game != nullptr ? game->GetZoneInterface() : nullptr;
    }
    static const ds::Datasheet* sheet(const char* name) {
        if (!name || std::strncmp(name, "r_soundfdic", 11) != 0) return nullptr;
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        const ds::Datasheet* s = manager ? manager->find(FixedName::fromText(name)) : nullptr;
        return s && s->hasBody() ? s : nullptr;
    }
};
GameFileIdAnswers gFileIdAnswers;

// What the cut sound manager reads of the cutscenes it follows and of the loader: a cut scene
// the cinema plays is its cinema's, named by it; the sound loader's free command slots.
sound::cut::CutSoundHost cutSoundHost() {
    sound::cut::CutSoundHost host;
    host.describe = [](Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object, FixedName* cut,
                       std::int64_t* ticksPerFrame, bool* skipping) {
        const auto* cinema = object ? static_cast<const cinema::CinemaContext*>(object->GetUserData()) : nullptr;
        if (!cinema) return false;
        *cut = cinema->name;
        *ticksPerFrame = Varn::Kiva::Engine::Cut::Scheduler::GetTicksPerFrame();
        *skipping = object->GetSkipFlag();
        return true;
    };
    host.freeLoaderSlots = []() -> std::int32_t {
        loader::AsyncLoader* sounds = gLoaders ? gLoaders->loader(loader::SoundLoader::kSoundSystemLoader) : nullptr;
        return sounds ? std::int32_t(loader::kAsyncRingSize) - std::int32_t(sounds->queuedCount()) : 0;
    };
    host.areaSetting = [] { return main::getArea(); };
    return host;
}

}  // namespace

AppGameFrame* startResidentSound(loader::AsyncLoaderManager* loaders, loader::ChrLoader* chr) {
    if (!loaders) return nullptr;
    gLoaders = loaders;
    // The dictionary the sound names resolve through, from the resident sheets just loaded.
    FileIdProbe::setServices(&gFileIdAnswers);
    FileIdProbe::buildSoundDictionary();
    if (!gQueue) gQueue = new loader::SoundLoadQueueBridge(loaders->loader(loader::SoundLoader::kSoundSystemLoader));
    sound::SoundRootHost host;
    // The single-stream (0x40) and silent-missing (0x200) switches are the application's flags.
    host.modeFlags = []() -> std::uint32_t {
        const AppGame* game = getAppGame();
        return game != nullptr ? game->GetFlags() : 0u;
    };
    host.loadQueue = gQueue;
    host.createLoaderFrame = &makeSoundLoader;
    // The map's placed sounds, as the scene data and the sound layout hold them.
    host.placedWorld = gamePlacedSoundWorld();
    sound::setSoundRootHost(host);
    sound::cut::setCutSoundHost(cutSoundHost());
    sound::SoundModule::getInstance();

    loader::AsyncLoadServices services = loaders->services();
    services.soundLoader = static_cast<loader::SoundLoader*>(sound::getSoundLoaderFrame());
    services.captionStorage = sound::SoundModule::getCaptionStorage();
    loaders->setServices(services);
    attachSoundRebuildHost(services.soundLoader, chr);
    return sound::SoundInterface::getInstance();
}

Gf::SaveDataSerializer* residentSoundSnapshot() {
    return sound::SoundModule::peekInstance() ? sound::SoundModule::getSnapshotProcessor() : nullptr;
}

void stopResidentSound(loader::AsyncLoaderManager* loaders) {
    if (loaders) {
        loader::AsyncLoadServices services = loaders->services();
        services.soundLoader = nullptr;
        services.captionStorage = nullptr;
        loaders->setServices(services);
    }
    // The root takes the memory bank with it: the streamed reads stop naming it first.
    if (sound::SoundModule::peekInstance()) loader::setSoundMemoryBank(nullptr);
    sound::SoundModule::setInstance(nullptr);
    sound::setSoundRootHost({});
    sound::cut::setCutSoundHost({});
    FileIdProbe::setServices(nullptr);
    delete gStorage;
    gStorage = nullptr;
    delete gQueue;
    gQueue = nullptr;
    gLoaders = nullptr;
}

}  // namespace vireo
