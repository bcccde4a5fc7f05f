/*
 * Loads the script machine's native classes and connects their native methods to the running game.
 * Registration copies and relocates the package, prepares the class table, installs the joined
 * native table with the service callbacks, and then loads the classes in list order, stopping at
 * the first that fails. Release walks the same table backwards. Callbacks that need the
 * application look it up at the moment of the call and fall back to a default when it or the
 * wanted part is absent, so they can be installed before those parts exist.
 */
#include <app/common/GameMain/script/ScriptNativeClasses.h>

#include <vector>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/actor/ActorInterface.h>
#include <app/common/battle/script/BattleNativeRows.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/natives/JavaNativeInterfaceBattleTestMap.h>
#include <app/common/natives/JavaNativeInterfaceFsm.h>
#include <app/common/natives/JavaNativeInterfaceParty.h>
#include <app/common/natives/JavaNativeInterfaceSound.h>
#include <app/common/natives/JavaNativeInterfaceVireo.h>
#include <app/common/natives/JavaNativeInterfaceWindow.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo {
extern const unsigned char kNativeClassPackage[];
extern const std::size_t kNativeClassPackageSize;
}  // namespace vireo

namespace vireo::resident {

// A name is both the key of the package entry and the text reported on failure, and its position
// is the index in the out table: "Game" at position 2 fills out[2]. A list shorter than
// kNativeClassCount would still compile, with null pointers at its end that would go into the
// package look-up.
const char* const kNativeClassNames[kNativeClassCount] = {
    "Math",     "Vector", "Game", "Window", "Field",  "Battle", "Database", "Zone",  "Scene",        "SceneObject", "Party",
    "Chara",    "Resource", "Camera", "Fsm", "Movie", "Cinema", "Effect",   "Hid",   "Sound",        "SoundSession", "Debug",
    "BattleTestMap", "CharaQuery",
};

const std::uint8_t* nativeClassPackage(std::size_t* size) {
    *size = kNativeClassPackageSize;
    return kNativeClassPackage;
}

namespace {

// Null both without an application and when the application has no state machine, so callers test
// one pointer.
main::MainStateMachine* mainStateMachine() {
    AppGame* game = getAppGame();
    return game ? game->GetMainStateMachine() : nullptr;
}

// Follows the same rule as mainStateMachine: one null answer covers a missing application and a
// missing zone.
zone::ZoneInterface* zoneInterface() {
    AppGame* game = getAppGame();
    return game ? game->GetZoneInterface() : nullptr;
}

// The one native table: every native library's rows, ended by an empty row. Installed before
// the classes load, since methods bind as they load.
void installNativeTable() {
    // Static because setNativeTable is given a pointer into this vector's storage, which must
    // outlive the call.
    static std::vector<lang::java::NativeRow> table;
    // A repeated registration rebuilds the table from nothing. Without this the end row of the
    // earlier run would stand in the middle, and the rows added behind it would lie past the
    // table's end.
    table.clear();
    namespace natives = lang::java::natives;
    // Each library gives an array of rows and its count, and the whole range is appended. A new
    // library belongs before the end row below.
    const lang::java::NativeRow* game = natives::gameRequestRows();
    table.insert(table.end(), game, game + natives::gameRequestRowCount());
    const lang::java::NativeRow* window = lang::java::natives::windowScreenRows();
    table.insert(table.end(), window, window + lang::java::natives::windowScreenRowCount());
    const lang::java::NativeRow* messages = lang::java::natives::windowMessageRows();
    table.insert(table.end(), messages, messages + lang::java::natives::windowMessageRowCount());
    const lang::java::NativeRow* title = lang::java::natives::windowTitleRows();
    table.insert(table.end(), title, title + lang::java::natives::windowTitleRowCount());
    const lang::java::NativeRow* hud = lang::java::natives::windowHudRows();
    table.insert(table.end(), hud, hud + lang::java::natives::windowHudRowCount());
    const lang::java::NativeRow* gameScript = lang::java::natives::gameScriptRows();
    table.insert(table.end(), gameScript, gameScript + lang::java::natives::gameScriptRowCount());
    const lang::java::NativeRow* gameState = lang::java::natives::gameStateRows();
    table.insert(table.end(), gameState, gameState + lang::java::natives::gameStateRowCount());
    const lang::java::NativeRow* testMap = natives::battleTestMapRows();
    table.insert(table.end(), testMap, testMap + natives::battleTestMapRowCount());
    const lang::java::NativeRow* party = natives::partyRows();
    table.insert(table.end(), party, party + natives::partyRowCount());
    const lang::java::NativeRow* fsm = natives::fsmRows();
    table.insert(table.end(), fsm, fsm + natives::fsmRowCount());
    const lang::java::NativeRow* sound = natives::soundRows();
    table.insert(table.end(), sound, sound + natives::soundRowCount());
    const lang::java::NativeRow* battle = battle::battleNativeRows();
    table.insert(table.end(), battle, battle + battle::battleNativeRowCount());
    // No count is passed on, so this empty row is what marks the end of the table.
    table.push_back(lang::java::NativeRow{nullptr, nullptr, nullptr});
    // The pointer is taken after the last insertion, since a growing vector may move its rows and
    // leave an earlier pointer dangling.
    lang::java::setNativeTable(table.data());
    lang::java::natives::setWindowApplicationFlags([]() -> std::uint32_t {
        AppGame* game = getAppGame();
        return game ? game->GetFlags() : 0;
    });
    // The initialiser is positional: a lambda's place decides which field it fills, so the order
    // must follow the declaration of GameApplication. Two entries of the same signature, such as
    // the elapsed milliseconds and the option flags, could be exchanged without a compile error.
    // The object is static because its address is handed over below.
    static const lang::java::natives::GameApplication kGameApplication{
        [](std::uint32_t* ms) {
            // The value goes out through the pointer and the result tells whether it was written;
            // without a scene *ms keeps what the caller had in it. The other callbacks with an out
            // pointer work the same way.
            scene::Scene* scene = actor::ActorInterface::getScene();
            if (scene) *ms = std::uint32_t(scene->totalMsScaled());
            return scene != nullptr;
        },
        []() -> std::int32_t {
            main::MainStateMachine* machine = mainStateMachine();
            // Without a state machine the answer is -1 here, while the main menu's callback for
            // the same question answers 0.
            return machine ? machine->getStateValue() : -1;
        },
        [](std::uint32_t bit, bool on) {
            // Scripts pass a bit number and SetFlags takes a mask: bit 3 becomes 0x8. The number
            // must lie between 0 and 31 for the shift to be defined.
            if (AppGame* game = getAppGame()) game->SetFlags(1u << bit, on);
        },
        []() -> std::uint32_t {
            AppGame* game = getAppGame();
            return game ? game->GetFlags() : 0;
        },
        // The machine's triggers carry no parameter or name: those of the script are dropped.
        [](std::int32_t trigger, std::int32_t, const FixedName&) {
            if (main::MainStateMachine* machine = mainStateMachine()) machine->fireTrigger(main::MainTrigger(trigger));
        },
        []() -> std::int32_t {
            main::MainStateMachine* machine = mainStateMachine();
            // The condition groups as (machine && addFileList()), so the script gets 0 both
            // without a machine and when the call answers false.
            return machine && machine->addFileList() ? 1 : 0;
        },
        []() {
            if (main::MainStateMachine* machine = mainStateMachine()) machine->removeFileList();
        },
        []() -> std::uint32_t {
            AppGame* game = getAppGame();
            return game ? std::uint32_t(game->GetElapsedMilliseconds()) : 0;
        },
        []() -> std::uint32_t {
            AppGame* game = getAppGame();
            return game ? game->GetOptionFlags() : 0;
        },
        [](std::int32_t* state) {
            AppGame* game = getAppGame();
            zone::ZoneInterface* zone = game ? game->GetZoneInterface() : nullptr;
            if (zone) *state = zone->getZoneState();
            return zone != nullptr;
        },
        []() {
            AppGame* game = getAppGame();
            if (main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr)
                creator->requestSlotCheck();
        },
        []() -> bool {
            AppGame* game = getAppGame();
            main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr;
            // No creator counts as idle, so a script that waits for the save work to finish does
            // not wait for something that is not there.
            return !creator || creator->isIdle();
        },
        [](std::int32_t* status) {
            AppGame* game = getAppGame();
            main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr;
            if (creator) *status = creator->getLoadStatus();
            return creator != nullptr;
        },
        // The script's save runs the creator's own save machine, one step a call.
        [](std::int32_t* answer) {
            AppGame* game = getAppGame();
            main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr;
            if (creator) *answer = creator->updateSave();
            return creator != nullptr;
        },
        [](std::int32_t* count) {
            AppGame* game = getAppGame();
            main::SaveDataCreator* creator = game ? game->GetSaveDataCreator() : nullptr;
            if (creator) *count = creator->getCheckResult();
            return creator != nullptr;
        },
    };
    lang::java::natives::setGameApplication(&kGameApplication);
    // The zone natives get getters, not the objects themselves, so a zone or loader that is
    // replaced later is found at the next call.
    natives::ZoneNativeSources sources;
    sources.zone = []() -> zone::ZoneInterface* {
        AppGame* game = getAppGame();
        return game ? game->GetZoneInterface() : nullptr;
    };
    sources.loaders = []() -> loader::AsyncLoaderManager* {
        AppGame* game = getAppGame();
        return game ? game->GetAsyncLoaderManager() : nullptr;
    };
    sources.secondFlags = []() -> std::uint32_t {
        AppGame* game = getAppGame();
        return game ? game->GetOptionFlags() : 0;
    };
    sources.bgLoader = []() -> loader::BgLoader* {
        AppGame* game = getAppGame();
        return game ? game->GetBgLoader() : nullptr;
    };
    natives::setZoneNativeSources(sources);
    natives::setWindowMainMenuServices(&gameMainMenuServices());
    // Static for the same reason as the application callbacks: its address is handed over.
    static const natives::WindowZoneNowLoading kZoneNowLoading{
        [](std::int32_t bit) {
            if (zone::ZoneInterface* zone = zoneInterface()) zone->showNowLoading(bit);
        },
        [](std::int32_t bit) {
            if (zone::ZoneInterface* zone = zoneInterface()) zone->hideNowLoading(bit);
        },
    };
    natives::setWindowZoneNowLoading(&kZoneNowLoading);
    natives::setWindowZoneStartMenus([](std::int32_t value) {
        if (zone::ZoneInterface* zone = zoneInterface()) zone->setStartMenusShown(value);
    });
}

}  // namespace

const lang::java::natives::WindowMainMenuServices& gameMainMenuServices() {
    // Returned by reference and also given to the window natives, so it must outlive the call. The
    // entries are positional and must keep the order of the struct's fields.
    static const lang::java::natives::WindowMainMenuServices kMainMenu{
        [](std::uint32_t flags) {
            if (zone::ZoneInterface* zone = zoneInterface()) zone->requestGamePause(flags);
        },
        [](std::int32_t lowerDeny, std::uint32_t flags) {
            if (zone::ZoneInterface* zone = zoneInterface()) zone->releaseGamePause(lowerDeny, flags);
        },
        []() -> std::int32_t {
            main::MainStateMachine* machine = mainStateMachine();
            // 0 stands for a missing state machine and cannot be told apart from a state whose
            // value is 0.
            return machine ? machine->getStateValue() : 0;
        },
        [](std::int32_t turns) {
            if (AppGame* game = getAppGame()) game->WaitForInterval(turns);
        },
        [] { db::recordPartyEquipment(); },
        [] { return db::isAppearanceReloadEnabled(); },
        // Command 8 reloads the current character set; value 0 is the plain reload.
        [](std::int32_t value) -> std::uint32_t {
            AppGame* game = getAppGame();
            loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
            loader::AsyncLoader* first = loaders ? loaders->loader(0) : nullptr;
            // Without an application, a loader manager or loader 0, no reload is requested and the
            // answer is 0.
            if (first == nullptr) return 0;
            return value != 0 ? first->requestCharasetReloadFull(nullptr) : first->requestCharasetReload(nullptr);
        },
        [](std::uint32_t requestBit) {
            if (zone::ZoneInterface* zone = zoneInterface()) zone->hideNowLoading(std::int32_t(requestBit));
        },
        // The game's frames run on its main thread: a script there must not wait for them.
        [] { return getAppGame() != nullptr && !AppGame::OnMainThread(); },
    };
    return kMainMenu;
}

const char* registerScriptNativeClasses(const std::uint8_t* package, std::size_t size,
                                        lang::java::LoadedClass* out[kNativeClassCount]) {
    // Cleared before anything can fail, so after an early return the entries not reached are null
    // and not stale pointers.
    for (std::int32_t i = 0; i < kNativeClassCount; ++i) out[i] = nullptr;
    // Relocation writes into the package: the built-in bytes stay as they are.
    std::vector<std::uint8_t> copy(package, package + size);
    const auto bytes = std::uint32_t(copy.size());
    // The size itself is tested because bytes is cut to 32 bits: a size of 0x100000010 would
    // become 0x10, and the relocation would be told of 16 bytes only.
    if (size > 0xffffffffu || !ds::XkqPackage::relocate(copy.data(), bytes)) return "the package";
    // The class table is set up before the loop, which adds classes one after another.
    lang::java::initClassTable();
    installNativeTable();
    for (std::int32_t i = 0; i < kNativeClassCount; ++i) {
        std::uint32_t classSize = 0;
        const std::uint8_t* data = ds::XkqPackage::findEntryByText(copy.data(), bytes, kNativeClassNames[i], &classSize);
        // An entry of zero size fails in the same way as a missing one, and both report the class
        // name.
        if (!data || classSize == 0) return kNativeClassNames[i];
        out[i] = lang::java::loadClassFileLocked(data, classSize);
        // Loading stops here without unloading the earlier classes; the caller still holds them in
        // out and can pass the table to releaseScriptNativeClasses.
        if (!out[i]) return kNativeClassNames[i];
    }
    return nullptr;
}

void releaseScriptNativeClasses(lang::java::LoadedClass* table[kNativeClassCount]) {
    // The index is signed, so the test i >= 0 can end the downward loop; it runs from 23 to 0.
    for (std::int32_t i = kNativeClassCount - 1; i >= 0; --i) {
        lang::java::unloadClassFile(table[i]);
        // Clearing the entry keeps the table from holding a pointer to an unloaded class.
        table[i] = nullptr;
    }
}

}  // namespace vireo::resident
