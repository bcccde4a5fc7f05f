#include <app/common/GameMain/scene/GameSceneEncountField.h>

#include <app/common/GameMain/AbsentOnce.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldCharaSetManager.h>
#include <app/common/field/FieldDeathZoneManager.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/field/PathNodeSearch.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetEncount.h>

namespace vireo {
namespace {

// The field's side of activation and automatic encounters: the character-set manager, the
// player, the death zones and the field floats as the field keeps them; what the field does
// not build yet (field objects and their AI, the battle flow's
// encounter values) answers absent with one log line each.
class GameSceneEncountField final : public scene::ISceneEncountField, public scene::ISceneActivationServices {
public:
    bool isCharaSetResident(const FixedName& set) override {
        return field::FieldCharaSetManager::instance().isResident(set);
    }
    void requestCharaSet(const FixedName& set) override { field::FieldCharaSetManager::instance().request(set); }
    bool areCharaSetRequestsLoaded() override { return field::FieldCharaSetManager::instance().areRequestsLoaded(); }
    void releaseCharaSetRequests() override { field::FieldCharaSetManager::instance().releaseRequests(); }
    std::uint32_t playerStateFlags() override { return field::PlayerController::currentStateFlags(); }
    void playerPosition(float out[3]) override {
        float m[16];
        field::PlayerController::currentMatrix(m);
        out[0] = m[12], out[1] = m[13], out[2] = m[14];
    }
    bool isInDeathZone() override { return field::FieldDeathZoneManager::isInZone(); }
    float deathZoneDepth(const float point[3]) override { return field::FieldDeathZoneManager::depthAt(point); }
    bool currentDeathZone(float centre[3], float* extent) override {
        return field::FieldDeathZoneManager::currentZone(centre, extent);
    }
    bool isMessageWindowOpen() override { return field::api::IsMessageWindowOpen(); }
    // A pop point is the field's path-node search away from the centre by the distance, in no
    // direction of its own; the eligibility flag has no attribute in the map's path data and
    // is not asked of the nodes.
    void requestPoint(const FixedName& entry, const float* centre, float distance, std::uint32_t) override {
        const float at[4] = {centre[0], centre[1], centre[2], 1.0f};
        const float anyWay[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        field::PathNodeSearch::start(entry, at, distance, anyWay);
    }
    std::int32_t pollPoint(const FixedName& entry, float* out) override {
        float point[4];
        switch (field::PathNodeSearch::queryPathSearch(entry, point)) {
        case field::PathNodeSearch::kRunning: return 0;
        case field::PathNodeSearch::kFound: out[0] = point[0], out[1] = point[1], out[2] = point[2]; return 1;
        default: return -1;
        }
    }
    void releasePathSearchEntry(const FixedName& entry) override { field::fieldPathSearch().releasePathSearchEntry(entry); }
    void resetEncounterValues() override { absent("the battle flow's encounter values"); }
    void postPopCommand(const FixedName&, std::int32_t) override { absent("the pop command of field enemies"); }
    void destroyEffect(std::int32_t handle) override { effect::destroyEffect(handle); }
    // The fade and the inactive scene object; the field object's call 50, the effect and the
    // cue of the disappearance are not built (the demo has no such effect).
    void depopCharacter(const FixedName& entry) override {
        const std::int32_t object = sceneObjectOf(memberObject(entry));
        if (object == -1) return;
        scene::api::PostCommand212(object, 3, 0.0f, 0.2669336f);
        scene::api::SetObjectActive(object, false);
        absent("the field object's disappearance call, effect and cue");
    }

    bool isCharaSetLoaded(const FixedName&) override { return field::FieldCharaSetManager::instance().areRequestsLoaded(); }
    bool getPlayerMatrix(float out[16]) override {
        field::PlayerController::currentMatrix(out);
        return field::PlayerController::getInstance() != nullptr;
    }
    float fieldFloat(std::int32_t index) override { return field::fieldGlobalParamFloat(index); }
    bool isFieldObjectActivated(const FixedName&) override { return absent("the field object manager"), false; }
    FixedName fieldAiName(const FixedName&) override { return absent("the field AI"), FixedName{}; }
    bool isKnownCharacter(const FixedName& id) override { return db::DatabaseCharaHandle(id).getId() != -1; }
    void setActorMode(const FixedName&, std::int32_t, bool) override { absent("actor parameter 10"); }
    // A popped enemy's place and the size the encounter reads of it.
    bool getCharacterPlacement(const FixedName& name, float position[3], float* size) override {
        const std::int32_t object = sceneObjectOf(memberObject(name));
        scene::Vector at;
        if (object == -1 || scene::api::GetObjectPosition(object, &at) == 0) return false;
        position[0] = at.x, position[1] = at.y, position[2] = at.z;
        *size = kEnemySize;
        return true;
    }
    // The field's object records keep no state word yet.
    void clearFieldObjectActiveBit(const FixedName&) override { absent("the field objects' state word"); }
    void finishEffect(std::int32_t handle) override { effect::finishEffect(handle); }
    std::int32_t characterSceneObject(const FixedName& name) override {
        return db::getCharaSceneObject(db::DatabaseCharaHandle(name));
    }

private:
    static constexpr float kEnemySize = 0.5f;
    // The field object of a popped enemy: by its entry name, or by the member name the
    // activation's queries use ("auto_" and the entry name); -1 when none.
    static std::int32_t memberObject(const FixedName& name) {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        if (objects == nullptr) return -1;
        const std::int32_t id = objects->findObjectId(name);
        if (id >= 0) return id;
        const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        const scene::AutoActivateInfo* record = sheet != nullptr ? sheet->findFolderByMember(name) : nullptr;
        for (std::int32_t i = 0; record != nullptr && i < record->memberCount && i < scene::AutoActivateInfo::kMaxEntries; ++i)
            if (scene::SceneDataSheet::getMemberAutoName(*record, i) == name)
                return objects->findObjectId(record->entries[i].name);
        return -1;
    }
    static std::int32_t sceneObjectOf(std::int32_t id) {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects != nullptr ? objects->getObject(id) : nullptr;
        return record != nullptr ? record->sceneHandle : -1;
    }
    void absent(const char* what) { absent_.say(what); }
    AbsentOnce absent_{"[Field]"};
};

GameSceneEncountField& encountField() {
    static GameSceneEncountField field;
    return field;
}

}  // namespace

scene::ISceneEncountField* gameSceneEncountField() { return &encountField(); }

scene::ISceneActivationServices* gameSceneActivationServices() { return &encountField(); }

}  // namespace vireo
