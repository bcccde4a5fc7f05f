// What the battle's fuzz entries share: a resident sheet written from text by vireo-pack's
// writer and loaded as the game loads it, the process set-up they need once, and a scene
// double that keeps obstacle matrices.
#pragma once
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::battle::fuzz {

// The debug log and the data-sheet manager, once a process.
inline void setUpOnce() {
    static const bool ready = [] {
        initDebugLog();
        ds::DatasheetManager::createInstance();
        return true;
    }();
    (void)ready;
}

// "sheet", "version" and every "field" line of the resident sheet of that name.
inline std::string sheetHeader(const char* sheetName) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(sheetName);
    std::string text = std::string("sheet ") + sheetName + "\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i)
        text += std::string("field ") + schema->descriptors[i] + "\n";
    return text;
}

// The sheet added, or put in place of the one of that name, and the resident lookups made
// again; false when the writer refuses the text or the manager the package.
inline bool loadSheet(const std::string& text, const char* sheetName) {
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!pack::buildKvqFromText(text, false, &bytes, &error)) return false;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const ds::ResidentSchema* schema = ds::findResidentSchema(sheetName);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName name = FixedName::fromText(sheetName);
    const std::int32_t code =
        manager->find(name) != nullptr
            ? manager->replaceSheet(name, package, std::uint32_t(bytes.size()), schema->schema(), false)
            : manager->addSheet(name, FixedName{}, package, std::uint32_t(bytes.size()), schema->schema(), false);
    db::lookUpResidentDatasheets();
    return code == 0;
}

// Obstacles until `left` runs out, each with a matrix; scene objects keep theirs by handle.
class ObstacleScene : public BattleServices {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    std::int32_t createObstacle() override {
        if (left == 0) return -1;
        --left;
        matrices[next].setIdentity();
        return next++;
    }
    void deleteSceneObject(std::int32_t object) override { matrices.erase(object); }
    void setObstacleShape(std::int32_t, std::int32_t, std::int32_t, const Vector&, bool, const Vector&) override {}
    void clearSceneObjectFlag(std::int32_t, std::int32_t) override {}
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        auto it = matrices.find(object);
        if (it == matrices.end()) return out->setIdentity(), false;
        *out = it->second;
        return true;
    }
    void setSceneMatrix(std::int32_t object, const Matrix44& m) override { matrices[object] = m; }
    bool attachSceneObject(std::int32_t, std::int32_t, std::int32_t) override { return false; }
    float sceneTimeStepMs(std::int32_t) override { return 16.0f; }
    void postStopCommand(std::int32_t) override {}

    std::int32_t left = 40;
    std::int32_t next = 1000;
    std::map<std::int32_t, Matrix44> matrices;
};

}  // namespace vireo::battle::fuzz
