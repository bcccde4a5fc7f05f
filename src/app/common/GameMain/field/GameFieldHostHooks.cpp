/*
 * Fills two tables of callbacks through which the field reaches the rest of the game: the host
 * hooks and the camera services. One install call assigns the callbacks and hands each table to
 * the field. The lambdas capture nothing and look up the game, its state machines or the GUI
 * manager when they are called, so installation does not need those to exist. When such an object
 * is absent, a hook does nothing or returns a fixed fallback, often false, 0 or -1. The helpers
 * ahead of the install function find talk records and build the party notice's entries.
 */
#include <app/common/GameMain/field/GameFieldHostHooks.h>

#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/field/GameFieldTalks.h>
#include <app/common/GameMain/field/GameFieldTreasure.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/EffectSpecial.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldTalkRecord.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/product/hud/GuiFieldPartyChange.h>
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/AppThread.h>

#include <cstring>

namespace vireo {
namespace {
// The resident item sheet ("r_item"): its help text (word 1) and its flag word (word 10).
constexpr std::int32_t kItemSheet = 6;
constexpr std::uint32_t kItemHelpWord = 1, kItemFlagWord = 10;
// The database keeps no battle role of a member: the notice shows none.
constexpr std::uint64_t kNoRole = 0xFF;

// The GUI's character id of a party member: the id whose name text is that of the speaker
// its field chara spec stands for; 0 (no member) for a spec of no named speaker.
std::int32_t guiCharaId(std::int32_t member) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const db::DatabasePartyMember* record = party ? party->getMember(member) : nullptr;
    // A missing member is treated as an empty spec and takes the same way through the speaker
    // lookup as any other.
    const FixedName spec = record ? record->charaSpec : FixedName{};
    const char* name = gui::util::speakerNameTextId(gui::util::speakerIndexForObjectName(spec.chars));
    if (name == nullptr) return 0;
    // Ids 1 to 20 are tried in order and the first whose name text matches wins.
    for (std::int32_t id = 1; id <= 20; ++id) {
        char text[16];
        gui::util::getCharaNameTextId(text, id);
        // The comparison stops at the buffer's 16 characters, so a text that fills the buffer
        // without a terminator is not read past its end.
        if (std::strncmp(text, name, sizeof text) == 0) return id;
    }
    return 0;
}

// The field data loader's talk record of a talk id and its size; null without one.
const std::uint8_t* findTalkRecord(const FixedName& talkId, std::uint32_t* size) {
    AppGame* game = getAppGame();
    loader::FieldDataLoader* loader = game ? game->GetFieldDataLoader() : nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_talk");
    // The schema is required as well as the loader because the record's size comes from it; a
    // record without a known size is reported as not found.
    const std::uint8_t* record = loader && schema ? loader->findRecord(talkId) : nullptr;
    // The size is written only when a record is found, so callers should set it beforehand or test
    // the record first.
    if (record && size) *size = schema->recordSize;
    return record;
}

// Whether the field's talk record of a text id tells its line as dramatic text; false without
// the record.
bool isDramaticTalkLine(const FixedName& textId) {
    std::uint32_t size = 0;
    const std::uint8_t* record = findTalkRecord(textId, &size);
    // The record is tested first, so the talk record reader is never built on a null pointer.
    return record && field::FieldTalkRecord(record, size, &field::FieldTalkRecord::sheetNameAt).isDramatic();
}

// The notice's 12-byte entries: the value's low word (the character id) and its high word
// (the role in its low byte), then the flag word.
void packNoticeEntries(const std::uint64_t* values, std::int32_t count, std::uint8_t* out) {
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t* e = out + i * gui::GuiFieldPartyChange::kEntryBytes;
        // Writes the value lowest byte first, whatever the machine's byte order. Character id 5
        // with role 0xFF is the value 0x000000FF00000005 and becomes 05 00 00 00 FF 00 00 00,
        // followed by four zero bytes for the flag word.
        for (int b = 0; b < 8; ++b) e[b] = std::uint8_t(values[i] >> (8 * b));
        e[8] = e[9] = e[10] = e[11] = 0;
    }
}
}  // namespace

// Builds each table in a local variable and passes it on after its callbacks are assigned. A new
// hook must be assigned before the call that hands its table over.
void installGameFieldHostHooks() {
    field::api::FieldHostHooks fieldHost;
    fieldHost.setPause = [](bool pause, std::uint32_t flags) {
        if (AppGame* game = getAppGame()) game->SetPause(pause, flags);
    };
    fieldHost.screenFade = [](bool fadeIn, float seconds) {
        // The field gives seconds, so 1.5 becomes 1500 here.
        gui::api::startScreenFade(fadeIn, 0, 0, 0, seconds * 1000.0f);  // the GUI counts milliseconds
    };
    fieldHost.refreshAppMode = [] {
        if (AppGame* game = getAppGame()) game->RefreshFrameRateMode();
    };
    // Works as a pair with raiseDenyCounter below: each changes the main state machine's counter
    // by one. No lower limit is applied here, so every lowering must answer an earlier raise.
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
        // Without a zone interface nothing counts as pending.
        return zones != nullptr && zones->stateMachine().isBlocked();
    };
    fieldHost.mainState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
        // The fallback is 0 here, while zoneState answers -1 when its machine cannot be reached;
        // callers cannot treat the two alike.
        return machine ? machine->getStateValue() : 0;
    };
    fieldHost.raiseDenyCounter = [] {
        AppGame* game = getAppGame();
        if (main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr)
            machine->setDenyCounter(machine->getDenyCounter() + 1);
    };
    fieldHost.waitStep = [] {
        // Without a game this returns at once, so a loop around it would spin instead of waiting.
        if (AppGame* game = getAppGame()) game->WaitForInterval(1);
    };
    fieldHost.scriptExists = [](const char* method) {
        // Only looks for the script's record and does not run it, so a caller can test a name
        // before using callScript.
        return lang::java::JavaInterface::findScriptRecord(FixedName::fromText(method)) != nullptr;
    };
    fieldHost.callScript = [](const char* method) {
        const FixedName id = FixedName::fromText(method);
        // The call's outcome is not passed back; callClassMethod below is the hook that returns a
        // result.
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
        // The database takes the duration as two halves: 4294967298 milliseconds are stored as low
        // word 2 and high word 1.
        db::setLifeDuration(std::uint32_t(std::uint64_t(milliseconds)), std::int32_t(milliseconds >> 32));
    };
    fieldHost.zoneState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zones != nullptr ? zones->stateMachine().getStateLocked() : -1;
    };
    fieldHost.cinemaRunning = [] {
        const cinema::CinemaController* c = cinema::getCinemaController();
        return c != nullptr && c->hasRunning();
    };
    fieldHost.startScriptCinema = [](const FixedName& name, const FixedName& succession, const FixedName& end) {
        cinema::CinemaController* c = cinema::getCinemaController();
        // Any nonzero result of createCinema counts as started. False covers both a missing
        // controller and a cinema that could not be created.
        return c != nullptr && c->createCinema(0, &name, &succession, nullptr, nullptr, &end, nullptr, nullptr, nullptr) != 0;
    };
    fieldHost.eventFlag = [](const FixedName& name) { return db::getEventFlag(&name); };
    fieldHost.debugFlag = [] {
        AppGame* game = getAppGame();
        // Tests bit 10 of the game's flag word, the value 1024; false without a game.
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
        // An empty handle is turned into -1, so callers can test for failure without knowing the
        // handle type.
        return chara.isEmpty() ? -1 : chara.getId();
    };
    fieldHost.setDatabaseCharaFieldIndex = [](std::int32_t chara, std::int32_t id) {
        db::setCharaFieldHandle(db::DatabaseCharaHandle(chara), id);
    };
    fieldHost.releaseDatabaseChara = [](std::int32_t chara) { db::releaseChara(db::DatabaseCharaHandle(chara)); };
    // The party's start and placements resolve their marker index on the loaded map.
    fieldHost.markerMatrices = &gameMarkerMatrices;
    // The clock's reading and storing functions are in GameField.cpp and work on the party
    // manager's world time, the same value that each field frame writes back.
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
        // The tests run from left to right, so the zone is asked for an encounter only when the
        // battle data is ready. Otherwise the answer is false and nothing has been requested, so
        // the caller may ask again later.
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
        // A result of -1 means the item has no record, which keeps it apart from the four valid
        // types 0 to 3.
        if (record == nullptr) return -1;
        const std::int32_t flag = std::int32_t(ds::readRecordWord(record, kItemFlagWord) & 1u);
        // A flag word of 5 has bit 0 set and gives 1; if the help word is 0 as well, 2 is added
        // and the type is 3. The same item with help text stays at 1.
        return flag + (ds::readRecordWord(record, kItemHelpWord) == 0 ? 2 : 0);
    };
    fieldHost.showItemReceiveMessage = [](std::int32_t type, const FixedName& item, std::int32_t milliseconds) {
        // The notice names the item by its record's name text, the item's own name without one.
        FixedName text;
        db::getStyleItemName(&text, &item);
        if (text.isEmpty()) text = item;
        char name[16];
        // Copies a fixed 16 bytes whatever the text's length, so the source array must hold at
        // least that many.
        std::memcpy(name, text.chars, sizeof name);
        gui::api::showReceiveMessageFor(type, name, milliseconds);
    };
    fieldHost.showReceiveMessage = [](std::int32_t kind, std::int32_t milliseconds) {
        gui::api::showFieldReceiveMessage(kind, milliseconds);
    };
    fieldHost.destroyReceiveMessage = [] { gui::api::destroyFieldReceiveMessage(); };
    // The party change notice: the database's members, as the GUI's character ids.
    fieldHost.partyMembers = [](std::uint64_t values[7], std::uint32_t flags[7]) {
        // Room for seven members, the same as the caller's two arrays. Only the first n entries
        // are written, so the returned count must be used to read them.
        std::int32_t members[7];
        const std::int32_t n = db::getPartyMembers(members);
        for (std::int32_t i = 0; i < n; ++i) {
            // The cast to 32 bits keeps the id out of the upper half, where the role goes: id 3
            // gives 0x000000FF00000003. This is the layout packNoticeEntries expects.
            values[i] = std::uint32_t(guiCharaId(members[i])) | kNoRole << 32;
            flags[i] = 0;
        }
        return n;
    };
    fieldHost.openPartyChangeWindow = [](const std::uint64_t* joined, std::int32_t joinedCount,
                                         const std::uint64_t* left, std::int32_t leftCount, std::int32_t ms) {
        constexpr std::int32_t kMax = gui::GuiFieldPartyChange::kMaxMembers;
        std::uint8_t joining[kMax * gui::GuiFieldPartyChange::kEntryBytes];
        std::uint8_t leaving[kMax * gui::GuiFieldPartyChange::kEntryBytes];
        packNoticeEntries(joined, joinedCount < kMax ? joinedCount : kMax, joining);
        packNoticeEntries(left, leftCount < kMax ? leftCount : kMax, leaving);
        gui::api::showPartyChange(joining, joinedCount, leaving, leftCount, ms);
    };
    // Overheard lines go to the GUI's talk log; ending one ends its text there (a text the
    // log has already let go of is not asked for again).
    // A line its record marks dramatic goes to the dramatic text (no id: it ends on its own).
    fieldHost.talkRecord = &findTalkRecord;
    fieldHost.showTalkLine = [](const FixedName& speaker, const FixedName& textId) -> std::int32_t {
        // Decided before the GUI manager is needed. A dramatic line returns -1 although it was
        // shown, so -1 does not by itself mean failure.
        if (isDramaticTalkLine(textId)) {
            // Passed by address, so it is static: the pointer stays valid after this hook has
            // returned.
            static const bool kDramatic = true;
            gui::api::addAutoTalkLog(speaker, textId.c_str(), &kDramatic, 1.0f);
            return -1;
        }
        gui::GuiManager* manager = gui::api::getGuiManager();
        return manager ? manager->addAutoTalkLog(speaker, textId.c_str(), FixedName{}) : -1;
    };
    fieldHost.endTalkLine = [](std::int32_t id) {
        gui::GuiManager* manager = gui::api::getGuiManager();
        if (!manager) return;
        // The hold covers both the test and the removal, so the id is judged and used under one
        // hold. An id that is no longer live, such as that of a line which has already gone, is
        // ignored.
        gui::GuiManagerHold hold(manager);
        if (gui::isProductIdLive(id)) manager->destroyProduct(id, true);
    };
    // A talk's script plays it; its lines stand in the talk-line window, which the all-zero
    // EndTalk closes.
    fieldHost.playTalk = &playGameTalk;
    // Starting, stepping and stopping a talk go to one group of functions outside this file;
    // replacing one of them means checking that it still fits the other two.
    fieldHost.stepTalk = &stepGameTalk;
    fieldHost.stopTalk = &stopGameTalk;
    fieldHost.openTreasure = &openGameTreasure;
    fieldHost.openTalkLine = [](const FixedName& speaker, const FixedName& textId) {
        // The returned id is what isTalkLineOpen takes, while closeTalkWindow finds the window by
        // name and needs no id.
        return gui::api::openTalkLineWindow(speaker, textId.c_str());
    };
    fieldHost.isTalkLineOpen = [](std::int32_t id) {
        gui::GuiManager* manager = gui::api::getGuiManager();
        if (!manager) return false;
        gui::GuiManagerHold hold(manager);
        gui::GuiProduct* product = manager->findProduct(id, false);
        // A product can still be found after it has reached its closed state, so both tests are
        // needed: a closed window counts as not open.
        return product != nullptr && product->stateByte() != gui::GuiProduct::kClosed;
    };
    fieldHost.closeTalkWindow = []() -> std::int32_t {
        gui::GuiManager* manager = gui::api::getGuiManager();
        if (!manager) return 0;
        gui::GuiManagerHold hold(manager);
        // Searches by the window's name because the caller passes no id. The result is 1 only if a
        // window was found and its removal requested, and 0 otherwise.
        gui::GuiProduct* product = manager->findProductByName(gui::api::kTalkLineWindow, true);
        if (product == nullptr) return 0;
        manager->destroyProduct(product->getId(), true);
        return 1;
    };
    fieldHost.closePartyChangeWindow = []() -> std::int32_t {
        if (gui::GuiManager* manager = gui::api::getGuiManager()) manager->destroyPartyChange();
        // The result is 0 whether or not there was a manager, so it tells the caller nothing about
        // the window.
        return 0;
    };
    fieldHost.noticeTime = [](const char* key, std::int32_t fallback) {
        // The fallback goes along with the key, so each caller supplies its own default time.
        return db::getVireoValue1(FixedName::fromText(key), fallback);
    };
    // The action sign and its target cursor.
    fieldHost.showActionTarget = [](const FixedName& textId, std::int32_t kind) {
        char text[16];
        // As with the item notice, 16 bytes are copied regardless of the text's length.
        std::memcpy(text, textId.chars, sizeof text);
        gui::api::showFieldActionSign(0, text, kind);
        // Sign and cursor are shown together with the same kind, and hideActionTarget takes both
        // away, so neither is left behind alone.
        gui::api::showFieldActionTargetCursor(kind);
    };
    fieldHost.moveActionTarget = [](const float point[4], std::int32_t kind) {
        // Only the first three values of the point are used; the fourth is replaced by 1 to make
        // it a position, while the offset has 0 there.
        const gui::GuiProduct::Vector at(point[0], point[1], point[2], 1.0f);
        const gui::GuiProduct::Vector offset(0.0f, 0.0f, 0.0f, 0.0f);
        gui::api::setFieldActionTargetCursor(at, offset, kind);
    };
    fieldHost.hideActionTarget = [] {
        gui::api::hideFieldActionSign();
        gui::api::hideFieldActionTargetCursor();
    };
    // The heroine's field gauge is her member record's; the field's bar follows each change.
    fieldHost.leaderQvt = [](float* value, float* capacity) {
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        const db::DatabasePartyMember* leader = party ? party->getMember(db::getPartyLeader()) : nullptr;
        // With no party manager or no leader record the answer is false and both outputs keep
        // their old contents, so they may be read only after true.
        if (leader == nullptr) return false;
        *value = float(leader->getGauge());
        *capacity = float(leader->getGaugeMax());
        return true;
    };
    fieldHost.setLeaderQvt = [](float value) {
        const std::int32_t leader = db::getPartyLeader();
        // The gauge is stored in whole numbers, so the fraction is cut off before comparing. With
        // 49 stored, 49.7 changes nothing, while 50.2 stores 50 and refreshes the window. This
        // lets the field call the hook often without redrawing each time.
        if (leader < 0 || db::getMemberQvt(leader) == std::int32_t(value)) return;
        db::setMemberQvt(leader, std::int32_t(value));
        gui::api::refreshFieldHpWindow();
    };
    fieldHost.showRefusalNotice = [](std::int32_t type, std::int32_t milliseconds) {
        gui::api::showFieldActionNG(type, milliseconds);
    };
    fieldHost.shownRefusalNotice = []() -> std::int32_t {
        gui::GuiManager* manager = gui::api::getGuiManager();
        // Without a manager the answer is -1 for no notice kind.
        return manager != nullptr ? manager->shownFieldActionNGKind() : -1;
    };
    // Reached after the assignments above, so the field is given the filled table and not a partly
    // built one.
    field::api::setFieldHostHooks(fieldHost);
    // The field camera's view of the configuration and of the zone's rail-camera blobs.
    field::FieldCameraServices cameraServices;
    // The test for an existing configuration comes first, so no flag is read before there is one;
    // until then every flag reads as false.
    cameraServices.configFlag = [](std::int32_t bit) { return db::hasDatabaseConfig() && db::getConfigFlag(bit); };
    cameraServices.configValue = [](std::uint32_t key) { return db::getConfigValue(key); };
    cameraServices.findRailCamera = [](const FixedName& key, bool reverse, std::uint32_t* size) -> std::uint8_t* {
        loader::BgLoader* bg = loader::getBgLoader();
        if (!bg) {
            *size = 0;
            // The size is set to 0 along with the null result, so a caller that looks only at the
            // size does not go on with an old value.
            return nullptr;
        }
        return bg->findRailCamera(key, reverse, size);
    };
    // The camera services are a table of their own, handed over separately from the host hooks.
    field::setFieldCameraServices(cameraServices);
}

}  // namespace vireo
