#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceBaseAttribute.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFormatLocal.h>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

using detail::Reader;
using detail::Writer;
using Base = VfxResourceBaseAttribute;

std::uint32_t GetComponentWidth(std::uint8_t type) {
    return detail::ComponentWidth(type);
}

Base::Name::~Name() {
    if (text_) Common::Memory::Free(text_);
}

bool Base::Name::SetText(const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length > kMaxNameLength) return false;
    if (text_) Common::Memory::Free(text_);
    text_ = nullptr;
    if (!text) return true;
    text_ = detail::NewValues<char>(
        length + 1, "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceBaseAttribute::Name::Load");
    std::memcpy(text_, text, length + 1);
    return true;
}

std::uint32_t Base::Name::GetSize(std::uint32_t, const FileContext& context) {
    const std::uint32_t length = text_ ? std::uint32_t(std::strlen(text_)) : 0;
    return length + (context.Version() < 3 ? 5 : 1);
}

bool Base::Name::Save(std::uint32_t, std::uint8_t* output, bool, const FileContext&) {
    const std::size_t length = text_ ? std::strlen(text_) : 0;
    Writer w(output, false);
    w.Bytes(text_, length);
    w.U8(0);
    return true;
}

bool Base::Name::Load(const std::uint8_t* input, const std::uint8_t* end, bool, const FileContext& context) {
    Reader r(input, end, false);
    if (context.Version() < 3) r.Skip(4);
    if (!r.Ok()) return false;
    const std::uint8_t* text = r.Here();
    const std::size_t limit = r.Remaining() < kMaxNameLength + 1 ? r.Remaining() : kMaxNameLength + 1;
    const void* zero = std::memchr(text, 0, limit);
    if (!zero) {
        if (limit > kMaxNameLength)
            detail::Refuse("[Name] name longer than %u characters", kMaxNameLength);
        else
            detail::Refuse("[Name] name without its zero byte");
        return false;
    }
    return SetText(reinterpret_cast<const char*>(text));
}

IVfxResourceFileAttributeObject* Base::NameLibrary::CreateItem() {
    return Common::NewObject<Name>(
        detail::kCategoryItems,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceBaseAttribute::NameLibrary::Allocate",
        __FILE__, __LINE__);
}

namespace {
bool WideIndex(const FileContext& context) {
    return context.info && context.Kind() == kKindInstance && context.Revision() == 5 &&
           context.Version() == 1;
}
}  // namespace

std::uint32_t Base::Index::GetSize(std::uint32_t, const FileContext& context) {
    return WideIndex(context) ? 4 : 2;
}

bool Base::Index::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer(output, swap).S16(value);
    return true;
}

bool Base::Index::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                       const FileContext& context) {
    Reader r(input, end, swap);
    value = WideIndex(context) ? std::int16_t(r.U32() & 0xFFFF) : r.S16();
    return r.Ok();
}

void Base::Index::SwapBytes(const FileContext&) {
    value = swapShort(value);
}

std::uint32_t Base::DataTable::GetSize(std::uint32_t, const FileContext& context) {
    return context.Version() < 3 ? 7 : 8;
}

bool Base::DataTable::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U8(componentCount);
    w.U8(componentType);
    w.U8(third);
    w.U8(0);
    w.U32(size);
    return true;
}

bool Base::DataTable::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                           const FileContext& context) {
    Reader r(input, end, swap);
    componentCount = r.U8();
    componentType = r.U8();
    third = r.U8();
    if (context.Version() >= 3) r.Skip(1);
    size = r.U32();
    return r.Ok();
}

void Base::DataTable::SwapBytes(const FileContext&) {
    size = swapBytes32(size);
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
