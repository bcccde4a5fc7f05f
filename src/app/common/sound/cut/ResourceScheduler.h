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
    // live: the route's count of points, kept as points come and go (may be null).
    explicit PassagePoint(Block* b, std::int32_t* live = nullptr) : block(b), live_(live) {
        if (live_) ++*live_;
    }
    virtual ~PassagePoint();
    PassagePoint* child = nullptr;
    PassagePoint* sibling = nullptr;
    Block* block;
    std::int64_t position = 0;  // 0: not yet entered

private:
    std::int32_t* live_;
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

    // A route holds at most this many points: links of a damaged plan that branch in a cycle
    // would otherwise multiply them without bound.
    static constexpr std::int32_t kMaxPoints = 1024;
    std::int32_t livePoints() const { return livePoints_; }

private:
    Block* findBlock(std::int32_t id);
    void advance_(PassagePoint* point, std::int64_t length, bool skipping);
    // depth: how many more blocks one step may enter (the plan's block count to begin with).
    void advance_(PassagePoint* point, std::int64_t length, bool skipping, std::size_t depth);
    void advanceOne_(PassagePoint* point, std::int64_t length, bool skipping, std::size_t depth);
    void releaseBefore_(PassagePoint* point);
    void request_(const FixedName& name, std::int32_t value);

    FixedName cut_;
    std::int64_t window_;
    std::int32_t language_;
    std::int64_t last_ = 0;
    std::int32_t version_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::int32_t livePoints_ = 0;
    bool reportedFull_ = false;
    Block* first_ = nullptr;
    Route route_;
    bool holdAll_;
    bool active_ = true;
    IAsyncRegistrant* registrant_;
};

}  // namespace vireo::sound::cut
