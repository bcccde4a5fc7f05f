/*
 * Counts named play events and turns the counts into text. The table hashes a name to a bucket and
 * hands out the node found or made there, and the caller sets it or counts into it. A node holds
 * raw bytes plus a type tag; the tag decides how increment grows the value and how
 * appendPlayLogValueText prints it.
 */
#include <util/lib_gf/PlayLog.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <util/lib_gf/LibGfLocal.h>
#include <util/lib_gf/NameHash.h>

namespace Gf {

namespace {

// The bounded appender: formats after the text's current end and never writes past size.
int appendFormatted(char* text, std::uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int appendFormatted(char* text, std::uint32_t size, const char* format, ...) {
    if (size == 0) return -1;
    // The search for the terminator is bounded, so an unterminated buffer is not read past its
    // end.
    const std::size_t used = strnlen(text, size);
    if (used >= size) return -1;  // not terminated within its own buffer
    const std::size_t room = size - used;
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + used, room, format, args);
    va_end(args);
    // vsnprintf reports the length it wanted, and the terminator needs a byte too. In a buffer of
    // 8 holding "abc" the room is 5: 1234 fits and returns 4, while 12345 returns -1 and leaves
    // "abc1234".
    return (n < 0 || static_cast<std::size_t>(n) >= room) ? -1 : n;
}

const char* orEmpty(const char* prefix) { return prefix != nullptr ? prefix : ""; }

}  // namespace

PlayLogParamHashNode::PlayLogParamHashNode(const char* name) : nameHash_(hashString(name)) {}

bool PlayLogParamHashNode::isEqual(const PlayLogParamHashNode* other) const {
    return other != nullptr && other->nameHash_ == nameHash_;
}

// Overwrites only the first four value bytes; the rest keep what they held.
void PlayLogParamHashNode::setInt(std::int32_t v, std::uint32_t type) {
    type_ = type;
    std::memcpy(value_, &v, sizeof v);
}

void PlayLogParamHashNode::setFloat(float v) {
    type_ = kTypeFloat;
    std::memcpy(value_, &v, sizeof v);
}

void PlayLogParamHashNode::setUint64(std::uint64_t v) {
    type_ = kTypeUint64;
    std::memcpy(value_, &v, sizeof v);
}

void PlayLogParamHashNode::setFloat4(const float v[4]) {
    type_ = kTypeFloat4;
    std::memcpy(value_, v, 4 * sizeof(float));
}

// The node must hold an integer or nothing yet, because the first four bytes are read as an
// integer whatever the tag says. The tag is kept, and 2147483647 plus 1 becomes -2147483648.
PlayLogParamHashNode& PlayLogParamHashNode::add(std::int32_t v) {
    if (type_ == kTypeNone) setInt(0), std::memset(value_, 0, sizeof value_);
    // The counter wraps like the 32-bit word it is.
    setInt(std::int32_t(std::uint32_t(getInt()) + std::uint32_t(v)), type_);
    return *this;
}

// An unused node stays unused here, unlike in addOne. A float counter stops growing at 16777216,
// where adding 1 no longer changes it.
PlayLogParamHashNode& PlayLogParamHashNode::increment() {
    switch (type_) {
        case kTypeInt:
        case kTypeInt2: setInt(std::int32_t(std::uint32_t(getInt()) + 1u), type_); break;
        case kTypeFloat: setFloat(getFloat() + 1.0f); break;
        case kTypeUint64: setUint64(getUint64() + 1u); break;
        default: break;
    }
    return *this;
}

// The first call on an unused node leaves the integer 1.
PlayLogParamHashNode& PlayLogParamHashNode::addOne() {
    if (type_ == kTypeNone) setInt(0), std::memset(value_, 0, sizeof value_);
    return increment();
}

std::int32_t PlayLogParamHashNode::getInt() const {
    std::int32_t v;
    std::memcpy(&v, value_, sizeof v);
    return v;
}

float PlayLogParamHashNode::getFloat(int index) const {
    float v = 0.0f;
    // Index 2 reads bytes 8 to 11; an index outside 0 to 3 gives 0.
    if (index >= 0 && index < 4) std::memcpy(&v, value_ + 4 * index, sizeof v);
    return v;
}

std::uint64_t PlayLogParamHashNode::getUint64() const {
    std::uint64_t v;
    std::memcpy(&v, value_, sizeof v);
    return v;
}

int appendIntText(char* text, std::uint32_t size, const char* prefix, std::int32_t value) {
    return appendFormatted(text, size, "%s%d", orEmpty(prefix), value);
}

int appendUint64Text(char* text, std::uint32_t size, const char* prefix, std::uint64_t value) {
    return appendFormatted(text, size, "%s%" PRIu64, orEmpty(prefix), value);
}

int appendFloatText(char* text, std::uint32_t size, const char* prefix, float value) {
    return appendFormatted(text, size, "%s%f", orEmpty(prefix), static_cast<double>(value));
}

int appendPlayLogValueText(char* text, std::uint32_t size, const PlayLogParamHashNode* node) {
    // A null node takes the type none, so the switch reaches the default branch without touching
    // the node.
    const std::uint32_t type = node != nullptr ? node->type() : PlayLogParamHashNode::kTypeNone;
    switch (type) {
    case PlayLogParamHashNode::kTypeInt:
    case PlayLogParamHashNode::kTypeInt2:
        return appendIntText(text, size, nullptr, node->getInt());
    case PlayLogParamHashNode::kTypeFloat:
        return appendFloatText(text, size, nullptr, node->getFloat());
    case PlayLogParamHashNode::kTypeUint64:
        return appendUint64Text(text, size, nullptr, node->getUint64());
    case PlayLogParamHashNode::kTypeFloat4: {
        int total = 0;
        // The floats follow each other without a separator: 1 and 2 start the text as
        // "1.0000002.000000". If a later one does not fit, the earlier ones stay in the buffer
        // although the result is -1.
        for (int i = 0; i < 4; ++i) {
            const int n = appendFloatText(text, size, nullptr, node->getFloat(i));
            if (n < 0) return -1;
            total += n;
        }
        return total;
    }
    default:
        return appendIntText(text, size, nullptr, 0);
    }
}

}  // namespace Gf

PlayLogParamTable::PlayLogParamTable() = default;

PlayLogParamTable::~PlayLogParamTable() { clear(); }

Gf::PlayLogParamHashNode* PlayLogParamTable::find(const char* name) const {
    // Nodes carry only the hash of their name, so a temporary node is a complete search key.
    const Gf::PlayLogParamHashNode key(name);
    return Gf::findInBucket(buckets_[key.getHash() % kBuckets], &key);
}

// The reference stays valid until clear() or the table's destruction frees the node.
Gf::PlayLogParamHashNode& PlayLogParamTable::findOrAdd(const char* name) {
    if (Gf::PlayLogParamHashNode* node = find(name)) return *node;
    auto* node = new (std::nothrow) Gf::PlayLogParamHashNode(name);
    if (node == nullptr) {
        Gf::detail::debugPrint("[PlayLog] no memory for parameter %s\n", name != nullptr ? name : "");
        // The fallback node sits in no bucket: find and count do not see it, and all names that
        // end up here share its value.
        return fallback_;
    }
    // Added only after find has failed, which keeps one node per hash.
    buckets_[node->getHash() % kBuckets].pushBack(node);
    return *node;
}

std::uint32_t PlayLogParamTable::count() const {
    std::uint32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) n += bucket.count;
    return n;
}

void PlayLogParamTable::clear() {
    for (Gf::GfList& bucket : buckets_) {
        // Unlinks each head before deleting it, so the list does not point at freed memory. The
        // fallback node is a member and keeps its value.
        while (bucket.head != nullptr) {
            Gf::GfListNode* n = bucket.head;
            bucket.remove(n);
            // The list stores base pointers, so the cast steps down through the hashed base to the
            // node's own type before deleting.
            delete static_cast<Gf::PlayLogParamHashNode*>(static_cast<Gf::GfHashedNodeBase<Gf::PlayLogParamHashNode>*>(n));
        }
    }
}

PlayLogParamTable& PlayLogParamTable::instance() {
    // Built on the first call and destroyed at normal program exit, when the destructor frees the
    // remaining nodes.
    static PlayLogParamTable table;
    return table;
}
