/*
 * Shows the running cutscenes as debug text. On each update a page asks source() for the count and
 * for plain CutView copies, then formats them into text it owns; the draw methods use only that
 * stored text, so update() must run before there is anything current to print. source() gives the
 * player-backed reader unless a test has set another. The table holds one allocated row per
 * cutscene, while the board remembers the last schedule and block names to count changes between
 * updates.
 */
#include <app/common/debug/LoadViewer/CutViewers.h>

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Cut = ::Varn::Kiva::Engine::Cut::CutScenePlayer;

namespace vireo::debug::LoadViewer {
namespace {

void* gScheduleList = nullptr;
void* gBoardList = nullptr;

// The player's objects with a schedule; the pages never make a player.
class PlayerSource : public CutSource {
public:
    // The visitor returns false each time so that the walk reaches the end; the walk's own result
    // is of no use here.
    std::uint32_t count() override {
        std::uint32_t n = 0;
        forEach([&](Cut::CutSceneObject&) { ++n; return false; });
        return n;
    }
    // The index counts only bound objects, in the same order as count(). With slots null, bound,
    // unbound, bound, index 1 is the fourth slot. Past the end the result is false and out is left
    // as it was.
    bool view(std::uint32_t index, CutView& out) override {
        std::uint32_t at = 0;
        return forEach([&](Cut::CutSceneObject& object) {
            if (at++ != index) return false;
            std::snprintf(out.scheduleName, sizeof out.scheduleName, "%s", object.GetScheduleName());
            out.state = object.GetStatus();
            out.baseTime = object.GetTimerTicks();
            out.syncTime = object.GetHeldTicks();
            out.blockStart = object.GetTimeBase();
            std::snprintf(out.blockName, sizeof out.blockName, "%s",
                          object.GetBlockName(std::uint16_t(object.GetCurrentBlockIndex())));
            out.synced = object.IsSynced();
            out.speed = object.GetSpeed();
            return true;
        });
    }

private:
    // Stops at the first object for which visit returns true, and tells whether there was one.
    // Without a player nothing is visited, so count() gives 0 and view() gives false.
    template <class Visit>
    static bool forEach(Visit visit) {
        Cut::CutScenePlayer* player = Cut::CutScenePlayer::PeekInstance();
        if (player == nullptr) return false;
        for (std::size_t i = 0; i < player->GetObjectCount(); ++i) {
            Cut::CutSceneObject* object = player->GetObjectAt(i);
            // An object without a schedule has no times to show.
            if (object == nullptr || !object->IsBound()) continue;
            if (visit(*object)) return true;
        }
        return false;
    }
};

PlayerSource gPlayerSource;
// Not owned; null selects gPlayerSource.
CutSource* gSource = nullptr;

CutSource& source() { return gSource != nullptr ? *gSource : gPlayerSource; }

// At most size - 1 characters of text.
template <std::size_t N>
void cutCopy(char (&out)[N], const char* text) {
    // strnlen stops at N - 1, so the terminator below stays inside out even when text is longer.
    const std::size_t n = strnlen(text, N - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// At 300,000 ticks a second a 30-per-second frame lasts 10,000 ticks, so 15,000 ticks give 1.50.
// frames() divides by 10,010 instead and gives 1 for the same value.
double frames30(std::int64_t ticks) { return double(ticks) / 10000.0; }
// Whole 29.97-per-second frames of the value's low 32 bits, truncated toward zero.
std::int32_t frames(std::int64_t ticks) { return std::int32_t(std::uint32_t(std::uint64_t(ticks))) / 10010; }

}  // namespace

// The range is tested before the table is indexed, so -1 or 5 gives "None".
const char* cutStateName(std::int32_t state) {
    static constexpr const char* kNames[] = {"Empty", "Ready", "Run", "Stop", "Quit"};
    return state >= 0 && state <= 4 ? kNames[state] : "None";
}

// ---- CutScheduleList ----

CutScheduleList::CutScheduleList() { claimInstance(gScheduleList, this, "CutScheduleList"); }

CutScheduleList::~CutScheduleList() {
    deleteRows();
    delete header_;
    releaseInstance(gScheduleList, this, "CutScheduleList");
}

// Also clears the pointers, so the slots from rowCount_ on stay null between rebuilds.
void CutScheduleList::deleteRows() {
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        delete rows_[i];
        rows_[i] = nullptr;
    }
    rowCount_ = 0;
}

void CutScheduleList::update() {
    Component::update();
    const Mem::AllocTag tag = Mem::MakeTag("Vireo.Debug.LoadViewer");
    CutSource& cuts = source();
    objectCount_ = cuts.count();
    // objectCount_ keeps the full number while the rows stop at the table's size: 60 cutscenes
    // give objectCount() 60 and rowCount() 54.
    const std::uint32_t wanted = std::min(objectCount_, kMaxRows);
    // Rows are allocated again only when their number changes; otherwise their text is overwritten
    // in place. rowCount_ takes the wanted number whatever the allocations returned, which is why
    // the loops test each pointer.
    if (rowCount_ != wanted) {
        deleteRows();
        for (std::uint32_t i = 0; i < wanted; ++i) rows_[i] = new (viewerSpace(), tag) Row();
        rowCount_ = wanted;
    }
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        CutView v{};
        // A row whose view fails keeps its former text and colour.
        if (rows_[i] == nullptr || !cuts.view(i, v)) continue;
        // Block names can have 31 characters; the copy cuts them to 19, so a long one cannot push
        // the later columns to the right.
        char name[20], block[20];
        cutCopy(name, v.scheduleName);
        cutCopy(block, v.blockName);
        // With base 90,000, sync 30,000 and block start 20,000, time is 60,000 (6.00, whole frame
        // 5) and local is 40,000 (4.00, whole frame 3).
        const std::int64_t time = v.baseTime - v.syncTime;
        const std::int64_t local = v.baseTime - std::int64_t(v.blockStart) - v.syncTime;
        std::snprintf(rows_[i]->text, sizeof rows_[i]->text,
                      "  %-20s %-6s %7.2f %4d %7.2f %4d %7.2f %4d %-4s %-20s %7.2f %4d %7.2f", name,
                      cutStateName(v.state), frames30(time), frames(time), frames30(v.baseTime), frames(v.baseTime),
                      frames30(v.syncTime), frames(v.syncTime), v.synced ? kMarkYes : kMarkNo, block, frames30(local),
                      frames(local), double(v.speed));
        rows_[i]->color = rowColor(v.scheduleName);
    }
    // Made once and kept until the destructor. If the allocation gives null, the next update tries
    // again.
    if (header_ == nullptr) {
        header_ = new (viewerSpace(), tag) Row();
        if (header_ != nullptr)
            std::snprintf(header_->text, sizeof header_->text, "%s",
                          "  Name---------------- Status Time-------- Base-t------ Sync-t------ Sync "
                          "Block--------------- Local-t----- Speed---");
    }
    setSize(700, rowCount_ * kLineHeight + 16);
}

// Places a coloured bar at the left of each row, where the row's text has its two leading blanks.
// draw() works out the same position for the text on its own, so the offsets in both must change
// together.
void CutScheduleList::drawFrame() {
    Pane::drawFrame();
    DrawManager* batch = DrawManager::get();
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        Row* row = rows_[i];
        if (row == nullptr) continue;
        row->x = getX() + 2;
        row->y = getY() + 14 + kLineHeight * i;
        if (batch != nullptr) batch->fillRect(std::int32_t(row->x), std::int32_t(row->y), 5, 11, row->color);
    }
}

void CutScheduleList::draw() {
    if (header_ != nullptr)
        printText(header_->text, std::int32_t(getX()) + 2, std::int32_t(getY()) + 2, colors::kLightGrey);
    for (std::uint32_t i = 0; i < rowCount_; ++i)
        if (rows_[i] != nullptr)
            printText(rows_[i]->text, std::int32_t(getX()) + 2, std::int32_t(getY() + 14 + kLineHeight * i),
                      colors::kLightGrey);
}

// ---- CutBoardList ----

CutBoardList::CutBoardList() { claimInstance(gBoardList, this, "CutBoardList"); }
CutBoardList::~CutBoardList() { releaseInstance(gBoardList, this, "CutBoardList"); }

// Follows only the first cutscene. A cut is counted when the block name differs from the one seen
// at the last update, so blocks that come and go between two updates are not counted, and going
// from block A to B and back to A counts two.
void CutBoardList::update() {
    Component::update();
    CutSource& cuts = source();
    objectCount_ = cuts.count();
    CutView v{};
    // Forgetting the names makes a schedule that comes back later count as a new one, from cut 0.
    if (objectCount_ == 0 || !cuts.view(0, v)) {
        scheduleName_[0] = blockName_[0] = '\0';
        cutNumber_ = 0;
        std::snprintf(line1_, sizeof line1_, "%s", " Cut_000 00000");
        std::snprintf(line2_, sizeof line2_, "%s", "Block001 00000");
    } else {
        // Names longer than the board's fields are cut to 31 characters.
        char name[32], block[32];
        cutCopy(name, v.scheduleName);
        cutCopy(block, v.blockName);
        if (std::strcmp(name, scheduleName_) != 0) {
            std::memcpy(blockName_, block, sizeof blockName_);
            std::memcpy(scheduleName_, name, sizeof scheduleName_);
            cutNumber_ = 0;  // a new schedule starts at cut 0
        } else if (std::strcmp(block, blockName_) != 0) {
            std::memcpy(blockName_, block, sizeof blockName_);
            ++cutNumber_;
        }
        const std::int64_t time = v.baseTime - v.syncTime;
        const std::int64_t local = v.baseTime - std::int64_t(v.blockStart) - v.syncTime;
        std::snprintf(line1_, sizeof line1_, " Cut_%03u %05d", cutNumber_, frames(time));
        std::snprintf(line2_, sizeof line2_, "%8s %05d", blockName_, frames(local));
    }
    setSize(454, 134);
}

void CutBoardList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    printText(line1_, x + 12, y + 12, colors::kLightGrey);
    printText(line2_, x + 12, y + 72, colors::kLightGrey);
}

namespace testing {
// The pointer is kept, not a copy, so the source must live until another one or null is set.
void setCutSource(CutSource* source) { gSource = source; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
