#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundName.h>
#include <app/common/sound/SoundUtil.h>
#include <util/lib_gf/FileIdProbe.h>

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
    const char* fanfa = std::strstr(text, "_fanfa");
    if (fanfa && std::strcmp(fanfa, "_fanfa") == 0) return true;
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

std::uint64_t getStreamFileId(const FixedName& name) { return getSoundFileId(resourceNameOf(name)); }

bool isInSoundDictionary(const FixedName& name) {
    std::uint32_t value = 0;
    return FileIdProbe::findSound(resourceNameOf(name), &value);
}

Varn::Kiva::Engine::Memory::Alternative::IHandle* createChildBlock(
    Varn::Kiva::Engine::Memory::Alternative::IHandle* block, std::uint32_t offset, std::uint32_t size) {
    return block ? block->CreateSubHandle(offset, size, kChildAlignment, block->GetLabel()) : nullptr;
}

}  // namespace vireo::sound
