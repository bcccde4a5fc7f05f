/*
 * Hands out root and link keys from one array of 32-bit cells placed after the pool object, with
 * the value slots behind the cells. A cell holds the next key in its low 24 bits and state flags
 * above them; the same next field threads both a root's chain and the blank lists. Creating a key
 * takes the lowest blank one or else raises a high-water mark, and freeing goes through
 * ReturnKey_, which serves roots and links alike. Counts and marks include the reserved key 0, so
 * a count equal to its mark means there are no gaps.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Pool.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Pool {

// The tables are found from the object's address, so the object must fit ahead of them.
static_assert(sizeof(BasePool) <= BasePool::kHeaderSize, "the pool object must fit in its header");

namespace {

constexpr std::uint32_t kNextMask = 0x00FFFFFF;
constexpr std::uint32_t kRootInUse = 0x02000000;
constexpr std::uint32_t kLinkInUse = 0x04000000;
constexpr std::uint32_t kReserved = 0x08000000;

std::uint32_t NextOf(std::uint32_t cell) { return cell & kNextMask; }
// Replaces only the low 24 bits; the flags of the cell stay as they were.
void SetNext(std::uint32_t& cell, std::uint32_t next) { cell = (cell & ~kNextMask) | (next & kNextMask); }

Io::Printer* Out() { return Io::Printer::GetInstance(); }

}  // namespace

// Lets ReturnKey_ treat both kinds of key alike. For a root, Cell is the first of its two cells,
// the one with the flags and the next key.
struct BasePool::Kind {
    const BasePool* pool;
    bool roots;
    std::uint32_t& Cell(std::uint32_t key) const {
        return pool->Cells()[roots ? pool->RootCell(key) : key];
    }
    bool InUse(std::uint32_t key) const {
        return (Cell(key) & ((roots ? kRootInUse : kLinkInUse) | kReserved)) != 0;
    }
};

// Holds only while the pool object sits at the very start of its block.
std::uint32_t* BasePool::Cells() const {
    return reinterpret_cast<std::uint32_t*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + kHeaderSize);
}

void* BasePool::GetValue(std::uint32_t link) const {
    char* values = reinterpret_cast<char*>(Cells() + cellCapacity_);
    return values + std::size_t(link & kNextMask) * valueSize_;
}

BasePool::BasePool(std::uint32_t blockSize, std::uint32_t valueSize) {
    // The header size is compared first, so the subtraction after it cannot wrap.
    if (valueSize % 4 != 0 || blockSize < kHeaderSize || 2ull * (valueSize + 4) >= blockSize - kHeaderSize)
        Io::StopProgram("[BasePool] construction with a bad block or value size", false);
    // Each cell is paid for together with one value slot. A block of 1088 bytes with 12-byte
    // values gives (1088 - 64) / 16 = 64 cells; root 0 takes cells 62 and 63, root 1 cells 60 and
    // 61, and the values start at byte 64 + 256 = 320.
    std::uint32_t capacity = (blockSize - kHeaderSize) / (valueSize + 4);
    if (capacity & 1) --capacity;
    if (capacity > kMaxCells) capacity = kMaxCells - 1;
    cellCapacity_ = capacity;
    valueSize_ = valueSize;
    // Only the cells are cleared. Value slots keep whatever bytes they had, here and when a link
    // key is reused, so the owner writes the value after creating the link.
    std::memset(Cells(), 0, std::size_t(capacity) * 4);
    // Root 0 and link 0 are reserved: key 0 means none.
    Cells()[0] = kReserved;
    Cells()[RootCell(0)] = kReserved;
    rootCount_ = rootHighWater_ = 1;
    linkCount_ = linkHighWater_ = 1;
    // One cell for link 0 and two for root 0.
    peakCells_ = 3;
}

// A blank key can be reused without growing either end, so only an empty blank list needs the
// test. With 64 cells the sum must be below 61: at 60 a root may still be created, which brings it
// to 62, and the next new key stops.
void BasePool::HasSpace_(std::uint32_t blankHead) const {
    if (blankHead != 0) return;
    if (linkHighWater_ + 2 * rootHighWater_ < cellCapacity_ - 3) return;
    Io::StopProgram("[BasePool] buffer over.");
}

// Measures the high-water marks, so gaps left by freed keys count as used. The peak never goes
// down.
void BasePool::RaisePeak_() {
    const std::uint32_t use = linkHighWater_ + 2 * rootHighWater_;
    if (use > peakCells_) peakCells_ = use;
}

void BasePool::CheckRoot_(std::uint32_t root) const {
    if (!(root & kRootBit)) Io::StopProgram("[BasePool] not a root key.");
    const std::uint32_t index = root & ~kRootBit;
    if (index == 0 || index >= rootHighWater_ || !(Cells()[RootCell(index)] & kRootInUse))
        Io::StopProgram("[BasePool] root key not in use.");
}

std::uint32_t BasePool::CreateRootKey() {
    HasSpace_(blankRootHead_);
    std::uint32_t key;
    if (blankRootHead_ == 0) {
        key = rootHighWater_++;
        ++rootCount_;
        RaisePeak_();
    } else {
        key = blankRootHead_;
        ++rootCount_;
        blankRootHead_ = NextOf(Cells()[RootCell(key)]);
        // Equal again means the last gap was just filled; the tail must be cleared with the head.
        if (rootCount_ == rootHighWater_) blankRootHead_ = blankRootTail_ = 0;
    }
    Cells()[RootCell(key)] = kRootInUse;
    // The second cell of a root holds the last link of its chain, 0 while the chain is empty.
    Cells()[RootCell(key) + 1] = 0;
    return key | kRootBit;
}

std::uint32_t BasePool::CreateLinkKey(std::uint32_t root) {
    CheckRoot_(root);
    HasSpace_(blankLinkHead_);
    std::uint32_t key;
    if (blankLinkHead_ == 0) {
        key = linkHighWater_++;
        ++linkCount_;
        RaisePeak_();
    } else {
        key = blankLinkHead_;
        ++linkCount_;
        blankLinkHead_ = NextOf(Cells()[key]);
        if (linkCount_ == linkHighWater_) blankLinkHead_ = blankLinkTail_ = 0;
    }
    std::uint32_t* cells = Cells();
    // Also wipes the blank-list next key, which had to be read before this.
    cells[key] = kLinkInUse;
    const std::uint32_t head = RootCell(root & ~kRootBit);
    // The stored tail makes appending a constant step, however long the chain is.
    const std::uint32_t tail = cells[head + 1];
    if (tail == 0)
        SetNext(cells[head], key);
    else
        SetNext(cells[tail], key);
    cells[head + 1] = key;
    return key;
}

// Freeing the first link is immediate; any other needs a walk to find its predecessor. A link in
// use under a different root is not met on that walk and stops the program.
std::uint32_t BasePool::FreeLinkKey_(std::uint32_t root, std::uint32_t link) {
    CheckRoot_(root);
    if ((link & kRootBit) || link == 0 || link >= linkHighWater_ || !(Cells()[link] & kLinkInUse))
        Io::StopProgram("[BasePool] link key not in use.");
    std::uint32_t* cells = Cells();
    const std::uint32_t head = RootCell(root & ~kRootBit);
    const std::uint32_t next = NextOf(cells[link]);
    if (NextOf(cells[head]) == link) {
        SetNext(cells[head], next);
        if (next == 0) cells[head + 1] = 0;
    } else {
        std::uint32_t previous = NextOf(cells[head]);
        while (previous != 0 && NextOf(cells[previous]) != link) previous = NextOf(cells[previous]);
        if (previous == 0) {
            char message[96];
            std::snprintf(message, sizeof message, "[BasePool] FreeLinkKey_ error. missing key(x%08x)", link);
            Io::StopProgram(message);
        }
        SetNext(cells[previous], next);
        if (next == 0) cells[head + 1] = previous;
    }
    // Cleared before ReturnKey_, because SetNext keeps the flags and a blank cell would otherwise
    // still look in use.
    cells[link] = 0;
    ReturnKey_(Kind{this, false}, link, linkCount_, linkHighWater_, blankLinkHead_, blankLinkTail_);
    --linkCount_;
    return next;
}

void BasePool::FreeLinkKeys(std::uint32_t root) {
    CheckRoot_(root);
    // Takes the first link each time, so no predecessor walk is needed.
    const std::uint32_t head = RootCell(root & ~kRootBit);
    while (std::uint32_t link = NextOf(Cells()[head])) FreeLinkKey_(root, link);
}

void BasePool::FreeRootKey(std::uint32_t root) {
    if (!(root & kRootBit)) Io::StopProgram("[BasePool] not a root key.");
    // The links go first, while the root still carries its in-use flag, which CheckRoot_ demands
    // for each of them.
    FreeLinkKeys(root);
    const std::uint32_t index = root & ~kRootBit;
    Cells()[RootCell(index)] = 0;
    Cells()[RootCell(index) + 1] = 0;
    ReturnKey_(Kind{this, true}, index, rootCount_, rootHighWater_, blankRootHead_, blankRootTail_);
    --rootCount_;
}

// Expects count to still include the key, so callers decrement afterwards. The blank list holds
// exactly the gaps below the mark, in ascending order; that order lets one cut drop all keys above
// a lowered mark.
void BasePool::ReturnKey_(const Kind& kind, std::uint32_t key, std::uint32_t count, std::uint32_t& highWater,
                          std::uint32_t& blankHead, std::uint32_t& blankTail) {
    if (key + 1 == highWater) {
        if (count == highWater) {
            --highWater;
            return;
        }
        std::uint32_t newHighWater = 0;
        // Drops past any blank keys just below the freed one. With links 2 and 4 blank and 5
        // freed, the mark falls from 6 to 4, and the list is cut to 2 alone. Key 0 is reserved and
        // counts as in use, so the mark never falls below 1.
        for (std::uint32_t k = key; k-- > 0;) {
            if (kind.InUse(k)) {
                newHighWater = k + 1;
                break;
            }
        }
        highWater = newHighWater;
        if (blankHead == 0) return;
        if (newHighWater == 0 || newHighWater <= blankHead) {
            blankHead = blankTail = 0;
            return;
        }
        if (blankTail < newHighWater) return;
        std::uint32_t last = blankHead;
        while (NextOf(kind.Cell(last)) != 0 && NextOf(kind.Cell(last)) < newHighWater) last = NextOf(kind.Cell(last));
        SetNext(kind.Cell(last), 0);
        blankTail = last;
        return;
    }
    if (blankHead == 0) {
        SetNext(kind.Cell(key), 0);
        blankHead = blankTail = key;
    } else if (key < blankHead) {
        SetNext(kind.Cell(key), blankHead);
        blankHead = key;
    } else {
        // Finds the last blank key below this one: returning 5 to the list 2, 7 gives 2, 5, 7.
        std::uint32_t previous = blankHead;
        while (NextOf(kind.Cell(previous)) != 0 && NextOf(kind.Cell(previous)) < key)
            previous = NextOf(kind.Cell(previous));
        const std::uint32_t after = NextOf(kind.Cell(previous));
        SetNext(kind.Cell(key), after);
        SetNext(kind.Cell(previous), key);
        if (after == 0) blankTail = key;
    }
}

std::uint32_t BasePool::GetLinkKeyHead(std::uint32_t root) const {
    CheckRoot_(root);
    return NextOf(Cells()[RootCell(root & ~kRootBit)]);
}

std::uint32_t BasePool::GetNextLinkKey(std::uint32_t link) const { return NextOf(Cells()[link & kNextMask]); }

// Compares raw bytes, padding included, and returns the first match in chain order. With a value
// size of 0 the first link matches.
std::uint32_t BasePool::FindLinkKey(std::uint32_t root, const void* value) const {
    for (std::uint32_t link = GetLinkKeyHead(root); link; link = GetNextLinkKey(link))
        if (std::memcmp(GetValue(link), value, valueSize_) == 0) return link;
    return 0;
}

// Counts from 0: in a chain 4, 7, 9, n = 1 gives 7 and n = 3 gives 0.
std::uint32_t BasePool::GetLinkKeyAt(std::uint32_t root, std::uint32_t n) const {
    std::uint32_t link = GetLinkKeyHead(root);
    for (; link && n > 0; --n) link = GetNextLinkKey(link);
    return link;
}

void BasePool::DebugPrint() const { DebugPrint_("[BasePool] debug print. -----------"); }

void BasePool::PrintLinkLine_(std::uint32_t n, std::uint32_t link) const {
    Out()->PrintDebug("%d.\t\tlinkkey(x%08x)", n, link);
}

void BasePool::DebugPrint_(const char* banner) const {
    Io::Printer* out = Out();
    out->PrintDebug("%s", banner);
    out->PrintDebug("\t\t\t\tkey.\t\tcount(%d), max(%d), blank(%d)", rootCount_, rootHighWater_, blankRootHead_);
    out->PrintDebug("\t\t\t\tlinkkey.\tcount(%d), max(%d), blank(%d)", linkCount_, linkHighWater_, blankLinkHead_);
    out->IncreaseIndent();
    const std::uint32_t* cells = Cells();
    for (std::uint32_t index = 1; index < rootHighWater_; ++index) {
        // Freed roots below the mark are skipped here and show up in the blank list further down.
        if (!(cells[RootCell(index)] & kRootInUse)) continue;
        out->PrintDebug("root-key(x%08x)", index | kRootBit);
        out->IncreaseIndent();
        std::uint32_t n = 0;
        for (std::uint32_t link = NextOf(cells[RootCell(index)]); link; link = NextOf(cells[link]))
            PrintLinkLine_(n++, link);
        if (n == 0) out->PrintDebug("non");
        out->DecreaseIndent();
    }
    out->PrintDebug("blank root-key");
    out->IncreaseIndent();
    std::uint32_t n = 0;
    for (std::uint32_t key = blankRootHead_; key; key = NextOf(cells[RootCell(key)]))
        out->PrintDebug("%d.\t\tkey(x%08x)", n++, key | kRootBit);
    if (n == 0) out->PrintDebug("non");
    out->DecreaseIndent();
    out->PrintDebug("blank link-key");
    out->IncreaseIndent();
    n = 0;
    for (std::uint32_t key = blankLinkHead_; key; key = NextOf(cells[key]))
        out->PrintDebug("%d.\t\tlinkkey(x%08x)", n++, key);
    if (n == 0) out->PrintDebug("non");
    out->DecreaseIndent();
    out->DecreaseIndent();
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Pool
