/*
 * Keeps a fixed table of zone descriptions, rebuilt from r_zonelist and the zones' attribute
 * sheets on each datasheet event, and answers lookups by number, code, location or name from it.
 * The bits of presence_ say which slots are filled, so a slot is read only after its bit is
 * tested. Requests to change state are passed to the state machine as triggers, while onUpdate
 * drives either that machine or a release in progress. Effects on the rest of the program go
 * through services_.
 */
#include <app/common/zone/ZoneInterface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/zone/ZoneInterfaceLocal.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZonePackage.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::zone {

namespace {

// The three constants below are word positions in a record and follow this order; a field added or
// moved here has to be moved there too.
constexpr const char* kAttributeFields[] = {"iBaseNum", "sName0", "sName1"};
constexpr std::uint32_t kAttributeBase = 0;
constexpr std::uint32_t kAttributeName0 = 1;
constexpr std::uint32_t kAttributeName1 = 2;
constexpr const char* kSheetKindNames[kZoneSheetKinds] = {"script", "ai", "btstab", "select"};
constexpr std::size_t kLongIconName = 11;

const ds::DatasheetSchema kAttributeSchema{kZoneAttributeVersion, kZoneAttributeRecordSize, kAttributeFields,
                                           nullptr, 3};

FixedName N(const char* text) { return FixedName::fromText(text); }

// Null gives an empty name. At most 15 characters are copied, and the zero fill before the copy
// supplies the terminator for a name that was cut.
void copyName(char (&out)[16], const char* text) {
    std::memset(out, 0, sizeof out);
    if (text) std::strncpy(out, text, sizeof out - 1);
}

// Stops after 16 characters, so a full 16-byte array with no terminator can be compared.
bool sameName(const char* a16, const char* b) { return std::strncmp(a16, b, 16) == 0; }

// The sheet (itself or one of its sub-sheets) whose package holds record, for its texts.
const ds::Datasheet* ownerOf(const ds::Datasheet& sheet, const std::uint8_t* record) {
    if (sheet.contains(record)) return &sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* sub = sheet.subSheet(i);
        if (sub && sub->contains(record)) return sub;
    }
    return nullptr;
}

// Named fields of a registry table's records.
class FieldTable {
public:
    // If the schema is missing, has no descriptors, has more than 96 fields or does not parse,
    // count_ stays 0. The table is then empty but usable: find gives null, value gives 0 and text
    // gives "".
    explicit FieldTable(const char* sheetName) {
        const ds::ResidentSchema* schema = ds::findResidentSchema(sheetName);
        if (!schema || !schema->descriptors || schema->descriptorCount > kMaxFields ||
            ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, layouts_) < 0)
            return;
        count_ = schema->descriptorCount;
        descriptors_ = schema->descriptors;
    }
    const ds::FieldLayout* find(const char* name) const {
        for (std::uint32_t i = 0; i < count_; ++i)
            if (std::strcmp(descriptors_[i], name) == 0) return &layouts_[i];
        return nullptr;
    }
    // A field the table does not know reads as 0, which callers can't tell from a stored 0.
    std::int64_t value(const std::uint8_t* record, const char* name) const {
        const ds::FieldLayout* field = find(name);
        return field ? ds::readFieldRaw(record, *field) : 0;
    }
    const char* text(const ds::Datasheet& sheet, const std::uint8_t* record, const char* name) const {
        const ds::FieldLayout* field = find(name);
        // The text has to come from the sheet whose package holds the record, which may be a
        // sub-sheet of the one passed in.
        const ds::Datasheet* owner = ownerOf(sheet, record);
        if (!field || !owner || field->kind != ds::kFieldText) return "";
        return owner->text(ds::readRecordWord(record, field->word));
    }

private:
    static constexpr std::uint32_t kMaxFields = 96;
    ds::FieldLayout layouts_[kMaxFields] = {};
    const char* const* descriptors_ = nullptr;  // full descriptors ("u1IsDebug"): layouts keep the bare name
    std::uint32_t count_ = 0;
};

// The "r_zonelist" fields the zone reads, laid out once.
const FieldTable& zonelistFields() {
    // Built on the first call and kept from then on, so the schema has to be registered before
    // anything asks for a zone field.
    static const FieldTable fields("r_zonelist");
    return fields;
}

// One attribute key of a zone's attribute sheet.
struct AttributeRow {
    // A missing key leaves this null. The accessors read through it unchecked, so test the row as
    // a bool before using them.
    const std::uint8_t* record = nullptr;
    const ds::Datasheet* sheet = nullptr;

    explicit operator bool() const { return record != nullptr; }
    std::int32_t base() const { return std::int32_t(ds::readRecordWord(record, kAttributeBase)); }
    const char* name0() const { return sheet->text(ds::readRecordWord(record, kAttributeName0)); }
    const char* name1() const { return sheet->text(ds::readRecordWord(record, kAttributeName1)); }
};

AttributeRow attribute(const ds::Datasheet& sheet, const char* key) {
    AttributeRow row;
    row.record = sheet.findRecord(N(key), false);
    row.sheet = &sheet;
    return row;
}

// A missing key and a base number of 0 both read as false.
bool attributeFlag(const ds::Datasheet& sheet, const char* key) {
    const AttributeRow row = attribute(sheet, key);
    return row && row.base() != 0;
}

// The decimal number in the last four characters of text.
std::int32_t lastFourDigits(const char* text) {
    // Reading stops at the first character that is not a digit. "icon_0042" gives 42, but
    // "icon_a12" gives 0, because its last four characters "_a12" begin with a non-digit.
    const std::size_t length = std::strlen(text);
    const char* p = text + (length > 4 ? length - 4 : 0);
    std::int32_t value = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') break;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// The decimal digits after the row name's first character.
std::int32_t zoneNumberOf(const FixedName& rowName) {
    // The first character is skipped whatever it is, and reading stops at the first non-digit, so
    // "x00120" and "x120b" both give 120. buildZoneDescriptions compares the whole name afterwards
    // to reject such variants.
    std::int32_t value = 0;
    for (std::size_t i = 1; i < FixedName::kMaxLength && rowName.chars[i] >= '0' && rowName.chars[i] <= '9'; ++i)
        value = value * 10 + (rowName.chars[i] - '0');
    return value;
}

}  // namespace

const ds::DatasheetSchema& zoneAttributeSchema() { return kAttributeSchema; }

// With no loader behind it, a load is reported as a missing file, which callers handle like any
// other load result.
std::int32_t DatasheetZoneSheetLoader::load(const FixedName& name, const ds::DatasheetSchema& schema) {
    return loader_ ? loader_->loadSheet(name, FixedName{}, schema) : loader::kSheetFileMissing;
}

void DatasheetZoneSheetLoader::unload(const FixedName& name) {
    if (loader_) loader_->unload(name);
}

// The base answer is false with an empty text, so the caller may print the buffer whatever the
// result.
bool ZoneSheetLoader::describeUnusable(const FixedName&, char* out, std::size_t capacity) {
    if (out && capacity > 0) out[0] = 0;
    return false;
}

// True means that the file is there and its fault has been described. With no file controller or
// no such file it falls back to the base answer, which lets buildZoneDescriptions tell a damaged
// sheet from an absent one.
bool DatasheetZoneSheetLoader::describeUnusable(const FixedName& name, char* out, std::size_t capacity) {
    io::FileController* controller = io::FileController::instance();
    const std::uint64_t id = loader::DatasheetLoader::fileIdOf(name);
    if (!controller || io::FileController::existsById(id, -1) <= 0)
        return ZoneSheetLoader::describeUnusable(name, out, capacity);
    controller->describeUnusableEntry(id, out, capacity);
    return true;
}

// Null services are replaced by absentServices_, so the methods here call through services_
// without a null check.
ZoneInterface::ZoneInterface(ZoneSheetLoader* sheetLoader, ZoneStateServices* stateServices, ZoneServices* services)
    : sheetLoader_(sheetLoader),
      services_(services ? services : &absentServices_),
      machine_(std::make_unique<ZoneStateMachine>(stateServices)),
      lists_(std::make_unique<ZoneLists>()) {
    // Each lock is prepared before it is created, and all three must exist before the first
    // lockTables call.
    for (ThreadUtil::MutexEx* lock : {&zoneLock_, &secondLock_, &tableLock_}) {
        ThreadUtil::MutexEx::prepare(lock);
        ThreadUtil::MutexEx::create(lock);
    }
    std::memset(descriptions_, 0, sizeof descriptions_);
    std::memset(mapKeyItems_, 0, sizeof mapKeyItems_);
    machine_->setState(STATE_NA);
    puzzle_.reset();
}

// The listener goes first, so no datasheet event can reach an object that is being taken apart.
// The lists and the machine are reset by hand because they would otherwise outlive the locks,
// which are destroyed last.
ZoneInterface::~ZoneInterface() {
    if (initialized_) ds::devutil::setDatasheetEventListener(nullptr);
    releaseFieldScript();
    delete[] charaSets_;
    delete[] preload_.names;
    delete manager_;
    lists_.reset();
    machine_.reset();
    for (ThreadUtil::MutexEx* lock : {&tableLock_, &secondLock_, &zoneLock_}) ThreadUtil::MutexEx::destroy(lock);
}

void ZoneInterface::onInitialize() {
    // The same state machine is passed twice, since it serves as both interfaces.
    services_->publishGuiInterfaces(machine_.get(), machine_.get());
    ds::devutil::setDatasheetEventListener(this);
    // Tells the destructor that a listener was registered and has to be removed.
    initialized_ = true;
    puzzle_.reset();
    releaseFieldScript();
}

void ZoneInterface::onDebugDraw() {
    if (!(debugOptionWord(kDebugDrawWord) & kZoneStateOverlaySwitch)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s SCR<%d>", machine_ ? machine_->getStateName() : "NO_ZONESTATE",
                  services_->mainScriptCounter());
    services_->debugText(text);
}

void BgSetLoadListener::onComplete() {
    if (!keepHidden_ && services_) services_->showBackgroundSet();
}

// The name may fill all 16 bytes without a terminator, so its length is bounded before it is read;
// null becomes an empty name. With no loader manager the request still goes out, but with no
// listener to show the set when it completes.
std::uint32_t ZoneInterface::requestBackgroundSet(const char* name16) {
    loader::AsyncLoaderManager* manager = services_->loaderManager();
    BgSetLoadListener* listener =
        manager ? manager->newListener<BgSetLoadListener>(machine_->backgroundKeptHidden(), services_)
                : nullptr;
    const std::uint32_t task = services_->requestBgSet(
        name16 ? FixedName::fromText(name16, strnlen(name16, FixedName::kSize)) : FixedName{}, listener);
    // Nobody took the listener: give its memory back now.
    if (task == 0 && listener) listener->destroy();
    return task;
}

// Replaces any earlier request with a private copy of the names, so the caller's array need not
// outlive the call. A count of 0 still marks a request, one with nothing to load. If memory runs
// out, requested stays false and the preload is dropped.
void ZoneInterface::requestCharaPreload(const char (*names)[16], std::int32_t count) {
    delete[] preload_.names;
    preload_ = CharaPreload{};
    if (count > 0 && names) {
        preload_.names = new (std::nothrow) char[count][16];
        if (!preload_.names) {
            debugPrintf("[Zone] no memory for %d preload names\n", count);
            return;
        }
        std::memcpy(preload_.names, names, std::size_t(count) * 16);
        preload_.count = count;
    }
    preload_.requested = true;
}

void ZoneInterface::clearPending() {
    // Together with the release state going to 0, this sends onUpdate back to the state machine.
    change_ = ChangeRequest{};
    releaseState_ = 0;
    // The array must be freed before the struct is overwritten, as that drops the pointer to it.
    delete[] preload_.names;
    preload_ = CharaPreload{};
}

// Makes at most one transition per update and loads one name at a time. With two names the states
// run 0, 1, 2, 1, 2, 1, staying in 2 while a load is pending, and then rest in 1 because index has
// reached count.
void ZoneInterface::stepCharaPreload() {
    CharaPreload& p = preload_;
    switch (p.state) {
    case 0:
        if (p.requested) p.state = 1;
        break;
    case 1:
        if (!p.requested) {
            p.state = 0;
        } else if (p.index < p.count) {
            p.task = services_->requestChrLoad(FixedName::fromText(p.names[p.index], 16));
            p.state = 2;
        }
        break;
    case 2:
        // Task 0 means that no load was started. It counts as finished, so a name that is refused
        // does not hold up the ones after it.
        if (p.task == 0 || !services_->taskPending(p.task)) {
            ++p.index;
            p.state = 1;
        }
        break;
    default:
        p.state = 0;
        break;
    }
}

// The preload moves on in both modes, ahead of the machine or the release. A null ticks is
// allowed: the machine then gets 0 and the tick counter stands still.
void ZoneInterface::onUpdate(std::int32_t* ticks) {
    if (services_->zoneEffectActive()) services_->updateZoneEffect();
    stepCharaPreload();
    // A release that has been asked for waits until the runner has nothing left, since the machine
    // goes on being updated while its count is above 0.
    if (machine_->runner().count() > 0 || releaseState_ == 0) {
        machine_->update(ticks ? std::uint32_t(*ticks) : 0);
        runZoneChange();
    } else {
        runRelease();
    }
    if (services_->sceneSheetExists()) services_->sceneSheetUpdateZone();
    services_->updateSoundLayout();
    // Bus 6 of sound layer 6 follows the field's value, only when it changes.
    float volume = 1.0f - services_->fieldSoundValue();
    // A field value of 0.3 gives a volume of 0.7; a value of 1.4 would give -0.4 and is raised to
    // 0, and a negative value is held at 1.
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    if (volume != lastBusVolume_) {
        services_->setBusVolume(6, 6, volume, 0.25f);
        lastBusVolume_ = volume;
    }
    // At -1 the counter is stopped and stays there; any other value grows by the ticks of each
    // update.
    if (tickCounter_ != -1 && ticks) tickCounter_ += *ticks;
}

// The descriptions keep pointers to r_zonelist records, so they are rebuilt when the sheets
// change. With no sheet manager, or no r_acteff, the action effect sheet is set to null.
void ZoneInterface::onDatasheetEvent() {
    buildZoneDescriptions();
    machine_->refreshSuccessionRecords();
    services_->rereadDatasheets();
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    services_->setActionEffectSheet(sheets ? sheets->find(FixedName::fromText("r_acteff")) : nullptr);
}

// Takes the lowest free slot and stops the program when none is left. The slot is zeroed first, so
// most keys that the attribute sheet lacks simply leave 0 or an empty name. It changes the shared
// tables without locking, and buildZoneDescriptions holds the lock around it.
bool ZoneInterface::addDescription(const FixedName& rowName, std::int32_t zone, const std::uint8_t* zonelistRecord,
                                   const ds::Datasheet& zonelist, const ds::Datasheet& attributes) {
    std::int32_t slot = 0;
    while (slot < kZoneDescriptionCount && (presence_ & (1u << slot))) ++slot;
    if (slot == kZoneDescriptionCount)
        plat::os::fatal("ZoneInterface: no free zone description for %s (at most %d zones)", rowName.c_str(),
                        kZoneDescriptionCount);
    const FieldTable& fields = zonelistFields();
    ZoneDescription& d = descriptions_[slot];
    std::memset(&d, 0, sizeof d);
    presence_ |= 1u << slot;
    ++descriptionCount_;

    if (AttributeRow row = attribute(attributes, "zonename")) copyName(d.displayName, row.name0());
    if (AttributeRow row = attribute(attributes, "resourceset_id")) {
        copyName(d.resourceSet, row.name0());
        copyName(d.resourceSet2, row.name1());
        copyName(d.charaSet, row.name0());
    }
    // Replaces the name taken from resourceset_id above, so it has to come after it; without this
    // key that first name stands.
    if (AttributeRow row = attribute(attributes, "historyset_id")) copyName(d.charaSet, row.name0());
    // The five bytes copied are the four characters and their terminator. A code of any other
    // length leaves zoneCode empty, and zoneCodeOf and zoneOfCode then pass the zone over.
    if (AttributeRow row = attribute(attributes, "zone_code")) {
        // File names hold exactly four characters of it: another length names no file.
        if (std::strlen(row.name0()) == 4)
            std::memcpy(d.zoneCode, row.name0(), 5);
        else
            debugPrintf("[ZoneInterface] zone %s: zone code <%s> is not four characters\n", rowName.c_str(), row.name0());
    }
    if (AttributeRow row = attribute(attributes, "zonename_str0")) copyName(d.textId0, row.name0());
    if (AttributeRow row = attribute(attributes, "zonename_str1")) copyName(d.textId1, row.name0());
    d.zone = zone;
    if (AttributeRow row = attribute(attributes, "initsc_data_num")) d.initialScene = std::uint16_t(row.base());
    // Only the low 11 bits are kept, 0 to 2047: a sheet value of 2049 is stored as 1.
    if (AttributeRow row = attribute(attributes, "loc_num")) d.location = std::uint32_t(row.base()) & 0x7FF;
    d.debug = fields.value(zonelistRecord, "u1IsDebug") != 0;
    d.battleCamera = attributeFlag(attributes, "use_zone_btclb");
    d.zonelistRecord = zonelistRecord;
    d.subModule = std::int16_t(fields.value(zonelistRecord, "i15SubModuleNum"));
    // Stored the other way round from the sheet: a missing key or a base of 0 makes this true.
    d.noKeyItem = !attributeFlag(attributes, "map_keyitem");
    d.denyAutoLoad = attributeFlag(attributes, "denyautonld");
    d.systemMenuSkin = attributeFlag(attributes, "sysmenu_skin");
    d.memory = attributeFlag(attributes, "mem_granpa");
    d.lifeDurationDecrement = attributeFlag(attributes, "lifedure_dec");
    d.worldTimerDecrement = attributeFlag(attributes, "worldtimer_dec");
    // The mask keeps 0 to 63, enough for any hour or minute. A missing key leaves 0.
    if (AttributeRow row = attribute(attributes, "wt_fix_hour")) d.fixedHour = std::uint8_t(row.base() & 0x3F);
    if (AttributeRow row = attribute(attributes, "wt_fix_minute")) d.fixedMinute = std::uint8_t(row.base() & 0x3F);
    d.deathZone = attributeFlag(attributes, "deathzone");
    for (std::int32_t i = 0; i < kZoneSheetKinds; ++i) {
        char key[32];
        // Gives "script_num", "ai_num", "btstab_num" and "select_num", so the order of
        // kSheetKindNames fixes which number lands at which index.
        std::snprintf(key, sizeof key, "%s_num", kSheetKindNames[i]);
        if (AttributeRow row = attribute(attributes, key)) d.sheetNumbers[i] = std::uint16_t(row.base());
    }
    for (std::int32_t i = 0; i < kZoneIconLinkCount; ++i) {
        // Written before the key is looked up, so a link the sheet does not have keeps this pair
        // instead of the zeros, which could be a real link.
        d.iconLinks[i] = {-1, 0xFFFF};
        char key[32];
        std::snprintf(key, sizeof key, "bg_icon_link_%d", i);
        const AttributeRow row = attribute(attributes, key);
        if (!row) continue;
        const char* name = row.name0();
        const bool longName = std::strlen(name) > kLongIconName;
        d.iconLinks[i].first = std::int16_t(row.base());
        // The low 15 bits hold the number and the top bit marks a name longer than 11 characters.
        // "icon_0042" has 9 characters and gives 0x002A; "bg_icon_m_0042" has 14 and gives 0x802A.
        // Four digits reach 9999 at most, so the number never touches the top bit.
        d.iconLinks[i].second = std::uint16_t((lastFourDigits(name) & 0x7FFF) | (longName ? 0x8000 : 0));
        debugPrintf("BGICONUNMASKINFO[%d] 0:%d 1:%d (longName %d)\n", i, d.iconLinks[i].first,
                    d.iconLinks[i].second & 0x7FFF, longName ? 1 : 0);
    }

    if (AttributeRow row = attribute(attributes, "map_keyitem")) {
        // A base of 0 means no item. Once the table is full, further items are dropped with a
        // debug message and the zone itself is kept.
        if (row.base() != 0 && mapKeyItemCount_ < kMapKeyItemCount) {
            MapKeyItem& item = mapKeyItems_[mapKeyItemCount_++];
            copyName(item.name, row.name1());
            std::int64_t shared = fields.value(zonelistRecord, "i15GuiSharedZoneNum");
            // A zone that shares no other zone's number in the GUI is entered under its original
            // zone instead.
            if (shared == 0) shared = fields.value(zonelistRecord, "i15OriginalZoneNum");
            item.zone = std::int16_t(shared);
        } else if (row.base() != 0) {
            debugPrintf("[Zone] map key-item table full: %s dropped\n", row.name1());
        }
    }
    (void)zonelist;
    return true;
}

// Empties the tables and fills them again under the table lock, so a lookup that takes the lock
// never sees them half built. The lock is given back before buildCharaSetList, which takes it for
// itself.
void ZoneInterface::buildZoneDescriptions() {
    lockTables();
    presence_ = 0;
    descriptionCount_ = 0;
    mapKeyItemCount_ = 0;
    std::memset(mapKeyItems_, 0, sizeof mapKeyItems_);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* zonelist = manager ? manager->find(N("r_zonelist")) : nullptr;
    if (!zonelist) {
        debugPrintf("[Zone] r_zonelist is not loaded: no zones\n");
        unlockTables();
        // Run even without zones: as no slot is present now, it leaves an empty list instead of
        // the old one.
        buildCharaSetList();
        return;
    }
    // Own rows first, then each sub-sheet's rows through the sub-sheet numbering.
    std::int32_t ids[2048];
    std::int32_t idCount = 0;
    for (std::int32_t row = 0; row < zonelist->getCount(false) && idCount < 2048; ++row) ids[idCount++] = row;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* sub = zonelist->subSheet(i);
        if (!sub) continue;
        // The sub-sheet's index plus one goes into the top byte of the id: row 5 of sub-sheet 0
        // becomes 0x01000005, while the main sheet's row 5 stays 5. Ids past the 2048th are left
        // out.
        for (std::int32_t row = 0; row < sub->getCount(false) && idCount < 2048; ++row)
            ids[idCount++] = row | (i + 1) << 24;
    }
    for (std::int32_t k = 0; k < idCount; ++k) {
        FixedName rowName{};
        zonelist->getRowNameById(&rowName, ids[k], true);
        const std::uint8_t* record = zonelist->getRecordById(ids[k], true);
        if (!record) plat::os::fatal("ZoneInterface: r_zonelist has no record for %s", rowName.c_str());
        const std::int32_t zone = zoneNumberOf(rowName);
        char name[kZoneNameSize];
        makeZoneName(zone, name);
        // The number is turned back into a name and must match the row exactly, so rows named in
        // another way are passed over and only the standard spelling makes a zone.
        if (std::strcmp(rowName.c_str(), name) != 0) continue;
        const FixedName sheetName = N(name);
        const std::int32_t loaded = sheetLoader_ ? sheetLoader_->load(sheetName, kAttributeSchema)
                                                 : loader::kSheetFileMissing;
        // A sheet whose file is there but does not load is damaged or misfiled data the zone
        // needs: the start stops naming it, instead of the zone's creation stopping later.
        char why[600] = {};
        // Asked only after a failed load; it fills why for the message below.
        const bool present = loaded < 0 && sheetLoader_ && sheetLoader_->describeUnusable(sheetName, why, sizeof why);
        if (loaded == kAttributeLoadFatal || present)
            plat::os::dataError("zone interface: the attribute sheet %s of zone %d did not load (%d)%s%s", name, zone,
                                loaded, present ? ": " : "", why);
        // Any other failure costs just this zone, and the rest are still read.
        if (loaded < 0) {
            debugPrintf("[Zone] attribute sheet %s not loaded (%d): zone %d skipped\n", name, loaded, zone);
            continue;
        }
        const ds::Datasheet* attributes = manager->find(sheetName);
        if (attributes) addDescription(rowName, zone, record, *zonelist, *attributes);
        // The sheet can go at once, because addDescription copies its names and numbers. The one
        // pointer a description keeps leads into r_zonelist, not into this sheet.
        if (sheetLoader_) sheetLoader_->unload(sheetName);
    }
    unlockTables();
    buildCharaSetList();
}

// Counts how often each character name occurs in the sets of the present, non-debug zones and
// keeps the names with the most used first. It reads the descriptions, so they must be built
// before it runs.
void ZoneInterface::buildCharaSetList() {
    struct Use {
        char name[16];
        std::int32_t count;
    };
    // Once the table holds kCharaSetListMax different names, new ones are ignored while those
    // already in it are still counted.
    Use uses[kCharaSetListMax] = {};
    std::int32_t useCount = 0;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* charaset = manager ? manager->find(N("r_charaset")) : nullptr;
    static const FieldTable charasetFields("r_charaset");

    lockTables();
    for (std::int32_t slot = 0; charaset && slot < kZoneDescriptionCount; ++slot) {
        const ZoneDescription& d = descriptions_[slot];
        if (!(presence_ & (1u << slot)) || d.debug || d.charaSet[0] == 0) continue;
        const std::uint8_t* record = charaset->findRecord(FixedName::fromText(d.charaSet, 16), true);
        if (!record) continue;
        for (std::int32_t i = 0; i < kCharaSetNamesPerRow; ++i) {
            char field[24];
            std::snprintf(field, sizeof field, "sCharaSpecId%d", i);
            const char* name = charasetFields.text(*charaset, record, field);
            // Only names that begin with 'n' are counted. A missing field reads as "", so it is
            // dropped here too.
            if (name[0] != 'n') continue;
            std::int32_t u = 0;
            while (u < useCount && !sameName(uses[u].name, name)) ++u;
            // The search stops at useCount when the name has not been seen before.
            if (u < useCount) {
                ++uses[u].count;
            } else if (useCount < kCharaSetListMax) {
                copyName(uses[useCount].name, name);
                uses[useCount++].count = 1;
            }
        }
    }
    // Stable, so equal counts keep the order in which the names were first met: A 2, B 5, C 2
    // becomes B, A, C.
    std::stable_sort(uses, uses + useCount, [](const Use& a, const Use& b) { return a.count > b.count; });
    delete[] charaSets_;
    // Cleared before the new allocation, so if that fails the list is empty and charaSetName
    // answers null for every index.
    charaSets_ = nullptr;
    charaSetCount_ = 0;
    if (useCount > 0) {
        charaSets_ = new (std::nothrow) char[useCount][16];
        if (charaSets_) {
            for (std::int32_t i = 0; i < useCount; ++i) std::memcpy(charaSets_[i], uses[i].name, 16);
            charaSetCount_ = useCount;
        }
    }
    unlockTables();
}

// Takes no lock itself; zoneCodeOf, for one, holds it around the call. The result points into the
// table, and the next rebuild overwrites what it points to.
const ZoneDescription* ZoneInterface::findSlotById(std::int32_t zone) const {
    // Compared as the 17-bit numbers the descriptions keep.
    const std::int32_t key = std::int32_t(std::uint32_t(zone) << 15) >> 15;
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount; ++slot)
        if ((presence_ & (1u << slot)) && descriptions_[slot].zone == key) return &descriptions_[slot];
    return nullptr;
}

// The code is copied out under the lock, and it is left untouched when the zone is unknown or has
// no code.
bool ZoneInterface::zoneCodeOf(std::int32_t zone, FixedName* code) const {
    lockTables();
    const ZoneDescription* d = findSlotById(zone);
    const bool found = d != nullptr && d->zoneCode[0] != 0;
    if (found) *code = FixedName::fromText(d->zoneCode, 4);
    unlockTables();
    return found;
}

// The loop ends at the first match, so of two zones with one code the lower slot wins; -1 means no
// zone has it.
std::int32_t ZoneInterface::zoneOfCode(const FixedName& code) const {
    std::int32_t zone = -1;
    lockTables();
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount && zone < 0; ++slot)
        if ((presence_ & (1u << slot)) && descriptions_[slot].zoneCode[0] != 0 &&
            FixedName::fromText(descriptions_[slot].zoneCode, 4) == code)
            zone = descriptions_[slot].zone;
    unlockTables();
    return zone;
}

// Stored locations have 11 bits, so a number above 2047 matches nothing. If several zones share a
// location, the lowest slot answers.
std::int32_t ZoneInterface::findZoneByLocation(std::int32_t location) const {
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount; ++slot)
        if ((presence_ & (1u << slot)) && std::int32_t(descriptions_[slot].location) == location)
            return descriptions_[slot].zone;
    return -1;
}

std::int32_t ZoneInterface::findZoneByDescriptionName(const char* name16) const {
    if (!name16) return -1;
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount; ++slot)
        if ((presence_ & (1u << slot)) && sameName(descriptions_[slot].displayName, name16))
            return descriptions_[slot].zone;
    return -1;
}

// Looks up the four characters at positions 3 to 6 as a display name: "abcWXYZ9" searches for
// "WXYZ". At least 7 characters are required so that the copy stays inside the string.
std::int32_t ZoneInterface::findZoneByShortName(const char* name) const {
    if (!name || std::strlen(name) < 7) return -1;
    char shortName[16] = {};
    std::memcpy(shortName, name + 3, 4);
    return findZoneByDescriptionName(shortName);
}

// The first item with this name decides. If its zone has no description the answer is -1, and
// later items of the same name are not tried.
std::int32_t ZoneInterface::findZoneByMapKeyItem(const char* name16) const {
    if (!name16) return -1;
    for (std::int32_t i = 0; i < mapKeyItemCount_; ++i) {
        if (!sameName(mapKeyItems_[i].name, name16)) continue;
        const ZoneDescription* d = findSlotById(mapKeyItems_[i].zone);
        return d ? d->zone : -1;
    }
    return -1;
}

// The result is the location number, 0 to 2047, of the first zone whose second resource set has
// this name, not a slot in the table.
std::int32_t ZoneInterface::findBlockIndex(const char* name16) const {
    if (!name16) return -1;
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount; ++slot)
        if ((presence_ & (1u << slot)) && sameName(descriptions_[slot].resourceSet2, name16))
            return std::int32_t(descriptions_[slot].location);
    return -1;
}

namespace {
// Follows the field in the zone's own r_zonelist record to another zone and returns that zone's
// initial scene. If zone 120 has 0 in the field and 100 as its original zone, zone 100's scene is
// returned. An unknown zone at either end gives -1.
std::int32_t sceneOfReferencedZone(const ZoneInterface& zones, std::int32_t zone, const char* field) {
    const FieldTable& fields = zonelistFields();
    const ZoneDescription* d = zones.findSlotById(zone);
    if (!d || !d->zonelistRecord) return -1;
    std::int64_t target = fields.value(d->zonelistRecord, field);
    if (target == 0) target = fields.value(d->zonelistRecord, "i15OriginalZoneNum");
    const ZoneDescription* t = zones.findSlotById(std::int32_t(target));
    return t ? std::int32_t(t->initialScene) : -1;
}
}  // namespace

std::int32_t ZoneInterface::getInitialSceneNumber(std::int32_t zone) const {
    return sceneOfReferencedZone(*this, zone, "i15OriginalZoneNum");
}

std::int32_t ZoneInterface::getGuiInitialSceneNumber(std::int32_t zone) const {
    return sceneOfReferencedZone(*this, zone, "i15GuiSharedZoneNum");
}

// Visits in slot order, which is the order in which the zones were read from r_zonelist.
void ZoneInterface::walkZoneDescriptions(IZoneInfoWalker* walker) const {
    if (!walker) return;
    for (std::int32_t slot = 0; slot < kZoneDescriptionCount; ++slot)
        if (presence_ & (1u << slot)) walker->visit(descriptions_[slot]);
}

const MapKeyItem* ZoneInterface::mapKeyItem(std::int32_t index) const {
    return index >= 0 && index < mapKeyItemCount_ ? &mapKeyItems_[index] : nullptr;
}

// Index 0 is the most used name. The pointer is good until the list is next rebuilt, which frees
// the array.
const char* ZoneInterface::charaSetName(std::int32_t index) const {
    return index >= 0 && index < charaSetCount_ ? charaSets_[index] : nullptr;
}

bool ZoneInterface::hasFixedScriptEvents() const {
    lockTables();
    const bool any = lists_->fixedEvents.count > 0;
    unlockTables();
    return any;
}

bool ZoneInterface::isFixedScriptEvent(const char* name16) const {
    if (!name16) return false;
    lockTables();
    bool found = false;
    for (std::int32_t i = 0; i < lists_->fixedEvents.count && !found; ++i)
        found = sameName(lists_->fixedEvents.names[i], name16);
    unlockTables();
    return found;
}

bool ZoneInterface::isSlowMap(const char* name16) const {
    if (!name16) return false;
    lockTables();
    bool found = false;
    for (std::int32_t i = 0; i < lists_->slowMaps.count && !found; ++i)
        found = sameName(lists_->slowMaps.names[i], name16);
    unlockTables();
    return found;
}

// Out is written only when the index is in range, so check for 1 before reading it.
std::int32_t ZoneInterface::getRepmName(std::int32_t index, char (&out)[16]) const {
    lockTables();
    const bool inRange = index >= 0 && index < lists_->repm.count;
    if (inRange) std::memcpy(out, lists_->repm.names[index], 16);
    unlockTables();
    return inRange ? 1 : 0;
}

bool ZoneInterface::requestTrigger(ZoneTrigger trigger) { return machine_->sendTriggerGuarded(trigger, 0, ""); }

bool ZoneInterface::requestTriggerWithName(ZoneTrigger trigger, const char* name) {
    return machine_->sendTriggerGuarded(trigger, 0, name ? name : "");
}

bool ZoneInterface::requestEncountTrigger(ZoneTrigger trigger) {
    return machine_->sendTriggerAtEncount(trigger, 0, "");
}

bool ZoneInterface::requestEncount() { return requestEncountTrigger(TRG_ENCOUNT_REQ); }
// The field's and the battle's reports take the general request's path, so none lands in a
// blocked state.
bool ZoneInterface::notifyFieldInitDone() { return requestTrigger(TRG_FIELD_INIT_DONE); }
bool ZoneInterface::requestBattleInitDone() { return requestTrigger(TRG_BATTLE_INIT_DONE); }
bool ZoneInterface::requestBattleUninit() { return requestTrigger(TRG_BATTLE_UNINIT_REQ); }

// The script context is given back whether or not the trigger was taken.
bool ZoneInterface::notifyFieldUninitDone() {
    const bool taken = requestTrigger(TRG_FIELD_UNINIT_DONE);
    releaseFieldScript();
    return taken;
}

bool ZoneInterface::requestFieldInit() {
    const bool taken = requestTrigger(TRG_FIELD_INIT_REQ);
    machine_->runFieldInitHook();
    // The old context must go first, because acquireFieldScriptContext refuses while one is held.
    // The trigger's answer does not matter here: hook and renewal happen even if it was not taken.
    releaseFieldScript();
    acquireFieldScriptContext();
    return taken;
}

// No pending task counts as done.
bool ZoneInterface::isScriptTaskDone() {
    const std::uint32_t task = machine_->pendingLoadTask();
    return task == 0 || !services_->taskPending(task);
}
bool ZoneInterface::requestAnnalis() { return machine_->sendTriggerNoLock(TRG_ANNALIS_REQ); }
bool ZoneInterface::requestFieldAbort() { return machine_->sendTriggerNoLock(TRG_FIELD_ABORT_REQ); }
std::int32_t ZoneInterface::getZoneState() { return machine_->getStateLocked(); }

bool ZoneInterface::isEncountOrBattle() {
    return machine_->getStateValue() == STATE_ENCOUNT || machine_->isBattleState();
}

bool ZoneInterface::canActivateBattleCamera() {
    if (battleCameraDenied_) return false;
    debugPrintf("[Zone] canActivateBattleCamera() success!\n");
    return true;
}

void ZoneInterface::updateInput(std::uint32_t frameTicks, std::uint32_t buttons) {
    machine_->updateInput(frameTicks, buttons);
}

namespace {
constexpr std::int32_t kFieldScriptPool = 2;
constexpr std::uint32_t kFieldScriptFlags = 0x100 | 0x80;
}  // namespace

// One context is held at a time. False means either that one is already held or that none could be
// had, and fieldScript_ tells which.
bool ZoneInterface::acquireFieldScriptContext() {
    if (fieldScript_) return false;
    fieldScript_ = services_->acquireScriptContext(kFieldScriptPool, kFieldScriptFlags);
    return fieldScript_ != nullptr;
}

// Clearing the pointer makes a second call do nothing, which matters because field init, field
// uninit, the frame update and the destructor all come through here.
void ZoneInterface::releaseFieldScript() {
    if (!fieldScript_) return;
    services_->releaseScriptContext(fieldScript_);
    fieldScript_ = nullptr;
}

// The hook runs on each call, with or without a context. The context gets its idle call first and
// is released in the same pass if it has finished.
void ZoneInterface::updateFieldScript() {
    machine_->runFieldFrameHook();
    if (!fieldScript_) return;
    services_->callScriptMethod(fieldScript_, "system", "sys_fieldidle");
    if (services_->scriptContextFinished(fieldScript_)) releaseFieldScript();
}

void ZoneInterface::callBattleDead() { services_->callScriptDefault("_sys_cb_btl_dd"); }
void ZoneInterface::callBattleLost() { services_->callScriptDefault("_sys_cb_btl_los"); }

// Only bit 0 of the argument counts: 1 and 3 choose the second script, 0 and 2 the first.
void ZoneInterface::callResultBegin(std::uint32_t argument) {
    services_->callScriptDefault((argument & 1) ? "_sys_cb_res_bg2" : "_sys_cb_res_bgn");
}

void ZoneInterface::callBattleEnd(bool won) { services_->callScriptDefault(won ? "_sys_cb_btl_win" : "_sys_cb_btl_www"); }

// Null covers every miss: no manager, no name, no sheet or no such record.
const std::uint8_t* ZoneInterface::findSystemRecord(const char* name) const {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager && name ? manager->find(N("r_vireo")) : nullptr;
    return sheet ? sheet->findRecord(N(name), true) : nullptr;
}

bool ZoneInterface::hasQuickSaveData() {
    return (services_->applicationFlags() & (kAppFlagQuickSave | kAppFlagQuickSaveScript)) != 0;
}

void ZoneInterface::showNowLoading(std::int32_t kind) { services_->showNowLoading(kind); }

void ZoneInterface::hideNowLoading(std::int32_t kind) {
    services_->hideNowLoading(std::uint32_t(kind));
    // The follow-up is held back while the pair flag is set.
    if (!nowLoadingPair_) services_->guiNowLoadingFollowUp();
}

// Works on the same three buses of layer 3 as setBgmVolumesDown, so the bus lists must stay alike
// or a lowered bus would not come back up.
void ZoneInterface::setBgmVolumesUp() {
    for (std::int32_t bus : {3, 5, 6}) services_->setBusVolume(3, bus, 1.0f, 1.25f);
}

void ZoneInterface::setBgmVolumesDown() {
    for (std::int32_t bus : {3, 5, 6}) services_->setBusVolume(3, bus, 0.0f, 0.25f);
}

// Works once per raised soundRestore_: the flag is cleared at the end, so further calls do nothing
// until it is set again.
void ZoneInterface::restoreScreenVolume() {
    if (!soundRestore_) return;
    services_->endScreenFades(soundRestoreValue_);
    services_->clearSoundRestoreFlags();
    services_->markSceneSheet();
    soundRestore_ = false;
}

// The flag does not count calls: after two blocks, a single unblock opens the reads again.
void ZoneInterface::blockArchiveReads() {
    if (archiveReadsBlocked_) return;
    services_->setArchiveReads(0, false);
    archiveReadsBlocked_ = true;
}

void ZoneInterface::unblockArchiveReads() {
    if (!archiveReadsBlocked_) return;
    services_->setArchiveReads(0, true);
    archiveReadsBlocked_ = false;
}

// Unlike the archive block this is a count, so each raise needs its own lower.
void ZoneInterface::raiseFieldGuiCounter() { services_->changeFieldGuiCounter(1); }

void ZoneInterface::lowerFieldGuiCounter() { services_->changeFieldGuiCounter(-1); }

// There is one saved state; a second save before the restore overwrites the first.
void ZoneInterface::saveCinemaState() { savedCinemaState_ = services_->cinemaState(); }

void ZoneInterface::restoreCinemaState() { services_->setCinemaState(savedCinemaState_); }

}  // namespace vireo::zone
