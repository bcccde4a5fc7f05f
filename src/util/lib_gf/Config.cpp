#include <util/lib_gf/Config.h>

#include <cinttypes>
#include <cstring>
#include <new>

#include <plat/os/Process.h>
#include <util/lib_gf/LibGfLocal.h>
#include <util/lib_gf/NameHash.h>

namespace Gf {

namespace {

char* copyText(const char* text, std::size_t length) {
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        detail::debugPrint("[Config] no memory for a value of %zu bytes\n", length);
        return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

bool looksLikeAddress(const char* text) {
    int dots = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != '/' && (*p < '0' || *p > '9'))
            return false;
    }
    return dots == 3;
}

// Dotted fields shift into the value eight bits at a time; digits after the first '/' are the
// prefix length. Other characters are skipped.
void parseAddress(const char* text, std::uint32_t* value, std::uint32_t* mask) {
    std::uint32_t v = 0;
    std::uint32_t number = 0;
    std::uint32_t prefix = 0;
    bool afterSlash = false;
    bool havePrefix = false;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (afterSlash) {
                havePrefix = true;
                if (prefix < 1000) prefix = prefix * 10 + static_cast<std::uint32_t>(c - '0');
            } else {
                number = number * 10 + static_cast<std::uint32_t>(c - '0');
            }
        } else if ((c == '.' || c == '/' || c == '\0') && !afterSlash) {
            v = (v << 8) | number;
            number = 0;
            if (c == '/') afterSlash = true;
        }
        if (c == '\0') break;
    }
    *value = v;
    *mask = (havePrefix && prefix >= 1 && prefix <= 31) ? 0xFFFFFFFFu << (32 - prefix) : 0xFFFFFFFFu;
}

template <class T>
void destroyAll(GfList* buckets, std::uint32_t count) {
    for (std::uint32_t b = 0; b < count; ++b) {
        while (buckets[b].head != nullptr) {
            GfListNode* n = buckets[b].head;
            buckets[b].remove(n);
            delete static_cast<T*>(static_cast<GfHashedNodeBase<T>*>(n));
        }
    }
}

template <class T>
T* findByName(const GfList* buckets, std::uint32_t count, const char* name, std::size_t limit) {
    // The key is cut like the nodes' names were when they were built.
    if (name == nullptr) return nullptr;
    char key[256];
    const std::size_t length = std::strlen(name) < limit ? std::strlen(name) : limit;
    std::memcpy(key, name, length);
    key[length] = '\0';
    const GfList& bucket = buckets[hashString(key) % count];
    for (GfListNode* n = bucket.head; n != nullptr; n = n->next) {
        T* node = static_cast<T*>(static_cast<GfHashedNodeBase<T>*>(n));
        if (std::strcmp(node->name(), key) == 0) return node;
    }
    return nullptr;
}

}  // namespace

// ---- values ----

ConfigDetailString::ConfigDetailString(const char* text, std::size_t length) {
    if (text == nullptr) return;
    text_ = copyText(text, length);
    if (text_ == nullptr) return;
    if (looksLikeAddress(text_)) {
        flags_ |= kAddress;
        parseAddress(text_, &address_, &mask_);
    }
    if (length > 1 && text_[0] == '/' && text_[length - 1] == '/') {
        flags_ |= kPattern;
        pattern_ = copyText(text_ + 1, length - 2);
    }
}

ConfigDetailString::~ConfigDetailString() {
    delete[] text_;
    delete[] pattern_;
}

bool ConfigDetailString::isEqual(const ConfigDetailString* other) const {
    if (text_ == nullptr) return other->text_ == nullptr;
    if ((flags_ & kAddress) && (other->flags_ & kAddress)) {
        const std::uint32_t mask = mask_ & other->mask_;
        return (address_ & mask) == (other->address_ & mask);
    }
    if ((flags_ & kPattern) || (other->flags_ & kPattern)) return false;  // no pattern matching
    return other->text_ != nullptr && std::strcmp(text_, other->text_) == 0;
}

std::uint32_t ConfigDetailString::getHash() const {
    if (flags_ & kAddress) return 0;
    return hashString(text_);
}

void ConfigDetailString::debugPrint() const {
    detail::debugPrint("\t\tstring [0x%" PRIxPTR "][0x%" PRIxPTR "][%s]\n", reinterpret_cast<std::uintptr_t>(text_),
                       reinterpret_cast<std::uintptr_t>(this), text_ != nullptr ? text_ : "");
}

// ---- labels ----

ConfigDetail::ConfigDetail(const char* name, const char* valueList) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length > kMaxName) plat::os::fatal("ConfigDetail: label name longer than %zu characters", kMaxName);
    if (length > 0) std::memcpy(name_, name, length);
    hash_ = hashString(name_);
    if (valueList == nullptr) return;
    const char* end = std::strchr(valueList, '#');
    if (end == nullptr) end = valueList + std::strlen(valueList);
    if (end == valueList) return;
    const char* piece = valueList;
    for (const char* p = valueList;; ++p) {
        if (p == end || *p == ',') {
            addValue(piece, static_cast<std::size_t>(p - piece));
            if (p == end) break;
            piece = p + 1;
        }
    }
}

ConfigDetail::~ConfigDetail() { destroyAll<ConfigDetailString>(values_, kBuckets); }

void ConfigDetail::addValue(const char* text, std::size_t length) {
    auto* value = new (std::nothrow) ConfigDetailString(text, length);
    if (value == nullptr) {
        detail::debugPrint("[Config] no memory for a value of label %s\n", name_);
        return;
    }
    values_[value->getHash() % kBuckets].pushBack(value);
}

bool ConfigDetail::isEqual(const ConfigDetail* other) const { return std::strcmp(name_, other->name_) == 0; }

std::uint32_t ConfigDetail::getHash() const { return hash_; }

void ConfigDetail::debugPrint() const {
    detail::debugPrint("\tlabel [0x%" PRIxPTR "][0x%" PRIxPTR "][%s]\n", reinterpret_cast<std::uintptr_t>(this),
                       reinterpret_cast<std::uintptr_t>(name_), name_);
    for (Iterator it = firstValue(); it.value != nullptr; nextValue(it)) it.value->debugPrint();
}

std::uint32_t ConfigDetail::valueCount() const {
    std::uint32_t count = 0;
    for (const GfList& bucket : values_) count += bucket.count;
    return count;
}

ConfigDetail::Iterator ConfigDetail::firstValue() const {
    Iterator it{0, nullptr, values_};
    while (it.bucket < kBuckets && values_[it.bucket].head == nullptr) ++it.bucket;
    if (it.bucket < kBuckets)
        it.value = static_cast<ConfigDetailString*>(
            static_cast<GfHashedNodeBase<ConfigDetailString>*>(values_[it.bucket].head));
    return it;
}

void ConfigDetail::nextValue(Iterator& it) {
    if (it.value == nullptr) return;
    if (it.value->next != nullptr) {
        it.value = it.value->nextNode();
        return;
    }
    it.value = nullptr;
    while (++it.bucket < kBuckets) {
        if (it.buckets[it.bucket].head != nullptr) {
            it.value = static_cast<ConfigDetailString*>(
                static_cast<GfHashedNodeBase<ConfigDetailString>*>(it.buckets[it.bucket].head));
            return;
        }
    }
}

// ---- tags ----

ConfigElement::ConfigElement(const char* name) {
    if (name != nullptr) std::strncpy(name_, name, kMaxName);
    hash_ = hashString(name_);
}

ConfigElement::~ConfigElement() { destroyAll<ConfigDetail>(details_, kBuckets); }

bool ConfigElement::isEqual(const ConfigElement* other) const { return std::strcmp(name_, other->name_) == 0; }

std::uint32_t ConfigElement::getHash() const { return hash_; }

void ConfigElement::debugPrint() const {
    detail::debugPrint("tag <%s><0x%" PRIxPTR ">\n", name_, reinterpret_cast<std::uintptr_t>(this));
    for (const GfList& bucket : details_)
        for (GfListNode* n = bucket.head; n != nullptr; n = n->next)
            static_cast<ConfigDetail*>(static_cast<GfHashedNodeBase<ConfigDetail>*>(n))->debugPrint();
}

ConfigDetail* ConfigElement::findDetail(const char* name) const {
    // No label can carry a longer name, so such a lookup finds nothing.
    if (name == nullptr || std::strlen(name) > ConfigDetail::kMaxName) return nullptr;
    return findByName<ConfigDetail>(details_, kBuckets, name, ConfigDetail::kMaxName);
}

void ConfigElement::addDetail(ConfigDetail* detail) {
    if (detail != nullptr) details_[detail->getHash() % kBuckets].pushBack(detail);
}

// ---- root ----

ConfigRoot::~ConfigRoot() { destroyAll<ConfigElement>(elements_, kBuckets); }

ConfigElement* ConfigRoot::findElement(const char* name) const {
    return findByName<ConfigElement>(elements_, kBuckets, name, ConfigElement::kMaxName);
}

void ConfigRoot::addElement(ConfigElement* element) {
    if (element != nullptr) elements_[element->getHash() % kBuckets].pushBack(element);
}

void ConfigRoot::debugPrint() const {
    for (const GfList& bucket : elements_)
        for (GfListNode* n = bucket.head; n != nullptr; n = n->next)
            static_cast<ConfigElement*>(static_cast<GfHashedNodeBase<ConfigElement>*>(n))->debugPrint();
}

}  // namespace Gf
