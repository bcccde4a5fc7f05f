// MD5 message digest (RFC 1321), for integrity checks, save digests and derived ids.
// A context belongs to one thread at a time; md5Final wipes it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Gf {

struct Md5Context {
    std::uint32_t state[4];
    std::uint64_t bitCount;
    std::uint8_t buffer[64];
};
static_assert(sizeof(Md5Context) == 88, "the context keeps its 88-byte layout");

void md5Init(Md5Context* context);
void md5Update(Md5Context* context, const void* bytes, std::size_t length);
// Writes the 16-byte digest and clears the context; start again with md5Init.
void md5Final(std::uint8_t digest[16], Md5Context* context);

// The same steps as an object.
class Md5 {
public:
    Md5() { md5Init(&context_); }
    void init() { md5Init(&context_); }
    void update(const void* bytes, std::size_t length) { md5Update(&context_, bytes, length); }
    void final(std::uint8_t digest[16]) { md5Final(digest, &context_); }

private:
    Md5Context context_;
};

}  // namespace Gf
