/*
 * Answers questions about sounds from their names alone: kind, dictionary entry, file id and, for
 * a damaged file, the line shown to the player. Prisma names are translated for the stream id and
 * the dictionary test, but not for the plain file id or the flag.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundName.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/io/FileController.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::sound {
namespace {

constexpr std::int32_t kSoundFileKind = 9;
constexpr std::uint32_t kSoundFileArgument = 112;
constexpr std::uint32_t kChildAlignment = 128;

FixedName resourceNameOf(const FixedName& name) {
    return isPrismaName(name) ? PrismaResourceTranslator::getInstance()->translate(name) : name;
}

}  // namespace

bool isMusicName(const FixedName& name) {
    char text[FixedName::kSize];
    terminatedName(name, text);
    // Only the first "_fanfa" counts: "a_fanfa" passes, while "a_fanfa_fanfa" does not, because
    // text follows the first match.
    const char* fanfa = std::strstr(text, "_fanfa");
    if (fanfa && std::strcmp(fanfa, "_fanfa") == 0) return true;
    // Cutting the copy to six characters turns the comparison into a prefix test. It destroys the
    // rest of the text, so the "_fanfa" test has to come first.
    text[6] = 0;
    return std::strcmp(text, "music_") == 0;
}

bool isDictionaryFlagSet(const FixedName& name) {
    if (isPrismaName(name)) return false;
    std::uint32_t value = 0;
    if (FileIdProbe::findSound(name, &value)) return (value >> 31) != 0;
    if (!name.isEmpty())
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: sound_fileid_dic.kvq のバージョンが違うか、音素材 [%.16s] が見つからない",
                           name.chars);
    return false;
}

std::uint64_t getSoundFileId(const FixedName& name) {
    return FileIdProbe::makeFileId(kSoundFileKind, name, kSoundFileArgument, nullptr);
}

void reportDamagedSoundFile(const FixedName& file, const FixedName* entry, const char* why) {
    const std::uint64_t id = getSoundFileId(file);
    char path[256];
    io::FileController* files = io::FileController::instance();
    // The id travels as its low and high 32 bits. When no stored path can be found, the message
    // falls back to the quoted name.
    if (id == kNoFileId || !files ||
        files->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), path, sizeof path, nullptr) != io::kResolveFound)
        std::snprintf(path, sizeof path, "of \"%.16s\"", file.chars);
    // The wording follows the entry when there is one, so a music entry in a file that is not
    // music is still reported as music.
    const FixedName& heard = entry ? *entry : file;
    char bank[48] = "";
    if (entry) std::snprintf(bank, sizeof bank, " (its bank %.16s)", entry->chars);
    reportDataProblem("[Sound] the sound file %s is damaged%s, %s: %s \"%.16s\" %s", path, bank, why,
                      isMusicName(heard) ? "the music" : "the sounds of", heard.chars,
                      isMusicName(heard) ? "is not played" : "are not played");
}

std::uint64_t getStreamFileId(const FixedName& name) { return getSoundFileId(resourceNameOf(name)); }

bool isInSoundDictionary(const FixedName& name) {
    std::uint32_t value = 0;
    return FileIdProbe::findSound(resourceNameOf(name), &value);
}

Varn::Kiva::Engine::Memory::Alternative::IHandle* createChildBlock(
    Varn::Kiva::Engine::Memory::Alternative::IHandle* block, std::uint32_t offset, std::uint32_t size) {
    // The child carries the parent's label, so its memory is accounted to the same owner.
    return block ? block->CreateSubHandle(offset, size, kChildAlignment, block->GetLabel()) : nullptr;
}

}  // namespace vireo::sound
