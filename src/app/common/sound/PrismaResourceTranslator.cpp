/*
 * Turns a name that stands for a family of sounds into the name of one resource. The first
 * character decides the path: translate() asks the strategies for a digit or a voice code and
 * leaves the joining of the text to composeName(). A name that breaks the rules is reported and
 * still answered, with itself or with a default character, so the caller gets a name back either
 * way. One translator is shared through an atomic pointer, created on first use and replaced under
 * a lock that does not cover the translations themselves.
 */
#include <app/common/sound/DefaultPrismaEmotionStrategy.h>
#include <app/common/sound/DefaultPrismaRandomStrategy.h>
#include <app/common/sound/PrismaGameState.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/SoundName.h>
#include <app/common/sound/SoundReport.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo::sound {
namespace {

constexpr const char* kTooLong = "サウンド: モード/ランダムサウンド[%s]の文字数が長すぎる";
// Indexed by the emotion number: 0 to 9 give digits, 10 gives 'a' and 35 gives 'z'. The array size
// counts the terminator, hence the 1 subtracted in translate's range check.
constexpr char kEmotionCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Null until first use and again after setInstance(nullptr). Writes happen under gInstanceLock,
// while a read may go without it.
std::atomic<PrismaResourceTranslator*> gInstance{nullptr};
std::mutex gInstanceLock;

struct LeaderRow {
    const char* code;
    const char* leader;
};
// Looked up by the leader's name, first row first.
constexpr LeaderRow kLeaderRows[] = {{"dr", "Idrel"}, {"tk", "Tavik"}, {"hy", "halcy_alb"}, {"hy", "Halcyra"}};

}  // namespace

// Only the first character is tested, so a name starting with 'R' or 'M' counts whatever follows
// it.
bool isPrismaName(const FixedName& name) { return isPrismaRandomName(name) || isPrismaModeName(name); }
bool isPrismaRandomName(const FixedName& name) { return name.chars[0] == 'R'; }
bool isPrismaModeName(const FixedName& name) { return name.chars[0] == 'M'; }

PrismaResourceTranslator::PrismaResourceTranslator(IPrismaRandomStrategy* random, IPrismaEmotionStrategy* emotion)
    : random_(random), emotion_(emotion) {}

PrismaResourceTranslator::~PrismaResourceTranslator() {
    delete random_;
    delete emotion_;
}

// The first load spares the lock once a translator exists. The second, under the lock, keeps two
// threads that both saw null from creating two.
PrismaResourceTranslator* PrismaResourceTranslator::getInstance() {
    if (PrismaResourceTranslator* t = gInstance.load()) return t;
    std::lock_guard<std::mutex> g(gInstanceLock);
    if (!gInstance.load())
        gInstance.store(new PrismaResourceTranslator(new DefaultPrismaRandomStrategy, new DefaultPrismaEmotionStrategy));
    return gInstance.load();
}

// After a null the next getInstance builds a default translator again. The old one is deleted at
// once, so a pointer got earlier from getInstance must not be used after this call.
void PrismaResourceTranslator::setInstance(PrismaResourceTranslator* translator) {
    std::lock_guard<std::mutex> g(gInstanceLock);
    delete gInstance.exchange(translator);
}

// Setting the same listener twice passes without a report. The listener is not owned: the
// destructor deletes only the strategies.
void PrismaResourceTranslator::addListener(IPrismaResourceListener* listener) {
    if (listener_ && listener_ != listener) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  a listener is set already", __func__);
        return;
    }
    listener_ = listener;
}

void PrismaResourceTranslator::removeListener(IPrismaResourceListener* listener) {
    if (listener_ != listener) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  not the listener that is set", __func__);
        return;
    }
    listener_ = nullptr;
}

// The first row with the leader's name decides. With leader "Halcyra" the code "hy" gives true and
// "dr" false; an unknown leader, or one without a row, gives false.
bool PrismaResourceTranslator::isPartyLeaderCode(const FixedName& code) {
    FixedName leader{};
    if (!prismaPartyLeaderName(&leader)) return false;
    for (const LeaderRow& row : kLeaderRows)
        if (leader == FixedName::fromText(row.leader)) return code == FixedName::fromText(row.code);
    return false;
}

bool PrismaResourceTranslator::isMbvName(const FixedName& name) { return std::strncmp(name.chars, "Mbv", 3) == 0; }

// In "Mhy_atk" the '_' is at index 3, so the two characters from index 1 are the code: "hy".
FixedName PrismaResourceTranslator::getModeCode(const FixedName& name) {
    char text[FixedName::kSize];
    terminatedName(name, text);
    const char* underscore = std::strchr(text, '_');
    if (!underscore) {
        VIREO_SOUND_REPORT(kRoleSoundEditor, kPrismaNameRuleReport, text);
        return FixedName::fromText(text);
    }
    const char* start = text[0] ? text + 1 : text;
    return FixedName::fromText(start, std::size_t(underscore - start));
}

FixedName PrismaResourceTranslator::composeName(const FixedName& name, const char* insert) {
    char text[FixedName::kSize];
    terminatedName(name, text);
    const std::size_t length = std::strlen(text), insertLength = std::strlen(insert);
    // A 12-character name with a three-character insert passes here with 15, but is refused
    // further down if the form with a second '_' makes it 16.
    if (length + insertLength >= FixedName::kSize) {
        VIREO_SOUND_REPORT(kRoleSoundEditor, kTooLong, text);
        return name;
    }
    char* underscore = std::strchr(text, '_');
    if (!underscore) {
        VIREO_SOUND_REPORT(kRoleSoundEditor, kPrismaNameRuleReport, text);
        return name;
    }
    *underscore = 0;
    // Overwriting the first '_' leaves two strings in one buffer; later underscores stay in the
    // tail.
    const char* head = text;
    const char* tail = underscore + 1;
    // One byte more than a name holds, to tell a result that would be cut from one that fits.
    char out[FixedName::kSize + 1];
    // With insert "A02", "Mhy_atk" becomes "Mhy_A02_atk", "Mhy_1" becomes "Mhy_A021" and "Mhy_"
    // becomes "Mhy_A02_". A head containing "Mbv" is joined again without the insert.
    int written;
    if (std::strstr(head, "Mbv"))
        written = std::snprintf(out, sizeof out, "%s_%s", head, tail);
    else if (!*tail)
        written = std::snprintf(out, sizeof out, "%s_%s_", head, insert);
    else if (*tail >= '0' && *tail <= '9')
        written = std::snprintf(out, sizeof out, "%s_%s%s", head, insert, tail);
    else
        written = std::snprintf(out, sizeof out, "%s_%s_%s", head, insert, tail);
    // The separate '_' of the last form adds one character beyond the length check above:
    // a result that would be cut is as long as the check would have refused.
    if (written < 0 || std::size_t(written) > FixedName::kMaxLength) {
        // text was cut at its '_' above, so it is filled again for the report to show the whole
        // name.
        terminatedName(name, text);
        VIREO_SOUND_REPORT(kRoleSoundEditor, kTooLong, text);
        return name;
    }
    return FixedName::fromText(out);
}

FixedName PrismaResourceTranslator::translate(const FixedName& name) {
    if (isPrismaRandomName(name)) {
        // The pick must lie in 0 to 9 to come out as a digit.
        const char insert[2] = {char('0' + random_->pick(name)), 0};
        return composeName(name, insert);
    }
    if (!isPrismaModeName(name) || isMbvName(name)) return name;
    const FixedName code = getModeCode(name);
    const bool leader = isPartyLeaderCode(code);
    const std::int32_t emotion = emotion_->getEmotion(code);
    // For "Mhy_atk" with "hy" leading, emotion 3 and alternative 1, this grows to "U31", is folded
    // to "U01" and gives "Mhy_U01_atk". An emotion without a character leaves the '0' set here.
    char insert[4] = {leader ? 'U' : 'A', '0', '0', 0};
    if (emotion >= 0 && emotion < std::int32_t(sizeof kEmotionCharacters - 1)) {
        insert[1] = kEmotionCharacters[emotion];
    } else {
        char text[FixedName::kSize];
        terminatedName(name, text);
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  emotion %d of [%s] has no character", __func__, emotion, text);
    }
    insert[2] = char('0' + random_->pickVoice(name, code, leader, emotion));
    // For the leader, emotions 1 to 6 share the character '0', while 7 and up keep their own.
    // pickVoice has been given the unfolded emotion.
    if (insert[0] == 'U' && insert[1] >= '1' && insert[1] <= '6') insert[1] = '0';
    const FixedName result = composeName(name, insert);
    // Reached by mode names only, and also when composeName refused and result equals name.
    if (listener_) listener_->onTranslated(name, result);
    return result;
}

}  // namespace vireo::sound
