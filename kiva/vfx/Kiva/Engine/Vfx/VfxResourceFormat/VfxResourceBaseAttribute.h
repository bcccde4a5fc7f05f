// The small records the effect resource files are built from: a zero-terminated name, the
// list of names, a 16-bit index into another list and the descriptor of one typed array. Their
// sizes follow the version, revision and kind of the header they are read under.
#pragma once
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

constexpr std::uint32_t kMaxNameLength = 511;  // a longer name refuses the file

// Text of length + 1 bytes (version 3 on), or a 4-byte word, the text and its zero (before).
class VfxResourceBaseAttribute::Name : public IVfxResourceFileAttributeObject {
public:
    Name() = default;
    ~Name() override;
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    // False for a name without its zero byte before end or longer than 511 characters.
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;

    const char* GetText() const { return text_; }
    bool SetText(const char* text);  // false (unchanged) beyond 511 characters

private:
    char* text_ = nullptr;
};

class VfxResourceBaseAttribute::NameLibrary : public VfxResourceFileAttributeLibrary {
public:
    Name* GetName(std::uint32_t i) const { return static_cast<Name*>(GetItem(i)); }

protected:
    IVfxResourceFileAttributeObject* CreateItem() override;
};

// s16, -1 when unset; 4 bytes (low half kept) in instance files of version 1, revision 5.
class VfxResourceBaseAttribute::Index : public IVfxResourceFileAttributeObject {
public:
    Index() = default;
    explicit Index(std::int16_t v) : value(v) {}
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::int16_t value = -1;
};

// Component count, component type, a third byte carried through, and the array's byte size:
// 8 bytes from version 3 on, 7 (size word at 3) before.
class VfxResourceBaseAttribute::DataTable : public IVfxResourceFileAttributeObject {
public:
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::uint8_t componentCount = 0;
    std::uint8_t componentType = 0;
    std::uint8_t third = 0;
    std::uint32_t size = 0;
};

// Element width of a component type (4 for 0-2; 2 for 3, 4, 7, 9; 1 for 5, 6, 8; 0 unknown).
std::uint32_t GetComponentWidth(std::uint8_t type);

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
