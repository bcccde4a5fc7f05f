// The effect model file ("vfxm"): 18 chunk types, each a list of one record class, and a table
// of contents that gives the file offset of every record (ModelChunkInfo). Records read the
// layouts of versions 1 to 4 and always write version 4; the attribute set reads versions 2 to
// 4 and writes headers of version 4, revision 0.
#pragma once
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceBaseAttribute.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

constexpr std::uint32_t kModelChunkTypes = 18;
// A material's index array must start below this many bytes into the record.
constexpr std::uint32_t kMaxMaterialIndexOffset = 32767;

// Counts and first indices of the 18 chunk types and the offset table (version 3 on, 144 + 4k
// bytes); nine counts only in versions 1 and 2 (36 bytes).
class ModelChunkInfo : public IVfxResourceFileAttributeObject {
public:
    ~ModelChunkInfo() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;  // the 36 count and first-index words
    virtual void SwapOffsets();
    std::uint32_t GetTotal() const;        // the sum of the counts
    void SetOffsets(std::uint32_t total);  // a zeroed table of that many offsets

    std::uint32_t counts[kModelChunkTypes] = {};
    std::uint32_t first[kModelChunkTypes] = {};
    std::uint32_t* offsets = nullptr;  // GetTotal() entries

private:
    std::uint32_t offsetCount_ = 0;
};

class VfxResourceModelAttribute : public VfxResourceBaseAttribute {
public:
    class ResourceID;
    class Shader;
    class Material;
    class VertexBuffer;
    class IndexBuffer;
    class SpriteBuffer;
    class ModelBuffer;
    class NodeValue;
    class Node;
    class VertexDeclaration;
    template <class T>
    class Library;

    VfxResourceModelAttribute();
    ~VfxResourceModelAttribute() override;
    VfxResourceFileAttributeLibrary* GetLibrary(std::uint32_t type) override;
    const std::uint32_t* GetDefaultChunkList() override;
    bool AcceptFileInfo(const FileInfo& info) override;  // versions above 1
    IVfxResourceFileAttributeObject* GetChunkInfo() override { return &chunkInfo; }
    void LayoutChunkInfo(const std::uint32_t* chunkList, const FileContext& context) override;

    ModelChunkInfo chunkInfo;

private:
    VfxResourceFileAttributeLibrary* lists_[kModelChunkTypes] = {};
};

// A list of one record class.
template <class T>
class VfxResourceModelAttribute::Library : public VfxResourceFileAttributeLibrary {
public:
    T* Get(std::uint32_t i) const { return static_cast<T*>(GetItem(i)); }

protected:
    IVfxResourceFileAttributeObject* CreateItem() override;
};

using ResourceIDLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::ResourceID>;
using ShaderLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::Shader>;
using MaterialLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::Material>;
using VertexBufferLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::VertexBuffer>;
using IndexBufferLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::IndexBuffer>;
using SpriteBufferLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::SpriteBuffer>;
using ModelBufferLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::ModelBuffer>;
using NodeValueLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::NodeValue>;
using NodeLibrary = VfxResourceModelAttribute::Library<VfxResourceModelAttribute::Node>;
using VertexDeclarationLibrary =
    VfxResourceModelAttribute::Library<VfxResourceModelAttribute::VertexDeclaration>;

// Records own their arrays; Set... replaces an array with a copy (tools and tests).

class VfxResourceModelAttribute::ResourceID : public IVfxResourceFileAttributeObject {
public:
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;

    std::uint8_t id[24] = {};
};

class VfxResourceModelAttribute::Shader : public IVfxResourceFileAttributeObject {
public:
    ~Shader() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    void SetIndices(const std::int16_t* values, std::uint32_t n);

    std::uint32_t word = 0;
    std::uint32_t count = 0;
    std::int16_t index = -1;
    std::uint8_t byte = 0;
    std::int16_t* indices = nullptr;  // count entries
};

class VfxResourceModelAttribute::Material : public IVfxResourceFileAttributeObject {
public:
    ~Material() override;
    // 0 when the index array would lie 32,768 bytes or more into the record (not writable).
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    virtual void SwapValues();
    // P parameters (descriptors zero, no values) and 2T + P indices of -1; drops what was held.
    void SetCounts(std::uint32_t pairs, std::uint32_t parameters);
    // Parameter p of n floats: type 0, count n, size 4n (n neither 0 nor 5).
    void SetFloatParameter(std::uint32_t p, const float* values, std::uint8_t n);
    // Parameter p without values (a texture, count 0 or 5, another type).
    void SetParameter(std::uint32_t p, std::uint8_t type, std::uint8_t count, std::uint8_t third);
    // 36 + 8P + the value bytes: where version 4 puts the index array.
    std::uint32_t GetIndexArrayOffset() const;

    std::uint32_t word = 0;
    std::uint32_t pairCount = 0;
    std::uint32_t parameterCount = 0;
    std::uint8_t renderState[5] = {};
    std::int16_t indexA = -1;
    std::int16_t indexB = -1;
    DataTable* descriptors = nullptr;  // P
    std::uint8_t** values = nullptr;   // P blocks of the descriptors' sizes, null when 0 (native floats)
    std::int16_t* indices = nullptr;   // 2T pair indices, then one name index per parameter

private:
    void Free_();
};

class VfxResourceModelAttribute::VertexBuffer : public IVfxResourceFileAttributeObject {
public:
    ~VertexBuffer() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    // Refuses elements that reach past the stride, data that does not fit before end, and
    // separate streams that fill less than a quarter of the interleaved vertices (+ 4,096).
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    virtual void SwapVertexData();
    virtual void SwapElementOffsets();
    // E elements (descriptors zero, offsets 0) and vertexCount x stride zero bytes.
    void SetLayout(std::uint16_t vertices, std::uint16_t strideBytes, std::uint16_t elements);
    // Element e: type, component count, semantic code, offset in the vertex; false when it
    // would reach past the stride.
    bool SetElement(std::uint16_t e, std::uint8_t type, std::uint8_t count, std::uint8_t semantic,
                    std::uint16_t offset);
    std::uint32_t GetPadCount() const { return padCount; }
    bool IsSeparate() const { return streams != nullptr; }

    // Swaps the vertex data of a record laid out as this one describes, in place.
    static void SwapVertexData(std::uint8_t* data, std::uint32_t vertices, std::uint32_t stride,
                               std::uint32_t elements, const DataTable* descriptors,
                               const std::uint16_t* offsets);

    std::uint16_t word = 0;
    std::uint16_t vertexCount = 0;
    std::uint16_t stride = 0;
    std::uint16_t elementCount = 0;
    std::int16_t indexA = -1;
    std::int16_t indexB = -1;
    std::uint8_t padCount = 0;
    DataTable* descriptors = nullptr;         // E
    std::uint16_t* elementOffsets = nullptr;  // E
    std::uint8_t** streams = nullptr;         // E separate streams, only while converting an old file
    std::uint8_t* data = nullptr;             // vertexCount x stride interleaved bytes (native)

private:
    bool Interleave_();
    void Free_();
};

class VfxResourceModelAttribute::IndexBuffer : public IVfxResourceFileAttributeObject {
public:
    ~IndexBuffer() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    virtual void SwapIndices();
    void SetIndices(const std::uint16_t* values, std::uint32_t n);

    std::uint32_t count = 0;
    std::uint32_t word = 0;
    std::int16_t material = -1;
    std::uint8_t primitiveType = 0;
    std::uint8_t padCount = 0;
    std::uint16_t* indices = nullptr;
};

class VfxResourceModelAttribute::SpriteBuffer : public IVfxResourceFileAttributeObject {
public:
    ~SpriteBuffer() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    void SetIndices(const std::int16_t* values, std::uint32_t n);

    std::uint32_t word = 0;
    std::uint32_t count = 0;
    std::int16_t* indices = nullptr;
};

class VfxResourceModelAttribute::ModelBuffer : public IVfxResourceFileAttributeObject {
public:
    ~ModelBuffer() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    void SetPairs(const std::int16_t* values, std::uint32_t pairs);  // 2 x pairs indices

    std::uint32_t word = 0;
    std::uint32_t pairCount = 0;
    float floats[6] = {1, 1, 1, -1, -1, -1};
    std::int16_t index = -1;
    std::int16_t* indices = nullptr;  // 2 x pairCount
};

class VfxResourceModelAttribute::NodeValue : public IVfxResourceFileAttributeObject {
public:
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::uint8_t bytes[3] = {0, 0, 1};
    std::uint32_t word = 0;
    float floats[18] = {};  // scale, rotation in degrees, translation, nine further
    std::int16_t indexA = -1, indexB = -1, indexC = -1;
};

class VfxResourceModelAttribute::Node : public IVfxResourceFileAttributeObject {
public:
    ~Node() override;
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;
    virtual void SwapChildren();
    void SetChildren(const std::int16_t* values, std::uint32_t n);

    std::uint32_t word = 0;
    std::uint32_t childCount = 0;
    std::int16_t indexA = -1, indexB = -1, indexC = -1;
    std::uint8_t byte = 0;
    std::int16_t* children = nullptr;
};

class VfxResourceModelAttribute::VertexDeclaration : public IVfxResourceFileAttributeObject {
public:
    std::uint32_t GetSize(std::uint32_t offset, const FileContext& context) override;
    bool Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext& context) override;
    bool Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
              const FileContext& context) override;
    void SwapBytes(const FileContext& context) override;

    std::int16_t index = -1;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
