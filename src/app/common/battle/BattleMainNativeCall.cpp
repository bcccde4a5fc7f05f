// The battle main object's end of the scripts' generic native call: one table of id -> entry,
// so an id without an entry and the ids that do nothing fall out of the table itself. Entries
// whose operations have not landed yet say so once per call and answer 0.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCharaIterator.h>
#include <app/common/battle/BattleMain.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdint>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
// The highest valid id, not a count: the table has kLastId + 1 = 116 entries so that an id can
// index it directly.
constexpr std::int32_t kLastId = 115;

// The name is held by reference, so the arguments are valid just for the duration of the call. An
// entry must not keep them.
struct NativeArgs {
    std::int32_t a0, a1, a2, a3;
    const FixedName& name;
};

using NativeFn = std::int32_t (*)(BattleMain&, const NativeArgs&);

// Undefined and Pending both report an error and answer 0, Silent answers 0 without a report, and
// Run is the one kind whose function is called.
enum class EntryKind : std::uint8_t { Undefined, Silent, Run, Pending };

// The defaults matter: an entry nobody fills in, such as id 0, and the temporary made for an id
// out of range both read as Undefined.
struct NativeEntry {
    EntryKind kind = EntryKind::Undefined;
    NativeFn run = nullptr;
};

// Thousandths to units, and hundredths.
float m(std::int32_t x) { return float(x) * 0.001f; }
// For example, 150 becomes 1.5.
float c(std::int32_t x) { return float(x) * 0.01f; }

// The characters of an iterator kind that pass the filter flags: how many, or the n-th's handle.
std::int32_t countCharas(std::int32_t kind, std::int32_t filter) {
    std::int32_t count = 0;
    for (BattleCharaIterator it(kind, std::uint32_t(filter)); it.current != nullptr; it.next()) ++count;
    return count;
}
// Walks the same iterator as countCharas, so with the same kind and filter the indices 0 to count
// - 1 give handles. A negative n, or one past the end, gives -1.
std::int32_t nthCharaHandle(std::int32_t kind, std::int32_t n, std::int32_t filter) {
    if (n < 0) return -1;
    for (BattleCharaIterator it(kind, std::uint32_t(filter)); it.current != nullptr; it.next())
        if (n-- == 0) return it.current->getHandle();
    return -1;
}

// Turns the bit number into a mask for debug option word 0, so bit 24 becomes 0x01000000.
void setFirstDebugWordBit(std::int32_t bit, bool on) { setDebugOptionBits(0, 1u << bit, on); }

struct NativeTable {
    NativeEntry entries[kLastId + 1];

    // Sets kind and function together, which is why nativeCall can call the function without a
    // null test. The id is not checked and must lie within 0 to 115.
    void run(std::int32_t id, NativeFn fn) { entries[id] = {EntryKind::Run, fn}; }

    // The order of the steps matters: all ids start as Pending, the two lists then take some back,
    // and the run calls replace the kind of those that have a function. A run call placed before
    // the loops would be overwritten.
    NativeTable() {
        // Every id of 1..115 exists except these; ids built later are pending until then.
        for (std::int32_t id = 1; id <= kLastId; ++id) entries[id].kind = EntryKind::Pending;
        for (std::int32_t id : {3, 38, 40, 43, 60}) entries[id].kind = EntryKind::Undefined;
        for (std::int32_t id : {4, 5, 6, 32, 101}) entries[id].kind = EntryKind::Silent;

        run(9, [](BattleMain& b, const NativeArgs&) { return b.playerHandle; });
        run(10, [](BattleMain& b, const NativeArgs&) { return b.battleTimeMs; });
        run(11, [](BattleMain& b, const NativeArgs& a) {
            b.timeLimit.parameter = a.a0;
            b.timeLimit.limitMs = a.a1;
            return 0;
        });
        run(12, [](BattleMain& b, const NativeArgs&) {
            b.timeLimit.begin();
            return 0;
        });
        run(13, [](BattleMain& b, const NativeArgs&) {
            b.timeLimit.stop();
            return 0;
        });
        run(14, [](BattleMain& b, const NativeArgs&) { return b.timeLimit.expired() ? 1 : 0; });
        run(16, [](BattleMain& b, const NativeArgs&) { return b.timeLimit.remaining(); });
        run(17, [](BattleMain&, const NativeArgs&) { return 0; });
        // Here and in the entries like it, the comma operator makes the setter's call yield 0 as
        // the script's answer.
        run(22, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(24, true), 0; });
        run(23, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(24, false), 0; });
        run(24, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(25, true), 0; });
        run(25, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(25, false), 0; });
        run(26, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(26, true), 0; });
        run(27, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(26, false), 0; });
        // The cast through int8_t keeps the sign of a style stored in one byte: 255 reaches the
        // script as -1.
        run(28, [](BattleMain& b, const NativeArgs&) { return std::int32_t(std::int8_t(b.currentStyle)); });
        // The counting entries take the filter as their first argument. Their n-th partners take
        // the index first and the filter second.
        run(44, [](BattleMain&, const NativeArgs& a) { return countCharas(2, a.a0); });
        run(45, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(2, a.a0, a.a1); });
        run(46, [](BattleMain&, const NativeArgs& a) { return countCharas(4, a.a0); });
        run(47, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(4, a.a0, a.a1); });
        run(69, [](BattleMain&, const NativeArgs& a) { return countCharas(12, a.a0); });
        run(70, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(12, a.a0, a.a1); });
        run(63, [](BattleMain& b, const NativeArgs&) { return b.heldSceneTimeMs; });
        // Answers 1 when the character pool has no free place left, not when it has one.
        run(68, [](BattleMain&, const NativeArgs&) { return battleCharaPoolFree() == 0 ? 1 : 0; });
        run(29, [](BattleMain& b, const NativeArgs&) { return b.setFlag(29, true), 0; });
        run(30, [](BattleMain& b, const NativeArgs&) { return b.setFlag(29, false), 0; });
        run(31, [](BattleMain& b, const NativeArgs&) { return b.flag(78) ? 1 : 0; });
        run(33, [](BattleMain& b, const NativeArgs&) { return b.setFlag(40, false), 0; });
        run(34, [](BattleMain& b, const NativeArgs&) { return b.setFlag(40, true), 0; });
        // The scale arrives in hundredths, so 50 stores 0.5. Flag 72 is set for exactly 0 and
        // cleared for other values, so it follows each change.
        run(35, [](BattleMain& b, const NativeArgs& a) {
            b.lightScale[0] = c(a.a0);
            b.setFlag(72, a.a0 == 0);
            return 0;
        });
        // Gives the scale back in hundredths; the cast cuts off the fraction instead of rounding.
        run(36, [](BattleMain& b, const NativeArgs&) { return std::int32_t(b.lightScale[0] * 100.0f); });
        run(39, [](BattleMain& b, const NativeArgs&) { return b.setFlag(18, true), 0; });
        run(41, [](BattleMain& b, const NativeArgs& a) { return b.lightScale[1] = c(a.a0), 0; });
        run(48, [](BattleMain& b, const NativeArgs&) { return b.setFlag(49, true), 0; });
        run(49, [](BattleMain& b, const NativeArgs&) { return b.setFlag(49, false), 0; });
        run(52, [](BattleMain& b, const NativeArgs&) { return b.setFlag(28, true), 0; });
        run(53, [](BattleMain& b, const NativeArgs&) { return b.setFlag(28, false), 0; });
        run(59, [](BattleMain& b, const NativeArgs&) { return b.sceneId; });
        run(65, [](BattleMain& b, const NativeArgs&) { return b.setFlag(84, false), 0; });
        run(66, [](BattleMain& b, const NativeArgs&) { return b.setFlag(84, true), 0; });
        run(67, [](BattleMain&, const NativeArgs&) { return 0; });
        // The four components arrive in thousandths, as the call carries integers: 1500 becomes
        // 1.5.
        run(71, [](BattleMain& b, const NativeArgs& a) {
            b.pushScriptVector(Varn::Kiva::Engine::Math::Vector(m(a.a0), m(a.a1), m(a.a2), m(a.a3)));
            return 0;
        });
        run(74, [](BattleMain& b, const NativeArgs& a) { return b.setFlag(63, a.a0 != 0), 0; });
        run(75, [](BattleMain& b, const NativeArgs& a) { return b.setFlag(64, a.a0 != 0), 0; });
        run(80, [](BattleMain& b, const NativeArgs& a) {
            b.debugHandle = a.a0;
            b.debugWord = a.a1;
            return 0;
        });
        run(82, [](BattleMain& b, const NativeArgs&) { return b.setFlag(68, false), 0; });
        run(86, [](BattleMain& b, const NativeArgs&) { return b.battleResult; });
    }
};

// The table is built on the first call and is constant afterwards, so later calls just read it.
const NativeTable& nativeTable() {
    static const NativeTable table;
    return table;
}

}  // namespace

// The entries read and write the battle's fields without locking, so the caller must hold the
// battle's lock, as battleNativeCall does.
std::int32_t BattleMain::nativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                    std::int32_t a3, const FixedName& name) {
    // The range is tested before the table is indexed, because the id comes straight from a
    // script. An id such as -1 or 116 gets a default entry and is reported as Undefined.
    const NativeEntry entry = id >= 0 && id <= kLastId ? nativeTable().entries[id] : NativeEntry{};
    switch (entry.kind) {
    case EntryKind::Undefined:
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "未定義<%d>のコマンドが呼ばれました", id);
        return 0;
    case EntryKind::Silent:
        return 0;
    case EntryKind::Pending:
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "battle native call %d is not handled yet", id);
        return 0;
    case EntryKind::Run:
        break;
    }
    return entry.run(*this, NativeArgs{a0, a1, a2, a3, name});
}

}  // namespace vireo::battle
