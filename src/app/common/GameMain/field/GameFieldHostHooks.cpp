#include <app/common/GameMain/field/GameFieldHostHooks.h>

#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/EffectSpecial.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/AppThread.h>

#include <cstring>

namespace vireo {
namespace {
// The resident item sheet ("r_item"): its help text (word 1) and its flag word (word 10).
constexpr std::int32_t kItemSheet = 6;
constexpr std::uint32_t kItemHelpWord = 1, kItemFlagWord = 10;
}  // namespace

void installGameFieldHostHooks() {
    field::api::FieldHostHooks fieldHost;
    fieldHost.setPause = [](bool pause, std::uint32_t flags) {
        if (AppGame* game = getAppGame()) game->SetPause(pause, flags);
    };
    fieldHost.lowerDenyCounter = [] {
        AppGame* game = getAppGame();
        if (main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr)
            machine->setDenyCounter(machine->getDenyCounter() - 1);
    };
    fieldHost.currentZone = [] { return db::getCurrentZoneId(); };
    fieldHost.isMainThread = [] { return ThreadUtil::isMainThread(); };
    fieldHost.zoneTransitionPending = [] {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zones != nullptr && zones->stateMachine().isBlocked();
    };
    fieldHost.mainState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
        return machine ? machine->getStateValue() : 0;
    };
    fieldHost.raiseDenyCounter = [] {
        AppGame* game = getAppGame();
        if (main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr)
            machine->setDenyCounter(machine->getDenyCounter() + 1);
    };
    fieldHost.waitStep = [] {
        if (AppGame* game = getAppGame()) game->WaitForInterval(1);
    };
    fieldHost.scriptExists = [](const char* method) {
        return lang::java::JavaInterface::findScriptRecord(FixedName::fromText(method)) != nullptr;
    };
    fieldHost.callScript = [](const char* method) {
        const FixedName id = FixedName::fromText(method);
        lang::java::JavaVm::callDefault(&id, nullptr);
    };
    fieldHost.callClassMethod = [](const FixedName& scriptClass, const FixedName& method) {
        return callSceneScript(scriptClass.c_str(), method.c_str());
    };
    fieldHost.residentSheet = [](std::int32_t number) -> const ds::Datasheet* {
        return db::getResidentDatasheet(number);
    };
    fieldHost.fieldGlobalInt = &field::fieldGlobalParamInt;
    fieldHost.fieldGlobalFloat = &field::fieldGlobalParamFloat;
    fieldHost.partyRecordName = [] { return db::getPartyRecordName(); };
    fieldHost.partyLeaderSpec = &db::getLeaderFieldCharaSpec;
    fieldHost.scriptMode7 = [] { return db::isScriptMode7(); };
    fieldHost.storeLifeDuration = [](std::int64_t milliseconds) {
        db::setLifeDuration(std::uint32_t(std::uint64_t(milliseconds)), std::int32_t(milliseconds >> 32));
    };
    fieldHost.zoneState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zones != nullptr ? zones->stateMachine().getStateLocked() : -1;
    };
    fieldHost.debugFlag = [] {
        AppGame* game = getAppGame();
        return game != nullptr && (game->GetFlags() & (1u << 10)) != 0;
    };
    fieldHost.specialEffectActive = [] { return effect::isSpecialEffectActive(); };
    fieldHost.finishEffect = [](std::int32_t handle) { effect::finishEffect(handle); };
    fieldHost.databaseCharaState = [](std::int32_t chara) { return db::DatabaseCharaHandle(chara).getState(); };
    fieldHost.createCharaSceneObject = [](std::int32_t chara, std::uint32_t flags) {
        return db::DatabaseCharaHandle(chara).createSceneObject(flags, 0);
    };
    fieldHost.destroyCharaSceneObject = [](std::int32_t chara) {
        return db::DatabaseCharaHandle(chara).destroySceneObject();
    };
    fieldHost.createDatabaseChara = [](const FixedName& name, const FixedName& spec) -> std::int32_t {
        const db::DatabaseCharaHandle chara = db::createChara(nullptr, name, spec);
        return chara.isEmpty() ? -1 : chara.getId();
    };
    fieldHost.releaseDatabaseChara = [](std::int32_t chara) { db::releaseChara(db::DatabaseCharaHandle(chara)); };
    // The party's start and placements resolve their marker index on the loaded map.
    fieldHost.markerMatrices = &gameMarkerMatrices;
    fieldHost.databaseClock = &gameDatabaseClock;
    fieldHost.storeClock = &gameStoreClock;
    fieldHost.denyCounter = []() -> std::int32_t {
        AppGame* game = getAppGame();
        main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
        return machine ? machine->getDenyCounter() : 0;
    };
    fieldHost.recordEncounter = [](std::int32_t objectId) {
        if (db::FieldBattleApi* api = db::FieldBattleApi::instance()) api->recordEncounter(objectId);
    };
    fieldHost.requestEncount = [] {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zones != nullptr && encounterBattleDataReady() && zones->requestEncount();
    };
    // The encounter dial.
    fieldHost.showEncountGauge = [](const std::int32_t setUp[7]) { gui::api::showEncountGauge(setUp); };
    fieldHost.updateEncountGauge = [](const std::int32_t values[4]) { gui::api::setEncountGauge(values); };
    fieldHost.hideEncountGauge = [] { gui::api::closeEncountGauge(); };
    // The received notices.
    fieldHost.receivedNoticesShown = [] {
        gui::GuiManager* manager = gui::api::getGuiManager();
        return manager != nullptr && manager->getFieldMessagesVisible() != 0;
    };
    fieldHost.itemNoticeType = [](const FixedName& item) -> std::int32_t {
        // The item record: bit 0 of its flag word, plus 2 when it has no help text.
        const std::uint8_t* record = db::findResidentRow(kItemSheet, item);
        if (record == nullptr) return -1;
        const std::int32_t flag = std::int32_t(ds::readRecordWord(record, kItemFlagWord) & 1u);
        return flag + (ds::readRecordWord(record, kItemHelpWord) == 0 ? 2 : 0);
    };
    fieldHost.showItemReceiveMessage = [](std::int32_t type, const FixedName& item, std::int32_t milliseconds) {
        char name[16];
        std::memcpy(name, item.chars, sizeof name);
        gui::api::showReceiveMessageFor(type, name, milliseconds);
    };
    fieldHost.showReceiveMessage = [](std::int32_t kind, std::int32_t milliseconds) {
        gui::api::showFieldReceiveMessage(kind, milliseconds);
    };
    fieldHost.destroyReceiveMessage = [] { gui::api::destroyFieldReceiveMessage(); };
    fieldHost.noticeTime = [](const char* key, std::int32_t fallback) {
        return db::getVireoValue1(FixedName::fromText(key), fallback);
    };
    field::api::setFieldHostHooks(fieldHost);
    // The field camera's view of the configuration and of the zone's rail-camera blobs.
    field::FieldCameraServices cameraServices;
    cameraServices.configFlag = [](std::int32_t bit) { return db::hasDatabaseConfig() && db::getConfigFlag(bit); };
    cameraServices.configValue = [](std::uint32_t key) { return db::getConfigValue(key); };
    cameraServices.findRailCamera = [](const FixedName& key, bool reverse, std::uint32_t* size) -> std::uint8_t* {
        loader::BgLoader* bg = loader::getBgLoader();
        if (!bg) {
            *size = 0;
            return nullptr;
        }
        return bg->findRailCamera(key, reverse, size);
    };
    field::setFieldCameraServices(cameraServices);
}

}  // namespace vireo
