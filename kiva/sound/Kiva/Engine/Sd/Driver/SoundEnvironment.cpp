/*
 * Builds, owns and tears down the driver's output graph, kept in one static State. Create makes
 * the master bus with its effect chains first, then the effect tables, and, with an initialized
 * device outside silent mode, the reverbs and the numbered buses. After that the by-number
 * functions resolve their bus through GetBus, which logs a miss, and forward to it or answer a
 * default. UpdateEffects steps the graph by elapsed time. Create overwrites the State without
 * freeing it, so a second Create needs a Destroy in between.
 */
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioBounceXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/MasterBusXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/OutputEffectsXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/ReverbXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::SoundEnvironment {
namespace {

constexpr int kTableSize = 4;        // compressors, granular effects, spare tables
constexpr int kBusEffectColumns = 4;  // effects per bus row
// The chain is passed as a bare array with no count, so the last slot has to stay free for the
// null that ends it.
constexpr int kMasterEffects = 8;     // 7 and the null end
constexpr int kDownmixEffects = 2;    // 1 and the null end
constexpr int kStringendoLevels = 4;

// Owns what its pointers refer to. The default values describe an environment that does not exist:
// lookups then answer null and counts answer 0, which is why both Create and Destroy assign a
// fresh State.
struct State {
    XA2::MasterBusXA2* master = nullptr;
    Bus** buses = nullptr;
    // Stays 0 until CreateBuses has finished, so Find sees no numbered bus while the table is
    // still growing.
    std::int32_t busCount = 0;
    std::int32_t building = 0;  // buses made so far, for the links of the next
    Reverb** reverbs = nullptr;
    std::int32_t reverbCount = 0;
    IEffect* encoder = nullptr;
    IEffect* downmixer = nullptr;
    IEffect* bounce = nullptr;
    // Borrowed pointers into the master's own chain; the bounce placed here is owned through its
    // separate field, and Destroy deletes it there.
    IEffect* masterEffects[kMasterEffects] = {};
    IEffect* downmixEffects[kDownmixEffects] = {};
    // Built empty: only the environment data record, which this build does not offer,
    // would fill them (tests place effects through testing::PlaceEffect). Entries are owned.
    IEffect** compressors = nullptr;
    IEffect** granularSynthesizers = nullptr;
    IEffect** granularPitchShifts = nullptr;
    IEffect** spareA = nullptr;
    IEffect** spareB = nullptr;
    // Row 0 belongs to the master bus and row n to bus n, hence one row more than there are
    // numbered buses.
    IEffect** busEffects = nullptr;  // (bus count + 1) rows of kBusEffectColumns
    std::int32_t masteringChannels = 0;
    // The configuration's stringendo settings, kept from Create.
    std::int32_t stringendoEffect = -1;
    float stringendoValues[kStringendoLevels] = {};
    std::int32_t stringendoFadeTimes[kStringendoLevels] = {};
};
State gState;

// Answers null when the allocation fails; the users of the tables test for that.
IEffect** AllocateEffects(std::int32_t count) {
    auto* table = static_cast<IEffect**>(SdMemoryAllocator::Allocate(sizeof(IEffect*) * std::size_t(count), kLabelSoundDriver));
    // An empty slot must read as null: lookups return it as it is, updates skip it, and deleting
    // it does nothing.
    if (table) std::memset(table, 0, sizeof(IEffect*) * std::size_t(count));
    return table;
}

// The lookup a linking bus uses while the table is being built.
Bus* EarlierBus(std::int32_t number) {
    // Only finished buses are visible. While bus 3 is being constructed, building is 2, so number
    // 2 gives buses[1] and number 3, the bus itself, gives null.
    return number >= 1 && number <= gState.building ? gState.buses[number - 1] : nullptr;
}

// The lookup without a log line. Numbers start at 1 for the table, so bus 5 sits at index 4, and
// the range check also covers a table that was never allocated, because the count is then 0.
Bus* Find(std::int32_t number) {
    if (number == 0) return gState.master;
    if (number >= 1 && number <= gState.busCount) return gState.buses[number - 1];
    return nullptr;
}

// Picks the mastering voice's channel count and fills two null-ended effect chains before
// constructing the master, which receives both.
void CreateMasterBus(const ConfigReader& config) {
    std::int32_t masteringChannels = config.outputChannels;
    // Without an engine no effect is created, but the channel count is still chosen and the master
    // bus is still made with empty chains.
    const bool engine = XA2::AudioXA2::GetEngine() != nullptr;
    std::int32_t down = 0;
    // A stereo device forces 2 mastering channels whatever the configuration asks for. With 8
    // output channels configured, the bus side stays at 8 and the downmixer folds to 2.
    if (XA2::AudioXA2::GetDeviceChannels() == 2) {
        masteringChannels = 2;
        if (engine) gState.downmixer = new (kLabelSoundDriver) XA2::StereoDownmixerXA2(2);
        if (gState.downmixer) gState.downmixEffects[down++] = gState.downmixer;
    }
    // The surround encoder folds the 7.1 bus into 5.1 before the 8-channel mastering voice.
    // It runs in the downmix voice's chain: the engine cannot change the channel count inside
    // the mastering voice's own chain.
    if (masteringChannels == 8 && config.outputChannels == 8 && engine) {
        // This case excludes the stereo one, since masteringChannels would be 2 there. At most one
        // effect therefore enters the downmix chain, and the null end still fits in its two slots.
        gState.encoder = new (kLabelSoundDriver) XA2::ProLogicIIzXA2();
        if (gState.encoder) gState.downmixEffects[down++] = gState.encoder;
    }
    gState.downmixEffects[down] = nullptr;
    std::int32_t m = 0;
    // The chain keeps its null end at index 0 when the bounce is not wanted or could not be
    // allocated.
    if (config.useBounce && engine) {
        gState.bounce = new (kLabelSoundDriver) XA2::AudioBounceXA2();
        if (gState.bounce) gState.masterEffects[m++] = gState.bounce;
    }
    gState.masterEffects[m] = nullptr;
    BusConfig entry;
    // Only the low byte of the configured limit is used: 64 stays 64, while 300 becomes 44.
    entry.count = std::int16_t(config.maxSounds & 0xFF);
    entry.is3D = 0;
    gState.masteringChannels = masteringChannels;
    gState.master = new (kLabelSoundDriver)
        XA2::MasterBusXA2(entry, masteringChannels, config.outputChannels, gState.masterEffects, gState.downmixEffects);
}

void CreateReverbs(const ConfigReader& config) {
    const std::int32_t n = config.reverbRecordCount;
    if (n <= 0) return;
    gState.reverbs = static_cast<Reverb**>(SdMemoryAllocator::Allocate(sizeof(Reverb*) * std::size_t(n), kLabelSoundDriver));
    // The table is not cleared, because readers stop at reverbCount, which grows only after an
    // entry is stored.
    if (!gState.reverbs) return;
    for (std::int32_t i = 0; i < n; ++i) {
        Reverb* reverb = new (kLabelSoundDriver) XA2::ReverbXA2(i, config.GetReverbRecord(i), config.outputChannels);
        // Stopping at the first failure keeps the entries contiguous, so an index below
        // reverbCount names a real reverb and matches its record number.
        if (!reverb) break;
        gState.reverbs[gState.reverbCount++] = reverb;
    }
}

// Constructs the buses in number order, since each can link only to buses with lower numbers,
// through EarlierBus.
void CreateBuses(const ConfigReader& config) {
    const std::int32_t n = config.busCount;
    if (n <= 0) return;
    gState.buses = static_cast<Bus**>(SdMemoryAllocator::Allocate(sizeof(Bus*) * std::size_t(n), kLabelSoundDriver));
    if (!gState.buses) {
        SdLog(1, "[SD][DRIVER] the bus table of %d buses cannot be allocated", n);
        return;
    }
    std::memset(gState.buses, 0, sizeof(Bus*) * std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const BusConfig* entry = config.GetBusConfig(i);
        // An index without a configuration entry still gets a bus with default settings, so the
        // numbers of the later buses do not shift.
        gState.buses[i] = new (kLabelSoundDriver) Bus(i + 1, entry ? *entry : BusConfig(), &EarlierBus);
        if (!gState.buses[i]) {
            SdLog(1, "[SD][DRIVER] bus %d cannot be allocated", i + 1);
            break;
        }
        // Raised only after the constructor has returned, which is what makes this bus available
        // to the next one's links.
        gState.building = i + 1;
        // The indexes are one below the bus numbers: buses 1, 4, 7 and 8 are taken out of the
        // global pitch.
        if (i == 0 || i == 3 || i == 6 || i == 7) gState.buses[i]->SetFollowsGlobalPitch(false);
    }
    // After a failed allocation this is the number of buses really made. If bus 6 fails, the count
    // is 5 and the lookups refuse 6 and above.
    gState.busCount = gState.building;
}

}  // namespace

void Create(const ConfigReader& config) {
    gState = State();
    gState.stringendoEffect = config.stringendoSetting[0];
    // The copies below take their length from the destination, so the configuration's arrays must
    // have exactly the same size; a change on one side stops the build here.
    static_assert(sizeof config.stringendoVolumes == sizeof gState.stringendoValues);
    static_assert(sizeof config.stringendoFadeTimes == sizeof gState.stringendoFadeTimes);
    std::memcpy(gState.stringendoValues, config.stringendoVolumes, sizeof gState.stringendoValues);
    std::memcpy(gState.stringendoFadeTimes, config.stringendoFadeTimes, sizeof gState.stringendoFadeTimes);
    CreateMasterBus(config);
    gState.compressors = AllocateEffects(kTableSize);
    gState.granularSynthesizers = AllocateEffects(kTableSize);
    gState.granularPitchShifts = AllocateEffects(kTableSize);
    gState.spareA = AllocateEffects(kTableSize);
    gState.spareB = AllocateEffects(kTableSize);
    // Beyond this point a working device is needed. Leaving here keeps both counts at 0 and the
    // bus effect table null, which the lookups treat as nothing present.
    if (!gState.master || XA2::AudioXA2::IsSilent() || !XA2::AudioXA2::IsInitialized()) return;
    CreateReverbs(config);
    CreateBuses(config);
    // Sized from the buses actually built, so it has to follow CreateBuses: 10 buses give 11 rows
    // and 44 slots.
    gState.busEffects = AllocateEffects((gState.busCount + 1) * kBusEffectColumns);
    gState.master->SetBusTable(gState.buses, gState.busCount);
}

namespace {
// Deletes the entries but not the table itself, which Destroy frees afterwards. A null table is
// passed over.
void DeleteEffects(IEffect** table, std::int32_t count) {
    for (std::int32_t i = 0; table && i < count; ++i) delete table[i];
}
}  // namespace

// Deletes the objects before the tables that list them. It also works on an empty State, where the
// loops do not run.
void Destroy() {
    for (std::int32_t i = 0; i < gState.busCount; ++i) delete gState.buses[i];
    SdMemoryAllocator::Free(gState.buses);
    DeleteEffects(gState.compressors, kTableSize);
    DeleteEffects(gState.granularSynthesizers, kTableSize);
    DeleteEffects(gState.granularPitchShifts, kTableSize);
    // The row count comes from busCount, so the State may be reset only after this.
    if (gState.busEffects) DeleteEffects(gState.busEffects, (gState.busCount + 1) * kBusEffectColumns);
    delete gState.encoder;
    delete gState.downmixer;
    delete gState.bounce;
    for (std::int32_t i = 0; i < gState.reverbCount; ++i) delete gState.reverbs[i];
    SdMemoryAllocator::Free(gState.reverbs);
    SdMemoryAllocator::Free(gState.compressors);
    SdMemoryAllocator::Free(gState.granularSynthesizers);
    SdMemoryAllocator::Free(gState.granularPitchShifts);
    SdMemoryAllocator::Free(gState.spareA);
    SdMemoryAllocator::Free(gState.spareB);
    SdMemoryAllocator::Free(gState.busEffects);
    delete gState.master;
    gState = State();
}

Bus* GetBus(std::int32_t number) {
    Bus* bus = Find(number);
    if (!bus) SdLog(2, "[sd][Driver] Invalid Bus (Number: %d)", number);
    return bus;
}

MasterBus* GetMasterBus() {
    return gState.master;
}
std::int32_t GetBusCount() {
    return gState.busCount;
}
std::int32_t GetMasteringChannels() {
    return gState.masteringChannels;
}

// The number is converted to signed for the lookup, so one above the signed range turns negative
// and counts as missing. A missing bus leaves two log lines, one from GetBus and one from here.
bool CanAcceptSound(std::uint32_t busNumber) {
    if (GetBus(std::int32_t(busNumber))) return true;
    SdLog(2, "[sd][Driver] Bus[%u] does not exist.", busNumber);
    return false;
}

void DumpBuses() {
    SdLog(2, "<< Bus Container >>");
    if (gState.master) gState.master->Dump();
    for (std::int32_t i = 0; i < gState.busCount; ++i) gState.buses[i]->Dump();
}

std::int32_t GetCapacity(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b ? b->GetCapacity() : 0;
}
std::int32_t GetRegisteredCount(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b ? b->GetRegisteredCount() : 0;
}
bool Is3D(std::int32_t bus) {
    Bus* b = GetBus(bus);
    // Only the lowest bit of the setting decides: 1 and 3 answer true, 2 answers false.
    return b && (b->GetConfig().is3D & 1) != 0;
}
void SetVolume(std::int32_t bus, float volume, std::uint32_t timeWord) {
    if (Bus* b = GetBus(bus)) b->SetVolume(volume, timeWord);
}
void SetFadeVolume(std::int32_t bus, float volume, std::uint32_t timeWord) {
    Bus* b = GetBus(bus);
    if (!b) return;
    // A time word without duration bits means no ramp, so the value is set at once instead of
    // being moved over time.
    if (timeWord & DynamicValue::kDurationMask)
        b->FadeValue().MoveTo(volume, timeWord);
    else
        b->FadeValue().Set(volume);
}
void StopAllSounds(std::int32_t bus, std::int32_t fadeMs) {
    if (Bus* b = GetBus(bus)) b->StopAllSounds(fadeMs);
}
void Pause(std::int32_t bus, std::int32_t fadeMs, bool isStatic) {
    if (Bus* b = GetBus(bus)) b->Pause(fadeMs, isStatic);
}
void Resume(std::int32_t bus, std::int32_t fadeMs) {
    if (Bus* b = GetBus(bus)) b->Resume(fadeMs);
}
bool IsPaused(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b && b->IsPaused();
}
bool IsStaticPaused(std::int32_t bus) {
    Bus* b = GetBus(bus);
    // Both conditions are needed: the static mark counts only while the bus is paused.
    return b && b->IsPaused() && b->IsStaticPaused();
}
float GetReverbSend(std::int32_t bus) {
    GetBus(bus);
    return 0.0f;
}
float GetVolume(std::int32_t bus) {
    Bus* b = GetBus(bus);
    // The fade value is left out. A ducking of 0.5 and a volume of 0.8 answer 0.4 whatever
    // SetFadeVolume has done.
    return b ? b->DuckingValue().GetValue() * b->VolumeValue().GetValue() : 0.0f;
}
bool HasReverbMark(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b && b->HasReverbMark();
}
std::int32_t FindMostInconsequentialSound(std::int32_t bus, bool takeOldest) {
    Bus* b = GetBus(bus);
    return b ? b->FindMostInconsequentialSound(takeOldest) : 0;
}
std::int32_t GetRunningCount(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b ? b->GetRunningCount() : 0;
}
bool FollowsGlobalPitch(std::int32_t bus) {
    Bus* b = GetBus(bus);
    return b && b->FollowsGlobalPitch();
}
// The result is a status code and not a truth value: an existing bus gives 0, which tests as
// false.
std::int32_t Exists(std::int32_t bus) {
    return GetBus(bus) ? 0 : -1;
}

void UpdateEffects(std::int32_t elapsedMs) {
    for (std::int32_t i = 0; i < gState.busCount; ++i) gState.buses[i]->Update(elapsedMs);
    for (std::int32_t i = 0; i < gState.reverbCount; ++i) gState.reverbs[i]->Update(elapsedMs);
    // Tables that failed to allocate, or that do not exist before Create, are null here and
    // skipped by the loop's condition.
    IEffect** tables[] = {gState.granularSynthesizers, gState.spareA, gState.compressors, gState.granularPitchShifts};
    for (IEffect** table : tables) {
        for (int i = 0; table && i < kTableSize; ++i)
            if (table[i]) table[i]->Update(elapsedMs);
    }
    if (gState.master) gState.master->Update(elapsedMs);
}

void SetMasterBusVolume(float volume, std::uint32_t timeWord) {
    if (gState.master) gState.master->SetVolume(volume, timeWord);
}

namespace {
// Shared bounds check of the fixed-size tables: indexes 0 to 3 answer the slot, which may itself
// be null, and others answer null.
IEffect* FromTable(IEffect** table, std::int32_t index) {
    return table && index >= 0 && index < kTableSize ? table[index] : nullptr;
}
}  // namespace

Reverb* GetReverb(std::int32_t index) {
    return index >= 0 && index < gState.reverbCount ? gState.reverbs[index] : nullptr;
}
IEffect* GetGranularSynthesizer(std::int32_t index) {
    return FromTable(gState.granularSynthesizers, index);
}
IEffect* GetCompressor(std::int32_t index) {
    return FromTable(gState.compressors, index);
}
IEffect* GetGranularPitchShift(std::int32_t index) {
    return FromTable(gState.granularPitchShifts, index);
}
IEffect* GetSpareEffectA(std::int32_t index) {
    return FromTable(gState.spareA, index);
}
IEffect* GetSpareEffectB(std::int32_t index) {
    return FromTable(gState.spareB, index);
}
IEffect* GetBusEffect(std::int32_t bus, std::uint32_t position) {
    // The upper bound on bus is inclusive because row 0 is the master's. The position is unsigned,
    // so one comparison is enough.
    if (!gState.busEffects || bus < 0 || bus > gState.busCount || position >= std::uint32_t(kBusEffectColumns))
        return nullptr;
    // Rows lie one after another: bus 2 at position 3 is slot 2 * 4 + 3 = 11.
    return gState.busEffects[bus * kBusEffectColumns + std::int32_t(position)];
}
IEffect* GetProLogicEncoder() {
    return gState.encoder;
}
IEffect* GetStereoDownmixer() {
    return gState.downmixer;
}
XA2::AudioBounceXA2* GetAudioBounce() {
    // The downcast holds because CreateMasterBus stores nothing but an AudioBounceXA2 in this
    // field; null stays null.
    return static_cast<XA2::AudioBounceXA2*>(gState.bounce);
}

namespace {
// A level past the table answers the last entry; a negative one the first.
std::int32_t StringendoEntry(std::int32_t level) {
    // With four levels, -1 reads entry 0, 2 reads entry 2 and 7 reads entry 3, so the getters
    // cannot leave their arrays.
    return level < 0 ? 0 : level >= kStringendoLevels ? kStringendoLevels - 1 : level;
}
}  // namespace

std::int32_t GetStringendoEffectIndex() {
    return gState.stringendoEffect;
}
float GetStringendoValue(std::int32_t level) {
    return gState.stringendoValues[StringendoEntry(level)];
}
std::int32_t GetStringendoFadeTime(std::int32_t level) {
    return gState.stringendoFadeTimes[StringendoEntry(level)];
}

namespace testing {
namespace {
// Refuses a taken slot instead of replacing its effect, which would lose the owned pointer.
// Ownership passes only when this answers true.
bool Place(IEffect** slot, IEffect* effect) {
    if (!slot || *slot || !effect) return false;
    *slot = effect;
    return true;
}
}  // namespace

bool PlaceEffect(Table table, std::int32_t index, IEffect* effect) {
    IEffect** t = table == Table::kCompressor            ? gState.compressors
                  : table == Table::kGranularSynthesizer ? gState.granularSynthesizers
                                                         : gState.granularPitchShifts;
    // The order of the tests matters: the slot's address is formed only once the table and the
    // index are known to be valid.
    return t && index >= 0 && index < kTableSize && Place(&t[index], effect);
}

bool PlaceBusEffect(std::int32_t bus, std::uint32_t position, IEffect* effect) {
    if (!gState.busEffects || bus < 0 || bus > gState.busCount || position >= std::uint32_t(kBusEffectColumns))
        return false;
    // Uses the same row arithmetic as GetBusEffect, so an effect is read back under the bus and
    // position it was placed with.
    return Place(&gState.busEffects[bus * kBusEffectColumns + std::int32_t(position)], effect);
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver::SoundEnvironment
