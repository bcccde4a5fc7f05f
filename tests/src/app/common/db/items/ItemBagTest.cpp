// Item bags and the bag set: pushes and pops by bag kind, overflow, compact and sort, the
// backup bag, and each bag's saved section.
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"
#include "../MemorySaveCreator.h"

namespace vireo::db::test {
namespace {

// Every test works on its own ItemBagSet, most of them through the set's calls, which take a bag
// number from 0 to 9. Bag 0 spends one entry per unit and can spill into an overflow area, while
// the stackable bags keep one entry per name with a capped count. Return codes carry much of the
// behaviour: a push gives 1 when all fits, 2 when part of it lands in overflow and 0 when it is
// refused. The last test reaches the bags through the party manager instead.
class ItemBagTest : public DbSheetTest {
protected:
    ItemBagSet set_;
};

TEST_F(ItemBagTest, PushesByBagKind) {
    ItemBag* bag = set_.bag(0);  // "ItemBag": 6, extension 6, overflow 4, one entry per unit
    for (int i = 0; i < 6; ++i) ASSERT_EQ(set_.push(0, name("potion"), 1), 1);
    // The six potions already fill the base size, so all the ethers go to entries 6 to 11 and the
    // push answers 2.
    ASSERT_EQ(set_.push(0, name("ether"), 6), 2);   // 16 entries, 10 were free
    // A push is all or nothing: with five units for four free entries not even one is stored.
    EXPECT_EQ(set_.push(0, name("elixir"), 5), 0);  // 4 free: refused whole
    EXPECT_EQ(set_.count(0, name("elixir")), 0);
    EXPECT_EQ(set_.push(0, name("elixir"), 4), 2);
    EXPECT_EQ(set_.count(0, name("ether")), 6);
    EXPECT_EQ(bag->getEntry(5).overflow, 0);
    // Entries past the current size of 6 carry the overflow mark, including those in the extension
    // part.
    for (int i = 6; i < 16; ++i) EXPECT_EQ(bag->getEntry(i).overflow, 1) << i;
    EXPECT_TRUE(set_.hasOverflow(0));
    EXPECT_EQ(set_.usedOverflowLength(0), 10);
    // The index counts from the start of the overflow entries, so 0 is entry 6 of the bag, the
    // first ether.
    EXPECT_EQ(set_.getOverflowEntry(0, 0).name, name("ether"));
    set_.clearOverflow(0);
    EXPECT_FALSE(set_.hasOverflow(0));
    EXPECT_EQ(set_.count(0, name("potion")), 6);
    EXPECT_EQ(set_.usedOverflowLength(0), 0);

    // Stackable: one entry a name, at most 99.
    EXPECT_EQ(set_.push(3, name("ore"), 150), 1);
    EXPECT_EQ(set_.count(3, name("ore")), 99);
    EXPECT_EQ(set_.push(3, name("wood"), 50), 1);
    // 50 and 60 would make 110; the entry stops at 99.
    EXPECT_EQ(set_.push(3, name("wood"), 60), 1);
    EXPECT_EQ(set_.count(3, name("wood")), 99);
    EXPECT_EQ(set_.push(3, FixedName{}, 1), 0);
    ItemBag* keys = set_.bag(4);
    // Fills each entry with a different name, so a new name finds no room while a name already
    // present can still grow.
    for (int i = 0; i < keys->getSize(); ++i) keys->setEntry(i, name(("k" + std::to_string(i)).c_str()), 1);
    EXPECT_EQ(set_.push(4, name("one_more"), 1), 0);  // a stackable bag has no overflow
    EXPECT_EQ(set_.push(4, name("k7"), 1), 1);
    EXPECT_EQ(set_.count(4, name("k7")), 2);
}

// Where a pop empties an entry in a stackable bag, the bag is compacted and the answer is the
// number of entries left, not the number of units taken.
TEST_F(ItemBagTest, PopsCompactsAndReportsByIndex) {
    set_.push(3, name("ore"), 2);
    set_.push(3, name("wood"), 1);
    set_.push(3, name("gem"), 1);
    EXPECT_EQ(set_.pop(3, name("ore"), 1), 1);
    // Asking for more than is held takes what is there. Ore and gem remain, hence 2.
    EXPECT_EQ(set_.pop(3, name("wood"), 5), 2);  // emptied: the compact result, gem moves up
    EXPECT_EQ(set_.getEntry(3, 1).name, name("gem"));
    captureReports();
    EXPECT_EQ(set_.pop(3, name("nothing"), 1), 2);  // 0 from the bag, then the compact
    EXPECT_EQ(count(reports(), "vireo::db::ItemBag::popItem():  item [nothing] is not registered."), 1u);

    set_.push(0, name("potion"), 2);
    // Only the first matching entry is emptied. The second potion stays at index 1, and the gap at
    // index 0 stays too.
    EXPECT_EQ(set_.pop(0, name("potion"), 3), 0);  // one unit an entry; category 0 is not compacted
    EXPECT_EQ(set_.getEntry(0, 0).name, FixedName{});
    EXPECT_EQ(set_.getEntry(0, 1).name, name("potion"));
    // Index 0 is inside the bag but was emptied by the pop above, so this is reported, unlike an
    // index outside the bag.
    EXPECT_EQ(set_.popAt(0, 0, 1), 0);
    EXPECT_EQ(count(reports(), "item [0] is not registered."), 1u);
    EXPECT_EQ(set_.popAt(0, 16, 1), 0);  // outside: quietly nothing
    // Reading the reports also clears them, so an empty text here means that the call with index
    // 16 added none.
    EXPECT_EQ(reports(), "");

    set_.swap(0, 1, 15);
    EXPECT_EQ(set_.getEntry(0, 15).name, name("potion"));
    set_.swap(0, 16, 0);
    set_.swap(0, 0, -1);
    // Kept in a string because a second read would find the reports gone.
    const std::string r = reports();
    EXPECT_EQ(count(r, "vireo::db::ItemBag::swapItems():  item index0 [16] is over the bag size."), 1u);
    EXPECT_EQ(count(r, "item index1 [-1] is over the bag size."), 1u);
    // Entry 15 holds the swapped potion, so it is left alone and the answer is 0.
    EXPECT_EQ(set_.setEntryIfEmpty(0, 15, name("x"), 1), 0);
    EXPECT_EQ(set_.setEntryIfEmpty(0, 3, name("x"), 1), 1);
    EXPECT_EQ(set_.getEntry(0, 3).name, name("x"));

    // Categories run from 0 to 9; both neighbours of that range give size 0 and a report.
    EXPECT_EQ(set_.getSize(10), 0);
    EXPECT_EQ(set_.getSizeWithOver(-1), 0);
    const std::string categories = reports();
    EXPECT_EQ(count(categories, "ItemBagSet::getSize()の不正なアイテムカテゴリ=10"), 1u);
    EXPECT_EQ(count(categories, "ItemBagSet::getSizeWithOver()の不正なアイテムカテゴリ=-1"), 1u);
    EXPECT_EQ(count(categories, std::string("(") + getReportRoleName(22) + ")"), 2u);
}

TEST_F(ItemBagTest, CompactSortSizesAndPermanentItems) {
    ItemBag* acc = set_.bag(2);
    const char* const names[] = {"d", "b", "e", "a", "c", "b"};
    // Places the names three entries apart, so the sort has to close the gaps as well as order the
    // names.
    for (int i = 0; i < 6; ++i) acc->setEntry(i * 3, name(names[i]), i + 1);
    acc->sort(
        [](const ItemBagEntry& a, const ItemBagEntry& b) { return FixedName::compare(a.name, b.name); });
    const char* const sorted[] = {"a", "b", "b", "c", "d", "e"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(acc->getEntry(i).name, name(sorted[i])) << i;
    EXPECT_TRUE(acc->getEntry(6).name.isEmpty());
    // There are no gaps left after the sort, so compact just answers with the six used entries.
    EXPECT_EQ(acc->compact(), 6);

    set_.setSize(0, 20);
    // The size is capped at 12, the base of 6 plus the extension of 6; the 4 overflow entries
    // bring the full length to 16.
    EXPECT_EQ(set_.getSize(0), 12);
    EXPECT_EQ(set_.getSizeWithOver(0), 16);

    addSheet("r_item", {{"keep", {{"u1IsPermanent", "1"}}}, {"lose", {}}});
    set_.push(7, name("lose"), 3);
    set_.push(7, name("unknown"), 1);
    set_.push(7, name("keep"), 2);
    // An item without a row in r_item counts as not permanent, so "unknown" goes along with
    // "lose", and "keep" moves up to the first entry.
    set_.removeNonPermanent(7);
    EXPECT_EQ(set_.getEntry(7, 0).name, name("keep"));
    EXPECT_TRUE(set_.getEntry(7, 1).name.isEmpty());

    struct Names : ItemBagSet::IBagVisitor {
        std::string text;
        void visit(ItemBag* bag) override { text += std::string(bag->getBagName().c_str()) + " "; }
    } visitor;
    set_.visitBags(&visitor);
    EXPECT_EQ(
        visitor.text,
        "ItemBag ItemBagWp ItemBagAcc ItemBagMat ItemBagKey ItemBagAbi ItemBagDeco ItemBagEtc ItemBagCos "
        "ItemBagShi ");
}

// A backup holds both contents and sizes. It outlives a restore and stays until it is dropped.
TEST_F(ItemBagTest, BackupAndRestore) {
    set_.push(0, name("potion"), 1);
    set_.restore();  // no backup: nothing
    EXPECT_EQ(set_.count(0, name("potion")), 1);
    set_.setSize(0, 8);
    set_.backup();
    set_.push(0, name("ether"), 2);
    set_.pop(0, name("potion"), 1);
    set_.setSize(0, 6);
    // By now the bag holds only ethers and has size 6. Had this call replaced the backup, the
    // restore below would bring those back instead of the potion and size 8.
    set_.backup();  // a second backup keeps the first
    set_.restore();
    EXPECT_EQ(set_.count(0, name("potion")), 1);
    EXPECT_EQ(set_.count(0, name("ether")), 0);
    EXPECT_EQ(set_.getSize(0), 8);
    EXPECT_TRUE(set_.isBackedUp());
    set_.dropBackup();
    EXPECT_FALSE(set_.isBackedUp());
    set_.push(0, name("ether"), 1);
    // The backup was dropped, so this changes nothing and the new ether stays.
    set_.restore();
    EXPECT_EQ(set_.count(0, name("ether")), 1);
    set_.resetAll();
    EXPECT_EQ(set_.count(0, name("potion")), 0);
    EXPECT_EQ(set_.getSize(0), 6);
}

TEST_F(ItemBagTest, SectionsSaveTheBagAndItsExtensionOnly) {
    ItemBag* bag = set_.bag(0);
    EXPECT_EQ(bag->getVersion(), 12u);
    EXPECT_EQ(bag->getRevision(), 6u);
    // 12 saved entries of 18 bytes and a 4-byte size in front make 220 bytes.
    EXPECT_EQ(bag->getSizeEstimate(), 12 * 18 + 4);
    bag->setEntry(0, name("potion"), 1);
    bag->setEntry(8, name("ether"), 1);    // in the extension: saved, with a report
    bag->setEntry(13, name("elixir"), 1);  // in the overflow area: not saved
    std::vector<std::uint8_t> bytes(std::size_t(bag->savedFormSize()));
    captureReports();
    ASSERT_EQ(bag->writeSavedForm(bytes.data(), std::int32_t(bytes.size())), 220);
    const std::string r = reports();
    EXPECT_EQ(count(r, "アイテムが溢れたままセーブしました<ItemBag>"), 1u);
    EXPECT_EQ(count(r, std::string("(") + getReportRoleName(23) + ")"), 1u);
    // The size of 6 sits in the last of the four header bytes, high byte first.
    EXPECT_EQ(bytes[3], 6);
    // Skips the header and entry 0; offset 17 is the low byte of the count in entry 1.
    EXPECT_EQ(bytes[4 + 18 + 17], 0);  // entry 1 empty

    MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(bag));
    ASSERT_EQ(creator.save(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(creator.disk.data())), "ItemBag");
    set_.resetAll();
    // Set after the reset and before the load, so that it can only survive if the load leaves this
    // area alone.
    bag->setEntry(14, name("kept"), 1);  // the overflow area is not touched by a load
    ASSERT_EQ(creator.load(), 1);
    EXPECT_EQ(bag->getEntry(0).name, name("potion"));
    EXPECT_EQ(bag->getEntry(8).name, name("ether"));
    EXPECT_TRUE(bag->getEntry(13).name.isEmpty());
    EXPECT_EQ(bag->getEntry(14).name, name("kept"));
    creator.unregisterSerializer(bag);

    // Damaged sections: a size past the extension reads as its limit; a named entry without
    // units reads empty; a short section is refused and changes nothing.
    bytes[0] = 0;
    // 0x01F4 is 500, far above the 12 entries the bag can save.
    bytes[2] = 0x01;
    bytes[3] = 0xF4;    // 500
    bytes[4 + 17] = 0;  // potion's count
    captureReports();
    ASSERT_TRUE(bag->readSavedForm(bytes.data(), std::int32_t(bytes.size())));
    // The stored 500 is cut to 12 and the load still succeeds, so a bad size alone does not lose
    // the section.
    EXPECT_EQ(bag->getSize(), 12);
    EXPECT_TRUE(bag->getEntry(0).name.isEmpty());
    EXPECT_EQ(count(reports(), "stored size 500 above 12"), 1u);
    EXPECT_FALSE(bag->readSavedForm(bytes.data(), std::int32_t(bytes.size()) - 1));
    EXPECT_EQ(bag->getSize(), 12);
}

// Filled by a lambda without captures, which therefore needs a variable outside the test; it is
// cleared before use.
std::vector<std::string> gSections;

TEST_F(ItemBagTest, ThePartyManagerHoldsTheBagsAndRegistersTheirSections) {
    DatabasePartyManager::createInstance();
    DatabasePartyManager* party = DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    gSections.clear();
    setSectionRegisterer([](Gf::SaveDataSerializer* s) {
        FixedName n{};
        s->getName(&n);
        gSections.push_back(n.c_str());
    });
    party->registerSections();
    // Takes the hook out again so that later registrations do not end up in this list.
    setSectionRegisterer(nullptr);
    // The manager, the party and the members come before the bags.
    ASSERT_EQ(gSections.size(), 15u);
    EXPECT_EQ(gSections[0], "db_partyman");
    EXPECT_EQ(gSections[1], "db_party0000");
    EXPECT_EQ(gSections[4], "db_ptmem0002");
    EXPECT_EQ(gSections[5], "ItemBag");
    EXPECT_EQ(gSections[14], "ItemBagShi");
    party->itemBags().push(5, name("abi_0001"), 1);
    party->itemBags().backup();
    party->release();
    // release empties the bags and drops their backup, so a later restore cannot bring the old
    // contents back.
    EXPECT_EQ(party->itemBags().count(5, name("abi_0001")), 0);
    EXPECT_FALSE(party->itemBags().isBackedUp());
    DatabasePartyManager::destroyInstance();
    EXPECT_EQ(DatabasePartyManager::instance(), nullptr);
}

}  // namespace
}  // namespace vireo::db::test
