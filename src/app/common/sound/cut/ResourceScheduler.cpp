/*
 * Requests a cut's sounds ahead of the playhead by moving a tree of passage points over the plan's
 * blocks. The constructor builds the blocks and links, start() lays the route one window ahead,
 * and update() or advance() then moves the points without children, opening one child per link
 * when a point passes its block's end. enterBlock() cuts the tree back to the branch being played.
 * Points hold plain pointers to blocks, which blocks_ owns.
 */
#include <app/common/sound/cut/ResourceScheduler.h>

#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>

#include <algorithm>

namespace vireo::sound::cut {

// The capacity is the plan's block count, so it is exceeded only when some target is linked more
// than once; the surplus links are dropped.
void Block::addLink(Block* block) {
    if (links.size() >= linkCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  Blckのリンク数がキャパシティを超えました!!! %d/%d", kAddLink,
                           std::int32_t(links.size()), std::int32_t(linkCapacity));
        return;
    }
    links.push_back(block);
}

// Takes the children and later siblings along, so a point that is to go alone must be unlinked
// from them first.
PassagePoint::~PassagePoint() {
    if (live_) --*live_;
    // Siblings are destroyed in a loop, children by recursion: the depth is the route's.
    delete child;
    PassagePoint* next = sibling;
    while (next != nullptr) {
        PassagePoint* after = next->sibling;
        next->sibling = nullptr;
        delete next;
        next = after;
    }
}

// Areas 1, 3, 4 and 6 give 3 and the rest give 2; -5 counts as 0 and so gives 2.
std::int32_t ResourceScheduler::languageOf(std::int32_t area) {
    const std::int32_t a = std::max(area, 0);
    return (a == 1 || a == 3 || a == 4 || a == 6) ? 3 : 2;
}

ResourceScheduler::ResourceScheduler(const FixedName& cut, std::int64_t window, std::int32_t language,
                                     const Plan& plan, bool noPrefetch, IAsyncRegistrant* registrant)
    : cut_(cut), window_(window), language_(language), version_(plan.version), holdAll_(plan.holdAll),
      registrant_(registrant) {
    for (const PlanBlock& pb : plan.blocks) {
        auto block = std::make_unique<Block>();
        block->start = pb.start;
        block->end = pb.end;
        block->id = pb.id;
        block->name = pb.name;
        block->flagA = pb.flagA;
        block->flagB = pb.flagB;
        block->linkCapacity = plan.blocks.size();
        for (const PlanResource& r : pb.resources) {
            // Language 1 is kept for every setting. With language_ 2, an entry of language 3 is
            // left out here and so is never requested or found resident.
            if (r.language != 1 && r.language != language_) continue;
            // A resident entry ignores noPrefetch, and a hold-all plan marks every entry as
            // preload, so start() requests them all.
            block->entries.push_back({r.name, r.time, r.value, r.resident, r.flag25, r.resident ? false : noPrefetch,
                                      r.preload || plan.holdAll, pb.id});
        }
        blocks_.push_back(std::move(block));
    }
    // A second pass, because a link may name a block further down the plan.
    for (const PlanBlock& pb : plan.blocks) {
        Block* from = findBlock(pb.id);
        for (std::int32_t target : pb.links)
            if (Block* to = findBlock(target)) from->addLink(to);
    }
}

ResourceScheduler::~ResourceScheduler() = default;

Block* ResourceScheduler::findBlock(std::int32_t id) {
    for (auto& b : blocks_)
        if (b->id == id) return b.get();
    return nullptr;
}

bool ResourceScheduler::isResident(const FixedName& name) const {
    for (const auto& b : blocks_)
        for (const ResourceEntry& e : b->entries)
            if (e.name == name && e.resident) return true;
    return false;
}

// The ticket is given back at once: the scheduler does not wait for the load.
void ResourceScheduler::request_(const FixedName& name, std::int32_t value) {
    if (registrant_ == nullptr) return;
    if (thread::LoadTicket* ticket = registrant_->request(cut_, name, value)) ticket->release();
}

void ResourceScheduler::start() {
    if (blocks_.empty()) return;
    first_ = blocks_[0].get();
    for (const auto& b : blocks_)
        for (const ResourceEntry& e : b->entries)
            if (e.resident || e.preload) request_(e.name, 20);
    delete route_.root;
    route_.root = new PassagePoint(first_, &livePoints_);
    advance_(route_.root, window_, false);
}

void ResourceScheduler::update(std::int64_t time, bool skipping) {
    if (!active_ || time < last_) return;
    // A jump longer than the window moves the route by one window: from 0 to 900000 with a window
    // of 600000 the step is 600000, and last_ still becomes 900000.
    const std::int64_t d = std::min(time - last_, window_);
    if (d <= 0) return;
    if (route_.root != nullptr) advance_(route_.root, d, skipping);
    last_ = time;
}

void ResourceScheduler::advance(std::int64_t ticks, bool skipping) {
    if (active_ && route_.root != nullptr && ticks > 0) advance_(route_.root, ticks, skipping);
}

void ResourceScheduler::advance_(PassagePoint* point, std::int64_t length, bool skipping) {
    advance_(point, length, skipping, blocks_.size());
}

void ResourceScheduler::advance_(PassagePoint* point, std::int64_t length, bool skipping, std::size_t depth) {
    for (PassagePoint* p = point; p != nullptr; p = p->sibling) advanceOne_(p, length, skipping, depth);
}

void ResourceScheduler::advanceOne_(PassagePoint* point, std::int64_t length, bool skipping, std::size_t depth) {
    // Only a point without children moves.
    if (point->child != nullptr) {
        advance_(point->child, length, skipping, depth);
        return;
    }
    Block* block = point->block;
    const std::int64_t from = point->position;
    const std::int64_t to = point->position == 0 ? block->start + length : from + length;
    for (const ResourceEntry& e : block->entries) {
        // The step covers times from "from" up to but not including "to"; an entry exactly at "to"
        // is left to the next step. The break counts on entries in rising time order, which
        // nothing here sorts.
        if (e.time < from) continue;
        if (e.time >= to) break;
        if (!skipping && (!e.noPrefetch || e.resident || isMusicName(e.name))) request_(e.name, 10);
    }
    if (to <= block->end) {
        point->position = to;
        return;
    }
    point->position = block->end + 1;
    // With 1020 live points, 4 links fit and 5 do not. The point then keeps no child, so it tries
    // again at the next step, when enterBlock() may have freed some.
    if (livePoints_ + std::int32_t(block->links.size()) > kMaxPoints) {
        if (!reportedFull_)
            VIREO_SOUND_REPORT(kRoleSoundPlanner, "cut [%.16s]: its route holds %d points; blocks further on are not read",
                               cut_.chars, int(kMaxPoints));
        reportedFull_ = true;
        return;
    }
    // Children stand in link order, which decides the branch that takes the rest of the step.
    PassagePoint** tail = &point->child;
    for (Block* link : block->links) {
        *tail = new PassagePoint(link, &livePoints_);
        tail = &(*tail)->sibling;
    }
    // Only a remainder that shortens the step goes on, so a block linked back to itself (or
    // a cycle) that does not use up the length stops instead of recursing for ever; and one
    // step enters at most as many blocks as the plan has, so a cycle of short blocks cannot
    // grow the route without bound within one step either.
    const std::int64_t rest = length - (block->end - from);
    // The first branch alone takes the rest of the step; the others start at the next one.
    if (point->child != nullptr && rest > 0 && rest < length && depth > 0)
        advanceOne_(point->child, rest, skipping, depth - 1);
}

// Gives back the entries behind each point of the branch, children included. A point still at
// position 0 releases nothing, as plan times are not negative.
void ResourceScheduler::releaseBefore_(PassagePoint* point) {
    for (PassagePoint* p = point; p != nullptr; p = p->sibling) {
        if (!holdAll_ && registrant_ != nullptr)
            for (const ResourceEntry& e : p->block->entries)
                if (!e.resident && e.time < p->position) registrant_->release(cut_, e.name);
        if (p->child != nullptr) releaseBefore_(p->child);
    }
}

void ResourceScheduler::enterBlock(std::int32_t id) {
    PassagePoint* root = route_.root;
    if (root == nullptr) return;
    PassagePoint* children = root->child;
    root->child = nullptr;
    PassagePoint* kept = nullptr;
    std::int32_t onBlock = 0;
    while (children != nullptr) {
        PassagePoint* child = children;
        children = child->sibling;
        // Detached first, or releaseBefore_() and delete would run on into siblings not yet looked
        // at.
        child->sibling = nullptr;
        if (child->block->id == id && kept == nullptr) {
            kept = child;
            ++onBlock;
            continue;
        }
        if (child->block->id == id) ++onBlock;
        // A branch not taken: what it loaded goes back.
        releaseBefore_(child);
        delete child;
    }
    if (onBlock > 1)
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "サウンド: cutのブロック接続情報が不正。同じブロックへの複数リンクが無いかチェックして下さい。"
                           "このデータでは正しく再生が行えません");
    root->child = kept;
    // Down the chain of only children to the first point on the block.
    PassagePoint* newRoot = root;
    while (newRoot->block->id != id && newRoot->child != nullptr && newRoot->child->sibling == nullptr)
        newRoot = newRoot->child;
    if (newRoot == root) return;
    PassagePoint* above = root;
    while (above != newRoot) {
        PassagePoint* next = above->child;
        // Unhooked first, or the destructor would take the new root along. These points lie on the
        // path taken, so their resources are not released here.
        above->child = nullptr;
        delete above;
        above = next;
    }
    route_.root = newRoot;
}

}  // namespace vireo::sound::cut
