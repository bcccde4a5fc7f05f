// The game's base objects for six kinds of the layout engine (trigger boxes, position
// markers, collision boxes, effects, screen environments, background chips) and their
// creators. Each converts and checks the game parameter record the layout binary attaches to
// its base object (base record 24 -> slot -> record, big-endian) when the engine sets it up;
// a record that is missing or that names a kind no box or marker has is reported and the base
// object stays usable without game parameters. registerGameBaseObjectCreators installs the
// creators on the current object factory. Layout build thread.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PositionMarkerBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>

#include <cstdint>

namespace vireo::scene::Layout {

class VireoLayoutManager;

namespace Engine = ::Varn::Kiva::Engine::Lay::Calyra::Layout;

// The game parameter record of a base object, its extent running to the end of the layout
// chunk; missing when the base object has none.
GameRecord findGameParamRecord(Engine::ILayoutBaseObject* base);
// The first word of a set-up game base object's record; -1 without one.
std::int32_t getGameParamKind(Engine::ILayoutBaseObject* base);

class VireoTriggerBoxInfoBase {
public:
    virtual ~VireoTriggerBoxInfoBase() = default;
};

// What the scene data sheet gathers for a territory box: up to four linked territory numbers
// and the instances counted for it.
class VireoTriggerBoxInfoTerritory : public VireoTriggerBoxInfoBase {
public:
    static constexpr std::uint16_t kFreeLink = 0xFFFF;
    static constexpr std::int32_t kLinkCount = 4;
    ~VireoTriggerBoxInfoTerritory() override { clearItems(); }
    static bool isTerritoryKind(std::int32_t kind) { return kind == 4 || kind == 18; }
    void countItem() { ++count_; }
    // Frees the array and makes count entries, all null.
    void allocateItems();
    void clearItems();
    // An index at or past the count stops the program.
    void setItem(std::int32_t index, void* item);
    void* getItem(std::int32_t index) const;
    std::int32_t itemCount() const { return count_; }
    // The first free link; 4 when all are used.
    std::int32_t findFreeLink() const;
    // False when no link is free.
    bool addLink(std::uint16_t territory);
    std::uint16_t link(std::int32_t i) const { return links_[i]; }

private:
    std::uint16_t links_[kLinkCount] = {kFreeLink, kFreeLink, kFreeLink, kFreeLink};
    void** items_ = nullptr;
    std::int8_t count_ = 0;
};

class VireoTriggerBoxBaseObject : public Engine::TriggerBoxBaseObject {
public:
    ~VireoTriggerBoxBaseObject() override { deleteTerritoryInfo(); }
    void Setup(const Engine::LayoutSetupContext& context) override;
    VireoTriggerBoxInfoBase* getTerritoryInfo() const { return territory_; }
    void setTerritoryInfo(VireoTriggerBoxInfoBase* info);
    // Kinds 4 and 18 get a territory info; other kinds change nothing.
    void createTerritoryInfo(std::int32_t kind);
    void deleteTerritoryInfo() { setTerritoryInfo(nullptr); }
    const GameRecord& gameParams() const { return params_; }

private:
    VireoTriggerBoxInfoBase* territory_ = nullptr;
    GameRecord params_;
};

class VireoPositionMarkerBaseObject : public Engine::PositionMarkerBaseObject {
public:
    void Setup(const Engine::LayoutSetupContext& context) override;
    const GameRecord& gameParams() const { return params_; }

private:
    GameRecord params_;
};

class VireoCollisionBoxBaseObject : public Engine::CollisionBoxBaseObject {
public:
    static constexpr std::uint8_t kBoxSyncType = 29;
    void Setup(const Engine::LayoutSetupContext& context) override;
    const GameRecord& gameParams() const { return params_; }

private:
    GameRecord params_;
};

// Effects keep the engine's set-up; their game record holds a loop flag (u16 at 4) and a
// scene-attribute mask (u16 at 6, 0xFFFF: every attribute), both stored big-endian.
class VireoVfxBaseObject : public Engine::VfxBaseObject {
public:
    std::uint16_t getLoopFlag();
    bool hasAttributeMask();
    // True without a record or with mask 0xFFFF; else whether the mask shares a bit with the
    // attribute's mask in the manager (none without a manager or for an unknown name).
    bool isShownInAttribute(const char* attribute, const VireoLayoutManager* manager);
};

// Screen environments: the engine's set-up, then the game record's first two words (f32 at 0,
// u32 at 4) converted when there is one.
class VireoScreenEnvBaseObject : public Engine::ScreenEnvBaseObject {
public:
    void Setup(const Engine::LayoutSetupContext& context) override;
    const GameRecord& gameParams() const { return params_; }

private:
    GameRecord params_;
};

// Background chips: the engine's set-up, then the game record's first word converted; a chip
// without one is reported.
class VireoBGChipModelBaseObject : public Engine::BGChipModelBaseObject {
public:
    void Setup(const Engine::LayoutSetupContext& context) override;
    const GameRecord& gameParams() const { return params_; }

private:
    GameRecord params_;
};

class VireoTriggerBoxBaseObjectCreator : public Engine::TriggerBoxBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};
class VireoPositionMarkerBaseObjectCreator : public Engine::PositionMarkerBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};
class VireoCollisionBoxBaseObjectCreator : public Engine::CollisionBoxBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};
class VireoVfxBaseObjectCreator : public Engine::VfxBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};

class VireoScreenEnvBaseObjectCreator : public Engine::ScreenEnvBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};
class VireoBGChipBaseObjectCreator : public Engine::BGChipBaseObjectCreator {
public:
    Engine::ILayoutBaseObject* CreateBaseObject() override;
};

// Replaces the creators of the six game kinds on the current object factory (the old ones
// are deleted); false without a factory.
bool registerGameBaseObjectCreators();

}  // namespace vireo::scene::Layout
