// The social-network request screens: each runs one request against the client on a worker
// thread of its own ("KivaThread") while the GUI keeps drawing, and shows what the player sees
// through system message windows: a wait message while the request runs, then a result
// message, or nothing when the screen closes on success. A screen is created closed and
// registered, given its inputs and listener, opened once, and destroyed by its owner once its
// state byte reads closed.
//
// The screen lock guards done, result, detail and request-started; the worker takes it only
// to write them, never around a client call. Everything else the worker writes (lists, ids,
// received posts) is read by the GUI thread only after it has seen done under the lock, and
// the database is written only on the GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/sns/PhotoJobs.h>
#include <app/common/sns/SnsClient.h>
#include <app/common/sns/SnsParamList.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common {
class Thread;
}
namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui {
class GuiMessageWindow;
struct GuiLoadRequest;
}  // namespace vireo::gui

namespace vireo::loader {
class PictureStream;
}

namespace vireo::gui::tarka::common {

class SnsLikeListener;
class SnsPostListener;

// Told when the Twitter link's result message closes; ok when the detail is 0.
class SnsTwitterListener {
public:
    virtual ~SnsTwitterListener() = default;
    virtual void onFinished(bool ok) = 0;
};

enum class SnsScreenKind : std::int32_t {
    kLogin,
    kTwitter,
    kPost,
    kCheckNickname,
    kLike,
    kReport,
    kReadPost,
    kReadProf,
};

// The failure message of a request: the text id for a result (and a dropped connection), or
// null where the client's own text for the code is shown (gui::api::getSnsErrorText). An
// empty id is the empty text, a window that is still opened and dismissed.
const char* snsFailureTextId(SnsScreenKind kind, std::int32_t result, bool aborted);

// What a request needs besides its connection: the client, the connection, the lock and the
// wait condition, kept apart so that a read post can hand them to the profile read after it.
struct SnsChannel {
    SnsChannel() = default;
    SnsChannel(const SnsChannel&) = delete;
    SnsChannel& operator=(const SnsChannel&) = delete;

    sns::SnsClient client;
    sns::SnsConnection connection;
    plat::os::CriticalSection lock;
    sns::WaitCondition condition{&lock};
};

// Where a posted picture is read from; the game reads the GUI's capture stream. Tests
// install their own; null from a factory means no reader could be had.
struct SnsPictureSources {
    sns::PhotoPictureReader* (*fromTexture)(::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) = nullptr;
    sns::PhotoPictureReader* (*fromScreenCapture)() = nullptr;
    // All screen-environment switches of the scene are on.
    bool (*screenEnvSwitchesOn)() = nullptr;
};
// An empty entry takes the game's own.
void setSnsPictureSources(const SnsPictureSources& sources);
// A reader over the screen capture from the installed sources (the caller's); null when none
// could be had.
sns::PhotoPictureReader* snsScreenCaptureReader();

// The loader's picture stream as the photo jobs drive it.
class SnsPictureStream final : public sns::PhotoReadStream {
public:
    explicit SnsPictureStream(loader::PictureStream& stream) : stream_(stream) {}
    std::int32_t begin(std::int32_t totalSize) override;
    std::uint8_t* takeBuffer(std::int32_t size) override;
    void returnBuffer(std::uint8_t* buffer) override;
    void write(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) override;
    void end() override;
    void abort(std::int32_t code) override;

private:
    loader::PictureStream& stream_;
};

// The block upload of a picture: begins at the first block, sends every block with its
// running index (bytes so far / 5,120), returns the first result other than 0. A reader that
// runs dry before its last block ends the upload with 1, never as a success. The reader is
// the caller's.
std::int32_t uploadPicture(sns::SnsConnection& connection, sns::PhotoPictureReader& reader, std::int64_t* imageId);

// The one pattern of every request screen.
class SnsRequestScreen : public GuiProduct {
public:
    static constexpr std::int32_t kStateIdle = 0;
    static constexpr std::int32_t kStateRunning = 1;
    static constexpr std::int32_t kStateResult = 2;
    static constexpr std::int32_t kWaitMessageKind = 6;

    ~SnsRequestScreen() override;
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;

    SnsScreenKind kind() const { return kind_; }
    std::int32_t requestState() const { return state_; }
    // Read after the screen reads closing or closed.
    std::int32_t getResult();
    std::int32_t getDetail();
    bool requestStarted();
    // The worker has ended (the GUI thread acts on it at its next update).
    bool isDone();
    bool aborted() const { return aborted_ != 0; }
    bool hasWorker() const { return worker_ != nullptr; }
    GuiMessageWindow* messageWindow() const;
    SnsChannel* channel() const { return channel_; }

    // A system message window of the text (kind 6), placed (1, 1) on draw layer 2, not
    // destroying itself, flag 0x80; closed. Null when none can be made.
    static GuiMessageWindow* openWaitMessage(const char* textId);

protected:
    // channel: taken over (then the request counts as started) or, when null, made here.
    // waitTextId null: no wait message until one is asked for.
    SnsRequestScreen(const char* name, SnsScreenKind kind, const char* waitTextId, SnsChannel* channel = nullptr);

    // The request after nothing has run yet (prologue included); on the worker.
    virtual std::int32_t runRequest() = 0;
    // Whether the detail is kept when the result is 0.
    virtual bool keepsDetailOnSuccess() const { return true; }
    // The GUI thread's answer to a done request, under the lock; default: a failure message,
    // or close at once.
    virtual void followUp();
    // The screen is past its result message (state 2 ended).
    virtual void onResultClosed() {}
    // The extra states of a screen (3 and on); called before the base's update.
    virtual void updateExtraState() {}
    // After the started mark (the worker, the lock released).
    virtual void onRequestStarted() {}
    // After the checks, before the started mark: true ends the request there with 0.
    virtual bool endsBeforeStart() { return false; }

    // Opens the wait message and, the first time, starts the worker; state 1.
    void startRequest();
    // The prologue through the shared request sequence: 0 when the request may go on.
    std::int32_t prologue();
    // Ends the worker: cancels the connection (a worker inside a client call returns), then
    // joins. Every concrete screen calls it first in its destructor: the worker calls back
    // into the screen.
    void stopWorker();
    // Closes the wait message (destroyed at once when already closed).
    void closeMessage();
    // A result message of the text or "$" id (readyText: a finished text, never split into
    // choices), opened; state 2.
    void openResultMessage(const char* text, bool readyText = false);
    void openFailureMessage();
    void closeNow();
    void showWaitMessage(const char* textId);
    void setRequestState(std::int32_t state) { state_ = state; }
    bool messageClosed() const;
    void destroyMessage();

    sns::SnsClient& client() { return channel_->client; }
    sns::SnsConnection& connection() { return channel_->connection; }
    plat::os::CriticalSection& lock() { return channel_->lock; }
    std::int32_t resultLocked() const { return result_; }
    std::int32_t detailLocked() const { return detail_; }

    SnsChannel* channel_ = nullptr;
    bool ownsChannel_ = true;

private:
    static void workerEntry(void* self);
    void workerBody();
    void markStarted();

    SnsScreenKind kind_;
    std::int32_t done_ = 0;
    std::int32_t result_ = 0;
    ::Varn::Kiva::Engine::Common::Thread* worker_ = nullptr;
    std::int32_t messageId_ = -1;
    std::int32_t state_ = kStateIdle;
    std::int32_t detail_ = 0;
    std::int32_t started_ = 0;
    std::uint8_t aborted_ = 0;
};

// The received posts of a sign-in or a read post, as the worker keeps them for the GUI
// thread to apply.
struct SnsReceivedPosts {
    bool present = false;
    std::int32_t count = 0;
    sns::SocialPostRecord records[sns::kMaxPostRecords] = {};
    sns::SocialReply status = {};
    // The worker's part: the status request and what it answered.
    std::int32_t fetch(sns::SnsConnection& connection);
    // The GUI thread's: into the database (posts, status bits, the two counters).
    void apply();
};

// Signs in and fetches the received posts; at the title it succeeds at once.
class SnsLogin final : public SnsRequestScreen {
public:
    SnsLogin();
    ~SnsLogin() override;

protected:
    std::int32_t runRequest() override;
    bool endsBeforeStart() override;
    void followUp() override;

private:
    bool endedAtTitle_ = false;  // the worker's
    SnsReceivedPosts received_;
};

class SnsTwitter final : public SnsRequestScreen {
public:
    SnsTwitter();
    ~SnsTwitter() override;
    // Cleared by an owner that goes before the screen.
    void setListener(SnsTwitterListener* listener) { listener_ = listener; }
    SnsTwitterListener* listener() const { return listener_; }
    std::int64_t twitterId() const { return twitterId_; }
    const char* authCode() const { return code_; }

protected:
    std::int32_t runRequest() override;
    void followUp() override;
    void onResultClosed() override;

private:
    SnsTwitterListener* listener_ = nullptr;
    std::int64_t twitterId_ = -1;
    char code_[64] = {};
    sns::SnsParamList accounts_;
};

class SnsPost final : public SnsRequestScreen {
public:
    explicit SnsPost(std::int32_t byArea);
    ~SnsPost() override;

    void setSubject(const char* text);
    void setTitle(const char* text);
    void setCaption(const char* text);
    void setMessage(const char* text);
    void setNickname(const char* text);
    void setComment(const char* text);
    void setItemId(const FixedName& id);
    void setCategory(std::int32_t category);
    void setCharaFlags(std::int32_t flags) { charaFlags_ = flags; }
    void setBattleScore(std::int32_t score) { battleScore_ = score; }
    void setBattleTime(std::int32_t time) { battleTime_ = time; }
    void setImageId(std::int64_t id) { imageId_ = id; }
    void setListener(SnsPostListener* listener) { listener_ = listener; }

    const sns::SnsParamList& postList() const { return post_; }
    const sns::SnsParamList& profileList() const { return profile_; }
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* pictureTexture() const { return picture_; }

protected:
    std::int32_t runRequest() override;
    bool keepsDetailOnSuccess() const override { return false; }
    void followUp() override;
    void onRequestStarted() override;

private:
    void addText(sns::SnsParamList& list, const char* name, const char* text);

    sns::SnsParamList post_;
    sns::SnsParamList profile_;
    std::int32_t battleScore_ = -1;
    std::int32_t battleTime_ = -1;
    std::int64_t imageId_ = -1;
    std::int32_t charaFlags_ = 0;
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* picture_ = nullptr;
    SnsPostListener* listener_ = nullptr;
    bool facebookFailed_ = false;  // the worker's, from its token step
};

class SnsCheckNickname final : public SnsRequestScreen {
public:
    static constexpr std::size_t kNicknameSize = 48;
    SnsCheckNickname();
    ~SnsCheckNickname() override;
    // The UTF-8 of the text, cut at the last whole character within 47 bytes.
    void setNickname(const char* text);
    const char* nickname() const { return nickname_; }

protected:
    std::int32_t runRequest() override;
    bool keepsDetailOnSuccess() const override { return false; }
    void followUp() override;

private:
    char nickname_[kNicknameSize] = {};
};

class SnsLike final : public SnsRequestScreen {
public:
    SnsLike(std::uint32_t postIdLow, std::uint32_t postIdHigh);
    ~SnsLike() override;
    void setPosterName(const char* text) { posterName_.copyFrom(text); }
    void setListener(SnsLikeListener* listener) { listener_ = listener; }
    std::int32_t likeCount() const { return likeCount_; }

protected:
    std::int32_t runRequest() override;
    bool keepsDetailOnSuccess() const override { return false; }
    void followUp() override;

private:
    std::uint32_t postId_[2];
    GuiString posterName_;
    std::int32_t likeCount_ = 0;
    SnsLikeListener* listener_ = nullptr;
};

class SnsReport final : public SnsRequestScreen {
public:
    SnsReport(std::uint32_t postIdLow, std::uint32_t postIdHigh);
    ~SnsReport() override;
    void setReportText(const char* text);
    const char* reportText() const { return text_; }
    void open(bool immediate, bool withInput) override;

protected:
    std::int32_t runRequest() override;
    bool keepsDetailOnSuccess() const override { return false; }
    void followUp() override;

private:
    std::uint32_t postId_[2];
    char* text_ = nullptr;
};

class SnsReadPost final : public SnsRequestScreen {
public:
    static constexpr std::int32_t kStateResultMessage = 3;
    SnsReadPost(std::uint32_t postIdLow, std::uint32_t postIdHigh);
    ~SnsReadPost() override;

    const sns::SnsParamList& postList() const { return post_; }
    std::int64_t imageId() const { return imageId_; }
    GuiLoadRequest* pictureRequest() const { return picture_; }
    // The channel goes to the profile read that follows; this screen forgets it.
    SnsChannel* handOverChannel();

protected:
    std::int32_t runRequest() override;
    void followUp() override;
    void updateExtraState() override;

private:
    void showResult();

    std::uint32_t postId_[2];
    sns::SnsParamList post_;
    std::int64_t imageId_ = -1;
    GuiLoadRequest* picture_ = nullptr;
    bool pictureFromWorker_ = false;
    SnsReceivedPosts received_;
};

class SnsReadProf final : public SnsRequestScreen {
public:
    static constexpr std::int32_t kStatePicture = 3;
    // channel: the read post's, handed over (null makes a new one).
    SnsReadProf(const char* onlineId, SnsChannel* channel);
    ~SnsReadProf() override;
    void showWaitMessage();

    const sns::SnsParamList& profileList() const { return profile_; }
    const char* onlineId() const { return onlineId_; }
    GuiLoadRequest* pictureRequest() const { return picture_; }
    bool channelHandedOver() const { return handedOver_; }

protected:
    std::int32_t runRequest() override;
    void followUp() override;
    void updateExtraState() override;

private:
    char onlineId_[64] = {};
    sns::SnsParamList profile_;
    GuiLoadRequest* picture_ = nullptr;
    bool pictureFromWorker_ = false;
    bool handedOver_ = false;
};

}  // namespace vireo::gui::tarka::common
