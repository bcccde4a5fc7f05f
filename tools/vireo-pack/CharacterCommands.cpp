/*
 * Builds character resources (models, materials, motions, IK data, cloth chains, foot sounds, IK
 * limits and overlap tables) from text, and checks such resources with the game's own readers. A
 * command parses its text into a description, refusing the first bad line, has a writer turn the
 * description into bytes, passes these to checkResource or to the check behind it, and writes the
 * output file last. Commands that name joints first load the skeleton to know which joints exist.
 * checkResource picks the check by type code and also covers types built elsewhere.
 */
#include "CharacterCommands.h"
#include "EffectCommands.h"
#include "TextSource.h"
#include "JointExpressionCommand.h"

#include <util/lib_gf/Md5.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <Kiva/Engine/Dw/Animation/MotionBinary.h>
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <plat/gpu/Gpu.h>
#include <util/lib_gf/Md5.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>
#include <writers/AcdbWriter.h>
#include <writers/FootSeWriter.h>
#include <writers/IkTargetLimitWriter.h>
#include <writers/IKDataWriter.h>
#include <writers/MaterialWriter.h>
#include <writers/ModelWriter.h>
#include <writers/MotionWriter.h>
#include <writers/PhbWriter.h>

#include "MapCommands.h"
#include "ScheduleCommand.h"
#include "SoundBankCommand.h"
#include "PackWriter.h"

namespace vireo::pack {
namespace {

namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace A = ::Varn::Kiva::Engine::Dw::Animation;

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPartNameMax = 31;        // the mesh container's name buffer, less its end
constexpr std::size_t kMaterialNameMax = 255;   // the mesh's material text buffer, less its end
constexpr std::size_t kProgramNameMax = 250;    // the FILE name buffer, less ".vpo" and its end
constexpr std::size_t kParameterNameMax = 213;  // a record's u8 length holds the name, two ends, 40 bytes
// The message in motionCommand spells this limit out as 100000, so the two must change together.
constexpr float kMotionEndMax = 100000.0f;
constexpr std::uint32_t kPhbVersion = 288;
constexpr std::size_t kPhbNameMax = 255;  // names are zero-terminated strings; kept to the map texts' limit

// The joint names of a skeleton binary that passes the game's check, in node order.
bool skeletonJoints(const char* path, std::vector<std::string>* joints, std::string* error) {
    // The caller's list is filled at the very end, so a failure leaves it as it was and sets the
    // error text instead.
    Bytes bytes;
    // "cannot read the skeleton PATH", with the reason the read names.
    if (!readFileBytes(path, &bytes))
        return *error = "cannot read the skeleton " + readFailure(path).substr(std::strlen("cannot read ")), false;
    // The check fills in the layout that the conversion and the reads below depend on, so it has
    // to come first.
    RL::SkeletonLayout layout{};
    const char* failure = "";
    if (!RL::CheckSkeletonBinary(bytes.data(), bytes.size(), &layout, &failure))
        return *error = std::string(path) + ": the skeleton check refuses it: " + failure, false;
    // Converts the bytes in place. The name and node reads below rely on it having run.
    RL::ConvertSkeletonBinary(bytes.data(), layout);
    std::vector<std::string> names;
    // Names lie end to end, each closed by a zero byte: "hip" at offset 100 puts the next name at
    // 104. The loop stops at the stated count or at the end of the data, whichever comes first.
    for (std::size_t at = layout.nameOffset; names.size() < layout.nameCount && at < bytes.size();) {
        const char* text = reinterpret_cast<const char*>(bytes.data() + at);
        names.emplace_back(text);
        at += names.back().size() + 1;
    }
    // Node records are 176 bytes long and begin with the index of the node's name. An index past
    // the names gives an empty string instead of being skipped, so that positions in the list
    // still match node numbers.
    for (std::uint32_t i = 0; i < layout.nodeCount; ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, bytes.data() + layout.nodeOffset + 176 * i, 4);
        joints->push_back(index < names.size() ? names[index] : std::string());
    }
    return true;
}

// Chunks of model data that hold children (an AABB inside an AABB holds the box itself).
bool holdsChildren(const R::ChunkView& c, const R::ChunkView& parent) {
    // Payloads of other chunks are plain data; walking into them would take their bytes for chunk
    // headers.
    static const char* const kParents[] = {"ROOT", "MDLC", "MDL", "MICT", "MINS", "MESH"};
    for (const char* tag : kParents)
        if (c.HasTag(tag)) return true;
    return c.HasTag("AABB") && !parent.HasTag("AABB");
}

// Every chunk of the model, depth first, through the game's checked views.
void walkModel(const R::ChunkView& chunk, int depth) {
    // Bounds the recursion for deeply nested data; chunks further down are not visited.
    if (depth > 32) return;
    // Nothing is returned: stepping through the views is what brings damage to light, and
    // checkModel looks at the damage marks after the walk. A chunk too small to reach the first
    // child's offset is not entered.
    for (R::ChunkView c = chunk.FirstChild(); c.IsValid(); c = c.NextSibling(chunk))
        if (holdsChildren(c, chunk) && c.Size() >= R::ChunkView::kFirstChildOffset) walkModel(c, depth + 1);
}

// Answers why the model is refused, or an empty string. The header is checked before a tree is
// laid over the data, and the damage test has to follow the walk, since before it few chunks have
// been looked at.
std::string checkModel(const std::uint8_t* data, std::uint32_t size) {
    std::uint32_t version = 0;
    if (!R::CheckModelHeader(data, size, &version)) return "the model header check refuses it";
    R::ChunkTree tree(data, size);
    if (!tree.root.IsValid()) return "no root chunk";
    walkModel(tree.root, 0);
    if (tree.damaged || tree.root.IsDamaged()) return "a chunk of the model does not fit its parent";
    if (!tree.root.FindChild("MDLC").IsValid()) return "no model part container";
    return "";
}

// Follows the same pattern as checkModel, with a header conversion in front and without descending
// below the root's children. A parameter block that fits its chunk is required as well.
std::string checkMaterial(const std::uint8_t* data, std::uint32_t size) {
    // The conversion changes the header in place while the caller's data is const, so the rest
    // works on a copy.
    Bytes copy(data, data + size);
    // The size is tested before the magic is compared, and 32 bytes also cover the version at
    // offset 8 and the root offset at 14.
    if (size < 32 || std::memcmp(data, "VRKTshd", 8) != 0) return "not material data";
    R::ConvertMaterialHeader(copy.data(), size);
    std::uint32_t version = 0;
    std::memcpy(&version, copy.data() + 8, 4);
    if (version < R::kFirstMaterialVersion) return "its version is below the first the game reads";
    // The root chunk does not start at a fixed place: its 16-bit offset is read from the header,
    // after the conversion.
    std::uint16_t rootOffset = 0;
    std::memcpy(&rootOffset, copy.data() + 14, 2);
    R::ChunkTree tree(copy.data(), size, rootOffset);
    if (!tree.root.IsValid()) return "no root chunk";
    // The root's children only: their payloads are blocks, as the shader factory walks them.
    for (R::ChunkView c = tree.root.FirstChild(); c.IsValid(); c = c.NextSibling(tree.root)) {
    }
    // Valid after the loop above, whose empty body serves to step over the chunks and uncover
    // damage.
    if (tree.damaged || tree.root.IsDamaged()) return "a chunk of the material does not fit its parent";
    const R::ChunkView pram = tree.root.FindChild("PRAM");
    if (!pram.IsValid()) return "no parameter block";
    const R::ParameterBlock block(pram.Payload(0, pram.PayloadSize()), pram.PayloadSize());
    if (!block.IsValid()) return "the parameter block does not fit its chunk";
    return "";
}

// The engine texture header as the texture node reads it, and the image it carries.
std::string checkTexture(const std::uint8_t* data, std::uint32_t size) {
    // The fixed part of the header is 48 bytes, so the single-byte reads below, up to offset 15,
    // need no further test.
    if (size < 48 || std::memcmp(data, "VRKTtxb", 8) != 0) return "not engine texture data";
    // Byte 12 tells the order in which the count is stored. With it set, 00 00 00 01 means one
    // image; with it zero, 01 00 00 00 does.
    const std::uint32_t count = data[12] ? (std::uint32_t(data[8]) << 24 | std::uint32_t(data[9]) << 16 |
                                            std::uint32_t(data[10]) << 8 | data[11])
                                         : (std::uint32_t(data[11]) << 24 | std::uint32_t(data[10]) << 16 |
                                            std::uint32_t(data[9]) << 8 | data[8]);
    if (count < 1) return "it holds no image";
    const std::uint32_t extra = std::uint32_t(data[14]) | std::uint32_t(data[15]) << 8;
    // The image normally follows the extra bytes: an extra of 16 puts it at 64. An extra above 48
    // means that the word at offset 48 gives the image's place instead, and this needs 52 bytes of
    // data.
    std::uint32_t payload = 48 + extra;
    if (extra > 48) {
        if (size < 52) return "its payload offset lies outside it";
        std::memcpy(&payload, data + 48, 4);
    }
    // Testing payload > size first keeps the subtraction from wrapping. Four bytes must remain for
    // the magic comparisons below.
    if (payload > size || size - payload < 4) return "its image lies outside it";
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::uint8_t* image = data + payload;
    const std::uint32_t left = size - payload;
    if (std::memcmp(image, "DDS ", 4) == 0) return left >= 128 ? "" : "its DDS header is cut short";
    if (std::memcmp(image, "GTEX", 4) == 0) return "";
    // The PNG signature is eight bytes long while four are guaranteed so far, hence the extra
    // length test.
    if (left >= 8 && std::memcmp(image, kPng, 8) == 0) return "";
    return "its image is neither DDS, GTEX nor PNG";
}

}  // namespace

// Runs the check that belongs to the type code and returns its complaint. An empty answer has two
// meanings: accepted when *known is true, and no check for this type when it is false, so callers
// that pass types from outside must look at both. known must point to a bool.
std::string checkResource(std::uint32_t type, const std::uint8_t* data, std::uint32_t size, bool* known) {
    namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    *known = true;
    if (type == R::kTypeModel) return checkModel(data, size);
    if (type == R::kTypeMaterial || type == R::kTypeMaterialAlt) return checkMaterial(data, size);
    if (type == R::kTypeTxb) return checkTexture(data, size);
    if (type == Res::MakeTypeCode("skl")) {
        RL::SkeletonLayout layout{};
        const char* failure = "";
        return RL::CheckSkeletonBinary(data, size, &layout, &failure) ? "" : std::string("the skeleton check refuses it: ") + failure;
    }
    if (type == Res::MakeTypeCode("fbib")) {
        ::Varn::Kiva::Engine::Fw::SceneObject::IK::IKData ik;
        // This reader and several below answer null for good data, unlike the checks that return
        // an empty string, so the pointer is tested before text is made from it.
        const char* why = ::Varn::Kiva::Engine::Fw::SceneObject::IK::ReadIKData(data, size, ik, "vireo-pack");
        return why ? std::string("the IK data reader refuses it: ") + why : std::string();
    }
    if (type == Res::MakeTypeCode("phb") || type == Res::MakeTypeCode("bhp")) return checkPhb(data, size);
    if (type == ::vireo::scene::FootSeResourceNode::kTypeCode) {
        // The reader wants somewhere to put the count, which is not used here.
        std::uint32_t count = 0;
        const char* why = ::vireo::scene::FootSeResourceNode::checkPayload(data, size, &count);
        return why ? std::string("the foot-sound reader refuses it: ") + why : std::string();
    }
    if (type == ::vireo::scene::IKTargetLimitResourceNode::kTypeCode) {
        const char* why = ::vireo::scene::IKTargetLimitResourceNode::checkPayload(data, size);
        return why ? std::string("the IK limit reader refuses it: ") + why : std::string();
    }
    if (type == ::vireo::scene::AdditionalCollisionDataResourceNode::kTypeCode) {
        const char* why = ::vireo::scene::AdditionalCollisionDataResourceNode::checkPayload(data, size);
        return why ? std::string("the additional collision data reader refuses it: ") + why : std::string();
    }
    if (type == Res::MakeTypeCode("veff") || type == Res::MakeTypeCode("vtex") ||
        type == Res::MakeTypeCode("vmdl") || type == Res::MakeTypeCode("leaf") ||
        type == Res::MakeTypeCode("vins"))
        return checkEffectResourceBinary(type, data, size);
    if (type == Res::MakeTypeCode("lyb")) return checkLayout(data, size);
    // A bank packed with a map block, the sound its layout's placed sounds play.
    if (type == Res::MakeTypeCode("hxqf")) {
        const char* why = checkSoundBank(data, size);
        return why ? std::string("the bank check refuses it: ") + why : std::string();
    }
    if (type == Res::MakeTypeCode("mcb")) return checkSchedule(data, size, true);
    if (type == Res::MakeTypeCode("acb")) return checkActionSchedule(data, size);
    if (type == Res::MakeTypeCode("jeb")) return checkJointExpressionFile(data, size);
    if (type == Res::MakeTypeCode("mtb")) {
        // The support test receives no size, so the 16 bytes have to be assured before it runs.
        if (size < 16 || !A::IsSupportedMotionBinary(data)) return "not a motion binary the game plays";
        return A::CheckMotionBinary(data, size);
    }
    *known = false;
    return "";
}

// ---- model ----

int modelCommand(const char* textPath, const char* skeletonPath, const char* outPath) {
    // Reads "part" and "box" lines into a model. State carries over from line to line: a box goes
    // into the part named last. The whole text is parsed before anything is written, so a refused
    // line leaves no new output.
    std::vector<TextLine> lines;
    // The comma expression prints the message and then returns 1; the other commands use the same
    // form.
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<std::string> joints;
    std::string error;
    if (!skeletonJoints(skeletonPath, &joints, &error)) return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    // A set for looking up joint names; node order does not matter here.
    const std::set<std::string> known(joints.begin(), joints.end());
    fixtures::Model model;
    std::set<std::string> partNames;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        if (w[0] == "part") {
            if (w.size() != 2 && w.size() != 3)
                return refuseText(textPath, atLine(line, "a part takes a name and an optional instance group"));
            std::uint8_t group = 0;
            if (w.size() == 3) {
                char* end = nullptr;
                // A negative number wraps to a huge unsigned value and so fails the test against
                // 31; trailing characters are caught through end.
                const unsigned long g = std::strtoul(w[2].c_str(), &end, 10);
                if (w[2].empty() || *end || g > 31)
                    return refuseText(textPath, atLine(line, "instance group \"" + w[2] + "\" is not one of 0 to 31"));
                group = std::uint8_t(g);
            }
            if (w[1].size() > kPartNameMax)
                return refuseText(textPath, atLine(line, "part name longer than " + std::to_string(kPartNameMax)));
            // insert reports false in second when the name was there already.
            if (!partNames.insert(w[1]).second) return refuseText(textPath, atLine(line, "part " + w[1] + " is given twice"));
            model.parts.push_back({w[1], {}});
            // Places the part once. The index is taken after the part was pushed, so the first
            // part gets 0.
            model.instances.push_back({w[1], std::uint32_t(model.parts.size() - 1), -1, group});
        } else if (w[0] == "box") {
            // The keyword and eight values: material, joint, three centre coordinates and three
            // half sizes.
            if (w.size() != 9)
                return refuseText(textPath, atLine(line, "a box takes a material, a joint, a centre and half sizes (" +
                                                     std::to_string(w.size() - 1) + " values given)"));
            if (model.parts.empty()) return refuseText(textPath, atLine(line, "a box before any part"));
            if (w[1].size() > kMaterialNameMax)
                return refuseText(textPath, atLine(line, "material name longer than " + std::to_string(kMaterialNameMax)));
            if (!known.count(w[2])) return refuseText(textPath, atLine(line, "the skeleton has no joint " + w[2]));
            float v[6];
            // v[0] to v[2] take the centre from words 3 to 5, v[3] to v[5] the half sizes from
            // words 6 to 8.
            for (int k = 0; k < 6; ++k)
                if (!parseFloatWord(w[std::size_t(3 + k)], &v[k]))
                    return refuseText(textPath, atLine(line, "\"" + w[std::size_t(3 + k)] + "\" is no 32-bit float"));
            // Written as a negated comparison so that a NaN is refused too.
            for (int k = 3; k < 6; ++k)
                if (!(v[k] > 0)) return refuseText(textPath, atLine(line, "a half size must be above 0"));
            fixtures::ModelPart& part = model.parts.back();
            // Boxes of one material in one part share its mesh, up to the 16-bit vertex count.
            fixtures::ModelMesh* mesh = nullptr;
            // A box adds 8 vertices and their indices are 16 bits wide. A mesh takes 8191 boxes,
            // which is 65528 vertices; the next box of the same material finds no room and opens a
            // second mesh.
            for (fixtures::ModelMesh& m : part.meshes)
                if (m.material == w[1] && m.positions.size() + 8 <= 0xFFFF) mesh = &m;
            if (!mesh) {
                // The pointer is taken after push_back, which may move the existing meshes.
                part.meshes.push_back({w[1], {}, {}, {}});
                mesh = &part.meshes.back();
            }
            // Must be read before AddBox appends the vertices: it is the number of the first new
            // one, 8 for a mesh's second box.
            const auto first = std::uint16_t(mesh->positions.size());
            fixtures::AddBox(*mesh, {v[0], v[1], v[2]}, {v[3], v[4], v[5]});
            fixtures::ModelEnvelope* envelope = nullptr;
            // Boxes bound to the same joint share one envelope in their mesh, so a joint is listed
            // once there.
            for (fixtures::ModelEnvelope& e : mesh->envelopes)
                if (e.joint == w[2]) envelope = &e;
            if (!envelope) {
                mesh->envelopes.push_back({w[2], {}});
                envelope = &mesh->envelopes.back();
            }
            // Binds the box's eight vertices to the joint; with first at 8 these are 8 to 15.
            for (std::uint16_t k = 0; k < 8; ++k) envelope->members.push_back(std::uint16_t(first + k));
        } else {
            return refuseText(textPath, atLine(line, "unknown item \"" + w[0] + "\""));
        }
    }
    if (model.parts.empty()) return refuseText(textPath, "no part");
    // Checked after the loop because boxes may follow their part until the next part line or the
    // end of the text.
    for (const fixtures::ModelPart& p : model.parts)
        if (p.meshes.empty()) return refuseText(textPath, "part " + p.name + " has no box");
    const Bytes bytes = fixtures::WriteModel(model);
    // The finished bytes are read back through the same check that checkResource applies to
    // models, and nothing is written if it fails.
    const std::string why = checkModel(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, "the model reader refuses the result: " + why);
    return writeOutputFile(outPath, bytes);
}

// ---- material ----

// A program's driver flags: bit 0 says the others hold; a vertex program that declares the
// vertex-light driver's key gets bit 2, a pixel program one of bits 4, 5, 19, 20, 21, 22 and 25
// for each pixel driver whose key it declares, so the renderer gives it the driver slots its
// constants need.
static std::uint32_t driverFlags(int stage, const plat::gpu::ShaderConstant* constants, std::int32_t count) {
    using R::ShaderFactory;
    // The position in this list is the pixel driver's kind, as passed to PixelDriverKey, so the
    // order has to follow the factory's.
    static const int kPixelBits[ShaderFactory::kPixelDriverKinds] = {4, 5, 19, 20, 21, 22, 25};
    auto declares = [&](const char* key) {
        // A driver kind may have no key; the null test keeps strcmp from being called for it.
        for (std::int32_t k = 0; k < count; ++k)
            if (key && std::strcmp(constants[k].name, key) == 0) return true;
        return false;
    };
    std::uint32_t flags = 1;
    if (stage == 0) {
        // A vertex program with this constant ends up with flags 5, one without it with 1.
        if (declares("light0bit0")) flags |= 1u << 2;
        return flags;
    }
    // A pixel program that declares the key of kind 0 alone gets 1 | 1 << 4, which is 0x11.
    for (int i = 0; i < ShaderFactory::kPixelDriverKinds; ++i)
        if (declares(ShaderFactory::PixelDriverKey(i))) flags |= 1u << kPixelBits[i];
    return flags;
}

// Compiles the programs a text names and builds a material whose constants and samplers those
// programs read. Lines may come in any order, because parameters are matched against the programs
// after the last line. textures lists the texture files given along, and a sampler must name one
// of them.
int materialCommand(const char* textPath, const char* outPath, const std::vector<std::string>& textures) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::set<std::string> bases;
    for (const std::string& t : textures) {
        // Leaves the file name without its folder and without what follows its first dot, in lower
        // case: "tex/Skin_A.1.dds" becomes "skin_a". Sampler names are cut the same way below, so
        // the two can be compared.
        std::string name = t.substr(t.find_last_of('/') == std::string::npos ? 0 : t.find_last_of('/') + 1);
        bases.insert(lower(name.substr(0, name.find('.'))));
    }
    fixtures::MaterialData data;
    // The names the programs read: the renderer binds a material's parameters to them by name.
    std::set<std::string> programConstants[2], programSamplers;  // constants by stage: vertex, pixel
    // Keeps the lines for the check after the loop and for its messages. The pointers stay valid
    // because lines does not change once read.
    std::vector<std::pair<const TextLine*, bool>> named;  // constant and sampler lines, sampler or not
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        if (w[0] == "program") {
            if (w.size() != 5)
                return refuseText(textPath, atLine(line, "a program takes a name, an HLSL source and its vertex and pixel entry "
                                                 "points (" + std::to_string(w.size() - 1) + " values given)"));
            if (w[1].size() > kProgramNameMax)
                return refuseText(textPath, atLine(line, "program name longer than " + std::to_string(kProgramNameMax)));
            const std::string text = textPath;
            // A relative source is looked up beside the text file: "x.hlsl" named in "mat/a.txt"
            // is read as "mat/x.hlsl". An absolute path, or a text path without a folder, leaves
            // it as given.
            const std::string source = w[2][0] == '/' || text.find('/') == std::string::npos
                                           ? w[2]
                                           : text.substr(0, text.find_last_of('/') + 1) + w[2];
            Bytes hlsl;
            if (!readFileBytes(source, &hlsl, kTextInputLimit)) return refuseText(textPath, atLine(line, readFailure(source)));
            // Stage 0 compiles the vertex entry point in word 3, stage 1 the pixel entry point in
            // word 4, both from the same source. One program line thus adds two programs, ".vpo"
            // and ".fpo".
            for (int stage = 0; stage < 2; ++stage) {
                fixtures::Program program{w[1] + (stage ? ".fpo" : ".vpo"), 1};
                std::string errors;
                if (!plat::gpu::compileShader(reinterpret_cast<const char*>(hlsl.data()), std::uint32_t(hlsl.size()),
                                              nullptr, nullptr, w[3 + stage].c_str(), stage ? "ps_3_0" : "vs_3_0",
                                              &program.code, &errors))
                    return refuseText(textPath, atLine(line, w[3 + stage] + " of " + source + " does not compile: " + errors));
                // The renderer shares one program between materials whose programs have one id:
                // the id is the digest of the compiled code, so only identical programs share.
                Gf::Md5Context digestContext;
                Gf::md5Init(&digestContext);
                Gf::md5Update(&digestContext, program.code.data(), program.code.size());
                std::uint8_t digest[16];
                Gf::md5Final(digest, &digestContext);
                std::memcpy(program.key.data(), digest, sizeof digest);
                plat::gpu::ShaderConstant constants[256];
                const std::int32_t n = plat::gpu::readShaderConstants(program.code.data(), std::uint32_t(program.code.size()),
                                                                      constants, 256);
                // The loop and the call below hold n to the array's 256 entries, and a negative n
                // leads to no read in either.
                for (std::int32_t k = 0; k < n && k < 256; ++k) {
                    // Register set 3 holds the samplers. Those of a vertex program are not
                    // recorded, so a sampler line that no pixel program reads is refused later.
                    if (constants[k].registerSet != 3)
                        programConstants[stage].insert(constants[k].name);
                    else if (stage)
                        programSamplers.insert(constants[k].name);
                }
                program.flags = driverFlags(stage, constants, n < 256 ? n : 256);
                data.programs.push_back(program);
            }
        } else if (w[0] == "flags") {
            long long flags = 0;
            if (w.size() != 2) return refuseText(textPath, atLine(line, "flags take one value"));
            // A later flags line replaces the value of an earlier one.
            if (!parseWholeWord(w[1], 0, 0xFFFF, &flags, 0)) return refuseText(textPath, atLine(line, "flags must be 0 to 65535"));
            data.flags = std::uint16_t(flags);
        } else if (w[0] == "constant") {
            if (w.size() != 6)
                return refuseText(textPath, atLine(line, "a constant takes a name and four values (" + std::to_string(w.size() - 1) +
                                                     " values given)"));
            if (w[1].size() > kParameterNameMax)
                return refuseText(textPath, atLine(line, "parameter name longer than " + std::to_string(kParameterNameMax)));
            // The kind is left for later, as the stages that read the constant are known once
            // every program line has been handled.
            fixtures::Parameter p;
            p.name = w[1];
            for (int k = 0; k < 4; ++k)
                if (!parseFloatWord(w[std::size_t(2 + k)], &p.value[std::size_t(k)]))
                    return refuseText(textPath, atLine(line, "\"" + w[std::size_t(2 + k)] + "\" is no 32-bit float"));
            data.constants.push_back(p);
            named.emplace_back(&line, false);
        } else if (w[0] == "sampler") {
            if (w.size() != 2 && w.size() != 3)
                return refuseText(textPath, atLine(line, "a sampler takes a name and at most an address mode"));
            if (w[1].size() > kParameterNameMax)
                return refuseText(textPath, atLine(line, "parameter name longer than " + std::to_string(kParameterNameMax)));
            // The same cut as for the texture list: "Skin.dds" looks for "skin".
            const std::string base = lower(w[1].substr(0, w[1].find('.')));
            if (!bases.count(base)) return refuseText(textPath, atLine(line, "no texture " + base + " was given"));
            fixtures::Parameter p;
            // Kind 2 marks a sampler; kinds 0 and 1 are the stages of constant records, set
            // further down.
            p.kind = 2;
            p.name = w[1];
            p.reference = true;  // an all-zero id: bound by base name
            if (w.size() == 3) {
                // A sampler without states is sampled clamped; tiling needs the state block.
                static const std::map<std::string, std::uint8_t> kAddress = {{"wrap", 0}, {"clamp", 1}, {"mirror", 2}};
                const auto address = kAddress.find(w[2]);
                if (address == kAddress.end())
                    return refuseText(textPath, atLine(line, "\"" + w[2] + "\" is no address mode (wrap, clamp or mirror)"));
                // Marks the state block as present. Without an address mode the flag and the
                // states stay at their defaults.
                p.flags = std::uint8_t(p.flags | 0x20);
                p.states[0] = 1;  // linear magnification and minification
                p.states[1] = 1;  // linear between mip levels
                p.states[3] = 1;  // no anisotropy
                // The same number is used for all three modes' lookup and storage: "mirror" stores
                // 2.
                p.states[4] = address->second;
            }
            data.samplers.push_back(p);
            named.emplace_back(&line, true);
        } else {
            return refuseText(textPath, atLine(line, "unknown item \"" + w[0] + "\""));
        }
    }
    if (data.programs.empty()) return refuseText(textPath, "no program");
    // A parameter no program reads would never reach the device: the material would draw
    // without its texture or value.
    for (const auto& [line, sampler] : named) {
        const std::string& name = line->words[1];
        // Samplers are matched against pixel programs, constants below against either stage.
        if (sampler && !programSamplers.count(name))
            return refuseText(textPath, atLine(*line, "no pixel program reads a sampler named " + name));
        if (!sampler && !programConstants[0].count(name) && !programConstants[1].count(name))
            return refuseText(textPath, atLine(*line, "no program reads a constant named " + name));
    }
    // A constant record serves one stage (its kind byte: 0 vertex, 1 pixel); a value both
    // stages read gets a record for each.
    std::vector<fixtures::Parameter> staged;
    // Constant A read by both stages and B read by the pixel stage give three records: A as 0, A
    // as 1, B as 1. A constant without a reader would vanish here, which is why such a line has
    // been refused above.
    for (const fixtures::Parameter& p : data.constants)
        for (std::uint8_t stage = 0; stage < 2; ++stage)
            if (programConstants[stage].count(p.name)) {
                staged.push_back(p);
                staged.back().kind = stage;
            }
    // Replaced after the loop, which still iterates over the old list.
    data.constants = staged;
    const Bytes bytes = fixtures::WriteMaterialData(data);
    // Applies the game's header, chunk and parameter block checks to the finished bytes before
    // they go to disk.
    const std::string why = checkMaterial(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, "the material reader refuses the result: " + why);
    return writeOutputFile(outPath, bytes);
}

// ---- motion ----

int motionCommand(const char* textPath, const char* skeletonPath, const char* outPath) {
    // Collects curves by joint and channel, then turns the keys into Hermite channels. Parsing and
    // building are separate passes because a joint's curves may be spread over the text in any
    // order.
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<std::string> joints;
    std::string error;
    if (!skeletonJoints(skeletonPath, &joints, &error)) return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    const std::set<std::string> known(joints.begin(), joints.end());
    // Maps a channel name to its bit in the target's mask. Rotation has bits 13 to 15 and scale 4
    // to 6, so the numbers do not follow the order of the names.
    static const std::map<std::string, int> kBits = {{"tx", 0}, {"ty", 1}, {"tz", 2}, {"rx", 13}, {"ry", 14},
                                                     {"rz", 15}, {"sx", 4}, {"sy", 5}, {"sz", 6}};
    // Channels in the mask's order: 0 1 2 13 14 15 4 5 6.
    static const int kOrder[] = {0, 1, 2, 13, 14, 15, 4, 5, 6};
    motiontest::Motion motion;
    bool ended = false;
    // Joint name, then mask bit, then frame and value pairs in rising frames.
    std::map<std::string, std::map<int, std::vector<std::pair<float, float>>>> curves;
    // The map sorts joints by name; this list keeps the order in which the text first mentions
    // them, and the targets are written in it.
    std::vector<std::string> jointOrder;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        if (w[0] == "end") {
            if (w.size() != 2) return refuseText(textPath, atLine(line, "end takes one frame"));
            if (ended) return refuseText(textPath, atLine(line, "end is given twice"));
            // The negated test also refuses a NaN, which would pass a plain "at or below 0"
            // comparison.
            if (!parseFloatWord(w[1], &motion.endFrame) || !(motion.endFrame > 0) || motion.endFrame > kMotionEndMax)
                return refuseText(textPath, atLine(line, "the end frame must be above 0 and at most 100000"));
            ended = true;
        } else if (w[0] == "curve") {
            // The keys are compared with the end frame as they are read, so it has to be known by
            // then.
            if (!ended) return refuseText(textPath, atLine(line, "a curve before the end frame"));
            if (w.size() < 4)
                return refuseText(textPath, atLine(line, "a curve takes a joint, a channel and at least one frame:value key"));
            if (!known.count(w[1])) return refuseText(textPath, atLine(line, "the skeleton has no joint " + w[1]));
            const auto bit = kBits.find(w[2]);
            if (bit == kBits.end()) return refuseText(textPath, atLine(line, "unknown channel \"" + w[2] + "\""));
            // The lookup creates the joint's entry. It is empty at the joint's first curve, which
            // is when the name joins jointOrder.
            auto& channels = curves[w[1]];
            if (channels.empty()) jointOrder.push_back(w[1]);
            if (channels.count(bit->second)) return refuseText(textPath, atLine(line, "channel " + w[2] + " of " + w[1] + " is given twice"));
            std::vector<std::pair<float, float>>& keys = channels[bit->second];
            for (std::size_t k = 3; k < w.size(); ++k) {
                const std::size_t colon = w[k].find(':');
                float frame = 0, value = 0;
                // The colon is tested first, so the two halves are cut out just when there is one.
                if (colon == std::string::npos || !parseFloatWord(w[k].substr(0, colon), &frame) ||
                    !parseFloatWord(w[k].substr(colon + 1), &value))
                    return refuseText(textPath, atLine(line, "\"" + w[k] + "\" is no frame:value key"));
                if (frame < 0 || frame > motion.endFrame)
                    return refuseText(textPath, atLine(line, "frame " + w[k].substr(0, colon) + " lies outside 0 to the end"));
                // Two keys on one frame are refused as well: the slopes below divide by the
                // distance between neighbouring frames.
                if (!keys.empty() && !(frame > keys.back().first))
                    return refuseText(textPath, atLine(line, "frames must rise"));
                keys.emplace_back(frame, value);
            }
        } else {
            return refuseText(textPath, atLine(line, "unknown item \"" + w[0] + "\""));
        }
    }
    if (!ended) return refuseText(textPath, "no end frame");
    if (curves.empty()) return refuseText(textPath, "no curve");
    for (const std::string& joint : jointOrder) {
        motiontest::Target t;
        t.name = joint;
        t.byName = true;
        // Going by kOrder and not by the text puts the channels in the mask's order, whatever
        // order the curves came in.
        for (int bit : kOrder) {
            const auto found = curves[joint].find(bit);
            if (found == curves[joint].end()) continue;
            // A joint with tx and rx ends with the mask 0x2001, bits 0 and 13; absent channels
            // leave their bit clear.
            t.mask = std::uint16_t(t.mask | (1u << bit));
            motiontest::Channel c;
            c.code = 2;  // Hermite keys whose slopes make the pieces straight
            const auto& keys = found->second;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                // The slope of the straight piece before this key, and below it the slope of the
                // piece after. The ends have no neighbour on one side and get 0 there for the
                // moment.
                const float in = k == 0 ? 0.0f : (keys[k].second - keys[k - 1].second) / (keys[k].first - keys[k - 1].first);
                const float out = k + 1 == keys.size() ? 0.0f
                                                       : (keys[k + 1].second - keys[k].second) / (keys[k + 1].first - keys[k].first);
                // The first key takes its missing slope from the piece after it, the last from the
                // piece before. Keys 0:0, 10:5 and 20:5 get the slope pairs 0.5/0.5, 0.5/0 and
                // 0/0. A single key gets 0 for both.
                c.hermite.push_back({keys[k].first, keys[k].second, k == 0 ? out : in, k + 1 == keys.size() ? in : out});
            }
            t.channels.push_back(c);
        }
        motion.targets.push_back(t);
    }
    const Bytes bytes = motiontest::WriteMotion(motion).bytes;
    // Required by checkResource but not looked at, since "mtb" is one of the types it knows.
    bool known2 = false;
    const std::string why = checkResource(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("mtb"),
                                          bytes.data(), std::uint32_t(bytes.size()), &known2);
    if (!why.empty()) return refuseText(textPath, "the motion reader refuses the result: " + why);
    return writeOutputFile(outPath, bytes);
}

// ---- IK data ----

int ikCommand(const char* textPath, const char* skeletonPath, const char* outPath) {
    // Checks the text line by line, then passes a cleaned copy of it to the IK writer. The checks
    // here can name the offending line, while a refusal by the writer or the reader applies to the
    // text as a whole.
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<std::string> joints;
    std::string error;
    if (!skeletonJoints(skeletonPath, &joints, &error)) return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    const std::set<std::string> known(joints.begin(), joints.end());
    // Accepts a joint of the skeleton or "-", which is let through without a lookup. On failure it
    // fills why with the finished message, so callers just pass it on.
    auto joint = [&](const TextLine& line, const std::string& name, std::string* why) {
        if (name == "-" || known.count(name)) return true;
        return *why = atLine(line, "the skeleton has no joint " + name), false;
    };
    // Each line is checked here, then the writer lays the checked text out.
    std::string description = "version 3\n";
    // These flags track the nesting: a solver needs a layer before it, a constraint a solver, and
    // a foot probe a kind-6 constraint.
    bool layer = false, solver = false, footConstraint = false;
    int probes = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string given = " (" + std::to_string(w.size() - 1) + " values given)";
        std::string why;
        long long value = 0;
        if (w[0] == "joints") {
            if (w.size() < 2) return refuseText(textPath, atLine(line, "joints takes at least one joint"));
            for (std::size_t k = 1; k < w.size(); ++k)
                if (!joint(line, w[k], &why)) return refuseText(textPath, why);
        } else if (w[0] == "layer") {
            if (w.size() != 1) return refuseText(textPath, atLine(line, "layer takes no value" + given));
            // A new layer closes the solver before it, so a constraint has to wait for a solver of
            // its own layer.
            layer = true, solver = false;
        } else if (w[0] == "solver") {
            if (!layer) return refuseText(textPath, atLine(line, "a solver before any layer"));
            if (w.size() < 3) return refuseText(textPath, atLine(line, "a solver takes a type and a main joint" + given));
            if (!parseWholeWord(w[1], 0, 7, &value, 0)) return refuseText(textPath, atLine(line, "the solver type must be 0 to 7"));
            // Word 2 is the main joint; further words are optional and must be joints too.
            for (std::size_t k = 2; k < w.size(); ++k)
                if (!joint(line, w[k], &why)) return refuseText(textPath, why);
            // A new solver ends the reach of a foot constraint, so a probe right after it is
            // refused.
            solver = true, footConstraint = false;
        } else if (w[0] == "constraint") {
            if (!solver) return refuseText(textPath, atLine(line, "a constraint before any solver"));
            if (w.size() != 4 && w.size() != 5)
                return refuseText(textPath, atLine(line, "a constraint takes a kind, flags, a joint and optionally a reference" + given));
            if (!parseWholeWord(w[1], 0, 7, &value, 0)) return refuseText(textPath, atLine(line, "the constraint kind must be 0 to 7"));
            // The probe count starts again with each constraint, which gives two foot constraints
            // in a row two probes each.
            footConstraint = value == 6, probes = 0;
            char* end = nullptr;
            // strtoul sets errno on overflow but does not clear it, so an older error would
            // otherwise be taken for one of this call.
            errno = 0;
            const unsigned long flags = std::strtoul(w[2].c_str(), &end, 16);
            if (errno || !end || *end || flags > 0xFFFFFFu)
                return refuseText(textPath, atLine(line, "the flags must be hexadecimal, at most ffffff"));
            for (std::size_t k = 3; k < w.size(); ++k)
                if (!joint(line, w[k], &why)) return refuseText(textPath, why);
        } else if (w[0] == "footprobe") {
            if (!footConstraint) return refuseText(textPath, atLine(line, "a foot probe belongs to a kind-6 constraint"));
            // Counted before the test, so the third probe of a constraint is the one refused.
            if (++probes > 2) return refuseText(textPath, atLine(line, "a foot constraint has at most two probes"));
            if (w.size() != 7) return refuseText(textPath, atLine(line, "a foot probe takes a joint, x y z, a start and a length" + given));
            if (!joint(line, w[1], &why)) return refuseText(textPath, why);
            // Words 2 to 6 are x, y, z, start and length. The values are parsed for validity
            // alone; the writer receives the words themselves.
            for (std::size_t k = 2; k < 7; ++k) {
                float f = 0;
                if (!parseFloatWord(w[k], &f)) return refuseText(textPath, atLine(line, "\"" + w[k] + "\" is no 32-bit float"));
            }
        } else {
            return refuseText(textPath, atLine(line, "unknown item \"" + w[0] + "\""));
        }
        // Runs once the line has passed its checks. The words are joined by single spaces, so the
        // text's own spacing does not reach the writer.
        for (const std::string& word : w) description += word + " ";
        description += "\n";
    }
    if (!layer) return refuseText(textPath, "no layer");
    Bytes bytes;
    // This writer reports trouble by throwing; the catch turns that into the same kind of refusal
    // as other errors.
    try {
        bytes = iktest::WriteIKData(description).bytes;
    } catch (const std::exception& e) {
        return refuseText(textPath, std::string("the IK data writer refuses it: ") + e.what());
    }
    bool known2 = false;
    const std::string why = checkResource(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("fbib"),
                                          bytes.data(), std::uint32_t(bytes.size()), &known2);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack

// ---- cloth chains ----

namespace vireo::pack {

// Builds a cloth file in which each chain of the text becomes one object. Particle lines add
// joints to the chain named last, in text order. The objects are written after the whole text has
// been read, because a chain's particle count is not final before then.
int clothCommand(const char* textPath, const char* skeletonPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<std::string> joints;
    std::string error;
    if (!skeletonJoints(skeletonPath, &joints, &error)) return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    const std::set<std::string> known(joints.begin(), joints.end());
    struct Chain {
        // Points into lines, for the message about a chain that turns out too short.
        const TextLine* line;
        std::string name;
        phbtest::ClothChainFields fields;
    };
    std::vector<Chain> chains;
    // Chain names must differ throughout the text, while a joint may occur again in another chain:
    // chainJoints is emptied when a chain starts.
    std::set<std::string> names, chainJoints;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string given = " (" + std::to_string(w.size() - 1) + " values given)";
        if (w[0] == "chain") {
            if (w.size() != 7)
                return refuseText(textPath, atLine(line, "a chain takes a name, iterations, gravity, stiffness, damping and "
                                                 "stretch" + given));
            if (w[1].size() > kPhbNameMax) return refuseText(textPath, atLine(line, "chain name longer than 255"));
            if (!names.insert(w[1]).second) return refuseText(textPath, atLine(line, "the name " + w[1] + " is given twice"));
            long long iterations = 0;
            if (!parseWholeWord(w[2], 1, 255, &iterations, 0)) return refuseText(textPath, atLine(line, "iterations must be 1 to 255"));
            // In order: gravity, stiffness, damping and stretch, from words 3 to 6. Gravity has no
            // range of its own.
            float v[4];
            for (int k = 0; k < 4; ++k)
                if (!parseFloatWord(w[3 + std::size_t(k)], &v[k]))
                    return refuseText(textPath, atLine(line, "\"" + w[3 + std::size_t(k)] + "\" is no 32-bit float"));
            // The range tests are negated as a whole so that a NaN, for which both comparisons are
            // false, is refused.
            if (!(v[1] >= 0 && v[1] <= 1)) return refuseText(textPath, atLine(line, "the stiffness must be 0 to 1"));
            if (!(v[2] >= 0 && v[2] <= 1)) return refuseText(textPath, atLine(line, "the damping must be 0 to 1"));
            if (!(v[3] >= 1)) return refuseText(textPath, atLine(line, "the stretch limit must be at least 1"));
            Chain chain{&line, w[1], {}};
            chain.fields.iterations = std::uint8_t(iterations);
            chain.fields.gravity = v[0], chain.fields.stiffness = v[1], chain.fields.damping = v[2];
            chain.fields.stretch = v[3];
            chains.push_back(chain);
            // Comes after the new chain is in place, so its first particle meets an empty set.
            chainJoints.clear();
        } else if (w[0] == "particle") {
            if (chains.empty()) return refuseText(textPath, atLine(line, "a particle before any chain"));
            if (w.size() != 3) return refuseText(textPath, atLine(line, "a particle takes a joint and a radius" + given));
            if (!known.count(w[1])) return refuseText(textPath, atLine(line, "the skeleton has no joint " + w[1]));
            if (!chainJoints.insert(w[1]).second)
                return refuseText(textPath, atLine(line, "the joint " + w[1] + " is in the chain twice"));
            phbtest::ClothParticleFields particle;
            particle.joint = w[1];
            // Zero is allowed as a radius; negative values and NaN are not.
            if (!parseFloatWord(w[2], &particle.radius) || !(particle.radius >= 0))
                return refuseText(textPath, atLine(line, "the radius must be a number of at least 0"));
            chains.back().fields.particles.push_back(particle);
        } else {
            return refuseText(textPath, atLine(line, "unknown item \"" + w[0] + "\""));
        }
    }
    if (chains.empty()) return refuseText(textPath, "no chain");
    // The calls follow a fixed order: the header, then the objects one by one with their returned
    // values collected, then Objects with the complete list.
    phbtest::PhbWriter writer(false);
    writer.Header(kPhbVersion);
    std::vector<std::size_t> objects;
    for (const Chain& chain : chains) {
        // A chain of one particle has nothing hanging from its pinned joint.
        if (chain.fields.particles.size() < 2)
            return refuseText(textPath, atLine(*chain.line, "the chain " + chain.name + " has fewer than two particles"));
        objects.push_back(phbtest::WriteClothChainObject(writer, chain.name, true, {chain.fields}));
    }
    writer.Objects(objects);
    const Bytes bytes(writer.bytes.begin(), writer.bytes.end());
    bool known2 = false;
    // The "phb" type leads to checkPhb, so the written chains are read back before the file is
    // saved.
    const std::string why = checkResource(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("phb"),
                                          bytes.data(), std::uint32_t(bytes.size()), &known2);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack

// ---- foot sounds ----

namespace vireo::pack {

// Leaves the parsing to the writers library and keeps the order of the other commands: read,
// parse, write to memory, check, save. The parser's complaint goes straight into the refusal.
int footSeCommand(const char* textPath, const char* outPath) {
    std::string text;
    if (!readTextFile(textPath, &text)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    // A text without items is refused up front with a message that names the kind of table, before
    // the parser sees it.
    if (holdsNoItems(text)) return refuseEmptyText(textPath, "foot-sound table");
    fixtures::FootSeDesc desc;
    std::string why;
    if (!fixtures::ParseFootSeText(text, &desc, &why)) return refuseText(textPath, why);
    const Bytes bytes = fixtures::WriteFootSe(desc);
    bool known = false;
    // The type code picks the foot-sound reader's payload check, so known needs no look
    // afterwards.
    why = checkResource(::vireo::scene::FootSeResourceNode::kTypeCode, bytes.data(), std::uint32_t(bytes.size()), &known);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack

namespace vireo::pack {

// Works in the same steps as footSeCommand with the IK limit parser, writer and payload check. why
// is used twice: the parser fills it on failure, and the check's answer then replaces it.
int ikLimitsCommand(const char* textPath, const char* outPath) {
    std::string text;
    if (!readTextFile(textPath, &text)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    if (holdsNoItems(text)) return refuseEmptyText(textPath, "IK target limit table");
    fixtures::IkLimitDesc desc;
    std::string why;
    if (!fixtures::ParseIkTargetLimitText(text, &desc, &why)) return refuseText(textPath, why);
    const Bytes bytes = fixtures::WriteIkTargetLimits(desc);
    bool known = false;
    why = checkResource(::vireo::scene::IKTargetLimitResourceNode::kTypeCode, bytes.data(), std::uint32_t(bytes.size()),
                        &known);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack

namespace vireo::pack {

// The same steps again for the additional collision data, which messages to the user call an
// overlap table. A new table kind of this sort also needs its branch in checkResource; without one
// the empty answer would pass for acceptance here, as known is not tested.
int acdbCommand(const char* textPath, const char* outPath) {
    std::string text;
    if (!readTextFile(textPath, &text)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    if (holdsNoItems(text)) return refuseEmptyText(textPath, "overlap table");
    fixtures::AcdbDesc desc;
    std::string why;
    if (!fixtures::ParseAcdbText(text, &desc, &why)) return refuseText(textPath, why);
    const Bytes bytes = fixtures::WriteAcdb(desc);
    bool known = false;
    why = checkResource(::vireo::scene::AdditionalCollisionDataResourceNode::kTypeCode, bytes.data(),
                        std::uint32_t(bytes.size()), &known);
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
