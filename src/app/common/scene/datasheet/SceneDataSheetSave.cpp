// The "scenedatasheet" save section: the definition tables' run-time state, the rare
// encounters, the field AI's NPC placements, the field's suspend data and a zero reserve.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace vireo::scene {
namespace {

constexpr std::int32_t kPlacementSlots = 5;
constexpr std::int32_t kReserveWords = 64;
constexpr std::int32_t kRoleData = 9;
constexpr std::int32_t kNameBytes = std::int32_t(FixedName::kSaveSize);
// Two names of 14 bytes and 76 more: state word 4, counters 4, run values 12, runWord 4, runFloat
// 4, two 64-bit values 16, position 16, rotation 16. serialize, readSaveSection and
// checkSaveSection all depend on this layout.
constexpr std::int32_t kNpcRecordBytes = 104;
constexpr std::int32_t kPlacementBytes = 44;
// The 12 bytes after the name are the packed word of 4 and runValue of 8.
constexpr std::int32_t kFieldObjectBytes = kNameBytes + 12;

// Borrowed, not owned: the installed object must outlive its use here. While it is null, saving
// writes empty placements and a suspend part of zeros.
std::atomic<SceneSaveServices*> gServices{nullptr};

// Big-endian writes and reads over the section's area, or reads over a copy of its bytes.
class SectionIo {
public:
    // The writing methods need this form, as they go straight to the serializer. Over a byte copy
    // only reading works.
    explicit SectionIo(Gf::SaveDataSerializer& s) : s_(&s) {}
    // The bytes must hold whatever is read.
    explicit SectionIo(const std::uint8_t* bytes) : bytes_(bytes) {}
    void u32(std::uint32_t v) { s_->writeU32(v); }
    void u64(std::uint64_t v) {
        u32(std::uint32_t(v >> 32));
        u32(std::uint32_t(v));
    }
    // The bits are stored as they are, so the value comes back exactly.
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void name(const FixedName& n) {
        std::uint8_t out[FixedName::kSaveSize];
        FixedName::encodeForSave(n, out);
        s_->write(out, std::int32_t(FixedName::kSaveSize));
    }
    void vector(const float v[4]) {
        for (std::int32_t i = 0; i < 4; ++i) f32(v[i]);
    }

    // The serializer moves its own position, while a byte copy moves at_ without comparing it to
    // any length.
    void read(void* out, std::int32_t length) {
        if (s_ != nullptr) return s_->read(out, length);
        std::memcpy(out, bytes_ + at_, std::size_t(length));
        at_ += length;
    }
    std::uint32_t readU32() {
        std::uint8_t b[4];
        read(b, 4);
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }
    std::uint64_t readU64() {
        // The high half is read in a statement of its own, because within one expression the order
        // of two reads would not be fixed.
        const std::uint64_t high = readU32();
        return high << 32 | readU32();
    }
    float readF32() {
        const std::uint32_t bits = readU32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    FixedName readName() {
        std::uint8_t in[FixedName::kSaveSize];
        read(in, std::int32_t(FixedName::kSaveSize));
        // The save form has room for 16 characters; a name holds at most 15, and damaged
        // bytes with a 16th would leave it unterminated for every reader after us.
        FixedName name = FixedName::decodeForSave(in);
        name.chars[FixedName::kMaxLength] = 0;
        return name;
    }
    void readVector(float v[4]) {
        for (std::int32_t i = 0; i < 4; ++i) v[i] = readF32();
    }

private:
    Gf::SaveDataSerializer* s_ = nullptr;
    const std::uint8_t* bytes_ = nullptr;
    std::int32_t at_ = 0;
};

// Rows are pointers into a loaded sheet and cannot be saved, so loading finds them again by name.
// An empty name or a missing sheet gives null.
const std::uint8_t* rowOf(const ds::Datasheet* sheet, const FixedName& name) {
    return sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name, true) : nullptr;
}

// The NPC definition's state word as saved: the two 4-bit state bytes, state flags 16-17
// and 20-23, index flags 13 and 15.
std::uint32_t packNpcState(const DatasheetElementNpcDef& e) {
    // Flags are moved together to fill bits 16 to 23. State 0x00A10305 packs to 0x00290305, and
    // with index bit 13 set it becomes 0x00690305.
    return (e.state & 0x0Fu) | (e.state & 0x0F00u) | ((e.state >> 16) & 0x3u) << 16 |
           ((e.state >> 20) & 0xFu) << 18 | ((e.index >> 13) & 1u) << 22 | ((e.index >> 15) & 1u) << 23;
}
void unpackNpcState(DatasheetElementNpcDef& e, std::uint32_t v) {
    // Clears exactly the bits that packNpcState stores, so the other state bits keep what the
    // map's tables gave them.
    e.state = (e.state & ~0x00F30F0Fu) | (v & 0x0Fu) | (v & 0x0F00u) | ((v >> 16) & 0x3u) << 16 |
              ((v >> 18) & 0xFu) << 20;
    e.index = (e.index & ~0xA000u) | ((v >> 22) & 1u) << 13 | ((v >> 23) & 1u) << 15;
}
// The three 5-bit counters of index bits 16-30, then the separate 5-bit value.
std::uint32_t packNpcCounters(const DatasheetElementNpcDef& e) {
    // Uses bits 0 to 19: index 0x00210000 with runBits 3 gives 0x18021. checkSaveSection rejects
    // words with anything above that.
    return ((e.index >> 16) & 0x7FFFu) | (e.runBits & 0x1Fu) << 15;
}
void unpackNpcCounters(DatasheetElementNpcDef& e, std::uint32_t v) {
    e.index = (e.index & ~0x7FFF0000u) | (v & 0x7FFFu) << 16;
    e.runBits = (e.runBits & ~0x1Fu) | ((v >> 15) & 0x1Fu);
}

}  // namespace

void setSceneSaveServices(SceneSaveServices* services) {
    gServices.store(services);
}

// Writes a fixed number of records per item, with no counts or tags between them. Readers find
// everything by position, so a change of order or size here must also be made in readSaveSection,
// checkSaveSection and the offsets in keepSkippedWorldState.
void SceneDataSheet::serialize() {
    SectionIo io(*this);
    const SceneNpcTables& t = *npcTables;
    for (const auto& e : t.mobs) io.name(e.name);
    for (const auto& e : t.faObjs) {
        io.name(e.name);
        // Bit 0 is the flag and bits 1 to 5 are bits 2 to 6 of runBits: a set flag with runBits
        // 0x0C gives 7.
        io.u32((e.runFlag != 0 ? 1u : 0u) | ((e.runBits >> 2) & 0x1Fu) << 1);
        io.u64(e.runValue);
    }
    for (const auto& e : t.btScenes) io.name(e.name);
    for (const auto& area : t.rare) {
        std::int32_t written = 0;
        for (const BtRareEncountNode* n = area.first; n != nullptr && written < SceneNpcTables::kRarePerArea;
             n = n->next, ++written)
            io.name(n->name);
        // Short lists are filled up with empty names, which keeps the item's size the same for any
        // number of encounters.
        for (; written < SceneNpcTables::kRarePerArea; ++written) io.name(FixedName{});
    }
    for (const auto& area : t.rare) {
        std::uint32_t bits = 0;
        std::int32_t k = 0;
        // Bit k belongs to the k-th node in list order, the same order in which the names were
        // written.
        for (const BtRareEncountNode* n = area.first; n != nullptr && k < 32; n = n->next, ++k)
            if (n->enabled != 0) bits |= 1u << k;
        io.u32(bits);
    }
    for (const auto& e : t.npcs) {
        io.name(e.name);
        io.name(e.aiName);
        io.u32(packNpcState(e));
        io.u32(packNpcCounters(e));
        for (std::uint16_t v : e.runValues) {
            const std::uint8_t be[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
            write(be, 2);
        }
        io.u32(std::uint32_t(e.runWord));
        io.f32(e.runFloat);
        io.u64(e.runValue0);
        io.u64(e.runValue1);
        io.vector(e.position);
        io.vector(e.rotation);
    }
    for (const auto& e : t.interests) io.name(e.name);
    SceneSaveServices* services = gServices.load();
    // Slot 4 first, slot 0 last.
    for (std::int32_t slot = kPlacementSlots - 1; slot >= 0; --slot) {
        FixedName name{}, second{};
        float position[4] = {};
        if (services == nullptr || !services->getNpcPlacement(slot, &name, &second, position)) {
            // Cleared again after a failed call, so that nothing it may have left in the variables
            // reaches the save.
            name = second = FixedName{};
            std::memset(position, 0, sizeof position);
        }
        io.name(name);
        io.name(second);
        io.vector(position);
    }
    // The field's part fills its whole estimate: what it leaves is zeros, so the reserve
    // stays where a reader looks for it.
    const std::int32_t suspendEnd = getWritePos() + getSaveSizeEstimate() - kSaveFixedSize;
    if (services != nullptr) services->writeSuspendData(*this);
    const std::uint8_t zero = 0;
    while (getWritePos() < suspendEnd) write(&zero, 1);
    for (std::int32_t i = 0; i < kReserveWords; ++i) io.u32(0);
}

namespace {

// Item 2, the field objects' run-time state; with keepMapNames an empty saved name leaves the
// map's own name and schedule row (a section of zeros then changes no name).
void readFieldObjects(SceneDataSheet& sheet, SectionIo& io, bool keepMapNames) {
    for (auto& e : sheet.npcs().faObjs) {
        const FixedName name = io.readName();
        if (!(keepMapNames && name.isEmpty())) {
            e.name = name;
            e.scheduleRow = rowOf(sheet.tables[SceneDataSheet::kTableFaoSchedule], e.name);
        }
        // The word and value are read even when the name is kept, so that the next record starts
        // at the right place.
        const std::uint32_t word = io.readU32();
        e.runFlag = std::int32_t(word & 1u);
        // Puts bits 1 to 5 back at bits 2 to 6, the reverse of serialize: a word of 7 sets the
        // flag and gives 0x0C. The remaining runBits are left alone.
        e.runBits = (e.runBits & ~0x7Cu) | ((word >> 1) & 0x1Fu) << 2;
        e.runValue = io.readU64();
    }
}

}  // namespace

// Restores the items in the order serialize wrote them, over tables the map has already filled.
// Items read before a failed size check stay applied.
void SceneDataSheet::readSaveSection(Gf::SaveDataSerializer& reader) {
    SectionIo io(reader);
    SceneNpcTables& t = *npcTables;
    // An older or damaged save may end early: an item is read only when all of it was stored,
    // and everything after keeps what the map's tables loaded.
    const std::int32_t stored = std::min(reader.getLoadedSize(), reader.getCapacity());
    auto fits = [&](std::int32_t item, std::int32_t bytes) {
        if (reader.getReadPos() + bytes <= stored) return true;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                         "[SceneDataSheet] the saved section ends in item %d (%d bytes stored): the rest keeps the "
                         "map's state",
                         item, stored);
        return false;
    };
    if (!fits(1, SceneNpcTables::kMobCount * kNameBytes)) return;
    for (auto& e : t.mobs) {
        e.name = io.readName();
        e.scheduleRow = rowOf(tables[kTableMobSchedule], e.name);
    }
    if (!fits(2, SceneNpcTables::kFaObjCount * kFieldObjectBytes)) return;
    readFieldObjects(*this, io, false);
    if (!fits(3, SceneNpcTables::kBtSceneCount * kNameBytes)) return;
    const ds::Datasheet* btSchedule = tables[kTableBtSceneSchedule];
    for (auto& e : t.btScenes) {
        e.name = io.readName();
        e.scheduleRow = rowOf(btSchedule, e.name);
        e.scheduleId =
            btSchedule != nullptr && !e.name.isEmpty() ? btSchedule->findIdByName(e.name, true) : 0;
    }
    if (!fits(4, SceneNpcTables::kEncountAreaCount * SceneNpcTables::kRarePerArea * kNameBytes)) return;
    for (std::int32_t area = 0; area < SceneNpcTables::kEncountAreaCount; ++area)
        for (std::int32_t k = 0; k < SceneNpcTables::kRarePerArea; ++k) {
            const FixedName name = io.readName();
            // Empty names are the filling serialize adds and are not registered.
            if (!name.isEmpty()) registerRareEncounter(area, name);
        }
    if (!fits(5, SceneNpcTables::kEncountAreaCount * 4)) return;
    // Must follow the names, because the flags go into the nodes that registering them creates.
    for (auto& area : t.rare) {
        const std::uint32_t bits = io.readU32();
        std::int32_t k = 0;
        for (BtRareEncountNode* n = area.first; n != nullptr && k < 32; n = n->next, ++k)
            n->enabled = std::uint16_t((bits >> k) & 1u);
    }
    if (!fits(6, SceneNpcTables::kNpcCount * kNpcRecordBytes)) return;
    for (auto& e : t.npcs) {
        e.name = io.readName();
        e.aiName = io.readName();
        // Both sheets are needed for either lookup. Otherwise the two row pointers stay as they
        // were.
        if (e.scheduleSheet != nullptr && e.aiSheet != nullptr) {
            e.scheduleRow = rowOf(e.scheduleSheet, e.name);
            e.aiRow = rowOf(e.aiSheet, e.aiName);
        }
        unpackNpcState(e, io.readU32());
        unpackNpcCounters(e, io.readU32());
        for (std::uint16_t& v : e.runValues) {
            std::uint8_t be[2];
            io.read(be, 2);
            v = std::uint16_t(be[0] << 8 | be[1]);
        }
        e.runWord = std::int32_t(io.readU32());
        e.runFloat = io.readF32();
        e.runValue0 = io.readU64();
        e.runValue1 = io.readU64();
        io.readVector(e.position);
        io.readVector(e.rotation);
    }
    if (!fits(7, SceneNpcTables::kInterestCount * kNameBytes)) return;
    for (auto& e : t.interests) {
        e.name = io.readName();
        e.scheduleRow = rowOf(tables[kTableInterestSchedule], e.name);
    }
    if (!fits(8, kPlacementSlots * kPlacementBytes)) return;
    SceneSaveServices* services = gServices.load();
    // Done before restoring, so that placements from earlier play do not remain beside the saved
    // ones, even when all saved slots are empty.
    if (services != nullptr) services->resetNpcPlacements();
    for (std::int32_t i = 0; i < kPlacementSlots; ++i) {
        const FixedName name = io.readName();
        const FixedName second = io.readName();
        float position[4];
        io.readVector(position);
        // Tested after the whole record has been read, so an empty slot does not shift the ones
        // behind it.
        if (name.isEmpty()) continue;
        if (services == nullptr) {
            debugPrintf("[SceneDataSheet] no field AI: the saved NPC placement <%s> is dropped\n",
                        name.c_str());
            continue;
        }
        // The saved w carries two flags besides the position: 0 or less sets the first, above 1
        // sets the second, and 1 sets neither. It is then replaced by 1 to make an ordinary point.
        const float w = position[3];
        position[3] = 1.0f;
        services->restoreNpcPlacement(position, name, second, !(w > 0.0f), w > 1.0f);
    }
    if (!fits(9, getSaveSizeEstimate() - kSaveFixedSize)) return;
    // The end is fixed before the service reads, and whatever it leaves is skipped. The reserve is
    // thus found even without a service.
    const std::int32_t suspendEnd = reader.getReadPos() + getSaveSizeEstimate() - kSaveFixedSize;
    if (services != nullptr) services->readSuspendData(reader);
    std::uint8_t skip;
    while (reader.getReadPos() < suspendEnd) reader.read(&skip, 1);
    if (!fits(10, kReserveWords * 4)) return;
    bool damaged = false;
    // A damaged reserve is reported once after all words are read, and what was loaded before it
    // remains in effect.
    for (std::int32_t i = 0; i < kReserveWords; ++i) damaged |= io.readU32() != 0;
    if (damaged) reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "QSAVEのリザーブ領域が壊れている");
}

void SceneDataSheet::keepSkippedWorldState() {
    // Only the field objects (item 2): which chests are opened is the game's progress, while
    // the NPCs' states, the placements and the suspend data belong to a quick save's moment.
    constexpr std::int32_t kFirst = SceneNpcTables::kMobCount * kNameBytes;
    constexpr std::int32_t kSize = SceneNpcTables::kFaObjCount * kFieldObjectBytes;
    // Emptied first, so that a section too short to hold item 2 leaves no bytes pending from an
    // earlier load.
    pendingFieldObjects.clear();
    if (getData() == nullptr || std::min(getLoadedSize(), getCapacity()) < kFirst + kSize) return;
    // The bytes are kept undecoded, exactly kSize of them, which is what readFieldObjects takes in
    // applyPendingFieldObjects.
    pendingFieldObjects.assign(getData() + kFirst, getData() + kFirst + kSize);
}

void SceneDataSheet::applyPendingFieldObjects() {
    if (pendingFieldObjects.empty()) return;
    // Moved into a local so that the state is applied once and a repeated call finds nothing. The
    // local must live as long as io, which holds just a pointer to it.
    const std::vector<std::uint8_t> bytes = std::move(pendingFieldObjects);
    pendingFieldObjects.clear();
    SectionIo io(bytes.data());
    readFieldObjects(*this, io, true);
    debugPrintf("[SceneDataSheet] the loaded game's field objects keep their state on the map\n");
}

// Checks the raw bytes without changing the data sheet and returns null when they pass, or a text
// for the first rule broken. The suspend data is not examined.
const char* SceneDataSheet::checkSaveSection(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size < std::size_t(kSaveFixedSize)) return "shorter than the fixed items";
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    auto nameOk = [&](std::size_t at) { return FixedName::decodeForSave(bytes + at).chars[FixedName::kMaxLength] == 0; };
    auto empty = [&](std::size_t at) { return FixedName::decodeForSave(bytes + at).isEmpty(); };
    const std::size_t name = std::size_t(kNameBytes);
    std::size_t at = 0;
    for (std::int32_t i = 0; i < SceneNpcTables::kMobCount; ++i, at += name)
        if (!nameOk(at)) return "a mob name of 16 characters";
    for (std::int32_t i = 0; i < SceneNpcTables::kFaObjCount; ++i, at += name + 12) {
        if (!nameOk(at)) return "a field-object name of 16 characters";
        // Bits 0 to 5 are all that serialize sets in this word.
        if ((be32(at + name) & ~0x3Fu) != 0) return "a field-object word with bits above bit 5";
    }
    for (std::int32_t i = 0; i < SceneNpcTables::kBtSceneCount; ++i, at += name)
        if (!nameOk(at)) return "a battle-scene-table name of 16 characters";
    std::int32_t rareNames[SceneNpcTables::kEncountAreaCount] = {};
    for (std::int32_t a = 0; a < SceneNpcTables::kEncountAreaCount; ++a)
        for (std::int32_t k = 0; k < SceneNpcTables::kRarePerArea; ++k, at += name) {
            if (!nameOk(at)) return "a rare-encounter name of 16 characters";
            if (!empty(at)) ++rareNames[a];
        }
    for (std::int32_t a = 0; a < SceneNpcTables::kEncountAreaCount; ++a, at += 4)
        if ((be32(at) >> rareNames[a]) != 0) return "rare-encounter flags beyond the area's names";
    // An infinite or not-a-number value would put an NPC nowhere on the map.
    auto finite = [&](std::size_t from, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if ((be32(from + 4 * k) & 0x7F800000u) == 0x7F800000u) return false;
        return true;
    };
    for (std::int32_t i = 0; i < SceneNpcTables::kNpcCount; ++i, at += kNpcRecordBytes) {
        if (!nameOk(at) || !nameOk(at + name)) return "an NPC definition name of 16 characters";
        // The mask is the complement of the bits packNpcState can produce: 0 to 3, 8 to 11 and 16
        // to 23.
        if ((be32(at + 2 * name) & 0xFF00F0F0u) != 0) return "an NPC state word with bits outside the saved fields";
        if ((be32(at + 2 * name + 4) >> 20) != 0) return "an NPC counter word with bits above bit 19";
        // Counted from the end of the two names, byte 24 is runFloat and byte 44 starts the eight
        // floats of position and rotation.
        if (!finite(at + 2 * name + 24, 1) || !finite(at + 2 * name + 44, 8))
            return "an NPC record with a number that is not finite";
    }
    for (std::int32_t i = 0; i < SceneNpcTables::kInterestCount; ++i, at += name)
        if (!nameOk(at)) return "an interest name of 16 characters";
    for (std::int32_t i = 0; i < kPlacementSlots; ++i, at += kPlacementBytes) {
        if (!nameOk(at) || !nameOk(at + name)) return "a placement name of 16 characters";
        if (!finite(at + 2 * name, 4)) return "a placement with a number that is not finite";
    }
    // The reserve is located from the end because the suspend part before it varies in length. The
    // size passed in must therefore be the section's exact size, not that of a larger buffer.
    for (std::size_t r = size - std::size_t(kReserveWords) * 4; r < size; r += 4)
        if (be32(r) != 0) return "a reserve word that is not zero";
    return nullptr;
}

}  // namespace vireo::scene
