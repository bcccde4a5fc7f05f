/*
 * Runs the social-network requests, each as a GUI product that owns a worker thread and shows
 * message windows in place of content of its own. Opening a screen starts the worker, whose
 * runRequest makes the blocking service calls; workerBody then stores result_, detail_ and done_
 * under the channel's lock. The GUI thread polls done_ in update, closes the wait message and
 * calls followUp, which closes the screen or opens a result message. Setters write plain members
 * that the worker reads without the lock, so they belong before open. Derived destructors stop the
 * worker before their own members go.
 */
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>

#include <Kiva/Engine/Common/Thread.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiCaptureStream.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/sns/PlayStatistics.h>
#include <app/common/gui/sns/SnsPostInfo.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::gui::tarka::common {

namespace {

using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;

constexpr const char* kKeyHelp = "$sys_ss_key_02";
constexpr const char* kWaitText = "$f_sns_20";
constexpr std::uint32_t kScreenFlags = 0x80 | 0x100;
constexpr std::int32_t kPictureWidth = 1280;
constexpr std::int32_t kPictureHeight = 720;
// The upload counts its position in units of 5120 bytes, not in blocks: after one block of 51200
// bytes the next chunk has index 10.
constexpr std::int32_t kIndexUnit = 5120;
// Image ids above this number are downloaded from the service; SnsReadPost maps ids from 0 to just
// below it to a numbered picture of the GUI loader.
constexpr std::int32_t kBuiltInPictures = 10000;
// A post's picture is registered as package "fb997" and a profile's as "fb996", so the two can be
// loaded side by side without sharing a name.
constexpr std::int32_t kPostPicture = 997;
constexpr std::int32_t kProfilePicture = 996;

// The channel's lock while there is a channel: a read post that handed its channel on has
// no worker left to race with.
class ChannelHold {
public:
    // A null channel makes this a hold on nothing, so the getters still work on a screen that has
    // given its channel away.
    explicit ChannelHold(SnsChannel* channel) : lock_(channel != nullptr ? &channel->lock : nullptr) {
        if (lock_ != nullptr) lock_->Enter();
    }
    ~ChannelHold() {
        if (lock_ != nullptr) lock_->Leave();
    }
    ChannelHold(const ChannelHold&) = delete;
    ChannelHold& operator=(const ChannelHold&) = delete;

private:
    plat::os::CriticalSection* lock_;
};

bool isClosingOrClosed(const GuiProduct* product) {
    return product->stateByte() == GuiProduct::kClosing || product->stateByte() == GuiProduct::kClosed;
}

// The low half comes first: {1, 2} gives 2 * 4294967296 + 1 = 8589934593. The shift is done
// unsigned and 64 bits wide, so no bits of the high half are lost.
std::int64_t joinHalves(const std::uint32_t halves[2]) {
    return std::int64_t(std::uint64_t(halves[1]) << 32 | halves[0]);
}

// The game's text as UTF-8 on the heap (the caller's); an empty text for null.
char* newUtf8(const char* text) {
    if (text == nullptr) text = "";
    // The first call has no output and measures the text; the second one writes it. A length of
    // zero or less gives an empty text, and the caller frees the result with delete[].
    const std::int32_t length = util::textToUtf8(nullptr, text);
    const std::size_t size = length > 0 ? std::size_t(length) : 0;
    char* out = new char[size + 1];
    if (length > 0) util::textToUtf8(out, text);
    out[size] = 0;
    return out;
}

// The length of text within limit bytes that ends on a whole UTF-8 character.
std::size_t wholeUtf8Length(const char* text, std::size_t limit) {
    const std::size_t length = std::strlen(text);
    if (length <= limit) return length;
    // text[cut] is the first byte left out, so the cut moves back while that byte continues a
    // character. With "ab", a three-byte character and a limit of 4, cut goes 4, 3, 2 and stops on
    // the lead byte: "ab" remains.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The capture stream as the upload reads it.
class CaptureReader final : public sns::PhotoPictureReader {
public:
    explicit CaptureReader(filter::GuiCaptureStream* stream) : stream_(stream) {}
    ~CaptureReader() override { delete stream_; }
    const std::uint8_t* nextBlock(std::int32_t* size) override {
        std::size_t length = 0;
        const std::uint8_t* block = stream_->nextChunk(&length);
        *size = std::int32_t(length);
        // A null block means that there is nothing to read or that the stream was stopped;
        // uploadPicture takes it as a failure, while the normal end is told by advance returning
        // false.
        return block;
    }
    bool advance() override { return stream_->advance(); }
    void abort() override { stream_->stop(); }

private:
    filter::GuiCaptureStream* stream_;
};

sns::PhotoPictureReader* gameTextureReader(Texture* texture) {
    filter::GuiCaptureStream* stream = filter::GuiCaptureStream::fromTexture(texture);
    return stream != nullptr ? new CaptureReader(stream) : nullptr;
}

sns::PhotoPictureReader* gameCaptureReader() {
    filter::GuiCaptureStream* stream = filter::GuiCaptureStream::fromSnapshot();
    return stream != nullptr ? new CaptureReader(stream) : nullptr;
}

bool gameSwitchesOn() {
    return scene::api::IsScreenEnvAllClear();
}

// Set on the GUI thread before any post runs; read by the workers.
SnsPictureSources gSources;

// Works on a copy and fills each missing entry with the game's own function, so a caller may
// replace one source and leave the others null.
SnsPictureSources sources() {
    SnsPictureSources s = gSources;
    if (s.fromTexture == nullptr) s.fromTexture = &gameTextureReader;
    if (s.fromScreenCapture == nullptr) s.fromScreenCapture = &gameCaptureReader;
    if (s.screenEnvSwitchesOn == nullptr) s.screenEnvSwitchesOn = &gameSwitchesOn;
    return s;
}

// A reader that could not be had is an upload that fails with 1.
std::int32_t uploadFrom(sns::SnsConnection& connection, sns::PhotoPictureReader* reader, std::int64_t* imageId) {
    if (reader == nullptr) {
        debugPrintf("[SNS] no picture reader could be had\n");
        return sns::kSnsNoService;
    }
    const std::int32_t r = uploadPicture(connection, *reader, imageId);
    delete reader;
    return r;
}

// A picture of the service read on the screen's worker into the package "fb%03d" of the number,
// its texture under the entry name, and the GUI's request of that picture (made under the GUI's
// lock); the texture comes once the main thread has had the registration, and the pictures
// wait for it. Null with the result code when the read or the registration fails.
GuiLoadRequest* downloadPicture(SnsChannel& channel, std::int64_t imageId, std::int32_t number, const char* entry,
                                std::int32_t* error) {
    // The stream is local, so each early return below drops what was read; detach is reached once
    // the registration has succeeded.
    loader::PictureStream stream;
    SnsPictureStream adapter(stream);
    sns::DownloadTextureJob job(&channel.lock, &channel.condition, &channel.connection);
    // The limit is the full picture at four bytes a pixel, the same width and height that are
    // written into the package header below.
    const std::int32_t read = job.read(adapter, imageId, sns::kDownloadWidth * sns::kDownloadHeight * 4);
    if (read <= 0) {
        // A stream that could not begin leaves no code of its own: no read buffer was had.
        *error = job.error() != 0 ? job.error() : sns::kPhotoNoBuffer;
        return nullptr;
    }
    std::uint8_t* header = loader::takePackageHeader();
    // The header must be filled before the registration, as it names the texture entry under which
    // the picture is looked up later.
    if (header) sns::writePhotoPackageHeader(header, entry, sns::kDownloadWidth, sns::kDownloadHeight);
    stream.complete();
    char name[16];
    std::snprintf(name, sizeof name, "fb%03d", number);
    if (loader::registerMemoryPackage(FixedName::fromText(name), stream.handleSize(), stream.handle(), header,
                                      loader::kPictureCategory) != 0) {
        debugPrintf("[SNS] picture %" PRId64 " into %s \"%s\": it could not be registered\n", imageId, name, entry);
        // A failed registration leaves the header with this function, so it is given back here;
        // after a successful one it stays with the package.
        loader::givePackageHeader(header);
        *error = sns::kPhotoNoBuffer;
        return nullptr;
    }
    stream.detach();
    GuiManager* manager = getGuiManager();
    GuiLoadRequest* request = nullptr;
    // This runs on the worker while the GUI thread uses the load manager too, so the request is
    // made under the GUI's lock. The channel's lock is not held by this function at that point.
    if (manager) manager->lock();
    if (GuiLoadManager* loads = GuiLoadManager::instance()) request = loads->requestSnsPicture(number, true);
    if (manager) manager->unlock();
    // Without a load manager or a request the caller gets null and a code, so it cannot take a
    // missing picture for a success. On success *error stays as the caller set it.
    if (request == nullptr) *error = sns::kPhotoNoBuffer;
    return request;
}

}  // namespace

void setSnsPictureSources(const SnsPictureSources& sources) {
    gSources = sources;
}

// The result may be null when no capture could be had; otherwise the caller owns the reader and
// deletes it.
sns::PhotoPictureReader* snsScreenCaptureReader() { return sources().fromScreenCapture(); }

// These calls pass straight on to the loader's picture stream, which lets the download job write
// into the package's memory through its own interface. The adapter holds no data of the picture
// itself.
std::int32_t SnsPictureStream::begin(std::int32_t totalSize) { return stream_.begin(totalSize); }
std::uint8_t* SnsPictureStream::takeBuffer(std::int32_t size) { return stream_.takeBuffer(size); }
void SnsPictureStream::returnBuffer(std::uint8_t* buffer) { stream_.returnBuffer(buffer); }
void SnsPictureStream::write(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) {
    stream_.write(buffer, offset, length);
}
void SnsPictureStream::end() { stream_.end(); }
void SnsPictureStream::abort(std::int32_t code) { stream_.abort(code); }

// Picks the text id of a failed request. Null tells openFailureMessage to build the text from the
// result number instead. The aborted case comes first and wins over the code, because the
// cancelled call may have left one as well, or even 0. Example: result 7 gives "$f_sns_28" for a
// like, "$sns_s015_a" for a post and "$f_sns_21" for a sign-in.
const char* snsFailureTextId(SnsScreenKind kind, std::int32_t result, bool aborted) {
    if (aborted) return "$f_sns_ps_05";
    switch (result) {
    case 1:
    case 4:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return nullptr;
    case 6:
        if (kind == SnsScreenKind::kPost) return "$f_sns_46";
        if (kind == SnsScreenKind::kCheckNickname) return "$f_sns_48";
        return "";
    case 7:
        if (kind == SnsScreenKind::kLike || kind == SnsScreenKind::kReport) return "$f_sns_28";
        if (kind == SnsScreenKind::kPost) return "$sns_s015_a";
        return "$f_sns_21";
    default: return "";
    }
}

std::int32_t uploadPicture(sns::SnsConnection& connection, sns::PhotoPictureReader& reader, std::int64_t* imageId) {
    std::int32_t size = 0;
    // The first block is fetched before the upload is announced, so a capture that yields nothing
    // does not leave a begun upload behind.
    const std::uint8_t* block = reader.nextBlock(&size);
    if (block == nullptr) return sns::kSnsNoService;
    if (const std::int32_t r = connection.beginImageUpload(kPictureWidth, kPictureHeight)) return r;
    std::int32_t index = 0;
    std::int32_t r = connection.uploadImageChunk(index, block, size, imageId);
    // The division drops a remainder, so a block that is followed by another must be a multiple of
    // 5120 bytes for the index to match the position. A short last block does no harm, as no chunk
    // comes after it.
    index += size / kIndexUnit;
    while (r == 0) {
        // No further block and no error so far: the whole picture has gone, and this is the one
        // way to return 0.
        if (!reader.advance()) return 0;
        block = reader.nextBlock(&size);
        // Stopped before its last block: the picture is cut, never a success.
        if (block == nullptr) return sns::kSnsNoService;
        r = connection.uploadImageChunk(index, block, size, imageId);
        index += size / kIndexUnit;
    }
    return r;
}

// ---- the shared pattern ----

SnsRequestScreen::SnsRequestScreen(const char* name, SnsScreenKind kind, const char* waitTextId, SnsChannel* channel)
    : GuiProduct(name), kind_(kind) {
    if (channel != nullptr) {
        channel_ = channel;
        // A handed-over channel has its request start behind it. update waits for started_ before
        // it watches the client, and no markStarted will come for a screen that skips the
        // prologue.
        started_ = 1;
    } else {
        channel_ = new SnsChannel();
    }
    setDrawLayer(2);
    setFlags(kScreenFlags, true);
    // Nothing of its own is drawn or takes input: its message windows do.
    setFocusable(false);
    auto* root = new GuiFrame();
    setRoot(root);
    adoptRootTree();
    // Closing at once and updating by zero time settles the screen as closed before the manager
    // sees it. Inside the constructor these calls reach this class's versions, not those of a
    // derived screen.
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
    if (waitTextId != nullptr) {
        // The message window is made here but stays unopened until startRequest; a screen with a
        // null id gets one later through showWaitMessage, if it asks.
        if (GuiMessageWindow* window = openWaitMessage(waitTextId)) {
            window->setKeyGuideText(kKeyHelp);
            messageId_ = window->getId();
        }
    }
}

SnsRequestScreen::~SnsRequestScreen() {
    // Derived destructors have already done this for their own members, and a second call returns
    // at once. The worker must be gone before the channel is deleted, as it works on the lock and
    // the connection in it.
    stopWorker();
    destroyMessage();
    if (ownsChannel_) delete channel_;
}

// Cancels the connection, then waits for the thread. Do not call it with the channel's lock held:
// workerBody takes that lock to store its result, and the join would wait forever.
void SnsRequestScreen::stopWorker() {
    if (worker_ == nullptr) return;
    // A worker inside a client call would hold the GUI thread without bound.
    if (channel_ != nullptr) channel_->connection.cancel();
    worker_->Join();
    delete worker_;
    worker_ = nullptr;
}

GuiMessageWindow* SnsRequestScreen::openWaitMessage(const char* textId) {
    GuiManager* manager = getGuiManager();
    const std::int32_t id =
        manager->createSystemMessage(0, 0, 0, 0, textId, false, 0.0f, 0, 0, kWaitMessageKind, 0, false, 0);
    GuiProduct* product = manager->findProduct(id, true);
    auto* window = product != nullptr ? dynamic_cast<GuiMessageWindow*>(product) : nullptr;
    if (window == nullptr) return nullptr;
    window->setPlacement(1, 1);
    window->setDrawLayer(2);
    // Without auto-destroy a closed window stays findable, so update can see that the player
    // closed it; the screen then destroys it itself.
    window->setFlags(kFlagAutoDestroy, false);
    window->setFlags(kFlagKeepsRunning, true);
    return window;
}

// Looks the window up by id each time instead of keeping a pointer, so a window that was destroyed
// elsewhere comes back as null and not as a dangling pointer.
GuiMessageWindow* SnsRequestScreen::messageWindow() const {
    if (messageId_ < 0) return nullptr;
    GuiProduct* product = getGuiManager()->findProduct(messageId_, true);
    return product != nullptr ? dynamic_cast<GuiMessageWindow*>(product) : nullptr;
}

void SnsRequestScreen::showWaitMessage(const char* textId) {
    GuiMessageWindow* window = messageWindow();
    if (window == nullptr) {
        window = openWaitMessage(textId);
        if (window == nullptr) return;
        messageId_ = window->getId();
    }
    window->setKeyGuideText(kKeyHelp);
    window->open(false, true);
}

void SnsRequestScreen::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    startRequest();
}

void SnsRequestScreen::startRequest() {
    if (GuiMessageWindow* window = messageWindow()) window->open(false, true);
    // One worker per screen: opening again with the worker still there starts no second request,
    // and if done_ is set the next update handles the stored result once more.
    if (worker_ == nullptr) {
        worker_ = new ::Varn::Kiva::Engine::Common::Thread();
        worker_->SetArgumentEntry(&SnsRequestScreen::workerEntry, this);
        // The engine's defaults: "KivaThread", 65,536 bytes, the caller's priority.
        ::Varn::Kiva::Engine::Common::ThreadParameters parameters;
        if (!worker_->Start(parameters)) {
            debugPrintf("[SNS] the request's thread did not start\n");
            plat::os::ScopedCriticalSection hold(lock());
            // Stores what a worker would have stored, so update takes the usual failure path and
            // the wait message does not stay up.
            result_ = sns::kSnsNoService;
            done_ = 1;
        }
    }
    state_ = kStateRunning;
}

void SnsRequestScreen::workerEntry(void* self) {
    static_cast<SnsRequestScreen*>(self)->workerBody();
}

// runRequest runs without the lock, as it may block for long; just the outcome is stored under it.
// done_ shares that hold with result_ and detail_, so a reader that sees done_ sees both of them
// complete.
void SnsRequestScreen::workerBody() {
    // The GUI hears of a downloaded picture on the main thread, never on this one.
    const ThreadUtil::GameThreadScope gameThread;
    const std::int32_t r = runRequest();
    plat::os::ScopedCriticalSection hold(lock());
    result_ = r;
    if (r != 0 || keepsDetailOnSuccess()) detail_ = client().getLastError();
    done_ = 1;
}

// Called from the prologue on the worker. The inner block lets the lock go before the hook, so a
// derived onRequestStarted can call other services without holding up the GUI thread.
void SnsRequestScreen::markStarted() {
    {
        plat::os::ScopedCriticalSection hold(lock());
        started_ = 1;
    }
    onRequestStarted();
}

// Brings the service up before a request's own calls; a non-zero return is the request's result.
// The two callbacks are plain functions without captures, so the screen travels as owner and is
// cast back.
std::int32_t SnsRequestScreen::prologue() {
    sns::SnsRequestStart start;
    start.specialMode = sns::isSnsSpecialMode();
    start.markStarted = [](void* owner) { static_cast<SnsRequestScreen*>(owner)->markStarted(); };
    start.endsBeforeStart = [](void* owner) { return static_cast<SnsRequestScreen*>(owner)->endsBeforeStart(); };
    start.owner = this;
    return sns::beginSnsRequest(client(), connection(), start);
}

// For callers that do not hold the lock. followUp runs with it held and reads the result through
// resultLocked or the member itself.
std::int32_t SnsRequestScreen::getResult() {
    ChannelHold hold(channel_);
    return result_;
}

std::int32_t SnsRequestScreen::getDetail() {
    ChannelHold hold(channel_);
    return detail_;
}

bool SnsRequestScreen::requestStarted() {
    ChannelHold hold(channel_);
    return started_ != 0;
}

bool SnsRequestScreen::isDone() {
    ChannelHold hold(channel_);
    return done_ != 0;
}

bool SnsRequestScreen::messageClosed() const {
    GuiMessageWindow* window = messageWindow();
    // A window that no longer exists counts as closed, so a result message that could not be made
    // does not keep the screen open.
    return window == nullptr || window->stateByte() == kClosed;
}

void SnsRequestScreen::destroyMessage() {
    if (messageId_ >= 0 && messageWindow() != nullptr) getGuiManager()->destroyProduct(messageId_, true);
    messageId_ = -1;
}

void SnsRequestScreen::closeMessage() {
    if (GuiMessageWindow* window = messageWindow()) {
        // A window that is already closed is destroyed here; one still showing gets auto-destroy
        // and is closed with its normal transition. In both cases the id is dropped, which leaves
        // messageId_ free for the result message.
        if (window->stateByte() == kClosed) {
            getGuiManager()->destroyProduct(messageId_, true);
        } else {
            window->setFlags(kFlagAutoDestroy, true);
            window->close(false);
        }
    }
    messageId_ = -1;
}

void SnsRequestScreen::openResultMessage(const char* text, bool readyText) {
    const std::int32_t id = readyText ? util::openSystemMessageText(text) : util::openSystemMessage(text);
    GuiProduct* product = id >= 0 ? getGuiManager()->findProduct(id, true) : nullptr;
    if (product != nullptr) {
        product->setDrawLayer(2);
        product->setFlags(kFlagAutoDestroy, false);
        // messageId_ is set just for a window that was found. If none was, it keeps the -1 left by
        // closeMessage, and the next update sees the message as closed and ends the screen.
        product->open(false, true);
        messageId_ = id;
    }
    state_ = kStateResult;
}

void SnsRequestScreen::openFailureMessage() {
    if (const char* id = snsFailureTextId(kind_, result_, aborted_ != 0)) {
        openResultMessage(id);
        return;
    }
    // No fixed text fits the code, so one is composed from the number; the buffer belongs to this
    // function and is freed after the message has been opened.
    char* text = api::newSnsPostText(result_, 0);
    openResultMessage(text);
    delete[] text;
}

void SnsRequestScreen::closeNow() {
    close(false);
    state_ = kStateIdle;
}

void SnsRequestScreen::followUp() {
    if (result_ != 0)
        openFailureMessage();
    else
        closeNow();
}

// Drives the screen on the GUI thread. While running, it turns a closed wait message or a lost
// client into a cancel, then looks for done_. After a result message, it waits for that to close.
// The remaining states, idle included, go to updateExtraState, so an override must check the state
// first.
void SnsRequestScreen::update(float ms) {
    if (state_ == kStateRunning) {
        GuiMessageWindow* window = messageWindow();
        if (window != nullptr && isClosingOrClosed(window)) {
            // The player closed the wait message. aborted_ stays as it is, so what follows depends
            // on the result the cancelled call returns.
            connection().cancel();
        } else if (aborted_ == 0 && requestStarted() && !client().isReady()) {
            connection().cancel();
            aborted_ = 1;
        }
        // The lock is held through closeMessage and followUp. The cancels above must not wait for
        // done_: they are what makes a blocked worker finish.
        plat::os::ScopedCriticalSection hold(lock());
        if (done_ != 0) {
            closeMessage();
            followUp();
        }
    } else if (state_ == kStateResult && kind_ != SnsScreenKind::kReadPost) {
        if (messageClosed()) {
            destroyMessage();
            close(false);
            state_ = kStateIdle;
            // Called last, when the message is gone and the state is idle, so a listener told from
            // here finds the screen finished.
            onResultClosed();
        }
    } else {
        updateExtraState();
    }
    GuiProduct::update(ms);
}

// ---- sign-in ----

SnsLogin::SnsLogin() : SnsRequestScreen("#SnsLogin", SnsScreenKind::kLogin, kWaitText) {}

SnsLogin::~SnsLogin() {
    stopWorker();
}

// At the title screen the request ends before it starts. The flag is kept because runRequest must
// then return 0 without asking for the received posts.
bool SnsLogin::endsBeforeStart() {
    endedAtTitle_ = main::currentMainState() == main::STATE_TITLE;
    return endedAtTitle_;
}

std::int32_t SnsLogin::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    if (endedAtTitle_) return 0;
    return received_.fetch(connection());
}

void SnsLogin::followUp() {
    // Applied on the GUI thread, not on the worker that fetched it. After a sign-in that ended at
    // the title nothing is present, and apply returns at once.
    if (resultLocked() == 0) received_.apply();
    SnsRequestScreen::followUp();
}

// ---- received posts ----

std::int32_t SnsReceivedPosts::fetch(sns::SnsConnection& connection) {
    std::int32_t values[sns::kStatusValueCount] = {};
    sns::getStatusFlags(values);
    count = 0;
    status = sns::SocialReply{};
    std::int32_t received = 0;
    if (const std::int32_t r = connection.getUserStatus(values, sns::kStatusValueCount, records, sns::kMaxPostRecords,
                                                        &received, &status))
        return r;
    // The count comes from the service, while records has room for kMaxPostRecords. The clamp
    // keeps later loops inside the array: a reported -1 becomes 0, a number too large becomes the
    // maximum.
    if (received < 0 || received > sns::kMaxPostRecords) {
        debugPrintf("[SNS] %d received posts reported, %d kept\n", received,
                    std::clamp(received, 0, sns::kMaxPostRecords));
        received = std::clamp(received, 0, sns::kMaxPostRecords);
    }
    count = received;
    present = true;
    return 0;
}

void SnsReceivedPosts::apply() {
    if (!present) return;
    // Cleared first, so one fetch is stored once, even if apply is called again.
    present = false;
    db::snsPostSlots().storeFetched(records, count);
    sns::storeApplicationFlags(status.flagBlock);
    db::setSnsLikeCount(std::int32_t(status.values[0]));
    db::setSnsPostCount(std::int32_t(status.values[1]));
}

// ---- Twitter link ----

SnsTwitter::SnsTwitter() : SnsRequestScreen("#SnsTwitter", SnsScreenKind::kTwitter, kWaitText) {}

SnsTwitter::~SnsTwitter() {
    stopWorker();
}

std::int32_t SnsTwitter::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    if (const std::int32_t r = connection().linkTwitter(&accounts_)) return r;
    twitterId_ = accounts_.getInt64("twitter_id");
    debugPrintf("[DEBUG]TwitterId=%" PRId64 "\n", twitterId_);
    if (const char* name = accounts_.getString("screen_name")) debugPrintf("[DEBUG]screen_name=%s\n", name);
    // A negative id means that no account is linked yet. The request still succeeds, but brings a
    // code for the player to enter, which followUp shows.
    if (twitterId_ < 0) {
        if (const std::int32_t r = connection().getTwitterCode(code_, std::int32_t(sizeof code_))) return r;
        // followUp measures the code with strlen, so the last byte is forced to zero in case the
        // service filled the whole buffer.
        code_[sizeof code_ - 1] = 0;
    }
    return 0;
}

void SnsTwitter::followUp() {
    if (resultLocked() != 0) {
        openFailureMessage();
        return;
    }
    if (twitterId_ >= 0) {
        closeNow();
        return;
    }
    char text[256];
    GuiString form;
    form.set("$f_sns_22");
    const char* resolved = form.text();
    // The game's text is used only if the id was really resolved; a text that still starts with
    // "$" is the bare id, and the plain English line takes its place.
    if (form.isResolved() && resolved != nullptr && resolved[0] != 0 && resolved[0] != '$') {
        char code[64] = {};
        // Copies at most 63 bytes into a zeroed buffer of 64, which leaves the terminator in
        // place.
        std::memcpy(code, code_, std::min(std::strlen(code_), sizeof code - 1));
        GuiTextArgument argument;
        argument.text = code;
        util::localizeTextCodes(text, sizeof text, resolved, &argument, 1);
    } else {
        std::snprintf(text, sizeof text, "Twitter Auth Code: %s", code_);
    }
    openResultMessage(text, true);
}

// Reached after a result message was shown and closed. An account that is already linked ends
// through closeNow, which sets the state to idle without passing here.
void SnsTwitter::onResultClosed() {
    if (SnsTwitterListener* listener = listener_) listener->onFinished(detailLocked() == 0);
}

// ---- post ----

SnsPost::SnsPost(std::int32_t byArea) : SnsRequestScreen("#SnsPost", SnsScreenKind::kPost, "$sns_s013_a") {
    std::uintptr_t word = 0;
    // The configuration hands the text over as an address in an integer word. A missing or zero
    // entry gives an empty link instead of a null pointer.
    const char* link = io::getExeConfig().getIntList("sns_link_uri", &word, 1) == 1 && word != 0
                           ? reinterpret_cast<const char*>(word)
                           : "";
    post_.addString("link_uri", link);
    sns::writePostPlace(post_, byArea != 0);
    if (GuiTextureManager* textures = GuiTextureManager::getInstance())
        if (GuiTextureManager::TextureInfo* info = textures->getTexture("#backup")) picture_ = info->drawTexture();
}

SnsPost::~SnsPost() {
    stopWorker();
}

void SnsPost::addText(sns::SnsParamList& list, const char* name, const char* text) {
    char* utf8 = newUtf8(text);
    list.addString(name, utf8);
    delete[] utf8;
}

void SnsPost::setSubject(const char* text) {
    addText(post_, "subject", text);
}
void SnsPost::setTitle(const char* text) {
    addText(post_, "title", text);
}
void SnsPost::setCaption(const char* text) {
    addText(post_, "caption", text);
}
void SnsPost::setMessage(const char* text) {
    addText(post_, "message", text);
}
void SnsPost::setNickname(const char* text) {
    addText(profile_, "nickname", text);
}
void SnsPost::setComment(const char* text) {
    addText(profile_, "comment", text);
}

void SnsPost::setItemId(const FixedName& id) {
    // The name need not end in a zero within its fixed size, so the buffer has one byte more and
    // starts zeroed.
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, id.chars, FixedName::kSize);
    post_.addString("item_id", text);
}

void SnsPost::setCategory(std::int32_t category) {
    post_.addInt("category", category);
}

void SnsPost::onRequestStarted() {
    facebookFailed_ = false;
    // Without this setting the post carries no token and no Facebook failure is noted. With it, a
    // token that cannot be had does not stop the post; facebookFailed_ makes runRequest report it
    // at the end.
    if (!db::getConfigFlag(19)) return;
    if (sns::isSnsResultFlagSet(sns::kSnsFlagFacebookFailed)) {
        facebookFailed_ = true;
        return;
    }
    sns::SnsTokenAccess scope;
    if (sns::isSnsServiceAvailable())
        post_.addString("fb_token", sns::snsFacebookToken());
    else
        facebookFailed_ = true;
}

// The order matters: texts are checked first, then the picture is uploaded because the post needs
// its id, then the post is sent because the score needs the post's id. The profile and the
// statistics follow. An error after the post returns its code, although the post itself has been
// made.
std::int32_t SnsPost::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    const SnsPictureSources from = sources();
    // Texts the service refuses end the post before any picture goes.
    struct Check {
        const sns::SnsParamList* list;
        const char* name;
    };
    for (const Check& check : {Check{&post_, "subject"}, Check{&profile_, "nickname"}, Check{&profile_, "comment"}}) {
        const char* text = check.list->getString(check.name);
        // A text that was not set is not checked, so it cannot cause a refusal.
        if (text == nullptr) continue;
        std::int32_t status = 0;
        const std::int32_t r = connection().checkText(text, &status);
        debugPrintf("[DEBUG]%s status=%d\n", check.name, status);
        if (r != 0) return r;
        // Two different failures: r tells whether the call worked, while status 0 is the service's
        // answer that the text is refused.
        if (status == 0) return sns::kSnsTextRefused;
    }
    char number[32];
    // A picture already known to the service is used by its id, with no upload and with
    // chara_flags "0".
    if (imageId_ != -1) {
        std::snprintf(number, sizeof number, "%" PRId64, imageId_);
        post_.addString("image_id", number);
        post_.addString("chara_flags", "0");
    } else {
        std::int64_t uploaded = -1;
        bool sent = false;
        std::int32_t r = 0;
        // With the switches on, the picture is the "#backup" texture taken at construction, and
        // without that texture the post goes out with no image. Otherwise the screen capture is
        // uploaded. Once an upload was tried, its failure ends the post.
        if (from.screenEnvSwitchesOn()) {
            if (picture_ != nullptr) {
                r = uploadFrom(connection(), from.fromTexture(picture_), &uploaded);
                sent = true;
            }
        } else {
            r = uploadFrom(connection(), from.fromScreenCapture(), &uploaded);
            sent = true;
        }
        if (sent) {
            if (r != 0) return r;
            debugPrintf("[DEBUG]imageId=%" PRId64 "\n", uploaded);
            if (uploaded != -1) {
                std::snprintf(number, sizeof number, "%" PRId64, uploaded);
                post_.addString("image_id", number);
                std::snprintf(number, sizeof number, "%u", std::uint32_t(charaFlags_));
                post_.addString("chara_flags", number);
            }
        }
    }
    if (db::getConfigFlag(20)) post_.addString("with_twitter", "1");
    std::int64_t postId = -1;
    bool facebook = facebookFailed_, twitter = false;
    // 14, 15 and 16 mean that the post was made but not shared to Facebook, Twitter or both, so
    // the run goes on and reports it at the end. An earlier token failure adds up: facebookFailed_
    // set and a 15 from here give 16.
    switch (const std::int32_t r = connection().post(post_, &postId)) {
    case 0: break;
    case 14: facebook = true; break;
    case 15: twitter = true; break;
    case 16: facebook = twitter = true; break;
    default: return r;
    }
    debugPrintf("[DEBUG]postId=%" PRId64 "\n", postId);
    // A battle time of zero or more marks a post with a score; a negative one skips this step.
    if (battleTime_ >= 0) {
        sns::SnsParamList score;
        score.addInt64("post_id", postId);
        score.addInt("battle_score", battleScore_);
        score.addInt("battle_time", battleTime_);
        sns::writeBattleScore(score);
        std::int64_t scoreId = -1;
        if (const std::int32_t r = connection().postScore(score, &scoreId)) return r;
    }
    std::int64_t profileImage = -1;
    if (from.screenEnvSwitchesOn())
        if (const std::int32_t r = uploadFrom(connection(), from.fromScreenCapture(), &profileImage)) return r;
    // Without an upload the id goes out as -1, which SnsReadProf does not try to download, since
    // it is not above 10000.
    profile_.addInt64("image_id", profileImage);
    sns::writeCurrentEquipment(profile_);
    if (const std::int32_t r = connection().sendParams(profile_)) return r;
    sns::SnsParamList statistics;
    sns::writePlayStatistics(statistics);
    if (const std::int32_t r = connection().sendParams(statistics)) return r;
    if (facebook && twitter) return 16;
    if (facebook) return 14;
    if (twitter) return 15;
    return 0;
}

void SnsPost::followUp() {
    // The partial results 14 to 16 also come here and get a text built from their number. An
    // aborted request fails even if its result was 0.
    if (resultLocked() != 0 || aborted()) {
        openFailureMessage();
        return;
    }
    // The local count is raised by one at once, so it is up to date without another status
    // request.
    db::setSnsPostCount(db::getSnsPostCount() + 1);
    if (listener_ != nullptr) listener_->onPosted();
    openResultMessage("$sns_s014_a");
}

// ---- nickname check ----

SnsCheckNickname::SnsCheckNickname()
    : SnsRequestScreen("#SnsCheckNickname", SnsScreenKind::kCheckNickname, "$f_sns_47") {}

SnsCheckNickname::~SnsCheckNickname() {
    stopWorker();
}

void SnsCheckNickname::setNickname(const char* text) {
    char* utf8 = newUtf8(text);
    // The cut leaves room for the terminator and falls between characters, so the service does not
    // get half of one at the end of a long name.
    const std::size_t length = wholeUtf8Length(utf8, kNicknameSize - 1);
    std::memcpy(nickname_, utf8, length);
    nickname_[length] = 0;
    delete[] utf8;
}

std::int32_t SnsCheckNickname::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    std::int32_t status = 0;
    const std::int32_t r = connection().checkText(nickname_, &status);
    debugPrintf("[DEBUG]nickname status=%d\n", status);
    if (r != 0) return r;
    // The call can succeed and still refuse the name: status 0 is turned into a failure code so
    // that followUp shows a message.
    return status == 0 ? sns::kSnsTextRefused : 0;
}

void SnsCheckNickname::followUp() {
    if (resultLocked() != 0 || aborted())
        openFailureMessage();
    else
        closeNow();
}

// ---- like ----

SnsLike::SnsLike(std::uint32_t postIdLow, std::uint32_t postIdHigh)
    : SnsRequestScreen("#SnsLike", SnsScreenKind::kLike, "$f_sns_27"), postId_{postIdLow, postIdHigh} {}

SnsLike::~SnsLike() {
    stopWorker();
}

std::int32_t SnsLike::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    return connection().like(joinHalves(postId_), &likeCount_);
}

void SnsLike::followUp() {
    if (resultLocked() != 0) {
        openFailureMessage();
        return;
    }
    char name[36] = {};
    // Each \x05 marks an end of the name. Writing at most 35 of the 36 zeroed bytes keeps one free
    // for the second terminator. A name of 32 bytes fits with both marks; a longer one is cut and
    // loses the closing mark.
    std::snprintf(name, 35, "\x05%s\x05", posterName_.text() != nullptr ? posterName_.text() : "");
    util::addSecondTerminator(name);
    GuiString form;
    form.set("$f_sns_15");
    GuiTextArgument argument;
    argument.text = name;
    char text[256];
    util::localizeTextCodes(text, sizeof text, form.text() != nullptr ? form.text() : "", &argument, 1);
    openResultMessage(text, true);
    if (listener_ != nullptr) listener_->onLiked();
}

// ---- report ----

SnsReport::SnsReport(std::uint32_t postIdLow, std::uint32_t postIdHigh)
    : SnsRequestScreen("#SnsReport", SnsScreenKind::kReport, "$f_sns_27"), postId_{postIdLow, postIdHigh} {}

SnsReport::~SnsReport() {
    // The worker reads text_ in runRequest, so it must be joined before the text is freed. For the
    // same reason setReportText must not be called while a request runs.
    stopWorker();
    delete[] text_;
}

void SnsReport::setReportText(const char* text) {
    delete[] text_;
    text_ = newUtf8(text);
}

void SnsReport::open(bool immediate, bool withInput) {
    // The others open the screen first; this one its message and worker.
    startRequest();
    GuiProduct::open(immediate, withInput);
}

std::int32_t SnsReport::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    return connection().report(joinHalves(postId_), text_ != nullptr ? text_ : "");
}

void SnsReport::followUp() {
    if (resultLocked() != 0)
        openFailureMessage();
    else
        openResultMessage("$f_sns_29");
}

// ---- read post ----

SnsReadPost::SnsReadPost(std::uint32_t postIdLow, std::uint32_t postIdHigh)
    : SnsRequestScreen("#SnsReadPost", SnsScreenKind::kReadPost, kWaitText), postId_{postIdLow, postIdHigh} {}

SnsReadPost::~SnsReadPost() {
    // Joined first because the worker may still be setting picture_; releasing before that could
    // miss a request made in the last moment.
    stopWorker();
    if (picture_ != nullptr)
        if (GuiLoadManager* loader = GuiLoadManager::instance()) loader->releaseRequest(picture_);
}

// Gives the channel and its ownership to the caller, for example to start an SnsReadProf on the
// same connection. The worker is stopped first, as that needs channel_. Call it after the running
// state is over, since update works on the channel there.
SnsChannel* SnsReadPost::handOverChannel() {
    stopWorker();
    SnsChannel* channel = channel_;
    channel_ = nullptr;
    ownsChannel_ = false;
    return channel;
}

std::int32_t SnsReadPost::runRequest() {
    if (const std::int32_t r = prologue()) return r;
    if (const std::int32_t r = connection().readPost(joinHalves(postId_), &post_)) return r;
    char key[16];
    for (std::int32_t i = 0; i < 6; ++i) {
        std::snprintf(key, sizeof key, "flag_%d", i);
        debugPrintf("[DEBUG]%s=%d\n", key, post_.getInt(key));
    }
    const std::int64_t imageId = post_.getInt64("image_id");
    debugPrintf("[DEBUG]imageId=%" PRId64 "\n", imageId);
    if (imageId > kBuiltInPictures) {
        std::int32_t error = 0;
        picture_ = downloadPicture(*channel_, imageId, kPostPicture, "fb_preview", &error);
        // A picture that cannot be had fails the whole read, although the post itself has arrived.
        if (picture_ == nullptr) return error;
        pictureFromWorker_ = true;
    }
    imageId_ = imageId;
    // The status and received posts are fetched with each post read; if this fails, the read fails
    // too, and picture_ is released by the destructor.
    return received_.fetch(connection());
}

void SnsReadPost::showResult() {
    closeMessage();
    if (resultLocked() == 0) {
        closeNow();
    } else {
        openFailureMessage();
        // openFailureMessage leaves kStateResult, which for this screen means waiting for the
        // picture. It is changed here so that updateExtraState waits for the message to close.
        setRequestState(kStateResultMessage);
    }
}

void SnsReadPost::followUp() {
    if (resultLocked() == 0) received_.apply();
    // Neither a failure nor a downloaded picture needs waiting for; other posts ask the loader for
    // a numbered picture first.
    if (resultLocked() != 0 || pictureFromWorker_) {
        showResult();
        if (requestState() != kStateIdle) setRequestState(kStateResultMessage);
        return;
    }
    // Ids from 0 to 9999 keep their last three digits: 3012 gives picture 12. A negative id or
    // exactly 10000, which was not downloaded either, gives picture 0.
    const std::int32_t number = imageId_ >= 0 && imageId_ < kBuiltInPictures ? std::int32_t(imageId_ % 1000) : 0;
    if (GuiLoadManager* loader = GuiLoadManager::instance()) picture_ = loader->requestSnsPicture(number, true);
    setRequestState(kStateResult);
}

void SnsReadPost::updateExtraState() {
    if (requestState() == kStateResult) {
        // Both load states end the wait, and a missing request does too, so the screen does not
        // hang when there is no loader.
        if (picture_ == nullptr || picture_->state == kLoadLoaded || picture_->state == kLoadHeld) {
            showResult();
            if (requestState() != kStateIdle) setRequestState(kStateResultMessage);
        }
    } else if (requestState() == kStateResultMessage) {
        if (messageClosed()) {
            destroyMessage();
            closeNow();
        }
    }
}

// ---- read profile ----

SnsReadProf::SnsReadProf(const char* onlineId, SnsChannel* channel)
    : SnsRequestScreen("#SnsReadProf", SnsScreenKind::kReadProf, nullptr, channel), handedOver_(channel != nullptr) {
    if (onlineId != nullptr) std::memcpy(onlineId_, onlineId, std::min(std::strlen(onlineId), sizeof onlineId_ - 1));
}

SnsReadProf::~SnsReadProf() {
    stopWorker();
    if (picture_ != nullptr)
        if (GuiLoadManager* loader = GuiLoadManager::instance()) loader->releaseRequest(picture_);
}

void SnsReadProf::showWaitMessage() {
    // The wait message is closed by update when a running request is done. Opened in any other
    // state, it would have nothing to close it.
    if (requestState() != kStateRunning) return;
    SnsRequestScreen::showWaitMessage(kWaitText);
}

std::int32_t SnsReadProf::runRequest() {
    // A handed-over connection has been through the prologue in the screen before, so the profile
    // is read directly.
    if (!handedOver_)
        if (const std::int32_t r = prologue()) return r;
    if (const std::int32_t r = connection().readProfile(onlineId_, &profile_)) return r;
    const std::int64_t imageId = profile_.getInt64("image_id");
    debugPrintf("[DEBUG]imageId=%" PRId64 "\n", imageId);
    if (imageId > kBuiltInPictures) {
        std::int32_t error = 0;
        picture_ = downloadPicture(*channel_, imageId, kProfilePicture, "fb_prof", &error);
        if (picture_ == nullptr) return error;
        pictureFromWorker_ = true;
    }
    return 0;
}

void SnsReadProf::followUp() {
    if (resultLocked() != 0) {
        openFailureMessage();
        return;
    }
    if (pictureFromWorker_) {
        closeNow();
        return;
    }
    // A profile without a downloaded picture gets picture 0, whatever its image id, and the screen
    // stays open until that has loaded.
    if (GuiLoadManager* loader = GuiLoadManager::instance()) picture_ = loader->requestSnsPicture(0, false);
    setRequestState(kStatePicture);
}

void SnsReadProf::updateExtraState() {
    if (requestState() != kStatePicture) return;
    // With no request, or one that is held and not loaded, the screen gives up on the picture. The
    // pointer is cleared after the release so that the destructor does not release it a second
    // time.
    if (picture_ == nullptr || picture_->state == kLoadHeld) {
        if (picture_ != nullptr)
            if (GuiLoadManager* loader = GuiLoadManager::instance()) loader->releaseRequest(picture_);
        picture_ = nullptr;
        closeNow();
    } else if (picture_->state == kLoadLoaded) {
        if (GuiTextureManager* textures = GuiTextureManager::getInstance())
            textures->renameTexture("fb000", "fb_preview", "fb_prof");
        closeNow();
    }
}

}  // namespace vireo::gui::tarka::common
