/*
 * Turns text descriptions of physics collision and of scene layouts into the game's binary
 * resources, and checks such binaries by running the game's own readers over them. phbCommand
 * collects the whole text into bodies before it writes, while layoutCommand writes records as it
 * reads lines, so there a line may refer only to what earlier lines have set up. Both build the
 * image in memory, pass it through checkPhb or checkLayout, and write the output file as their
 * last step, so a refused text writes none. The check functions work on copies of their input and
 * return an empty string for success or the first reason for refusal.
 */
#include "MapCommands.h"
#include "TextSource.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PositionMarkerBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <app/common/scene/layout/CollisionBoxInstanceObject.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <writers/GameLayoutRecordWriter.h>
#include <writers/LybWriter.h>
#include <writers/PhbWriter.h>

#include "PackWriter.h"

namespace vireo::pack {
namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace Kinet = ::Varn::Kiva::Engine::Kinet::Controller;

using Bytes = std::vector<std::uint8_t>;

// Text files give rotations in degrees and the records take radians: a turn of 90 is stored as
// about 1.5708.
constexpr float kDegree = 3.14159265358979f / 180.0f;
constexpr std::uint32_t kPhbVersion = 288;
// The two name limits differ by format: 255 characters for bodies, boxes and meshes in the physics
// resource, 63 for layout ids and folder names.
constexpr std::size_t kPhbNameMax = 255;
constexpr std::size_t kLayoutIdMax = 63;
// The record sizes below are passed both when a record is made and again when a pointer, child
// list or game parameter is attached to it. The two must agree, so change the constant and not a
// single call.
constexpr std::uint32_t kDivideMapFolderSize = 60;
constexpr std::uint32_t kSharedFolderSize = 40;
constexpr std::uint32_t kSettingsRecordSize = 136;
constexpr std::uint32_t kBgChipRecordSize = 60;
// An effect placement's record: the base object's 32 bytes, two name pointers, the effect data
// word and the type data word.
constexpr std::uint32_t kEffectRecordSize = 48;
constexpr std::uint8_t kScreenEnvVersion = 17;  // the record version with every block kind
// Indices run from 0 to 65535, so 65536 vertices is the most a 16-bit index can name.
constexpr std::size_t kMeshVerticesMax = 65536;   // u16 indices
constexpr std::size_t kMeshTrianglesMax = 65536;  // the mesh binary's limit

// The floats of words[first...]; the failing word's message otherwise.
bool parseFloats(const TextLine& line, std::size_t first, float* out, std::size_t count, std::string* error) {
    // The words are indexed without a bounds check, so a caller must have tested the line's word
    // count first. On a bad word the floats before it are already stored; callers give up on the
    // line then and don't use them.
    for (std::size_t k = 0; k < count; ++k)
        if (!parseFloatWord(line.words[first + k], &out[k]))
            return *error = "\"" + line.words[first + k] + "\" is no 32-bit float", false;
    return true;
}

// The grid binary of a triangle mesh from the layout's mesh builder (which allocates from the
// layout's memory space, made for the call).
bool buildMeshGrid(const std::vector<::Varn::Kiva::Engine::Math::Vector>& vertices,
                   const std::vector<std::uint16_t>& indices, std::vector<unsigned char>* out) {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    namespace CU = ::Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
    // The backing space has to be in place before the builder runs, because the builder takes its
    // memory from it. A failure here is reported like a failed build, as false.
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "VireoPackMesh");
    if (!space || !::Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true)) return false;
    bool built = false;
    {
        // The inner braces end the byte array's life before the backing space is taken away below,
        // since the array's memory comes from that space. The result is copied into the caller's
        // vector for the same reason: nothing from the layout's space may be held after the call.
        CU::ByteArray bytes;
        built = CU::BuildTriangleMeshGrid(bytes, vertices.data(), std::uint32_t(vertices.size()), indices.data(),
                                          std::uint32_t(indices.size()), nullptr, nullptr, 0);
        const auto* data = static_cast<const unsigned char*>(bytes.GetData());
        // An empty result leaves out untouched, and the return below then reads out's emptiness as
        // failure. This holds only when the caller passes an empty vector, as phbCommand does with
        // a new one for each mesh.
        if (built && bytes.GetCount()) out->assign(data, data + bytes.GetCount());
    }
    ::Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
    return built && !out->empty();
}

}  // namespace

// Gives an empty string when the header check accepts the image and a reason otherwise. phbCommand
// runs its finished image through it before writing, and the caller's bytes stay unchanged because
// the check is given a copy.
std::string checkPhb(const std::uint8_t* data, std::uint32_t size) {
    Bytes copy(data, data + size);  // a big-endian image is converted in place
    return Kinet::CheckPhbHeader(copy.data(), copy.size()) ? "" : "the physics resource check refuses it";
}

namespace {

// A trigger box's game parameter record (base record 24 -> slot -> record, big-endian) is
// converted as the game does, on a copy that ends where the chunk ends.
std::string checkTriggerParam(const Lay::ChunkView& chunk, std::uint32_t record) {
    // The parameter is two steps away: the word at 24 leads to a slot and the slot leads to the
    // record. A zero at either step means the box carries no parameters, which is accepted.
    const std::uint32_t slot = chunk.Pointer(record + 24);
    const std::uint32_t param = slot ? chunk.Pointer(slot) : 0;
    if (!param) return "";
    const char* id = Lay::GetRecordName(chunk, record);
    const std::string label = std::string("the trigger box parameters of ") + (id ? id : "?");
    const std::uint8_t* at = chunk.At(param, 4);
    if (!at) return label + " lie outside the chunk";
    // The copy runs from the record to the end of the chunk, so its size is the room the record
    // has. In a chunk of 1000 bytes with the record at 960 that is 40 bytes, and a kind whose base
    // size is 44 is refused. The conversion changes the copy and leaves the chunk as it was for
    // the checks that follow.
    Bytes copy(at, at + (chunk.Length() - param));
    namespace G = ::vireo::scene::Layout;
    const G::GameRecord r{copy.data(), copy.size()};
    const std::int32_t kind = G::baseObjectParamKind(r);
    const G::TriggerBoxKindInfo* info = G::findTriggerBoxKind(kind);
    // The order of the tests matters: an unknown kind gives a null info that must not be read, and
    // the size has to be proved before the conversion touches the record.
    const bool ok = info && copy.size() >= info->baseSize && G::convertBaseObjectParam(r, G::BaseObjectFamily::TriggerBox);
    // Runs before either return below, whether or not the conversion was made, because the copy's
    // memory is freed when the function ends and its address range must not stay registered.
    G::forgetRecordRange(copy.data(), copy.data() + copy.size());
    if (!info) return label + ": no trigger box has kind " + std::to_string(kind);
    return ok ? "" : label + ": the record is shorter than kind " + std::to_string(kind) + " needs";
}

// A placed marker's parameter record and, for NPC entries, the instance info its game data
// leads to, read as the game reads them on copies that end where the chunk ends.
std::string checkMarker(const Lay::ChunkView& chunk, std::uint32_t instance, std::uint32_t base) {
    namespace G = ::vireo::scene::Layout;
    // Uses the same two steps as the trigger box parameters, but starts at the base record, while
    // the marker's name and game data come from the instance that places it. Several instances can
    // share one base, so the messages name the instance.
    const std::uint32_t slot = chunk.Pointer(base + 24);
    const std::uint32_t param = slot ? chunk.Pointer(slot) : 0;
    if (!param) return "";
    const char* id = Lay::GetRecordName(chunk, instance);
    const std::string label = std::string("the marker ") + (id ? id : "?");
    const std::uint8_t* at = chunk.At(param, 4);
    if (!at) return label + ": its parameters lie outside the chunk";
    Bytes copy(at, at + (chunk.Length() - param));
    const G::GameRecord r{copy.data(), copy.size()};
    const std::int32_t kind = G::baseObjectParamKind(r);
    std::uint32_t infoSize = 0, baseSize = 0;
    const bool known = G::positionMarkerKindSizes(kind, &infoSize, &baseSize);
    // Converts only when the kind is known and the copy holds the kind's base size. The two
    // refusals below tell these cases apart, with the unknown kind first, as baseSize means
    // nothing without a known kind.
    const bool converted = known && copy.size() >= baseSize && G::convertBaseObjectParam(r, G::BaseObjectFamily::PositionMarker);
    G::forgetRecordRange(copy.data(), copy.data() + copy.size());
    if (!known) return label + ": no marker class has kind " + std::to_string(kind);
    if (!converted) return label + ": the parameters are shorter than kind " + std::to_string(kind) + " needs";
    // Kind 3 is the NPC entry, the one kind whose instance carries a record of its own to be read.
    // Markers of other kinds are done here.
    if (kind != 3) return "";
    // The instance's word at 20 leads to 12 bytes of game data, whose first word leads to the
    // info. The 12 bytes are tested before that word is followed. An NPC entry without game data
    // or without info is accepted.
    const std::uint32_t gameData = chunk.Pointer(instance + 20);
    const std::uint32_t info = gameData && chunk.At(gameData, 12) ? chunk.Pointer(gameData) : 0;
    if (!info) return "";
    const std::uint8_t* infoAt = chunk.At(info, 1);
    if (!infoAt) return label + ": its NPC entry lies outside the chunk";
    // As with the parameters, the entry is read on a copy that ends with the chunk, and its
    // address range is forgotten before the copy is freed.
    Bytes entry(infoAt, infoAt + (chunk.Length() - info));
    const bool ok = G::prepareNpcEntryInfo(G::GameRecord{entry.data(), entry.size()});
    G::forgetRecordRange(entry.data(), entry.data() + entry.size());
    return ok ? "" : label + ": its NPC entry does not read";
}

// A placed map-area information box (trigger kind 24): the instance info its game data leads
// to must hold the whole record the background manager reads (100 bytes).
std::string checkAreaInfo(const Lay::ChunkView& chunk, std::uint32_t instance, std::uint32_t base) {
    const std::uint32_t slot = chunk.Pointer(base + 24);
    const std::uint32_t param = slot ? chunk.Pointer(slot) : 0;
    const std::uint8_t* at = param ? chunk.At(param, 4) : nullptr;
    // Reads the kind straight from the chunk, most significant byte first: 00 00 00 18 is 24. A
    // box of another kind, or one without parameters, passes with an empty string, so checkLayout
    // can call this for each placed trigger box without sorting them beforehand.
    if (!at || (std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3]) != 24)
        return "";
    const char* id = Lay::GetRecordName(chunk, instance);
    const std::string label = std::string("the map-area box ") + (id ? id : "?");
    const std::uint32_t gameData = chunk.Pointer(instance + 20);
    const std::uint32_t info = gameData && chunk.At(gameData, 12) ? chunk.Pointer(gameData) : 0;
    // Missing info is accepted for a map-area box. An event box differs: checkEventBox refuses one
    // that has no info.
    if (!info) return "";
    return chunk.At(info, 100) ? "" : label + ": its area information is shorter than 100 bytes";
}

// An event box's instance info (kind 22): 100 bytes, a script id at 40 and an event flag at 56,
// each at most 15 characters and ended within its 16 bytes; the script id is not empty.
std::string checkEventBox(const Lay::ChunkView& chunk, std::uint32_t instance, std::uint32_t base,
                          std::vector<LayoutEventBox>* eventBoxes) {
    const std::uint32_t slot = chunk.Pointer(base + 24);
    const std::uint32_t param = slot ? chunk.Pointer(slot) : 0;
    const std::uint8_t* at = param ? chunk.At(param, 4) : nullptr;
    // Lets through each box whose kind is not 22, in the same way as the map-area check, so the
    // two can be run one after the other on the same instance.
    if (!at || (std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3]) != 22)
        return "";
    const char* id = Lay::GetRecordName(chunk, instance);
    const std::string label = std::string("the event box ") + (id ? id : "?");
    const std::uint32_t gameData = chunk.Pointer(instance + 20);
    const std::uint32_t info = gameData && chunk.At(gameData, 12) ? chunk.Pointer(gameData) : 0;
    // All 100 bytes are proved to lie in the chunk at once. The two names end at 56 and 72, so the
    // reads below need no test of their own.
    const std::uint8_t* bytes = info ? chunk.At(info, 100) : nullptr;
    if (!bytes) return label + ": no event information of 100 bytes (eventinfo)";
    auto name = [&](std::size_t offset, std::string* out) {
        const std::uint8_t* n = bytes + offset;
        std::size_t length = 0;
        while (length < 16 && n[length] != 0) ++length;
        // Sixteen bytes without a zero are refused, as a reader looking for the end would run into
        // the next field. Fifteen characters and a zero is the longest name that passes.
        if (length == 16) return false;
        out->assign(reinterpret_cast<const char*>(n), length);
        return true;
    };
    LayoutEventBox box{id ? id : "", "", ""};
    // The script id must not be empty, while the flag may be: an empty flag is what layoutCommand
    // stores for "-" and means that the box has none.
    if (!name(40, &box.script) || box.script.empty()) return label + ": no script id of at most 15 characters at 40";
    if (!name(56, &box.flag)) return label + ": its event flag at 56 is longer than 15 characters";
    // The list is optional; without it the box is only checked. Boxes are added in record order,
    // and only after they have passed all tests.
    if (eventBoxes) eventBoxes->push_back(box);
    return "";
}

// An attribute record as the attribute object reads it: a collision model name, and a
// column table, row counts and rows that lie inside the chunk for every column's bits.
std::string checkAttribute(const Lay::ChunkView& chunk, std::uint32_t record, std::vector<std::uint32_t>* materials) {
    const char* id = Lay::GetRecordName(chunk, record);
    const std::string label = std::string("the attribute ") + (id ? id : "?");
    // Proves the fixed part of the record, so the fields read below at 28 to 64 are inside the
    // chunk. The pointers found in them still need tests of their own.
    const std::uint8_t* head = chunk.At(record, 72);
    if (!head) return label + ": its record is shorter than 72 bytes";
    const std::uint8_t* name = chunk.At(chunk.Pointer(record + 44), 16);
    if (!name || name[0] == 0) return label + ": no collision model name";
    std::uint32_t columns = 0;
    std::uint8_t stride = 0;
    chunk.U32(record + 56, &columns);
    chunk.U8(record + 49, &stride);
    // An attribute without columns has no rows to test, so it is complete once it has its model
    // name.
    if (columns == 0) return "";
    const std::uint32_t table = chunk.Pointer(record + 52), counts = chunk.Pointer(record + 28);
    const std::uint32_t rows = chunk.Pointer(record + 64);
    if (!chunk.At(table, 12 * columns) || !chunk.At(counts, 24 * columns))
        return label + ": its column table lies outside the chunk";
    for (std::uint32_t i = 0; i < columns; ++i) {
        // A column's 12 bytes hold its name pointer at 0, the byte offset in a row at 8, a right
        // shift at 9 and the bit count at 10. The row count is kept apart, at 12 in the column's
        // 24-byte entry of the counts table.
        const std::uint8_t* c = chunk.At(table + 12 * i, 12);
        if (!chunk.Text(chunk.Pointer(table + 12 * i))) return label + ": column " + std::to_string(i) + " has no name";
        std::uint32_t count = 0;
        chunk.U32(counts + 24 * i + 12, &count);
        // The upper limit of 31 keeps the mask made below, 1u << bits, within a defined shift of a
        // 32-bit word.
        if (c[10] < 1 || c[10] > 31) return label + ": column " + std::to_string(i) + " has no bit count 1..31";
        // Finds where the column's value in the last row starts. With 3 rows, a stride of 2 and an
        // offset of 1 that is 2 * 2 + 1 = 5, and a 5-bit column then needs one byte there. The sum
        // is 64 bits wide, and the comparison below keeps rows + last from wrapping past 32 bits
        // and seeming to lie inside the chunk.
        const std::uint64_t last = std::uint64_t(count == 0 ? 0 : count - 1) * stride + c[8];
        if (count && (!rows || last > 0xFFFFFFFFu - rows || !chunk.At(rows + std::uint32_t(last), (c[10] + 7u) / 8u)))
            return label + ": the rows of column " + std::to_string(i) + " lie outside the chunk";
        // The ground material of each face row, read as the attribute object reads a value.
        if (materials == nullptr || std::strcmp(chunk.Text(chunk.Pointer(table + 12 * i)), "Material") != 0) continue;
        // The value is shifted as a 32-bit word, and a shift of 32 or more is undefined in C++, so
        // it is refused before the rows are read.
        if (c[9] >= 32) return label + ": its Material column shifts every bit out";
        const std::uint32_t bytes = (c[10] + 7u) / 8u;
        for (std::uint32_t row = 0; row < count; ++row) {
            // No null test is needed here, since the last row was proved to be inside the chunk
            // and the rows before it start at lower addresses.
            const std::uint8_t* p = chunk.At(rows + row * std::uint32_t(stride) + c[8], bytes);
            std::uint32_t value = 0;
            // Joins the bytes with the most significant first, the order layoutCommand writes. For
            // a 10-bit column, 01 2C gives 300; with a shift of 0 the mask 1023 leaves it at 300.
            for (std::uint32_t b = 0; b < bytes; ++b) value = value << 8 | p[b];
            materials->push_back((value >> c[9]) & ((1u << c[10]) - 1u));
        }
    }
    return "";
}

}  // namespace

// Opens a layout image as the game does and walks its records in order, returning the first reason
// for refusal or an empty string. The materials and event boxes found on the way are appended to
// the caller's lists when those are given. Both lists may hold entries from earlier records when a
// later one is refused, so use them only after an empty result.
std::string checkLayout(const std::uint8_t* data, std::uint32_t size, std::vector<std::uint32_t>* materials,
                        std::vector<LayoutEventBox>* eventBoxes) {
    Bytes copy(data, data + size);  // the chunk is marked checked in place
    // The header is checked in the form it has in the file, then swapped, and only then is the
    // chunk opened. The steps depend on each other in this order. The chunk view reads from the
    // copy, which therefore has to live until the walk is over.
    const Lay::LayoutHeaderStatus status = Lay::CheckLayoutHeader(copy.data(), size);
    if (status != Lay::LayoutHeaderStatus::kOk) return std::string("its header: ") + Lay::LayoutHeaderStatusText(status);
    Lay::SwapLayoutHeader(copy.data(), size);
    const Lay::ChunkView chunk = Lay::OpenLayoutChunk(copy.data(), size, "vireo-pack");
    if (chunk.IsEmpty()) return "the layout reader refuses its chunk";
    Lay::LayoutHeaderObject header;
    if (!Lay::ReadHeaderObject(chunk, &header)) return "no header object";
    for (std::uint32_t i = 0; i < header.recordCount; ++i) {
        const std::uint32_t record = Lay::GetRecord(chunk, header, i);
        if (!record) return "record " + std::to_string(i) + " lies outside the chunk";
        // The class tests are separate, not alternatives. Instances are judged here together with
        // the base object they place, while attribute and trigger box records are judged further
        // down as records in their own right. A trigger box base placed twice has its parameters
        // converted once but its area and event information checked for each instance.
        if (Lay::RecordIsOfClass(chunk, record, Lay::kClassInstance)) {
            Lay::LayoutInstanceRecord instance;
            if (!Lay::ReadInstanceRecord(chunk, record, &instance))
                return "instance record " + std::to_string(i) + " does not fit";
            if (instance.baseObject && Lay::RecordIsOfClass(chunk, instance.baseObject, Lay::kClassPositionMarker)) {
                const std::string why = checkMarker(chunk, record, instance.baseObject);
                if (!why.empty()) return why;
            }
            if (instance.baseObject && Lay::RecordIsOfClass(chunk, instance.baseObject, Lay::kClassTriggerBox)) {
                // The two checks answer to different kinds, 24 and 22, so at most one of them does
                // more than read the kind.
                std::string why = checkAreaInfo(chunk, record, instance.baseObject);
                if (why.empty()) why = checkEventBox(chunk, record, instance.baseObject, eventBoxes);
                if (!why.empty()) return why;
            }
        }
        if (Lay::RecordIsOfClass(chunk, record, Lay::kClassAttribute)) {
            const std::string why = checkAttribute(chunk, record, materials);
            if (!why.empty()) return why;
        }
        if (Lay::RecordIsOfClass(chunk, record, Lay::kClassTriggerBox)) {
            const std::string why = checkTriggerParam(chunk, record);
            if (!why.empty()) return why;
        }
    }
    return "";
}

// ---- phb ----

std::uint32_t floorCollisionVersionOf(const std::uint8_t* data, std::uint32_t size) {
    // A null or too short image gives 0. phbCommand refuses 0 as a given version, so 0 is free to
    // mean that no version could be read.
    if (!data || size < kFloorCollisionVersionAt + 4) return 0;
    const std::uint8_t* p = data + kFloorCollisionVersionAt;
    // Puts the number together byte by byte, least significant first, so neither the machine's
    // byte order nor the alignment of data matters: 34 12 00 00 is 0x1234.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Works in two passes. The first turns each line into the bodies list and refuses faulty lines;
// the second lays the bodies out with the writer, shapes before the body that refers to them. It
// returns 1 when the text cannot be read, otherwise what refuseText or writeOutputFile returns.
int phbCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    struct Box {
        std::string name;
        // Centre at 0 to 2, half sizes at 3 to 5, rotation at 6 to 8; the rotation is already in
        // radians when the box is stored.
        float v[9];
    };
    struct Mesh {
        std::string name;
        std::vector<::Varn::Kiva::Engine::Math::Vector> vertices;
        std::vector<std::uint16_t> indices;
        // Kept so that faults found in the second pass, such as a mesh without triangles, can
        // still name the mesh's own line. It points into lines, which must therefore not change
        // after reading.
        const TextLine* line;
    };
    // A body's shapes in line order: boxes and meshes by index into their lists.
    struct Body {
        std::string name;
        std::vector<Box> boxes;
        std::vector<Mesh> meshes;
        std::vector<std::pair<bool, std::size_t>> order;  // (is a mesh, index)
    };
    std::vector<Body> bodies;
    // Bodies, boxes and meshes share one set of names, so a box may not have the name of any body
    // or mesh either.
    std::set<std::string> names;
    // Points into the last body's mesh list, which may move its elements when it grows, so each
    // mesh line takes the pointer afresh. Body and box lines clear it, so a vertex after a box is
    // refused and does not go to an earlier mesh.
    Mesh* mesh = nullptr;  // the mesh that vertex and triangle lines fill
    // A floor collision carries the block's collision version, which its path must match.
    std::uint32_t collisionVersion = 0;
    bool versionGiven = false;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        std::string error;
        if (w[0] == "collision") {
            char* end = nullptr;
            errno = 0;
            // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0, so 010 is 8.
            // strtoul also accepts a minus sign and wraps the number round, hence the test for
            // '-'. The comparison with 0xFFFFFFFF matters where unsigned long has 64 bits and a
            // larger number would not set errno.
            const unsigned long v = w.size() == 2 ? std::strtoul(w[1].c_str(), &end, 0) : 0;
            if (w.size() != 2 || errno || !end || *end || w[1][0] == '-' || v == 0 || v > 0xFFFFFFFFul)
                return refuseText(textPath, &line, "a collision version is one number from 1 to 0xFFFFFFFF");
            if (versionGiven) return refuseText(textPath, &line, "the collision version is given twice");
            collisionVersion = std::uint32_t(v);
            versionGiven = true;
        } else if (w[0] == "body") {
            if (w.size() != 2) return refuseText(textPath, &line, "a body takes one name");
            if (w[1].size() > kPhbNameMax) return refuseText(textPath, &line, "body name longer than 255");
            if (!names.insert(w[1]).second) return refuseText(textPath, &line, "the name " + w[1] + " is given twice");
            bodies.push_back({w[1], {}, {}, {}});
            mesh = nullptr;
        } else if (w[0] == "box") {
            if (w.size() != 8 && w.size() != 11)
                return refuseText(textPath, &line, "a box takes a name, a centre, half sizes and optionally a rotation (" +
                                                   std::to_string(w.size() - 1) + " values given)");
            if (bodies.empty()) return refuseText(textPath, &line, "a box before any body");
            if (w[1].size() > kPhbNameMax) return refuseText(textPath, &line, "box name longer than 255");
            if (!names.insert(w[1]).second) return refuseText(textPath, &line, "the name " + w[1] + " is given twice");
            // The rotation starts at zero, so a line of 8 words, which fills just the first six
            // values, gives an unturned box. A line of 11 words fills all nine.
            Box box{w[1], {0, 0, 0, 0, 0, 0, 0, 0, 0}};
            if (!parseFloats(line, 2, box.v, w.size() - 2, &error)) return refuseText(textPath, &line, error);
            for (int k = 3; k < 6; ++k)
                if (!(box.v[k] > 0)) return refuseText(textPath, &line, "a half size must be above 0");
            for (int k = 6; k < 9; ++k) box.v[k] *= kDegree;
            bodies.back().order.push_back({false, bodies.back().boxes.size()});
            bodies.back().boxes.push_back(box);
            mesh = nullptr;
        } else if (w[0] == "mesh") {
            if (w.size() != 2) return refuseText(textPath, &line, "a mesh takes one name");
            if (bodies.empty()) return refuseText(textPath, &line, "a mesh before any body");
            if (w[1].size() > kPhbNameMax) return refuseText(textPath, &line, "mesh name longer than 255");
            if (!names.insert(w[1]).second) return refuseText(textPath, &line, "the name " + w[1] + " is given twice");
            bodies.back().order.push_back({true, bodies.back().meshes.size()});
            bodies.back().meshes.push_back({w[1], {}, {}, &line});
            mesh = &bodies.back().meshes.back();
        } else if (w[0] == "vertex" || w[0] == "triangle") {
            if (!mesh) return refuseText(textPath, &line, "a " + w[0] + " belongs to a mesh, just after it");
            if (w.size() != 4) return refuseText(textPath, &line, "a " + w[0] + " takes three values (" +
                                                           std::to_string(w.size() - 1) + " given)");
            if (w[0] == "vertex") {
                float v[3];
                if (!parseFloats(line, 1, v, 3, &error)) return refuseText(textPath, &line, error);
                // Tested before the vertex is added, so the list stops at 65536 and each index the
                // triangle lines accept fits in 16 bits.
                if (mesh->vertices.size() >= kMeshVerticesMax) return refuseText(textPath, &line, "more than 65536 vertices");
                mesh->vertices.emplace_back(v[0], v[1], v[2], 1.0f);
            } else {
                for (int k = 1; k <= 3; ++k) {
                    char* end = nullptr;
                    errno = 0;
                    const long index = std::strtol(w[std::size_t(k)].c_str(), &end, 10);
                    // An index counts from 0 within the current mesh and must name a vertex
                    // already given: after three vertices, 0 to 2 are accepted and 3 is refused,
                    // even if a fourth vertex follows later. Because the vertex list is limited,
                    // the cast to 16 bits below loses nothing.
                    if (errno || !end || *end || index < 0 || std::size_t(index) >= mesh->vertices.size())
                        return refuseText(textPath, &line, "\"" + w[std::size_t(k)] + "\" names no vertex above");
                    mesh->indices.push_back(std::uint16_t(index));
                }
                // Runs after the three indices were added, so the 65536th triangle still passes
                // and the next one ends the command.
                if (mesh->indices.size() / 3 > kMeshTrianglesMax) return refuseText(textPath, &line, "more than 65536 triangles");
            }
        } else {
            return refuseText(textPath, &line, "unknown item \"" + w[0] + "\"");
        }
    }
    if (bodies.empty()) return refuseText(textPath, nullptr, "no body");
    // All lines are parsed by now. The refusals still possible concern a body or mesh as a whole:
    // one without content, or a mesh the builder cannot lay out.
    phbtest::PhbWriter writer(false);
    writer.Header(kPhbVersion);
    if (versionGiven) writer.U32(kFloorCollisionVersionAt, collisionVersion);
    std::vector<std::size_t> objects;
    for (const Body& body : bodies) {
        // The order list gets an entry for each box and mesh, so it is empty exactly when the body
        // has neither.
        if (body.order.empty()) return refuseText(textPath, nullptr, "body " + body.name + " has no shape");
        std::vector<std::size_t> shapes;
        // Follows the order of the lines and not the two lists, so a box given between two meshes
        // keeps its place among the body's shapes.
        for (const auto& [isMesh, index] : body.order) {
            if (!isMesh) {
                const Box& b = body.boxes[index];
                // The box record has 52 bytes: the half sizes fill the last twelve, at 40, 44 and
                // 48. The centre and the rotation are passed as two pointers into the same nine
                // values.
                const std::size_t s = writer.Shape(2, b.name, "", 52, b.v, b.v + 6);
                for (int k = 0; k < 3; ++k) writer.F32(s + 40 + 4 * std::size_t(k), b.v[3 + k]);
                shapes.push_back(s);
                continue;
            }
            const Mesh& m = body.meshes[index];
            if (m.indices.empty()) return refuseText(textPath, m.line, "the mesh " + m.name + " has no triangle");
            std::vector<unsigned char> grid;
            if (!buildMeshGrid(m.vertices, m.indices, &grid))
                return refuseText(textPath, m.line, "the mesh builder cannot lay out the mesh " + m.name);
            const float none[3] = {0, 0, 0};
            // The grid's block is written first, as the shape refers to it by its offset at 40.
            // The shape gets a zero centre and rotation, so the vertices count as they are given
            // in the text.
            const std::size_t block = writer.Mesh(grid.data(), grid.size());
            const std::size_t s = writer.Shape(10, m.name, "", 44, none, none);
            writer.Ref(s + 40, block);
            shapes.push_back(s);
        }
        // A static body: its shape entries {shape, class name, word} and one empty word list.
        const std::size_t o = writer.Object(1, body.name, true, 1, 40);
        // Takes 12 bytes for each shape in one piece: with two shapes the entries start at first
        // and first + 12. The list at 24 of the body then gets the start and the count, so the
        // entries must lie next to each other.
        const std::size_t first = writer.Take(12 * shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            writer.Ref(first + 12 * i, shapes[i]);
            writer.Ref(first + 12 * i + 4, writer.Name(body.name));
            writer.U32(first + 12 * i + 8, 0);
        }
        writer.List(o + 24, first, std::uint32_t(shapes.size()));
        objects.push_back(o);
    }
    writer.Objects(objects);
    const Bytes bytes(writer.bytes.begin(), writer.bytes.end());
    // The last gate before the output file: the bytes go through the same header check that other
    // images get from checkPhb.
    const std::string why = checkPhb(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, nullptr, "the physics reader refuses the result: " + why);
    return writeOutputFile(outPath, bytes);
}

// ---- layout ----

int layoutCommand(const char* textPath, const char* outPath) {
    // One pass over the lines, with the records written as they come. Each item that needs another
    // one finds it in the maps below, which hold the offsets the writer returned, so the order of
    // the lines is part of the format. Information for a marker, trigger or attribute comes before
    // it; param, soundinfo, screenenvcs, block and folder lines come after what they name.
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    laytest::LybWriter writer;
    // Ids of all placed instances, whatever their item. Base records are named after them with
    // "_base" added, so a unique id gives a unique pair of instance and base.
    std::set<std::string> ids;
    std::map<std::string, std::uint32_t> triggerRecords;  // by instance id: the base record
    std::map<std::string, std::uint32_t> markerRecords;
    std::map<std::string, std::uint32_t> markerRecordSizes;
    std::map<std::string, std::uint32_t> collisionRecords;
    std::set<std::string> withParams;
    std::map<std::string, std::uint32_t> screenEnvRecords;  // by instance id: the base record
    std::set<std::string> withColourSettings;
    std::map<std::string, std::uint32_t> soundRecords;  // by instance id: the base record
    std::set<std::string> withSoundInfo;
    // The information below waits here because an instance is written with its game data offset,
    // so the data must exist first. An entry is erased when its instance takes it, and what is
    // left at the end belongs to no instance and is refused.
    std::map<std::string, Bytes> npcInfos;  // by marker id, given before the marker
    std::map<std::string, Bytes> areaInfos;  // by trigger id, given before the trigger
    std::set<std::string> eventInfos;        // the triggers of those that are event boxes' (kind 22)
    // An attribute's columns by its id, given before it: {name, bits, a value per row}.
    struct AttributeColumnText {
        std::string name;
        std::uint8_t bits;
        std::vector<std::uint32_t> values;
    };
    std::map<std::string, std::vector<AttributeColumnText>> attributeColumns;
    // Filled by each placing item and read by block and folder lines, which collect their children
    // from it.
    std::map<std::string, std::uint32_t> instanceRecords;  // by instance id
    // An instance may belong to one block at most, while folders may repeat it. That is why this
    // set lives for the whole text and the one for a folder only for its line.
    std::set<std::string> inBlock;
    std::set<std::string> folders;
    std::set<std::pair<long long, long long>> blocks;
    // The cell counts double as the sign that a grid was given. A count is at least 1, so 0 can
    // only mean that no grid line has come yet.
    long long gridCells[2] = {0, 0};  // x and z; none until the grid line
    std::size_t placed = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        if (w[0] == "attrcolumn") {
            // attrcolumn <attribute id> <column name> <bits> <value of row 0> [<value of row 1> ...]
            if (w.size() < 5) return refuseText(textPath, &line, "an attrcolumn takes an attribute id, a name, bits and a value per row");
            if (ids.count(w[1])) return refuseText(textPath, &line, "the columns of " + w[1] + " must come before it");
            // Creates the entry on the attribute's first column. A refusal further down may leave
            // it empty, but a refusal ends the command, so the attribute item always finds at
            // least one column in an entry.
            std::vector<AttributeColumnText>& columns = attributeColumns[w[1]];
            for (const AttributeColumnText& c : columns)
                if (c.name == w[2]) return refuseText(textPath, &line, "the column " + w[2] + " is given twice");
            long long bits = 0;
            if (!parseWholeWord(w[3], 1, 31, &bits, 0)) return refuseText(textPath, &line, "\"" + w[3] + "\" is no bit count 1..31");
            AttributeColumnText column{w[2], std::uint8_t(bits), {}};
            for (std::size_t k = 4; k < w.size(); ++k) {
                long long value = 0;
                // The largest value has all bits set: 31 for 5 bits, 1023 for 10.
                if (!parseWholeWord(w[k], 0, (1ll << bits) - 1, &value, 0))
                    return refuseText(textPath, &line, "\"" + w[k] + "\" does not fit in " + w[3] + " bits");
                column.values.push_back(std::uint32_t(value));
            }
            // The first column sets the number of rows. The attribute item takes its row count
            // from that column alone and indexes the others with it, so unequal lengths would read
            // past a shorter one.
            if (!columns.empty() && columns[0].values.size() != column.values.size())
                return refuseText(textPath, &line, "every column of " + w[1] + " has one value per row, as its first");
            columns.push_back(column);
            continue;
        }
        if (w[0] == "attribute") {
            // attribute <id> <x> <y> <z> <collision model name> [group]: a face whose rows are
            // the collision model's triangles; its columns packed whole bytes each, big-endian;
            // its body in the collision group (0 unless given).
            if (w.size() != 6 && w.size() != 7)
                return refuseText(textPath, &line, "an attribute takes an id, a position, a collision model name and a group");
            long long group = 0;
            if (w.size() == 7 && !parseWholeWord(w[6], 0, 31, &group, 0))
                return refuseText(textPath, &line, "\"" + w[6] + "\" is no collision group 0..31");
            if (w[1].size() > kLayoutIdMax) return refuseText(textPath, &line, "id longer than 63");
            if (!ids.insert(w[1]).second) return refuseText(textPath, &line, "the id " + w[1] + " is given twice");
            if (w[5].size() > 15) return refuseText(textPath, &line, "the collision model name " + w[5] + " is longer than 15");
            const auto found = attributeColumns.find(w[1]);
            if (found == attributeColumns.end()) return refuseText(textPath, &line, "the attribute " + w[1] + " has no column");
            float v[3];
            std::string error;
            if (!parseFloats(line, 2, v, 3, &error)) return refuseText(textPath, &line, error);
            std::vector<laytest::LybWriter::AttributeColumn> columns;
            std::uint32_t stride = 0;
            const std::uint32_t rows = std::uint32_t(found->second[0].values.size());
            // Each column starts on a whole byte after the one before. Columns of 5 and 10 bits
            // get the offsets 0 and 1, and a row takes 3 bytes. The entries hold pointers to the
            // names in attributeColumns, so that entry may be erased only after the record is
            // written.
            for (const AttributeColumnText& c : found->second) {
                columns.push_back({c.name.c_str(), 0, rows, std::uint8_t(stride), 0, c.bits});
                stride += (c.bits + 7u) / 8u;
            }
            // Offset and stride are stored in one byte each. Offsets narrowed in the loop above
            // are harmless, as a row that is too wide is refused here before they are used.
            if (stride > 255) return refuseText(textPath, &line, "the columns of " + w[1] + " take more than 255 bytes a row");
            std::vector<std::uint8_t> data(std::size_t(rows) * stride, 0);
            // Writes row by row, each value with its most significant byte first: 300 in a 10-bit
            // column becomes 01 2C. checkAttribute reads the bytes back in this order.
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::uint32_t at = r * stride;
                for (const AttributeColumnText& c : found->second) {
                    const std::uint32_t bytes = (c.bits + 7u) / 8u;
                    for (std::uint32_t k = 0; k < bytes; ++k)
                        data[at + k] = std::uint8_t(c.values[r] >> (8 * (bytes - 1 - k)));
                    at += bytes;
                }
            }
            const std::string base = w[1] + "_base";
            const std::uint32_t record =
                writer.AttributeRecord(base.c_str(), columns, std::uint8_t(stride), data, {}, w[5].c_str(),
                                      std::uint8_t(group));
            laytest::LybWriter::Placement placement;
            for (int k = 0; k < 3; ++k) placement.position[k] = v[k];
            // Shown, made with the layout, and set up once its collision model is bound: its body.
            instanceRecords[w[1]] = writer.Instance(w[1].c_str(), record, placement, 0x7);
            // Taking the columns out leaves only those without an attribute for the test at the
            // end. The id is in ids by now, so a later attrcolumn for it is refused and cannot
            // start a new entry.
            attributeColumns.erase(found);
            ++placed;
            continue;
        }
        if (w[0] == "bgchip") {
            if (w.size() != 8) return refuseText(textPath, &line, "a bgchip takes an id, a block, a model name, a position and a turn");
            if (w[1].size() > kLayoutIdMax) return refuseText(textPath, &line, "id longer than 63");
            if (!ids.insert(w[1]).second) return refuseText(textPath, &line, "the id " + w[1] + " is given twice");
            long long block = 0;
            if (!parseWholeWord(w[2], 0, 1023, &block, 0)) return refuseText(textPath, &line, "\"" + w[2] + "\" is no block 0..1023");
            if (w[3].empty() || w[3].size() > 15) return refuseText(textPath, &line, "the model name " + w[3] + " is not 1 to 15 characters");
            // Three values of position and the turn about the y axis in degrees.
            float v[4];
            std::string error;
            if (!parseFloats(line, 4, v, 4, &error)) return refuseText(textPath, &line, error);
            const std::string base = w[1] + "_base";
            // The model record: no parts, no motion part, the model's name at 40.
            const std::uint32_t record =
                writer.Record({"BaseObjects/BG/BGChipBaseObject", "BaseObjects/BaseObject"}, base.c_str(), kBgChipRecordSize);
            writer.U32(record + 32, 0);
            writer.U32(record + 36, 0xFFFFFFFFu);
            // Sixteen bytes for at most 15 characters, which leaves the last byte for the end of
            // the name. The effect and soundinfo items store their resource names the same way.
            const std::uint32_t name = writer.Alloc(16);
            for (std::size_t k = 0; k < w[3].size(); ++k) writer.U8(name + std::uint32_t(k), std::uint8_t(w[3][k]));
            writer.Pointer(record, kBgChipRecordSize, 40, name);
            // Its game parameter: the block, big-endian.
            writer.GameParam(record, kBgChipRecordSize, laytest::ParamRecord(std::int32_t(block), {}, 4).bytes);
            // The instance's game data: no info, flags 0x10 (its objects register with its block).
            const std::uint32_t gameData = writer.Alloc(12);
            writer.U8(gameData + 4, 0x10);
            laytest::LybWriter::Placement placement;
            for (int k = 0; k < 3; ++k) placement.position[k] = v[k];
            placement.rotation[1] = v[3] * kDegree;
            // Shown and made with the layout; its drawable is made when its block registers.
            instanceRecords[w[1]] = writer.Instance(w[1].c_str(), record, placement, 0x3, gameData);
            ++placed;
            continue;
        }
        if (w[0] == "effect") {
            // effect <id> <x> <y> <z> <leaf instance> <leaf>: an effect placement whose
            // controller plays the block's leaf instance resource ("vins") of the leaf ("leaf").
            if (w.size() != 7)
                return refuseText(textPath, &line, "an effect takes an id, a position, a leaf instance and a leaf");
            if (w[1].size() > kLayoutIdMax) return refuseText(textPath, &line, "id longer than 63");
            if (!ids.insert(w[1]).second) return refuseText(textPath, &line, "the id " + w[1] + " is given twice");
            for (int k = 5; k < 7; ++k)
                if (w[k].empty() || w[k].size() > 15)
                    return refuseText(textPath, &line, "the resource name " + w[k] + " is not 1 to 15 characters");
            float v[3];
            std::string error;
            if (!parseFloats(line, 2, v, 3, &error)) return refuseText(textPath, &line, error);
            const std::string base = w[1] + "_base";
            // The record: the leaf instance's name at 32, the leaf's at 36, no effect data.
            const std::uint32_t record =
                writer.Record({"BaseObjects/VFX/VFXBaseObject", "BaseObjects/BaseObject"}, base.c_str(), kEffectRecordSize);
            // The two names get 16 bytes each and are pointed to from 32 and 36, in the order of
            // the line: the leaf instance, then the leaf.
            for (int k = 0; k < 2; ++k) {
                const std::uint32_t name = writer.Alloc(16);
                for (std::size_t c = 0; c < w[5 + k].size(); ++c) writer.U8(name + std::uint32_t(c), std::uint8_t(w[5 + k][c]));
                writer.Pointer(record, kEffectRecordSize, 32 + 4 * std::uint32_t(k), name);
            }
            writer.U32(record + 40, 0);
            laytest::LybWriter::Placement placement;
            for (int k = 0; k < 3; ++k) placement.position[k] = v[k];
            // Shown and made with the layout: its controller starts once its block binds the
            // leaf instance.
            instanceRecords[w[1]] = writer.Instance(w[1].c_str(), record, placement, 0x3, 0);
            ++placed;
            continue;
        }
        if (w[0] == "npcinfo") {
            // npcinfo <marker id> <flags> <name0> <name1> <name2> <value0> <value1> <value2>: the
            // NPC entry's instance info (fixed form, big-endian); before its marker line.
            if (w.size() != 9) return refuseText(textPath, &line, "an npcinfo takes a marker id, flags, three names and three values");
            // Refused once the id is placed, because the instance is then written and its game
            // data can no longer be set.
            if (ids.count(w[1]) || npcInfos.count(w[1]))
                return refuseText(textPath, &line, "the npcinfo of " + w[1] + " must come once, before its marker");
            long long flags = 0;
            if (!parseWholeWord(w[2], 0, 0xFFFFFFFFll, &flags, 0)) return refuseText(textPath, &line, "\"" + w[2] + "\" is no flags word");
            // The flags go to 68 and the three values to 176, 180 and 184. The names written
            // further down start at 128, 144 and 160 with 16 bytes each, so they end exactly where
            // the values begin, and a name over 15 characters would reach into its neighbour.
            std::vector<laytest::RecordWord> words{{68, std::uint32_t(flags)}};
            for (int k = 0; k < 3; ++k) {
                if (w[3 + k].size() > 15) return refuseText(textPath, &line, "the name " + w[3 + k] + " is longer than 15");
                long long value = 0;
                if (!parseWholeWord(w[6 + k], -2147483648ll, 2147483647ll, &value, 0))
                    return refuseText(textPath, &line, "\"" + w[6 + k] + "\" is no 32-bit value");
                words.push_back({std::size_t(176 + 4 * k), std::uint32_t(std::int32_t(value))});
            }
            // The info's own name is the marker id cut to 15 characters, so ids that differ only
            // after that get the same name here; the instances keep their full ids.
            laytest::GameRecordWriter info = laytest::InstanceInfo(w[1].substr(0, 15).c_str(), "", 0, words,
                                                                   ::vireo::scene::Layout::kNpcEntryInfoSize);
            for (int k = 0; k < 3; ++k) info.name(128 + 16 * std::size_t(k), w[3 + k].c_str());
            npcInfos[w[1]] = info.bytes;
            continue;
        }
        if (w[0] == "areainfo") {
            // areainfo <trigger id> <area name> <map name> <map id> <sub index> <visit 0|1>: a
            // map-area information box's instance info; before its trigger line.
            if (w.size() != 7)
                return refuseText(textPath, &line, "an areainfo takes a trigger id, two names, a map id, a sub index and a visit flag");
            // Event information is kept in areaInfos too, so this also refuses an areainfo for a
            // trigger that already has an eventinfo.
            if (ids.count(w[1]) || npcInfos.count(w[1]) || areaInfos.count(w[1]))
                return refuseText(textPath, &line, "the areainfo of " + w[1] + " must come once, before its trigger");
            for (int k = 2; k <= 3; ++k)
                if (w[k].size() > 15) return refuseText(textPath, &line, "the name " + w[k] + " is longer than 15");
            long long mapId = 0, subIndex = 0, visit = 0;
            if (!parseWholeWord(w[4], -1, 2147483647ll, &mapId, 0)) return refuseText(textPath, &line, "\"" + w[4] + "\" is no map id");
            if (!parseWholeWord(w[5], 0, 2147483647ll, &subIndex, 0)) return refuseText(textPath, &line, "\"" + w[5] + "\" is no sub index");
            if (!parseWholeWord(w[6], 0, 1, &visit, 0)) return refuseText(textPath, &line, "\"" + w[6] + "\" is no visit flag 0 or 1");
            areaInfos[w[1]] = laytest::MapAreaInfo(w[1].substr(0, 15).c_str(), w[2].c_str(), w[3].c_str(),
                                                   std::int32_t(mapId), std::int32_t(subIndex), visit != 0)
                                  .bytes;
            continue;
        }
        if (w[0] == "eventinfo") {
            // eventinfo <trigger id> <script id> <event flag or ->: an event box's instance
            // info (kind 22); before its trigger line. Entering the box runs the script of the
            // script id sheet while the event flag is clear ("-": no flag).
            if (w.size() != 4) return refuseText(textPath, &line, "an eventinfo takes a trigger id, a script id and an event flag or -");
            if (ids.count(w[1]) || npcInfos.count(w[1]) || areaInfos.count(w[1]))
                return refuseText(textPath, &line, "the eventinfo of " + w[1] + " must come once, before its trigger");
            for (int k = 2; k <= 3; ++k)
                if (w[k].empty() || w[k].size() > 15) return refuseText(textPath, &line, "the name " + w[k] + " is longer than 15");
            laytest::GameRecordWriter info = laytest::InstanceInfo(w[1].substr(0, 15).c_str(), "", 0, {}, 100);
            info.name(40, w[2].c_str()).name(56, w[3] == "-" ? "" : w[3].c_str());
            // Shares the map with the area information, since a trigger takes either in the same
            // way. eventInfos remembers which ids came from here, and the param item uses it to
            // tie them to kind 22. It is not erased with the entry, as the param line comes after
            // the trigger has taken it.
            areaInfos[w[1]] = info.bytes;
            eventInfos.insert(w[1]);
            continue;
        }
        if (w[0] == "soundinfo") {
            // soundinfo <sound id> <resource> <number> <full range> <silent range>: what the
            // sound above plays, a point sound of the sound layout over sound <number> of the
            // bank resource <resource>, at full volume up to <full range> from its point and
            // silent from <silent range> on; it plays once its bank is bound and it is shown.
            if (w.size() != 6)
                return refuseText(textPath, &line, "a soundinfo takes a sound id, a resource name, a sound number and two ranges");
            // Unlike npcinfo, this comes after its object: it fills fields of the sound's base
            // record, which can still be changed once the instance is written.
            const auto found = soundRecords.find(w[1]);
            if (found == soundRecords.end()) return refuseText(textPath, &line, "no sound " + w[1] + " before its soundinfo line");
            if (!withSoundInfo.insert(w[1]).second) return refuseText(textPath, &line, "a second soundinfo for " + w[1]);
            // The resource is looked up by its name's last 15 characters: a longer one would
            // find another bank.
            if (w[2].empty() || w[2].size() > 15) return refuseText(textPath, &line, "the resource name " + w[2] + " is longer than 15");
            long long number = 0;
            if (!parseWholeWord(w[3], 0, 0xFFFE, &number, 0)) return refuseText(textPath, &line, "\"" + w[3] + "\" is no sound number 0..65534");
            float range[2];
            std::string error;
            if (!parseFloats(line, 4, range, 2, &error)) return refuseText(textPath, &line, error);
            // The negated comparisons refuse a NaN as well. Equal ranges are refused, so there is
            // always some distance between full volume and silence.
            if (!(range[0] > 0) || !(range[1] > range[0]))
                return refuseText(textPath, &line, "the ranges must be above 0, the silent one beyond the full one");
            const std::uint32_t record = found->second;
            const std::uint32_t name = writer.Alloc(16);
            for (std::size_t k = 0; k < w[2].size(); ++k) writer.U8(name + std::uint32_t(k), std::uint8_t(w[2][k]));
            writer.Pointer(record, 48, 28, name);
            // The point sound's record (the sound layout's own form, in the machine's byte
            // order): an empty one's defaults, its point the instance's origin, heard 10 m above
            // and below it; the bank id is the bound resource's, filled when the sound is made.
            namespace SdL = ::Varn::Kiva::Engine::Sd::Layout;
            SdL::PointSoundRecord sound;
            SdL::PointSound::FillDefaults(sound);
            sound.header.localId = std::uint16_t(number);
            // The field names refer to the volume, not the distance: maxRange takes the
            // full-volume range and minRange the silent one. For ranges of 2 and 10, maxRange is 2
            // and minRange 10, so maxRange is always the smaller number.
            sound.maxRange = range[0];
            sound.minRange = range[1];
            sound.height[0] = sound.height[1] = 10.0f;
            const std::uint32_t point = writer.Alloc(SdL::PointSound::kRecordSize);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&sound);
            // Copied as raw memory because this record keeps the machine's byte order; writing it
            // field by field as 32-bit words would follow the writer's order instead.
            for (std::uint32_t k = 0; k < SdL::PointSound::kRecordSize; ++k) writer.U8(point + k, bytes[k]);
            writer.Pointer(record, 48, 36, point);
            writer.U8(record + 40, 3);  // the sound kind: a point sound
            writer.U8(record + 41, 1);  // played once bound and shown
            continue;
        }
        if (w[0] == "grid") {
            // grid <origin x y z> <block size x y z> <block count x y z>: the layout's block
            // grid (its settings record), before any block.
            if (w.size() != 10) return refuseText(textPath, &line, "a grid takes an origin, a block size and a block count");
            if (gridCells[0] != 0) return refuseText(textPath, &line, "a second grid");
            float v[6];
            std::string error;
            if (!parseFloats(line, 1, v, 6, &error)) return refuseText(textPath, &line, error);
            long long counts[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                if (!(v[3 + k] > 0)) return refuseText(textPath, &line, "a block's size must be above 0");
                if (!parseWholeWord(w[7 + k], 1, 0xFFFF, &counts[k], 0))
                    return refuseText(textPath, &line, "\"" + w[7 + k] + "\" is no block count 1..65535");
            }
            const std::uint32_t settings =
                writer.Record({"MiscObjects/LaySettings/LaySettingsObject"}, "LaySettings", kSettingsRecordSize);
            for (std::uint32_t k = 0; k < 3; ++k) {
                // Origin, block size and block count go to three groups 16 bytes apart, at 80, 96
                // and 112. Each group uses three words, so y of the block size is at 100.
                writer.F32(settings + 80 + 4 * k, v[k]);
                writer.F32(settings + 96 + 4 * k, v[3 + k]);
                writer.U32(settings + 112 + 4 * k, std::uint32_t(counts[k]));
            }
            // Keeps the counts of x and z only, as a block line names its cell by these two. The y
            // count is stored in the record but limits no block.
            gridCells[0] = counts[0];
            gridCells[1] = counts[2];
            continue;
        }
        if (w[0] == "block") {
            // block <x> <z> <instance id> [<instance id> ...]: the layout block at grid cell
            // (x, z) and the instances placed before it that belong to it. A block is what the
            // game builds and hands to its subsystems (a placed sound opens its block's page).
            if (w.size() < 4) return refuseText(textPath, &line, "a block takes x, z and at least one instance id");
            long long x = 0, z = 0;
            if (!parseWholeWord(w[1], -32768, 32767, &x, 0) || !parseWholeWord(w[2], -32768, 32767, &z, 0))
                return refuseText(textPath, &line, "\"" + w[1] + " " + w[2] + "\" is no block cell (16-bit x and z)");
            if (gridCells[0] == 0) return refuseText(textPath, &line, "a block before the grid");
            // Cells count from 0: a grid of 4 by 3 blocks has x from 0 to 3 and z from 0 to 2.
            // Negative numbers pass the 16-bit test above and are refused here with the clearer
            // message.
            if (x < 0 || z < 0 || x >= gridCells[0] || z >= gridCells[1])
                return refuseText(textPath, &line, "the block " + w[1] + " " + w[2] + " lies outside the grid");
            if (!blocks.insert({x, z}).second) return refuseText(textPath, &line, "the block " + w[1] + " " + w[2] + " is given twice");
            std::vector<std::uint32_t> children;
            for (std::size_t k = 3; k < w.size(); ++k) {
                const auto found = instanceRecords.find(w[k]);
                if (found == instanceRecords.end()) return refuseText(textPath, &line, "no instance " + w[k] + " before its block");
                // Also catches an instance named twice on the same line, since the set is filled
                // as the words are read.
                if (!inBlock.insert(w[k]).second) return refuseText(textPath, &line, "the instance " + w[k] + " is in a block already");
                children.push_back(found->second);
            }
            // The divide-map folder: the cell's x at 48, y (0) at 52, z at 56, its children.
            const std::string name = "block_" + w[1] + "_" + w[2];
            const std::uint32_t folder = writer.Record({"RefObjects/SharedFolder/DivideMap/DivideMapFolderObject",
                                                        "RefObjects/SharedFolder/SharedFolderObject"},
                                                       name.c_str(), kDivideMapFolderSize);
            writer.U32(folder + 48, std::uint32_t(std::uint16_t(x)));
            writer.U32(folder + 56, std::uint32_t(std::uint16_t(z)));
            writer.Children(folder, kDivideMapFolderSize, children);
            continue;
        }
        if (w[0] == "folder") {
            // folder <name> <instance id> [<instance id> ...]: a shared folder the game finds by
            // name; an instance may be in a block and in folders too.
            if (w.size() < 3) return refuseText(textPath, &line, "a folder takes a name and at least one instance id");
            if (w[1].size() > kLayoutIdMax) return refuseText(textPath, &line, "folder name longer than 63");
            // Folder names have a set of their own, so a folder may share its name with an
            // instance but not with another folder.
            if (!folders.insert(w[1]).second) return refuseText(textPath, &line, "the folder " + w[1] + " is given twice");
            std::vector<std::uint32_t> children;
            std::set<std::string> inFolder;
            for (std::size_t k = 2; k < w.size(); ++k) {
                const auto found = instanceRecords.find(w[k]);
                if (found == instanceRecords.end()) return refuseText(textPath, &line, "no instance " + w[k] + " before its folder");
                if (!inFolder.insert(w[k]).second) return refuseText(textPath, &line, "the instance " + w[k] + " is in the folder twice");
                children.push_back(found->second);
            }
            const std::uint32_t folder =
                writer.Record({"RefObjects/SharedFolder/SharedFolderObject"}, w[1].c_str(), kSharedFolderSize);
            writer.Children(folder, kSharedFolderSize, children);
            continue;
        }
        if (w[0] == "screenenvcs") {
            // screenenvcs <screenenv id> <sub-version> <flags> <value 0> ...: the screen
            // environment's colour-settings block (flag bits 0 to 4, at most 55 values).
            if (w.size() < 4 || w.size() > 4 + 55)
                return refuseText(textPath, &line, "a screenenvcs takes a screenenv id, a sub-version, flags and up to 55 values");
            const auto found = screenEnvRecords.find(w[1]);
            if (found == screenEnvRecords.end())
                return refuseText(textPath, &line, "no screenenv " + w[1] + " before its screenenvcs line");
            // The block is attached to one fixed place of the environment's record, at 92, so a
            // second one for the same id is refused.
            if (!withColourSettings.insert(w[1]).second) return refuseText(textPath, &line, "a second screenenvcs for " + w[1]);
            long long subVersion = 0, flags = 0;
            if (!parseWholeWord(w[2], 0, 255, &subVersion, 0)) return refuseText(textPath, &line, "\"" + w[2] + "\" is no sub-version 0..255");
            if (!parseWholeWord(w[3], 0, 0x1F, &flags, 0)) return refuseText(textPath, &line, "\"" + w[3] + "\" is no flag set 0..0x1f");
            std::vector<float> values(w.size() - 4);
            std::string error;
            if (!values.empty() && !parseFloats(line, 4, values.data(), values.size(), &error))
                return refuseText(textPath, &line, error);
            writer.ScreenEnvParams(found->second, 92, ::Varn::Kiva::Engine::Lay::Calyra::Layout::kScreenEnvTagCS,
                                   std::uint8_t(subVersion), std::uint8_t(flags), values);
            continue;
        }
        if (w[0] == "param") {
            // param <trigger, marker or collision box id> <kind> [<offset>=<value> ...]: the object's game
            // parameter record, big-endian, sized for its kind.
            if (w.size() < 3) return refuseText(textPath, &line, "a param takes a trigger, marker or collision box id and a kind");
            // Ids are unique across all items, so at most one of the three searches succeeds, and
            // the choices below can test them one at a time.
            const auto found = triggerRecords.find(w[1]);
            const auto marker = markerRecords.find(w[1]);
            const auto collision = collisionRecords.find(w[1]);
            if (found == triggerRecords.end() && marker == markerRecords.end() && collision == collisionRecords.end())
                return refuseText(textPath, &line, "no trigger, marker or collision box " + w[1] + " before its param line");
            if (!withParams.insert(w[1]).second) return refuseText(textPath, &line, "a second param for " + w[1]);
            long long kind = 0;
            std::uint32_t baseSize = 0;
            // Each branch limits the kind and sets baseSize, which then limits the offsets
            // accepted and gives the size of the record written. Kinds overlap between the
            // objects: 3 is a valid number for all three but picks a different size in each
            // branch.
            if (found != triggerRecords.end()) {
                if (!parseWholeWord(w[2], 0, 28, &kind, 0)) return refuseText(textPath, &line, "\"" + w[2] + "\" is no kind 0..28");
                // Works in both directions: event information with another kind is refused, and so
                // is kind 22 without it. count gives 0 or 1, which is compared with the truth of
                // the kind test.
                if (eventInfos.count(w[1]) != (kind == 22))
                    return refuseText(textPath, &line, "an eventinfo goes with a trigger of kind 22, and such a trigger has one");
                const ::vireo::scene::Layout::TriggerBoxKindInfo* info =
                    ::vireo::scene::Layout::findTriggerBoxKind(std::int32_t(kind));
                if (!info) return refuseText(textPath, &line, "no trigger box has kind " + w[2]);
                baseSize = info->baseSize;
            } else if (collision != collisionRecords.end()) {
                // Kinds 0-3: camera block, box sync, all sync, map collision.
                if (!parseWholeWord(w[2], 0, 3, &kind, 0))
                    return refuseText(textPath, &line, "no collision box has kind " + w[2]);
                baseSize = ::vireo::scene::Layout::CollisionBoxInstanceObjectBase::kBaseParamSize;
            } else {
                std::uint32_t infoSize = 0;
                if (!parseWholeWord(w[2], 0, 15, &kind, 0) ||
                    !::vireo::scene::Layout::positionMarkerKindSizes(std::int32_t(kind), &infoSize, &baseSize))
                    return refuseText(textPath, &line, "no marker class has kind " + w[2]);
            }
            std::vector<laytest::RecordWord> words;
            for (std::size_t k = 3; k < w.size(); ++k) {
                const std::size_t eq = w[k].find('=');
                long long offset = 0, value = 0;
                // The first word of the record is the kind, so offsets start at 4 and the last one
                // is baseSize - 4. For a size of 40, 4 to 36 in steps of 4 pass; 6 is refused as
                // not aligned and 40 as outside. The test for a missing '=' has to come first, as
                // substr relies on its position.
                if (eq == std::string::npos || !parseWholeWord(w[k].substr(0, eq), 4, baseSize - 4, &offset, 0) ||
                    (offset & 3) != 0 || !parseWholeWord(w[k].substr(eq + 1), 0, 0xFFFFFFFFll, &value, 0))
                    return refuseText(textPath, &line, "\"" + w[k] + "\" is no <word offset>=<32-bit value> inside the record");
                words.push_back({std::size_t(offset), std::uint32_t(value)});
            }
            if (found != triggerRecords.end() || collision != collisionRecords.end())
                writer.GameParam(found != triggerRecords.end() ? found->second : collision->second, 32,
                                 laytest::ParamRecord(std::int32_t(kind), words, baseSize).bytes);
            else
                writer.GameParam(marker->second, markerRecordSizes[w[1]],
                                 laytest::ParamRecord(std::int32_t(kind), words, baseSize).bytes);
            continue;
        }
        // One row for each simply placed item. values counts the words after the id, position
        // included, so a trigger has 6: three for the position and three for the size.
        struct Kind {
            const char* item;
            const char* classPath;
            std::size_t values;
            std::uint32_t recordSize;
        };
        // A new row needs no more than this table for the word count, id and position, but v below
        // holds 8 floats, the most any row has now, and must grow with a longer one.
        static const Kind kKinds[] = {
            {"trigger", "BaseObjects/TriggerBox/TriggerBoxBaseObject", 6, 32},
            {"collisionbox", "BaseObjects/CollisionBox/CollisionBoxBaseObject", 7, 32},
            {"sound", "BaseObjects/SE/SEBaseObject", 3, 48},
            {"light", "BaseObjects/Light/LightBaseObject", 8, 80},
            {"marker", "BaseObjects/PositionMarker/PositionMarkerBaseObject", 4, 36},
            {"screenenv", "BaseObjects/ScreenEnv/ScreenEnvBaseObject", 7, laytest::LybWriter::kScreenEnvSize},
        };
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (w[0] == k.item) kind = &k;
        if (!kind) return refuseText(textPath, &line, "unknown item \"" + w[0] + "\"");
        // The item and the id make up the two extra words. This test protects each index into the
        // line and into v from here on.
        if (w.size() != kind->values + 2)
            return refuseText(textPath, &line, std::string("a ") + kind->item + " takes an id and " +
                                               std::to_string(kind->values) + " values (" +
                                               std::to_string(w.size() - 2) + " given)");
        if (w[1].size() > kLayoutIdMax) return refuseText(textPath, &line, "id longer than 63");
        if (!ids.insert(w[1]).second) return refuseText(textPath, &line, "the id " + w[1] + " is given twice");
        float v[8];
        std::string error;
        // A screen environment's settings word and a collision box's group are whole.
        const std::size_t floats = w[0] == "screenenv" || w[0] == "collisionbox" ? 6 : kind->values;
        if (!parseFloats(line, 2, v, floats, &error)) return refuseText(textPath, &line, error);
        long long group = 0;
        if (w[0] == "collisionbox" && !parseWholeWord(w[8], 0, 31, &group, 0))
            return refuseText(textPath, &line, "\"" + w[8] + "\" is no collision group 0..31");
        long long settings = 0;
        if (w[0] == "screenenv" && !parseWholeWord(w[8], 0, 0xFFFFFFFFll, &settings, 0))
            return refuseText(textPath, &line, "\"" + w[8] + "\" is no 32-bit settings word");
        laytest::LybWriter::Placement placement;
        for (int k = 0; k < 3; ++k) placement.position[k] = v[k];
        const std::string base = w[1] + "_base";
        // The record is written before the sizes and colours are tested. That does no harm,
        // because a refusal ends the command and the writer's image is dropped.
        const std::uint32_t record =
            w[0] == "screenenv" ? writer.ScreenEnv(base.c_str(), kScreenEnvVersion, std::uint32_t(settings))
                                : writer.Record({kind->classPath, "BaseObjects/BaseObject"}, base.c_str(), kind->recordSize);
        if (w[0] == "trigger" || w[0] == "screenenv" || w[0] == "collisionbox") {
            for (int k = 0; k < 3; ++k) {
                // The size is stored as the instance's scale and not in the base record. Zero,
                // negative and NaN sizes are refused alike by the negated comparison.
                if (!(v[3 + k] > 0)) return refuseText(textPath, &line, "a " + w[0] + "'s size must be above 0");
                placement.scale[k] = v[3 + k];
            }
        } else if (w[0] == "light") {
            for (int k = 0; k < 3; ++k)
                if (!(v[3 + k] >= 0 && v[3 + k] <= 1)) return refuseText(textPath, &line, "a colour must be 0 to 1");
            if (!(v[7] > 0)) return refuseText(textPath, &line, "a light's radius must be above 0");
            for (std::uint32_t k = 0; k < 3; ++k) writer.F32(record + 32 + 4 * k, v[3 + k]);
            writer.F32(record + 44, v[6]);
            writer.F32(record + 48, 2.0f);  // quadratic decay
            writer.F32(record + 60, v[7]);
            writer.U8(record + 68, 1);  // a point light
        } else if (w[0] == "marker") {
            placement.rotation[1] = v[3] * kDegree;
        }
        // Only the items that later lines can extend are remembered by kind. Lights need no map,
        // as no item adds to them.
        if (w[0] == "trigger") triggerRecords[w[1]] = record;
        if (w[0] == "collisionbox") {
            // A solid box (shape kind 0 at 17), its lowest face on the instance's origin.
            writer.U8(record + 18, std::uint8_t(group));
            collisionRecords[w[1]] = record;
        }
        if (w[0] == "screenenv") screenEnvRecords[w[1]] = record;
        if (w[0] == "sound") soundRecords[w[1]] = record;
        if (w[0] == "marker") {
            markerRecords[w[1]] = record;
            // The param item must pass this size when it attaches the parameters, and the table
            // row is out of its reach by then.
            markerRecordSizes[w[1]] = kind->recordSize;
        }
        // The instance's game data: {info pointer; flags; value; group mask}.
        std::uint32_t gameData = 0;
        const auto npc = npcInfos.find(w[1]);
        const auto area = areaInfos.find(w[1]);
        // An id can have both an npcinfo and an areainfo waiting, but the object can only be one
        // of the two kinds, so one of these refusals always meets such a pair. Past this point at
        // most one is present.
        if (npc != npcInfos.end() && w[0] != "marker") return refuseText(textPath, &line, "an npcinfo belongs to a marker");
        if (area != areaInfos.end() && w[0] != "trigger") return refuseText(textPath, &line, "an areainfo belongs to a trigger");
        if (npc != npcInfos.end() || area != areaInfos.end()) {
            const Bytes& info = npc != npcInfos.end() ? npc->second : area->second;
            // The info's bytes are copied into the image first, then 12 bytes of game data are
            // made whose first word points to them. This is the path that checkMarker,
            // checkAreaInfo and checkEventBox follow from the instance's word at 20. Without info,
            // gameData stays 0 and the instance has none.
            const std::uint32_t block = writer.Alloc(std::uint32_t(info.size()));
            for (std::size_t i = 0; i < info.size(); ++i) writer.U8(block + std::uint32_t(i), info[i]);
            gameData = writer.Alloc(12);
            writer.Pointer(gameData, 12, 0, block);
            // Erasing marks the info as used. info refers to the map's own bytes, so this has to
            // come after they are copied.
            if (npc != npcInfos.end()) npcInfos.erase(npc);
            if (area != areaInfos.end()) areaInfos.erase(area);
        }
        // Shown and made with the layout; a collision box and a trigger box are also set up
        // with it: their bodies (without one a trigger box never meets the heroine).
        const bool bodied = w[0] == "collisionbox" || w[0] == "trigger";
        instanceRecords[w[1]] = writer.Instance(w[1].c_str(), record, placement, bodied ? 0x7 : 0x3, gameData);
        ++placed;
    }
    // Grids, blocks and folders do not count as instances, so a text with nothing but those is
    // refused.
    if (placed == 0) return refuseText(textPath, nullptr, "no instance");
    // What is still waiting here was given for an id that no later line placed, often a misspelt
    // one. The maps are sorted, so the message names the first id in alphabetical order and not in
    // line order.
    if (!npcInfos.empty()) return refuseText(textPath, nullptr, "no marker " + npcInfos.begin()->first + " for its npcinfo");
    if (!areaInfos.empty()) return refuseText(textPath, nullptr, "no trigger " + areaInfos.begin()->first + " for its areainfo");
    if (!attributeColumns.empty())
        return refuseText(textPath, nullptr, "no attribute " + attributeColumns.begin()->first + " for its columns");
    const Bytes bytes = writer.Build(0).image;
    // Reads the finished image back through the same walk as any other layout, so the offsets,
    // sizes and kinds written above are tested against the game's readers before the file is made.
    const std::string why = checkLayout(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, nullptr, "the layout reader refuses the result: " + why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
