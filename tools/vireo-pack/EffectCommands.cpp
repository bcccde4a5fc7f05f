#include "EffectCommands.h"

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/KivaVfx/Kax/Debug/VeffbinPlayer.h>
#include <writers/LeafBinaryWriter.h>
#include <writers/PklWriter.h>
#include <writers/VfxResourceWriter.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "TextSource.h"

namespace vireo::pack {
namespace {

namespace F = ::Varn::Kiva::Engine::Vfx::VfxResourceFormat;
using D = fixtures::VfxModelDescription;

struct Parser {
    const TextLine* line = nullptr;
    std::string why;
    std::size_t at = 1;

    bool Whole(long long low, long long high, long long* out) {
        if (at >= line->words.size()) return why = "a column is missing", false;
        if (!parseWholeWord(line->words[at], low, high, out, 0))
            return why = "\"" + line->words[at] + "\" is no number in [" + std::to_string(low) + ", " +
                         std::to_string(high) + "]",
                   false;
        ++at;
        return true;
    }
    template <class T>
    bool Get(T* out, long long low, long long high) {
        long long v = 0;
        if (!Whole(low, high, &v)) return false;
        *out = T(v);
        return true;
    }
    bool U32(std::uint32_t* out) { return Get(out, 0, 0xFFFFFFFFll); }
    bool U16(std::uint16_t* out) { return Get(out, 0, 0xFFFF); }
    bool U8(std::uint8_t* out) { return Get(out, 0, 0xFF); }
    bool Index(std::int16_t* out) { return Get(out, -32768, 32767); }
    bool Float(float* out) {
        if (at >= line->words.size()) return why = "a column is missing", false;
        if (!parseFloatWord(line->words[at], out))
            return why = "\"" + line->words[at] + "\" is no float", false;
        ++at;
        return true;
    }
    bool Rest() const { return at < line->words.size(); }
    bool End() {
        if (Rest()) return why = "extra column \"" + line->words[at] + "\"", false;
        return true;
    }
};

// The components of one vertex, element by element, little-endian at their offsets.
bool ParseVertex(Parser& p, const D::VertexBuffer& v, fixtures::Bytes* row) {
    row->assign(v.stride, 0);
    for (const D::Element& e : v.elements) {
        const std::uint32_t w = fixtures::VfxComponentWidth(e.type);
        for (std::uint32_t k = 0; k < e.count && w; ++k) {
            std::uint8_t* at = row->data() + e.offset + k * w;
            if (e.type == 0) {
                float f;
                if (!p.Float(&f)) return false;
                std::memcpy(at, &f, 4);
            } else {
                long long value = 0;
                const long long low = e.type == 1 ? -2147483648ll : (w == 2 ? -32768 : 0);
                const long long high = w == 4 ? 0xFFFFFFFFll : (w == 2 ? 0xFFFF : 0xFF);
                if (!p.Whole(low, high, &value)) return false;
                for (std::uint32_t b = 0; b < w; ++b) at[b] = std::uint8_t(std::uint64_t(value) >> (8 * b));
            }
        }
    }
    return p.End();
}

bool ParseLine(Parser& p, D& d, bool* big) {
    const std::string& item = p.line->words[0];
    if (item == "order") {
        if (p.line->words.size() != 2 || (p.line->words[1] != "little" && p.line->words[1] != "big"))
            return p.why = "order is \"little\" or \"big\"", false;
        *big = p.line->words[1] == "big";
        return true;
    }
    if (item == "name") {
        std::uint32_t type = 0;
        if (!p.U32(&type)) return false;
        static const int kSlot[9] = {0, 1, -1, 2, 3, 4, 5, 6, 7};
        if (type > 8 || kSlot[type] < 0) return p.why = "names are of chunk types 0, 1 and 3-8", false;
        if (p.line->words.size() != 3) return p.why = "a name is one word", false;
        if (p.line->words[2].size() > 511) return p.why = "a name has at most 511 characters", false;
        d.names[std::size_t(kSlot[type])].push_back(p.line->words[2]);
        return true;
    }
    if (item == "shader") {
        D::Shader s;
        if (!p.U32(&s.word) || !p.Index(&s.index) || !p.U8(&s.byte)) return false;
        for (std::int16_t i; p.Rest();)
            if (!p.Index(&i))
                return false;
            else
                s.indices.push_back(i);
        d.shaders.push_back(s);
        return true;
    }
    if (item == "material") {
        D::Material m;
        if (!p.U32(&m.word)) return false;
        for (std::uint8_t& b : m.renderState)
            if (!p.U8(&b)) return false;
        if (!p.Index(&m.indexA) || !p.Index(&m.indexB) || !p.End()) return false;
        d.materials.push_back(m);
        return true;
    }
    if (item == "pair" || item == "float" || item == "texture") {
        if (d.materials.empty()) return p.why = item + " before any material", false;
        D::Material& m = d.materials.back();
        if (item == "pair") {
            std::int16_t a, b;
            if (!p.Index(&a) || !p.Index(&b) || !p.End()) return false;
            m.pairs.push_back(a), m.pairs.push_back(b);
            return true;
        }
        D::Parameter parameter;
        if (!p.Index(&parameter.name)) return false;
        if (item == "float") {
            for (float f; p.Rest();)
                if (!p.Float(&f))
                    return false;
                else
                    parameter.values.push_back(f);
            const std::size_t n = parameter.values.size();
            if (n == 0 || n == 5 || n > 255)
                return p.why = "a float parameter has 1-4 or 6-255 values", false;
            parameter.count = std::uint8_t(n);
        } else if (!p.U8(&parameter.type) || !p.U8(&parameter.count) || !p.U8(&parameter.third) || !p.End()) {
            return false;
        } else if (parameter.type == 0 && parameter.count != 0 && parameter.count != 5) {
            return p.why = "a texture parameter of type 0 has count 0 or 5 (floats go on a \"float\" line)",
                   false;
        }
        m.parameters.push_back(parameter);
        return true;
    }
    if (item == "vertexbuffer") {
        D::VertexBuffer v;
        if (!p.U16(&v.word) || !p.U16(&v.stride) || !p.Index(&v.indexA) || !p.Index(&v.indexB) || !p.End())
            return false;
        d.vertexBuffers.push_back(v);
        return true;
    }
    if (item == "element" || item == "vertex") {
        if (d.vertexBuffers.empty()) return p.why = item + " before any vertex buffer", false;
        D::VertexBuffer& v = d.vertexBuffers.back();
        if (item == "element") {
            if (v.vertices) return p.why = "elements come before the vertices", false;
            D::Element e;
            if (!p.U8(&e.type) || !p.U8(&e.count) || !p.U8(&e.semantic) || !p.U16(&e.offset) || !p.End())
                return false;
            if (e.offset + e.count * fixtures::VfxComponentWidth(e.type) > v.stride)
                return p.why = "the element reaches past the stride", false;
            v.elements.push_back(e);
            return true;
        }
        if (v.vertices == 0xFFFF) return p.why = "at most 65,535 vertices", false;
        fixtures::Bytes row;
        if (!ParseVertex(p, v, &row)) return false;
        v.data.insert(v.data.end(), row.begin(), row.end());
        ++v.vertices;
        return true;
    }
    if (item == "indexbuffer") {
        D::IndexBuffer b;
        if (!p.U32(&b.word) || !p.Index(&b.material) || !p.U8(&b.primitive)) return false;
        for (std::uint16_t i; p.Rest();)
            if (!p.U16(&i))
                return false;
            else
                b.indices.push_back(i);
        d.indexBuffers.push_back(b);
        return true;
    }
    if (item == "sprite") {
        D::SpriteBuffer s;
        if (!p.U32(&s.word)) return false;
        for (std::int16_t i; p.Rest();)
            if (!p.Index(&i))
                return false;
            else
                s.indices.push_back(i);
        d.spriteBuffers.push_back(s);
        return true;
    }
    if (item == "modelbuffer") {
        D::ModelBuffer m;
        if (!p.U32(&m.word)) return false;
        for (float& f : m.floats)
            if (!p.Float(&f)) return false;
        if (!p.Index(&m.index)) return false;
        for (std::int16_t i; p.Rest();)
            if (!p.Index(&i))
                return false;
            else
                m.pairs.push_back(i);
        if (m.pairs.size() % 2) return p.why = "model-buffer indices come in pairs", false;
        d.modelBuffers.push_back(m);
        return true;
    }
    if (item == "nodevalue") {
        D::NodeValue n;
        for (std::uint8_t& b : n.bytes)
            if (!p.U8(&b)) return false;
        if (!p.U32(&n.word)) return false;
        for (float& f : n.floats)
            if (!p.Float(&f)) return false;
        if (!p.Index(&n.indexA) || !p.Index(&n.indexB) || !p.Index(&n.indexC) || !p.End()) return false;
        d.nodeValues.push_back(n);
        return true;
    }
    if (item == "node") {
        D::Node n;
        if (!p.U32(&n.word) || !p.Index(&n.indexA) || !p.Index(&n.indexB) || !p.Index(&n.indexC) ||
            !p.U8(&n.byte))
            return false;
        for (std::int16_t i; p.Rest();)
            if (!p.Index(&i))
                return false;
            else
                n.children.push_back(i);
        d.nodes.push_back(n);
        return true;
    }
    if (item == "declaration") {
        std::int16_t i;
        if (!p.Index(&i) || !p.End()) return false;
        d.declarations.push_back(i);
        return true;
    }
    return p.why = "unknown item \"" + item + "\"", false;
}

}  // namespace

std::string checkVfxModel(const std::uint8_t* data, std::uint32_t size) {
    F::FileInfo info;
    if (!F::readNativeFileInfo(&info, data, size)) return "it has no header";
    // The object reader takes versions 2 and later (the tools' reader); the game converts
    // versions 1 and 2 and uses later ones in place.
    if (info.version >= 2) {
        F::VfxResourceFile* loader = F::VfxResourceFile::Create(nullptr);
        F::IVfxResourceFile* file = loader->loadFromMemory(data, size, nullptr, F::kLittleEndianCode);
        F::VfxResourceFile::Destroy(loader);
        if (!file) return "the effect model reader refuses it";
        F::VfxResourceFile::Destroy(static_cast<F::VfxResourceFile*>(file));
    }
    std::vector<std::uint8_t> copy(data, data + size);
    if (info.version < 3) {
        auto* loaded = ::Varn::Kiva::Engine::Vfx::ResourceLoader::Model::ModelLoader::LoadFromMemory(
            copy.data(), size, 0);
        if (!loaded) return "the old effect model loader refuses it";
        ::Varn::Kiva::Engine::Vfx::Common::Memory::Free(loaded);
        return "";
    }
    F::ModelImage view;
    if (!view.Fix(copy.data(), size)) return "the in-place model view refuses it";
    return "";
}

int vfxModelCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines))
        return std::fprintf(stderr, "vireo-pack: cannot read %s\n", textPath), 1;
    D d;
    bool big = false;
    for (const TextLine& line : lines) {
        Parser p;
        p.line = &line;
        if (!ParseLine(p, d, &big)) return refuseText(textPath, &line, p.why);
    }
    const fixtures::Bytes bytes = fixtures::WriteVfxModel(d, 4, 0, big);
    const std::string why = checkVfxModel(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

int effectLeafCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: cannot read %s\n", textPath), 1;
    fixtures::LeafBinaryDescription d;
    std::vector<std::int16_t> ids;
    bool typed = false;
    constexpr long long kIdMax = 0xFFFFFFFFll;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long a = 0, b = 0;
        if (w[0] == "type" && w.size() == 2 && (w[1] == "leaf" || w[1] == "vins") && !typed) {
            d.instance = w[1] == "vins";
            typed = true;
        } else if (w[0] == "version" && w.size() == 2 && parseWholeWord(w[1], 7, 8, &a)) {
            d.version = std::uint16_t(a);
        } else if (w[0] == "rid" && w.size() == 2 && w[1].size() <= 16) {
            d.rid = w[1];
        } else if (w[0] == "control" && w.size() == 3 && parseWholeWord(w[1], -32768, 32767, &a)) {
            d.names.controlNames.push_back(w[2]);
            ids.push_back(std::int16_t(a));
        } else if (w[0] == "actor" && w.size() == 2 && w[1].size() < 256) {
            d.names.actorNames.push_back(w[1]);
        } else if (w[0] == "item" && (w.size() == 4 || w.size() == 5) && parseWholeWord(w[1], 0, kIdMax, &a, 0) &&
                   w[2].size() <= 16 && parseWholeWord(w[3], 0, kIdMax, &b, 0)) {
            const std::uint32_t kind = d.instance ? 0x40000 : 0;
            if ((std::uint32_t(a) & 0xF0000) != kind)
                return refuseText(textPath, &line, d.instance ? "a leaf-instance item id is of kind 0x40000"
                                                              : "a leaf item id is of kind 0");
            fixtures::LeafBinaryDescription::Item item;
            item.binaryId = std::uint32_t(a);
            item.reference = w[2];
            item.leafItem = std::uint32_t(b);
            item.memo = w.size() == 5 ? w[4] : "";
            d.items.push_back(item);
        } else if (w[0] == "group" && w.size() >= 4 && parseWholeWord(w[1], 0, kIdMax, &a, 0)) {
            if (!d.instance || d.version != 8)
                return refuseText(textPath, &line, "groups belong to leaf-instance binaries of version 8");
            if ((std::uint32_t(a) & 0xF0000) != 0x60000) return refuseText(textPath, &line, "a group id is of kind 0x60000");
            fixtures::LeafBinaryDescription::Group group;
            group.binaryId = std::uint32_t(a);
            group.memo = w[2];
            for (std::size_t m = 3; m < w.size(); ++m) {
                if (!parseWholeWord(w[m], 0, kIdMax, &b, 0)) return refuseText(textPath, &line, "a member is no number");
                bool known = false;
                for (const auto& item : d.items) known = known || item.binaryId == std::uint32_t(b);
                if (!known) return refuseText(textPath, &line, "member " + w[m] + " names no item above it");
                group.members.push_back(std::uint32_t(b));
            }
            d.groups.push_back(group);
        } else {
            return refuseText(textPath, &line, "not a type, version, rid, control, actor, item or group line");
        }
    }
    if (!typed) return refuseText(textPath, "no type line (leaf or vins)");
    // Every item's leaf lists every control and every actor of the text.
    for (auto& item : d.items) {
        for (std::size_t i = 0; i < ids.size(); ++i) item.data.controls.push_back({ids[i], std::int16_t(i), {}});
        for (std::size_t i = 0; i < d.names.actorNames.size(); ++i) item.data.actorIndices.push_back(std::int16_t(i));
    }
    std::vector<std::uint8_t> bytes = fixtures::LeafBinaryWriter(d).Build();
    std::vector<std::uint8_t> copy = bytes;
    const std::string_view why = ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource::CheckLeafBinary(
        copy.data(), std::uint32_t(copy.size()));
    if (!why.empty()) return refuseText(textPath, std::string(why));
    return writeOutputFile(outPath, bytes);
}

std::string checkEffectResourceBinary(std::uint32_t type, const std::uint8_t* data, std::uint32_t size) {
    namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
    namespace KR = ::Varn::Kiva::Engine::Vfx::Kax::Resource;
    namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
    // The check relocates the image: on a copy.
    std::vector<std::uint8_t> copy(data, data + size);
    if (type == IV::kResourceTypeLeaf || type == IV::kResourceTypeVins)
        return std::string(X::ExLeafResource::CheckLeafBinary(copy.data(), size));
    X::ResourceBinary binary;
    ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkRefusal why;
    if (!X::ExBaseResource::CheckBinary(copy.data(), size, &binary, &why))
        return std::string("the resource binary check refuses it: ") + why.text;
    const auto& image = binary.image;
    const std::uint32_t record = binary.mainRecord;
    std::uint32_t kind = 0, word = 0, count = 0;
    if (type == IV::kResourceTypeVtex) {
        if (!image.At(record, KR::KaxTexture::kRecordSize)) return "its main record is shorter than 40 bytes (dummy texture)";
        image.U32(record + 24, &kind);
        image.U32(record + 36, &word);
        if (kind != 1) return "its record kind is not 1 (dummy texture)";
        if (word != 0) return "its word at 36 is not 0 (dummy texture)";
        if (!image.At(image.Pointer(record + 28), KR::KaxTexture::kDescriptorSize))
            return "its texture descriptor is missing or past the image (dummy texture)";
        return "";
    }
    if (!image.At(record, X::ExModelResource::kRecordSize)) return "its main record is shorter than 72 bytes (dummy model)";
    image.U32(record + 40, &kind);
    image.U32(record + 52, &word);
    image.U32(record + 36, &count);
    if (kind != 1) return "its record kind is not 1 (dummy model)";
    if (word > 1) return "its model kind is above 1 (dummy model)";
    if (count && !image.Array(image.Pointer(record + 32), count, X::ExModelResource::kTextureEntrySize))
        return "its texture list is past the image (dummy model)";
    std::uint32_t fileSize = 0;
    image.U32(record + 48, &fileSize);
    if (fileSize < KR::KaxModel::kFileHeaderSize || !image.Array(image.Pointer(record + 44), fileSize, 1))
        return "its model file is absent or past the image (dummy model)";
    return "";
}

std::string checkPackageList(const std::uint8_t* data, std::size_t size) {
    namespace P = ::Varn::Kiva::Engine::KivaVfx::Kax::Debug;
    if (std::uint64_t(size) + 1 >= P::PackageResourceSet::kTextCapacity) return "larger than the player's text buffer";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t marks = 0;
    for (std::size_t at = text.find("#file,"); at != std::string::npos; at = text.find("#file,", at + 1)) ++marks;
    const std::vector<P::PklFile> files = P::ParsePackageList(text.data(), text.size(), "check", "", "", {});
    if (files.size() != marks)
        return std::to_string(marks - files.size()) + " of " + std::to_string(marks) + " entries are dropped";
    if (files.empty()) return "no entries";
    if (files.back().type != 0x76656666u) return "the last entry is not an effect";
    return "";
}

int pklCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: cannot read %s\n", textPath), 1;
    std::vector<fixtures::PklEntry> entries;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        if (w[0] != "file" || w.size() != 4) return refuseText(textPath, &line, "expected: file ID TYPE PATH");
        if (w[1].size() > 16) return refuseText(textPath, &line, "an id has at most 16 characters");
        if (w[2] != "veff" && w[2] != "vmdl" && w[2] != "vtex")
            return refuseText(textPath, &line, "the type is \"veff\", \"vmdl\" or \"vtex\"");
        if (w[3].find(".*.") == std::string::npos || w[3].find('"') != std::string::npos)
            return refuseText(textPath, &line, "a path holds \".*.\" and no quote");
        entries.push_back({w[1], w[2], w[3]});
    }
    const std::string text = fixtures::WritePkl(entries);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::string why = checkPackageList(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
