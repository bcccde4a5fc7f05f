/*
 * Builds a train path record from text and lets the game's own check read it back before it
 * reaches the output file. The lambda is the builder handed to buildFromText, and a refusal by the
 * check becomes that builder's error.
 */
#include "TrainPathCommand.h"

#include "TextSource.h"

#include <app/common/field/train/TrainPath.h>
#include <writers/TrainPathWriter.h>

#include <cstdio>
#include <vector>

namespace vireo::pack {

std::string checkTrainPathFile(const std::uint8_t* data, std::size_t size) {
    // The reason is read only when the check fails; an empty answer means accepted.
    const char* why = nullptr;
    return field::train::checkTrainPathRecord(data, size, 0, &why)
               ? std::string()
               : std::string("the train path check refuses it: ") + why;
}

int trainPathCommand(const char* textPath, const char* outPath) {
    // The whole-text reader takes a folder for an empty text; the line reader refuses it.
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    return buildFromText(textPath, outPath, [](const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
        fixtures::TrainPathDesc desc;
        if (!fixtures::parseTrainPathText(text, &desc, error)) return false;
        *out = fixtures::writeTrainPathRecord(desc);
        *error = checkTrainPathFile(out->data(), out->size());
        // An empty error is the success result here.
        return error->empty();
    });
}

}  // namespace vireo::pack
