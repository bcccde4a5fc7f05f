#include <Kiva/Engine/Vfx/Common/EffectFile.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFormatLocal.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceModelAttribute.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

using detail::Reader;
using detail::Writer;

std::uint32_t swapBytes32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

float swapFloatBytes(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = swapBytes32(bits);
    std::memcpy(&value, &bits, 4);
    return value;
}

std::uint16_t swapBytes16(std::uint16_t v) {
    return std::uint16_t((v >> 8) | (v << 8));
}

namespace detail {

std::uint32_t ComponentWidth(std::uint8_t type) {
    switch (type) {
        case 0:
        case 1:
        case 2:
            return 4;
        case 3:
        case 4:
        case 7:
        case 9:
            return 2;
        case 5:
        case 6:
        case 8:
            return 1;
        default:
            return 0;
    }
}

void SwapComponents(std::uint8_t* data, std::uint8_t type, std::uint32_t count) {
    const std::uint32_t width = ComponentWidth(type);
    for (std::uint32_t i = 0; i < count; ++i, data += width) {
        if (width == 4) {
            std::uint32_t v;
            std::memcpy(&v, data, 4);
            v = swapBytes32(v);
            std::memcpy(data, &v, 4);
        } else if (width == 2) {
            std::swap(data[0], data[1]);
        }
    }
}

void Refuse(const char* format, ...) {
#ifdef VIREO_FUZZ_BUILD
    (void)format;
#else
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Common::Io::Printer::GetInstance()->Print(1, "%s", line);
#endif
}

}  // namespace detail

std::uint32_t FileContext::Version() const {
    return info ? info->version : 0;
}
std::uint32_t FileContext::Revision() const {
    return info ? info->revision : 0;
}
std::uint32_t FileContext::Kind() const {
    return info ? info->kind : 0;
}

std::uint32_t IVfxResourceFileAttributeObject::GetSize(std::uint32_t, const FileContext&) {
    return 0;
}
bool IVfxResourceFileAttributeObject::Save(std::uint32_t, std::uint8_t*, bool, const FileContext&) {
    return false;
}
bool IVfxResourceFileAttributeObject::Load(const std::uint8_t*, const std::uint8_t*, bool,
                                           const FileContext&) {
    return true;
}
void IVfxResourceFileAttributeObject::SwapBytes(const FileContext&) {}

// --- header and chunk header

std::uint32_t FileInfo::GetSize(std::uint32_t, const FileContext&) {
    return kFileInfoSize;
}

bool FileInfo::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U8(byteOrder);
    w.Fill(0, 3);
    w.U32(kind);
    w.U32(version);
    w.U32(revision);
    return true;
}

bool FileInfo::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap, const FileContext&) {
    Reader r(input, end, swap);
    byteOrder = r.U8();
    r.Skip(3);
    kind = r.U32();
    version = r.U32();
    revision = r.U32();
    return r.Ok();
}

void FileInfo::SwapBytes(const FileContext&) {
    kind = swapBytes32(kind);
    version = swapBytes32(version);
    revision = swapBytes32(revision);
}

std::uint32_t ChunkInfo::GetSize(std::uint32_t, const FileContext&) {
    return kChunkInfoSize;
}

bool ChunkInfo::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U8(type);
    w.Skip(3);
    w.U32(size);
    return true;
}

bool ChunkInfo::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap, const FileContext&) {
    Reader r(input, end, swap);
    type = r.U8();
    r.Skip(3);
    size = r.U32();
    return r.Ok();
}

void ChunkInfo::SwapBytes(const FileContext&) {
    size = swapBytes32(size);
}

// --- list record

VfxResourceFileAttributeLibrary::~VfxResourceFileAttributeLibrary() {
    Clear();
}

void VfxResourceFileAttributeLibrary::Clear() {
    if (items_) {
        for (std::uint32_t i = 0; i < count_; ++i) Common::DeleteObject(items_[i]);
        Common::Memory::Free(items_);
    }
    items_ = nullptr;
    count_ = 0;
}

bool VfxResourceFileAttributeLibrary::Allocate(std::uint32_t count, bool create) {
    if (items_) return false;
    count_ = count;
    if (count == 0) return true;
    void* block = Common::Memory::Malloc(
        sizeof(void*) * count, detail::kCategoryItems, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFileAttributeLibrary::Allocate", __FILE__,
        __LINE__);
    if (!block) Common::Io::StopProgram("[VfxResourceFileAttributeLibrary] no memory for the items");
    items_ = static_cast<IVfxResourceFileAttributeObject**>(block);
    for (std::uint32_t i = 0; i < count; ++i) items_[i] = create ? CreateItem() : nullptr;
    return true;
}

void VfxResourceFileAttributeLibrary::Append(IVfxResourceFileAttributeObject* item) {
    const std::uint32_t count = count_ + 1;
    void* block = Common::Memory::Malloc(
        sizeof(void*) * count, detail::kCategoryItems, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFileAttributeLibrary::Append", __FILE__,
        __LINE__);
    if (!block) Common::Io::StopProgram("[VfxResourceFileAttributeLibrary] no memory for the items");
    auto** items = static_cast<IVfxResourceFileAttributeObject**>(block);
    for (std::uint32_t i = 0; i < count_; ++i) items[i] = items_[i];
    items[count_] = item;
    if (items_) Common::Memory::Free(items_);
    items_ = items;
    count_ = count;
}

std::uint32_t VfxResourceFileAttributeLibrary::GetSize(std::uint32_t offset, const FileContext& context) {
    const bool pad = context.Version() >= 3;
    std::uint64_t size = 4;
    for (std::uint32_t i = 0; i < count_; ++i) {
        IVfxResourceFileAttributeObject* item = items_ ? items_[i] : nullptr;
        const std::uint32_t itemSize =
            item ? item->GetSize(offset ? std::uint32_t(offset + size) : 0, context) : 0;
        if (itemSize == 0) return 0;
        size += pad ? RoundUp4(itemSize) : itemSize;
        if (size > 0xFFFFFFF0u) return 0;
    }
    return std::uint32_t(size);
}

bool VfxResourceFileAttributeLibrary::Save(std::uint32_t offset, std::uint8_t* output, bool swap,
                                           const FileContext& context) {
    Writer(output, swap).U32(count_);
    std::uint32_t at = 4;
    for (std::uint32_t i = 0; i < count_; ++i) {
        IVfxResourceFileAttributeObject* item = items_ ? items_[i] : nullptr;
        if (!item || !item->Save(offset + at, output + at, swap, context)) return false;
        at += RoundUp4(item->GetSize(0, context));
    }
    return true;
}

bool VfxResourceFileAttributeLibrary::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                                           const FileContext& context) {
    Reader r(input, end, swap);
    const std::uint32_t count = r.U32();
    Clear();
    if (!r.Ok()) return false;
    if (count == 0) return true;
    // Every record takes at least one byte: a larger count cannot be what the chunk holds.
    if (count > r.Remaining()) {
        detail::Refuse("[VfxResourceFileAttributeLibrary] count %u does not fit its %zu bytes", count,
                       r.Remaining());
        return false;
    }
    Allocate(count, true);
    const bool pad = context.Version() >= 3;
    const std::uint8_t* at = input + 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at > end || !items_[i]->Load(at, end, swap, context)) {
            detail::Refuse("[VfxResourceFileAttributeLibrary] record %u of %u runs past its chunk", i, count);
            return false;
        }
        const std::uint32_t size = items_[i]->GetSize(0, context);
        const std::size_t step = pad ? RoundUp4(size) : size;
        // The last record's padding may be left out of its chunk.
        at += step < std::size_t(end - at) ? step : std::size_t(end - at);
    }
    return true;
}

void VfxResourceFileAttributeLibrary::SwapBytes(const FileContext&) {
    count_ = swapBytes32(count_);
}

// --- file object

namespace {
constexpr const char* kCreateLabel = "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFile::Create";
}

VfxResourceFile* VfxResourceFile::Create(const char* function) {
    return Common::NewObject<VfxResourceFile>(Common::Memory::kCategoryVfxResourceFormat,
                                              function ? function : kCreateLabel, __FILE__, __LINE__);
}

void VfxResourceFile::Destroy(VfxResourceFile* file) {
    Common::DeleteObject(file);
}

VfxResourceFile::~VfxResourceFile() {
    Common::DeleteObject(attribute_);
    if (image_) Common::Memory::Free(image_);
}

void VfxResourceFile::SetAttribute(VfxResourceBaseAttribute* attribute) {
    if (attribute_ != attribute) Common::DeleteObject(attribute_);
    attribute_ = attribute;
}

std::uint32_t VfxResourceFile::ComputeLayout(const std::uint32_t* chunkList) {
    imageSize_ = 0;
    if (!attribute_) return 0;
    if (!chunkList) chunkList = attribute_->GetDefaultChunkList();
    const FileContext context{&attribute_->fileInfo};
    attribute_->LayoutChunkInfo(chunkList, context);
    std::uint64_t size = kFileInfoSize + std::uint64_t(attribute_->GetChunkInfo()->GetSize(0, context));
    for (const std::uint32_t* type = chunkList; *type != kEndOfChunkList; ++type) {
        VfxResourceFileAttributeLibrary* list = attribute_->GetLibrary(*type);
        if (!list) continue;
        size += kChunkInfoSize;
        const std::uint32_t listSize = list->GetSize(std::uint32_t(size), context);
        if (listSize == 0 || size + listSize > 0xFFFFFFF0u) {
            detail::Refuse("[VfxResourceFile] chunk %u cannot be written", *type);
            return 0;
        }
        size += listSize;
    }
    imageSize_ = std::uint32_t(size);
    return imageSize_;
}

bool VfxResourceFile::WriteHeader(std::uint8_t* output, bool swap) {
    if (!attribute_ || !output) return false;
    FileInfo info = attribute_->fileInfo;
    if (swap) info.byteOrder = info.byteOrder ? 0 : 1;
    return info.Save(0, output, swap, FileContext{&attribute_->fileInfo});
}

bool VfxResourceFile::BuildImage(std::uint8_t* output, const std::uint32_t* chunkList, bool swap) {
    if (!attribute_ || !output || imageSize_ == 0) return false;
    if (!chunkList) chunkList = attribute_->GetDefaultChunkList();
    std::memset(output, 0, imageSize_);
    WriteHeader(output, swap);
    const FileContext context{&attribute_->fileInfo};
    attribute_->LayoutChunkInfo(chunkList, context);
    IVfxResourceFileAttributeObject* table = attribute_->GetChunkInfo();
    // Another chunk list than the layout's would not fit the buffer that layout measured.
    std::uint32_t offset = kFileInfoSize + table->GetSize(0, context);
    if (offset > imageSize_ || !table->Save(kFileInfoSize, output + kFileInfoSize, swap, context))
        return false;
    for (const std::uint32_t* type = chunkList; *type != kEndOfChunkList; ++type) {
        VfxResourceFileAttributeLibrary* list = attribute_->GetLibrary(*type);
        if (!list) continue;
        ChunkInfo chunk;
        chunk.type = std::uint8_t(*type);
        chunk.size = list->GetSize(0, context);
        if (chunk.size == 0 || std::uint64_t(offset) + kChunkInfoSize + chunk.size > imageSize_) return false;
        chunk.Save(offset, output + offset, swap, context);
        offset += kChunkInfoSize;
        if (!list->Save(offset, output + offset, swap, context)) return false;
        offset += chunk.size;
    }
    return offset == imageSize_;
}

bool VfxResourceFile::WriteImage(std::uint8_t* output, std::uint8_t code, const std::uint32_t* chunkList) {
    if (!attribute_) return false;
    if (!chunkList) chunkList = attribute_->GetDefaultChunkList();
    return BuildImage(output, chunkList, code != kLittleEndianCode);
}

std::uint8_t* VfxResourceFile::CreateMemoryImage(std::uint8_t code) {
    if (!attribute_ || ComputeLayout(nullptr) == 0) return nullptr;
    auto* image = static_cast<std::uint8_t*>(Common::Memory::Malloc(
        imageSize_, Common::Memory::kCategoryVfxResourceFormat, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFile::CreateMemoryImage", __FILE__,
        __LINE__));
    if (!image) return nullptr;
    std::memset(image, 0, imageSize_);
    if (!WriteImage(image, code, nullptr)) {
        Common::Memory::Free(image);
        return nullptr;
    }
    return image;
}

bool VfxResourceFile::SaveVfxResourceFile(const char* path, std::uint8_t code,
                                          const std::uint32_t* chunkList) {
    if (!attribute_ || !path) return false;
    if (!chunkList) chunkList = attribute_->GetDefaultChunkList();
    // Laid out before the file is opened, so that a refused record leaves no empty file.
    if (ComputeLayout(chunkList) == 0) return false;
    auto* image = static_cast<std::uint8_t*>(Common::Memory::Malloc(
        imageSize_, Common::Memory::kCategoryVfxResourceFormat, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFile::SaveVfxResourceFile", __FILE__,
        __LINE__));
    if (!image) return false;
    bool ok = BuildImage(image, chunkList, code != kLittleEndianCode);
    if (ok) {
        Common::Io::EffectFile file;
        ok = file.Open(path, "wb") && file.Write(image, imageSize_) == std::int32_t(imageSize_);
        file.Close();
    }
    Common::Memory::Free(image);
    return ok;
}

std::int32_t VfxResourceFile::ParseImage(std::uint32_t size, const std::uint8_t* image,
                                         std::uint8_t hostCode) {
    if (!attribute_ || !image || size < kFileInfoSize) {
        detail::Refuse("[VfxResourceFile] image of %u bytes has no header", size);
        return -1;
    }
    const std::uint8_t* end = image + size;
    FileInfo info;
    info.Load(image, end, false, FileContext{});
    const bool swap = info.byteOrder != hostCode;
    if (swap) info.SwapBytes(FileContext{});
    if (!attribute_->AcceptFileInfo(info)) {
        detail::Refuse("[VfxResourceFile] header of version %u refused", info.version);
        return -1;
    }
    const FileContext context{&info};
    IVfxResourceFileAttributeObject* table = attribute_->GetChunkInfo();
    if (!table->Load(image + kFileInfoSize, end, swap, context)) {
        detail::Refuse("[VfxResourceFile] table of contents runs past the image");
        return -1;
    }
    std::uint64_t offset = kFileInfoSize + std::uint64_t(table->GetSize(0, context));
    while (offset != size) {
        if (offset > size || size - offset < kChunkInfoSize) {
            detail::Refuse("[VfxResourceFile] chunk header at %llu runs past the image",
                           (unsigned long long)offset);
            return -1;
        }
        ChunkInfo chunk;
        chunk.Load(image + offset, end, swap, context);
        offset += kChunkInfoSize;
        if (chunk.size > size - offset) {
            detail::Refuse("[VfxResourceFile] chunk %u of %u bytes runs past the image", chunk.type,
                           chunk.size);
            return -1;
        }
        const std::uint8_t* body = image + offset;
        if (VfxResourceFileAttributeLibrary* list = attribute_->GetLibrary(chunk.type)) {
            if (!list->Load(body, body + chunk.size, swap, context)) {
                detail::Refuse("[VfxResourceFile] chunk %u is damaged", chunk.type);
                return -1;
            }
        } else {
#ifndef VIREO_FUZZ_BUILD
            std::fputs("対応していないチャンクデータです\n", stdout);
#endif
        }
        offset += chunk.size;
    }
    return 1;
}

IVfxResourceFile* VfxResourceFile::loadFromMemory(const std::uint8_t* image, std::uint32_t size,
                                                  VfxResourceBaseAttribute* attribute,
                                                  std::uint8_t hostCode) {
    constexpr const char* kLabel =
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFile::loadFromMemory";
    VfxResourceFile* file = Create(kLabel);
    if (!attribute)
        attribute = Common::NewObject<VfxResourceModelAttribute>(Common::Memory::kCategoryVfxResourceFormat,
                                                                 kLabel, __FILE__, __LINE__);
    file->SetAttribute(attribute);
    if (file->ParseImage(size, image, hostCode) < 0) {
        Destroy(file);
        return nullptr;
    }
    return file;
}

IVfxResourceFile* VfxResourceFile::loadFile(const char* path, VfxResourceBaseAttribute* attribute,
                                            std::uint8_t hostCode) {
    constexpr const char* kLabel = "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceFile::loadFile";
    Common::Io::EffectFile file;
    if (!path || !file.Open(path, "rb")) {
        Common::DeleteObject(attribute);
        return nullptr;
    }
    const std::uint32_t length = file.GetSize();
    auto* bytes = static_cast<std::uint8_t*>(Common::Memory::Malloc(
        length ? length : 1, Common::Memory::kCategoryVfxResourceFormat, 16, kLabel, __FILE__, __LINE__));
    auto* copy = static_cast<std::uint8_t*>(Common::Memory::Malloc(
        length ? length : 1, Common::Memory::kCategoryVfxResourceFormat, 16, kLabel, __FILE__, __LINE__));
    if (!bytes || !copy || file.Read(bytes, length) != std::int32_t(length)) {
        Common::Memory::Free(bytes);
        Common::Memory::Free(copy);
        Common::DeleteObject(attribute);
        return nullptr;
    }
    file.Close();
    std::memcpy(copy, bytes, length);
    if (image_) Common::Memory::Free(image_);
    image_ = bytes;
    imageSize_ = length;
    IVfxResourceFile* loaded = loadFromMemory(bytes, length, attribute, hostCode);
    if (!loaded) {
        Common::Memory::Free(copy);
        return nullptr;
    }
    loaded->SetImage(copy);
    loaded->SetImageSize(length);
    return loaded;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
