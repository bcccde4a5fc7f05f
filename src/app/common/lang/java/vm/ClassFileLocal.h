// Inside the class loader: the reader that turns a Java class file into a prepared class
// image, and the walker that checks an image and moves its addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The reader's line per refused input. The fuzz build feeds it hundreds of thousands of
// refused inputs a minute, so there the lines are compiled out (arguments still checked).
#ifdef VIREO_FUZZ_BUILD
#define VIREO_CLASS_READER_LOG(...)          \
    do {                                     \
        if (false) std::printf(__VA_ARGS__); \
    } while (0)
#else
#define VIREO_CLASS_READER_LOG(...) std::printf(__VA_ARGS__)
#endif

namespace vireo::lang::java {
struct ConstantEntry;
}

namespace vireo::lang::java::detail {

constexpr std::uint32_t kImageRecordBytes = 56;
constexpr std::uint32_t kCodePadBytes = 16;  // after every code buffer, filled with 0xFF

// Reads a class file into a prepared image (record at offset 0, every address an offset
// from the image's start, marker 0x53535353). False (after one message naming the fault)
// for a truncated or malformed file and for refused constants (unknown tags, among them
// the method handles and dynamic constants of lambdas and string concatenation).
bool buildImageFromClassFile(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& image);

// Checks every address, count and index of the image at image (size bytes) and rewrites
// each stored address a as a - from + to; class links are cleared and static values zeroed.
// False (after one message) when any address, length or index lies outside the image or
// names the wrong kind of constant; the image may then be half rewritten.
bool relocateImage(std::uint8_t* image, std::size_t size, std::uint32_t from, std::uint32_t to);

// Member references cache their resolution in the entry (see JavaVmCode.cpp); images
// carry none.
void clearMemberCache(ConstantEntry& e);

// Argument slots of a method descriptor "(...)R" (two for J and D); -1 when malformed.
int descriptorArgSlots(const char* descriptor);

}  // namespace vireo::lang::java::detail
