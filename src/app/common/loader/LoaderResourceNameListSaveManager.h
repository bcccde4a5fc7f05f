// The world-state section "loader": which character set and which background set were in use
// when the game was saved. After a load, the zone creation calls load() each update until it
// answers true; it brings both sets back through the asynchronous loaders.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

namespace vireo::loader {

class AsyncLoaderManager;
class AdditionalResourceIdListener;

// What the section asks of the game database and the field (each absent hook answers as
// absent: an empty name, no override, no character-set load).
struct LoaderSaveHooks {
    FixedName (*currentCharaSetName)() = nullptr;
    // The database's pending overrides: true and the name when one is set; it is cleared.
    bool (*takeBgSetOverride)(FixedName* out) = nullptr;
    bool (*takeCharaSetOverride)(FixedName* out) = nullptr;
    // The field character population's set manager loads a character set.
    void (*loadCharaSet)(const FixedName& name) = nullptr;
};

class LoaderResourceNameListSaveManager : public Gf::SaveDataSerializer {
public:
    static constexpr std::int32_t kPayloadSize = 28;
    static constexpr std::int32_t kChrSpecNames = 8;

    // The one instance, made once; loaders: the asynchronous loaders the restore polls.
    static LoaderResourceNameListSaveManager* createInstance(AsyncLoaderManager* loaders);
    static LoaderResourceNameListSaveManager* instance();

    explicit LoaderResourceNameListSaveManager(AsyncLoaderManager* loaders);
    ~LoaderResourceNameListSaveManager() override;

    void setHooks(const LoaderSaveHooks& hooks) { hooks_ = hooks; }

    std::int32_t isWorldState() override { return 1; }
    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 1824; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return 256; }
    void getName(FixedName* out) override;

    // Runs the restore steps that need no wait; true in the call that finishes them.
    bool load();

    std::int32_t step() const { return step_; }
    const FixedName& savedCharaset() const { return savedCharaset_; }
    const FixedName& savedBgSet() const { return savedBgSet_; }
    void setAdditionalResourceIdListener(AdditionalResourceIdListener* listener) { additionalListener_ = listener; }

private:
    bool runStep_();

    AsyncLoaderManager* loaders_;
    LoaderSaveHooks hooks_;
    std::int32_t step_ = 0;
    FixedName savedCharaset_{};
    FixedName savedBgSet_{};
    FixedName chrSpecNames_[kChrSpecNames] = {};  // nothing in the game records any
    AdditionalResourceIdListener* additionalListener_ = nullptr;
    std::uint64_t restoreStart_ = 0;
    std::uint64_t stepStart_ = 0;
};

}  // namespace vireo::loader
