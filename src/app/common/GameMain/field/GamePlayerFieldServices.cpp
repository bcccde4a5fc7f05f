#include <app/common/GameMain/field/GamePlayerFieldServices.h>

#include <app/common/GameMain/scene/GameAreaMapBoxes.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>

#include <atomic>
#include <cstring>

namespace vireo {
namespace {

// What the field cannot reach downward and the game answers.
class GamePlayerFieldServices : public field::PlayerFieldServices {
public:
    const char* currentZoneSlotName() override {
        zone::ZoneInterface* zones = zones_.load();
        const zone::ZoneDescription* slot = zones ? zones->findSlotById(db::getCurrentZoneId()) : nullptr;
        if (!slot) return nullptr;
        std::memcpy(name_, slot->displayName, sizeof slot->displayName);
        name_[sizeof name_ - 1] = '\0';
        return name_;
    }
    // The model of the field object's database character, from its chara spec's row; empty
    // for an object without a character.
    FixedName modelName(std::int32_t fieldObject) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || record->databaseChara < 0) return FixedName{};
        return db::DatabaseCharaHandle(record->databaseChara).getModelResourceId();
    }
    // The map-area box the field object's scene object stands in (the last one asked first),
    // with its information; -1 when she stands in none. The slot's recorded background index
    // is not the box: the box is looked up at her position.
    std::int32_t mapAreaInfo(std::int32_t fieldObject, field::MapAreaInfo* out) override {
        *out = field::MapAreaInfo{};
        if (!bg::getBgManager()) return PlayerFieldServices::mapAreaInfo(fieldObject, out);
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        ::Varn::Kiva::Engine::Math::Vector at;
        if (!record || record->sceneHandle == -1 || !scene::api::GetObjectPosition(record->sceneHandle, &at))
            return -1;
        const std::int32_t box = findAreaMapBoxAt(at, lastAreaBox_.load());
        lastAreaBox_.store(box);
        return areaBoxInfo(box, out);
    }
    // The box's area and map names are the database's current area names (its two default
    // names, which the location titles show unless an override is set).
    void setCurrentAreaNames(const FixedName& areaName, const FixedName& mapName) override {
        db::setAreaNameDefaultA(&areaName);
        db::setAreaNameDefaultB(&mapName);
    }
    void setCurrentMapName(const FixedName& mapName) override { db::setAreaNameDefaultB(&mapName); }
    // The field object keeps its matrix with its database character, whose transform the
    // battle entries read (a joining character stands beside the leader's); a scene object it
    // already has is moved there too.
    void setFieldObjectMatrix(std::int32_t fieldObject, const float m[16]) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || m == nullptr) return;
        scene::Matrix44 matrix;
        for (int r = 0; r < 4; ++r) matrix.row[r] = {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
        if (record->databaseChara >= 0) db::setCharaTransform(db::DatabaseCharaHandle(record->databaseChara), matrix);
        if (record->sceneHandle != -1) scene::api::SetObjectMatrix(record->sceneHandle, matrix, 0);
    }
    // The leader's database character is the field object's: an object made through it is
    // already its own; one made otherwise is handed to it and the actor learns whose it is.
    void bindCharaHandle(std::int32_t fieldObject, std::int32_t sceneObject) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || record->databaseChara < 0 || sceneObject == -1) return;
        db::DatabaseCharaHandle chara(record->databaseChara);
        const std::int32_t held = chara.getSceneObjectHandle();
        if (held == sceneObject) return;
        // A character holding another object keeps it (the attach reports it).
        db::attachCharaSceneObject(chara, sceneObject);
        if (held == -1) scene::api::BindDatabaseChara(sceneObject, chara.getId());
    }
    void setZones(zone::ZoneInterface* zones) { zones_.store(zones); }
    zone::ZoneInterface* zones() const { return zones_.load(); }

private:
    std::atomic<zone::ZoneInterface*> zones_{nullptr};
    std::atomic<std::int32_t> lastAreaBox_{-1};
    char name_[17] = {};
};

GamePlayerFieldServices gPlayerServices;

}  // namespace

field::PlayerFieldServices* gamePlayerFieldServices() { return &gPlayerServices; }

void setGamePlayerFieldZones(zone::ZoneInterface* zones) { gPlayerServices.setZones(zones); }

zone::ZoneInterface* gamePlayerFieldZones() { return gPlayerServices.zones(); }

}  // namespace vireo
