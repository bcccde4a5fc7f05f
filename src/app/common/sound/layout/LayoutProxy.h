// The layout proxy: the placed sound instances by name, the placed sounds of the loaded map
// blocks waiting to be started (each listed by up to 16 blocks), their audibility from the
// listener and the starts and stops of their sound objects. The map's placed instances and
// the sound layout are reached through the placed-sound world the game installs over the
// scene data's layout instances; the field schedule manager through the layout sound host.
// Called under the layout sound controller's lock.
#pragma once
#include <app/common/sound/layout/ILayoutProxy.h>

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace vireo::sound::layout {

// The scene data's category-7 layout instances and the sound layout's objects, as the proxy
// uses them.
class IPlacedSoundWorld {
public:
    virtual ~IPlacedSoundWorld() = default;
    virtual PlacedInstance* findInstance(const FixedName& name) = 0;
    virtual bool isReady(PlacedInstance* instance) = 0;
    // The base object's flag bits.
    virtual std::uint32_t objectFlags(PlacedInstance* instance) = 0;
    // The sound object kind byte of the instance's data.
    virtual std::int32_t soundKind(PlacedInstance* instance) = 0;
    // The sound layout's distance measure from the instance's world matrix to the listener.
    virtual float distanceMeasure(PlacedInstance* instance, const Varn::Kiva::Engine::Math::Vector& listener) = 0;
    // The layout engine's sound blend update for the listener position.
    virtual void applySoundBlendAt(PlacedInstance* instance, const Varn::Kiva::Engine::Math::Vector& listener) = 0;
    virtual FixedName resourceName(PlacedInstance* instance) = 0;
    // The scene data has a layout manager.
    virtual bool hasLayoutManager() = 0;
    // The sound object of the instance's page and index: false without one.
    virtual bool soundObject(PlacedInstance* instance, bool* loops, float* lengthSeconds) = 0;
    virtual bool play(PlacedInstance* instance, std::int32_t value, float volume, std::int32_t elapsedMs,
                      std::int32_t playCount) = 0;
    // The object's sound index, -1 without one.
    virtual std::int32_t soundIndex(PlacedInstance* instance) = 0;
    // False when the page controller refuses.
    virtual bool stop(PlacedInstance* instance, std::int32_t fade) = 0;
    // The object's layout-interface operation 31 or 32; false without an object.
    virtual bool obstruction(PlacedInstance* instance, std::int32_t operation) = 0;
    virtual void setExternalValue(float value) = 0;
    virtual void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) = 0;
    // The instance names of the placed-sound sheet's record "sebl_%03d_%03d", up to the
    // first empty text; -1 without the record.
    virtual std::int32_t blockSoundNames(std::int32_t map, std::int32_t block, FixedName* out,
                                         std::int32_t capacity) = 0;
};

class LayoutProxy final : public ILayoutProxy {
public:
    static constexpr std::int32_t kNumbers = 128;
    static constexpr std::int32_t kBlocksPerNode = 16;
    static constexpr std::int32_t kPendingPerCall = 10;
    static constexpr std::int32_t kBlockColumns = 176;
    static constexpr float kAudibleDistance = 20.0f;

    // The world is not owned and must outlive the proxy.
    explicit LayoutProxy(IPlacedSoundWorld* world);
    ~LayoutProxy() override;
    LayoutProxy(const LayoutProxy&) = delete;
    LayoutProxy& operator=(const LayoutProxy&) = delete;

    FixedName getResourceName(const FixedName& name) override;
    void activateObstructionA(const FixedName& name) override;
    void activateObstructionB(const FixedName& name) override;
    bool playPlaced(const FixedName& name, std::int32_t elapsedMs, std::int32_t playCount,
                    std::int32_t value) override;
    void stopPlaced(const FixedName& name, std::int32_t fade) override;
    bool isInArea(const FixedName&, const FixedName&, Varn::Kiva::Engine::Sd::Driver::ISoundCallback*) override {
        return false;
    }
    bool isAreaAllowed(const FixedName&, const FixedName&, bool) override { return true; }
    bool isAudibleByName(const FixedName& name, const Varn::Kiva::Engine::Math::Vector& position,
                         std::int32_t mask) override;
    void processPending(IOperator& op, const Varn::Kiva::Engine::Math::Vector& position, std::int32_t mask,
                        const FixedName& area, bool flag) override;
    void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) override;
    void setExternalValue(float value) override;
    PlacedInstance* findInstance(const FixedName& name) override;
    void onBlockLoaded(std::int32_t map, std::int32_t block) override;
    void onBlockUnloaded(std::int32_t map, std::int32_t block) override;
    void clearPending() override;
    void setTag(const FixedName& name, std::int32_t tag) override;
    void clearTag(std::int32_t tag) override;

    // The number of the name's last four characters (digits up to the first other one); -1
    // when they begin with no digit.
    static std::int32_t nameNumber(const FixedName& name);
    // The blocked-name flag of a number (nothing in the game sets one).
    void setBlocked(std::int32_t number, bool blocked);
    bool isBlocked(std::int32_t number) const;
    // The tag of a number, -1 free or without an entry.
    std::int32_t tagOf(std::int32_t number) const;
    std::int32_t pendingCount() const { return std::int32_t(pending_.size()); }
    // The blocks listing a pending name; -1 when no node has that name.
    std::int32_t pendingBlockCount(const FixedName& name) const;

private:
    struct PendingNode {
        std::int32_t map;
        std::int32_t blocks[kBlocksPerNode];
        std::int32_t blockCount;
        FixedName name;
    };
    bool isAudible_(const FixedName& name, PlacedInstance* instance, const Varn::Kiva::Engine::Math::Vector& position,
                    std::int32_t mask);
    PendingNode* findPending_(const FixedName& name);
    void obstruction_(const FixedName& name, std::int32_t operation);

    IPlacedSoundWorld* world_;
    std::list<PendingNode> pending_;
    std::uint8_t flags_[kNumbers] = {};
    std::int32_t tags_[kNumbers];
    // Instance names whose bad sound kind was already reported.
    std::set<std::string> badKinds_;
};

}  // namespace vireo::sound::layout
