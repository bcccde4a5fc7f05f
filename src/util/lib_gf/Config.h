// The keyed three-level configuration tree: tags (ConfigElement, e.g. an executable's file
// name), labels under a tag (ConfigDetail, a setting's key) and value strings under a label
// (ConfigDetailString). Values are plain text, IPv4 addresses with an optional prefix length
// ("10.0.0.0/8", compared under the narrower mask) or patterns between slashes, which match
// nothing. Nodes own their children; the tree is not locked: fill it before readers start.
#pragma once
#include <cstddef>
#include <cstdint>

#include <util/lib_gf/GfList.h>

namespace Gf {

class ConfigDetailString : public GfHashedNodeBase<ConfigDetailString> {
public:
    static constexpr std::uint32_t kAddress = 1u << 0;  // digits, '.' and '/' only, exactly three dots
    static constexpr std::uint32_t kPattern = 1u << 1;  // "/.../", longer than one character

    // Copies length bytes of text; a null text makes a value without text.
    ConfigDetailString(const char* text, std::size_t length);
    ~ConfigDetailString() override;

    bool isEqual(const ConfigDetailString* other) const override;
    std::uint32_t getHash() const override;  // 0 for every address
    void debugPrint() const override;

    const char* text() const { return text_; }        // null when the value has none
    const char* pattern() const { return pattern_; }  // the text between the slashes, or null
    std::uint32_t flags() const { return flags_; }

private:
    char* text_ = nullptr;
    char* pattern_ = nullptr;
    std::uint32_t flags_ = 0;
    std::uint32_t address_ = 0;
    std::uint32_t mask_ = 0xFFFFFFFFu;
};

class ConfigDetail : public GfHashedNodeBase<ConfigDetail> {
public:
    static constexpr std::size_t kMaxName = 63;
    static constexpr std::uint32_t kBuckets = 8;

    // Walks the values bucket by bucket; value is null once past the last (bucket == kBuckets).
    struct Iterator {
        std::uint32_t bucket;
        ConfigDetailString* value;
        const GfList* buckets;
    };

    // valueList: pieces separated by ',' up to the first '#' (the rest is a comment); null for
    // none. A name longer than 63 characters is a caller's error and stops the program.
    ConfigDetail(const char* name, const char* valueList);
    ~ConfigDetail() override;

    bool isEqual(const ConfigDetail* other) const override;
    std::uint32_t getHash() const override;
    void debugPrint() const override;

    const char* name() const { return name_; }
    std::uint32_t valueCount() const;
    Iterator firstValue() const;
    static void nextValue(Iterator& it);

private:
    void addValue(const char* text, std::size_t length);

    char name_[kMaxName + 1] = {};
    std::uint32_t hash_ = 0;
    GfList values_[kBuckets];
};

class ConfigElement : public GfHashedNodeBase<ConfigElement> {
public:
    static constexpr std::size_t kMaxName = 127;
    static constexpr std::uint32_t kBuckets = 8;

    explicit ConfigElement(const char* name);  // a longer name is cut to 127 characters
    ~ConfigElement() override;

    bool isEqual(const ConfigElement* other) const override;
    std::uint32_t getHash() const override;
    void debugPrint() const override;

    const char* name() const { return name_; }
    ConfigDetail* findDetail(const char* name) const;  // null when absent
    void addDetail(ConfigDetail* detail);              // takes ownership; null is ignored

private:
    char name_[kMaxName + 1] = {};
    std::uint32_t hash_ = 0;
    GfList details_[kBuckets];
};

class ConfigRoot {
public:
    static constexpr std::uint32_t kBuckets = 64;

    ConfigRoot() = default;
    ~ConfigRoot();
    ConfigRoot(const ConfigRoot&) = delete;
    ConfigRoot& operator=(const ConfigRoot&) = delete;

    ConfigElement* findElement(const char* name) const;  // null when absent
    void addElement(ConfigElement* element);             // takes ownership; null is ignored
    void debugPrint() const;

private:
    GfList elements_[kBuckets];
};

}  // namespace Gf
