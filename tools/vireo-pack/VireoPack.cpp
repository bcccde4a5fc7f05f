// vireo-pack: builds the base group's file list and image archive from a manifest, lists
// an archive's entries, reads one entry back through the game's own read path, and writes
// data-sheet packages, script class packs and movies.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <exception>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <app/common/io/DecompressionStream.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileList.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <plat/video/Container.h>
#include <writers/CodePageWriter.h>
#include <writers/DestPointWriter.h>

#include "CharacterCommands.h"
#include "CheckCommand.h"
#include "EffectCommands.h"
#include "FontSheetCommand.h"
#include "GuiCommand.h"
#include "ClassPackWriter.h"
#include "KvqWriter.h"
#include "MapCommands.h"
#include "NavimapCommand.h"
#include "PathCommand.h"
#include "PackWriter.h"
#include "ResourceCommands.h"
#include "SceneSectionWriter.h"
#include "ScheduleCommand.h"
#include "CutPackCommand.h"
#include "ActionEffectCommand.h"
#include "RailCameraCommand.h"
#include "TrainPathCommand.h"
#include "ProbeCommand.h"
#include "JointExpressionCommand.h"
#include "LipSyncCommand.h"
#include "SaveSlotWriter.h"
#include "SceneSaveWriter.h"
#include "TextSource.h"
#include "TotalScoreWriter.h"
#include "SkeletonCommand.h"
#include "SoundBankCommand.h"

namespace {

constexpr std::uint32_t kStreamMemorySize = 3 * 1024 * 1024;  // the game's stream region

// Returns 2 so that a caller can end with "return usage()". A command that was understood but
// failed gives 1 instead, which lets a script tell a wrong command line from bad input.
int usage() {
    std::fprintf(stderr,
                 "usage: vireo-pack build MANIFEST OUTDIR [--area LETTER] [--platform TEXT] [--pair 2|scr]\n"
                 "       vireo-pack listonly MANIFEST OUT\n"
                 "       vireo-pack package MANIFEST LIST IMAGE\n"
                 "       vireo-pack texttable DESCRIPTION OUT\n"
                 "       vireo-pack cat DATADIR FILEID|KIND:NAME[:NUMBER[:SUFFIX]] [--area LETTER] [--platform TEXT]\n"
                 "       vireo-pack list DATADIR [--area LETTER] [--platform TEXT]\n"
                 "       vireo-pack kvq DESCRIPTION OUT [--older]\n"
                 "       vireo-pack xkq OUT DESCRIPTION...\n"
                 "       vireo-pack xkq ENTRIES OUT\n"
                 "       vireo-pack classpack OUT [--rename FROM=TO]... CLASSFILE|CLASSDIR...\n"
                 "       vireo-pack resources MANIFEST OUT\n"
                 "       vireo-pack depb MANIFEST OUT\n"
                 "       vireo-pack reslist PACKAGE\n"
                 "       vireo-pack txb IMAGE OUT\n"
                 "       vireo-pack codepage cp949|cp936|cp950 OUT\n"
                 "       vireo-pack fontsheet [-l LANGUAGE] FONT SHEET CELL:ITEM [CELL:ITEM ...]\n"
                 "       vireo-pack fontext FONT SHEET CELL ITEM CHARS\n"
                 "       vireo-pack buttonsheet FONT PLAIN PUBLISHING\n"
                 "       vireo-pack keysheet FONT OUT\n"
                 "       vireo-pack check DATADIR\n"
                 "       vireo-pack skeleton TEXT OUT\n"
                 "       vireo-pack model TEXT SKELETON OUT\n"
                 "       vireo-pack material TEXT OUT [TEXTURE...]\n"
                 "       vireo-pack motion TEXT SKELETON OUT\n"
                 "       vireo-pack ik TEXT SKELETON OUT\n"
                 "       vireo-pack cloth TEXT SKELETON OUT\n"
                 "       vireo-pack footse TEXT OUT\n"
                 "       vireo-pack iklimits TEXT OUT\n"
                 "       vireo-pack acdb TEXT OUT\n"
                 "       vireo-pack soundbank TEXT AUDIODIR OUT\n"
                 "       vireo-pack stream TEXT AUDIODIR OUT\n"
                 "       vireo-pack caption TEXT OUT\n"
                 "       vireo-pack acteffect TEXT OUT\n"
                 "       vireo-pack railcam TEXT OUT\n"
                 "       vireo-pack trainpath TEXT OUT\n"
                 "       vireo-pack probes TEXT OUT\n"
                 "       vireo-pack jointexpr TEXT OUT\n"
                 "       vireo-pack lipsync TEXT OUT\n"
                 "       vireo-pack scenesection TEXT OUT\n"
                 "       vireo-pack phb TEXT OUT\n"
                 "       vireo-pack navimap TEXT OUT\n"
                 "       vireo-pack path TEXT BAP AIBN\n"
                 "       vireo-pack layout TEXT OUT\n"
                 "       vireo-pack schedule TEXT OUT\n"
                 "       vireo-pack cutpack SCHEDULE OUT\n"
                 "       vireo-pack scenesave TEXT OUT\n"
                 "       vireo-pack saveslot TEXT RESIDENTFILE OUT\n"
                 "       vireo-pack totalscore TEXT OUT\n"
                 "       vireo-pack destpoints TEXT OUT\n"
                 "       vireo-pack gui TEXT OUT\n"
                 "       vireo-pack vfxmodel TEXT OUT\n"
                 "       vireo-pack effectleaf TEXT OUT\n"
                 "       vireo-pack veff TEXT OUT\n"
                 "       vireo-pack vtex TEXT OUT\n"
                 "       vireo-pack vmdl TEXT MODEL OUT\n"
                 "       vireo-pack pkl TEXT OUT\n"
                 "       vireo-pack movie FRAMES.yuv WIDTH HEIGHT RATE DIVISOR OUT [--raw] [--pcm RATE CHANNELS FILE]...\n");
    return 2;
}

// The parts that go into the names of an archive's list and image files. build, cat and list fill
// it through readOptions and hand it to listFileName and imageFileName, so the same options must
// be given to read an archive as were given to build it.
struct Names {
    std::string area;
    std::string platform = "win32";
    std::string pair;
};

// Reads the options after the positional arguments; false on anything unknown.
bool readOptions(int argc, char** argv, int first, Names* names) {
    // Each option takes one value, so a last word without a partner is refused before its name is
    // looked at. With no words left the loop does not run and the defaults stay. An option given
    // twice keeps its last value.
    for (int i = first; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return false;
        if (option == "--area") {
            names->area = argv[++i];
        } else if (option == "--platform") {
            names->platform = argv[++i];
        } else if (option == "--pair") {
            names->pair = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Prints nothing on failure; the caller asks readFailure for the reason. Descriptions are read
// with the text limit in place of the default one.
bool readWhole(const std::string& path, std::vector<std::uint8_t>* out,
               std::uint64_t limit = vireo::pack::kDataInputLimit) {
    return vireo::pack::readFileBytes(path, out, limit);
}

int build(const std::string& manifest, const std::string& outDir, const Names& names) {
    std::vector<vireo::pack::PackEntry> entries;
    vireo::pack::PackImage pack;
    std::string error;
    // The three steps share one error string, and the first that fails stops the rest, so the
    // message printed belongs to that step. Nothing is written unless the manifest was read and
    // the pack was built.
    if (!vireo::pack::readManifest(manifest, &entries, &error) || !vireo::pack::buildPack(entries, &pack, &error) ||
        !vireo::pack::writePack(outDir, names.area, names.platform, pack, &error, names.pair)) {
        std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
        return 1;
    }
    // An empty manifest is not a failure: the files are written, a note is given and the status
    // stays 0.
    if (entries.empty())
        vireo::pack::noteEmptyOutput(manifest,
                                     outDir + "/" + vireo::pack::imageFileName(names.area, names.platform, names.pair));
    return 0;
}

// A list without its image, written to one file (the game finds such lists by id).
int listOnly(const std::string& manifest, const std::string& out) {
    std::vector<vireo::pack::PackEntry> entries;
    vireo::pack::PackImage pack;
    std::string error;
    // The pack is built just as for build, image data included in the work, and only the last step
    // differs.
    if (!vireo::pack::readManifest(manifest, &entries, &error) || !vireo::pack::buildPack(entries, &pack, &error) ||
        !vireo::pack::writeListOnly(out, pack, &error)) {
        std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
        return 1;
    }
    if (entries.empty()) vireo::pack::noteEmptyOutput(manifest, out);
    return 0;
}

// A list and its image under any names: the list is then placed in another archive by id.
int package(const std::string& manifest, const std::string& listPath, const std::string& imagePath) {
    std::vector<vireo::pack::PackEntry> entries;
    vireo::pack::PackImage pack;
    std::string error;
    if (!vireo::pack::readManifest(manifest, &entries, &error) || !vireo::pack::buildPack(entries, &pack, &error) ||
        !vireo::pack::writeNamedPack(listPath, imagePath, pack, &error)) {
        std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
        return 1;
    }
    // The note names the image, not the list, as the output that came out empty.
    if (entries.empty()) vireo::pack::noteEmptyOutput(manifest, imagePath);
    return 0;
}

// Prints one line for each entry: id, size, how it is stored, and path. The ids and chunk numbers
// come from the list's tables, but size and path are text inside compressed chunks, so a chunk has
// to be inflated before its entries can be printed.
int list(const std::string& dataDir, const Names& names) {
    std::string path = dataDir + "/" + vireo::pack::listFileName(names.area, names.platform, names.pair);
    std::vector<std::uint8_t> bytes;
    if (!readWhole(path, &bytes)) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(path.c_str()).c_str());
        return 1;
    }
    vireo::io::FileListView view;
    // The view is filled by this check, and the loop below takes its entry count and chunks from
    // it, so the check has to pass first.
    if (!vireo::io::checkFileList(bytes.data(), bytes.size(), true, &view)) {
        std::fprintf(stderr, "vireo-pack: %s is damaged\n", path.c_str());
        return 1;
    }
    vireo::io::DecompressionStream stream;
    stream.acquire();
    // One buffer serves all chunks in turn, sized for the largest chunk the format allows. The
    // path pointer taken from it below holds only until the next chunk is inflated over it.
    std::vector<char> text(vireo::io::kFileListMaxChunkSize);
    // A number that stands for no chunk yet, so that chunk 0 is inflated when the first entry asks
    // for it.
    std::uint32_t inflated = ~0u;
    for (std::uint32_t i = 0; i < view.entryCount; ++i) {
        vireo::io::FileListEntry e = vireo::io::fileListEntry(view, i);
        vireo::io::FileListChunk chunk = vireo::io::fileListChunk(view, e.chunk);
        // Neighbouring entries often share a chunk, and this inflates it once for a run of them.
        // Entries in chunks 0, 0, 1 cost two inflations; 0, 1, 0 would cost three, since only the
        // latest chunk is kept.
        if (e.chunk != inflated) {
            stream.inflateWhole(vireo::io::fileListChunkBytes(view, chunk), chunk.storedSize, text.data(), chunk.size);
            inflated = e.chunk;
        }
        vireo::io::FileImageInfo info;
        const char* entryPath;
        std::uint32_t pathLength;
        vireo::io::EntryTextForm form = vireo::io::parseImageEntryText(text.data() + e.textOffset, &info, &entryPath,
                                                                       &pathLength);
        // Equal sizes mean the data lies in the image as it is; a difference means it was
        // compressed. An entry whose text is not of the image form has no storage there to name.
        const char* storage = form != vireo::io::EntryTextForm::Image ? "none"
                              : info.size == info.storedSize         ? "stored"
                                                                     : "compressed";
        // Two digits for the high part and eight for the low part give the ten digits that
        // parseFileId takes back: high 2 and low 2 print as 0x0200000002. The path is printed by
        // its length, not up to a terminator.
        std::printf("0x%02x%08x %u %s %.*s\n", unsigned(e.idHigh), unsigned(e.idLow), unsigned(info.size), storage,
                    int(pathLength), entryPath);
    }
    return 0;
}

// A file id as a whole word: "0x" and one to ten hexadecimal digits (the 40 bits a list
// holds); the ten digits list prints after its "0x" when they begin with 0 or hold a letter
// ("0200000002", "4000f00002"); a decimal number of 1 to 4294967295 (any other word of
// digits: never read as hexadecimal without a word); or kind:NAME[:number[:suffix]] as a
// manifest composes it. A sign, a blank, an exponent or any other character refuses it, as
// does 0.
bool parseFileId(const std::string& text, std::uint64_t* id) {
    // The colon decides first, since no plain number holds one. The reason for a refused
    // composition is dropped because cat prints one message that covers all the forms.
    if (text.find(':') != std::string::npos) {
        std::string why;
        return vireo::pack::composeManifestId(text, id, &why);
    }
    static const char* const kHex = "0123456789abcdefABCDEF";
    // A bare "0x" is too short to count as prefixed. It then goes on as a decimal word and fails
    // on its "x".
    const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Ten digits without a prefix are read as hexadecimal only where decimal is ruled out or
    // unlikely. "4000f00002" holds a letter and "0200000002" starts with 0, so both are
    // hexadecimal; "4000000002" is neither and stays decimal.
    const bool listed = !prefixed && text.size() == 10 && text.find_first_not_of(kHex) == std::string::npos &&
                        (text[0] == '0' || text.find_first_not_of("0123456789") != std::string::npos);
    const bool hex = prefixed || listed;
    const std::string digits = prefixed ? text.substr(2) : text;
    // The limit of ten digits also keeps strtoull from overflowing, so errno need not be looked
    // at: ten hexadecimal digits are 40 bits, and ten decimal ones are at most 9999999999.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(hex ? kHex : "0123456789") != std::string::npos)
        return false;
    const std::uint64_t value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // Ten decimal digits can still pass 32 bits, as 4294967296 does, and are refused here.
    // Hexadecimal ids may use all 40 bits.
    if (value == 0 || (!hex && value > 0xFFFFFFFFull)) return false;
    *id = value;
    return true;
}

// Writes one entry's bytes to standard output. It registers the archive's list with a file
// controller, resolves the id against it, loads the entry by id and compares the loaded size with
// the resolved one. Messages go to standard error, so they never mix with the data.
int cat(const std::string& dataDir, const std::string& idText, const Names& names) {
    std::uint64_t id = 0;
    if (!parseFileId(idText, &id)) {
        std::fprintf(stderr,
                     "vireo-pack: \"%s\" is not a file id (0x and one to ten hexadecimal digits, as list prints "
                     "it; those ten digits alone when they begin with 0 or hold a letter; a decimal number of 1 to "
                     "4294967295; or KIND:NAME[:NUMBER[:SUFFIX]])\n",
                     idText.c_str());
        return 1;
    }
    // These start before the controller is built and before anything is loaded. The id is parsed
    // ahead of them, so a mistyped one is refused without this work.
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
    vireo::io::initDecompressionHeap();
    // aligned_alloc wants a size that is a multiple of the alignment; 3 MiB is 24576 times 128. A
    // change to the region's size has to keep that.
    auto* streamMemory = static_cast<unsigned char*>(std::aligned_alloc(128, kStreamMemorySize));
    // Failure is the starting value, so the error branches below only print. Success is set in two
    // places: for an empty entry, and after the data has been written and flushed.
    int status = 1;
    {
        // The region is split into 1 MiB and the remaining 2 MiB. The controller lives in this
        // inner block so that it is destroyed before the memory it was given is freed below.
        const std::uint32_t third = kStreamMemorySize / 3;
        vireo::io::FileController controller(streamMemory, third, streamMemory + third, 2 * third);
        // The folder is set before the first load, because the list is then asked for by its bare
        // name.
        controller.setDataFolders(dataDir.c_str(), 0);
        std::string listName = vireo::pack::listFileName(names.area, names.platform, names.pair);
        std::string imageName = vireo::pack::imageFileName(names.area, names.platform, names.pair);
        std::int32_t listSize = 0;
        // The list is an ordinary file beside the image, so the file system method is named
        // outright. The default method moves to the image only after this load and before the
        // entry is fetched.
        void* listBytes = vireo::io::FileController::loadByName(listName.c_str(), &listSize, nullptr, 0,
                                                                vireo::io::kMethodFileSystem);
        controller.setDefaultMethodIndex(vireo::io::kMethodImage);
        // A list that could not be loaded takes the refused value just to give the variable one.
        // The branches below test listBytes first, so a missing list and a damaged list still get
        // different messages.
        std::int32_t added = listBytes ? controller.addFileList(8, listBytes, std::uint32_t(listSize),
                                                                imageName.c_str(), 0, 0, 0)
                                       : vireo::io::kAddListRefused;
        // Filled by resolveId. The path is used only to name the entry in the message about
        // damage.
        char path[256];
        vireo::io::FileImageInfo info;
        if (!listBytes) {
            std::fprintf(stderr, "vireo-pack: cannot read %s/%s\n", dataDir.c_str(), listName.c_str());
        } else if (added == vireo::io::kAddListRefused) {
            std::fprintf(stderr, "vireo-pack: %s/%s is damaged\n", dataDir.c_str(), listName.c_str());
        } else if (added == vireo::io::kAddListImageNotOpened) {
            std::fprintf(stderr, "vireo-pack: cannot open %s/%s\n", dataDir.c_str(), imageName.c_str());
        } else if (controller.resolveId(std::uint32_t(id), std::uint32_t(id >> 32), path, sizeof path, &info) !=
                       vireo::io::kResolveFound ||
                   info.slot < 0) {
            // Reached both when the id is unknown and when it resolves to something without an
            // image slot. The id is cut into its low 32 bits and the bits above them: 0x0200000002
            // becomes 2 and 2.
            std::fprintf(stderr, "vireo-pack: file id 0x%02x%08x is not in the archive\n", unsigned(id >> 32),
                         unsigned(id));
        } else if (info.size == 0) {
            status = 0;  // an empty entry: nothing to write
        } else {
            std::int32_t size = 0;
            void* data = vireo::io::FileController::loadById(id, &size, nullptr, 0, -1);
            // The size from the list is the measure: a load that returns nothing, or another
            // number of bytes, counts as damage and none of it is written.
            if (!data || size != std::int32_t(info.size)) {
                std::fprintf(stderr, "vireo-pack: entry 0x%02x%08x (%s) is damaged\n", unsigned(id >> 32),
                             unsigned(id), path);
            } else if (std::fwrite(data, 1, std::size_t(size), stdout) != std::size_t(size) || std::fflush(stdout)) {
                // The flush is part of the test because fwrite may only fill a buffer. A full disk
                // or a closed pipe can show up as late as the flush, and would otherwise end with
                // status 0.
                std::fprintf(stderr, "vireo-pack: cannot write the entry\n");
            } else {
                status = 0;
            }
            // Released on the failing branches too, since a load of the wrong size still returned
            // memory.
            if (data) vireo::io::FileMemoryAllocatorDefault::instance()->release(data);
        }
        if (listBytes) {
            // The list is taken out of the controller before its bytes are released, so the
            // controller is not left holding a pointer to freed memory.
            controller.removeFileList(listBytes);
            vireo::io::FileMemoryAllocatorDefault::instance()->release(listBytes);
        }
    }
    std::free(streamMemory);
    return status;
}

// Leaves the message to the caller, unlike writeWhole. The bytes are copied by length, so a zero
// byte in the file does not cut the text short.
bool readText(const std::string& path, std::string* out) {
    std::vector<std::uint8_t> bytes;
    if (!readWhole(path, &bytes, vireo::pack::kTextInputLimit)) return false;
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// Prints why it failed ("cannot write PATH", or that PATH is an input) in one line.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Callers only turn false into status 1; a second message from them would repeat this one.
    std::string error;
    if (vireo::pack::writeFilesWhole({{path, &bytes}}, &error)) return true;
    std::fprintf(stderr, "vireo-pack: %s\n", error.c_str());
    return false;
}

// Prints its own failure, so kvq and xkq just return 1. The name comes from the sheet's text, not
// from its path: xkq uses it as the entry's name, and kvq has no use for it.
bool sheetFromFile(const std::string& path, bool older, std::string* name, std::vector<std::uint8_t>* out) {
    std::string text, error;
    if (!readText(path, &text)) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(path.c_str()).c_str());
        return false;
    }
    if (!vireo::pack::buildKvqFromText(text, older, out, &error, name)) {
        std::fprintf(stderr, "vireo-pack: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// One kvq sheet; --older writes a schema version other than the registry's.
// A plain GUI text table from "$id text" lines ('#' comments and blank lines skipped): the
// entry count, (id offset, text offset) pairs, then the terminated ids and texts and a
// closing empty string, little-endian.
int textTable(const std::string& descriptionPath, const std::string& outPath) {
    std::vector<std::uint8_t> bytes;
    if (!readWhole(descriptionPath, &bytes, vireo::pack::kTextInputLimit)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(descriptionPath.c_str()).c_str()), 1;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::pair<std::string, std::string>> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A skipped line is still counted, because the number advances in the loop header, so
        // messages match what an editor shows.
        if (line.empty() || line[0] == '#') continue;
        // The first space ends the id and later ones belong to the text. A space at position 1
        // means "$" with no id after it and is refused. "$id " with nothing behind the space is
        // accepted as an empty text. The "$" stays part of the stored id.
        const std::size_t space = line.find(' ');
        if (line[0] != '$' || space == std::string::npos || space < 2)
            return std::fprintf(stderr, "vireo-pack: %s line %d: expected \"$id text\"\n", descriptionPath.c_str(), number), 1;
        entries.emplace_back(line.substr(0, space), line.substr(space + 1));
    }
    if (entries.empty()) return std::fprintf(stderr, "vireo-pack: %s holds no text\n", descriptionPath.c_str()), 1;
    // The count and the offset pairs are reserved first and filled in as the strings are appended,
    // since an offset is known only when its string is placed. For the single line "$a hi" the
    // table takes 12 bytes, the id starts at 12, the text at 15 and the closing zero lies at 18,
    // for 19 bytes in all.
    std::vector<std::uint8_t> out(4 + 8 * entries.size());
    // Writes by position into the vector itself and not through a kept pointer, which the growing
    // of the vector below would leave dangling.
    auto put = [&out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(0, std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The vector's present size is the offset from the start of the output at which the next
        // string begins, so the offset has to be stored before the string is appended.
        put(4 + 8 * i, std::uint32_t(out.size()));
        out.insert(out.end(), entries[i].first.begin(), entries[i].first.end());
        out.push_back(0);
        put(8 + 8 * i, std::uint32_t(out.size()));
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
        out.push_back(0);
    }
    out.push_back(0);
    if (!writeWhole(outPath, out)) return 1;
    return 0;
}

int kvq(int argc, char** argv) {
    // The option is known only as the last word, after both paths. Five words ending in anything
    // else fall to the usage text.
    bool older = argc == 5 && std::string(argv[4]) == "--older";
    if (argc != 4 && !older) return usage();
    std::string name;
    std::vector<std::uint8_t> bytes;
    if (!sheetFromFile(argv[2], older, &name, &bytes)) return 1;
    if (!writeWhole(argv[3], bytes)) return 1;
    return 0;
}

// True for a readable text whose first entry line has three words or more ("<name>
// <letters|-> file|hex|same ..."): the description form of xkq, whose output comes last. In
// the sheet form the first argument is the output: missing, or a written package.
bool isXkqDescription(const char* path) {
    // When the look fails, its reason decides. The plain "cannot read" answer is what an output
    // that does not exist yet gives, so the sheet form is taken. The comparison is on the whole
    // message, so new wording in readFailure would change which form is chosen here.
    std::vector<std::uint8_t> bytes;
    // A look only: in the sheet form this file is the output. A file past the limit of a
    // text is taken for a description, whose read then names the limit.
    if (!vireo::pack::peekFileBytes(path, &bytes, vireo::pack::kTextInputLimit))
        return vireo::pack::readFailure(path) != "cannot read " + std::string(path);
    // These three bytes open a written package, which can only be the output of the sheet form.
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "XKQ", 3) == 0) return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, letters, how;
        if (!(words >> name) || name[0] == '#') continue;
        // Only the first line that is neither blank nor a comment is judged. The stream stays good
        // only if two more words follow the name: "menu - file" answers true, "menu file" answers
        // false.
        return static_cast<bool>(words >> letters >> how);
    }
    return false;
}

// Any package from an entry description (names, type letters, data).
int xkqFromDescription(const char* descriptionPath, const char* outPath) {
    std::vector<std::uint8_t> text;
    if (!readWhole(descriptionPath, &text, vireo::pack::kTextInputLimit))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(descriptionPath).c_str()), 1;
    // Passed to the parser along with the text, so that the entry lines are read against the
    // description's folder and not the one the tool runs in. "data/res.txt" gives "data", and a
    // bare "res.txt" keeps ".".
    std::string folder = ".";
    const std::string path = descriptionPath;
    if (std::size_t slash = path.find_last_of('/'); slash != std::string::npos) folder = path.substr(0, slash);
    std::vector<vireo::pack::XkqEntrySpec> entries;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Parsing and building both finish in memory before anything is written, so a refused
    // description leaves an existing package as it was.
    if (!vireo::pack::parseXkqDescription(std::string(text.begin(), text.end()), folder, &entries, &error) ||
        !vireo::pack::buildTypedXkq(entries, &bytes, &error))
        return std::fprintf(stderr, "vireo-pack: %s: %s\n", descriptionPath, error.c_str()), 1;
    if (!writeWhole(outPath, bytes)) return 1;
    if (entries.empty()) vireo::pack::noteEmptyOutput(descriptionPath, outPath);
    return 0;
}

// A code-page table item of the "font" pack, from glibc's iconv.
int codepage(const char* name, const char* outPath) {
    const std::string page = name;
    // The number is how buildCodePageTable knows the page; -1 marks a name outside the three and
    // is refused before it gets there.
    const int index = page == "cp949" ? 0 : page == "cp936" ? 1 : page == "cp950" ? 2 : -1;
    if (index < 0) return std::fprintf(stderr, "vireo-pack: no code page %s\n", name), 1;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!vireo::writers::buildCodePageTable(index, &bytes, &error))
        return std::fprintf(stderr, "vireo-pack: %s: %s\n", name, error.c_str()), 1;
    if (!writeWhole(outPath, bytes)) return 1;
    return 0;
}

// A package of sheets, each entry named after its sheet (the resident package); or, with a
// description file and an output, any package from its entry lines.
int xkq(int argc, char** argv) {
    // A folder first is neither a description to read nor a package to write.
    if (plat::fs::isFolder(argv[2]))
        return std::fprintf(stderr, "vireo-pack: %s is a folder, not a description or a package\n", argv[2]), 1;
    // Four words fit both forms, a description with its output or an output with one sheet, so the
    // content of the first file has to decide. With more words it can only be the sheet form.
    if (argc == 4 && isXkqDescription(argv[2])) return xkqFromDescription(argv[2], argv[3]);
    // With the output alone the package is empty: an existing file there that is no package
    // (a description typed without its output, say) is an input by slip, never replaced.
    if (argc == 3 && plat::fs::isFile(argv[2])) {
        // Fewer than three bytes cannot hold the package's opening letters, so an empty or tiny
        // file is refused as well. The length is tested before memcmp reads the three bytes.
        std::vector<std::uint8_t> head;
        if (!vireo::pack::peekFileBytes(argv[2], &head) || head.size() < 3 || std::memcmp(head.data(), "XKQ", 3) != 0)
            return std::fprintf(stderr,
                                "vireo-pack: xkq: %s is a file and no package; the one-argument form would replace it "
                                "with an empty package (xkq OUT SHEET... or xkq DESCRIPTION OUT)\n",
                                argv[2]),
                   1;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    // Each sheet is built before the output is touched, and the first failure ends the command.
    // The entries keep the order of the command line.
    for (int i = 3; i < argc; ++i) {
        std::string name;
        std::vector<std::uint8_t> bytes;
        if (!sheetFromFile(argv[i], false, &name, &bytes)) return 1;
        entries.emplace_back(name, std::move(bytes));
    }
    // Noted now because the entries are moved away in the next statement, after which their vector
    // says nothing reliable about how many there were.
    const bool empty = entries.empty();
    if (!writeWhole(argv[2], vireo::pack::buildXkq(std::move(entries)))) return 1;
    if (empty) vireo::pack::noteEmptyOutput("the command line", argv[2]);
    return 0;
}

// The callback listFolder runs for an entry, with the context carrying the vector of names. The
// length must exceed 6, so a file called just ".class" is passed over, and so is a folder with
// that ending. The result is true whether the name was taken or not.
bool collectClassName(const plat::fs::FolderEntry& entry, void* context) {
    std::string name = entry.name;
    if (!entry.isFolder && name.size() > 6 && name.compare(name.size() - 6, 6, ".class") == 0)
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    return true;
}

// A script class pack of class files; a folder stands for its ".class" files in name order.
// "--rename FROM=TO" (before the inputs, repeatable) gives a class a name javac cannot.
int classpack(int argc, char** argv) {
    if (argc < 4) return usage();
    std::vector<vireo::pack::ClassFileBytes> classes;
    std::vector<std::pair<std::string, std::string>> renames;
    int first = 3;
    // Needs a word after the option, so a lone "--rename" at the end is left to be treated as an
    // input. The first word that is no rename ends the options, and everything after it is an
    // input.
    while (first + 1 < argc && std::string(argv[first]) == "--rename") {
        const std::string rule = argv[first + 1];
        // The first "=" splits the rule: "A=B=C" renames A to "B=C". Either side being empty is
        // refused.
        const std::size_t eq = rule.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == rule.size())
            return std::fprintf(stderr, "vireo-pack: classpack: --rename takes FROM=TO, not \"%s\"\n", rule.c_str()), 1;
        renames.emplace_back(rule.substr(0, eq), rule.substr(eq + 1));
        first += 2;
    }
    // Renames alone leave nothing to pack.
    if (first >= argc) return usage();
    for (int i = first; i < argc; ++i) {
        std::vector<std::string> paths;
        std::vector<std::string> names;
        // A negative answer means the word could not be listed as a folder, so it is tried as a
        // file; if it does not exist either, the read below reports it. A folder without class
        // files adds nothing and is no error.
        if (plat::fs::listFolder(argv[i], collectClassName, &names) >= 0) {
            // A folder is listed in whatever order the file system gives. Sorting makes the same
            // inputs yield the classes in the same order on any machine. Inputs themselves are not
            // sorted against each other.
            std::sort(names.begin(), names.end());
            for (const std::string& n : names) paths.push_back(std::string(argv[i]) + "/" + n);
        } else {
            paths.push_back(argv[i]);
        }
        for (const std::string& path : paths) {
            vireo::pack::ClassFileBytes c;
            c.source = path;
            if (!readWhole(path, &c.bytes)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(path.c_str()).c_str()), 1;
            // Each rule is applied to each class, in the order given, so a later rule works on
            // what an earlier one left: with A=B and then B=C, a class A passes through B to C.
            for (const auto& [from, to] : renames) {
                std::string error;
                if (!vireo::pack::renameClass(&c, from, to, &error))
                    return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
            }
            // The class is moved only after its renames, since they work on it in place.
            classes.push_back(std::move(c));
        }
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!vireo::pack::buildClassPack(std::move(classes), &bytes, &error))
        return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    if (!writeWhole(argv[2], bytes)) return 1;
    return 0;
}

// Decimal only, unlike the tool's readers that take a base from the prefix: "0x10" stops at the
// "x" and is refused, and "010" is 10. The test of end against text catches an empty word, and the
// last one matters where unsigned long is wider than 32 bits.
bool parseNumber(const char* text, std::uint32_t* out) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno || !end || *end || end == text || value > 0xffffffffUL) return false;
    *out = std::uint32_t(value);
    return true;
}

// Frames are planar 4:2:0 (luma, then chroma red, then chroma blue, each of ceil(w/2) x
// ceil(h/2)), one after another. Each PCM file is 16-bit little-endian, split evenly over
// the frames in whole sample frames (the last frame takes the rest).
int movie(int argc, char** argv) {
    if (argc < 8) return usage();
    std::uint32_t width, height, rate, divisor;
    // Runs in step with the table of targets below and the words from argv[3] on, so a refused
    // number is named by its usage word. The order of all three has to agree.
    static const char* const kNames[4] = {"WIDTH", "HEIGHT", "RATE", "DIVISOR"};
    std::uint32_t* const values[4] = {&width, &height, &rate, &divisor};
    for (int k = 0; k < 4; ++k)
        if (!parseNumber(argv[3 + k], values[k]))
            return std::fprintf(stderr, "vireo-pack: movie: %s \"%s\" is not a whole number of 0 to 4294967295\n",
                                kNames[k], argv[3 + k]),
                   1;
    std::string out = argv[7];
    bool compress = true;
    std::uint32_t trackCount = 0;
    // The settings and the samples of a track share an index, and trackCount says how many slots
    // are filled. Both arrays have a fixed size, which the --pcm branch respects by testing the
    // count before it takes a slot.
    plat::video::TrackInfo tracks[plat::video::kMaxTracks];
    std::vector<std::uint8_t> pcm[plat::video::kMaxTracks];
    for (int i = 8; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--raw") {
            compress = false;
        } else if (option == "--pcm" && i + 3 < argc && trackCount < plat::video::kMaxTracks) {
            // Taken only when all three values are present and a slot is free. The two branches
            // after this one exist to tell those failures apart: too many tracks, or too few
            // words.
            std::uint32_t sampleRate, channels;
            for (int k = 1; k <= 2; ++k)
                if (!parseNumber(argv[i + k], k == 1 ? &sampleRate : &channels))
                    return std::fprintf(stderr, "vireo-pack: movie: --pcm %s \"%s\" is not a whole number\n",
                                        k == 1 ? "RATE" : "CHANNELS", argv[i + k]),
                           1;
            // The container holds 1 to 192,000 samples a second, mono or stereo.
            if (sampleRate == 0 || sampleRate > plat::video::kMaxSampleRate) {
                std::fprintf(stderr, "vireo-pack: --pcm %s: sample rate %u is not 1 to %u\n", argv[i + 3],
                             unsigned(sampleRate), unsigned(plat::video::kMaxSampleRate));
                return 1;
            }
            if (channels != 1 && channels != 2) {
                std::fprintf(stderr, "vireo-pack: --pcm %s: %u channels; the container holds 1 or 2\n", argv[i + 3],
                             unsigned(channels));
                return 1;
            }
            // The slot counts only after its file has been read. The 16 is the sample width in
            // bits, which the two bytes for each sample in the split below rely on.
            tracks[trackCount] = plat::video::TrackInfo{sampleRate, std::uint16_t(channels), 16};
            if (!readWhole(argv[i + 3], &pcm[trackCount])) {
                std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(argv[i + 3]).c_str());
                return 1;
            }
            ++trackCount;
            // Passes over RATE, CHANNELS and FILE; the loop's own step passes over the option.
            i += 3;
        } else if (option == "--pcm" && i + 3 < argc) {
            return std::fprintf(stderr, "vireo-pack: movie: --pcm %s: the container holds at most %u tracks\n",
                                argv[i + 3], unsigned(plat::video::kMaxTracks)),
                   1;
        } else if (option == "--pcm") {
            return std::fprintf(stderr, "vireo-pack: movie: --pcm needs RATE CHANNELS FILE\n"), 1;
        } else {
            return std::fprintf(stderr, "vireo-pack: movie: \"%s\" is neither --raw nor --pcm RATE CHANNELS FILE\n",
                                argv[i]),
                   1;
        }
    }
    // Read after all options have been accepted, so a mistyped option is reported without loading
    // what may be a very large file.
    std::vector<std::uint8_t> frames;
    if (!readWhole(argv[2], &frames)) {
        std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(argv[2]).c_str());
        return 1;
    }
    // Comes before the size arithmetic: with both sides above 0 the frame size is never 0, which
    // the remainder test below divides by, and the upper limit keeps the rounding up of the sides
    // from wrapping.
    if (width == 0 || height == 0 || width > plat::video::kMaxDimension || height > plat::video::kMaxDimension) {
        std::fprintf(stderr, "vireo-pack: bad frame size %ux%u\n", unsigned(width), unsigned(height));
        return 1;
    }
    if (rate == 0 || divisor == 0) {
        std::fprintf(stderr, "vireo-pack: frame rate %u/%u: both must be above 0\n", unsigned(rate), unsigned(divisor));
        return 1;
    }
    // Odd sides round up for the two chroma planes. A frame of 5x3 has 15 luma bytes and two
    // planes of 3x2, so 27 bytes, and a file of 54 bytes holds two frames.
    std::size_t lumaSize = std::size_t(width) * height;
    std::size_t chromaSize = std::size_t((width + 1) / 2) * ((height + 1) / 2);
    std::size_t frameSize = lumaSize + 2 * chromaSize;
    // An empty file would pass the remainder test, so it is refused by name. From here the frame
    // count is at least 1 and can be divided by.
    if (frames.empty() || frames.size() % frameSize != 0) {
        std::fprintf(stderr, "vireo-pack: %s is not a whole number of %ux%u frames\n", argv[2], unsigned(width),
                     unsigned(height));
        return 1;
    }
    std::size_t count = frames.size() / frameSize;
    plat::video::MovieWriter writer(width, height, rate, divisor, trackCount, tracks, compress);
    for (std::size_t n = 0; n < count; ++n) {
        std::vector<std::uint8_t> blocks[plat::video::kMaxTracks];
        for (std::uint32_t t = 0; t < trackCount; ++t) {
            // One sample for each channel, two bytes each: 2 for mono and 4 for stereo, as other
            // channel counts were refused while the options were read.
            std::size_t sampleFrame = 2u * tracks[t].channels;
            if (sampleFrame == 0) return usage();
            // Dividing by the sample frame first keeps a cut from falling inside a sample. For 42
            // stereo bytes and 3 frames: 10 sample frames, 3 for each picture, so blocks of 12, 12
            // and 16 bytes, and the 2 stray bytes at the end are dropped. With fewer sample frames
            // than pictures, this is 0 and the last picture takes them all.
            std::size_t per = pcm[t].size() / sampleFrame / count * sampleFrame;
            std::size_t from = n * per, to = n + 1 == count ? pcm[t].size() / sampleFrame * sampleFrame : from + per;
            blocks[t].assign(pcm[t].begin() + std::ptrdiff_t(from), pcm[t].begin() + std::ptrdiff_t(to));
        }
        // The three planes lie one behind the other, so each pointer is the one before it plus
        // that plane's size.
        const std::uint8_t* f = frames.data() + n * frameSize;
        if (!writer.addFrame(f, f + lumaSize, f + lumaSize + chromaSize, blocks)) {
            std::fprintf(stderr, "vireo-pack: frame %zu cannot be written (bad track settings?)\n", n);
            return 1;
        }
    }
    // The whole movie is held in memory until here. An empty result is how the writer reports
    // failure, and since no file has been opened yet, a failed movie leaves the old output in
    // place.
    std::vector<std::uint8_t> bytes = writer.finish();
    if (bytes.empty()) {
        std::fprintf(stderr, "vireo-pack: the movie cannot be written (rate, size or tracks)\n");
        return 1;
    }
    std::string error;
    if (!vireo::pack::writeFilesWhole({{out, &bytes}}, &error))
        return std::fprintf(stderr, "vireo-pack: %s\n", error.c_str()), 1;
    return 0;
}

}  // namespace

// A whole save slot: the text's "file" paths are read from the text's own folder; the resident
// file is the data sheet package whose bytes end the save digest.
int saveSlot(const char* textPath, const char* residentPath, const char* outPath) {
    // Both inputs are read before the working folder changes, because their paths, when relative,
    // count from the folder the tool was started in.
    std::string text;
    if (!vireo::pack::readTextFile(textPath, &text))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<std::uint8_t> resident;
    if (!vireo::pack::readFileBytes(residentPath, &resident))
        return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(residentPath).c_str()), 1;
    const std::filesystem::path before = std::filesystem::current_path();
    std::error_code moved;
    // The path is made absolute first: a bare "slot.txt" has an empty parent, while its absolute
    // form has the current folder. The form with an error code is used, so a failed change does
    // not throw.
    std::filesystem::current_path(std::filesystem::absolute(textPath).parent_path(), moved);
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The result is kept and not acted on at once, so that the starting folder is restored on both
    // outcomes. The output path below may be relative and needs that folder back.
    const bool built = vireo::pack::buildSaveSlot(text, resident, &bytes, &error);
    std::filesystem::current_path(before, moved);
    if (!built) return vireo::pack::refuseText(textPath, error);
    return vireo::pack::writeOutputFile(outPath, bytes);
}

namespace {

// Picks the command by name and number of words. A known name with the wrong count matches no line
// and ends at the usage text, so the commands called with a fixed count can take their words from
// argv without testing it.
int run(int argc, char** argv) {
    // Guarantees the command's name and one word after it, which list and the commands that
    // receive the whole argv rely on.
    if (argc < 3) return usage();
    std::string command = argv[1];
    Names names;
    // The options are read inside the condition, so an unknown one makes it false. No later line
    // matches the same name, and the usage text follows.
    if (command == "build" && argc >= 4 && readOptions(argc, argv, 4, &names)) return build(argv[2], argv[3], names);
    if (command == "cat" && argc >= 4 && readOptions(argc, argv, 4, &names)) return cat(argv[2], argv[3], names);
    if (command == "listonly" && argc == 4) return listOnly(argv[2], argv[3]);
    if (command == "package" && argc == 5) return package(argv[2], argv[3], argv[4]);
    if (command == "texttable" && argc == 4) return textTable(argv[2], argv[3]);
    // kvq, xkq, classpack and movie have optional or repeated words and do their own counting, so
    // they get everything.
    if (command == "kvq") return kvq(argc, argv);
    if (command == "xkq") return xkq(argc, argv);
    if (command == "classpack") return classpack(argc, argv);
    if (command == "movie") return movie(argc, argv);
    if (command == "resources" && argc == 4) return vireo::pack::resourcesCommand(argv[2], argv[3]);
    if (command == "depb" && argc == 4) return vireo::pack::depbCommand(argv[2], argv[3]);
    if (command == "txb" && argc == 4) return vireo::pack::txbCommand(argv[2], argv[3]);
    if (command == "codepage" && argc == 4) return codepage(argv[2], argv[3]);
    // Has to stand before the plain form, which would match as well and take "-l" for the font.
    // Seven words is the least: the option, its value, font, sheet and one CELL:ITEM.
    if (command == "fontsheet" && argc >= 7 && std::string(argv[2]) == "-l") {
        const std::string text = argv[3];
        // Two digits at most and nothing else, so stoi below can neither throw nor overflow. A
        // sign or a blank is refused here too.
        const bool digits = !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return std::fprintf(stderr, "vireo-pack: language %s is not one of 0 to 10\n", argv[3]), 1;
        return vireo::pack::fontSheetCommand(argv[4], argv[5], std::vector<std::string>(argv + 6, argv + argc),
                                             std::stoi(text));
    }
    if (command == "fontsheet" && argc >= 5)
        return vireo::pack::fontSheetCommand(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "buttonsheet" && argc == 5) return vireo::pack::buttonSheetCommand(argv[2], argv[3], argv[4]);
    if (command == "keysheet" && argc == 4) return vireo::pack::keySheetCommand(argv[2], argv[3]);
    if (command == "fontext" && argc == 7)
        return vireo::pack::fontExtensionCommand(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (command == "check" && argc == 3) return vireo::pack::checkCommand(argv[2]);
    if (command == "gui" && argc == 4) return vireo::pack::guiCommand(argv[2], argv[3]);
    if (command == "skeleton" && argc == 4) return vireo::pack::skeletonCommand(argv[2], argv[3]);
    if (command == "model" && argc == 5) return vireo::pack::modelCommand(argv[2], argv[3], argv[4]);
    // With four words the texture list is simply empty.
    if (command == "material" && argc >= 4)
        return vireo::pack::materialCommand(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "ik" && argc == 5) return vireo::pack::ikCommand(argv[2], argv[3], argv[4]);
    if (command == "footse" && argc == 4) return vireo::pack::footSeCommand(argv[2], argv[3]);
    if (command == "iklimits" && argc == 4) return vireo::pack::ikLimitsCommand(argv[2], argv[3]);
    if (command == "acdb" && argc == 4) return vireo::pack::acdbCommand(argv[2], argv[3]);
    if (command == "cloth" && argc == 5) return vireo::pack::clothCommand(argv[2], argv[3], argv[4]);
    if (command == "motion" && argc == 5) return vireo::pack::motionCommand(argv[2], argv[3], argv[4]);
    if (command == "soundbank" && argc == 5) return vireo::pack::soundBankCommand(argv[2], argv[3], argv[4]);
    if (command == "stream" && argc == 5) return vireo::pack::streamCommand(argv[2], argv[3], argv[4]);
    if (command == "caption" && argc == 4) return vireo::pack::captionCommand(argv[2], argv[3]);
    if (command == "acteffect" && argc == 4) return vireo::pack::actionEffectCommand(argv[2], argv[3]);
    if (command == "railcam" && argc == 4) return vireo::pack::railCameraCommand(argv[2], argv[3]);
    if (command == "trainpath" && argc == 4) return vireo::pack::trainPathCommand(argv[2], argv[3]);
    if (command == "probes" && argc == 4) return vireo::pack::probesCommand(argv[2], argv[3]);
    if (command == "jointexpr" && argc == 4) return vireo::pack::jointExpressionCommand(argv[2], argv[3]);
    if (command == "lipsync" && argc == 4) return vireo::pack::lipSyncCommand(argv[2], argv[3]);
    // Commands that turn one text into one output pass their builder straight to buildFromText. A
    // builder takes the text, the output bytes and an error string and returns false when it
    // refuses, so a new format of this kind needs only that function and a line here.
    if (command == "scenesection" && argc == 4) return vireo::pack::buildFromText(argv[2], argv[3], vireo::pack::buildSceneSection);
    if (command == "phb" && argc == 4) return vireo::pack::phbCommand(argv[2], argv[3]);
    if (command == "navimap" && argc == 4) return vireo::pack::navimapCommand(argv[2], argv[3]);
    if (command == "path" && argc == 5) return vireo::pack::pathCommand(argv[2], argv[3], argv[4]);
    if (command == "layout" && argc == 4) return vireo::pack::layoutCommand(argv[2], argv[3]);
    if (command == "schedule" && argc == 4) return vireo::pack::scheduleCommand(argv[2], argv[3]);
    if (command == "cutpack" && argc == 4) return vireo::pack::cutPackCommand(argv[2], argv[3]);
    if (command == "saveslot" && argc == 5) return saveSlot(argv[2], argv[3], argv[4]);
    if (command == "scenesave" && argc == 4) return vireo::pack::buildFromText(argv[2], argv[3], vireo::pack::buildSceneSaveSection);
    if (command == "totalscore" && argc == 4) return vireo::pack::buildFromText(argv[2], argv[3], vireo::pack::buildTotalScoreSection);
    if (command == "destpoints" && argc == 4) return vireo::pack::buildFromText(argv[2], argv[3], vireo::writers::buildDestPointBlock);
    if (command == "vfxmodel" && argc == 4) return vireo::pack::vfxModelCommand(argv[2], argv[3]);
    if (command == "effectleaf" && argc == 4) return vireo::pack::effectLeafCommand(argv[2], argv[3]);
    if (command == "veff" && argc == 4) return vireo::pack::veffCommand(argv[2], argv[3]);
    if (command == "vtex" && argc == 4) return vireo::pack::vtexCommand(argv[2], argv[3]);
    if (command == "vmdl" && argc == 5) return vireo::pack::vmdlCommand(argv[2], argv[3], argv[4]);
    if (command == "pkl" && argc == 4) return vireo::pack::pklCommand(argv[2], argv[3]);
    if (command == "reslist" && argc == 3) return vireo::pack::reslistCommand(argv[2]);
    // The options start right after the folder, one word earlier than for build and cat. No count
    // is tested, since the folder is known to be there.
    if (command == "list" && readOptions(argc, argv, 3, &names)) return list(argv[2], names);
    return usage();
}

}  // namespace

// Whatever a command throws (memory that runs out on a huge input, a library's failure) ends
// it here in one line and status 1; its outputs are written through part files, so none is
// left half-written.
int main(int argc, char** argv) {
    // Taken outside the try block so that the handlers can name the command. Without one the name
    // is empty.
    const char* command = argc > 1 ? argv[1] : "";
    try {
        // Passes on the command's own status: 0 for success, 1 for a failure it has already
        // reported, 2 for wrong usage.
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first or the general one
        // would take it.
        std::fprintf(stderr, "vireo-pack: %s: out of memory\n", command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireo-pack: %s: %s\n", command, e.what());
    } catch (...) {
        std::fprintf(stderr, "vireo-pack: %s: failed\n", command);
    }
    // Reached only from the handlers, as the try block returns by itself.
    return 1;
}
