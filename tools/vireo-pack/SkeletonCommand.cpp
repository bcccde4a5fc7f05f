/*
 * Turns a text list of joints into a skeleton binary and writes it only after the engine's own
 * check has accepted the bytes. The text is parsed into a flat node list in line order, the
 * writers library serialises that list, and the result is checked in memory before the output path
 * is touched. A joint's position in the list is both its id and what later joints store as their
 * parent, so the order of lines carries meaning.
 */
#include "SkeletonCommand.h"
#include "TextSource.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>
#include <writers/SkeletonWriter.h>

#include "PackWriter.h"

namespace vireo::pack {
namespace {

namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;

// Radians per degree: a rotation of 90 in the text is stored as about 1.5708.
constexpr float kDegree = 3.14159265358979f / 180.0f;

// Stops at the first bad line with the reason in error; out may then hold the joints read so far,
// so the caller must drop it on false.
bool parseSkeletonText(const std::string& text, skltest::Skeleton* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    std::map<std::string, std::int32_t> index;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // w[0][0] exists because >> never yields an empty word.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (w[0] != "joint") return *error = where + "unknown item \"" + w[0] + "\"", false;
        // Six words are a joint without rotation, nine one with it; seven or eight are refused, so
        // a rotation is given whole or not at all.
        if (w.size() != 6 && w.size() != 9)
            return *error = where + "a joint takes a name, a parent, x y z and optionally rx ry rz (" +
                            std::to_string(w.size() - 1) + " values given)",
                   false;
        skltest::Node node;
        node.name = w[1];
        if (node.name.size() >= RL::kSkeletonMaxNameLength)
            return *error = where + "joint name longer than " + std::to_string(RL::kSkeletonMaxNameLength - 1), false;
        if (index.count(node.name)) return *error = where + "joint " + node.name + " is given twice", false;
        if (w[2] == "-") {
            node.type = "JointRootNode";
        } else {
            auto parent = index.find(w[2]);
            // The joint enters index only after this lookup, so it cannot be its own parent, and a
            // parent's index is always lower than its child's.
            if (parent == index.end())
                return *error = where + "parent " + w[2] + " of " + node.name + " is no joint above", false;
            node.parent = parent->second;
        }
        for (std::size_t k = 3; k < w.size(); ++k) {
            float value = 0;
            if (!parseFloatWord(w[k], &value))
                return *error = where + "joint " + node.name + ": \"" + w[k] + "\" is no 32-bit float", false;
            // Words 3 to 5 fill the translation and 6 to 8 the rotation: w[7] lands in
            // rotation[1].
            if (k < 6) node.translation[k - 3] = value;
            else node.rotation[k - 6] = value * kDegree;
        }
        if (out->nodes.size() >= RL::kSkeletonMaxNodes)
            return *error = where + "more than " + std::to_string(RL::kSkeletonMaxNodes) + " joints", false;
        // Id and index entry are both taken before the push_back, when the size still equals the
        // position this node will get.
        node.jointId = std::uint32_t(out->nodes.size());
        index[node.name] = std::int32_t(out->nodes.size());
        out->nodes.push_back(node);
    }
    if (out->nodes.empty()) return *error = "no joint", false;
    return true;
}

}  // namespace

int skeletonCommand(const char* textPath, const char* outPath) {
    // A folder opens as a stream but reading it throws: the whole-file reader refuses it.
    std::vector<std::uint8_t> source;
    if (!readFileBytes(textPath, &source, kTextInputLimit)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    const std::string text(source.begin(), source.end());
    skltest::Skeleton skeleton;
    std::string error;
    if (!parseSkeletonText(text, &skeleton, &error))
        return std::fprintf(stderr, "vireo-pack: %s: %s\n", textPath, error.c_str()), 1;
    std::vector<unsigned char> bytes = skltest::Write(skeleton);
    // What the game would refuse is never written.
    RL::SkeletonLayout layout{};
    const char* failure = "";
    if (!RL::CheckSkeletonBinary(bytes.data(), bytes.size(), &layout, &failure))
        return std::fprintf(stderr, "vireo-pack: %s: the skeleton check refuses the result: %s\n", textPath, failure), 1;
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
