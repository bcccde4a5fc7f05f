// The social network layer as the database's feed requests see it: a transport per request
// (kind 0 posts, kind 1 the information text), the application's 256-flag table a post
// reply fills, and the feed layer's position record. This program has no network service:
// its transport answers every call with an error code taken from its error-flag byte, so
// each request ends with that state. Tests install a transport of their own.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::sns {

constexpr std::int32_t kTransportPosts = 0;
constexpr std::int32_t kTransportInfo = 1;
constexpr std::int32_t kRequestKindPosts = 6;
constexpr std::int32_t kMaxPostRecords = 16;

// One fetched post as the service hands it over (112 bytes).
struct SocialPostRecord {
    std::int64_t postId;
    char name[32];
    std::int32_t value;
    std::int32_t kind;
    char screenName[64];  // first byte 0: none
};
static_assert(sizeof(SocialPostRecord) == 112, "a fetched post is 112 bytes");

struct SocialReply {
    std::uint32_t values[2];
    std::uint8_t flagBlock[32];  // 256 flags, most significant bit first
};

// Every operation answers 0 on success or an error code. abort may come from another thread
// while a call blocks; the call then returns with an error.
class SocialTransport {
public:
    virtual ~SocialTransport() = default;
    virtual std::int32_t statusWord() = 0;
    virtual std::int32_t connect() = 0;
    virtual std::int32_t authenticate() = 0;
    // Up to capacity records; *count the records stored.
    virtual std::int32_t requestRecords(std::int32_t requestKind, SocialPostRecord* out, std::int32_t capacity,
                                        std::int32_t* count, SocialReply* reply) = 0;
    // Up to maximum bytes of text; *length the bytes read.
    virtual std::int32_t readText(char* buffer, std::int32_t maximum, std::int32_t* length) = 0;
    virtual void abort() = 0;
};

// A new transport of the kind (owned by the caller); null when none can be had.
SocialTransport* openTransport(std::int32_t kind);
void closeTransport(SocialTransport* transport);
// Replaces the program's transport (tests); null restores it.
using TransportFactory = SocialTransport* (*)(std::int32_t kind);
void setTransportFactory(TransportFactory factory);

// The program's transport: bit 0 answers 12 (authenticate 3 when it is the only bit),
// bit 1 4, bit 2 10, bit 3 13; no bit set, 1.
void setErrorFlags(std::uint8_t flags);
std::uint8_t errorFlags();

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
