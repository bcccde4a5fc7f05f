/*
 * Turns a character's state code into a sound command and carries it out. A request ends in run,
 * which resolves the sheet row from the spec and the current battle, reads the cell for the code,
 * splits it into words and dispatches on the first one. The sound started last stays in handle_,
 * which the later cross, change and stop commands act on. Facts about the game come through
 * callbacks installed with setStateSoundGameState. SoundModule pools the objects, giving them
 * their services when taken and removing them when returned.
 */
#include <app/common/sound/StateSound.h>

#include <app/common/ds/Datasheet.h>
#include <app/common/sound/PrismaGameState.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/driver/SoundService.h>

#include <Kiva/Engine/Common/ThreadRandom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo::sound {

namespace {

constexpr const char* kWordCountReport = "サウンド: StateSoundのコマンド引数の数が不正 [%s]";
constexpr const char* kLongWordReport = "サウンド: StateSoundのパラメータ[%s] が16文字を越えている";
// Stands in when the chance roll fails or no voice is found, so that a "z" line still has the two
// words dispatch demands.
constexpr const char* kSilentVoice = "bt999hyzz1";
constexpr std::uint32_t kSceneFlagHooks = 1u << 5;
const FixedName kElement = FixedName::fromText("KivaDefault");

std::mutex gStateLock;
StateSoundGameState gState;
// Returns a copy so that the callbacks run without gStateLock held. Any of them may be unset, so
// each use tests its callback first.
StateSoundGameState gameState() {
    std::lock_guard<std::mutex> guard(gStateLock);
    return gState;
}

// The order is the column order of the sheet: 31 text columns, then 19 packed ones. columnOfState
// returns indexes into this same order, so the two must change together.
const char* const kColumnNames[StateSound::kTextColumns + StateSound::kPackedColumns] = {
    "sMagicAttack", "sFieldDamage", "sPhysicalAttack", "sFieldFall", "sFieldShigai", "sFieldBrastWin",
    "sFieldRideOn", "sFieldJump", "sFieldAccentIdle", "sAccentIdle", "sDead", "sDamage", "sHardDamage", "sBreak",
    "sLowArtsAttack", "sLowArtsSelfRecovery", "sHiArtsAttack", "sHiArtsSelfRecovery", "sBattleWinNormal",
    "sBattleWinEdgeOut", "sEnemySpecialArts", "sEnemyPowerUp1", "sEnemyPowerUp2", "sEnemyBreakOn",
    "sEnemyBreakOff", "sAbility0", "sAbility1", "sAbility2", "sAbility3", "sAbility4", "sAbility5",
    "s5Gameover", "s5GuardHit", "s5VergeOfDeath", "s5OverHeat", "s5ItemToEnemy", "s5ItemToMe", "s5TimeAbToMe",
    "s5TimeAbToEnemy", "s5StyleChange", "s5Durask", "s5Enhance", "s5Provocation", "s5Guard", "s5Dodge",
    "s5BreakAttack", "s5FinalAttack", "s5BattleStartNormal", "s5BattleStartRival", "s5SpecialArtsNormal",
};

// Packed column k is column 31 + k.
constexpr std::int32_t P(std::int32_t k) { return StateSound::kTextColumns + k; }

bool is(const FixedName& word, const char* text) { return std::strcmp(word.c_str(), text) == 0; }
bool isEnemySide(std::int32_t group) { return group == 1 || group == 5 || group == 7; }
float seconds(const FixedName& word) { return static_cast<float>(std::atof(word.c_str())); }

}  // namespace

void setStateSoundGameState(const StateSoundGameState& state) {
    std::lock_guard<std::mutex> guard(gStateLock);
    gState = state;
}

// Gives -1 both for a handle that never started and for one whose proxy is not a SoundProxy.
std::int32_t SoundHandle::stateIndex() const {
    if (!started_) return -1;
    const auto* proxy = dynamic_cast<const SoundProxy*>(proxy_);
    return proxy ? proxy->state() : -1;
}

StateSound::StateSound(driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer, ResourceStorage* storage)
    : service_(service), lazyPlayer_(lazyPlayer), storage_(storage) {}

void StateSound::setServices(driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer, ResourceStorage* storage) {
    service_ = service;
    lazyPlayer_ = lazyPlayer;
    storage_ = storage;
}

void StateSound::setListener(IListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    listener_ = listener;
}

void StateSound::removeListener(IListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    // A listener that leaves late must not remove the one that has replaced it, so only a match is
    // cleared.
    if (listener_ == listener) listener_ = nullptr;
}

StateSound::IListener* StateSound::listener() const {
    std::lock_guard<std::mutex> guard(lock_);
    return listener_;
}

void StateSound::reportState(const SoundHandle& handle) {
    // The pointer is fetched under the lock but called after its release. lock_ is not recursive,
    // so a callback that sets or removes a listener would otherwise deadlock.
    IListener* l = listener();
    if (l) l->onStateChanged(handle);
}

void StateSound::notify(std::int32_t code) {
    if (IListener* l = listener()) l->onStateSoundStarted(SoundHandle(handle_), code);
}

// Moves field codes into the range from 1000 up, clear of the battle codes 0 to 47. An unknown
// code becomes 0, which has no column and therefore plays nothing.
std::int32_t StateSound::mapFieldCode(std::int32_t fieldCode) {
    switch (fieldCode) {
        case 1: return 1000;
        case 3: return 1001;
        case 4: return 1002;
        case 6: return 1003;
        case 544: return 1004;
        case 545: return 1005;
        case 560: return 1006;
        case 561: return 1007;
        case 257: return 1008;
        case 258: return 1009;
        case 0x8000: return 1010;
        case 13: return 1011;
        default: return 0;
    }
}

// Gives the sheet column for a state code, or -1 when the code has none. Code 5 gives column 10,
// sDead; code 3 gives P(2), column 33, s5VergeOfDeath.
std::int32_t StateSound::columnOfState(std::int32_t code) {
    static const std::int32_t kBattle[48] = {
        -1,    11,    12,    P(2),  P(3),  10,    14,    15,    16,    17,    P(4),  P(5),
        P(7),  P(6),  P(8),  P(10), P(9),  P(11), P(12), P(13), P(15), P(16), P(17), 18,
        19,    P(18), 9,     20,    21,    22,    23,    24,    25,    26,    27,    28,
        29,    30,    8,     2,     1,     3,     4,     5,     6,     P(1),  13,    P(14),
    };
    if (code >= 0 && code < 48) return kBattle[code];
    if (code == 1002 || code == 1010) return 7;
    if (code == 1011) return 0;
    return -1;
}

const char* StateSound::columnName(std::int32_t column) {
    return column >= 0 && column < kTextColumns + kPackedColumns ? kColumnNames[column] : "";
}

// Builds the row name as base, letter and number, where the number depends on who is in the
// battle. For "m891" the row is "m891_A1" if m770 or m386 takes part and "m891_A0" otherwise. A
// spec that matches no rule is returned unchanged and used as the row name itself.
FixedName StateSound::resolveRowName(const FixedName& spec) const {
    static const char* const kPlain[] = {"p_idrel", "p_tavik", "p_tavik_op", "p_hy_al", "p_hy_al_op", "p_hy_al_op2",
                                         "m745"};
    static const char* const kM387[] = {"m387", "m387_x1", "m387_x2", "m387_x3"};
    const StateSoundGameState state = gameState();
    const std::int32_t characters = state.battleCharacterCount ? state.battleCharacterCount() : 0;
    auto character = [&](std::int32_t i, FixedName* name, std::int32_t* group) {
        return state.battleCharacter != nullptr && state.battleCharacter(i, name, group);
    };
    const char* base = spec.c_str();
    const char* letter = nullptr;
    std::int32_t number = 0;
    for (const char* plain : kPlain)
        if (is(spec, plain)) letter = "A";
    if (is(spec, "p_hy")) {
        letter = "U";
        const std::int32_t scene = prismaBattleSceneNumber();
        if (scene == 9900 || scene == 9901) {
            number = 7;
        } else {
            // The first character in list order that matches a rule decides, and later ones are
            // not looked at. Most rules also test the side: m867 counts only off the enemy side,
            // m745 only on it.
            for (std::int32_t i = 0; i < characters; ++i) {
                FixedName name{};
                std::int32_t group = -1;
                if (!character(i, &name, &group)) continue;
                const bool enemy = isEnemySide(group);
                std::int32_t n = -1;
                if (is(name, "m891") && !enemy) n = 1;
                else if (is(name, "m867") && !enemy) n = (state.scriptWord2 && state.scriptWord2()) ? 3 : 2;
                else if ((is(name, "m380_kizu") || is(name, "m384_kizu")) && enemy) n = 4;
                else if ((is(name, "m381") || is(name, "m382") || is(name, "m383")) && enemy) n = 5;
                else if (is(name, "m745") && enemy) n = 6;
                else if (is(name, "m387") && enemy) n = 7;
                if (n >= 0) {
                    number = n;
                    break;
                }
            }
        }
        // The script mode replaces whatever the battle chose with 8, except a 7, whether that came
        // from the scene number or from an enemy m387.
        if (state.scriptMode && state.scriptMode() && number != 7) number = 8;
    } else if (is(spec, "m891")) {
        letter = "A";
        for (std::int32_t i = 0; i < characters; ++i) {
            FixedName name{};
            std::int32_t group = -1;
            if (character(i, &name, &group) && (is(name, "m770") || is(name, "m386"))) number = 1;
        }
    } else {
        for (std::int32_t k = 0; k < 4; ++k) {
            if (!is(spec, kM387[k])) continue;
            base = "m387";
            letter = "A";
            // The number comes from the variant found in the battle, not from the one in the spec.
            // Spec "m387_x1" with "m387_x2" present gives "m387_A2", or "m387_A6" in scene 9901.
            for (std::int32_t i = 0; i < characters && number == 0; ++i) {
                FixedName name{};
                std::int32_t group = -1;
                if (!character(i, &name, &group)) continue;
                for (std::int32_t j = 0; j < 4; ++j)
                    if (is(name, kM387[j])) {
                        number = j + (prismaBattleSceneNumber() == 9901 ? 4 : 0);
                        // A plain "m387" gives number 0 outside scene 9901, so the loop's own test
                        // on number would not stop it. Moving i to the end does.
                        i = characters;
                        break;
                    }
            }
            break;
        }
    }
    if (letter == nullptr) return spec;
    // At most 14 characters of the row name.
    char row[64];
    const int n = std::snprintf(row, sizeof row, "%s_%s%d", base, letter, number);
    // snprintf returns the length it wanted to write, hence the clamp. The longest plain name fits
    // exactly: "p_hy_al_op2_A0" has 14 characters.
    return FixedName::fromText(row, std::size_t(std::clamp(n, 0, 14)));
}

// Returns the command line in the sheet's cell for this row and code. Every failure, from a
// missing sheet to an unknown row, gives an empty string and never null, so callers can use the
// result directly.
const char* StateSound::getCommandText(const FixedName& row, std::int32_t code) {
    const std::int32_t column = columnOfState(code);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (column < 0 || manager == nullptr) return "";
    ds::Datasheet* sheet = manager->find(FixedName::fromText("StateSound"));
    if (sheet == nullptr) sheet = manager->find(FixedName::fromText("r_state_snd"));
    // 140 bytes are 35 words: 31 text columns and the four words that hold the 19 packed columns.
    // A shorter record would be read past its end.
    if (sheet == nullptr || sheet->body().recordSize() < 140) return "";
    const std::uint8_t* record = sheet->findRecord(row);
    if (record == nullptr) return "";
    if (column < kTextColumns) {
        const char* text = sheet->text(ds::readRecordWord(record, std::uint32_t(column)));
        return text != nullptr ? text : "";
    }
    const std::int32_t k = column - kTextColumns;
    // Each word packs six indexes of 5 bits, lowest first. For k = 14 that is word 31 + 2 = 33,
    // shifted right by 5 * 2 = 10 bits; the index then picks a string from array k.
    const std::uint32_t word = ds::readRecordWord(record, std::uint32_t(kTextColumns + k / 6));
    const std::int32_t index = std::int32_t((word >> (5 * (k % 6))) & 31u);
    const char* text = sheet->getArrayString(k, index);
    return text != nullptr ? text : "";
}

// The guard for the name rewrites below: a changed name is used only if the general group has a
// data id for it. Without storage the answer is false, so names stay as written.
bool StateSound::holdsInGeneral(const char* name) const {
    return storage_ != nullptr && storage_->getDataId(kGeneralGroup, FixedName::fromText(name)) != 0;
}

// The words of the buffer: the sound name is the second.
namespace {
// Expects a buffer whose spaces have already become terminators, with length being that of the
// whole line. Gives null when there is only one word, and an empty string when two spaces followed
// the first.
char* secondWord(char* buffer, std::int32_t length) {
    const std::int32_t first = std::int32_t(std::strlen(buffer));
    return first + 1 < length ? buffer + first + 1 : nullptr;
}
}  // namespace

void StateSound::applyXyzLetter(char* line, std::int32_t length) {
    char* name = secondWord(line, length);
    // Only a name that has a ninth character can carry the letter.
    if (name == nullptr || std::strlen(name) < 9 || name[8] != 'x' || pickValue_ == -1) return;
    char changed[StateSound::kLineBytes];
    std::snprintf(changed, sizeof changed, "%s", name);
    // The double remainder keeps negative values within 0 to 2: a pick of 5 gives 'z' and -2 gives
    // 'y'. A pick of -1 has already left, as it means no choice.
    changed[8] = char('x' + ((pickValue_ % 3) + 3) % 3);
    if (holdsInGeneral(changed)) name[8] = changed[8];
}

void StateSound::applyStyleDigit(char* line, std::int32_t length) {
    if (length > 15) VIREO_SOUND_REPORT(kRoleSoundPlanner, kLongWordReport, line);
    char* name = secondWord(line, length);
    const StateSoundGameState state = gameState();
    const std::int32_t style = state.playerStyleIndex ? state.playerStyleIndex() : -1;
    if (name == nullptr || style < 0 || style > 9) return;
    const std::size_t n = std::strlen(name);
    if (n == 0) return;
    char changed[StateSound::kLineBytes];
    std::snprintf(changed, sizeof changed, "%s", name);
    // Replaces the last character of the sound name with the style's digit: with style 3, a name
    // ending in "0" is tried with "3" instead.
    changed[n - 1] = char('0' + style);
    if (holdsInGeneral(changed)) name[n - 1] = changed[n - 1];
}

// Rewrites a "z" line into "z" and one chosen voice. The end of the second word is read as two
// costume characters, one digit for the number of versions and three digits of percentage.
// "vo1aa3050" means three versions at 50 percent and may become "vo1aa2".
void StateSound::applyLongVoicePick(char* line, std::int32_t length) {
    if (length > 15) VIREO_SOUND_REPORT(kRoleSoundPlanner, kLongWordReport, line);
    char* word = secondWord(line, length);
    if (word == nullptr) return;
    char name[StateSound::kLineBytes];
    std::snprintf(name, sizeof name, "%s", word);
    const std::int32_t n = std::int32_t(std::strlen(name));
    if (n < 6) return;
    // The line's own two costume characters are kept in costume, because the second pass goes back
    // to them if the equipped costume has no such voice.
    const StateSoundGameState state = gameState();
    // Costume code: the equipped costume's characters 5 and 6 unless the line names 'a'.
    const char costume[2] = {name[n - 6], name[n - 5]};
    if (costume[0] != 'a' && costume[1] != 'a') {
        FixedName equipped{};
        if (state.styleCostumeName && state.styleCostumeName(&equipped) && std::strlen(equipped.c_str()) >= 7) {
            name[n - 6] = equipped.chars[5];
            name[n - 5] = equipped.chars[6];
        }
    }
    if (n >= 9 && name[n - 9] == '3') {
        const std::int32_t style = state.playerStyleIndex ? state.playerStyleIndex() : -1;
        // Styles 0 to 8 become the digits '1' to '9', so style 4 writes '5'. Any other style
        // leaves the '3' in place.
        if (style >= 0 && style <= 8) name[n - 9] = char('1' + style);
    }
    const std::int32_t percent = std::atoi(name + n - 3);
    const std::int32_t versions = std::clamp(name[n - 4] - '0', 1, 9);
    const char* result = kSilentVoice;
    char voice[StateSound::kLineBytes];
    // The cap holds v to the number of versions even if the draw were to include its upper bound.
    std::int32_t v = std::min(versions, Varn::Kiva::Engine::Common::RandomRangeShort(1, versions + 1));
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        const std::int32_t r = Varn::Kiva::Engine::Common::RandomRangeShort(1, 101);
        // With 50 percent, a draw of 51 or more ends the search and leaves the silent voice; 100
        // or above passes whatever is drawn. The second pass rolls again, so it can fail here too.
        if (percent < r && percent < 100) break;
        // Avoids the same version twice in a row by stepping down one, with 1 wrapping to the
        // highest. Of three versions, a repeated 3 becomes 2 and a repeated 1 becomes 3. A single
        // version has to repeat.
        if (v == lastLongVoice_) v = v == 1 ? versions : std::max(1, v - 1);
        lastLongVoice_ = v;
        name[n - 4] = char('0' + v);
        // Leaves off the three percentage digits, which are not part of the voice's name.
        std::snprintf(voice, sizeof voice, "%.*s", n - 3, name);
        if (isInSoundDictionary(FixedName::fromText(voice))) {
            result = voice;
            break;
        }
        name[n - 6] = costume[0];
        name[n - 5] = costume[1];
        if (pass == 0) v = std::min(versions, Varn::Kiva::Engine::Common::RandomRangeShort(1, versions + 1));
    }
    // "z", then the chosen voice, as words.
    char rebuilt[StateSound::kLineBytes] = {};
    rebuilt[0] = 'z';
    // Three bytes are held back for the "z", its terminator and the final terminator.
    const std::size_t size = std::min(std::strlen(result), sizeof rebuilt - 3);
    std::memcpy(rebuilt + 2, result, size);
    // Copies the whole buffer, zeros included, so that nothing of the old line is left behind for
    // tokenize to pick up as further words. The line passed in must therefore be kLineBytes long.
    std::memcpy(line, rebuilt, sizeof rebuilt);
}

// Splits a command line at its spaces, after the optional rewrites of the sound name. Returns the
// number of words, 0 for a null or blank line, and -1 for a line that is too long or has too many
// words.
std::int32_t StateSound::tokenize(const char* line, FixedName words[kMaxWords]) {
    if (line == nullptr) return 0;
    const std::size_t length = std::strlen(line);
    if (length + 1 > std::size_t(kLineBytes)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: StateSoundで%d文字を越えるコマンドラインが入力された[%s]",
                           kLineBytes, line);
        return -1;
    }
    char buffer[kLineBytes] = {};
    std::memcpy(buffer, line, length);
    for (std::size_t i = 0; i < length; ++i)
        if (buffer[i] == ' ') buffer[i] = '\0';
    if ((soundSceneFlagWord() & kSceneFlagHooks) != 0 && length > 0) {
        // The order matters: a voice line such as "z vo1aa3050" also ends in '0', and must reach
        // the voice pick rather than the style digit.
        if (line[0] == 'z')
            applyLongVoicePick(buffer, std::int32_t(length));
        else if (line[length - 1] == '0')
            applyStyleDigit(buffer, std::int32_t(length));
        else
            applyXyzLetter(buffer, std::int32_t(length));
    }
    std::int32_t count = 0;
    // Walks the full buffer and not the original length, since the voice pick may have changed it.
    // Empty stretches are skipped, so several spaces separate words just as one does.
    for (std::int32_t at = 0; at < kLineBytes;) {
        const std::size_t n = strnlen(buffer + at, std::size_t(kLineBytes - at));
        if (n == 0) {
            ++at;
            continue;
        }
        if (count == kMaxWords) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner, kWordCountReport, line);
            return -1;
        }
        if (n > 16) VIREO_SOUND_REPORT(kRoleSoundPlanner, kLongWordReport, buffer + at);
        words[count++] = FixedName::fromText(buffer + at, n);
        at += std::int32_t(n) + 1;
    }
    return count;
}

// Starts a sound of the general group at the bind's element, or at the origin without a bind, and
// then ties it to the bind so it can follow.
bool StateSound::playOneShot(const FixedName& name, float fadeIn, IBind* bind, bool notPlayer) {
    if (service_ == nullptr) return false;
    Varn::Kiva::Engine::Math::Vector at(0, 0, 0, 1);
    if (bind != nullptr) at = bind->getElementPosition(kElement);
    const float position[4] = {at.x, at.y, at.z, at.w};
    SoundHandle started;
    service_->play3dBound(&started, kGeneralGroup, name, 0, 0, position, fadeIn, notPlayer ? 1 : 0);
    // handle_ is replaced even if the start failed, so the result below speaks of this attempt and
    // not of the previous sound.
    handle_ = started;
    if (bind != nullptr) bind->bind(handle_, kElement);
    return handle_.isStarted();
}

// Carries out one command. The result is true only when a sound was started, or when the lazy
// callback says so; stop, "z" and rejected lines give false. The listener is told only of sounds
// started by the one-shot, cross and change commands.
bool StateSound::dispatch(const FixedName* words, std::int32_t count, const FixedName& actor, IBind* bind,
                          std::int32_t code, bool notPlayer) {
    if (words == nullptr || count <= 0) return false;
    const FixedName& command = words[0];
    auto wrongCount = [&] {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, kWordCountReport, command.c_str());
        return false;
    };
    auto cross = [&]() {
        // One time serves both fades unless a second is given: "x name 0.5" fades out and in over
        // 0.5 seconds, "x name 0.5 1" fades in over 1.
        const float out = count >= 3 ? seconds(words[2]) : 0.0f;
        const float in = count >= 4 ? seconds(words[3]) : out;
        // The old sound must be stopped first, because playOneShot overwrites the handle that
        // reaches it.
        handle_.stop(out);
        const bool started = playOneShot(words[1], in, bind, notPlayer);
        if (started) notify(code);
        return started;
    };
    if (is(command, "s") || is(command, "oneshot")) {
        if (count < 2 || count > 3) return wrongCount();
        const bool started = playOneShot(words[1], count == 3 ? seconds(words[2]) : 0.0f, bind, notPlayer);
        if (started) notify(code);
        return started;
    }
    if (is(command, "x") || is(command, "cross")) {
        if (count < 2 || count > 4) return wrongCount();
        return cross();
    }
    if (is(command, "c") || is(command, "change")) {
        if (count < 2 || count > 4) return wrongCount();
        const std::uint32_t id = storage_ != nullptr ? storage_->getDataId(kGeneralGroup, words[1]) : 0;
        // If the wanted sound is already playing it goes on untouched and nobody is notified. An
        // id of 0 cannot be compared, so that case takes the ordinary cross.
        if (id != 0 && handle_.isPlaying() && handle_.getBankId() == id) return false;
        return cross();
    }
    if (is(command, "stop")) {
        if (count > 2) return wrongCount();
        handle_.stop(count == 2 ? seconds(words[1]) : 0.0f);
        return false;
    }
    if (is(command, "lazy")) {
        if (count < 2 || count > 4) return wrongCount();
        // The lazy player finds its target by the actor's name, so an empty one cannot be bound.
        // Word three is the time in seconds and word four the element, "KivaDefault" if left out.
        if (actor.isEmpty()) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner,
                               "サウンド: StateSoundでバインド指定を行ったが、対象Actorの名前が取得出来ない [%s]",
                               words[1].c_str());
            return false;
        }
        const StateSoundGameState state = gameState();
        if (state.lazyPlayBound == nullptr) return false;
        return state.lazyPlayBound(words[1], actor, count == 4 ? words[3] : kElement,
                                   count >= 3 ? seconds(words[2]) : 0.0f, 1);
    }
    if (is(command, "z")) {
        if (count != 2) return wrongCount();
        const StateSoundGameState state = gameState();
        // The voice is handed to the game and not played here, so handle_ keeps the sound it had.
        if (state.setBattleLongVoice != nullptr) state.setBattleLongVoice(words[1], actor, notPlayer);
        return false;
    }
    VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: StateSoundで未定義のコマンド[%s]が記述されている", command.c_str());
    return false;
}

// The common path of field and battle states. For "p_hy" the line from the sheet may be replaced
// by a fixed one or emptied before it is split.
void StateSound::run(const FixedName& spec, const FixedName& actor, std::int32_t code, IBind* bind, bool notPlayer) {
    const char* line = getCommandText(resolveRowName(spec), code);
    if (is(spec, "p_hy")) {
        const StateSoundGameState state = gameState();
        if (state.isRiding != nullptr && state.isRiding()) {
            // Without a cycle callback, the lines of the first cycle are used.
            const bool first = state.gameCycle == nullptr || state.gameCycle() <= 1;
            if (code == 39) line = first ? "s sh1_f846aagg" : "s sh1_f864aagg";
            if (code == 40) line = first ? "s sh1_f846admg" : "s sh1_f864admg";
            if (code == 1002 || code == 1010) line = first ? "s sh1_f846ajump01" : "s sh1_f864ajump01";
            if (code == 1011) line = first ? "s sh1_f846asearch" : "s sh1_f864asearch";
        }
        const std::int32_t zone = state.zoneState ? state.zoneState() : -1;
        // Tested last so that it also silences the riding line for code 1002. Code 1010 is
        // unaffected. An empty line yields no words, and nothing is dispatched.
        if ((code == 1002 || code == 1003) && zone >= 5 && zone <= 8) line = "";
    }
    FixedName words[kMaxWords];
    const std::int32_t count = tokenize(line, words);
    if (count > 0) dispatch(words, count, actor, bind, code, notPlayer);
}

void StateSound::playFieldState(const FixedName& spec, const FixedName& actor, std::int32_t fieldCode, IBind* bind,
                                bool notPlayer) {
    if (spec.isEmpty()) return;
    run(spec, actor, mapFieldCode(fieldCode), bind, notPlayer);
}

std::int32_t StateSound::playBattleState(const FixedName& spec, const FixedName& actor, std::int32_t stateCode,
                                         IBind* bind, bool notPlayer, std::int32_t pickValue) {
    if (spec.isEmpty()) return 0;
    // Stored before run because the letter pick reads it while the line is being split; -1 turns
    // that pick off.
    pickValue_ = pickValue;
    run(spec, actor, stateCode, bind, notPlayer);
    return 0;
}

void StateSound::playState(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer) {
    if (!soundSet || soundSet[0] == '\0') return;
    {
        // The lock covers only the counters. Playing may notify the listener, which takes lock_
        // again, so it has to be free by then.
        std::lock_guard<std::mutex> guard(lock_);
        ++requests_.states;
        requests_.lastState = kind;
    }
    // Without the root's services (a pool sound before the root) only the count remains.
    if (service_)
        playFieldState(FixedName::fromText(soundSet), FixedName::fromText(objectName ? objectName : ""), kind, nullptr,
                       notPlayer);
}

// Unlike playState, this passes kind on without mapFieldCode, and voiceValue becomes the pick for
// the x, y, z letter.
void StateSound::playVoice(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer,
                           std::int32_t voiceValue) {
    if (!soundSet || soundSet[0] == '\0') return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++requests_.voices;
        requests_.lastVoice = kind;
    }
    // Voice kinds are state codes already (the actor maps its own 1 and 26 to 40 and 38).
    if (service_)
        playBattleState(FixedName::fromText(soundSet), FixedName::fromText(objectName ? objectName : ""), kind, nullptr,
                        notPlayer, voiceValue);
}

StateSound::Requests StateSound::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void StateSound::clearRequests() {
    std::lock_guard<std::mutex> guard(lock_);
    requests_ = {};
}

namespace {
std::mutex gPoolLock;
// The pool lasts as long as the process: actors may give their sounds back as late as the
// last scene's teardown, so the list is never destroyed.
std::vector<StateSound*>& freeList() {
    static std::vector<StateSound*>* list = new std::vector<StateSound*>;
    return *list;
}
}  // namespace

// Hands out the sound returned most recently, or a new one when the pool is empty. Without a root,
// a reused sound keeps null services, and its requests are only counted.
StateSound* SoundModule::takeStateSound() {
    StateSound* s = nullptr;
    {
        std::lock_guard<std::mutex> guard(gPoolLock);
        if (freeList().empty()) {
            s = new StateSound;
        } else {
            s = freeList().back();
            freeList().pop_back();
        }
    }
    if (SoundModule* root = SoundModule::peekInstance())
        s->setServices(root->getSoundService(), root->getLazyPlayer(), root->getResourceStorage());
    return s;
}

// Clears the sound before it enters the list, since another thread may take it as soon as it is
// there. Each sound must be returned once per take: the list does not look for duplicates, and a
// double entry would be given to two owners.
void SoundModule::returnStateSound(StateSound* sound) {
    if (!sound) return;
    sound->setListener(nullptr);
    sound->clearRequests();
    // The root may go before the pool: a free sound keeps no services.
    sound->setServices(nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> guard(gPoolLock);
    freeList().push_back(sound);
}

// Counts the sounds now waiting in the pool, not those still held by actors.
std::int32_t SoundModule::freeStateSounds() {
    std::lock_guard<std::mutex> guard(gPoolLock);
    return static_cast<std::int32_t>(freeList().size());
}

}  // namespace vireo::sound
