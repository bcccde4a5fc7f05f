// The title's chapter viewer on a started GUI with a real loader thread, a recording music
// service, recorded menu sounds and the pad: its chapters' names, its tree, its caption's
// text and its cursor's rectangle, the input held
// until the archive job has run, the narration's music, voice and bus, cancel waiting for the
// movie, the closing fade, and a viewer destroyed while its job is queued or running.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiHelpWindow.h>
#include <app/common/gui/product/tips/GuiBriefingWindow.h>
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/driver/SoundService.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../GuiScreenFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using Lines = std::vector<std::string>;
using sound::SoundHandle;
// The limit for the timed waits in the doubles below. A job that does not arrive makes a test fail
// after ten seconds instead of hanging it, and a gate nobody opens lets its thread go.
constexpr auto kBound = std::chrono::seconds(10);

// Keeps just the menu sounds that were started. Music is recorded apart, by the sound service
// double below.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    Lines played;
};

// The smallest voice the music manager can hold: it always claims to be valid and playing, so a
// song ends in these tests only because somebody stops it.
class Proxy final : public sound::driver::ISoundControllerProxy {
public:
    void setPos(const float*) override {}
    void movePos(const float*) override {}
    void getPos(float*) override {}
    void setVolume(float, float) override {}
    void pause(float) override {}
    void resume(float) override {}
    void stop(float) override {}
    void setControlValue(float) override {}
    void setPitch(float, float) override {}
    float getPlayTime() override { return 0.0f; }
    void getBankId(std::uint32_t* out) override { *out = 1; }
    std::int32_t getSoundIndex() override { return 0; }
    bool isPlaying() override { return true; }
    bool isValid() override { return true; }
    std::int32_t getSoundId() override { return 5; }
    void setLayoutFlagA(bool) override {}
    void setLayoutFlagB(bool) override {}
};

// The music calls as lines.
class Music final : public sound::driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName&, const FixedName&) override { return true; }
    void play2d(SoundHandle*, const FixedName&, const FixedName&, float, std::uint8_t) override {}
    // The one play call that is recorded and that fills in a handle; the other play calls leave
    // theirs untouched. A line gives the group and the name, as in "play general/music_handkorri".
    void play2dFrom(SoundHandle* out, const FixedName& group, const FixedName& name, float, float, std::uint8_t) override {
        lines.push_back(std::string("play ") + group.c_str() + "/" + name.c_str());
        auto* proxy = new Proxy();
        // The proxy comes from new and gets its first reference by hand before the handle is built
        // around it. Nothing in this class deletes it.
        proxy->addRef();
        *out = SoundHandle(proxy, name);
    }
    void play3d(SoundHandle*, const FixedName&, const FixedName&, const float*, float, std::uint8_t, float, float) override {}
    void play3dBound(SoundHandle*, const FixedName&, const FixedName&, std::uint32_t, std::uint32_t, const float*, float,
                     std::uint8_t) override {}
    // Stop, pause and resume are written down with the song's name alone, in the same list as the
    // plays, so a test can check their order against each other.
    void stop(const FixedName&, const FixedName& name, float) override { lines.push_back(std::string("stop ") + name.c_str()); }
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float*, float, std::uint8_t) override {
        return false;
    }
    bool stopByKey(const FixedName&, float) override { return false; }
    bool setVolume(const FixedName&, const FixedName&, float, float) override { return true; }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName& name, float) override {
        lines.push_back(std::string("pause ") + name.c_str());
        return true;
    }
    bool resume(const FixedName&, const FixedName& name, float) override {
        lines.push_back(std::string("resume ") + name.c_str());
        return true;
    }
    bool setLevel(const FixedName&, const FixedName&, float) override { return true; }
    bool getStreamProgress(const FixedName&, const FixedName&, std::uint32_t*, std::uint32_t*) override { return false; }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}
    Lines lines;
};

// The archive the job opens: a gate the test opens, the opens and closes counted.
struct Archive {
    // Guards the two flags below. The counters and the returned flag are atomic, because tests
    // read them without the lock while the loader thread may be writing.
    std::mutex mutex;
    std::condition_variable changed;
    // Open from the start, so the job runs straight through unless a test closes the gate before
    // the viewer opens.
    bool gateOpen = true;
    bool entered = false;
    std::atomic<int> opened{0}, closed{0};
    std::atomic<bool> returned{false};
    // Its address serves as the archive handle, and its value tells which zone and part were asked
    // for.
    int token = 0;
    void open() {
        // The flag changes under the lock, so a job that is just about to wait cannot miss the
        // wake-up.
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        // Checks the flag before it waits, so it also returns at once when the job came in
        // earlier. Gives false when the time runs out.
        return changed.wait_for(lock, kBound, [this] { return entered; });
    }
};
Archive* gArchive = nullptr;
loader::AsyncLoaderManager* gLoaders = nullptr;
// What the movie reports to the viewer. Cancel during a narration depends on it, and SetUp clears
// it for every test.
bool gMovieReady = false;

// Holds a loader thread until opened.
class LatchJob : public loader::AsyncLoadJob {
public:
    void run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Announces the start before it blocks. The wait gives up the lock, so waitStarted and
        // open can get in while the thread is held.
        started_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kBound, [this] { return open_; });
    }
    // Once this returns true, the job is running on the loader's thread and no longer sits in the
    // queue, which the queued-job test counts on.
    bool waitStarted() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kBound, [this] { return started_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false, open_ = false;
};

class GuiTitleMovieViewMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // The main menu's resource with the caption plate 740: a frame and its label.
        grw::Resource menu;
        menu.components.push_back(guiNode(1, 740, -1));
        // The third argument hangs the label under plate 740, which itself has no parent (-1).
        grw::Component label = guiNode(5, 7401, 740, 8.0f, 2.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        menu.components.push_back(label);
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", grw::writeResource(menu).bytes}});
        // The packages are filled before the base SetUp, since that is where the GUI starts and
        // takes them in.
        GuiSystemWindowTest::SetUp();
        texts_ = plainTable({{"$nov_cap_00", "Story so far"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("viewer"), texts_.data(), texts_.size()), 0);
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        ThreadUtil::initialize();
        main::initScriptTaskIds(0);
        // Both heaps live in buffers of the fixture, so TearDown has to unset them before the
        // fixture goes.
        setDebugHeap(LockedHeap::create(debugBuffer_, sizeof debugBuffer_, 1, false));
        setSoundHeap(LockedHeap::create(soundBuffer_, sizeof soundBuffer_, 2, false));
        bgm_ = new sound::BgmManager();
        bgm_->setSoundService(&music);
        // From here on the instance slot owns the music manager; bgm_ is just a way to reach it.
        sound::BgmManager::setInstance(bgm_);
        loaders_ = new loader::AsyncLoaderManager();
        gLoaders = loaders_;
        gArchive = &archive;
        gMovieReady = false;
        GuiTitleMovieViewMenu::Services s;
        // Runs on the loader's thread. It reports its arrival first and then waits at the gate, so
        // a test can be sure the job is inside before it acts.
        s.openArchive = [](std::int32_t zone, std::int32_t part, bool) -> void* {
            std::unique_lock<std::mutex> lock(gArchive->mutex);
            gArchive->entered = true;
            gArchive->changed.notify_all();
            gArchive->changed.wait_for(lock, kBound, [] { return gArchive->gateOpen; });
            ++gArchive->opened;
            // Puts both numbers in one value: zone 240 and part 0 give 2400.
            gArchive->token = zone * 10 + part;
            // Set last, so a test that finds it true knows the job has got through the gate.
            gArchive->returned = true;
            return &gArchive->token;
        };
        s.closeArchive = [](void* archive) {
            // A close counts only for the handle given out above; null or another pointer leaves
            // the count alone.
            if (archive == &gArchive->token) ++gArchive->closed;
        };
        // The tests use the same loader 0, so they can block its thread or look at its queue.
        s.loader = []() { return gLoaders->loader(0); };
        s.isMovieReady = []() { return gMovieReady; };
        GuiTitleMovieViewMenu::setServices(s);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm_ = io::confirmButtonMask;
        savedCancel_ = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        setGuiSoundPort(nullptr);
        io::confirmButtonMask = savedConfirm_;
        io::cancelButtonMask = savedCancel_;
        main::testing::resetRegionSettings();
        api::unloadTextResource(FixedName::fromText("viewer"));
        GuiSystemWindowTest::TearDown();  // the viewer goes with the manager, before the loader
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        // The loader has to outlive the viewer, whose destructor takes its job back from the queue
        // or waits for it to end.
        delete loaders_;
        main::testing::resetScriptTaskIds();
        GuiTitleMovieViewMenu::setServices({});
        sound::BgmManager::setInstance(nullptr);  // deletes it
        sound::BusManager::setInstance(nullptr);  // its proxy came from this test's heap
        destroyGameHeapService(nullptr);
        setDebugHeap(nullptr);
        // The heaps are unset last, after the music and bus managers that may still hold memory
        // from them.
        setSoundHeap(nullptr);
    }
    // Creates the viewer through the manager and runs one frame, after which it can be found by
    // its id. It is not opened here.
    GuiTitleMovieViewMenu* make() {
        const std::int32_t id = manager->createMovieViewMenu();
        frame();
        return dynamic_cast<GuiTitleMovieViewMenu*>(manager->findProduct(id, true));
    }
    void press(std::uint32_t buttons) {
        // Held for one input pass only; the frame that follows runs with the pad released.
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Opened and frames run until the job has run and the screen is active.
    GuiTitleMovieViewMenu* ready() {
        GuiTitleMovieViewMenu* v = make();
        if (!v) return nullptr;
        v->open(false, true);
        // The archive job runs on another thread, so real time has to pass as well as frames: each
        // round sleeps a millisecond, up to 2000 rounds. A viewer that is not ready by then is
        // still returned, and tests that need it ready check that themselves.
        for (int i = 0; i < 2000 && !(v->takesInput() && v->isActive()); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Opening leaves sounds and music calls behind; they are dropped so that the tests compare
        // only what they cause.
        sounds.played.clear();
        music.lines.clear();
        return v;
    }

    alignas(16) unsigned char soundBuffer_[64 * 1024];
    alignas(16) unsigned char debugBuffer_[64 * 1024];
    sound::BgmManager* bgm_ = nullptr;
    loader::AsyncLoaderManager* loaders_ = nullptr;
    std::uint32_t savedConfirm_ = 0, savedCancel_ = 0;
    std::vector<std::uint8_t> texts_;
    io::PadState pad;
    io::Hid hub;
    Sounds sounds;
    Music music;
    Archive archive;
};

// Needs no fixture, since the names are worked out by static functions without a GUI.
TEST(GuiTitleMovieViewChapters, EachChapterNamesItsVoiceDigestAndMusic) {
    struct Case {
        std::int32_t chapter;
        const char *voice, *digest, *music;
    };
    // The voice number is the chapter plus 62, so 13 gives 00075. The digest is ten times the
    // chapter, so 13 gives 130, but chapter 0 has 005. Chapters outside 0 to 13 give empty
    // strings.
    const Case cases[] = {
        {0, "01comn00062hca0", "hm_dgst_005", "music_84qorl_f"},
        {1, "01comn00063hca0", "hm_dgst_010", "music_vireo_e3"},
        {2, "01comn00064hca0", "hm_dgst_020", "music_handkorrim"},
        {13, "01comn00075hca0", "hm_dgst_130", "music_105titarr"},
        {14, "", "", ""},
        {-1, "", "", ""},
    };
    for (const Case& c : cases) {
        // Sixteen bytes hold the longest name exactly: "01comn00062hca0" has 15 characters and its
        // terminator.
        char voice[16], digest[16];
        GuiTitleMovieViewMenu::voiceName(c.chapter, voice);
        GuiTitleMovieViewMenu::digestName(c.chapter, digest);
        EXPECT_STREQ(voice, c.voice) << c.chapter;
        EXPECT_STREQ(digest, c.digest) << c.chapter;
        EXPECT_STREQ(GuiTitleMovieViewMenu::chapterMusic(c.chapter), c.music) << c.chapter;
    }
}

TEST_F(GuiTitleMovieViewMenuTest, BuiltClosedWithFourteenRowsAndAHiddenBodyWindow) {
    GuiTitleMovieViewMenu* v = make();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->getName().c_str(), "#TitleMovieView");
    EXPECT_EQ(manager->findProductByName("#TitleMovieView", true), v);
    EXPECT_TRUE(manager->hasMadeTitleViewer());
    // Built closed, unlike the content list: the viewer stays shut until open is called.
    EXPECT_EQ(v->stateByte(), GuiProduct::kClosed) << "built closed";
    for (std::int32_t i = 0; i < GuiTitleMovieViewMenu::kChapterCount; ++i) {
        GuiActionObject* row = v->row(i);
        ASSERT_NE(row, nullptr) << i;
        // The rows are 29 pixels apart from 116 on, so the last one, row 13, stands at 493.
        EXPECT_FLOAT_EQ(row->position.y, 116.0f + 29.0f * float(i)) << i;
        auto* label = dynamic_cast<GuiTextLabel*>(row->getLastChild());
        ASSERT_NE(label, nullptr) << i;
        char id[16];
        std::snprintf(id, sizeof id, "$nov_menu_%02d", i);
        EXPECT_STREQ(label->value().source(), id);
        EXPECT_FLOAT_EQ(label->position.x, 116.0f);
    }
    // One past the last chapter gives null instead of reading beyond the rows.
    EXPECT_EQ(v->row(14), nullptr);
    ASSERT_NE(v->bodyWindow(), nullptr);
    EXPECT_EQ(v->bodyWindow()->width(), 460);
    EXPECT_EQ(v->bodyWindow()->height(), 272);
    EXPECT_FLOAT_EQ(v->bodyWindow()->position.x, 712.0f);
    EXPECT_FLOAT_EQ(v->bodyWindow()->position.y, 140.0f);
    EXPECT_FALSE(v->bodyWindow()->visible());
}

TEST_F(GuiTitleMovieViewMenuTest, InputWaitsForTheArchiveJobThenTheCursorWraps) {
    // Closed before the viewer exists, so its job is certain to stop at the gate whenever the
    // loader picks it up.
    archive.gateOpen = false;
    GuiTitleMovieViewMenu* v = make();
    ASSERT_NE(v, nullptr);
    v->open(false, true);
    for (int i = 0; i < 30; ++i) frame();
    // Waits until the loader's thread is really inside the archive call, so the press below surely
    // falls within the job.
    ASSERT_TRUE(archive.waitEntered());
    ASSERT_TRUE(v->isActive());
    press(io::pad::kLeftButtonUp);
    EXPECT_EQ(v->chapter(), 0) << "the archive is not open yet";
    // The screen is active by now, so it is the unfinished load, not the opening, that keeps the
    // input out.
    EXPECT_EQ(v->loadStep(), GuiTitleMovieViewMenu::kLoadWaiting);
    archive.open();
    for (int i = 0; i < 2000 && !v->takesInput(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(v->takesInput());
    EXPECT_EQ(archive.opened.load(), 1);
    EXPECT_EQ(archive.token, 2400) << "zone 240, part 0";
    sounds.played.clear();
    press(io::pad::kLeftButtonUp);
    // Up from chapter 0 wraps to the last one, 13, and the following down wraps back to 0.
    EXPECT_EQ(v->chapter(), 13);
    press(io::pad::kLeftButtonDown);
    EXPECT_EQ(v->chapter(), 0);
    EXPECT_EQ(sounds.played, (Lines{"menu_cusor2", "menu_cusor2"}));
    manager->destroyProduct(v->getId(), true);
    EXPECT_EQ(archive.closed.load(), 1) << "the job releases its archive with the viewer";
}

TEST_F(GuiTitleMovieViewMenuTest, DecideNarratesTheChapterAndCancelWaitsForTheMovie) {
    GuiTitleMovieViewMenu* v = ready();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->takesInput());
    // A song has to be playing first, so that the narration has something to pause and cancel
    // something to resume. Its own line is cleared right after.
    bgm_->play(FixedName::fromText("music_madfade"), 0.0f, 0.0f, 0);
    music.lines.clear();
    press(io::pad::kLeftButtonDown);
    press(io::pad::kLeftButtonDown);
    ASSERT_EQ(v->chapter(), 2);
    sounds.played.clear();
    reports();
    press(0x20);
    EXPECT_TRUE(v->playing());
    EXPECT_EQ(sounds.played, (Lines{"menu_kettei2"}));
    // Sound names keep 15 characters.
    EXPECT_EQ(music.lines, (Lines{"pause music_madfade", "play general/music_handkorri"}));
    // The music bus is turned down to 0.8 for this chapter; chapter 1 has its own level of 0.75.
    // Cancel brings it back to 1.
    EXPECT_FLOAT_EQ(sound::getBusLayerVolume(1, 3), 0.8f);
    // The frame's grandparent carries the hidden flag, so the whole list vanishes with it and not
    // just the frame.
    EXPECT_TRUE(v->listFrame()->getParent()->getParent()->flags & kObjectHidden) << "the list is hidden";
    const std::string log = reports();
    EXPECT_EQ(count(log, "[GuiTitleMovieViewMenu] VOICESTEP_LOAD_REQ 01comn00064hca0"), 1) << log;
    // The voice bank's request runs on the loader; then the text shows.
    for (int i = 0; i < 2000 && v->voiceStep() != GuiTitleMovieViewMenu::kVoicePlaying; ++i) {
        // The voice is loaded on the loader's thread, hence frames and short sleeps until the step
        // is reached.
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(v->voiceStep(), GuiTitleMovieViewMenu::kVoicePlaying);
    EXPECT_TRUE(v->bodyWindow()->visible());
    EXPECT_STREQ(v->bodyWindow()->text(), "$nov_body_02");

    // Within the second after decide the pad is not read.
    EXPECT_FALSE(v->takesInput());
    // One long frame uses up the whole second at once, and the pad is read again.
    frame(1.0f);
    ASSERT_TRUE(v->takesInput());
    sounds.played.clear();
    press(0x20);
    // Decide is ignored during the narration, or it would start the same chapter a second time.
    EXPECT_TRUE(sounds.played.empty()) << "decide while narrating";
    press(0x80);
    // The cancel is dropped without a sound and not kept for later: after the movie reports ready,
    // the viewer is still narrating until a new press comes.
    EXPECT_TRUE(v->playing()) << "the movie has not reported ready";
    EXPECT_TRUE(sounds.played.empty());

    gMovieReady = true;
    frame();
    EXPECT_TRUE(v->narrationUnderWay());
    music.lines.clear();
    reports();
    press(0x80);
    EXPECT_FALSE(v->playing());
    EXPECT_EQ(sounds.played, (Lines{"menu_cancel2"}));
    // The narration's song is stopped before the paused one resumes, so the two do not sound
    // together.
    EXPECT_EQ(music.lines, (Lines{"stop music_handkorri", "resume music_madfade"}));
    EXPECT_FLOAT_EQ(sound::getBusLayerVolume(1, 3), 1.0f);
    EXPECT_FALSE(v->bodyWindow()->visible());
    EXPECT_FALSE(v->listFrame()->getParent()->getParent()->flags & kObjectHidden);
    EXPECT_EQ(count(reports(), "[GuiTitleMovieViewMenu] VOICESTEP_UNLOAD_REQ 01comn00064hca0"), 1);
    EXPECT_EQ(v->voiceStep(), GuiTitleMovieViewMenu::kVoiceIdle);
    // The voice's name is emptied together with the step, so nothing still refers to the bank that
    // was given back.
    EXPECT_STREQ(v->currentVoice(), "");
}

// The caption over the list shows its text, not its id: a plain label shows what it is given.
TEST_F(GuiTitleMovieViewMenuTest, TheCaptionShowsItsTextNotItsId) {
    GuiTitleMovieViewMenu* v = make();
    ASSERT_NE(v, nullptr);
    GuiActionObject* caption = v->getRoot() ? v->getRoot()->getFirstChild() : nullptr;
    ASSERT_NE(caption, nullptr) << "the caption plate of the main menu's resource";
    // The label is the plate's last child. Each step of the search passes null on, so a missing
    // part ends at the ASSERT below instead of crashing.
    GuiComponent* last = caption->getLastChild() ? caption->getLastChild()->asComponent() : nullptr;
    GuiLabel* label = last ? last->asLabel() : nullptr;
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->textId, nullptr);
    EXPECT_STREQ(label->textId, "Story so far");
}

// The finger cursor's rectangle: the chosen row's label, offset into the row; none (no size,
// which hides the cursor) while a chapter is narrated.
TEST_F(GuiTitleMovieViewMenuTest, TheCursorRectangleStandsOnTheChosenRowUntilTheNarration) {
    GuiTitleMovieViewMenu* v = ready();
    ASSERT_NE(v, nullptr);
    // The press at the end of each pass moves to the next chapter, and the ASSERT at the top of
    // the next pass checks that it arrived.
    for (const std::int32_t chapter : {0, 1, 2}) {
        ASSERT_EQ(v->chapter(), chapter);
        GuiProduct::Vector rect;
        v->getCursorRect(&rect);
        EXPECT_FLOAT_EQ(rect.x, 90.0f) << chapter;
        // The rectangle lies 12 below the row's top: for chapter 2 that is 116 + 58 + 12 = 186.
        EXPECT_FLOAT_EQ(rect.y, 116.0f + 29.0f * float(chapter) + 12.0f) << chapter;
        EXPECT_GT(rect.z, 0.0f) << chapter;
        EXPECT_GT(rect.w, 0.0f) << "a rectangle of no size shows no cursor";
        press(io::pad::kLeftButtonDown);
    }
    // The loop has moved the cursor on to chapter 3 by now, so that is the chapter narrated here.
    press(0x20);
    ASSERT_TRUE(v->playing());
    GuiProduct::Vector rect;
    v->getCursorRect(&rect);
    EXPECT_EQ(rect.w, 0.0f) << "no cursor over the narration";
}

TEST_F(GuiTitleMovieViewMenuTest, ChapterOneLowersTheMusicBusToThreeQuarters) {
    GuiTitleMovieViewMenu* v = ready();
    ASSERT_NE(v, nullptr);
    // One step down from the first row selects chapter 1, the one that differs from the 0.8
    // checked for chapter 2.
    press(io::pad::kLeftButtonDown);
    press(0x20);
    EXPECT_FLOAT_EQ(sound::getBusLayerVolume(1, 3), 0.75f);
}

TEST_F(GuiTitleMovieViewMenuTest, CancelOnTheListFadesOutAndCloses) {
    GuiTitleMovieViewMenu* v = ready();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->helpWindow(), nullptr);
    press(0x80);
    EXPECT_EQ(sounds.played, (Lines{"menu_cancel2"}));
    // The help window goes at once with the cancel, before the fade has ended.
    EXPECT_EQ(v->helpWindow(), nullptr);
    // The fade takes several frames. The loop ends as soon as the viewer is closed and gives up
    // after 120.
    for (int i = 0; i < 120 && v->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(v->stateByte(), GuiProduct::kClosed);
    // -1 in a slot means that no effect is held, so the closing has let go of every one.
    for (std::int32_t slot = 0; slot < GuiTitleMovieViewMenu::kFxCount; ++slot) EXPECT_EQ(v->effect(slot), -1);
}

TEST_F(GuiTitleMovieViewMenuTest, ADestroyedViewerTakesBackItsQueuedJob) {
    LatchJob blocker;
    // Keeps the loader's thread busy, so the viewer's job has to stay in the queue behind it.
    gLoaders->loader(0)->requestJob(&blocker);
    ASSERT_TRUE(blocker.waitStarted());
    GuiTitleMovieViewMenu* v = make();
    ASSERT_NE(v, nullptr);
    v->open(false, true);
    frame();
    EXPECT_EQ(v->loadStep(), GuiTitleMovieViewMenu::kLoadWaiting);
    // The blocker has already left the queue for the thread, so the one entry is the viewer's job.
    EXPECT_EQ(gLoaders->loader(0)->queuedCount(), 1);
    manager->destroyProduct(v->getId(), true);
    EXPECT_EQ(gLoaders->loader(0)->queuedCount(), 0) << "the job left the queue with its viewer";
    blocker.open();
    // The blocker lives on this function's stack, so the loader must be done with it before the
    // test returns. By then a job left in the queue would also have run and been counted below.
    gLoaders->loader(0)->waitIdle(0);
    EXPECT_EQ(archive.opened.load(), 0);
}

TEST_F(GuiTitleMovieViewMenuTest, ADestroyedViewerWaitsForItsRunningJob) {
    archive.gateOpen = false;
    GuiTitleMovieViewMenu* v = make();
    ASSERT_NE(v, nullptr);
    v->open(false, true);
    frame();
    ASSERT_TRUE(archive.waitEntered());
    // Opens the gate from a second thread after 50 ms, because the destroy call below blocks this
    // one until the job is through.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        archive.open();
    });
    manager->destroyProduct(v->getId(), true);
    // Read straight after the destroy call: true means that the destructor waited for the job,
    // which would otherwise have gone on with a viewer that no longer exists.
    EXPECT_TRUE(archive.returned.load()) << "the destructor returned while the job ran";
    // The job finished opening the archive, so the viewer's end has to close it, and exactly once.
    EXPECT_EQ(archive.closed.load(), 1);
    // A thread has to be joined before its object is destroyed, or the program is terminated.
    opener.join();
}

}  // namespace
}  // namespace vireo::gui::test
