// One loaded cut's sound plan at play time: its blocks with the resources each needs, and
// the route of passage points that runs ahead of the playhead through every block that may
// follow, asking the registrant for each resource due within the window. Entering a block
// drops the branches not taken and releases what they had loaded.
#pragma once
#include <app/common/sound/cut/CutSoundPlan.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo::sound {
class IAsyncRegistrant;
}

namespace vireo::sound::cut {

struct ResourceEntry {
    FixedName name;
    std::int64_t time;
    std::int32_t value;
    bool resident;
    bool flag25;
    bool noPrefetch;
    bool preload;
    std::int32_t blockId;
};

struct Block {
    static constexpr const char* kAddLink = "vireo::sound::cut::Block::addLink";
    std::int64_t start;
    std::int64_t end;
    std::int32_t id;
    FixedName name;
    bool flagA, flagB;
    std::vector<ResourceEntry> entries;
    std::vector<Block*> links;
    std::size_t linkCapacity;
    void addLink(Block* block);
};

struct PassagePoint {
    explicit PassagePoint(Block* b) : block(b) {}
    virtual ~PassagePoint();
    PassagePoint* child = nullptr;
    PassagePoint* sibling = nullptr;
    Block* block;
    std::int64_t position = 0;  // 0: not yet entered
};

class Route {
public:
    ~Route() { delete root; }
    PassagePoint* root = nullptr;
};

class ResourceScheduler {
public:
    // The language code of an area setting (negative counted as 0).
    static std::int32_t languageOf(std::int32_t area);

    ResourceScheduler(const FixedName& cut, std::int64_t window, std::int32_t language, const Plan& plan,
                      bool noPrefetch, IAsyncRegistrant* registrant);
    ~ResourceScheduler();
    ResourceScheduler(const ResourceScheduler&) = delete;
    ResourceScheduler& operator=(const ResourceScheduler&) = delete;

    // Requests the resident and preload entries and starts the route one window ahead.
    void start();
    // The playhead at time ticks.
    void update(std::int64_t time, bool skipping);
    void advance(std::int64_t ticks, bool skipping);
    void enterBlock(std::int32_t id);
    bool isResident(const FixedName& name) const;

    const FixedName& cutName() const { return cut_; }
    bool holdAll() const { return holdAll_; }
    bool isActive() const { return active_; }
    void deactivate() { active_ = false; }
    std::int32_t version() const { return version_; }
    std::int32_t language() const { return language_; }
    const std::vector<std::unique_ptr<Block>>& blocks() const { return blocks_; }
    const Route& route() const { return route_; }

private:
    Block* findBlock(std::int32_t id);
    void advance_(PassagePoint* point, std::int64_t length, bool skipping);
    void advanceOne_(PassagePoint* point, std::int64_t length, bool skipping);
    void releaseBefore_(PassagePoint* point);
    void request_(const FixedName& name, std::int32_t value);

    FixedName cut_;
    std::int64_t window_;
    std::int32_t language_;
    std::int64_t last_ = 0;
    std::int32_t version_;
    std::vector<std::unique_ptr<Block>> blocks_;
    Block* first_ = nullptr;
    Route route_;
    bool holdAll_;
    bool active_ = true;
    IAsyncRegistrant* registrant_;
};

}  // namespace vireo::sound::cut
