/*
 * Turns line-based texts into effect files (models, leaf binaries, effects, textures, package
 * lists) and checks such files with the engine's own readers. The commands share one path: read
 * the lines, fill a writer's description, build the bytes, check them, and write the output only
 * when the check returns an empty string. Many lines refer to what stands above them, so their
 * order in the text matters. Building a model needs a render device and a temporal buffer, which
 * are made once for the process and shared by later checks.
 */
#include "EffectCommands.h"

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/Kax/Debug/VeffbinPlayer.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelBuilder.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>
#include <writers/LeafBinaryWriter.h>
#include <writers/PklWriter.h>
#include <writers/VeffWriter.h>
#include <writers/VfxResourceWriter.h>
#include <writers/VmdlWriter.h>
#include <writers/VtexWriter.h>

#include <plat/gpu/Gpu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PackWriter.h"
#include "TextSource.h"

namespace vireo::pack {
namespace {

namespace F = ::Varn::Kiva::Engine::Vfx::VfxResourceFormat;
using D = fixtures::VfxModelDescription;

// A cursor over the words of one line. It starts at word 1, since word 0 names the item. A read
// that succeeds moves on by one; one that fails leaves the cursor where it is and puts the reason
// in why. line must be set before the first call.
struct Parser {
    const TextLine* line = nullptr;
    std::string why;
    std::size_t at = 1;

    // low and high are both allowed values. The failing returns use the comma operator: the reason
    // is stored, then false is returned.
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
        // The range is tested on the wide value before the cast, so T(v) loses nothing as long as
        // the caller's range fits T.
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
    // For lines with a fixed number of columns; lines that end in a list loop on Rest instead.
    bool End() {
        if (Rest()) return why = "extra column \"" + line->words[at] + "\"", false;
        return true;
    }
};

// The components of one vertex, element by element, little-endian at their offsets.
bool ParseVertex(Parser& p, const D::VertexBuffer& v, fixtures::Bytes* row) {
    // Starts as zeros, so bytes of the stride that no element covers are written as 0.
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
                // Numbers may be written signed or unsigned in the wider types: type 1 goes down
                // to -2147483648, other two-byte types take -32768 to 65535, one-byte types 0 to
                // 255.
                const long long low = e.type == 1 ? -2147483648ll : (w == 2 ? -32768 : 0);
                const long long high = w == 4 ? 0xFFFFFFFFll : (w == 2 ? 0xFFFF : 0xFF);
                if (!p.Whole(low, high, &value)) return false;
                // Lowest byte first. The shift works on the unsigned 64-bit value, so a negative
                // number gives its two's complement bytes: -2 in two bytes is FE FF.
                for (std::uint32_t b = 0; b < w; ++b) at[b] = std::uint8_t(std::uint64_t(value) >> (8 * b));
            }
        }
    }
    return p.End();
}

// Takes one line into the description. pair, float and texture lines go to the last material,
// element and vertex lines to the last vertex buffer; the rest stand alone. An item is parsed into
// locals and added once its line has parsed whole, so a refused line leaves d as it was.
bool ParseLine(Parser& p, D& d, bool* big) {
    const std::string& item = p.line->words[0];
    // The byte order is kept apart from d and applied when the whole file is written, so this line
    // may stand anywhere; the last one counts.
    if (item == "order") {
        if (p.line->words.size() != 2 || (p.line->words[1] != "little" && p.line->words[1] != "big"))
            return p.why = "order is \"little\" or \"big\"", false;
        *big = p.line->words[1] == "big";
        return true;
    }
    if (item == "name") {
        std::uint32_t type = 0;
        if (!p.U32(&type)) return false;
        // Maps a chunk type to its place in d.names. Type 2 has no names, so the types above it
        // move down by one: type 3 goes to place 2. The test for type > 8 comes first and keeps
        // the lookup inside the table.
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
        // The remaining columns are a list that may be empty; the other lines of open length are
        // read with the same form of loop.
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
            // Pairs are stored flat: the lines "pair 1 2" and "pair 3 4" give 1, 2, 3, 4.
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
            // Counts 0 and 5 are left to texture lines of type 0, which accept just those two. The
            // upper limit of 255 keeps the count within its byte.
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
            // Rows are packed with the elements known at that time, so an element added later
            // would be missing from the rows already stored.
            if (v.vertices) return p.why = "elements come before the vertices", false;
            D::Element e;
            if (!p.U8(&e.type) || !p.U8(&e.count) || !p.U8(&e.semantic) || !p.U16(&e.offset) || !p.End())
                return false;
            // This keeps ParseVertex inside its row: offset 12 with two components of 4 bytes
            // needs a stride of at least 20.
            if (e.offset + e.count * fixtures::VfxComponentWidth(e.type) > v.stride)
                return p.why = "the element reaches past the stride", false;
            v.elements.push_back(e);
            return true;
        }
        if (v.vertices == 0xFFFF) return p.why = "at most 65,535 vertices", false;
        // The row is packed aside and appended when it is whole, so that data grows by exactly one
        // stride a vertex.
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
        // The columns are read as one list and counted afterwards: four trailing numbers make two
        // pairs, five are refused.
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

void startToolRenderDevice() {
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    if (RI::IsCreated()) return;
    plat::gpu::setBackend(plat::gpu::Backend::StandIn);
    RI::Initialize();
    RI::CreateDevice(0, 0);
    std::atexit(&RI::Finalize);
    RI::ResetDeviceState();
}

namespace {

// The model builder makes its buffers on the render device and gathers shader parameters in
// the effects' temporal buffer: both once, as the game has them. A tool draws nothing, so the
// device is the stand-in: no graphics driver is started at build time.
void StartModelBuilding() {
    // Holds for the whole process: later models reuse the same device, singletons and buffer.
    static bool started = false;
    if (started) return;
    started = true;
    startToolRenderDevice();
    ::Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
    // Static because the memory module is handed a bare pointer, which has to stay valid after
    // this function has returned.
    static std::vector<std::uint8_t> temporal(64 * 1024);
    ::Varn::Kiva::Engine::Vfx::Common::Memory::SetTemporalBuffer(temporal.data(), temporal.size());
}

}  // namespace

// Runs a model file past its readers in turn and returns the first refusal, or an empty string.
// Versions below 2 meet the old loader alone, version 2 the object reader and the old loader,
// version 3 and later the object reader and the in-place view. With build set, a model is also
// built from whichever form was loaded.
std::string checkVfxModel(const std::uint8_t* data, std::uint32_t size, bool build) {
    F::FileInfo info;
    if (!F::readNativeFileInfo(&info, data, size)) return "it has no header";
    // The object reader takes versions 2 and later (the tools' reader); the game converts
    // versions 1 and 2 and uses later ones in place.
    if (info.version >= 2) {
        F::VfxResourceFile* loader = F::VfxResourceFile::Create(nullptr);
        F::IVfxResourceFile* file = loader->loadFromMemory(data, size, nullptr, F::kLittleEndianCode);
        // The loader can go as soon as it has answered; the file it returned is an object of its
        // own and is destroyed separately.
        F::VfxResourceFile::Destroy(loader);
        if (!file) return "the effect model reader refuses it";
        F::VfxResourceFile::Destroy(static_cast<F::VfxResourceFile*>(file));
    }
    namespace VM = ::Varn::Kiva::Engine::Vfx::VfxResourceModel;
    namespace Mat = VM::Material;
    namespace Loader = ::Varn::Kiva::Engine::Vfx::ResourceLoader::Model;
    // The old loader and the view take writable memory, so they get a copy. It has to live until
    // the build below is over, since the view works in place on it.
    std::vector<std::uint8_t> copy(data, data + size);
    Loader::LoadedModelImage* loaded = nullptr;
    F::ModelImage view;
    // loaded stays null for version 3 and later, which is what picks the builder call below and
    // decides whether there is something to free.
    if (info.version < 3) {
        loaded = Loader::ModelLoader::LoadFromMemory(copy.data(), size, 0);
        if (!loaded) return "the old effect model loader refuses it";
    } else if (!view.Fix(copy.data(), size)) {
        return "the in-place model view refuses it";
    }
    std::string why;
    if (build) {
        // Built as the effect model resource builds it, the builder's one refusal line the
        // reason; a fresh parameter table with the defaults the game's shader manager
        // registers, so one file's parameters never meet the next one's.
        static std::string refusal;
        // Static so that the callback, a lambda without captures that converts to a plain function
        // pointer, can reach it; hence it has to be emptied for each model.
        refusal.clear();
        // The log callback belongs to the whole process: it is set aside here and put back after
        // the build.
        const auto saved = ::Varn::Kiva::Engine::engineLogCallback;
        ::Varn::Kiva::Engine::engineLogCallback = [](const char* text, int) {
            if (refusal.empty()) refusal = text;
            return 0;
        };
        StartModelBuilding();
        // The table, its defaults, then the cached indices: the later steps work on what the
        // earlier ones made.
        Mat::CreateMaterialParameterTable();
        Mat::RegisterDefaultMaterialParameters();
        Mat::CacheMaterialParameterIndices();
        bool built = false;
        {
            // The inner scope ends the model's life before the parameter table it was built
            // against is destroyed.
            VM::VfxModelResource model(::Varn::Kiva::Engine::Vfx::Common::Memory::kCategoryKax);
            built = loaded ? VM::VfxModelBuilder::BuildFromLoadedImage(model, *loaded, nullptr, nullptr)
                           : VM::VfxModelBuilder::BuildFromImage(model, view, nullptr, nullptr);
            model.Destroy();
        }
        Mat::DestroyMaterialParameterTable();
        ::Varn::Kiva::Engine::engineLogCallback = saved;
        while (!refusal.empty() && (refusal.back() == '\n' || refusal.back() == ' ')) refusal.pop_back();
        // The builder's return value decides; a log line alone is no refusal.
        if (!built) why = "the effect model builder refuses it (dummy model): " + refusal;
    }
    if (loaded) ::Varn::Kiva::Engine::Vfx::Common::Memory::Free(loaded);
    return why;
}

int vfxModelCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    D d;
    bool big = false;
    // Each line gets a fresh parser, while d and big carry over. ParseLine reads word 0 untested,
    // so it relies on readTextLines giving lines of at least one word.
    for (const TextLine& line : lines) {
        Parser p;
        p.line = &line;
        if (!ParseLine(p, d, &big)) return refuseText(textPath, &line, p.why);
    }
    const fixtures::Bytes bytes = fixtures::WriteVfxModel(d, 4, 0, big);
    // The check runs with the build on, so a file that reads but cannot be built into a model is
    // refused too.
    const std::string why = checkVfxModel(bytes.data(), std::uint32_t(bytes.size()), true);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

// Turns a text into a leaf or leaf-instance binary. The conditions of the chain include the
// ranges, so a known item with a wrong column count or a number out of range falls through to the
// last branch and its general message. Items and groups are tested against the type and version
// read so far, so those lines go above them.
int effectLeafCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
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
            // The name list and ids grow together; the shared place in them joins a control's name
            // to its id further down.
            d.names.controlNames.push_back(w[2]);
            ids.push_back(std::int16_t(a));
        } else if (w[0] == "actor" && w.size() == 2 && w[1].size() < 256) {
            d.names.actorNames.push_back(w[1]);
        } else if (w[0] == "item" && (w.size() == 4 || w.size() == 5) && parseWholeWord(w[1], 0, kIdMax, &a, 0) &&
                   w[2].size() <= 16 && parseWholeWord(w[3], 0, kIdMax, &b, 0)) {
            const std::uint32_t kind = d.instance ? 0x40000 : 0;
            // Bits 16 to 19 of an id hold its kind: 0x40012 & 0xF0000 is 0x40000, right for a leaf
            // instance, while 0x12 gives 0, right for a leaf.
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
            // Groups have a kind of their own, so a group id can never equal the id of an item.
            if ((std::uint32_t(a) & 0xF0000) != 0x60000) return refuseText(textPath, &line, "a group id is of kind 0x60000");
            fixtures::LeafBinaryDescription::Group group;
            group.binaryId = std::uint32_t(a);
            group.memo = w[2];
            for (std::size_t m = 3; m < w.size(); ++m) {
                if (!parseWholeWord(w[m], 0, kIdMax, &b, 0)) return refuseText(textPath, &line, "a member is no number");
                bool known = false;
                // Searches the items read so far, so a group can name neither later items nor
                // other groups.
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
        // Done after the last line, since controls and actors may follow the items in the text.
        // Control i is stored as its id and its place i in the name list.
        for (std::size_t i = 0; i < ids.size(); ++i) item.data.controls.push_back({ids[i], std::int16_t(i), {}});
        for (std::size_t i = 0; i < d.names.actorNames.size(); ++i) item.data.actorIndices.push_back(std::int16_t(i));
    }
    std::vector<std::uint8_t> bytes = fixtures::LeafBinaryWriter(d).Build();
    // The check gets a copy to work on, so the bytes written are the ones the writer built.
    std::vector<std::uint8_t> copy = bytes;
    const std::string_view why = ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource::CheckLeafBinary(
        copy.data(), std::uint32_t(copy.size()));
    if (!why.empty()) return refuseText(textPath, std::string(why));
    return writeOutputFile(outPath, bytes);
}

namespace {

// The effect's build lays out every graph set and refuses the effect (it plays as the stand-in)
// when one cannot be stepped: the same layout answers here. Its notice lines are silenced,
// standard error carries only the tool's own messages.
std::string checkVeffGraphSets(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& image, std::uint32_t header) {
    namespace Data = ::Varn::Kiva::Engine::Vfx::Kax::Data;
    namespace Graph = ::Varn::Kiva::Engine::Vfx::Kax::Graph;
    // The count stands 4 bytes after the table's pointer, and the pointer is followed only for a
    // count above 0.
    std::uint32_t sets = 0;
    image.U32(header + Data::kGraphSetTableField + 4, &sets);
    const std::uint32_t table = sets ? image.Pointer(header + Data::kGraphSetTableField) : 0;
    const Data::RecordBlock records{image.Base(), image.Length()};
    auto* printer = ::Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    // The printer is shared, so its state is kept and put back at the end. The loop has no return
    // of its own for that reason: it stops through why.
    const bool printing = printer->IsEnabled();
    printer->SetEnabled(false);
    std::string why;
    for (std::uint32_t i = 0; i < sets && why.empty(); ++i) {
        const std::uint32_t at = table + Graph::kGraphSetRecordSize * i;
        // A byte size of 0 is the layout's refusal; any other size passes the set.
        if (Graph::GraphSetLayout::GetByteSize(records, at, false) != 0) continue;
        std::uint8_t code = 0;
        image.U8(at, &code);
        why = "the effect build refuses graph set " + std::to_string(i) + " of type " + std::to_string(code) +
              " (stand-in effect)";
    }
    printer->SetEnabled(printing);
    return why;
}

}  // namespace

// Holds an effect resource to the checks for the given type and returns the first reason, or an
// empty string. Leaf and leaf-instance files have a checker of their own; the others pass the
// common binary check first and then the part for their type. A type that is neither effect nor
// texture is treated as a model here.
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
    // Tested before the type's own checks, which read the main record at offsets that hold for
    // that type alone.
    if (binary.type != type) return "its type code is not the one its name says";
    if (type == IV::kResourceTypeVeff) {
        // A block the build refuses plays as the stand-in effect: the check says why.
        namespace Data = ::Varn::Kiva::Engine::Vfx::Kax::Data;
        // The effect check comes first; the graph sets are looked at only in a block it has
        // accepted.
        if (!Data::CheckVeff(Data::VeffBlock{binary.image, binary.mainRecord}, &why))
            return std::string("the effect check refuses it (stand-in effect): ") + why.text;
        return checkVeffGraphSets(binary.image, binary.mainRecord);
    }
    const auto& image = binary.image;
    const std::uint32_t record = binary.mainRecord;
    std::uint32_t kind = 0, word = 0, count = 0;
    if (type == IV::kResourceTypeVtex) {
        // The record's extent is proven before its fields are read: the last of them is the word
        // at 36, which ends at byte 40.
        if (!image.At(record, KR::KaxTexture::kRecordSize)) return "its main record is shorter than 40 bytes (dummy texture)";
        image.U32(record + 24, &kind);
        image.U32(record + 36, &word);
        if (kind != 1) return "its record kind is not 1 (dummy texture)";
        if (word != 0) return "its word at 36 is not 0 (dummy texture)";
        if (!image.At(image.Pointer(record + 28), KR::KaxTexture::kDescriptorSize))
            return "its texture descriptor is missing or past the image (dummy texture)";
        return "";
    }
    // From here on the resource is a model. Its record has the texture list's pointer at 32 and
    // count at 36, the record kind at 40, the model file's pointer at 44 and size at 48, and the
    // model kind at 52.
    if (!image.At(record, X::ExModelResource::kRecordSize)) return "its main record is shorter than 72 bytes (dummy model)";
    image.U32(record + 40, &kind);
    image.U32(record + 52, &word);
    image.U32(record + 36, &count);
    if (kind != 1) return "its record kind is not 1 (dummy model)";
    if (word > 1) return "its model kind is above 1 (dummy model)";
    // A model without textures has count 0, and its list pointer is then not looked at.
    if (count && !image.Array(image.Pointer(record + 32), count, X::ExModelResource::kTextureEntrySize))
        return "its texture list is past the image (dummy model)";
    std::uint32_t fileSize = 0;
    image.U32(record + 48, &fileSize);
    // Array gives null when fileSize bytes from that place do not fit in the image.
    const std::uint8_t* model = image.Array(image.Pointer(record + 44), fileSize, 1);
    if (fileSize < KR::KaxModel::kFileHeaderSize || !model) return "its model file is absent or past the image (dummy model)";
    // The model file inside is what the effect draws: the model readers must take it whole.
    if (const std::string why = checkVfxModel(model, fileSize); !why.empty())
        return "its model file: " + why + " (dummy model)";
    return "";
}

namespace {

bool IdWord(const std::string& w) {
    return !w.empty() && w.size() <= 16;
}

// Hex words (each an even number of digits, bytes in the order written) appended to out.
bool HexBytes(const std::vector<std::string>& w, std::size_t first, std::vector<std::uint8_t>* out) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::size_t k = first; k < w.size(); ++k) {
        // A byte may not be split between words: "0aff" and "0a ff" give the same two bytes, "0af
        // f" is refused.
        if (w[k].empty() || w[k].size() % 2) return false;
        for (std::size_t c = 0; c < w[k].size(); c += 2) {
            const int high = digit(w[k][c]), low = digit(w[k][c + 1]);
            if (high < 0 || low < 0) return false;
            out->push_back(std::uint8_t(high << 4 | low));
        }
    }
    // A line without hex words is a failure too. After a failure out may hold the bytes read so
    // far, so the caller has to drop it.
    return !out->empty();
}

// One line of the effect text into the description; false with the reason.
bool ParseVeffLine(const TextLine& line, fixtures::VeffDescription& d, bool* unitsGiven, bool* instancesGiven,
                   std::string* why) {
    const std::vector<std::string>& w = line.words;
    // Reads column i, where the item's name is column 0. The range may be empty: with high below
    // low, as for an index into a list that has no entries yet, no number passes.
    auto whole = [&](std::size_t i, long long low, long long high, long long* out) {
        if (i >= w.size()) return *why = "a column is missing", false;
        if (parseWholeWord(w[i], low, high, out, 0)) return true;
        *why = "\"" + w[i] + "\" is no number in [" + std::to_string(low) + ", " + std::to_string(high) + "]";
        return false;
    };
    auto count = [&](std::size_t n) {
        if (w.size() == n) return true;
        *why = w.size() < n ? "a column is missing" : "extra column \"" + w[n] + "\"";
        return false;
    };
    long long a = 0, b = 0, c = 0;
    const std::string& item = w[0];
    if (item == "rid") {
        if (!count(2)) return false;
        if (!IdWord(w[1])) return *why = "a rid has 1 to 16 characters", false;
        d.rid = w[1];
    } else if (item == "version") {
        if (!count(2) || !whole(1, 28, 29, &a)) return false;
        d.version = std::uint16_t(a);
    } else if (item == "length") {
        if (!count(2) || !whole(1, 1, 0x7FFFFFFF, &a)) return false;
        d.length = std::int32_t(a);
    } else if (item == "flags") {
        if (!count(4) || !whole(1, 0, 255, &a) || !whole(2, 0, 255, &b) || !whole(3, 0, 7, &c)) return false;
        d.flags = std::uint8_t(a), d.screen = std::uint8_t(b), d.culling = std::uint8_t(c);
    } else if (item == "bounds") {
        if (!count(7)) return false;
        float v[6];
        // Three minimums, then three maximums, compared pair by pair; equal values pass, so the
        // box may be flat.
        for (std::size_t k = 0; k < 6; ++k)
            if (!parseFloatWord(w[1 + k], &v[k])) return *why = "\"" + w[1 + k] + "\" is no float", false;
        for (std::size_t k = 0; k < 3; ++k) {
            if (v[k] > v[3 + k]) return *why = "a minimum lies above its maximum", false;
            d.min[k] = v[k], d.max[k] = v[3 + k];
        }
    } else if (item == "model" || item == "texture") {
        if (!count(2)) return false;
        if (!IdWord(w[1])) return *why = "a reference has 1 to 16 characters", false;
        (item == "model" ? d.models : d.textures).push_back(w[1]);
    } else if (item == "module") {
        if (w.size() < 2) return *why = "a column is missing", false;
        fixtures::VeffDescription::Module m;
        // moduleNames and modules grow together, so a module's name has the module's own number.
        m.name = std::uint16_t(d.moduleNames.size());
        for (std::size_t k = 2; k < w.size(); ++k) {
            // The highest number allowed is that of the module before this one, so dependencies
            // point backwards and can form no cycle. The first module can have none.
            if (!whole(k, 0, (long long)(d.moduleNames.size()) - 1, &a))
                return *why = "a dependency names no module above it", false;
            m.dependencies.push_back(std::uint16_t(a));
        }
        if (m.dependencies.size() > 255) return *why = "more than 255 dependencies", false;
        if (d.moduleNames.size() >= 0xFFFF) return *why = "too many modules", false;
        d.moduleNames.push_back(w[1]);
        d.modules.push_back(m);
    } else if (item == "control") {
        if (w.size() < 3 || !whole(1, 0, (long long)(d.modules.size()) - 1, &a))
            return *why = "a control names a module above it", false;
        if (!whole(2, -32768, 32767, &b)) return false;
        fixtures::VeffDescription::Control ctl;
        ctl.module = std::uint16_t(a), ctl.id = std::int16_t(b);
        for (std::size_t k = 3; k < w.size(); ++k) {
            if (!whole(k, 0, 0xFFFFFFFFll, &c)) return false;
            ctl.values.push_back(std::uint32_t(c));
        }
        d.controls.push_back(ctl);
    } else if (item == "params") {
        // The last control's parameter block, as its control reads it.
        if (d.controls.empty()) return *why = "a params line before any control", false;
        const auto control = std::uint16_t(d.controls.size() - 1);
        // Blocks are added in the order of their controls, so looking at the last one is enough to
        // find a second line for this control.
        if (!d.parameterBlocks.empty() && d.parameterBlocks.back().control == control)
            return *why = "a second params line for one control", false;
        fixtures::VeffDescription::ParameterBlock block;
        block.control = control;
        if (!HexBytes(w, 1, &block.bytes)) return *why = "a params line takes hex bytes, two digits each", false;
        if (block.bytes.size() > 0xFFFF) return *why = "a parameter block has at most 65,535 bytes", false;
        d.parameterBlocks.push_back(std::move(block));
    } else if (item == "pointer") {
        // A pointer word in the last parameter block, at byte AT, to bytes of their own.
        if (d.parameterBlocks.empty() || d.parameterBlocks.back().control + 1u != d.controls.size())
            return *why = "a pointer line not after its control's params line", false;
        fixtures::VeffDescription::ParameterBlock& block = d.parameterBlocks.back();
        // The pointer word takes 4 bytes, so in a block of 8 it can begin at 0 to 4; a block
        // shorter than 4 has no room for one.
        if (!whole(1, 0, (long long)(block.bytes.size()) - 4, &a))
            return *why = "a pointer word lies outside its parameter block", false;
        // Two words overlap when each begins before the other ends: with one at 4, a word at 6 is
        // refused and one at 8 passes.
        for (const auto& p : block.pointees)
            if (std::uint32_t(a) < p.at + 4 && p.at < std::uint32_t(a) + 4) return *why = "two pointer words overlap", false;
        fixtures::VeffDescription::Pointee pointee;
        pointee.at = std::uint32_t(a);
        if (!HexBytes(w, 2, &pointee.bytes)) return *why = "a pointer line takes hex bytes, two digits each", false;
        block.pointees.push_back(std::move(pointee));
    } else if (item == "graphset") {
        // A graph set of one type code, its graphs on the graph lines that follow.
        if (!count(2) || !whole(1, 0, 255, &a)) return false;
        if (d.graphSets.size() >= 0xFFFF) return *why = "too many graph sets", false;
        fixtures::VeffDescription::GraphSet set;
        set.code = std::uint8_t(a);
        d.graphSets.push_back(set);
    } else if (item == "graph") {
        // graph N T1 .. TN V ..: N key times in ticks, then the key values as floats.
        if (d.graphSets.empty()) return *why = "a graph before any graphset", false;
        if (!whole(1, 0, 32767, &a)) return false;
        const std::size_t keys = std::size_t(a);
        // For "graph 2 0 30 1.0 0.5" keys is 2, the times are 0 and 30 and the values 1.0 and 0.5.
        // A graph with no keys may go without values; with keys, at least one value has to follow.
        if (w.size() < 2 + keys || (keys > 0 && w.size() == 2 + keys))
            return *why = "a graph gives its key times, then at least one value", false;
        fixtures::VeffDescription::Graph graph;
        for (std::size_t k = 0; k < keys; ++k) {
            if (!whole(2 + k, 0, 0x7FFFFFFF, &b)) return false;
            graph.times.push_back(std::int32_t(b));
        }
        for (std::size_t k = 2 + keys; k < w.size(); ++k) {
            float v = 0.0f;
            if (!parseFloatWord(w[k], &v)) return *why = "\"" + w[k] + "\" is no float", false;
            graph.values.push_back(v);
        }
        if (d.graphSets.back().graphs.size() >= 255) return *why = "a graph set has at most 255 graphs", false;
        d.graphSets.back().graphs.push_back(std::move(graph));
    } else if (item == "graphs" || item == "graphsafter") {
        // The last unit steps graph set S (its first or second kind) with its C graphs.
        if (!*unitsGiven) return *why = "a " + item + " line before any unit", false;
        if (!count(3) || !whole(1, 0, (long long)(d.graphSets.size()) - 1, &a))
            return *why = "a " + item + " line names no graphset above it", false;
        if (!whole(2, 0, 0xFFFF, &b)) return false;
        auto& list = item == "graphs" ? d.units.back().graphs : d.units.back().graphsAfter;
        // Entered on the last unit as a pair of graph set number and graph count, in the order of
        // the lines.
        list.emplace_back(std::uint16_t(a), std::uint16_t(b));
    } else if (item == "unit") {
        // The first unit line drops the units the description starts with; a text without unit
        // lines keeps them. The flag is also what lets key, repeat, end, graphs and graphsafter
        // lines through, since they change the last unit of the text.
        if (!*unitsGiven) d.units.clear();
        *unitsGiven = true;
        if (!whole(1, 0, 3, &a)) return false;
        fixtures::VeffDescription::Unit u;
        u.flags = std::uint8_t(a);
        for (std::size_t k = 2; k < w.size(); ++k) {
            if (!whole(k, 0, (long long)(d.controls.size()) - 1, &b))
                return *why = "a unit names a control above it", false;
            u.controls.push_back(std::uint16_t(b));
        }
        d.units.push_back(u);
    } else if (item == "key" || item == "repeat" || item == "end") {
        if (!*unitsGiven) return *why = "a " + item + " before any unit", false;
        fixtures::VeffDescription::Unit& u = d.units.back();
        if (item == "end") {
            if (!count(2) || !whole(1, 0, 0x7FFFFFFF, &a)) return false;
            u.endTime = std::int32_t(a);
        } else if (item == "key") {
            if (!count(3) || !whole(1, 0, 0x7FFFFFFF, &a) || !whole(2, 0, 0xFFFF, &b)) return false;
            u.keys.push_back({std::int32_t(a), std::uint16_t(b)});
        } else {
            if (!count(4) || !whole(1, 0, 0x7FFFFFFF, &a) || !whole(2, 0, 0x7FFFFFFF, &b) ||
                !whole(3, 0, 255, &c))
                return false;
            u.repeatStart = std::int32_t(a), u.repeatLength = std::int32_t(b),
            u.repeatCount = std::uint8_t(c);
        }
    } else if (item == "instance") {
        // As with units, the first instance line replaces the instances the description starts
        // with.
        if (!*instancesGiven) d.instances.clear();
        *instancesGiven = true;
        long long layer = 0, ordering = 0, life = 0, flags = 0;
        if (!count(6) || !whole(1, 0, 0xFFFF, &a) || !whole(2, 0, 255, &layer) ||
            !whole(3, 0, 255, &ordering) || !whole(4, 0, 255, &life) || !whole(5, 0, 255, &flags))
            return false;
        fixtures::VeffDescription::Instance in;
        in.unit = std::uint16_t(a), in.layer = std::uint8_t(layer), in.ordering = std::uint8_t(ordering);
        in.life = std::uint8_t(life), in.flags = std::uint8_t(flags);
        d.instances.push_back(in);
    } else if (item == "draw") {
        // draw B0 .. B6: the last instance's draw settings (layer value, the renderer's layer,
        // render state, screen space, depth sort, render flag, sort by the effect's matrix).
        if (!*instancesGiven) return *why = "a draw line before any instance", false;
        if (!count(8)) return false;
        for (std::size_t k = 0; k < 7; ++k) {
            if (!whole(1 + k, 0, 255, &a)) return false;
            d.instances.back().drawSettings[k] = std::uint8_t(a);
        }
    } else if (item == "name") {
        if (!count(3) || !whole(2, 0, 0xFFFFFFFFll, &a)) return false;
        d.names.emplace_back(w[1], std::uint32_t(a));
    } else if (item == "leaf") {
        if (d.hasLeaf) return *why = "one leaf line", false;
        d.hasLeaf = true;
        for (std::size_t k = 1; k < w.size(); ++k) {
            if (w[k].size() >= 256) return *why = "an actor name has fewer than 256 characters", false;
            d.leaf.actorNames.push_back(w[k]);
            // Word 0 is the item, so the actor at word 1 gets index 0. A leaf line without names
            // still sets hasLeaf, which makes veffCommand add the control list.
            d.leaf.actorIndices.push_back(std::int16_t(k - 1));
        }
    } else {
        *why =
            "not a rid, version, length, flags, bounds, model, texture, module, control, params, pointer, "
            "graphset, graph, graphs, graphsafter, unit, key, repeat, end, instance, draw, name or leaf line";
        return false;
    }
    return true;
}

}  // namespace

int veffCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    fixtures::VeffDescription d;
    bool units = false, instances = false;
    for (const TextLine& line : lines) {
        std::string why;
        if (!ParseVeffLine(line, d, &units, &instances, &why)) return refuseText(textPath, &line, why);
    }
    // Tested on the text as a whole: no single line can tell that a module or a control is
    // missing.
    if (d.modules.empty() || d.controls.empty()) return refuseText(textPath, "no module or no control");
    // The leaf lists every control by its module's name, as the effect's own leaf needs them.
    if (d.hasLeaf) {
        // Done after the reading, so the leaf line may stand above the modules and controls. The
        // names are copied in module order, so a control of module 2 points to place 2 among them.
        d.leaf.controlNames = d.moduleNames;
        for (const auto& c : d.controls) d.leaf.controls.push_back({c.id, std::int16_t(c.module), {}});
    }
    const std::vector<std::uint8_t> bytes = fixtures::VeffWriter(d).Build(1);
    const std::string why = checkEffectResourceBinary(0x76656666u, bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

int vtexCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    fixtures::VtexDescription d;
    std::string id;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long a = 0, b = 0;
        // Lines may come in any order, and a repeated one replaces the earlier value. A number out
        // of range makes its condition false and ends in the last branch.
        if (w[0] == "id" && w.size() == 2 && IdWord(w[1])) {
            id = w[1];
        } else if (w[0] == "size" && w.size() == 3 && parseWholeWord(w[1], 1, 4096, &a) &&
                   parseWholeWord(w[2], 1, 4096, &b)) {
            d.desc[3] = std::uint32_t(a), d.desc[4] = std::uint32_t(b);
        } else if (w[0] == "levels" && w.size() == 2 && parseWholeWord(w[1], 1, 13, &a)) {
            // Up to 13, as many as the largest size can have: 4096 halved twelve times is 1.
            d.desc[6] = std::uint32_t(a);
        } else {
            return refuseText(textPath, &line,
                              "expected: id NAME (1-16 characters), size W H (1-4096), levels N (1-13)");
        }
    }
    if (id.empty()) return refuseText(textPath, "no id line");
    // Set after the loop, when id no longer changes, so the text handed over here stays in place
    // until WriteVtex is done.
    d.id = id.c_str();
    const std::vector<std::uint8_t> bytes = fixtures::WriteVtex(d);
    const std::string why = checkEffectResourceBinary(0x76746578u, bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

int vmdlCommand(const char* textPath, const char* modelPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    fixtures::VmdlDescription d;
    std::string id;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long a = 0;
        if (w[0] == "id" && w.size() == 2 && IdWord(w[1])) {
            id = w[1];
        } else if (w[0] == "kind" && w.size() == 2 && parseWholeWord(w[1], 0, 1, &a)) {
            d.modelKind = std::uint32_t(a);
        } else if (w[0] == "texture" && w.size() == 2 && IdWord(w[1])) {
            // Textures may be named on several lines and keep the order of those lines.
            d.textures.push_back(w[1]);
        } else {
            return refuseText(textPath, &line,
                              "expected: id NAME, kind 0|1, texture NAME (names of 1-16 characters)");
        }
    }
    if (id.empty()) return refuseText(textPath, "no id line");
    if (!readFileBytes(modelPath, &d.modelFile))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(modelPath).c_str()), 1;
    // The model file is built on its own before it is wrapped, so a fault in it is reported under
    // modelPath and not under the text's path.
    const std::string model = checkVfxModel(d.modelFile.data(), std::uint32_t(d.modelFile.size()), true);
    if (!model.empty()) return std::fprintf(stderr, "vireo-pack: %s: %s\n", modelPath, model.c_str()), 1;
    d.id = id.c_str();
    const std::vector<std::uint8_t> bytes = fixtures::WriteVmdl(d);
    // This second check is for the wrapping: it finds the model through the new file's own
    // pointers and reads it again.
    const std::string why = checkEffectResourceBinary(0x766d646cu, bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

std::string checkPackageList(const std::uint8_t* data, std::size_t size) {
    namespace P = ::Varn::Kiva::Engine::KivaVfx::Kax::Debug;
    // The text and one byte more must stay below the capacity; the sum is made in 64 bits so that
    // it cannot wrap.
    if (std::uint64_t(size) + 1 >= P::PackageResourceSet::kTextCapacity) return "larger than the player's text buffer";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t marks = 0;
    // The marks are counted apart from the parser, which gives back just the entries it accepted.
    // With 5 marks and 4 files the answer is "1 of 5 entries are dropped".
    for (std::size_t at = text.find("#file,"); at != std::string::npos; at = text.find("#file,", at + 1)) ++marks;
    const std::vector<P::PklFile> files = P::ParsePackageList(text.data(), text.size(), "check", "", "", {});
    if (files.size() != marks)
        return std::to_string(marks - files.size()) + " of " + std::to_string(marks) + " entries are dropped";
    // A text without marks passes the test above with 0 and 0, and back() below needs at least one
    // entry.
    if (files.empty()) return "no entries";
    if (files.back().type != 0x76656666u) return "the last entry is not an effect";
    return "";
}

// Entries keep the order of their lines, so the last file line has to be of type veff, or
// checkPackageList refuses the list.
int pklCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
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
