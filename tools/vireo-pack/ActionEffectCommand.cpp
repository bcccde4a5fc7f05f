/*
 * Turns a text list into the bytes of an action effect table. The lines are gathered into items
 * and two header words, the writers library lays them out, and the result must pass the game's own
 * check before the output file is written. A refusal at an earlier step therefore returns before
 * writeOutputFile is reached.
 */
#include "ActionEffectCommand.h"

#include "TextSource.h"

#include <app/common/effect/ActionEffectData.h>
#include <writers/ActionEffectTableWriter.h>

#include <cstdio>
#include <vector>

namespace vireo::pack {

// The game's check answers with an empty C string for a good table, so the first character
// decides.
std::string checkActionEffectTableFile(const std::uint8_t* data, std::size_t size) {
    const char* why = effect::checkActionEffectTable(data, size);
    return *why ? std::string("the action effect table check refuses it: ") + why : std::string();
}

int actionEffectCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<acteffect::Item> items;
    // Both words stay zero when the text has no words line.
    std::uint32_t words[2] = {};
    bool wordsSeen = false;
    for (const TextLine& line : lines) {
        const std::string& kind = line.words[0];
        // A second words line fails this test and falls through to the refusal at the end of the
        // loop.
        if (kind == "words" && line.words.size() == 3 && !wordsSeen) {
            for (int i = 0; i < 2; ++i) {
                long long v = 0;
                if (!parseWholeWord(line.words[1 + i], 0, 0xFFFFFFFFll, &v, 0))
                    return refuseText(textPath, &line, "a header word is a 32-bit unsigned number");
                words[i] = static_cast<std::uint32_t>(v);
            }
            wordsSeen = true;
            continue;
        }
        if (kind == "item" && line.words.size() == 4) {
            long long leaf = 0;
            if (!parseWholeWord(line.words[3], 0, 0xFFFFFFFFll, &leaf, 0))
                return refuseText(textPath, &line, "the leaf is a 32-bit unsigned number");
            items.push_back({line.words[1], line.words[2], static_cast<std::uint32_t>(leaf)});
            continue;
        }
        return refuseText(textPath, &line, "a line is \"words <w0> <w2>\" (once) or \"item <key> <resource> <leaf>\"");
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    // No single line is at fault from here on, so a null line is passed.
    if (!acteffect::writeActionEffectTable(items, words[0], words[1], &bytes, &why)) return refuseText(textPath, 0, why);
    why = checkActionEffectTableFile(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, 0, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
