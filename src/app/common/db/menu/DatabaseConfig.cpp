/*
 * Keeps one word of option switches and three settings in a single object reached through gConfig,
 * and turns them into and out of a 144-byte big-endian block for the save data. The starting
 * switches are computed once, in the constructor, from start-up options, a debug word and the
 * callbacks of gEnvironment, so setConfigEnvironment has to run before createInstance for those
 * callbacks to count. A successful load raises an atomic mark that takeConfigLoadedMark hands out
 * once. The free functions at the end answer from the object or the callbacks, with a fixed value
 * when these are absent.
 */
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/ds/DsBytes.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

namespace vireo::db {
namespace {
constexpr const char* kSource = "src/app/common/db/DatabaseConfig";
constexpr std::int32_t kZoneScriptWord = 3;
constexpr std::uint32_t kRoleProgrammer = 22;
// Switches 2, 3, 9, 13, 14 and 17 start on whatever the options say; together they are 0x2620C.
constexpr std::uint32_t kAlwaysOn = 1u << 2 | 1u << 3 | 1u << 9 | 1u << 13 | 1u << 14 | 1u << 17;
constexpr std::int32_t kExhibitionRunMode = 5;
constexpr std::uint32_t kApplicationFlag8 = 0x8;
constexpr std::uint32_t kDebugFlag1 = 1u << 1;

DatabaseConfig* gConfig = nullptr;
ConfigEnvironment gEnvironment;

// A start-up option of the executable's section: "on"/"yes"/"1" true, "off"/"no"/"0" false
// (in the three spellings each), anything else or nothing the default.
bool startupOption(const char* key, bool fallback) {
    std::uintptr_t value = 0;
    // The list's single entry is used as the address of the option's text, so a zero entry must be
    // turned away before strcmp reads through it.
    if (io::getExeConfig().getIntList(key, &value, 1) != 1 || value == 0) return fallback;
    const char* text = reinterpret_cast<const char*>(value);
    for (const char* yes : {"on", "On", "ON", "yes", "Yes", "YES", "1"})
        if (std::strcmp(text, yes) == 0) return true;
    for (const char* no : {"off", "Off", "OFF", "no", "No", "NO", "0"})
        if (std::strcmp(text, no) == 0) return false;
    return fallback;
}

// Guards the shifts in testFlag, testDefaultFlag and setFlag: shifting a 32-bit word by a negative
// count or by 32 and more is undefined in C++.
bool validBit(std::int32_t bit) {
    if (bit >= 0 && bit < 32) return true;
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                     "[DatabaseConfig] flag bit %d outside 0..31", bit);
    return false;
}

// Index of a key's value; -1 for a key above the last (quietly) or below the first (reported).
std::int32_t valueIndex(std::int32_t key) {
    // Key 1024 is index 0 and key 1026 index 2.
    if (key >= kConfigFirstKey && key <= kConfigLastKey) return key - kConfigFirstKey;
    if (key < kConfigFirstKey)
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "[DatabaseConfig] key %d below %d", key,
                         kConfigFirstKey);
    return -1;
}
}  // namespace

void setConfigEnvironment(const ConfigEnvironment& environment) {
    gEnvironment = environment;
}

std::uint32_t DatabaseConfig::computeDefaultFlags() {
    std::uint32_t flags = kAlwaysOn;
    // put only switches bits on; an option that is off leaves the bit as it was, so it cannot take
    // away a bit of kAlwaysOn.
    auto put = [&flags](std::int32_t bit, bool on) {
        if (on) flags |= 1u << bit;
    };
    put(0, startupOption("cam_reverse_x", true));
    put(1, startupOption("cam_reverse_y", false));
    // The two "disable" options are inverted: with neither given, startupOption returns false and
    // switches 4 and 5 start on.
    put(4, !startupOption("disable_cinema_message", false));
    put(5, !startupOption("disable_cinema_actor", false));
    put(7, (debugOptionWord(0) & kDebugFlag1) == 0);
    put(11, startupOption("gui_big_font", false));
    put(16, startupOption("sns_enable", false));
    const std::int32_t runMode = gEnvironment.runMode != nullptr ? gEnvironment.runMode() : 0;
    const std::uint32_t appFlags =
        gEnvironment.applicationFlags != nullptr ? gEnvironment.applicationFlags() : 0;
    // Needs both conditions: run mode 5 with application flag 8 sets the switch, while run mode 5
    // without it is what isExhibitionWithoutAbilities reports.
    put(18, runMode == kExhibitionRunMode && (appFlags & kApplicationFlag8) != 0);
    put(19, startupOption("sns_facebook", false));
    put(20, startupOption("sns_twitter", false));
    flags &= ~(1u << 23);
    put(26, gEnvironment.layoutSwitch != nullptr && gEnvironment.layoutSwitch());
    return flags;
}

// The defaults are a snapshot taken here. A later resetToDefaults copies it again and does not ask
// the start-up options or the environment anew.
DatabaseConfig::DatabaseConfig() : defaultFlags_(computeDefaultFlags()) {
    resetToDefaults();
}

DatabaseConfig::~DatabaseConfig() {
    if (gConfig == this) gConfig = nullptr;
}

void DatabaseConfig::createInstance() {
    // If the allocation fails, gConfig stays null, the free functions keep giving their fallback
    // answers and a later call tries again.
    if (gConfig == nullptr) gConfig = new (std::nothrow) DatabaseConfig();
}

DatabaseConfig* DatabaseConfig::instance() {
    return gConfig;
}

void DatabaseConfig::destroyInstance() {
    delete gConfig;
    gConfig = nullptr;
}

bool DatabaseConfig::testFlag(std::int32_t bit) const {
    return validBit(bit) && (flags_ >> bit & 1u) != 0;
}

bool DatabaseConfig::testDefaultFlag(std::int32_t bit) const {
    return validBit(bit) && (defaultFlags_ >> bit & 1u) != 0;
}

void DatabaseConfig::setFlag(std::int32_t bit, bool on) {
    if (!validBit(bit)) return;
    // The bit is cleared first and then put back if on, so one expression serves both cases: flags
    // 1010 (binary) with bit 1 off become 1000.
    flags_ = (flags_ & ~(1u << bit)) | std::uint32_t(on) << bit;
}

std::int32_t DatabaseConfig::getValue(std::int32_t key) const {
    const std::int32_t i = valueIndex(key);
    return i >= 0 ? values_[i] : 0;
}

void DatabaseConfig::setValue(std::int32_t key, std::int32_t value) {
    const std::int32_t i = valueIndex(key);
    if (i >= 0) values_[i] = value;
}

void DatabaseConfig::resetToDefaults() {
    flags_ = defaultFlags_;
    values_[0] = 0;
    values_[1] = 0;
    values_[2] = 1;
}

void DatabaseConfig::registerSection() {
    registerSaveSection(this);
}

std::int32_t DatabaseConfig::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < kConfigSectionSize) return -1;
    // Layout: flags at bytes 0..3, the three values at 4..15, the 32 reserved words at 16..143, so
    // 4 + 12 + 128 = 144. readSavedForm must use the same offsets.
    ds::writeBe32(out, flags_);
    for (std::int32_t i = 0; i < 3; ++i) ds::writeBe32(out + 4 + 4 * i, std::uint32_t(values_[i]));
    for (std::int32_t i = 0; i < kConfigReservedWords; ++i) ds::writeBe32(out + 16 + 4 * i, reserved_[i]);
    return kConfigSectionSize;
}

bool DatabaseConfig::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    // The size is checked before the first member is written, so a short block leaves the old
    // options whole instead of half replaced.
    if (in == nullptr || size < kConfigSectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "gameconfig: %d bytes, %d expected; not read", size, kConfigSectionSize);
        return false;
    }
    flags_ = ds::readBe32(in);
    for (std::int32_t i = 0; i < 3; ++i) values_[i] = std::int32_t(ds::readBe32(in + 4 + 4 * i));
    for (std::int32_t i = 0; i < kConfigReservedWords; ++i) reserved_[i] = ds::readBe32(in + 16 + 4 * i);
    return true;
}

void DatabaseConfig::serialize() {
    std::uint8_t bytes[kConfigSectionSize];
    write(bytes, writeSavedForm(bytes, kConfigSectionSize));
}

namespace {
std::atomic<bool> gConfigLoaded{false};
}  // namespace

void DatabaseConfig::deserialize() {
    std::uint8_t bytes[kConfigSectionSize] = {};
    std::int32_t size = getCapacity() - getReadPos();
    // Bytes past the known 144 stay unread. With 100 bytes left, those are read, but readSavedForm
    // then refuses them and the loaded mark is not raised.
    if (size > kConfigSectionSize) size = kConfigSectionSize;
    if (size > 0) read(bytes, size);
    if (readSavedForm(bytes, size)) gConfigLoaded.store(true);
}

// Reading and clearing happen in one atomic step, so two callers cannot both take the same load;
// several loads before a take count as one.
bool takeConfigLoadedMark() { return gConfigLoaded.exchange(false); }

bool isExhibitionWithoutAbilities() {
    const std::int32_t runMode = gEnvironment.runMode != nullptr ? gEnvironment.runMode() : 0;
    const std::uint32_t appFlags = gEnvironment.applicationFlags != nullptr ? gEnvironment.applicationFlags() : 0;
    return runMode == kExhibitionRunMode && (appFlags & kApplicationFlag8) == 0;
}

std::int32_t getRunMode() {
    return gEnvironment.runMode != nullptr ? gEnvironment.runMode() : 0;
}

std::uint32_t getApplicationFlags() {
    return gEnvironment.applicationFlags != nullptr ? gEnvironment.applicationFlags() : 0;
}

bool hasDatabaseConfig() {
    return gConfig != nullptr;
}

bool getConfigFlag(std::int32_t bit) {
    if (gConfig != nullptr) return gConfig->testFlag(bit);
    reportDebugError(nullptr, kSource, __LINE__, 0,
                     "[db] configuration flag %d asked without the configuration", bit);
    return false;
}

std::int32_t getDifficulty() {
    // The fallback 1 equals the value resetToDefaults gives the difficulty, so callers see the
    // same start with or without the object.
    return gConfig != nullptr ? gConfig->getValue(kConfigDifficultyKey) : 1;
}

std::int32_t getCurrentZoneId() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getScriptWord(kZoneScriptWord) : -1;
}

}  // namespace vireo::db
