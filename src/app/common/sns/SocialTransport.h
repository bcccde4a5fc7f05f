// The seam behind SnsConnection's service operations, and what the database keeps of the
// feed: the application's 256-flag table a post reply fills and the feed position record.
// The program installs no transport: every connection then answers from snsResultFlags.
// Tests install one to stand for the service; each operation it does not override answers
// as the program does.
#pragma once
#include <app/common/sns/SnsParamList.h>

#include <atomic>
#include <cstdint>

namespace vireo::sns {

constexpr std::int32_t kTransportPosts = 0;
constexpr std::int32_t kTransportInfo = 1;
constexpr std::int32_t kStatusValueCount = 6;
constexpr std::int32_t kMaxPostRecords = 16;

// One received entry of a status request as the database keeps it (112 bytes).
struct SocialPostRecord {
    std::int64_t postId;
    char name[32];
    std::int32_t value;
    std::int32_t kind;
    char screenName[64];  // first byte 0: none
};
static_assert(sizeof(SocialPostRecord) == 112, "a fetched post is 112 bytes");

// The status record of a status request: two words and 256 flags, most significant bit first.
struct SocialReply {
    std::uint32_t values[2];
    std::uint8_t flagBlock[32];
};

// The result of every operation while no service answers (see SnsClient.h).
std::int32_t resultFromFlags();
std::int32_t checkLoginFromFlags();

class SocialTransport {
public:
    virtual ~SocialTransport() = default;
    virtual std::int32_t connect() { return resultFromFlags(); }
    virtual std::int32_t checkLogin() { return checkLoginFromFlags(); }
    virtual std::int32_t checkText(const char*, std::int32_t*) { return resultFromFlags(); }
    virtual std::int32_t post(const SnsParamList&, std::int64_t*) { return resultFromFlags(); }
    virtual std::int32_t postScore(const SnsParamList&, std::int64_t*) { return resultFromFlags(); }
    virtual std::int32_t sendParams(const SnsParamList&) { return resultFromFlags(); }
    virtual std::int32_t linkTwitter(SnsParamList*) { return resultFromFlags(); }
    virtual std::int32_t getTwitterCode(char*, std::int32_t) { return resultFromFlags(); }
    virtual std::int32_t beginImageUpload(std::int32_t, std::int32_t) { return resultFromFlags(); }
    virtual std::int32_t uploadImageChunk(std::int32_t, const void*, std::int32_t, std::int64_t*) {
        return resultFromFlags();
    }
    // received: bytes written to buffer; finished: the service has no more.
    virtual std::int32_t downloadImage(std::int64_t, std::int32_t, void*, std::int32_t, std::int32_t*,
                                       std::int32_t*, std::int32_t*) {
        return resultFromFlags();
    }
    // Up to capacity entries; *count the entries the service says it stored.
    virtual std::int32_t getUserStatus(const std::int32_t*, std::int32_t, SocialPostRecord*, std::int32_t,
                                       std::int32_t*, SocialReply*) {
        return resultFromFlags();
    }
    virtual std::int32_t like(std::int64_t, std::int32_t*) { return resultFromFlags(); }
    virtual std::int32_t report(std::int64_t, const char*) { return resultFromFlags(); }
    virtual std::int32_t readPost(std::int64_t, SnsParamList*) { return resultFromFlags(); }
    virtual std::int32_t readProfile(const char*, SnsParamList*) { return resultFromFlags(); }
    // Up to capacity bytes of text; *length the bytes the service says it wrote.
    virtual std::int32_t readNotice(char*, std::int32_t, std::int32_t*) { return resultFromFlags(); }
    // May come from another thread while a call blocks; the call then returns.
    virtual void cancel() {}
};

// The transport a new connection of the kind gets (owned by the connection); null: none.
using TransportFactory = SocialTransport* (*)(std::int32_t kind);
void setTransportFactory(TransportFactory factory);
TransportFactory transportFactory();

// The application's flag table of 256 flags (written by a post fetch's worker).
void storeApplicationFlags(const std::uint8_t block[32]);
bool applicationFlag(std::int32_t index);  // false outside 0..255
void clearApplicationFlags();

// Where the feed layer stands; reset at a new game.
struct SocialFeedPositionRecord {
    std::int32_t position = 0;
    std::int64_t lastPostId = -1;
    void reset() {
        position = 0;
        lastPostId = -1;
    }
};
SocialFeedPositionRecord& feedPosition();

}  // namespace vireo::sns
