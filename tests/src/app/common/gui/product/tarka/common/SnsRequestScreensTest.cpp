// The social-network request screens over a started GUI with the system windows, a text
// table, the database's configuration and menu records and the client's transport seam: the
// workers are real threads, every wait is bounded at two seconds. What each screen shows for
// each result, the cancel and drop paths, the posting sequence as a recording transport sees
// it, the read screens, the received posts and where the database is written.
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/SnsClientTesting.h>
#include <app/common/sns/SocialTransport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using namespace std::chrono_literals;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using tarka::common::SnsChannel;
using tarka::common::SnsCheckNickname;
using tarka::common::SnsLike;
using tarka::common::SnsLogin;
using tarka::common::SnsPost;
using tarka::common::SnsReadPost;
using tarka::common::SnsReadProf;
using tarka::common::SnsReport;
using tarka::common::SnsRequestScreen;
using tarka::common::SnsScreenKind;
using tarka::common::SnsTwitter;

// SetUp installs these two bits as the confirm and cancel masks, so press() sends exactly the
// buttons the windows look for, whatever masks were set before.
constexpr std::uint32_t kDecide = 0x80, kCancel = 0x20;

// What the service answers and what it was sent. The worker writes, the test reads after the
// screen has seen done (or under the lock).
struct Script {
    // Answers are filled in before a screen opens, while no worker runs. Once one runs, the
    // records, and released, are touched under this lock.
    std::mutex lock;
    // Wakes a worker held inside connect or checkText. The tests poll inConnect instead of waiting
    // here, because they have to keep drawing frames meanwhile.
    std::condition_variable changed;
    // Answers.
    std::int32_t connectResult = 0;
    bool blockConnect = false;     // connect waits for a cancel (then answers 7)
    bool blockCheckText = false;   // checkText waits for release
    // Ends the checkText wait. A cancel does not set it, so a cancelled check can still be made to
    // succeed.
    bool released = false;
    std::vector<std::string> refused;  // texts checkText answers status 0 for
    // Returned after the post has been recorded and given its id, so even a failing answer leaves
    // an entry in posts.
    std::int32_t postResult = 0;
    // Answered for every chunk of an upload. The posting tests expect it back as the posted
    // image_id, here "77".
    std::int64_t chunkImageId = 77;
    // Reported in full even when it exceeds the caller's capacity, which is how a service claiming
    // too many entries is played.
    std::int32_t userStatusCount = 0;
    // The read test finds the first value again as the like count and the second as the post
    // count.
    std::uint32_t statusValues[2] = {0, 0};
    // An id of -1 stands for an account that is not linked, which makes the screen go on to show
    // twitterCode.
    std::int64_t twitterId = 5;
    std::string twitterCode = "ABC";
    std::int32_t likeCount = 3;
    std::vector<std::pair<std::string, std::string>> readReply;
    std::int32_t downloadBytes = -1;  // the picture's length (byte i = i % 253); -1: the base answer
    // Records.
    std::int32_t connects = 0, cancels = 0, begins = 0, scores = 0;
    // Set by a blocked checkText as well as by connect: it says that the worker is inside a held
    // call. Nothing sets it back, so it serves one wait per test.
    bool inConnect = false;
    std::vector<std::int32_t> chunkIndexes;
    // sent collects score, profile and statistics lists together in call order, so its indexes
    // depend on whether a score went out: with one, sent[0] is the score and sent[1] the profile.
    std::vector<std::vector<std::pair<std::string, std::string>>> posts, sent;
    std::vector<std::string> checked, reports;
    std::vector<std::int32_t> statusCalls;
};
// The transport factory is a plain function without a context argument, so the current test's
// script has to be reachable from here. It must stay set while any worker or screen can still call
// a transport.
Script* gScript = nullptr;

// Copies the list into strings, because the records are read after the call that passed the list
// has returned. Values are copied by their length, so a zero byte inside one would survive.
std::vector<std::pair<std::string, std::string>> entries(const sns::SnsParamList& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const sns::SnsParam* p = list.first(); p; p = p->next())
        out.emplace_back(std::string(p->name()), std::string(p->value(), p->valueLength()));
    return out;
}

// Returns the first match, or null when the name is missing. The pointer leads into the given
// list: with a temporary such as sentPost() it is good until the end of that full expression and
// must not be stored.
const std::string* find(const std::vector<std::pair<std::string, std::string>>& list, const std::string& name) {
    for (const auto& [n, v] : list)
        if (n == name) return &v;
    return nullptr;
}

// Holds no state of its own. Several transports made during one test therefore add to the same
// records, which is what lets a test count connects over two requests.
class ScriptTransport final : public sns::SocialTransport {
public:
    std::int32_t connect() override {
        std::unique_lock<std::mutex> hold(gScript->lock);
        ++gScript->connects;
        if (!gScript->blockConnect) return gScript->connectResult;
        gScript->inConnect = true;
        gScript->changed.notify_all();
        // Waiting gives up the lock, so cancel() can enter from the GUI thread. The predicate
        // looks at the counter, so a cancel that came before the wait is not lost. After two
        // seconds the call gives up and answers 7 all the same.
        gScript->changed.wait_for(hold, 2s, [] { return gScript->cancels > 0; });
        return 7;
    }
    std::int32_t checkLogin() override { return 0; }
    std::int32_t checkText(const char* text, std::int32_t* status) override {
        std::unique_lock<std::mutex> hold(gScript->lock);
        // Recorded before the wait and before the verdict, so blocked and refused texts also
        // appear in checked, in the order the screen asked.
        gScript->checked.push_back(text);
        if (gScript->blockCheckText) {
            gScript->inConnect = true;
            gScript->changed.notify_all();
            // The predicate ignores cancels on purpose of the drop tests: cancel() notifies too,
            // but the worker goes back to waiting until released is set, then answers normally.
            gScript->changed.wait_for(hold, 2s, [] { return gScript->released; });
        }
        *status = 1;
        // A refusal is status 0 with a call result of 0. The call itself succeeded, and it is the
        // screen that turns the status into result 6.
        for (const std::string& r : gScript->refused)
            if (r == text) *status = 0;
        return 0;
    }
    std::int32_t post(const sns::SnsParamList& params, std::int64_t* postId) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        gScript->posts.push_back(entries(params));
        *postId = 4242;
        return gScript->postResult;
    }
    // Shares sent with sendParams but counts in scores as well, so a test can tell a score from
    // the other lists.
    std::int32_t postScore(const sns::SnsParamList& params, std::int64_t* scoreId) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        ++gScript->scores;
        gScript->sent.push_back(entries(params));
        *scoreId = 1;
        return 0;
    }
    std::int32_t sendParams(const sns::SnsParamList& params) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        gScript->sent.push_back(entries(params));
        return 0;
    }
    std::int32_t linkTwitter(sns::SnsParamList* out) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        out->addInt64("twitter_id", gScript->twitterId);
        out->addString("screen_name", "mia");
        return 0;
    }
    std::int32_t getTwitterCode(char* buffer, std::int32_t capacity) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        // Cuts a code that does not fit and still ends it with a zero byte.
        std::snprintf(buffer, std::size_t(capacity), "%s", gScript->twitterCode.c_str());
        return 0;
    }
    std::int32_t beginImageUpload(std::int32_t, std::int32_t) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        ++gScript->begins;
        return 0;
    }
    std::int32_t uploadImageChunk(std::int32_t index, const void*, std::int32_t, std::int64_t* imageId) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        gScript->chunkIndexes.push_back(index);
        *imageId = gScript->chunkImageId;
        return 0;
    }
    std::int32_t getUserStatus(const std::int32_t*, std::int32_t count, sns::SocialPostRecord* out, std::int32_t capacity,
                               std::int32_t* received, sns::SocialReply* status) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        gScript->statusCalls.push_back(count);
        // Writes no more than the caller has room for, then reports the full count. With a count
        // of 40 and room for 16, the ids 100 to 115 are written and received says 40, so the
        // reader has to limit the count itself.
        for (std::int32_t i = 0; i < std::min(capacity, gScript->userStatusCount); ++i) {
            out[i] = sns::SocialPostRecord{};
            out[i].postId = 100 + i;
            std::snprintf(out[i].name, sizeof out[i].name, "poster%d", i);
            out[i].value = 1;
            out[i].kind = 1;
        }
        *received = gScript->userStatusCount;
        status->values[0] = gScript->statusValues[0];
        status->values[1] = gScript->statusValues[1];
        return 0;
    }
    std::int32_t like(std::int64_t, std::int32_t* out) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        *out = gScript->likeCount;
        return 0;
    }
    std::int32_t report(std::int64_t, const char* text) override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        gScript->reports.push_back(text);
        return 0;
    }
    std::int32_t downloadImage(std::int64_t id, std::int32_t offset, void* buffer, std::int32_t capacity,
                               std::int32_t* received, std::int32_t* spare, std::int32_t* finished) override {
        std::int32_t bytes = 0;
        {
            // The lock covers just the read of the length. It is free again before the base class
            // is called or the bytes are filled in.
            std::lock_guard<std::mutex> hold(gScript->lock);
            bytes = gScript->downloadBytes;
        }
        if (bytes < 0) return SocialTransport::downloadImage(id, offset, buffer, capacity, received, spare, finished);
        // The outer max keeps an offset past the end from giving a negative count. For a length of
        // 1000, offset 0 with enough room gives 1000 bytes and finished 1, and offset 1200 would
        // give 0 bytes and finished 1.
        const std::int32_t n = std::max(0, std::min(capacity, bytes - offset));
        // The pattern follows the position in the whole picture, not in the block, so a block
        // stored at a wrong offset shows up as wrong bytes.
        for (std::int32_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = std::uint8_t((offset + i) % 253);
        *received = n;
        *spare = 0;
        *finished = offset + n >= bytes ? 1 : 0;
        return 0;
    }
    std::int32_t readPost(std::int64_t, sns::SnsParamList* out) override { return reply(out); }
    std::int32_t readProfile(const char*, sns::SnsParamList* out) override { return reply(out); }
    // Runs on the GUI thread while the worker may be waiting in connect. Counting under the lock
    // before notifying makes the waiting predicate true by the time it is checked.
    void cancel() override {
        std::lock_guard<std::mutex> hold(gScript->lock);
        ++gScript->cancels;
        gScript->changed.notify_all();
    }

private:
    // Serves both reads, so a channel that reads a post and then a profile gets whatever readReply
    // holds for each of them.
    std::int32_t reply(sns::SnsParamList* out) {
        std::lock_guard<std::mutex> hold(gScript->lock);
        for (const auto& [n, v] : gScript->readReply) out->addString(n.c_str(), v.c_str());
        return 0;
    }
};

// Makes a new transport for each call and keeps no pointer to it, so ownership goes to the caller.
sns::SocialTransport* scriptTransport(std::int32_t) {
    return new ScriptTransport();
}

// A picture of blocks of 51,200 bytes, stopped after stopAfter of them (-1: never).
class BlockReader final : public sns::PhotoPictureReader {
public:
    BlockReader(std::int32_t blocks, std::int32_t stopAfter) : blocks_(blocks), stopAfter_(stopAfter) {}
    const std::uint8_t* nextBlock(std::int32_t* size) override {
        // Checked before a block is given out: with stopAfter 10 the blocks 0 to 9 are delivered
        // and the eleventh call gives null. With 0 there is not even a first block.
        if (stopAfter_ >= 0 && current_ >= stopAfter_) return nullptr;
        *size = 51200;
        return data_.data();
    }
    // Becomes false on leaving the last block, so 72 blocks mean 71 true answers and then a false
    // one.
    bool advance() override { return ++current_ < blocks_; }
    // Moves the stop to the current position, so the next nextBlock() gives null however many
    // blocks are left.
    void abort() override { stopAfter_ = current_; }

private:
    std::int32_t blocks_, stopAfter_, current_ = 0;
    // One buffer serves every block. 72 blocks of 51,200 bytes make 3,686,400, which is 1280 * 720
    // * 4, a whole picture of the size the upload announces.
    std::vector<std::uint8_t> data_ = std::vector<std::uint8_t>(51200, 0x5A);
};
// Read when the capture source makes a reader and when the switches are asked for, so a test may
// change both after SetUp as long as it does so before opening the screen.
std::int32_t gStopAfter = -1;
bool gSwitchesOn = true;

// The wordings all differ, so a shown message identifies the id it came from, as with
// "Unavailable" and "Unavailable2". The bytes F4 40 mark the place where a screen puts the
// poster's name or the code.
std::vector<std::pair<std::string, std::string>> texts(bool withTwitterCode = true) {
    std::vector<std::pair<std::string, std::string>> t = {
        {"$f_sns_20", "Wait"},        {"$f_sns_52", "No service"}, {"$f_sns_ps_05", "Lost"},
        {"$f_sns_15", "Liked \xF4\x40"}, {"$f_sns_21", "Unavailable"}, {"$f_sns_27", "Sending"},
        {"$f_sns_28", "Unavailable2"}, {"$f_sns_29", "Reported"},   {"$f_sns_46", "Refused post"},
        {"$f_sns_47", "Checking"},    {"$f_sns_48", "Refused name"}, {"$f_sns_54", "Facebook failed"},
        {"$f_sns_55", "Twitter failed"}, {"$f_sns_56", "Both failed"}, {"$sns_s013_a", "Posting"},
        {"$sns_s014_a", "Posted"},    {"$sns_s015_a", "No posting"}, {"$sys_ss_key_02", "Cancel"},
    };
    // Left out to see what the screen shows when its text cannot be found: it then builds a fixed
    // English line around the code.
    if (withTwitterCode) t.push_back({"$f_sns_22", "Code \xF4\x40"});
    return t;
}

// The shared ground for all screen tests. Much of what it touches is global, such as the database,
// last error, main state, masks and transport factory, so SetUp puts each into a known state and
// TearDown undoes it for the tests that follow.
class SnsRequestScreensTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        loadTexts(texts());
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        db::DatabaseConfig::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        // Slots and both counts start empty, so any value a test finds later came from its own
        // request.
        db::snsPostSlots().emptyAll();
        db::setSnsLikeCount(0);
        db::setSnsPostCount(0);
        sns::testing::setLastError(0);
        sns::testing::setStartPending(false);
        sns::testing::setResultFlags(0);
        // Any state but the title will do for most tests: at the title a login ends at once
        // without calling the client.
        main::testing::setCurrentMainState(main::STATE_ZONE);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The masks are globals of the input code, so their old values are kept for TearDown.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = kDecide;
        io::cancelButtonMask = kCancel;
        gStopAfter = -1;
        gSwitchesOn = true;
        tarka::common::SnsPictureSources sources;
        // 72 blocks are one full picture. The lambda reads gStopAfter when it runs, so a test can
        // still shorten the picture after SetUp.
        sources.fromScreenCapture = []() -> sns::PhotoPictureReader* { return new BlockReader(72, gStopAfter); };
        sources.screenEnvSwitchesOn = [] { return gSwitchesOn; };
        tarka::common::setSnsPictureSources(sources);
    }
    void TearDown() override {
        // Screens go first. Destroying one whose request is running cancels its call, which uses
        // the transport and through it gScript, so both must still be there. Ids a test has
        // already destroyed are not found and are skipped.
        for (std::int32_t id : made)
            if (manager->findProduct(id, true)) manager->destroyProduct(id, true);
        frame();
        tarka::common::setSnsPictureSources({});
        // Follows the destruction of the screens, when no worker is left that could look at the
        // script.
        sns::setTransportFactory(nullptr);
        gScript = nullptr;
        sns::testing::setStartPending(false);
        sns::testing::setLastError(0);
        sns::testing::setResultFlags(0);
        main::testing::setCurrentMainState(main::STATE_NA);
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        db::DatabaseConfig::destroyInstance();
        GuiSystemWindowTest::TearDown();
        // After the screens: a later test making its own menu would get this test's bits.
        db::DatabaseMenu::destroyInstance();
        api::resetTextTable();
        main::testing::resetRegionSettings();
    }
    // The old table is dropped before table_ is overwritten, and the new bytes stay in the
    // fixture, so the order holds even if the loader keeps pointers into them. The assertion
    // leaves just this helper; the calling test runs on.
    void loadTexts(const std::vector<std::pair<std::string, std::string>>& t) {
        api::resetTextTable();
        table_ = plainTable(t);
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), table_.data(), table_.size()), 0);
    }
    // May be called again within a test, as the loops do. It does not reset the script, so records
    // and answers carry over from round to round.
    void useScript() {
        gScript = &script;
        sns::setTransportFactory(&scriptTransport);
    }
    template <class T>
    T* track(T* screen) {
        // Keeps the id and not the pointer, so a test is free to destroy the screen itself before
        // TearDown looks for it.
        made.push_back(screen->getId());
        return screen;
    }
    void press(std::uint32_t pressed) {
        // The buttons are down for a single handleInput() and cleared before the frame, so one
        // call is one press and cannot also reach the window that opens next.
        pad.pressed = pad.repeated = pressed;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Frames until the condition holds; false after twenty seconds (a loaded machine).
    bool until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // The condition is checked before the first frame, so one that already holds draws none.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            // Leaves the worker thread time to run between frames.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The same wait without drawing. The GUI side stands still, so a test can look at the moment
    // when the worker has finished and the screen has not yet noticed.
    static bool waitNoFrames(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Opens and runs until a result message shows or the screen has closed.
    bool run(SnsRequestScreen* screen) {
        screen->open(false, true);
        return until([&] {
            // The state is checked first because the wait message is a message window too. Looking
            // at the window alone would stop while the request is still running.
            return screen->requestState() != SnsRequestScreen::kStateRunning &&
                   (screen->messageWindow() != nullptr || screen->stateByte() == GuiProduct::kClosed);
        });
    }
    std::string shown(SnsRequestScreen* screen) {
        GuiMessageWindow* window = screen->messageWindow();
        return window != nullptr && window->message() != nullptr ? window->message() : "<none>";
    }
    // The player dismisses the result message: the screen then closes.
    bool dismiss(SnsRequestScreen* screen) {
        // The press is held back until the window is active. The outcome of this wait is not used:
        // if the window never gets there, the wait for the closed screen below reports it.
        until([&] {
            GuiMessageWindow* w = screen->messageWindow();
            return w != nullptr && w->stateByte() == GuiProduct::kActive;
        });
        press(kDecide);
        return until([&] { return screen->stateByte() == GuiProduct::kClosed; });
    }

    // gScript points at this member from useScript() until TearDown clears it.
    Script script;
    std::vector<std::int32_t> made;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    std::vector<std::uint8_t> table_;
};

// Builds each kind with the least it needs to run. The nickname check is given a text, and the
// profile read gets no channel, so it makes its own connection.
SnsRequestScreen* makeKind(SnsScreenKind kind) {
    switch (kind) {
    case SnsScreenKind::kLogin: return new SnsLogin();
    case SnsScreenKind::kTwitter: return new SnsTwitter();
    case SnsScreenKind::kPost: return new SnsPost(0);
    case SnsScreenKind::kCheckNickname: {
        auto* s = new SnsCheckNickname();
        s->setNickname("Mia");
        return s;
    }
    case SnsScreenKind::kLike: return new SnsLike(1, 0);
    case SnsScreenKind::kReport: return new SnsReport(1, 0);
    case SnsScreenKind::kReadPost: return new SnsReadPost(1, 0);
    case SnsScreenKind::kReadProf: return new SnsReadProf("mia", nullptr);
    }
    // Reached just for a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a kind is added and not handled above.
    return nullptr;
}

// The tests that loop over the kinds go by this list, so a new kind has to be added here by hand
// as well as in makeKind().
constexpr SnsScreenKind kAllKinds[] = {SnsScreenKind::kLogin,    SnsScreenKind::kTwitter,
                                       SnsScreenKind::kPost,     SnsScreenKind::kCheckNickname,
                                       SnsScreenKind::kLike,     SnsScreenKind::kReport,
                                       SnsScreenKind::kReadPost, SnsScreenKind::kReadProf};

// The choice depends on kind, result and the aborted flag alone, so no GUI is needed. Null and an
// empty id differ: null asks for the client's text, while an empty id gives an empty message. A
// drop wins over any result, so an aborted post with result 0 still gives "$f_sns_ps_05".
TEST(SnsFailureTable, EachResultGivesItsTextByScreen) {
    struct Case {
        SnsScreenKind kind;
        std::int32_t result;
        bool aborted;
        const char* id;  // null: the client's text
    } cases[] = {
        {SnsScreenKind::kLogin, 1, false, nullptr},          {SnsScreenKind::kPost, 13, false, nullptr},
        {SnsScreenKind::kPost, 14, false, nullptr},          {SnsScreenKind::kLike, 1, true, "$f_sns_ps_05"},
        {SnsScreenKind::kPost, 0, true, "$f_sns_ps_05"},     {SnsScreenKind::kPost, 6, false, "$f_sns_46"},
        {SnsScreenKind::kCheckNickname, 6, false, "$f_sns_48"}, {SnsScreenKind::kReport, 6, false, ""},
        {SnsScreenKind::kLike, 7, false, "$f_sns_28"},       {SnsScreenKind::kReport, 7, false, "$f_sns_28"},
        {SnsScreenKind::kPost, 7, false, "$sns_s015_a"},     {SnsScreenKind::kLogin, 7, false, "$f_sns_21"},
        {SnsScreenKind::kReadProf, 7, false, "$f_sns_21"},   {SnsScreenKind::kLogin, 3, false, ""},
        {SnsScreenKind::kLogin, 5, false, ""},               {SnsScreenKind::kLogin, 11, false, ""},
        {SnsScreenKind::kReadPost, -3, false, ""},
    };
    for (const Case& c : cases) {
        const char* id = tarka::common::snsFailureTextId(c.kind, c.result, c.aborted);
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.result << " " << c.aborted);
        // Null is checked separately because the expected value is then the absence of an id, not
        // an empty one.
        if (c.id == nullptr)
            EXPECT_EQ(id, nullptr);
        else
            EXPECT_STREQ(id, c.id);
    }
}

TEST_F(SnsRequestScreensTest, WithoutATransportEveryKindEndsWithOneAndTheNoServiceText) {
    for (SnsScreenKind kind : kAllKinds) {
        SCOPED_TRACE(int(kind));
        SnsRequestScreen* screen = track(makeKind(kind));
        frame();
        EXPECT_EQ(screen->stateByte(), GuiProduct::kClosed) << "created closed and registered";
        ASSERT_TRUE(run(screen));
        EXPECT_EQ(screen->getResult(), 1);
        EXPECT_EQ(shown(screen), "No service");
        EXPECT_EQ(screen->messageWindow()->getDrawLayer(), 2u);
        EXPECT_TRUE(dismiss(screen));
        // Dismissing leaves the screen as it was before it was opened: idle and without a window.
        EXPECT_EQ(screen->requestState(), SnsRequestScreen::kStateIdle);
        EXPECT_EQ(screen->messageWindow(), nullptr);
        // Destroyed inside the loop, so the next kind starts without a predecessor on the screen.
        manager->destroyProduct(screen->getId(), true);
        frame();
    }
}

TEST_F(SnsRequestScreensTest, LoginAtTheTitleSucceedsWithoutAClientCall) {
    useScript();
    // Three status entries and a like count of 9 are set as bait: a status call would replace the
    // count with the script's 0, so a count still at 9 shows that none was merged.
    script.userStatusCount = 3;
    main::testing::setCurrentMainState(main::STATE_TITLE);
    db::setSnsLikeCount(9);
    auto* login = track(new SnsLogin());
    ASSERT_TRUE(run(login));
    EXPECT_EQ(login->getResult(), 0);
    EXPECT_FALSE(login->requestStarted());
    EXPECT_EQ(login->messageWindow(), nullptr);
    EXPECT_TRUE(until([&] { return login->stateByte() == GuiProduct::kClosed; }));
    // The lock is taken although no worker should exist, so the check is sound even if one was
    // started after all.
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.connects, 0);
    EXPECT_TRUE(script.statusCalls.empty());
    EXPECT_EQ(db::getSnsLikeCount(), 9);
}

TEST_F(SnsRequestScreensTest, AHeldLastErrorEndsWithElevenAnEmptyMessageAndNothingStarted) {
    useScript();
    sns::testing::setLastError(5);
    for (SnsScreenKind kind : kAllKinds) {
        SCOPED_TRACE(int(kind));
        SnsRequestScreen* screen = track(makeKind(kind));
        ASSERT_TRUE(run(screen));
        EXPECT_EQ(screen->getResult(), 11);
        // The result says that an error was already held, and the detail carries that error's own
        // code, here 5.
        EXPECT_EQ(screen->getDetail(), 5);
        EXPECT_FALSE(screen->requestStarted());
        EXPECT_EQ(shown(screen), "");
        EXPECT_TRUE(dismiss(screen));
    }
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.connects, 0);
}

TEST_F(SnsRequestScreensTest, ASecondOpenStartsNoSecondWorker) {
    useScript();
    auto* like = track(new SnsLike(1, 0));
    like->open(false, true);
    like->open(false, true);
    // The wait message satisfies the window check on its own, so the state has to be checked with
    // it.
    ASSERT_TRUE(until([&] { return like->messageWindow() != nullptr && like->requestState() == 2; }));
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.connects, 1);
}

TEST_F(SnsRequestScreensTest, DismissingTheWaitMessageCancelsAndTheResultStillShows) {
    useScript();
    script.blockConnect = true;
    auto* login = track(new SnsLogin());
    login->open(false, true);
    // The press must find a call to cancel, so the test first waits until the worker is inside
    // connect.
    ASSERT_TRUE(until([&] {
        std::lock_guard<std::mutex> hold(script.lock);
        return script.inConnect;
    }));
    ASSERT_TRUE(until([&] { return login->messageWindow()->stateByte() == GuiProduct::kActive; }));
    EXPECT_EQ(shown(login), "Wait");
    press(kCancel);
    // The worker returns from its cancelled call; its result still shows.
    ASSERT_TRUE(until([&] { return login->requestState() == SnsRequestScreen::kStateResult; }));
    // The 7 comes from the cancelled connect itself. For a login it selects "$f_sns_21", the same
    // text as a 7 that no cancel caused.
    EXPECT_EQ(login->getResult(), 7);
    EXPECT_EQ(shown(login), "Unavailable");
    // Dismissing the wait message is the player's choice and not a drop. If it counted as one, the
    // text above would be "Lost".
    EXPECT_FALSE(login->aborted());
    EXPECT_TRUE(dismiss(login));
}

TEST_F(SnsRequestScreensTest, ADropWhileRunningShowsTheLostTextAlsoAfterASuccessfulCheck) {
    useScript();
    script.blockCheckText = true;
    auto* check = track(new SnsCheckNickname());
    check->setNickname("Mia");
    check->open(false, true);
    ASSERT_TRUE(until([&] {
        std::lock_guard<std::mutex> hold(script.lock);
        return script.inConnect;
    }));
    // The flag is what the screen takes for a lost connection. It is looked at during a frame,
    // which is why one is drawn before aborted() is checked.
    sns::testing::setStartPending(true);
    frame();
    EXPECT_TRUE(check->aborted());
    {
        std::lock_guard<std::mutex> hold(script.lock);
        EXPECT_EQ(script.cancels, 1);
        // Set under the lock and followed by a notify, so the waiting check sees it. The check
        // then succeeds although it was cancelled once.
        script.released = true;
        script.changed.notify_all();
    }
    ASSERT_TRUE(until([&] { return check->requestState() == SnsRequestScreen::kStateResult; }));
    // Result 0 together with the aborted flag is the case in question: a successful request would
    // have closed quietly, yet the drop still has to be told.
    EXPECT_EQ(check->getResult(), 0);
    EXPECT_EQ(shown(check), "Lost");
}

TEST_F(SnsRequestScreensTest, DestroyingARunningScreenCancelsItsCallFirst) {
    useScript();
    script.blockConnect = true;
    // Not tracked, because destroying it is the very step under test.
    auto* like = new SnsLike(1, 0);
    like->open(false, true);
    ASSERT_TRUE(until([&] {
        std::lock_guard<std::mutex> hold(script.lock);
        return script.inConnect;
    }));
    const auto before = std::chrono::steady_clock::now();
    manager->destroyProduct(like->getId(), true);
    // An uncancelled connect would hold its worker for two seconds. Finishing within one shows
    // that the cancel came before the wait for the thread.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.cancels, 1);
}

// Keeps the argument of every call, so a test can check both how often and with what the listener
// was told.
struct TwitterRecorder : tarka::common::SnsTwitterListener {
    std::vector<bool> calls;
    void onFinished(bool ok) override { calls.push_back(ok); }
};

TEST_F(SnsRequestScreensTest, TwitterALinkedAccountClosesQuietly) {
    useScript();
    script.twitterId = 5;
    TwitterRecorder recorder;
    auto* twitter = track(new SnsTwitter());
    twitter->setListener(&recorder);
    ASSERT_TRUE(run(twitter));
    EXPECT_EQ(twitter->getResult(), 0);
    EXPECT_EQ(twitter->messageWindow(), nullptr);
    EXPECT_TRUE(until([&] { return twitter->stateByte() == GuiProduct::kClosed; }));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(SnsRequestScreensTest, TwitterAnUnlinkedAccountShowsTheCodeAndTellsTheListenerOnDismissal) {
    useScript();
    script.twitterId = -1;
    for (bool resolved : {true, false}) {
        SCOPED_TRACE(resolved);
        // The second round loads the table without the code's text, which leads to the built-in
        // English line.
        loadTexts(texts(resolved));
        TwitterRecorder recorder;
        auto* twitter = track(new SnsTwitter());
        twitter->setListener(&recorder);
        ASSERT_TRUE(run(twitter));
        EXPECT_EQ(twitter->twitterId(), -1);
        EXPECT_EQ(shown(twitter), resolved ? "Code ABC" : "Twitter Auth Code: ABC");
        // Showing the code is not yet the end: the listener must hear nothing until the player has
        // dismissed the message.
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_TRUE(dismiss(twitter));
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_TRUE(recorder.calls[0]) << "the detail is 0";
    }
}

// Looks at the screen from inside the callback, which is the one moment that shows whether the
// message was already open when the listener was told.
struct LikeRecorder : tarka::common::SnsLikeListener {
    SnsLike* screen = nullptr;
    std::int32_t calls = 0;
    bool windowWasOpen = false;
    void onLiked() override {
        ++calls;
        windowWasOpen = screen->messageWindow() != nullptr;
    }
};

TEST_F(SnsRequestScreensTest, ALikeNamesThePosterBetweenMarkersThenTellsTheListener) {
    useScript();
    auto* like = track(new SnsLike(7, 1));
    LikeRecorder recorder;
    recorder.screen = like;
    like->setPosterName("Mia");
    like->setListener(&recorder);
    ASSERT_TRUE(run(like));
    EXPECT_EQ(like->likeCount(), 3);
    // The name takes the place of the two marker bytes and is enclosed in bytes of value 5, so
    // these belong to the expected text.
    EXPECT_EQ(shown(like), "Liked \x05Mia\x05");
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.windowWasOpen);
}

TEST_F(SnsRequestScreensTest, AReportSendsItsLastText) {
    useScript();
    auto* report = track(new SnsReport(1, 0));
    report->setReportText("first");
    report->setReportText("second");
    ASSERT_TRUE(run(report));
    EXPECT_EQ(shown(report), "Reported");
    std::lock_guard<std::mutex> hold(script.lock);
    ASSERT_EQ(script.reports.size(), 1u);
    EXPECT_EQ(script.reports[0], "second");
}

TEST_F(SnsRequestScreensTest, TheNicknameKeepsWholeCharactersWithin47Bytes) {
    // 46 single bytes and a character that is two bytes of UTF-8.
    std::string text(46, 'a');
    // One byte here becomes two in the stored name: 46 + 2 = 48 is over the limit of 47, so the
    // whole character is left out and 46 bytes remain.
    text += "\xE9";
    SnsCheckNickname* check = track(new SnsCheckNickname());
    check->setNickname(text.c_str());
    EXPECT_EQ(std::string(check->nickname()), std::string(46, 'a'));
    // A shorter name replaces the longer one completely, with nothing of the old text left behind
    // it.
    check->setNickname("short");
    EXPECT_STREQ(check->nickname(), "short");
}

// ---- posting ----

class SnsPostTest : public SnsRequestScreensTest {
protected:
    // Installs the script and fills in every field, so each test changes just what it is about. A
    // battle time other than -1 adds a score to the lists sent.
    SnsPost* post(std::int32_t battleTime = -1) {
        useScript();
        auto* p = track(new SnsPost(0));
        p->setSubject("Subject");
        p->setMessage("Hello");
        p->setNickname("Mia");
        p->setComment("Comment");
        p->setCategory(3);
        p->setCharaFlags(3);
        p->setBattleTime(battleTime);
        p->setBattleScore(500);
        return p;
    }
    // Copies the first post under the lock. When nothing was posted the list is empty, and find()
    // on it gives null.
    std::vector<std::pair<std::string, std::string>> sentPost() {
        std::lock_guard<std::mutex> hold(script.lock);
        return script.posts.empty() ? std::vector<std::pair<std::string, std::string>>{} : script.posts[0];
    }
};

// Reads the post count inside the callback, which shows that the count is raised before the
// listener is told.
struct PostRecorder : tarka::common::SnsPostListener {
    SnsPost* screen = nullptr;
    std::int32_t calls = 0;
    std::int32_t countSeen = -1;
    void onPosted() override {
        ++calls;
        countSeen = db::getSnsPostCount();
    }
};

TEST_F(SnsPostTest, AKnownImageUploadsNothingAndASuccessCountsThePost) {
    // A switch off: no profile picture either, so any upload would be the post's.
    gSwitchesOn = false;
    SnsPost* p = post();
    p->setImageId(1005);
    PostRecorder recorder;
    p->setListener(&recorder);
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 0);
    EXPECT_EQ(shown(p), "Posted");
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.countSeen, 1);
    EXPECT_EQ(db::getSnsPostCount(), 1);
    const auto sent = sentPost();
    // Checked first because the lines below dereference the result of find().
    ASSERT_NE(find(sent, "image_id"), nullptr);
    EXPECT_EQ(*find(sent, "image_id"), "1005");
    // post() sets the flags to 3, but with a picture given by id they go out as 0. The screen
    // capture test sees the 3.
    EXPECT_EQ(*find(sent, "chara_flags"), "0");
    EXPECT_EQ(*find(sent, "category"), "3");
    EXPECT_EQ(*find(sent, "link_uri"), "");
    EXPECT_EQ(find(sent, "with_twitter"), nullptr) << "sns_twitter is off";
    EXPECT_EQ(find(sent, "fb_token"), nullptr) << "sns_facebook is off";
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.begins, 0);
    EXPECT_EQ(script.scores, 0) << "battle time -1 posts no score";
    // The list fixes the order of the checks and also shows that the message "Hello" is not sent
    // to one.
    EXPECT_EQ(script.checked, (std::vector<std::string>{"Subject", "Mia", "Comment"}));
    ASSERT_EQ(script.sent.size(), 2u) << "the profile, then the statistics";
    EXPECT_EQ(*find(script.sent[0], "image_id"), "-1");
    EXPECT_EQ(*find(script.sent[0], "nickname"), "Mia");
}

TEST_F(SnsPostTest, WithAllSwitchesOnAndNoBackupPictureNothingIsUploaded) {
    SnsPost* p = post();
    // With the switches on the screen looks for a backup picture instead of capturing. There is
    // none here, so the post goes out without an image_id rather than with -1.
    EXPECT_EQ(p->pictureTexture(), nullptr);
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 0);
    EXPECT_EQ(find(sentPost(), "image_id"), nullptr);
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.begins, 1) << "only the profile picture of the screen";
}

TEST_F(SnsPostTest, TheScreenCaptureGoesUpIn72BlocksAndItsIdIsPosted) {
    gSwitchesOn = false;
    SnsPost* p = post(1234);
    // This flag turns on with_twitter, which the post must then carry as "1".
    db::DatabaseConfig::instance()->setFlag(20, true);
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 0);
    const auto sent = sentPost();
    EXPECT_EQ(*find(sent, "image_id"), "77");
    EXPECT_EQ(*find(sent, "chara_flags"), "3");
    EXPECT_EQ(*find(sent, "with_twitter"), "1");
    std::lock_guard<std::mutex> hold(script.lock);
    ASSERT_EQ(script.chunkIndexes.size(), 72u);
    // Each block of 51,200 bytes moves the index on by 10, so one step stands for 5,120 bytes and
    // the last block has index 710.
    for (std::size_t i = 0; i < 72; ++i) EXPECT_EQ(script.chunkIndexes[i], std::int32_t(10 * i));
    EXPECT_EQ(script.scores, 1);
    ASSERT_EQ(script.sent.size(), 3u);
    // The score names the id that the service gave the post, so it can be sent only after the post
    // has been answered.
    EXPECT_EQ(*find(script.sent[0], "post_id"), "4242");
    EXPECT_EQ(*find(script.sent[0], "battle_time"), "1234");
    EXPECT_EQ(*find(script.sent[1], "image_id"), "-1") << "no profile picture while a switch is off";
}

TEST_F(SnsPostTest, AReaderStoppedEarlyEndsTheUploadWithOne) {
    gSwitchesOn = false;
    gStopAfter = 10;
    SnsPost* p = post();
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 1);
    EXPECT_EQ(shown(p), "No service");
    std::lock_guard<std::mutex> hold(script.lock);
    // The ten blocks before the stop do go up. The missing eleventh ends the whole request, so no
    // post refers to an incomplete picture.
    EXPECT_EQ(script.chunkIndexes.size(), 10u);
    EXPECT_TRUE(script.posts.empty());
}

TEST_F(SnsPostTest, FacebookRefusedStillPostsAndEndsWithFourteen) {
    db::DatabaseConfig::instance()->setFlag(19, true);
    // The client reports the refusal through this flag. The post then goes out without a token,
    // and the result is 14 in spite of the service's success.
    sns::testing::setResultFlags(sns::kSnsFlagFacebookFailed);
    SnsPost* p = post();
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 14);
    EXPECT_EQ(shown(p), "Facebook failed");
    // The service did take the post, but any result other than 0 leaves the count alone.
    EXPECT_EQ(db::getSnsPostCount(), 0);
    EXPECT_EQ(find(sentPost(), "fb_token"), nullptr);
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.posts.size(), 1u);
    EXPECT_EQ(script.sent.size(), 2u) << "the profile and the statistics still go";
}

TEST_F(SnsPostTest, FacebookOnSendsTheTokenAndAnswersFifteenEndAfterTheSameSteps) {
    db::DatabaseConfig::instance()->setFlag(19, true);
    SnsPost* p = post();
    // The script records the post before it answers 15, and the profile and statistics still
    // follow.
    script.postResult = 15;
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 15);
    EXPECT_EQ(shown(p), "Twitter failed");
    // The token is empty in this setup, so its presence in the list is what tells this case from
    // the refused one.
    ASSERT_NE(find(sentPost(), "fb_token"), nullptr);
    EXPECT_EQ(*find(sentPost(), "fb_token"), "");
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.sent.size(), 2u);
}

TEST_F(SnsPostTest, ADropDuringASuccessfulPostShowsTheLostTextAndCountsNothing) {
    gSwitchesOn = false;
    SnsPost* p = post();
    PostRecorder recorder;
    p->setListener(&recorder);
    script.blockCheckText = true;
    // Opened directly, because run() would wait for a result that cannot come while the check is
    // held.
    p->open(false, true);
    ASSERT_TRUE(until([&] {
        std::lock_guard<std::mutex> hold(script.lock);
        return script.inConnect;
    }));
    sns::testing::setStartPending(true);
    frame();
    EXPECT_TRUE(p->aborted());
    {
        std::lock_guard<std::mutex> hold(script.lock);
        script.released = true;
        script.changed.notify_all();
    }
    ASSERT_TRUE(until([&] { return p->requestState() == SnsRequestScreen::kStateResult; }));
    // Every step went through after the release. The drop alone keeps the listener from being
    // called and the count from rising.
    EXPECT_EQ(p->getResult(), 0);
    EXPECT_EQ(shown(p), "Lost");
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(db::getSnsPostCount(), 0);
}

TEST_F(SnsPostTest, ARefusedCommentEndsWithSixBeforeAnyUpload) {
    gSwitchesOn = false;
    SnsPost* p = post();
    // The comment is the last of the three texts to be checked, so a refusal there shows that all
    // checks come before any upload.
    script.refused = {"Comment"};
    ASSERT_TRUE(run(p));
    EXPECT_EQ(p->getResult(), 6);
    EXPECT_EQ(shown(p), "Refused post");
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_EQ(script.begins, 0);
    EXPECT_TRUE(script.posts.empty());
}

// ---- reading ----

TEST_F(SnsRequestScreensTest, AReadPostKeepsItsListAndTheGuiThreadMergesAtMostSixteen) {
    useScript();
    db::DatabaseConfig::instance()->setFlag(17, true);
    script.readReply = {{"image_id", "1005"}, {"flag_0", "1"}};
    script.userStatusCount = 40;
    script.statusValues[0] = 7;
    script.statusValues[1] = 9;
    auto* read = track(new SnsReadPost(1, 0));
    read->open(false, true);
    // Waits without frames so that the worker's end and the GUI thread's reaction can be checked
    // apart. run() would draw frames and mix the two.
    ASSERT_TRUE(waitNoFrames([&] { return read->isDone(); }));
    // Done, but the GUI thread has not seen it: nothing in the database yet.
    EXPECT_EQ(db::getSnsLikeCount(), 0);
    EXPECT_EQ(db::snsPostSlots().findById(100), nullptr);
    frame();
    // One frame is enough to merge the whole answer: both counts and the status entries.
    EXPECT_EQ(db::getSnsLikeCount(), 7);
    EXPECT_EQ(db::getSnsPostCount(), 9);
    // The ids start at 100, so 115 is the sixteenth entry and the last to be taken. The script
    // claims 40.
    EXPECT_NE(db::snsPostSlots().findById(115), nullptr);
    EXPECT_EQ(db::snsPostSlots().findById(116), nullptr) << "entries past 16 are never read";
    ASSERT_TRUE(until([&] { return read->stateByte() == GuiProduct::kClosed; }));
    EXPECT_EQ(read->getResult(), 0);
    EXPECT_EQ(read->imageId(), 1005);
    EXPECT_EQ(read->postList().getInt("flag_0"), 1);
}

TEST_F(SnsRequestScreensTest, TheChannelHandedOverHasOneOwnerAndSkipsTheChecks) {
    useScript();
    script.readReply = {{"image_id", "-1"}, {"name", "Mia"}};
    auto* read = track(new SnsReadPost(1, 0));
    ASSERT_TRUE(run(read));
    ASSERT_TRUE(until([&] { return read->stateByte() == GuiProduct::kClosed; }));
    // Takes the channel out of the finished screen, which no longer has one afterwards, so just
    // one screen is left to end it.
    SnsChannel* channel = read->handOverChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(read->channel(), nullptr);
    auto* profile = track(new SnsReadProf("mia", channel));
    EXPECT_TRUE(profile->channelHandedOver());
    // A screen built on a channel counts as started from the beginning, which is why opening it
    // skips the checks that come before a new request.
    EXPECT_TRUE(profile->requestStarted());
    sns::testing::setLastError(5);  // would end a fresh request with 11
    ASSERT_TRUE(run(profile));
    ASSERT_TRUE(until([&] { return profile->stateByte() == GuiProduct::kClosed; }));
    EXPECT_EQ(profile->getResult(), 0);
    EXPECT_STREQ(profile->profileList().getString("name"), "Mia");
    {
        std::lock_guard<std::mutex> hold(script.lock);
        // The count covers both requests: the profile was read over the connection the post had
        // made.
        EXPECT_EQ(script.connects, 1);
    }
    manager->destroyProduct(read->getId(), true);
    manager->destroyProduct(profile->getId(), true);
    frame();
}

TEST_F(SnsRequestScreensTest, AProfileReadOpensItsWaitMessageOnlyOnDemand) {
    useScript();
    // Holds the request in connect, so the screen is surely still running when the wait message is
    // asked for. TearDown then cancels it.
    script.blockConnect = true;
    auto* profile = track(new SnsReadProf("mia", nullptr));
    profile->showWaitMessage();
    EXPECT_EQ(profile->messageWindow(), nullptr) << "not running yet";
    profile->open(false, true);
    EXPECT_EQ(profile->messageWindow(), nullptr);
    profile->showWaitMessage();
    ASSERT_NE(profile->messageWindow(), nullptr);
    EXPECT_EQ(shown(profile), "Wait");
}

// Without a picture from the service a read post asks the GUI loader for a built-in one: the
// image id's last three digits below 10,000, otherwise picture 0; it closes once it is had.
TEST_F(SnsRequestScreensTest, AReadPostWithoutAServicePictureAsksForItsBuiltInOne) {
    GuiLoadManager::createInstance();
    // 1005 leaves 5 and 9999 leaves 999 as their last three digits. 10000 is the first id past the
    // limit and takes picture 0, as does -1.
    const std::pair<const char*, std::int32_t> cases[] = {{"1005", 5}, {"9999", 999}, {"10000", 0}, {"-1", 0}};
    for (const auto& [imageId, picture] : cases) {
        useScript();
        script.readReply = {{"image_id", imageId}};
        auto* read = track(new SnsReadPost(1, 0));
        ASSERT_TRUE(run(read)) << imageId;
        ASSERT_NE(read->pictureRequest(), nullptr) << imageId;
        EXPECT_EQ(read->pictureRequest()->argument, picture) << imageId;
        EXPECT_TRUE(until([&] { return read->stateByte() == GuiProduct::kClosed; })) << imageId;
        EXPECT_EQ(read->getResult(), 0) << imageId;
        manager->destroyProduct(read->getId(), true);
        frame();
    }
    GuiLoadManager::destroyInstance();
}

// A profile without a picture of its own shows built-in picture 0: once the loader has it,
// the "fb_preview" texture of package "fb000" becomes "fb_prof", the name the profile's
// picture draws; a "fb_preview" of another package is left alone.
TEST_F(SnsRequestScreensTest, AProfileWithoutItsOwnPictureTakesBuiltInPictureZeroAsItsPicture) {
    GuiLoadManager::createInstance();
    // The texture manager may already exist. It is created, and later destroyed, here only when it
    // did not.
    const bool ownTextures = GuiTextureManager::getInstance() == nullptr;
    if (ownTextures) GuiTextureManager::createInstance();
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    ASSERT_NE(textures, nullptr);
    std::vector<std::uint8_t> fb000, fb997;
    std::string error;
    const std::vector<std::uint8_t> header(64, 0);
    // Both packages get a texture of the same name, so the package is the one thing that tells the
    // right one from the wrong one.
    ASSERT_TRUE(pack::buildTypedXkq({{"fb_preview", "txbh", header, ""}}, &fb000, &error)) << error;
    ASSERT_TRUE(pack::buildTypedXkq({{"fb_preview", "txbh", header, ""}}, &fb997, &error)) << error;
    textures->createTextures("fb997", fb997.data(), std::uint32_t(fb997.size()), &fb997);
    textures->createTextures("fb000", fb000.data(), std::uint32_t(fb000.size()), &fb000);
    useScript();
    script.readReply = {{"image_id", "10000"}, {"name", "Mia"}};
    auto* profile = track(new SnsReadProf("mia", nullptr));
    ASSERT_TRUE(run(profile));
    ASSERT_NE(profile->pictureRequest(), nullptr);
    EXPECT_EQ(profile->pictureRequest()->argument, 0);
    ASSERT_TRUE(until([&] { return profile->stateByte() == GuiProduct::kClosed; }));
    EXPECT_EQ(profile->getResult(), 0);
    ASSERT_NE(textures->getTexture("fb_prof"), nullptr);
    EXPECT_STREQ(textures->getTexture("fb_prof")->package.c_str(), "fb000");
    ASSERT_NE(textures->getTexture("fb_preview"), nullptr);
    EXPECT_STREQ(textures->getTexture("fb_preview")->package.c_str(), "fb997");
    // The screen goes before the textures it shows, and those before their manager.
    manager->destroyProduct(profile->getId(), true);
    frame();
    textures->destroyTextures("fb000");
    textures->destroyTextures("fb997");
    if (ownTextures) GuiTextureManager::destroyInstance();
    GuiLoadManager::destroyInstance();
}

// A read post's picture from the service: without room for it no read buffer is had (13);
// the service's failure ends with its code (1); a picture read whole becomes the package
// "fb997" with the texture entry "fb_preview", whose picture the screen holds.
TEST_F(SnsRequestScreensTest, ADownloadedPictureEndsWithItsErrorOrBecomesPicture997) {
    GuiLoadManager::createInstance();
    Alt::ISpace* space = Alt::createSystemHeapSpace("TestDownloadHeap");
    auto* registry = new loader::GuiResourceLoader(space);
    loader::setPackageRegistry(registry);
    // Static so that the notifier's lambda can reach it without a capture. It is cleared because a
    // static would keep its entries if the test were repeated in one run.
    static std::vector<std::string> told;
    told.clear();
    loader::setGuiNotifier({[](const loader::GuiLoadNotice& n) { told.push_back(n.name.c_str()); }, nullptr});
    struct Case {
        const char* what;
        bool room;
        std::int32_t bytes;
        std::int32_t result;
    };
    // A whole picture is 640 * 360 * 4 = 921,600 bytes. A length of -1 leads to the base
    // transport's failing answer, and 1000 bytes end within the first rows.
    const Case cases[] = {
        {"no room", false, 640 * 360 * 4, sns::kPhotoNoBuffer},
        {"the service fails", true, -1, sns::kSnsNoService},
        {"a whole picture", true, 640 * 360 * 4, 0},
        {"a picture the service ends early", true, 1000, 0},
    };
    for (const Case& c : cases) {
        useScript();
        script.readReply = {{"image_id", "10001"}};
        script.downloadBytes = c.bytes;
        told.clear();
        // Without a separate heap no read buffer can be had, so the first case fails before any
        // picture data arrives.
        Alt::SetResourceSeparateHeap(c.room ? space : nullptr);
        auto* read = track(new SnsReadPost(1, 0));
        ASSERT_TRUE(run(read)) << c.what;
        EXPECT_EQ(read->getResult(), c.result) << c.what;
        loader::LoaderEntry* entry = registry->findEntry(FixedName::fromText("fb997"), 0);
        // A failed picture leaves no trace: no package is registered and no notice is sent. The
        // message text is the same for both errors.
        if (c.result != 0) {
            EXPECT_EQ(shown(read), "No service") << c.what;
            EXPECT_TRUE(dismiss(read)) << c.what;
            EXPECT_EQ(entry, nullptr) << c.what;
            EXPECT_TRUE(told.empty()) << c.what;
            continue;
        }
        ASSERT_NE(read->pictureRequest(), nullptr) << c.what;
        EXPECT_EQ(read->pictureRequest()->argument, 997) << c.what;
        EXPECT_EQ(told, std::vector<std::string>{"fb997"}) << c.what;
        ASSERT_NE(entry, nullptr) << c.what;
        const auto* header = static_cast<const std::uint8_t*>(entry->data);
        ASSERT_NE(header, nullptr) << c.what;
        EXPECT_STREQ(reinterpret_cast<const char*>(header + 16), "fb_preview") << c.what;
        // The width is stored with its high byte first: 2 * 256 + 128 = 640.
        EXPECT_EQ(header[202] << 8 | header[203], 640) << c.what;
        ASSERT_NE(entry->parts[loader::kVideoPart], nullptr) << c.what;
        const auto* pixels = static_cast<const std::uint8_t*>(entry->parts[loader::kVideoPart]->GetAddress());
        const std::int32_t sent = c.bytes;
        // The positions cover the start, the wrap of the pattern from 252 to 0 and the last byte
        // sent. For 1000 bytes that last one is 999 % 253 = 240.
        for (std::int32_t i : {0, 1, 252, 253, sent - 1}) EXPECT_EQ(pixels[i], std::uint8_t(i % 253)) << c.what << " " << i;
        // A short picture still counts as complete, so what was not sent must have been cleared
        // and not hold old memory.
        if (sent < 640 * 360 * 4) {
            EXPECT_EQ(pixels[sent], 0) << c.what << ": black after what was sent";
            EXPECT_EQ(pixels[640 * 360 * 4 - 1], 0) << c.what;
        }
        manager->destroyProduct(read->getId(), true);
        frame();
        // Takes the package out after its screen is gone, so the next case cannot find this one's
        // entry.
        registry->unload(FixedName::fromText("fb997"), 0);
    }
    loader::setGuiNotifier({});
    // The global pointer is cleared before the registry is deleted, and the heap goes after the
    // registry that was built on it.
    loader::setPackageRegistry(nullptr);
    delete registry;
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(space);
    GuiLoadManager::destroyInstance();
}

TEST(SnsPictureUpload, IndexesRunByTheBytesSentAndACutPictureFails) {
    struct Recorder : sns::SocialTransport {
        std::vector<std::int32_t>* indexes;
        // Answers 9 for any other size, so a wrong announcement would fail the upload and with it
        // the expected results.
        std::int32_t beginImageUpload(std::int32_t w, std::int32_t h) override { return w == 1280 && h == 720 ? 0 : 9; }
        std::int32_t uploadImageChunk(std::int32_t index, const void*, std::int32_t, std::int64_t* id) override {
            indexes->push_back(index);
            *id = 5;
            return 0;
        }
    };
    // Static because the factory lambda has no captures, so it can be passed where a plain
    // function is wanted.
    static std::vector<std::int32_t> indexes;
    sns::setTransportFactory([](std::int32_t) -> sns::SocialTransport* {
        auto* r = new Recorder();
        r->indexes = &indexes;
        return r;
    });
    // Each entry gives the stop, the expected result and the number of chunks sent. A picture cut
    // after 10 blocks sends those 10 and ends with 1, and one cut at 0 sends nothing and also ends
    // with 1.
    for (const auto& [stopAfter, result, sent] : {std::tuple{-1, 0, 72}, std::tuple{10, 1, 10}, std::tuple{0, 1, 0}}) {
        indexes.clear();
        sns::SnsConnection connection;
        BlockReader reader(72, stopAfter);
        std::int64_t id = -1;
        EXPECT_EQ(tarka::common::uploadPicture(connection, reader, &id), result) << stopAfter;
        EXPECT_EQ(std::int32_t(indexes.size()), sent);
        // The second index exists only when more than one chunk went up, so the case without any
        // is left out.
        if (sent > 1) {
            EXPECT_EQ(indexes[1], 10);
        }
    }
    sns::setTransportFactory(nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
