// The GENP reader (format: GENP-format.txt beside this file). Builds the values of a document
// with the current GpHeap of the calling thread. Malformed data gives an empty handle and one
// report line; the reader never reads outside [data, data + length).
#pragma once
#include <cstddef>
#include <cstdint>

#include <genplib/GpObj.h>

class GpReader {
public:
    static constexpr int kMaxDepth = 64;  // nesting of lists and dictionaries

    // length < 0: no bound, for trusted data built in memory only.
    GpReader(const void* data, std::ptrdiff_t length);

    // Every top-level value in one GP_LIST; an empty handle when the data is malformed or
    // memory ran out. Reads the document once: a second call finds nothing left.
    GpVar parse();
    bool error() const { return error_; }

    struct Token {
        enum Kind : std::uint8_t { kNone, kValue, kList, kDict, kKeyName, kKeyNumber };
        Kind kind;
        GpType type;
        std::uint32_t flags;
        std::uint32_t size;  // list or dict count, blob length
        union {
            std::int32_t i;
            std::uint32_t u;
            float f;
        } value;
        const std::uint8_t* bytes;  // text (terminated within the data) or blob bytes, in place
    };

private:
    bool next(Token& token);
    bool fail(const char* what);
    bool take(std::size_t n, const std::uint8_t** at);
    GpVar build(const Token& token, int depth);
    std::size_t remaining() const;

    const std::uint8_t* begin_;
    const std::uint8_t* cur_;
    const std::uint8_t* end_;  // null when unbounded
    bool error_ = false;
    bool reported_ = false;
    Token previous_{};
};

// Parses a whole document: GpReader(data, length).parse().
GpVar gpParse(const void* data, std::ptrdiff_t length);
