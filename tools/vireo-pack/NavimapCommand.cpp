/*
 * Turns a text description of map pictures and tiles into a binary navigation map file. The lines
 * are parsed one by one into a single document, the writer turns that document into bytes, and the
 * scene reader must accept those bytes before they go to disk. The first bad line ends the run
 * with a message that points at it, so the output path is touched only by a result that passed
 * each step.
 */
#include "NavimapCommand.h"

#include "TextSource.h"

#include <app/common/scene/datasheet/SceneNavimap.h>
#include <writers/NavimapWriter.h>

#include <memory>
#include <string>

namespace vireo::pack {
namespace {

// Splits an option such as "ry=1.5" at the given name: with name "ry" the value becomes "1.5". An
// empty value, as in "ry=", still matches and is left for the caller to judge. On a mismatch
// *value keeps what it held.
bool parseOption(const std::string& word, const char* name, std::string* value) {
    const std::string prefix = std::string(name) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0) return false;
    *value = word.substr(prefix.size());
    return true;
}

// Parses "0,128,512,256" into u 0, v 128, uw 512 and vh 256, each from 0 to 4096. The tile is
// written only after all four numbers parse, so a refused region leaves it unchanged.
bool parseRegion(const std::string& text, writers::NavimapTile* tile) {
    long long v[4] = {};
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not: "1,2,3"
        // fails at k = 2 and "1,2,3,4,5" at k = 3.
        if ((k < 3) != (comma != std::string::npos)) return false;
        if (!parseWholeWord(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0,
                            4096, &v[k]))
            return false;
        // On the last pass comma is npos and this wraps to 0, but the loop ends before start is
        // used again.
        start = comma + 1;
    }
    tile->u = int(v[0]);
    tile->v = int(v[1]);
    tile->uw = int(v[2]);
    tile->vh = int(v[3]);
    return true;
}

}  // namespace

int navimapCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(textPath).c_str()), 1;
    writers::NavimapDocument doc;
    bool map = false, block = false, texture = false;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long n = 0;
        if (w[0] == "map" || w[0] == "blocksize" || w[0] == "texturesize") {
            const long long low = w[0] == "map" ? 0 : 1, high = w[0] == "texturesize" ? 4096 : 65535;
            if (w.size() != 2 || !parseWholeWord(w[1], low, high, &n))
                return refuseText(textPath, &line, w[0] + " takes one number from " + std::to_string(low) + " to " +
                                                       std::to_string(high));
            // The flag is set through a reference, so one test catches a second line of any of the
            // three items.
            bool& given = w[0] == "map" ? map : w[0] == "blocksize" ? block : texture;
            if (given) return refuseText(textPath, &line, w[0] + " is given twice");
            given = true;
            (w[0] == "map" ? doc.map : w[0] == "blocksize" ? doc.blockSize : doc.textureSize) = int(n);
        } else if (w[0] == "picture") {
            long long group = 0, layer = 0;
            writers::NavimapPicture p;
            if (w.size() != 5 || !parseWholeWord(w[1], 1, 65535, &group) || !parseWholeWord(w[2], 1, 65535, &layer) ||
                !parseFloatWord(w[3], &p.x) || !parseFloatWord(w[4], &p.z))
                return refuseText(textPath, &line, "a picture takes a group and a layer (1-65535) and a centre x z");
            // The group fills the high 16 bits and the layer the low 16: group 1 and layer 2 give
            // 0x00010002. The 65535 limit on the layer keeps it out of the group's bits.
            p.id = std::uint32_t(group) << 16 | std::uint32_t(layer);
            doc.pictures.push_back(p);
        } else if (w[0] == "tile") {
            writers::NavimapTile t;
            long long group = 0, layer = 0;
            // Only a lower bound on the word count, because the options follow the six fixed
            // values.
            if (w.size() < 7 || !parseWholeWord(w[1], 1, 65535, &group) || !parseWholeWord(w[2], 1, 65535, &layer) ||
                !parseFloatWord(w[3], &t.x) || !parseFloatWord(w[4], &t.z) || !parseFloatWord(w[5], &t.w) ||
                !parseFloatWord(w[6], &t.d))
                return refuseText(textPath, &line, "a tile takes a group, a layer, a centre x z and half sizes w d");
            t.group = int(group);
            t.layer = int(layer);
            // Options may come in any order, and a repeated one overwrites the earlier value.
            for (std::size_t k = 7; k < w.size(); ++k) {
                std::string value;
                if (parseOption(w[k], "ry", &value)) {
                    if (!parseFloatWord(value, &t.ry)) return refuseText(textPath, &line, "ry is not a number");
                } else if (parseOption(w[k], "value", &value)) {
                    if (!parseWholeWord(value, 0, 1, &n)) return refuseText(textPath, &line, "value is 0 or 1");
                    t.value = int(n);
                } else if (parseOption(w[k], "box", &value)) {
                    t.box = value;
                } else if (parseOption(w[k], "region", &value)) {
                    if (!parseRegion(value, &t)) return refuseText(textPath, &line, "region is u,v,uw,vh in texels");
                } else {
                    return refuseText(textPath, &line, "unknown tile option " + w[k]);
                }
            }
            doc.tiles.push_back(t);
        } else {
            return refuseText(textPath, &line, "unknown item " + w[0]);
        }
    }
    if (!map || !block || !texture) return refuseText(textPath, "map, blocksize and texturesize are each needed once");
    const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(doc);
    // The game's reader has the last word; it says why it refuses on standard error.
    auto check = std::make_unique<scene::SceneNavimap>();
    // The check runs on the bytes in memory, before the output file is opened, so a refused map
    // leaves an existing file at outPath as it was.
    if (!check->read(bytes.data(), std::uint32_t(bytes.size())))
        return refuseText(textPath, "the navigation map reader refuses the result");
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
