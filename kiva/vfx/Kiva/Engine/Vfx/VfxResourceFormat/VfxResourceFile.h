// The effect resource file container (VfxResourceFormat.txt beside this header): a 16-byte
// header, a table of contents of the file's kind, then typed chunks whose bodies are lists of
// records. VfxResourceFile reads an image into the records of an attribute set (one list per
// chunk type) and writes the same records back into an identical image, in either byte order.
//
// Every record measures, writes and reads itself under a FileContext: the header of the file
// being read or laid out travels with the call, so two files can be read on two threads. A
// reader never reads past the end it is given; a damaged image makes ParseImage answer -1.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

std::uint32_t swapBytes32(std::uint32_t value);
float swapFloatBytes(float value);
std::uint16_t swapBytes16(std::uint16_t value);
// The forwarding forms the records and loaders use.
inline std::int32_t swapInt(std::int32_t value) {
    return std::int32_t(swapBytes32(std::uint32_t(value)));
}
inline std::int16_t swapShort(std::int16_t value) {
    return std::int16_t(swapBytes16(std::uint16_t(value)));
}
inline void swapInPlace(std::uint32_t* value) {
    *value = swapBytes32(*value);
}
inline void swapInPlace(float* value) {
    *value = swapFloatBytes(*value);
}

constexpr std::uint8_t kLittleEndianCode = 1;  // the host's byte-order code
constexpr std::uint8_t kBigEndianCode = 0;
constexpr std::uint32_t kKindModel = 0x7666786D;     // "vfxm"
constexpr std::uint32_t kKindInstance = 0x76696E73;  // "vins"
constexpr std::uint32_t kEndOfChunkList = 255;
constexpr std::uint32_t kFileInfoSize = 16;
constexpr std::uint32_t kChunkInfoSize = 8;

class FileInfo;

// The header a record is measured, read or written under; null info: no header (the ordinary
// forms of every record).
struct FileContext {
    const FileInfo* info = nullptr;
    std::uint32_t Version() const;
    std::uint32_t Revision() const;
    std::uint32_t Kind() const;
};

inline std::uint32_t RoundUp4(std::uint32_t n) {
    return (n + 3u) & ~3u;
}

// One record of a file. Load answers false (the record partly filled, still destructible) for
// bytes that would run past end or that the record cannot hold.
class IVfxResourceFileAttributeObject : public Common::Object {
public:
    // Bytes the record takes in a file of the context's version. offset: its file offset, or 0
    // to use what the last nonzero offset worked out (the paddings of bulk data).
    virtual std::uint32_t GetSize(std::uint32_t offset, const FileContext& context);
    // Writes the record (always the newest layout) at output, the file offset being offset;
    // swap: in the other byte order. The record itself is unchanged. False: cannot be written.
    virtual bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context);
    virtual bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                      const FileContext& context);
    // Swaps the record's own fixed fields in place.
    virtual void SwapBytes(const FileContext& context);
};

class FileInfo : public IVfxResourceFileAttributeObject {
public:
    FileInfo() = default;
    FileInfo(std::uint8_t code, std::uint32_t kind, std::uint32_t version, std::uint32_t revision)
        : byteOrder(code), kind(kind), version(version), revision(revision) {}
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::uint8_t byteOrder = kLittleEndianCode;
    std::uint32_t kind = 0;
    std::uint32_t version = 0;
    std::uint32_t revision = 0;
};

class ChunkInfo : public IVfxResourceFileAttributeObject {
public:
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::uint8_t type = 0;
    std::uint32_t size = 0;
};

// The list of one chunk type: a count and that many records, each padded to 4 bytes from
// version 3 on. Owns its items (category 72).
class VfxResourceFileAttributeLibrary : public IVfxResourceFileAttributeObject {
public:
    ~VfxResourceFileAttributeLibrary() override;
    // 0 when any item cannot be measured (it could not be written).
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    // Replaces the items. A count that cannot fit before end, or an item that runs past it,
    // answers false.
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    // False when items exist already; create: one default record per entry.
    bool Allocate(std::uint32_t count, bool create);
    virtual void Slot6() {}
    void Clear();

    std::uint32_t GetCount() const { return count_; }
    IVfxResourceFileAttributeObject* GetItem(std::uint32_t i) const {
        return i < count_ && items_ ? items_[i] : nullptr;
    }
    // Appends one record and takes it over (tools and tests that build a file).
    void Append(IVfxResourceFileAttributeObject* item);

protected:
    virtual IVfxResourceFileAttributeObject* CreateItem() = 0;

private:
    std::uint32_t count_ = 0;
    IVfxResourceFileAttributeObject** items_ = nullptr;
};

// The schema of one file kind: its header and one list per chunk type.
class VfxResourceBaseAttribute : public Common::Object {
public:
    explicit VfxResourceBaseAttribute(const FileInfo& info) : fileInfo(info) {}
    virtual VfxResourceFileAttributeLibrary* GetLibrary(std::uint32_t type) = 0;  // null: unknown
    virtual const std::uint32_t* GetDefaultChunkList() = 0;                       // ended by 255
    virtual bool AcceptFileInfo(const FileInfo& info) = 0;
    virtual IVfxResourceFileAttributeObject* GetChunkInfo() = 0;
    // Fills the table of contents for an image of the given chunk list (measured under
    // context); types not in the list count 0.
    virtual void LayoutChunkInfo(const std::uint32_t* chunkList, const FileContext& context) = 0;

    class Name;
    class NameLibrary;
    class Index;
    class DataTable;

    FileInfo fileInfo;
};

class IVfxResourceFile : public Common::Object {
public:
    virtual VfxResourceBaseAttribute* GetAttribute() = 0;
    virtual void SetAttribute(VfxResourceBaseAttribute* attribute) = 0;
    virtual std::uint8_t* GetImage() = 0;
    virtual std::uint32_t GetImageSize() = 0;
    virtual void SetImage(std::uint8_t* image) = 0;
    virtual void SetImageSize(std::uint32_t size) = 0;
    virtual std::uint32_t GetWord() = 0;
    virtual std::uint32_t ComputeLayout(const std::uint32_t* chunkList) = 0;
    virtual std::uint8_t* CreateMemoryImage(std::uint8_t code) = 0;
    virtual bool WriteImage(std::uint8_t* output, std::uint8_t code, const std::uint32_t* chunkList) = 0;
    virtual bool SaveVfxResourceFile(const char* path, std::uint8_t code, const std::uint32_t* chunkList) = 0;
    virtual IVfxResourceFile* loadFile(const char* path, VfxResourceBaseAttribute* attribute,
                                       std::uint8_t hostCode) = 0;
    virtual IVfxResourceFile* loadFromMemory(const std::uint8_t* image, std::uint32_t size,
                                             VfxResourceBaseAttribute* attribute, std::uint8_t hostCode) = 0;
    virtual std::int32_t ParseImage(std::uint32_t size, const std::uint8_t* image, std::uint8_t hostCode) = 0;
    virtual bool BuildImage(std::uint8_t* output, const std::uint32_t* chunkList, bool swap) = 0;
    virtual bool WriteHeader(std::uint8_t* output, bool swap) = 0;
};

// Create with Create (category 16), destroy with Destroy; the file owns its attribute set and
// its image.
class VfxResourceFile : public IVfxResourceFile {
public:
    static VfxResourceFile* Create(const char* function);
    static void Destroy(VfxResourceFile* file);
    ~VfxResourceFile() override;

    VfxResourceBaseAttribute* GetAttribute() override { return attribute_; }
    void SetAttribute(VfxResourceBaseAttribute* attribute) override;  // takes ownership
    std::uint8_t* GetImage() override { return image_; }
    std::uint32_t GetImageSize() override { return imageSize_; }
    void SetImage(std::uint8_t* image) override { image_ = image; }
    void SetImageSize(std::uint32_t size) override { imageSize_ = size; }
    std::uint32_t GetWord() override { return word_; }
    // The size BuildImage will write (also stored as the image size); 0 when a record cannot
    // be written (a material whose index array lies 32,768 bytes or more into it).
    std::uint32_t ComputeLayout(const std::uint32_t* chunkList) override;
    // A zeroed buffer of the computed size holding the image; the caller frees it with
    // Common::Memory::Free. Null when the layout fails.
    std::uint8_t* CreateMemoryImage(std::uint8_t code) override;
    // Run ComputeLayout with the same list first. False: no attribute set or a record refused.
    bool WriteImage(std::uint8_t* output, std::uint8_t code, const std::uint32_t* chunkList) override;
    bool SaveVfxResourceFile(const char* path, std::uint8_t code, const std::uint32_t* chunkList) override;
    // A new file object (null on failure), as loadFromMemory; this object keeps the bytes read
    // as its own image, the new one a copy.
    IVfxResourceFile* loadFile(const char* path, VfxResourceBaseAttribute* attribute,
                               std::uint8_t hostCode) override;
    // A new file object holding the parsed records, or null (nothing left behind; the given
    // attribute set is destroyed with it). The image stays the caller's.
    IVfxResourceFile* loadFromMemory(const std::uint8_t* image, std::uint32_t size,
                                     VfxResourceBaseAttribute* attribute, std::uint8_t hostCode) override;
    // 1, or -1 for a header the attribute set refuses or a damaged image (records read so far
    // stay in the lists).
    std::int32_t ParseImage(std::uint32_t size, const std::uint8_t* image, std::uint8_t hostCode) override;
    bool BuildImage(std::uint8_t* output, const std::uint32_t* chunkList, bool swap) override;
    bool WriteHeader(std::uint8_t* output, bool swap) override;

    VfxResourceFile() = default;  // through Create

private:
    VfxResourceBaseAttribute* attribute_ = nullptr;
    std::uint8_t* image_ = nullptr;
    std::uint32_t imageSize_ = 0;
    std::uint32_t word_ = 4;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
