/*
 * Answers the GUI's questions about the field by passing them on to the field, database, scene and
 * loader objects that hold the data, and plugs those answers and two script calls into the GUI.
 * Nothing of the field is cached: its objects are looked up during each call, and where a lookup
 * can fail the answer falls back to a neutral value such as false, 0 or -1. Names cross the
 * interface as raw buffers of FixedName::kSize bytes, while quest texts are cut to fit their
 * buffers. The GUI reaches the answers once installGuiFieldInterface has stored them in its frame.
 */
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>

#include <app/common/GameMain/AbsentOnce.h>
#include <app/common/GameMain/field/GameFieldOutfitColours.h>
#include <app/common/GameMain/scene/GameAreaMapBoxes.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldQuest.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldTalkRecord.h>
#include <app/common/field/FieldTelepoManager.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/NavigationMapManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiScriptCalls.h>
#include <app/common/lang/java/JavaInterface.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vireo {
namespace {

// The board texts of a quest-control record: title, client, clear condition and reward.
constexpr std::int32_t kQuestTitleWord = 7, kQuestClientWord = 8, kQuestConditionWord = 9, kQuestRewardWord = 10;
// Indexes the same record texts as the board words above; the text is empty for a quest without a
// clear script.
constexpr std::int32_t kQuestClearScriptWord = 3;
// This and the next are entry numbers in the field's global parameters: the first holds an hour of
// the day, the second a length in minutes.
constexpr std::int32_t kDayStartHourParam = 75;
constexpr std::int32_t kTimeStopMinutesParam = 119;

AbsentOnce g_absent("[GameGuiFieldInterface]");

// Finds a talk record by its key. The schema is needed as well as the loader, because the loader
// gives just a pointer and the schema supplies the record's size. A missing key, loader, schema or
// record all come back as nullopt, so callers cannot tell them apart.
std::optional<field::FieldTalkRecord> talkRecord(const char* key16) {
    AppGame* game = getAppGame();
    loader::FieldDataLoader* loader = game ? game->GetFieldDataLoader() : nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_talk");
    if (!key16 || !loader || !schema) return std::nullopt;
    FixedName key{};
    // Copies the full name size whatever the text's length, so key16 must point to a whole name
    // buffer and not to a shorter string.
    std::memcpy(key.chars, key16, FixedName::kSize);
    const std::uint8_t* record = loader->findRecord(key);
    if (!record) return std::nullopt;
    return field::FieldTalkRecord(record, schema->recordSize, &field::FieldTalkRecord::sheetNameAt);
}

void setFieldMenuPause(bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setMenuPause(on);
}

// Has no fields of its own, so a single static instance can serve the GUI for the whole run. The
// private helpers at the end do the null tests for the field's managers, and the public methods
// build on them.
class GameGuiFieldInterface : public gui::IGuiFieldInterface {
public:
    // The field's notifications and its restart rule have no owner in the field yet.
    void notify(std::int32_t) override { g_absent.say("the field's GUI notifications"); }
    bool isRestartAllowed() override {
        g_absent.say("the field's restart rule");
        return false;
    }
    // The pause sequence's hold on the field: its root's menu pause (nothing without a root).
    void beginMenuPause() override { setFieldMenuPause(true); }
    void endMenuPause() override { setFieldMenuPause(false); }

    std::int32_t playerHandle() override { return field::PlayerController::currentPlayerHandle(); }

    // 0 also stands for a missing field root, so it does not prove that the field has just
    // started.
    std::uint32_t runningTimeMs() override {
        const field::FieldInterface* root = field::FieldInterface::getInstance();
        return root ? root->runningTimeMs() : 0;
    }
    // The field text records are the talk records the field data loader finds by key.
    bool findTalkLinkedName(const char* key16, char* linked16) override {
        // On a miss linked16 is left as it was; the caller must look at the result before reading
        // the buffer.
        const std::optional<field::FieldTalkRecord> record = talkRecord(key16);
        if (!record) return false;
        std::memcpy(linked16, record->getLinkedName().chars, FixedName::kSize);
        return true;
    }
    // Writes both names or neither. Each output must have room for a whole FixedName, as the copy
    // does not stop at the end of the text.
    bool findTextRecord(const char* key16, char* textId16, char* next16) override {
        const std::optional<field::FieldTalkRecord> record = talkRecord(key16);
        if (!record) return false;
        std::memcpy(textId16, record->textId().chars, FixedName::kSize);
        std::memcpy(next16, record->nextName().chars, FixedName::kSize);
        return true;
    }
    bool isNearMissionTarget(const Varn::Kiva::Engine::Math::Vector& position) override {
        field::PlayerController* player = field::PlayerController::getInstance();
        // The controller takes three plain floats, so the vector's fourth component is dropped.
        const float point[3] = {position.x, position.y, position.z};
        return player && player->isNearMissionTarget(point);
    }
    // Eye and target come from one camera query, so they belong to the same view. Without a camera
    // neither output is written.
    bool fieldCameraEyeTarget(Varn::Kiva::Engine::Math::Vector* eye, Varn::Kiva::Engine::Math::Vector* target) override {
        field::FieldCameraController* camera = field::FieldCameraController::getInstance();
        if (!camera) return false;
        Varn::Kiva::Engine::Math::Matrix44 m;
        Varn::Kiva::Engine::Math::Vector aim;
        // The eye is taken from row 3 of the matrix, its translation row; the aim point is
        // delivered separately by the same call.
        camera->getCameraMatrix(&m, &aim);
        *eye = m[3];
        *target = aim;
        return true;
    }

    // Without the field no quest is taken, so none wants the item.
    bool isItemWantedByQuest(const char* item16) override {
        // The null test has to come first: nameOf16 would turn null into an empty name and the
        // field would be asked about that.
        return item16 && field::api::IsQuestItemWanted(nameOf16(item16));
    }

    bool findQuestNameText(std::int32_t questId, char* textId16) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        field::FieldQuest* quest = objects ? objects->quests().findQuest(questId) : nullptr;
        // A quest can be found by its number and still hold nothing; such a one counts as not
        // found, the same rule findQuest applies below.
        if (quest == nullptr || !quest->holds()) return false;
        const char* text = quest->text(kQuestTitleWord);
        // Clearing the whole buffer and then copying at most kSize - 1 bytes keeps the last byte
        // zero, so a title text that is too long is cut but still terminated.
        std::memset(textId16, 0, FixedName::kSize);
        std::memcpy(textId16, text, strnlen(text, FixedName::kSize - 1));
        return true;
    }
    float colorCorrectTone(float lightness) override { return field::FieldColorCorrectManager::toneCurve(lightness); }
    float colorCorrectFactor(const char* outfit16, std::int32_t node) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        if (!objects || !outfit16) return 1.0f;
        FixedName outfit{};
        std::memcpy(outfit.chars, outfit16, FixedName::kSize);
        // The GUI passes a node number that starts at kFirstNode, while getNodeFactor counts from
        // 0: node kFirstNode + 2 asks for factor 2. The garb methods below convert the other way,
        // from part to node.
        return objects->colorCorrect().getNodeFactor(outfit, node - field::FieldColorCorrectManager::kFirstNode);
    }
    bool advanceWorldClock(std::int64_t ticks) override {
        field::FieldWorldTimerManager::instance().advance(ticks);
        return true;
    }
    // The quest board over the field's quest manager.
    bool questBoardBusy() override {
        field::FieldQuestManager* q = questManager();
        return q != nullptr && q->passPending();
    }
    void beginQuestBoardSession() override {
        if (field::FieldQuestManager* q = questManager()) q->beginBoardOperation();
    }
    // Lists the held quests in slot order and returns how many were written, never more than max.
    // With quests 12 and 40 in slots 0 and 3, ids becomes 12, 40 and the result is 2; with max 1
    // it stops after 12. Without a manager the result is 0.
    std::int32_t questChain(std::int32_t* ids, std::int32_t max) override {
        field::FieldQuestManager* q = questManager();
        std::int32_t n = 0;
        for (std::int32_t slot = 0; q != nullptr && slot < field::kQuestSlotCount && n < max; ++slot)
            if (q->slot(slot).holds()) ids[n++] = q->slot(slot).number;
        return n;
    }
    // Leaves out untouched when the quest is not found. Otherwise out is reset first, so nothing
    // of a quest shown earlier stays in it.
    bool findBoardQuest(std::int32_t id, BoardQuest* out) override {
        field::FieldQuest* quest = findQuest(id);
        if (quest == nullptr) return false;
        *out = BoardQuest{};
        copyText(out->nameText, quest->text(kQuestTitleWord));
        copyText(out->clientText, quest->text(kQuestClientWord));
        copyText(out->conditionText, quest->text(kQuestConditionWord));
        copyText(out->rewardText, quest->text(kQuestRewardWord));
        std::memcpy(out->name16, quest->name.chars, FixedName::kSize);
        // The board's rank is the quest's marker state and its board number is the quest's
        // category; a change to either in the field shows up on the board.
        out->rank = quest->markerState();
        out->board = quest->category();
        // Items keep their places 0 to 2, also where a name is empty, so items16[i] and counts[i]
        // always describe the same item.
        for (std::int32_t i = 0; i < 3; ++i) {
            const FixedName item = quest->itemName(i);
            std::memcpy(out->items16[i], item.chars, FixedName::kSize);
            out->counts[i] = quest->itemCount(i);
        }
        return true;
    }
    bool isQuestPosted(std::int32_t id) override {
        field::FieldQuest* quest = findQuest(id);
        return quest != nullptr && quest->active();
    }
    // The notice is kept in the database under the quest's number, not in the quest itself. The
    // lookup keeps a notice from showing for a quest the field does not hold, and setQuestNew
    // ignores such ids likewise.
    bool isQuestNew(std::int32_t id) override { return findQuest(id) != nullptr && db::isQuestNoticed(id); }
    void setQuestNew(std::int32_t id, bool on) override {
        if (findQuest(id) != nullptr) db::setQuestNotice(id, on);
    }
    bool isQuestAccepted(std::int32_t id) override {
        field::FieldQuest* quest = findQuest(id);
        return quest != nullptr && quest->isTaken();
    }
    // A quest with neither a clear script nor clear items has no condition to meet (the
    // field would report it on every look).
    bool isQuestClearConditionMet(std::int32_t id) override {
        field::FieldQuest* quest = findQuest(id);
        if (quest == nullptr) return false;
        bool any = quest->text(kQuestClearScriptWord)[0] != '\0';
        // Stops at the first named item, and does not run at all when a clear script was found;
        // one condition of either kind is enough to put the question to canClear.
        for (std::int32_t i = 0; i < 3 && !any; ++i) any = quest->itemName(i).c_str()[0] != '\0';
        return any && quest->canClear();
    }
    bool isQuestClearedBefore(std::int32_t id) override {
        field::FieldQuest* quest = findQuest(id);
        return quest != nullptr && quest->isCompleted();
    }
    void acceptQuest(std::int32_t id) override {
        if (field::FieldQuest* quest = findQuest(id)) quest->accept();
    }
    // Completes the quest before granting its items, with the same firstTime passed to both. The
    // name is read after complete(), so completing must leave the quest's name in place.
    void completeQuest(std::int32_t id, bool firstTime) override {
        field::FieldQuest* quest = findQuest(id);
        if (quest == nullptr) return;
        quest->complete(firstTime);
        gui::api::grantQuestItems(quest->name, firstTime);
    }
    bool noteQuestAccepted(std::int32_t id) override {
        field::FieldQuestManager* q = questManager();
        return q != nullptr && q->addAcceptedToBuffer(id);
    }
    bool noteQuestCleared(std::int32_t id) override {
        field::FieldQuestManager* q = questManager();
        return q != nullptr && q->addClearedToBuffer(id);
    }

    bool readFieldGlobalInt(std::int32_t entry, std::int32_t* out) override {
        // The entry number comes from outside, so it is checked against the table's size before
        // the read; the constants used elsewhere here skip that test. On false, out is not
        // written.
        if (entry < 0 || entry >= field::kFieldGlobalParamCount) return false;
        *out = field::fieldGlobalParamInt(entry);
        return true;
    }

    // The world map's part of the field root's navigation record; without a root the news is
    // dropped and no counter names the player's layer.
    std::int32_t worldMapPlayerLayerCounter() override {
        field::NavigationMapManager* record = navigation();
        return record ? record->worldMapEntry().playerLayerCounter : -1;
    }
    void setWorldMapOpen(bool open) override {
        if (field::NavigationMapManager* record = navigation()) record->setWorldMapOpen(open);
    }
    void setGlobalMapLayerIndex(std::int32_t layer) override {
        if (field::NavigationMapManager* record = navigation()) record->setGlobalLayerIndex(layer);
    }
    void setWorldMapCentre(float mapX, float mapY) override {
        if (field::NavigationMapManager* record = navigation()) record->setWorldMapCentre(mapX, mapY);
    }
    // A block is a map-info box of the loaded layout by its name, explored once the party's
    // record of (zone, layer) holds its bit; a block of a zone not loaded has no box to look up.
    bool isMapBlockExplored(const char* block16, std::int32_t mapNumber, std::int32_t layer) override {
        const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        if (!sheet || !sheet->isMapLoaded() || mapNumber != db::getCurrentZoneId()) return false;
        // strnlen bounds the read at 16 bytes, so a block name that fills its buffer needs no
        // terminating zero.
        const std::int32_t box = findMapInfoBoxOfName(FixedName::fromText(block16, strnlen(block16, 16)));
        // A name without a box gives a negative number, which must not reach the party's record as
        // a box index.
        return box >= 0 && db::isMapBoxExplored(mapNumber, layer, box);
    }
    std::int32_t mapInfoBoxCount() override {
        bg::BgManager* manager = bg::getBgManager();
        // A negative count is raised to 0, so the caller can use the result directly as a loop
        // bound.
        return manager ? std::max(0, manager->areaMapInfoCount()) : 0;
    }
    std::int32_t mapLayerCount() override {
        const scene::FullMapData* layers = zoneFullMapLayers();
        return layers ? layers->layerCount : 0;
    }
    void naviMapNorth(float* x, float* z) override {
        // Without a navigation record north is (0, 1), straight along z, so the map still gets a
        // usable direction and not a zero vector.
        field::NavigationMapManager* record = navigation();
        *x = record ? record->north().x : 0.0f;
        *z = record ? record->north().z : 1.0f;
    }
    bool isWholeMapRevealed() override {
        field::NavigationMapManager* record = navigation();
        return record != nullptr && record->isWholeMapRevealed();
    }
    // The zone keeps no entity table yet: no background icon finds its box.
    std::int32_t mapInfoBoxOfName(const char* box16) override {
        // -1 means that no layout is loaded; callers should take any negative result as no box, as
        // isMapBlockExplored does.
        const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        if (!sheet || !sheet->isMapLoaded()) return -1;
        return findMapInfoBoxOfName(FixedName::fromText(box16, strnlen(box16, 16)));
    }
    std::int32_t entityMapBox(std::int32_t) override {
        g_absent.say("the zone's entity table (a background icon's map box)");
        return -1;
    }
    std::int32_t worldClockMinuteOfDay() override {
        const Gf::WorldTime now = field::FieldWorldTimerManager::instance().currentTime();
        // Counts from midnight: 13:30 gives 13 * 60 + 30 = 810. The shifted day start of
        // worldDayNumber plays no part here.
        return std::int32_t(Gf::WorldTime::getHour(now) * 60 + Gf::WorldTime::getMinute(now));
    }
    // Raw ticks, kTicksPerMinute to the minute; clockStopRemaining and clockStopMaximum answer in
    // the same unit, so the values can be compared directly.
    std::int64_t worldClockTicks() override { return field::FieldWorldTimerManager::instance().currentTime().ticks; }
    std::int64_t lifeDurationDays() override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        return objects ? objects->lifeDuration().getDayCount() : 0;
    }
    std::int64_t clockStopRemaining() override { return field::FieldWorldTimerManager::instance().stopRemaining().ticks; }
    // The stop a menu's time-stop ability starts is as long as this parameter says.
    std::int64_t clockStopMaximum() override {
        // The minutes are widened before the multiplication so that the product is formed in 64
        // bits. GameGuiBattlePort::startClockStop reads the same parameter 119; the two must
        // agree, or the remaining time would not match this maximum.
        return std::int64_t(field::fieldGlobalParamInt(kTimeStopMinutesParam)) * Gf::WorldTime::kTicksPerMinute;
    }
    // A day starts at the hour of field parameter 75, not at midnight: from day 2 on, the
    // hours before it still count to the day before.
    std::int32_t worldDayNumber() override {
        const Gf::WorldTime now = field::FieldWorldTimerManager::instance().currentTime();
        const std::int32_t day = std::int32_t(Gf::WorldTime::getDay(now));
        const std::int32_t dayStartHour = field::fieldGlobalParamInt(kDayStartHourParam);
        // If the parameter were 6, day 5 at 03:00 would give 4 and day 5 at 06:00 would give 5.
        // Day 1 at 03:00 stays 1, because the test for day 2 keeps the result from falling to 0.
        return day >= 2 && std::int32_t(Gf::WorldTime::getHour(now)) < dayStartHour ? day - 1 : day;
    }

    // The field's equipment record of the party, kept by its play log.
    bool applyFieldEquipment() override {
        field::api::LogPartyEquipment();
        // The garb colours chosen in the menus show on the field's player at once.
        reapplyPlayerGarbColours();
        return true;
    }

    // The field root counts the menus closed over it; nothing while no root exists.
    bool notifyMenuClosed() override {
        field::FieldInterface* root = field::FieldInterface::getInstance();
        if (!root) return false;
        root->notifyMenuClosed();
        return true;
    }

    // The bookshelf of the field object manager; none while no manager exists.
    bool hasBookshelf() override { return shelf() != nullptr; }
    // The buffer is cleared before the shelf is looked up, so without a shelf the caller reads an
    // empty name.
    void getShelfBook(std::int32_t place, char name16[16]) override {
        std::memset(name16, 0, FixedName::kSize);
        if (field::FieldTypeBookshelf* s = shelf()) std::memcpy(name16, s->getBook(place).chars, FixedName::kSize);
    }
    std::int32_t countShelfBook(const char* name16) override {
        field::FieldTypeBookshelf* s = shelf();
        return s ? s->countBook(nameOf16(name16)) : 0;
    }
    // Count, capacity and thickness are all 0 without a shelf, which looks like an empty shelf
    // with no room; hasBookshelf tells the cases apart.
    std::int32_t shelfBookCount() override {
        field::FieldTypeBookshelf* s = shelf();
        return s ? s->filledCount() : 0;
    }
    std::int32_t shelfCapacity() override {
        field::FieldTypeBookshelf* s = shelf();
        return s ? s->capacity() : 0;
    }
    std::int32_t shelfThickness() override {
        field::FieldTypeBookshelf* s = shelf();
        return s ? s->totalThickness() : 0;
    }
    // Only asks and moves nothing. setShelfBook does not call it, so a caller that wants this
    // answer must ask before placing the book.
    bool canSwapShelfBook(const char* newName16, const char* oldName16) override {
        field::FieldTypeBookshelf* s = shelf();
        return s && s->canSwap(nameOf16(newName16), nameOf16(oldName16));
    }
    bool setShelfBook(const char* name16, std::int32_t place) override {
        field::FieldTypeBookshelf* s = shelf();
        return s && s->setBook(nameOf16(name16), place);
    }
    bool clearShelfBook(std::int32_t place) override {
        field::FieldTypeBookshelf* s = shelf();
        return s && s->clearBook(place);
    }
    void compactShelf() override {
        if (field::FieldTypeBookshelf* s = shelf()) s->compact();
    }
    void setAutoShelving(bool on) override {
        if (field::FieldTypeBookshelf* s = shelf()) s->setAddingEnabled(on);
    }

    // The garb colours of the field object manager's colour store.
    std::int32_t garbColourSet(const char* garb16) override {
        // 0 is also the answer without a colour store. Sets 1 to kColourSets are the ones whose
        // part colours setGarbPartColour can change.
        field::FieldColorCorrectManager* c = colours();
        return c ? c->getColorSetByte(nameOf16(garb16)) : 0;
    }
    void setGarbColourSet(const char* garb16, std::int32_t set) override {
        // The range test must come before the narrowing to a byte: 256 would turn into 0 and -1
        // into 255. Set 0 is accepted here, unlike in setGarbPartColour.
        if (field::FieldColorCorrectManager* c = colours(); c && set >= 0 && set <= kColourSets)
            c->setColorSetByte(nameOf16(garb16), std::uint8_t(set));
    }
    std::int32_t garbColourParts(const char* garb16) override {
        field::FieldColorCorrectManager* c = colours();
        return c ? c->countColorNodes(nameOf16(garb16)) : 0;
    }
    void garbPartName(const char* garb16, std::int32_t part, char name16[16]) override {
        std::memset(name16, 0, FixedName::kSize);
        // The part goes on as it is, counted from 0; the camera and colour calls of the same store
        // need kFirstNode added.
        if (field::FieldColorCorrectManager* c = colours())
            std::memcpy(name16, c->getColorSetName(nameOf16(garb16), part).chars, FixedName::kSize);
    }
    bool garbPartCamera(const char* garb16, std::int32_t part, float eye[4], float at[4]) override {
        field::FieldColorCorrectManager* c = colours();
        // Parts count from 0 and nodes from kFirstNode, so part 2 is node kFirstNode + 2. A
        // negative part is refused here, as it would name a node before the first.
        return c && part >= 0 && c->getNodeCamera(nameOf16(garb16), field::FieldColorCorrectManager::kFirstNode + part, eye, at);
    }
    bool garbPartColour(const char* garb16, std::int32_t set, std::int32_t part, float rgba[4]) override {
        // Opaque white is filled in first, so the array holds defined values even when there is no
        // colour store.
        for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
        field::FieldColorCorrectManager* c = colours();
        // The vireo:: is needed: inside the class the bare name finds this method, which hides the
        // free function of the same name.
        return c && vireo::garbPartColour(*c, nameOf16(garb16), set, part, rgba);
    }
    void setGarbPartColour(const char* garb16, std::int32_t set, std::int32_t part, const float rgba[4]) override {
        field::FieldColorCorrectManager* c = colours();
        const FixedName garb = nameOf16(garb16);
        // Valid sets run from 1 to kColourSets and valid parts from 0 to the garb's node count
        // less one; anything else is dropped without a word to the caller.
        if (!c || set < 1 || set > kColourSets || part < 0 || part >= c->countColorNodes(garb)) return;
        const std::int32_t node = field::FieldColorCorrectManager::kFirstNode + part;
        // Reads the stored value first and changes just its colour and enabled mark, so whatever
        // else the value carries is written back unchanged.
        field::FieldColorValue v = c->getNodeColor(garb, set, node);
        std::memcpy(v.rgba, rgba, sizeof v.rgba);
        v.enabled = 1.0f;
        c->setNodeColor(garb, set, node, v);
    }
    bool paletteColour(std::int32_t row, std::int32_t index, float rgba[4]) override {
        for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
        field::FieldColorCorrectManager* c = colours();
        if (!c || row < 0 || row > 1 || index < 0 || index >= field::FieldColorCorrectManager::kPresets) return false;
        // The palette is one run of entries seen as two rows of kPresets: row 0, index 2 is entry
        // 2, and row 1, index 2 is entry kPresets + 2.
        const field::FieldColorValue v = c->getPaletteColor(row * field::FieldColorCorrectManager::kPresets + index);
        std::memcpy(rgba, v.rgba, sizeof v.rgba);
        return true;
    }
    // Writes to the second row only: index 0 is entry kPresets, which paletteColour reads back as
    // row 1, index 0. The first row cannot be changed through this interface.
    void setPaletteSwatch(std::int32_t index, const float rgba[4]) override {
        field::FieldColorCorrectManager* c = colours();
        if (!c || index < 0 || index >= field::FieldColorCorrectManager::kCustomColors) return;
        field::FieldColorValue v;
        std::memcpy(v.rgba, rgba, sizeof v.rgba);
        v.enabled = 1.0f;
        c->setPaletteColor(field::FieldColorCorrectManager::kPresets + index, v);
    }

    // The field's teleport manager.
    std::int32_t teleportResult() override { return field::FieldTelepoManager::instance().result(); }
    void setTeleportResult(std::int32_t value) override { field::FieldTelepoManager::instance().setResult(value); }
    void teleportPlayer(const float position[4]) override { field::FieldTelepoManager::instance().teleportPlayer(position); }
    // The second argument is fixed to true, so the GUI can pass bits in this one sense only.
    void setFieldStateFlags(std::uint32_t bits) override { field::FieldTelepoManager::instance().setStateFlags(bits, true); }
    void notifyTeleportDone() override { field::FieldTelepoManager::instance().notifyController(); }

private:
    // Null without a field root. The record is reached through the root, so it is fetched for each
    // call and not kept.
    static field::NavigationMapManager* navigation() {
        field::FieldInterface* root = field::FieldInterface::getInstance();
        return root ? &root->navigationMap() : nullptr;
    }
    static constexpr std::int32_t kColourSets = 3;
    // The store is reached by reference from the object manager, so the one test on the manager is
    // enough; shelf and questManager below work the same way.
    static field::FieldColorCorrectManager* colours() {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        return objects ? &objects->colorCorrect() : nullptr;
    }
    static field::FieldTypeBookshelf* shelf() {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        return objects ? &objects->bookshelf() : nullptr;
    }
    static field::FieldQuestManager* questManager() {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        return objects ? &objects->quests() : nullptr;
    }
    // The gate for the answers that take a quest number: a quest that holds nothing is treated as
    // missing, so callers need a single null test before using it.
    static field::FieldQuest* findQuest(std::int32_t id) {
        field::FieldQuestManager* q = questManager();
        field::FieldQuest* quest = q ? q->findQuest(id) : nullptr;
        return quest != nullptr && quest->holds() ? quest : nullptr;
    }
    // Taking the array by reference keeps its size known, so sizeof gives kTextBytes and not a
    // pointer's size. At most kTextBytes - 1 bytes are copied after the clearing, which leaves a
    // closing zero; a null text gives an empty one.
    static void copyText(char (&out)[BoardQuest::kTextBytes], const char* text) {
        std::memset(out, 0, sizeof out);
        if (text) std::memcpy(out, text, strnlen(text, sizeof out - 1));
    }
    // Reads kSize bytes from the buffer whatever its text, so it must not be given a short string
    // literal. Null gives the empty name.
    static FixedName nameOf16(const char* name16) {
        FixedName name{};
        if (name16) std::memcpy(name.chars, name16, FixedName::kSize);
        return name;
    }
};

// For ordinary terminated strings, unlike nameOf16, which expects a full name buffer; null becomes
// the empty name.
FixedName nameOrEmpty(const char* text) { return FixedName::fromText(text ? text : ""); }

// Turns the GUI's plain strings into names for the script call. The names are locals whose
// addresses are passed on, so they are valid only until this call returns.
std::int32_t callWithValue(const char* firstName, const char* scriptId, std::int32_t value) {
    const FixedName first = nameOrEmpty(firstName), id = nameOrEmpty(scriptId);
    return lang::java::JavaVm::callStaticWithValue(&first, &id, value);
}

// The two names are converted as above, but text goes on untouched, null included.
FixedName callForName(const char* firstName, const char* scriptId, const char* text) {
    const FixedName first = nameOrEmpty(firstName), id = nameOrEmpty(scriptId);
    return lang::java::JavaVm::callStaticForName(&first, &id, text);
}

}  // namespace

// The frame gets a plain pointer, so the object is static and outlives this call; repeated calls
// hand out the same one. GameGuiBattlePort.cpp reads the same pointer for its quest board test. A
// null frame is ignored.
void installGuiFieldInterface(gui::GuiInterface* frame) {
    static GameGuiFieldInterface answers;
    if (frame) frame->fieldInterfaceB = &answers;
}

// Independent of installGuiFieldInterface: these are free functions that need neither the frame
// nor the answering object.
void installGuiScriptCalls() {
    gui::GuiScriptCalls calls;
    calls.callStaticWithValue = &callWithValue;
    calls.callStaticForName = &callForName;
    gui::setGuiScriptCalls(calls);
}

}  // namespace vireo
