// The player's game options that travel with the save data: one word of 32 switches, the
// three settings of keys 1024..1026 (1026 the difficulty) and a reserved block, saved as the
// section "gameconfig" (version 1, revision 1, 144 bytes, big-endian). The starting switches
// come from start-up options of the executable's configuration section, debug option flag
// 1, the application's run mode and flags and the input layout switch; the application
// hands the last ones in at start-up (the database sits below it).
//
// Also here: what the rest of the program asks of the database about the content list and
// the current zone, answered as absent until their owners exist.
#pragma once
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kConfigFirstKey = 1024;
constexpr std::int32_t kConfigLastKey = 1026;
constexpr std::int32_t kConfigDifficultyKey = 1026;
constexpr std::int32_t kConfigReservedWords = 32;
constexpr std::int32_t kConfigSectionSize = 144;

// What the configuration asks of the application; a null entry answers 0 (no run mode, no
// flags, layout switch off).
struct ConfigEnvironment {
    std::int32_t (*runMode)() = nullptr;
    std::uint32_t (*applicationFlags)() = nullptr;  // bit 3 with run mode 5 sets switch 18
    bool (*layoutSwitch)() = nullptr;
};
void setConfigEnvironment(const ConfigEnvironment& environment);

class DatabaseConfig : public Gf::SaveDataSerializer {
public:
    // Creates the configuration once (later calls do nothing).
    static void createInstance();
    static DatabaseConfig* instance();  // null before createInstance
    static void destroyInstance();

    // Bits 0..31; any other bit reads false and changes nothing, with a report.
    bool testFlag(std::int32_t bit) const;
    bool testDefaultFlag(std::int32_t bit) const;
    void setFlag(std::int32_t bit, bool on);
    // Keys 1024..1026; a key above reads 0 and is not stored, a key below the same with a report.
    std::int32_t getValue(std::int32_t key) const;
    void setValue(std::int32_t key, std::int32_t value);
    // Flags to the defaults, keys 1024 and 1025 to 0, the difficulty to 1.
    void resetToDefaults();
    // Adds the section to the application's save data (registerSaveSection).
    void registerSection();

    std::uint32_t getFlags() const { return flags_; }
    std::uint32_t getDefaultFlags() const { return defaultFlags_; }
    std::uint32_t getReservedWord(std::int32_t i) const { return reserved_[i]; }  // 0..31
    void setReservedWord(std::int32_t i, std::uint32_t value) { reserved_[i] = value; }

    // The saved form: exactly 144 bytes into out (-1 when capacity is smaller).
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short of 144 bytes.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kConfigSectionSize; }
    void getName(FixedName* out) override { *out = FixedName::fromText("gameconfig"); }

    // The switches a new configuration starts with, from the start-up options and the
    // application's state as they are now.
    static std::uint32_t computeDefaultFlags();

private:
    DatabaseConfig();
    ~DatabaseConfig() override;

    std::uint32_t flags_ = 0;
    std::int32_t values_[3] = {};
    std::uint32_t defaultFlags_ = 0;
    std::uint32_t reserved_[kConfigReservedWords] = {};
};

// The application's run mode (5: the exhibition start) and flags as handed in; 0 before.
std::int32_t getRunMode();
std::uint32_t getApplicationFlags();

// False while the configuration object does not exist; test before getConfigFlag.
bool hasDatabaseConfig();
// A switch of the configuration; false (with one report line) without the object.
bool getConfigFlag(std::int32_t bit);
// The difficulty (key 1026: 0 easy, 1 normal, 2 hard); 1 while the configuration does not exist.
std::int32_t getDifficulty();

// Run mode 5 (the exhibition start) without application flag 8: abilities are left out of
// parameter computations. False until the application hands in its run mode.
bool isExhibitionWithoutAbilities();

// The current zone number (script word 3 of the party record); -1 before the party manager exists.
std::int32_t getCurrentZoneId();

// Set when a load has read the options back from a save, taken (and cleared) by the one who
// applies them again once the load is over (the GUI's frame); any thread.
bool takeConfigLoadedMark();

}  // namespace vireo::db
