// The talk log's text ids and timers and the dramatic text's queue and chains on a started GUI,
// with the field's running time and text records from a field double: the four active ids, the
// queue of ids a destroyed log leaves, the hide timer, the purge of ended lines, the chain walks
// over damaged records and the rising lines.
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiDramaticText.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../GuiFixture.h"
#include "../../GuiPackageFixture.h"
#include "../../TextTableWriter.h"
#include "../../../scene/DemoSheets.h"

namespace vireo::gui::test {
namespace {

// Stands in for the field: the fixture hands its address to the GUI, and a test steers the talk
// log and the dramatic text by setting now, records and linked between calls. Nothing here moves
// time by itself, so a stamp or an age changes just when a test writes now.
class FieldClock : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::uint32_t runningTimeMs() override { return now; }
    // Fills the caller's 16-byte buffers from the records map. A key may use its full 16 bytes
    // with no terminator, hence strnlen. The copies write no terminator either, so the buffers
    // must arrive zeroed, and ids in the map must stay within 16 characters. A "k..." key missing
    // from the map leaves next16 untouched, which ends its chain after one record.
    bool findTextRecord(const char* key16, char* textId16, char* next16) override {
        // Counted before the search, so a miss counts too; the cycle test uses this to bound how
        // far a walk may run.
        ++lookups;
        const std::string key(key16, strnlen(key16, 16));
        auto it = records.find(key);
        if (it == records.end()) {
            // Keys "k..." are single-record chains of the text "$tA".
            if (key.empty() || key[0] != 'k') return false;
            std::memcpy(textId16, "$tA", 3);
            return true;
        }
        std::memcpy(textId16, it->second.first.c_str(), it->second.first.size());
        std::memcpy(next16, it->second.second.c_str(), it->second.second.size());
        return true;
    }
    // Keeps two answers apart: false means there is no record, while true with nothing copied
    // means a record that links to no talk. The forced-subtitle tests depend on that difference.
    bool findTalkLinkedName(const char* key16, char* linked16) override {
        const std::string key(key16, strnlen(key16, 16));
        auto it = linked.find(key);
        if (it == linked.end()) return false;
        std::memcpy(linked16, it->second.c_str(), it->second.size());
        return true;
    }
    std::map<std::string, std::string> linked;
    std::uint32_t now = 0;
    int lookups = 0;
    std::map<std::string, std::pair<std::string, std::string>> records;  // key: text id, next
};

class GuiAutoTalkLogTest : public GuiHeapTest {
protected:
    // Starts a GUI with the field double hooked in and four texts loaded. The ended-id queue,
    // autoHide and lockWord are static and outlive a test, so they are put to known values here
    // and again in TearDown.
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        interface = new GuiInterface();
        interface->onInitialize();
        interface->fieldInterfaceB = &clock;
        manager = interface->getManager();
        texts = plainTable({{"$tA", "Alpha"}, {"$tB", "Beta"}, {"$tC", "Gamma"},
                            {"$tL", "Wide words wander well west while winter wind whistles over the walls of the old west gate"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        GuiAutoTalkLog::clearEndedIds();
        GuiAutoTalkLog::autoHide = 1;
        GuiAutoTalkLog::lockWord = 0;
    }
    // The interface is terminated and deleted before the ended ids are cleared: a log destroyed
    // with active texts leaves their ids in the static queue, so clearing first could pass ids on
    // to the next test.
    void TearDown() override {
        api::resetTextTable();
        interface->onTerminate();
        delete interface;
        GuiAutoTalkLog::clearEndedIds();
        GuiAutoTalkLog::autoHide = 1;
        GuiAutoTalkLog::lockWord = 0;
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // Adds a line from an object name that matches no speaker. Returns the text's id, or -1 while
    // the log is locked.
    std::int32_t say(const char* text) {
        return manager->addAutoTalkLog(FixedName::fromText("nobody"), text, FixedName{});
    }
    // Takes milliseconds and passes seconds on, so the default 16 becomes 0.016.
    void frame(float ms = 16.0f) { manager->update(ms / 1000.0f); }

    // The manager holds the product once it is added, and the auto-destroy flag makes it go away
    // after closing. A caller that lets it close must therefore ask isLive before using the
    // returned pointer again.
    GuiDramaticText* dramatic(bool centred, float speed = 1.0f) {
        auto* d = new GuiDramaticText(centred);
        d->setSpeed(speed);
        d->setFlags(GuiProduct::kFlagAutoDestroy, true);
        manager->addProduct(d);
        d->open(false, true);
        return d;
    }
    // Compares addresses along the manager's list and never dereferences p, so it may be given a
    // product that has already been destroyed. A newer product placed at the same address would
    // count as the old one.
    bool isLive(const GuiProduct* p) const {
        for (GuiProduct* q = manager->firstProduct(); q; q = q->newer())
            if (q == p) return true;
        return false;
    }

    std::vector<std::uint8_t> texts;
    // The interface keeps a plain pointer to this member, which stays valid because TearDown
    // deletes the interface before the fixture's members go.
    FieldClock clock;
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
};

TEST_F(GuiAutoTalkLogTest, AFifthTextEndsTheOldestSilently) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(say(("line " + std::to_string(i)).c_str()));
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    // Four texts can be active at once. Of ids 0 to 4 the fifth pushes out ids[0], which leaves
    // ids[1] to ids[4] in the order they were said.
    EXPECT_EQ(log->activeIds(), std::vector<std::int32_t>(ids.begin() + 1, ids.end()));
    EXPECT_FALSE(isProductIdLive(ids[0]));
    ASSERT_FALSE(log->lines().empty());
    EXPECT_EQ(log->lines()[0].textId, -1) << "its lines are stamped ended";
    EXPECT_NE(log->lines()[0].endStamp, 0u);
    // An id ends once. The pushed-out one is neither active nor waiting in the static queue, so
    // both ways of ending it answer false.
    EXPECT_FALSE(log->endText(ids[0]));
    EXPECT_FALSE(GuiAutoTalkLog::endOldText(ids[0]));
    reports();
    manager->destroyProduct(ids[0], true);
    EXPECT_NE(manager->getAutoTalkLog(), nullptr) << "an unknown id goes on to the screens, not the log";

    // An id the log holds ends through the screen call and never destroys a screen.
    manager->destroyProduct(ids[2], true);
    EXPECT_FALSE(isProductIdLive(ids[2]));
    // Ending an id from the middle closes the gap and keeps the order of the others.
    EXPECT_EQ(log->activeIds(), (std::vector<std::int32_t>{ids[1], ids[3], ids[4]}));
    EXPECT_EQ(manager->getAutoTalkLog(), log);
}

// Ending the last active text sets the hide timer to 5000 ms outright and takes no minimum: 12000
// comes down to it and 2000 goes up to it.
TEST_F(GuiAutoTalkLogTest, EndingTheLastActiveTextShortensTheHideTimer) {
    for (float left : {12000.0f, 2000.0f}) {
        const std::int32_t id = say("hello");
        GuiAutoTalkLog* log = manager->getAutoTalkLog();
        ASSERT_NE(log, nullptr);
        // The log needs some frames to open before it is active; the loop gives it at most 30, or
        // 480 ms, so a log that never opens fails the assertion below instead of hanging.
        for (int i = 0; i < 30 && !log->isActive(); ++i) frame();
        ASSERT_TRUE(log->isActive());
        log->setHideTimer(left);
        EXPECT_TRUE(log->endText(id));
        EXPECT_FLOAT_EQ(log->hideTimer(), 5000.0f) << left;
    }
    // With another text still active the timer runs on.
    const std::int32_t a = say("a");
    say("b");
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    log->setHideTimer(12000.0f);
    // The text "b" is still active here, so the timer keeps its 12000.
    EXPECT_TRUE(log->endText(a));
    EXPECT_FLOAT_EQ(log->hideTimer(), 12000.0f);
}

// An end stamp of 0 marks a line as active, so a text ended while the clock reads 0 is stamped 1.
// Ended lines go once they are 3000 ms old: at 3000 the age is 2999 and the line stays, at 3001 it
// is 3000 and the line goes.
TEST_F(GuiAutoTalkLogTest, ATextEndedBeforeTheFieldClockRunsIsStillPurged) {
    clock.now = 0;
    const std::int32_t id = say("early");
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->endText(id));
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].endStamp, 1u) << "0 would read as still active";
    clock.now = 3000;
    log->purgeEndedLines();
    EXPECT_EQ(log->lines().size(), 1u) << "2999 ms after";
    clock.now = 3001;
    log->purgeEndedLines();
    EXPECT_TRUE(log->lines().empty());
}

// The purge works from the front of the list and stops at a line it must keep. At 20000 both ended
// lines are 10000 ms old, yet only the first goes, because the third stands behind the active
// second.
TEST_F(GuiAutoTalkLogTest, PurgeStopsAtTheFirstLineStillNeeded) {
    clock.now = 10000;
    const std::int32_t a = say("first");
    const std::int32_t b = say("second");
    const std::int32_t c = say("third");
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    log->endText(a);
    log->endText(c);
    clock.now = 20000;
    log->purgeEndedLines();
    ASSERT_EQ(log->lines().size(), 2u) << "the active second holds the ended third";
    EXPECT_EQ(log->lines()[0].textId, b);
}

// The static queue holds eight ids. Two rounds of four fill it exactly, in the order the texts
// were said, and the ids stay live while they wait; a ninth pushes out and releases the oldest.
TEST_F(GuiAutoTalkLogTest, ADestroyedLogsActiveIdsWaitInTheQueue) {
    std::vector<std::int32_t> ids;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) ids.push_back(say("queued"));
        manager->clearAutoTalkLog(true);
        // The frames let the cleared log go away, so that the next round's texts start a new one.
        for (int i = 0; i < 10; ++i) frame();
    }
    EXPECT_EQ(GuiAutoTalkLog::endedIds(), ids);
    for (std::int32_t id : ids) EXPECT_TRUE(isProductIdLive(id));

    const std::int32_t ninth = say("ninth");
    manager->clearAutoTalkLog(true);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(isProductIdLive(ids[0])) << "the oldest queued id is released";
    ASSERT_EQ(GuiAutoTalkLog::endedIds().size(), 8u);
    EXPECT_EQ(GuiAutoTalkLog::endedIds().back(), ninth);

    // A script ends a queued id through the screen call, with no log living.
    ASSERT_EQ(manager->getAutoTalkLog(), nullptr);
    manager->destroyProduct(ids[3], true);
    EXPECT_FALSE(isProductIdLive(ids[3]));
    // The destroyProduct call has already taken the id out of the queue, so there is nothing left
    // to end and the queue is down from eight to seven.
    EXPECT_FALSE(GuiAutoTalkLog::endOldText(ids[3]));
    EXPECT_EQ(GuiAutoTalkLog::endedIds().size(), 7u);
}

TEST_F(GuiAutoTalkLogTest, TheLockRefusesTexts) {
    say("open");
    reports();
    manager->setAutoTalkLockFlag(1);
    // A refused text gets no id. Showing the log is refused under the same lock, with a report of
    // its own, and clearing the flag lets texts in again.
    EXPECT_EQ(say("refused"), -1);
    EXPECT_EQ(count(reports(), "[GUI] ignore talk refused\n"), 1);
    manager->showAutoTalkLog(0);
    EXPECT_EQ(count(reports(), "[GUI] ignore talk show\n"), 1);
    manager->setAutoTalkLockFlag(0);
    EXPECT_GE(say("taken"), 0);
}

TEST_F(GuiAutoTalkLogTest, SpeakersComeFromTheObjectNameOrTheTextsCode) {
    manager->addAutoTalkLog(FixedName::fromText("c001"), "hello", FixedName{});
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    // 0 is a real speaker index, so "no speaker" is told by -1 and not by zero. The flag on the
    // line follows the same result.
    EXPECT_EQ(log->lastSpeaker(), 0);
    EXPECT_TRUE(log->lines().back().speaker);
    manager->addAutoTalkLog(FixedName::fromText("nobody"), "unknown", FixedName{});
    EXPECT_EQ(log->lastSpeaker(), -1);
    EXPECT_FALSE(log->lines().back().speaker);
}

TEST_F(GuiAutoTalkLogTest, ACycleOfTextRecordsQueuesOnePassageAndEnds) {
    // chA and chB point at each other, so following the next keys alone would never finish; chC
    // has an empty next key and ends by itself.
    clock.records = {{"chA", {"$tA", "chB"}}, {"chB", {"$tB", "chA"}}, {"chC", {"$tC", ""}}};
    GuiDramaticText* d = dramatic(true);
    reports();
    d->addText("$chA");
    ASSERT_EQ(d->queued(), 1u);
    // The walk takes Alpha and then Beta, joined by "@r", and stops when chB leads back to chA.
    // The cycle costs no text already gathered.
    EXPECT_STREQ(d->queuedText(0), "Alpha@rBeta");
    EXPECT_EQ(count(reports(), "a cycle of text records"), 1) << "one report";
    EXPECT_LT(clock.lookups, 10) << "the walk ends";

    // The second id of the shown chain queues nothing; a new chain queues its passage.
    d->addText("$chB");
    // Adding any id of a chain already taken is a repeat: "$chB" is found by walking on from chA,
    // so the count stays at one.
    EXPECT_EQ(d->queued(), 1u);
    d->addText("$chC");
    ASSERT_EQ(d->queued(), 2u);
    EXPECT_STREQ(d->queuedText(1), "Gamma");
    // A cycle met while looking for the shown chain ends that walk too.
    clock.lookups = 0;
    d->addText("$chA");
    d->addText("$nowhere");
    EXPECT_LT(clock.lookups, 10);

    // A chain longer than 128 records stops after 128.
    clock.records.clear();
    // Each of these 300 records names a new key, so no key repeats and cycle detection cannot stop
    // the walk; the cap of 128 has to.
    for (int i = 0; i < 300; ++i)
        clock.records["r" + std::to_string(i)] = {"$tA", "r" + std::to_string(i + 1)};
    reports();
    char* passage = GuiDramaticText::joinChainText(&clock, FixedName::fromText("r0"));
    ASSERT_NE(passage, nullptr);
    std::string joined(passage);
    // The joined passage belongs to the caller and is returned to the GUI allocator. It is copied
    // into a string first, because the checks below still read it.
    GuiMemoryAllocator::free(passage);
    EXPECT_EQ(count(joined, "Alpha"), 128);
    EXPECT_EQ(count(reports(), "over 128 text records"), 1);
    EXPECT_EQ(GuiDramaticText::joinChainText(nullptr, FixedName::fromText("r0")), nullptr) << "no field, no passage";
}

TEST_F(GuiAutoTalkLogTest, TheQueueHoldsAHundredAndTwentyEightTexts) {
    GuiDramaticText* d = dramatic(true);
    reports();
    // The keys "$k0" to "$k128" all resolve to the same text but are different ids, so none is
    // dropped as a repeat. The 129th finds the queue full: it is refused with one report and the
    // 128 before it stay.
    for (int i = 0; i < 129; ++i) d->addText(("$k" + std::to_string(i)).c_str());
    EXPECT_EQ(d->queued(), GuiDramaticText::kQueueSize);
    EXPECT_EQ(count(reports(), "ドラマチックテキストのキューが溢れました"), 1);
}

TEST_F(GuiAutoTalkLogTest, CentredPassagesStandInTheMiddleAndGiveWay) {
    clock.records = {{"chA", {"$tA", "chB"}}, {"chB", {"$tB", ""}}, {"chC", {"$tC", ""}}};
    GuiDramaticText* d = dramatic(true);
    d->addText("$chA");
    d->addText("$chC");
    frame();
    ASSERT_NE(d->list()->getFirstChild(), nullptr);
    // The passage is centred on the 720-pixel height with 42 pixels a line: two lines give (720 -
    // 84) / 2 = 318, and the single line of chC gives 339.
    EXPECT_FLOAT_EQ(d->list()->getFirstChild()->position.y, (720.0f - 2 * 42.0f) / 2) << "two lines";
    frame();
    ASSERT_NE(d->list()->getFirstChild(), nullptr);
    EXPECT_EQ(d->list()->getFirstChild(), d->list()->getLastChild()) << "the passage before gave way";
    EXPECT_FLOAT_EQ(d->list()->getFirstChild()->position.y, (720.0f - 42.0f) / 2);
    // Twenty seconds pass with an empty queue. The auto-destroy flag set by dramatic() takes
    // effect on closing, and a centred passage does not close by itself.
    for (int i = 0; i < 200; ++i) frame(100.0f);
    EXPECT_TRUE(isLive(d)) << "a centred passage stays until hidden";
}

// The same over fonts with metrics (cell 18): lines then wrap at 36 columns of the cell.
class GuiDramaticWrapTest : public GuiAutoTalkLogTest {
protected:
    // The font package and its source are put in place before the base SetUp, because that call
    // starts the GUI the fonts are for.
    void SetUp() override {
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt16t", testFontMetrics()},
                                      {"wfnt28t", testFontMetrics()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        GuiAutoTalkLogTest::SetUp();
    }
    // Runs in the opposite order to SetUp, so the GUI is gone before the packages it was started
    // over are cleared.
    void TearDown() override {
        GuiAutoTalkLogTest::TearDown();
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
    }
};

TEST_F(GuiDramaticWrapTest, DramaticLinesWrapAtThirtySixColumnsAndCentredOnesShowAtOnce) {
    clock.records = {{"chL", {"$tL", ""}}};
    for (bool centred : {true, false}) {
        GuiDramaticText* d = dramatic(centred);
        // The two modes are fed differently: the centred one gets a record key that resolves to
        // the long text, the scrolling one gets the text id itself.
        d->addText(centred ? "$chL" : "$tL");
        frame();
        auto* line = d->list()->getFirstChild() ? d->list()->getFirstChild()->asPrimitive() : nullptr;
        GuiPrimitiveText* text = line ? line->asText() : nullptr;
        ASSERT_NE(text, nullptr) << centred;
        ASSERT_NE(text->font(), nullptr);
        EXPECT_EQ(text->columns, 36);
        EXPECT_GT(text->getWrapWidth(), 0);
        EXPECT_LT(text->getWrapWidth(), 1088) << "narrower than the text area";
        for (std::uint32_t i = 0; i < text->lineCount(); ++i)
            EXPECT_LE(text->line(i).width, float(text->getWrapWidth())) << i;
        auto* first = static_cast<GuiAction*>(text->actions.head);
        if (centred) {
            // A 90-character line wraps; the passage stands centred by its laid-out lines.
            ASSERT_GE(text->lineCount(), 2u);
            // Wrapping changes the height to centre, so the position comes from the lines after
            // layout and not from the one source line: two laid-out lines give y 318, three give
            // 297.
            EXPECT_FLOAT_EQ(text->position.y, (720.0f - float(text->lineCount()) * 42.0f) / 2);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->id, 1u) << "the show action leads the definitions";
            EXPECT_FLOAT_EQ(first->endTime, 0.0f) << "it shows the line at once";
            // The centred screen would stay open, so it is closed at once, and a frame is run
            // before the scrolling one is made.
            manager->closeProduct(d->getId(), true);
            frame();
        } else {
            EXPECT_GE(text->lineCount(), 2u) << "a scrolling line wraps as well";
            EXPECT_EQ(first, nullptr) << "a scrolling line reveals itself instead";
            EXPECT_TRUE(text->isRevealRunning());
        }
    }
}

TEST_F(GuiAutoTalkLogTest, ScrollingLinesRiseAndTheScreenClosesAfterTheLast) {
    for (float speed : {1.0f, 2.0f}) {
        GuiDramaticText* d = dramatic(false, speed);
        d->addText("$tA");
        d->addText("$tB");
        ASSERT_EQ(d->queued(), 2u);
        frame();
        ASSERT_NE(d->list()->getFirstChild(), nullptr);
        // A line enters at y 666 and rises 0.021 pixels a millisecond times the speed. One 16 ms
        // frame moves it about 0.34 pixels at speed 1 and 0.67 at speed 2, and the tolerance
        // covers that step.
        EXPECT_NEAR(d->list()->getFirstChild()->position.y, 666.0f, 0.021f * 16 * speed + 0.01f);
        // The second waits for the first's reveal (2000 ms, scaled by the speed).
        float elapsed = 16.0f;
        // The first frame took one text, so a count of 1 means the second is still waiting. The
        // time limit ends the loop if it is never taken.
        while (d->queued() == 1 && elapsed < 10000.0f) {
            frame(16.0f);
            elapsed += 16.0f;
        }
        EXPECT_EQ(d->queued(), 0u);
        // At speed 2 the wait is about 1000 ms of frames, and multiplying by the speed brings it
        // back to 2000. The tolerance scales too, so it stays 40 ms of real time, or two and a
        // half frames.
        EXPECT_NEAR(elapsed * speed, 2000.0f, 40.0f * speed) << speed;
        // Both rise off the top (666 + 42 + 40 pixels at 0.021 a millisecond); then the screen
        // fades out over a second (scaled by the speed) and goes.
        for (int i = 0; i < 1000 && d->list()->getFirstChild(); ++i) frame(100.0f);
        // A line has 748 pixels to climb, about 35600 ms or 357 frames of 100 ms at speed 1, so
        // the limit of 1000 frames leaves ample room.
        ASSERT_EQ(d->list()->getFirstChild(), nullptr);
        // This must be an assertion that stops the test: the next line reads the product, which
        // destroys itself once it has faded out.
        ASSERT_TRUE(isLive(d)) << speed;
        EXPECT_EQ(d->stateByte(), GuiProduct::kClosing) << speed;
        float fading = 0.0f;
        // Asks the manager's list and not the product's own state, since the pointer is dead as
        // soon as the fade ends. The fade takes about 1000 ms at speed 1 and 500 ms at speed 2.
        while (isLive(d) && fading < 5000.0f) {
            frame(16.0f);
            fading += 16.0f;
        }
        EXPECT_FALSE(isLive(d)) << speed;
        EXPECT_NEAR(fading * speed, 1000.0f, 50.0f * speed) << speed;
    }
}

TEST(GuiSubtitleLayoutTest, BoxLinesEnlargementAndPlate) {
    const std::int32_t g = 6;
    struct Case {
        const char* name;
        SubtitleMeasures m;
        std::int32_t boxWidth, x, y;
        float scaleX, plateX, plateY;
    };
    auto measures = [&](std::int32_t language, std::int32_t layout, std::int32_t lines, bool enlarged,
                        std::int32_t labelWidth, std::int32_t speakerWidth) {
        SubtitleMeasures m;
        m.lineSpacing = g;
        m.language = language;
        m.layout = layout;
        m.lines = lines;
        m.enlarged = enlarged;
        m.labelWidth = labelWidth;
        m.speakerWidth = speakerWidth;
        return m;
    };
    const std::int32_t base = 666 - 42 - g;
    const Case cases[] = {
        {"language 1", measures(1, 0, 2, false, 0, 200), 1080, 100, base, 1.0f, 200 - 1255.0f, base - 38.0f},
        {"language 0", measures(0, 0, 2, false, 0, 200), 1044, 118, base, 1.0f, -926.0f, base - 38.0f},
        {"Korean plate", measures(8, 0, 2, false, 0, 200), 1080, 100, base, 1.0f, -926.0f, base - 38.0f},
        {"middle, one line", measures(1, 1, 1, false, 0, 0), 1080, 100, base + ((g + 8) >> 1), 1.0f, -1255.0f,
         base + ((g + 8) >> 1) - 38.0f},
        {"middle, three lines", measures(1, 1, 3, false, 0, 0), 1080, 100, base - (g + 8), 1.0f, -1255.0f,
         base - (g + 8) - 38.0f},
        {"down, one line", measures(1, 2, 1, false, 0, 0), 1080, 100, base + g + 8, 1.0f, -1255.0f, base + g + 8 - 38.0f},
        {"middle, two lines", measures(1, 1, 2, false, 0, 0), 1080, 100, base, 1.0f, -1255.0f, base - 38.0f},
    };
    // Both box sizes are centred on x 640: 100 + 1080 / 2 and 118 + 1044 / 2. The plate follows
    // the speaker's width for language 1 (200 - 1255 = -1055) and stays at -926 for languages 0
    // and 8, though language 8 shares the wide box. Its y is 38 above the text, so it moves with
    // every shift.
    for (const Case& c : cases) {
        const SubtitleLayout l = layoutSubtitle(c.m);
        EXPECT_EQ(l.boxWidth, c.boxWidth) << c.name;
        EXPECT_EQ(l.bottom, 666) << c.name;
        EXPECT_EQ(l.x, c.x) << c.name;
        EXPECT_EQ(l.y, c.y) << c.name;
        EXPECT_FLOAT_EQ(l.scaleX, c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(l.plateX, c.plateX) << c.name;
        EXPECT_FLOAT_EQ(l.plateY, c.plateY) << c.name;
    }
    // Enlarged: a line wider than the box over 4/3 is scaled to the box; a short one by 4/3.
    const SubtitleLayout wide = layoutSubtitle(measures(1, 0, 2, true, 900, 90));
    // The limit is 1080 / (4/3) = 810. A label of 900 is over it and gets 1.2, which fills the box
    // exactly; 600 is under it and gets the full 4/3, becoming 800 wide.
    EXPECT_FLOAT_EQ(wide.scaleX, 1080.0f / 900.0f);
    EXPECT_EQ(wide.y, base - (666 - base) / 3);
    // The growth is split between both sides to keep the centre: 0.2 * 1080 / 2 = 108, so x
    // becomes -8. The box is then 1296 wide and still centred on 640.
    EXPECT_EQ(wide.x, 100 - std::int32_t((1080.0f / 900.0f - 1.0f) * 1080.0f / 2.0f));
    // The plate widens the speaker by the full 4/3 even where the text is held to 1.2: 90 becomes
    // 120, so the plate stands at -1135.
    EXPECT_FLOAT_EQ(wide.plateX, 90.0f * 4.0f / 3.0f - 1255.0f);
    const SubtitleLayout narrow = layoutSubtitle(measures(1, 0, 2, true, 600, 0));
    EXPECT_FLOAT_EQ(narrow.scaleX, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(narrow.scaleY, 4.0f / 3.0f);
}

TEST_F(GuiAutoTalkLogTest, ASubtitleWithoutLinkedTalkIsForcedOn) {
    // An empty string here is a record that links to no talk; an id left out of the map has no
    // record at all and is not forced.
    clock.linked = {{"ev_0101_hl", std::string()}, {"ev_0102_hl", "c001"}};
    const struct {
        const char* id;
        bool forced;
    } cases[] = {
        {"$ev_0101_hl", true},   // its record links to no talk
        {"$ev_0102_hl", false},  // linked
        {"$ev_0103_hl", false},  // no record
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(util::isForcedSubtitle(c.id, &clock), c.forced) << c.id;
    EXPECT_FALSE(util::isForcedSubtitle("$ev_0101_hl", nullptr)) << "no field: not forced";

    // Switched off, a forced subtitle is still drawn and an ordinary one is not.
    const bool saved = GuiCinemaMessage::messagesShown;
    GuiCinemaMessage::messagesShown = false;
    for (const auto& c : cases) {
        auto* message = new GuiCinemaMessage();
        message->build(c.id, 0, 0);  // the manager owns it now
        EXPECT_EQ(message->isDrawn(), c.forced) << c.id;
        manager->destroyProduct(message->getId(), true);
    }
    // The switch is static and would carry into later tests. The checks above are EXPECTs, which
    // do not leave the function, so this line is reached even when one of them fails.
    GuiCinemaMessage::messagesShown = saved;
}

// A row of "r_txt_opt" whose first bit is set draws its subtitle with subtitles switched off,
// whatever its talk record says; a row without the bit, or no row, leaves it to the record.
TEST_F(GuiAutoTalkLogTest, ATextOptionRowForcesItsSubtitleOn) {
    // A datasheet manager that already exists is used and left alone; one made here is destroyed
    // at the end, so the test leaves that state as it found it.
    const bool own = ds::DatasheetManager::instance() == nullptr;
    if (own) ds::DatasheetManager::createInstance();
    // Bit 0 is what counts, not a nonzero value: 1 has it set and forces the subtitle, while 2 is
    // binary 10 and leaves the decision to the talk record.
    scene::test::addDemoSheet("r_txt_opt", "keyed $ev_0104_hl iWord0=1\nkeyed $ev_0105_hl iWord0=2\n");
    clock.linked = {{"ev_0104_hl", "c001"}, {"ev_0105_hl", "c001"}, {"ev_0106_hl", std::string()}};
    const struct {
        const char* id;
        bool forced;
    } cases[] = {
        {"$ev_0104_hl", true},   // bit 0 set, though linked
        {"$ev_0105_hl", false},  // another bit, linked
        {"$ev_0106_hl", true},   // no row: its record links to no talk
    };
    for (const auto& c : cases) EXPECT_EQ(util::isForcedSubtitle(c.id, &clock), c.forced) << c.id;
    // The row answers before the field is consulted, so a null field still gives true here,
    // whereas an id that depends on its talk record is not forced without one.
    EXPECT_TRUE(util::isForcedSubtitle("$ev_0104_hl", nullptr)) << "the row needs no field";
    const bool saved = GuiCinemaMessage::messagesShown;
    GuiCinemaMessage::messagesShown = false;
    auto* message = new GuiCinemaMessage();
    message->build("$ev_0104_hl", 0, 0);
    EXPECT_TRUE(message->isDrawn());
    manager->destroyProduct(message->getId(), true);
    GuiCinemaMessage::messagesShown = saved;
    if (own) ds::DatasheetManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::test
