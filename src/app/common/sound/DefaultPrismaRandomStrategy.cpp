/*
 * Draws variant numbers whose upper bound comes from a digit in the name or from a packed count in
 * a datasheet. Both picks pass the bound plus one, because the generator excludes its upper end.
 * Where no bound is found it is 0, so the pick is 0 rather than a failure.
 */
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/sound/DefaultPrismaRandomStrategy.h>
#include <app/common/sound/SoundName.h>
#include <app/common/sound/SoundReport.h>
#include <util/lib_sys/GameHeapService.h>

#include <cstring>
#include <new>

namespace vireo::sound {
namespace {

constexpr std::int32_t kVoiceCounts = 20;
constexpr std::uint32_t kVoiceRecordBytes = 12;  // three words of four-bit counts

}  // namespace

void* DefaultPrismaRandomStrategy::operator new(std::size_t size) {
    static_assert(sizeof(DefaultPrismaRandomStrategy) <= 160, "pooled");
    void* block = getGameHeapService()->allocateSoundObject(std::uint32_t(size));
    if (!block) throw std::bad_alloc();
    return block;
}

void DefaultPrismaRandomStrategy::operator delete(void* block, std::size_t size) {
    if (block) getGameHeapService()->freeSoundObject(block, std::uint32_t(size));
}

std::int16_t DefaultPrismaRandomStrategy::pick(const FixedName& name) {
    char text[FixedName::kSize];
    terminatedName(name, text);
    const char* underscore = std::strchr(text, '_');
    std::int32_t n = 0;
    // Just one digit after the first underscore counts: "ab_3" gives 0 to 3, "ab_12" gives 0 to 1,
    // and "a_b_3" is reported and gives 0.
    if (underscore && underscore[1] >= '0' && underscore[1] <= '9')
        n = underscore[1] - '0';
    else
        VIREO_SOUND_REPORT(kRoleSoundEditor, kPrismaNameRuleReport, text);
    return std::int16_t(Varn::Kiva::Engine::Common::RandomRangeShort(0, n + 1));
}

std::int16_t DefaultPrismaRandomStrategy::pickVoice(const FixedName&, const FixedName& code, bool leader,
                                                    std::int32_t emotion) {
    // The count is itself a possible result: a count of 3 has four outcomes, 0 to 3.
    const std::int32_t count = voiceCount(code, leader, emotion);
    return std::int16_t(Varn::Kiva::Engine::Common::RandomRangeShort(0, count + 1));
}

std::int32_t DefaultPrismaRandomStrategy::voiceCount(const FixedName& code, bool leader, std::int32_t emotion) {
    if (emotion < 0 || emotion > 9) return 0;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_evoice")) : nullptr;
    // A record shorter than three words would be read past its end below.
    if (!sheet || !sheet->hasBody() || sheet->body().recordSize() < kVoiceRecordBytes) return 0;
    const std::uint8_t* record = sheet->findRecord(code);
    if (!record) return 0;
    const std::int32_t index = (leader ? 0 : 10) + emotion;
    static_assert(kVoiceCounts <= 24, "three words hold the counts");
    const std::uint32_t word = ds::readRecordWord(record, std::uint32_t(index / 8));
    // Eight counts fit a word, lowest bits first. A non-leader with emotion 7 has index 17: word
    // 2, shifted by 4, masked to a value of 0 to 15.
    return std::int32_t((word >> (4 * (index % 8))) & 0xF);
}

}  // namespace vireo::sound
