// libFuzzer entry over the download job's read loop with the service's replies taken from the
// bytes: per call a result, a received count and a finished flag, and per buffer whether the
// file controller has one. Every buffer the job takes must come back exactly once (written or
// returned), no write may reach past its buffer or the picture, a failure must abort and end
// the stream with an error, and a success must have written whole chunks in order.
#include <app/common/sns/PhotoJobs.h>
#include <app/common/sns/SnsClientTesting.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace vireo::sns;

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::int32_t word() {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= std::uint32_t(byte()) << (8 * b);
        return std::int32_t(w);
    }
};
Bytes* gBytes = nullptr;

void check(bool ok) {
    if (!ok) std::abort();
}

class Service final : public SocialTransport {
public:
    std::int32_t downloadImage(std::int64_t, std::int32_t, void* buffer, std::int32_t capacity, std::int32_t* received,
                               std::int32_t* spare, std::int32_t* finished) override {
        const std::uint8_t mode = gBytes->byte();
        std::int32_t count = 0;
        switch (mode & 3) {
            case 0: count = capacity; break;
            case 1: count = gBytes->word(); break;  // anything the service may claim
            case 2: count = gBytes->byte(); break;
            default: count = 0; break;
        }
        // The service fills at most the buffer, whatever it claims.
        if (count > 0) std::memset(buffer, 0x5A, std::size_t(std::min(count, capacity)));
        *received = count;
        *spare = 0;
        *finished = (mode & 4) != 0;
        return (mode & 0x18) == 0x18 ? std::int32_t(gBytes->byte()) : 0;
    }
};

class Stream final : public PhotoReadStream {
public:
    std::int32_t total = 0;
    std::int32_t written = 0;
    std::set<std::uint8_t*> out;
    bool aborted = false, ended = false;
    std::int32_t begin(std::int32_t t) override {
        total = t;
        return 1;
    }
    std::uint8_t* takeBuffer(std::int32_t size) override {
        check(size > 0 && size <= kPhotoReadChunk);
        if ((gBytes->byte() & 0x0F) == 0x0F) return nullptr;
        auto* b = new std::uint8_t[std::size_t(size)];
        out.insert(b);
        return b;
    }
    void returnBuffer(std::uint8_t* b) override {
        check(out.erase(b) == 1);
        delete[] b;
    }
    void write(std::uint8_t* b, std::int32_t offset, std::int32_t length) override {
        check(out.erase(b) == 1);
        check(offset == written && length >= 0 && length <= kPhotoReadChunk && offset + length <= total);
        written += length;
        delete[] b;
    }
    void end() override { ended = true; }
    void abort(std::int32_t code) override {
        check(code == kPhotoAbortCode);
        aborted = true;
    }
};

SocialTransport* openService(std::int32_t) {
    return new Service();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes{data, size};
    gBytes = &bytes;
    setTransportFactory(&openService);
    {
        SnsConnection connection;
        plat::os::CriticalSection lock;
        WaitCondition condition(&lock);
        DownloadTextureJob job(&lock, &condition, &connection);
        Stream stream;
        const std::int32_t total = kDownloadWidth * kDownloadHeight * 4;
        const std::int32_t result = job.read(stream, 1, total);
        check(stream.out.empty());
        check(stream.ended);
        check(job.isDone());
        if (result == 1) {
            check(!stream.aborted && job.error() == 0);
        } else {
            check(result == -1 && stream.aborted && job.error() != 0);
        }
    }
    setTransportFactory(nullptr);
    gBytes = nullptr;
    return 0;
}
