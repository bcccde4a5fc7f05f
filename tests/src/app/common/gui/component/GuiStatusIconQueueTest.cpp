// The status icon queue against a stand-in battle: a written "gr_btlparts01" (icon part 988
// with its actions, dispel part 1004) in the GUI manager's slot 19, a fixture "r_status_eff",
// and battle values that answer remaining times and record what they were asked. The order in
// which commands play, the row's settling, the catch-up, the glide, the expiry blink and the
// reports of bad effects.
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "../GuiPackageFixture.h"
#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

// Every action of the icon runs 6 frames (100 ms); "timeout" 60 frames.
std::vector<std::uint8_t> battleParts(std::int32_t stamp) {
    // The stamp decides whether the queue builds icons: with 2009041601 it does, with 2009041600,
    // one lower, the row stays empty. Both come through this one builder, so the two resources
    // differ in nothing else.
    grw::Resource r;
    r.stamp = stamp;
    auto fade = [](const char* name, std::int32_t frames) {
        return grw::straightAction(name, 12, 1.0f, 0.5f, frames, 0, std::uint32_t(frames));
    };
    r.components.push_back(guiNode(1, 988, -1));
    // The actions sit on 989, the first child of 988, because face() looks there for what is
    // playing. On 988 itself the isActionPlaying checks would miss them.
    grw::Component holder = guiNode(1, 989, 988);
    holder.actions = {fade("in", 6),      fade("out", 6),      fade("overwrite", 6), fade("blink", 6),
                      fade("dispell", 6), fade("timeout", 60), fade("offset", 6)};
    r.components.push_back(holder);
    // The order of these two primitives matters: the cell test takes the first child as the frame,
    // with 30 pixel cells, and its next sibling as the icon, with 20 pixel cells.
    r.components.push_back(guiPrimitive(990, 989, 5000));
    r.components.push_back(guiPrimitive(991, 989, 5001));
    grw::Component dispel = guiNode(1, 1004, -1);
    dispel.actions = {fade("dispell", 6)};
    r.components.push_back(dispel);
    r.parts = {guiImagePart(5000, 30, 30), guiImagePart(5001, 20, 20)};
    return grw::writeResource(r).bytes;
}

db::test::Row effect(const char* name, int icon, int frame, int group = 1) {
    return {name,
            {{"u8IconId", std::to_string(icon)},
             {"u4IconFrame", std::to_string(frame)},
             {"i16GroupNo", std::to_string(group)}}};
}

// The stand-in battle: remaining times by (effect, instance), the asked instances in order.
struct StandIn {
    std::map<std::pair<std::string, int>, std::int32_t> remaining;
    // Filled on each query, answered or not, so a test can see which instances were asked for even
    // when it set no time.
    std::vector<std::pair<std::string, int>> asked;
    std::int32_t statusByte = 0;
};
// The battle callbacks receive no user pointer, so they reach the running test's StandIn through
// this global. It is set before the source is installed and cleared after the previous one is
// back.
StandIn* gBattle = nullptr;

// The first argument is ignored, so a time holds for whichever combatant is asked about. An effect
// without an entry gives false and leaves *ms untouched.
bool remainingTime(std::int32_t, const FixedName& effect, std::int32_t instance, std::int32_t* ms) {
    gBattle->asked.emplace_back(effect.c_str(), instance);
    auto it = gBattle->remaining.find({effect.c_str(), instance});
    if (it == gBattle->remaining.end()) return false;
    *ms = it->second;
    return true;
}

class GuiStatusIconQueueTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::test::addSheet("r_status_eff",
                           {effect("sys25", 12, 3), effect("sys26", 13, 4), effect("en_guard", 14, 3),
                            effect("sys49", 15, 3), effect("sys31", 16, 3), effect("hidden", 17, 3, 33),
                            effect("toomany", 54, 3)});
        gBattle = &battle_;
        source_.statusRemainingTime = &remainingTime;
        source_.combatantStatusByte = [](std::int32_t) { return gBattle->statusByte; };
        previous_ = api::getBattleValueSource();
        api::setBattleValueSource(&source_);
        start(2009041601);
    }
    void TearDown() override {
        // The icons go while the manager still exists. stop() resets the queue again, which does
        // nothing on an empty unique_ptr.
        queue_.reset();
        stop();
        api::setBattleValueSource(previous_);
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        gBattle = nullptr;
        GuiPackageTest::TearDown();
    }
    // Also called within a test to load a resource with another stamp; stop() must run in between,
    // or the old manager would leak. If an assertion here fails, queue_ stays empty.
    void start(std::int32_t stamp) {
        packages()["system"] = package({{"gr_btlparts01", battleParts(stamp)}});
        ASSERT_TRUE(createProductIds());
        manager_ = new GuiManager();
        setGuiManager(manager_);
        manager_->initialize();
        ASSERT_NE(manager_->getProvider(19), nullptr);
        queue_ = std::make_unique<GuiStatusIconQueue>(0, 2);
    }
    void stop() {
        queue_.reset();
        manager_->terminate();
        delete manager_;
        setGuiManager(nullptr);
        destroyProductIds();
    }
    static GuiStatusEffectRecord command(const char* added, const char* old, std::int16_t kind) {
        GuiStatusEffectRecord r;
        if (added) r.newEffect = FixedName::fromText(added);
        if (old) r.oldEffect = FixedName::fromText(old);
        r.kind = kind;
        return r;
    }
    // Gives the queue a complete row at once, without any command. The tests rely on it replacing
    // whatever the row held before.
    void show(const std::vector<const char*>& effects, std::int32_t chara = 7) {
        std::vector<GuiStatusEffectEntry> entries(effects.size());
        for (std::size_t i = 0; i < effects.size(); ++i) entries[i].effect = FixedName::fromText(effects[i]);
        queue_->setStatusEffects(std::int32_t(entries.size()), entries.data(), chara);
    }
    std::vector<std::string> row() const {
        std::vector<std::string> out;
        for (const GuiStatusIcon* icon : queue_->shown()) out.emplace_back(icon->effectId.c_str());
        return out;
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) queue_->update(1000.0f / 60.0f);
    }
    static GuiActionObject* face(const GuiStatusIcon* icon) { return icon->part->getFirstChild(); }

    StandIn battle_;
    api::BattleValueSource source_{};
    const api::BattleValueSource* previous_ = nullptr;
    GuiManager* manager_ = nullptr;
    std::unique_ptr<GuiStatusIconQueue> queue_;
};

using Row = std::vector<std::string>;

TEST_F(GuiStatusIconQueueTest, CommandsPlayOneAtATimeInArrivalOrder) {
    queue_->pushCommand(command("sys25", nullptr, 0));
    queue_->pushCommand(command("sys26", nullptr, 0));
    frame();
    // The first icon enters at once, slid in from the right, and plays "in"; the second waits.
    EXPECT_EQ(row(), Row({"sys25"}));
    EXPECT_EQ(queue_->waitingCommands(), 1u);
    EXPECT_TRUE(face(queue_->shown()[0])->isActionPlaying(1));
    EXPECT_EQ(queue_->shown()[0]->targetX, 0.0f);
    EXPECT_GT(queue_->shown()[0]->part->position.x, 0.0f);
    // Five frames have now passed, one fewer than "in" lasts, so the second command must still
    // wait. By frame 13 it has had its turn.
    frame(4);
    EXPECT_EQ(row(), Row({"sys25"}));
    frame(8);
    EXPECT_EQ(row(), Row({"sys25", "sys26"}));
    EXPECT_EQ(queue_->shown()[1]->targetX, 30.0f);
    frame(10);
    EXPECT_EQ(queue_->current(), nullptr);
    EXPECT_EQ(queue_->waitingCommands(), 0u);
}

TEST_F(GuiStatusIconQueueTest, ChangesOfARowIconSettleByKind) {
    struct Case {
        std::int16_t kind;
        Row after;
    } cases[] = {
        {5, {"sys26", "sys49", "en_guard"}},  // overwrite: the new effect, at the row's end
        {2, {"sys26", "sys49", "en_guard"}},  // vanish, and the new effect's own icon
        {4, {"sys26", "sys49"}},              // dispel
        {3, {"sys26", "sys49"}},              // boost
        {12, {"sys25", "sys26", "sys49"}},    // stop blinking: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Refilling the row makes the cases independent: kinds 5, 2, 4 and 3 take sys25 out of it,
        // and the next case needs it back at the front.
        show({"sys25", "sys26", "sys49"});
        // Every case names en_guard as the new effect, yet just kinds 5 and 2 put it in the row.
        // The kind decides, not the presence of a new name.
        queue_->pushCommand(command("en_guard", "sys25", c.kind));
        frame(30);
        EXPECT_EQ(row(), c.after);
        EXPECT_EQ(queue_->current(), nullptr);
        for (std::size_t i = 0; i < queue_->shown().size(); ++i)
            EXPECT_EQ(queue_->shown()[i]->targetX, 30.0f * float(i));
    }
    // Kind 8 takes the old icon away at once, before anything plays.
    show({"sys25", "sys26"});
    queue_->pushCommand(command("sys31", nullptr, 0));
    // Pushed behind sys31, this command would have to wait out the 6 frames of "in" if it kept its
    // turn. A single frame is enough to show that it does not.
    queue_->pushCommand(command(nullptr, "sys26", 8));
    frame();
    EXPECT_EQ(row(), Row({"sys25", "sys31"}));
}

TEST_F(GuiStatusIconQueueTest, AnOverwriteCatchesUpWhileEightCommandsWait) {
    for (std::size_t waiting : {7u, 8u}) {
        SCOPED_TRACE(waiting);
        show({"sys25", "sys26"});
        queue_->pushCommand(command("en_guard", "sys25", 5));
        // No icon is called "nothing", so these commands change no icon and just fill the queue.
        // The overwrite is taken first, which leaves exactly 7 or 8 waiting behind it.
        for (std::size_t i = 0; i < waiting; ++i) queue_->pushCommand(command(nullptr, "nothing", 12));
        frame();
        // Caught up at once, moved to the end; otherwise still overwriting in place.
        EXPECT_EQ(row(), waiting >= 8 ? Row({"sys26", "en_guard"}) : Row({"en_guard", "sys26"}));
    }
}

TEST_F(GuiStatusIconQueueTest, IconsGlideFourPixelsAFrameAndSys49ReadsItsOwnInstances) {
    show({"sys49", "sys25", "sys49", "sys49"});
    GuiStatusIcon* first = queue_->shown()[0];
    // 60 pixels at 4 a frame take 15 updates: 14 leave about 4 pixels, and the last must land on
    // the target exactly and not pass it.
    first->part->position.x = 60.0f;
    for (int i = 0; i < 14; ++i) queue_->update(16.67f);
    EXPECT_GT(first->part->position.x, 0.0f);
    queue_->update(16.67f);
    EXPECT_EQ(first->part->position.x, 0.0f);
    battle_.asked.clear();
    frame();
    std::vector<int> instances;
    for (const auto& [name, instance] : battle_.asked)
        if (name == "sys49") instances.push_back(instance);
    // The sys49 icons stand at row indexes 0, 2 and 3 but are asked as 0, 1 and 2: instances count
    // the icons of that effect, not places in the row.
    EXPECT_EQ(instances, std::vector<int>({0, 1, 2}));
}

TEST_F(GuiStatusIconQueueTest, AnEffectAboutToExpireBlinksUnlessTheStatusByteKeepsIt) {
    show({"sys25", "sys31"});
    // The limit of 3000 ms is exclusive: an effect with 3000 left does not blink, one with 2999
    // may.
    battle_.remaining[{"sys25", 0}] = 3000;
    battle_.remaining[{"sys31", 0}] = 2999;
    battle_.statusByte = 0x20;
    frame();
    EXPECT_FALSE(face(queue_->shown()[0])->isActionPlaying(65));
    EXPECT_FALSE(face(queue_->shown()[1])->isActionPlaying(65));  // kept by bit 0x20
    // The status byte is still 0x20 here, so the blink also shows that the bit holds back sys31
    // and not sys25.
    battle_.remaining[{"sys25", 0}] = 2999;
    frame();
    EXPECT_TRUE(face(queue_->shown()[0])->isActionPlaying(65));
    // A blink restarted on each update would keep falling back to its start; a growing time shows
    // that update() leaves a running one alone.
    const float started = face(queue_->shown()[0])->getActionTime(65);
    frame(3);
    EXPECT_GT(face(queue_->shown()[0])->getActionTime(65), started);  // started once, not again
    battle_.statusByte = 0;
    frame();
    EXPECT_TRUE(face(queue_->shown()[1])->isActionPlaying(65));
}

TEST_F(GuiStatusIconQueueTest, BadEffectsAreReportedAndDropped) {
    queue_->pushCommand(command("nosuch", nullptr, 0));
    frame();
    EXPECT_EQ(count(reports(), "ステータス効果ＩＤ<nosuch>が不正です。"), 1);
    EXPECT_EQ(queue_->current(), nullptr);
    EXPECT_TRUE(row().empty());
    // Unlike an unknown id, an icon number over the limit is reported but not refused: the icon is
    // in the row at the check further down.
    queue_->pushCommand(command("toomany", nullptr, 0));
    frame();
    EXPECT_EQ(count(reports(), "ステータスアイコンの種類上限を超えています 54"), 1);
    // A category 33 effect gets no icon.
    queue_->pushCommand(command("hidden", nullptr, 0));
    frame(10);
    EXPECT_EQ(row(), Row({"toomany"}));
    // Removing an icon that is not there finds nothing and moves nothing.
    EXPECT_FALSE(queue_->removeIcon(FixedName::fromText("sys26"), 8));
    // True tells that the icon was found, not that it has left: it enters the vanish state and
    // fades over the next frames.
    EXPECT_TRUE(queue_->removeIcon(FixedName::fromText("toomany"), 9));
    EXPECT_EQ(queue_->shown()[0]->state, GuiStatusIcon::kVanish);
    frame(10);
    // Faded out; only a command's own icons leave the row.
    EXPECT_TRUE(queue_->shown()[0]->finished());
}

TEST_F(GuiStatusIconQueueTest, TheIconCellsComeFromTheEffectsIconAndFrame) {
    show({"sys26"});
    GuiActionObject* holder = face(queue_->shown()[0]);
    auto* frameCell = dynamic_cast<GuiPrimitiveRectangle*>(holder->getFirstChild());
    auto* iconCell = dynamic_cast<GuiPrimitiveRectangle*>(holder->getFirstChild()->getNextSibling());
    ASSERT_NE(frameCell, nullptr);
    ASSERT_NE(iconCell, nullptr);
    // Frame 4, negative: cell 3 at (90, 0); icon 13: cell 12 at (0, 40).
    EXPECT_EQ(frameCell->imageOffsetU, 90);
    EXPECT_EQ(frameCell->imageOffsetV, 0);
    EXPECT_EQ(iconCell->imageOffsetU, 0);
    EXPECT_EQ(iconCell->imageOffsetV, 40);
}

TEST_F(GuiStatusIconQueueTest, AnOldResourceMakesNoIconsAndTheRowFeedsItsQueue) {
    GuiStatusIconRow hudRow;
    hudRow.queue = queue_.get();
    GuiStatusEffectEntry entries[2];
    entries[0].effect = FixedName::fromText("sys25");
    entries[1].effect = FixedName::fromText("sys26");
    hudRow.setEntries(2, entries, 9);
    EXPECT_EQ(row(), Row({"sys25", "sys26"}));
    EXPECT_EQ(queue_->charaHandle, 9);
    // No update has run yet, so the icon was put straight on its slot. One added by a command
    // starts further right and slides in.
    EXPECT_EQ(queue_->shown()[1]->part->position.x, 30.0f);

    stop();
    start(2009041600);
    // The row holds a plain pointer, and stop() destroyed the queue it pointed to. Without this
    // line the next call would use freed memory.
    hudRow.queue = queue_.get();
    hudRow.setEntries(2, entries, 9);
    EXPECT_TRUE(row().empty());
}

}  // namespace
}  // namespace vireo::gui::test
