// Play-log parameters: typed counters of named play events ("battle.styleChange") kept in a
// 128-bucket table keyed by the name's hash, and the text forms the scripts read. Names are not
// kept: two names with the same hash are one parameter. Not locked: callers use one thread.
#pragma once
#include <cstdint>

#include <util/lib_gf/GfList.h>

namespace Gf {

class PlayLogParamHashNode : public GfHashedNodeBase<PlayLogParamHashNode> {
public:
    enum Type : std::uint32_t { kTypeNone = 0, kTypeInt = 1, kTypeInt2 = 2, kTypeFloat = 3, kTypeUint64 = 4, kTypeFloat4 = 5 };

    explicit PlayLogParamHashNode(const char* name);  // null: the hash of the empty text

    bool isEqual(const PlayLogParamHashNode* other) const override;  // same name hash
    std::uint32_t getHash() const override { return nameHash_; }

    std::uint32_t type() const { return type_; }
    void setInt(std::int32_t v, std::uint32_t type = kTypeInt);
    void setFloat(float v);
    void setUint64(std::uint64_t v);
    void setFloat4(const float v[4]);
    std::int32_t getInt() const;
    float getFloat(int index = 0) const;
    std::uint64_t getUint64() const;
    // Counting. A node not used yet becomes a zero integer first. add grows the 32-bit counter
    // by v; increment grows the value by one in its own type (an integer, a float or a 64-bit
    // integer; four floats are left alone); addOne is the first use, then increment.
    PlayLogParamHashNode& add(std::int32_t v);
    PlayLogParamHashNode& increment();
    PlayLogParamHashNode& addOne();

private:
    std::uint32_t type_ = kTypeNone;
    alignas(8) std::uint8_t value_[16] = {};
    std::uint32_t nameHash_ = 0;
};

// Each appends the optional prefix, then the number, to the terminated text in a buffer of size
// bytes. Result: bytes appended, or -1 when they did not all fit (what fitted stays, terminated).
int appendIntText(char* text, std::uint32_t size, const char* prefix, std::int32_t value);     // "%d"
int appendUint64Text(char* text, std::uint32_t size, const char* prefix, std::uint64_t value);  // "%llu"
int appendFloatText(char* text, std::uint32_t size, const char* prefix, float value);           // "%f"

// The scripts' form of a parameter: an integer, a float, a 64-bit integer or four floats one
// after another by type; anything else, and a missing node, as the integer 0.
int appendPlayLogValueText(char* text, std::uint32_t size, const PlayLogParamHashNode* node);

}  // namespace Gf

// The play logger's table of parameters. Owns its nodes; the fallback node answers when a new
// node cannot be allocated, so callers always get a node to count into.
class PlayLogParamTable {
public:
    static constexpr std::uint32_t kBuckets = 128;

    PlayLogParamTable();
    ~PlayLogParamTable();
    PlayLogParamTable(const PlayLogParamTable&) = delete;
    PlayLogParamTable& operator=(const PlayLogParamTable&) = delete;

    Gf::PlayLogParamHashNode& findOrAdd(const char* name);
    Gf::PlayLogParamHashNode* find(const char* name) const;  // null when absent
    Gf::PlayLogParamHashNode& fallback() { return fallback_; }
    std::uint32_t count() const;
    void clear();  // frees every node

    static PlayLogParamTable& instance();  // the program's table, made on first use

private:
    Gf::GfList buckets_[kBuckets];
    Gf::PlayLogParamHashNode fallback_{nullptr};
};
