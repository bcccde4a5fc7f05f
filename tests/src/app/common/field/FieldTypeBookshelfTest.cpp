// The shelf of field books over the demo book table: thickness against the capacity, replacing,
// adding in bulk, compaction, places off the shelf from scripts, rows that vanish, the sums and
// the empty save section.
#include <app/common/field/FieldTypeBookshelf.h>

#include "PeripheryFixture.h"

#include <cstdint>

namespace vireo::field::test {
namespace {

// Puts books from the demo table on a shelf whose capacity is set to 10 and checks thickness,
// places, reports and value sums. The book names tell their thickness, so bk_four counts 4.
// canAdd, canReplace, canSwap and addBooks hold to the capacity, while addBook and setBook go by
// the book and the place and let the sum run over it, so a caller has to ask first. Reports are
// checked by counting their text, and the shelf is new for each test.
class BookshelfTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        addSheet("r_fldtyp_book", FieldTypeBookshelf::kBookSheet);
        fieldGlobals()[FieldTypeBookshelf::kCapacityEntry] = 10;
    }
    FieldTypeBookshelf shelf_;
};

TEST_F(BookshelfTest, ThicknessDecidesWhatStillFits) {
    ASSERT_TRUE(shelf_.addBook(name("bk_four")));
    ASSERT_TRUE(shelf_.addBook(name("bk_five")));
    EXPECT_EQ(9, shelf_.totalThickness());
    EXPECT_FALSE(shelf_.canAdd(name("bk_two")));
    // 9 + 1 reaches 10 exactly, and the capacity itself still fits; bk_two would make 11.
    EXPECT_TRUE(shelf_.canAdd(name("bk_one")));
    EXPECT_FALSE(shelf_.canAdd(name("not_a_book")));
    // Five out, six in: 9 - 5 + 6 = 10 fits; a book not on the shelf cannot be replaced.
    EXPECT_TRUE(shelf_.canReplace(name("bk_six"), name("bk_five")));
    EXPECT_FALSE(shelf_.canReplace(name("bk_six"), name("bk_two")));
    EXPECT_FALSE(shelf_.canReplace(name("bk_six"), name("bk_four")));  // 9 - 4 + 6 = 11
    // Asking whether a book fits reports nothing, even when the answer is no.
    EXPECT_EQ(0u, count("本棚の容量"));
}

TEST_F(BookshelfTest, AnEmptyOldBookSwapsIntoTheFirstEmptyPlace) {
    ASSERT_TRUE(shelf_.addBook(name("bk_four")));
    ASSERT_TRUE(shelf_.addBook(name("bk_five")));
    EXPECT_TRUE(shelf_.canSwap(name("bk_one"), FixedName{}));   // 9 + 1 = 10
    EXPECT_FALSE(shelf_.canSwap(name("bk_two"), FixedName{}));  // 9 + 2 = 11
    EXPECT_TRUE(shelf_.canSwap(FixedName{}, name("bk_five")));  // taking a book off always fits
    EXPECT_TRUE(shelf_.canSwap(name("bk_six"), name("bk_five")));
    EXPECT_FALSE(shelf_.canSwap(name("bk_six"), name("bk_two"))) << "not on the shelf";
    // A full shelf has no empty place to swap into.
    fieldGlobals()[FieldTypeBookshelf::kCapacityEntry] = 1000;
    for (std::int32_t place = 2; place < FieldTypeBookshelf::kPlaces; ++place)
        ASSERT_TRUE(shelf_.setBook(name("bk_one"), place));
    EXPECT_FALSE(shelf_.canSwap(name("bk_one"), FixedName{}));
    // A swap against a book on the shelf reuses its place, so a full shelf does not matter.
    EXPECT_TRUE(shelf_.canSwap(name("bk_two"), name("bk_one")));
}

TEST_F(BookshelfTest, AddBooksStopsAtTheCapacityAndHonoursTheSwitch) {
    // Two make 8 and a third would make 12, so one is left out.
    shelf_.addBooks(name("bk_four"), 3);
    EXPECT_EQ(2, shelf_.countBook(name("bk_four")));
    EXPECT_EQ(8, shelf_.totalThickness());
    shelf_.setAddingEnabled(false);
    // 8 + 1 would fit; the switch alone keeps the book off.
    shelf_.addBooks(name("bk_one"), 2);
    EXPECT_EQ(0, shelf_.countBook(name("bk_one")));
    shelf_.setAddingEnabled(true);
    shelf_.addBooks(name("not_a_book"), 1);
    EXPECT_EQ(2, shelf_.filledCount());
    EXPECT_EQ(0u, count("本ではないアイテム"));  // refused before adding is tried
}

TEST_F(BookshelfTest, AboveTheCapacityIsReportedAndTheSumStillReturned) {
    ASSERT_TRUE(shelf_.setBook(name("bk_six"), 0));
    ASSERT_TRUE(shelf_.setBook(name("bk_five"), 1));
    // setBook accepted 6 + 5 against a capacity of 10, and totalThickness returns the sum uncut.
    EXPECT_EQ(11, shelf_.totalThickness());
    EXPECT_EQ(1u, count("入手した本の厚さの合計<11>は本棚の容量<10>を超えています！"));
}

TEST_F(BookshelfTest, CompactKeepsTheOrder) {
    ASSERT_TRUE(shelf_.setBook(name("bk_one"), 0));
    ASSERT_TRUE(shelf_.setBook(name("bk_two"), 5));
    ASSERT_TRUE(shelf_.setBook(name("bk_four"), 9));
    // Places 0, 5 and 9 move down to 0, 1 and 2, and the places behind them must read empty so
    // that no book is counted twice.
    shelf_.compact();
    EXPECT_EQ("bk_one", str(shelf_.getBook(0)));
    EXPECT_EQ("bk_two", str(shelf_.getBook(1)));
    EXPECT_EQ("bk_four", str(shelf_.getBook(2)));
    for (std::int32_t p = 3; p < FieldTypeBookshelf::kPlaces; ++p) EXPECT_EQ("", str(shelf_.getBook(p))) << p;
    EXPECT_EQ(3, shelf_.filledCount());
    EXPECT_EQ(7, shelf_.totalThickness());
}

TEST_F(BookshelfTest, PlacesOffTheShelfAreRefusedAndReadEmpty) {
    ASSERT_TRUE(shelf_.setBook(name("bk_one"), 31));
    // 32 is the first place past the end and -1 the last before the start. setBook and clearBook
    // share one report text and getBook adds none, so the count is 1 after either.
    for (std::int32_t place : {40, 32, -1, -40}) {
        clearReports();
        EXPECT_EQ("", str(shelf_.getBook(place))) << place;
        const std::string report = "SetBookにて不正アクセスが発生しました！index<" + std::to_string(place) + ">";
        EXPECT_FALSE(shelf_.setBook(name("bk_two"), place)) << place;
        EXPECT_EQ(1u, count(report)) << place;
        clearReports();
        EXPECT_FALSE(shelf_.clearBook(place)) << place;
        EXPECT_EQ(1u, count(report)) << place;
    }
    EXPECT_EQ(1, shelf_.filledCount());
    EXPECT_EQ("bk_one", str(shelf_.getBook(31)));
    EXPECT_FALSE(shelf_.setBook(FixedName{}, 3));
    EXPECT_TRUE(shelf_.clearBook(31));
    EXPECT_TRUE(shelf_.clearBook(31));  // an empty place stays uncounted
    EXPECT_EQ(0, shelf_.filledCount());
}

TEST_F(BookshelfTest, AVanishedRowEmptiesAndUncountsItsPlace) {
    for (std::int32_t p = 0; p < 31; ++p) ASSERT_TRUE(shelf_.setBook(name("bk_one"), p));
    ASSERT_TRUE(shelf_.setBook(name("bk_gone"), 31));  // a book whose row the table no longer has
    std::int32_t first = 0, second = 0;
    // A book without a row makes sumValues answer false until resolveRows has removed it.
    EXPECT_FALSE(shelf_.sumValues(&first, &second));
    shelf_.resolveRows();
    EXPECT_EQ(1u, count("クエスト<bk_gone>が見つからなくなりましたよ！"));
    EXPECT_EQ("", str(shelf_.getBook(31)));
    EXPECT_EQ(31, shelf_.filledCount());
    EXPECT_TRUE(shelf_.sumValues(&first, &second));
    EXPECT_EQ(31, first);
    // The freed place takes a book again instead of the shelf claiming to be full.
    EXPECT_TRUE(shelf_.addBook(name("bk_two")));
    EXPECT_EQ("bk_two", str(shelf_.getBook(31)));
    clearReports();
    EXPECT_FALSE(shelf_.addBook(name("bk_two")));
    EXPECT_EQ(1u, count("本棚に入れる本数が多すぎます！"));
}

TEST_F(BookshelfTest, NonBooksAreRefusedAndTheSumsAddTheBase) {
    EXPECT_FALSE(shelf_.addBook(name("potion")));
    EXPECT_EQ(1u, count("本ではないアイテム<potion>を本棚に入れようとしてます！"));
    EXPECT_FALSE(shelf_.isBook(name("potion")));
    EXPECT_TRUE(shelf_.isBook(name("bk_five")));
    ASSERT_TRUE(shelf_.addBook(name("bk_five")));
    ASSERT_TRUE(shelf_.addBook(name("bk_four")));
    EXPECT_TRUE(shelf_.addBaseValue(0, 10));
    EXPECT_TRUE(shelf_.addBaseValue(1, -1));
    // There are two sums, so 0 and 1 are the valid indexes.
    EXPECT_FALSE(shelf_.addBaseValue(2, 5));
    std::int32_t first = 0, second = 0;
    EXPECT_TRUE(shelf_.sumValues(&first, &second));
    // The base 10 plus the rows' first values, 3 of bk_five and 1 of bk_four.
    EXPECT_EQ(10 + 3 + 1, first);
    EXPECT_EQ(-1 + 4 + 2, second);
}

// Base values and row values near the 32-bit limits: the sums stop at the limits instead of
// coming round to the other sign.
TEST_F(BookshelfTest, SumsStopAtTheLimitsOfTheirWords) {
    ASSERT_TRUE(shelf_.addBook(name("bk_five")));  // values 3 and 4
    EXPECT_TRUE(shelf_.addBaseValue(0, INT32_MAX - 1));
    EXPECT_TRUE(shelf_.addBaseValue(1, INT32_MIN));
    // The base stops at INT32_MIN by itself, so the -5 is lost and the book's 4 is added to the
    // limit.
    EXPECT_TRUE(shelf_.addBaseValue(1, -5));
    std::int32_t first = 0, second = 0;
    EXPECT_TRUE(shelf_.sumValues(&first, &second));
    EXPECT_EQ(INT32_MAX, first);
    EXPECT_EQ(INT32_MIN + 4, second);
    EXPECT_TRUE(shelf_.addBaseValue(0, INT32_MAX));
    // The base was cut to INT32_MAX by the call before; -10 counts from there, and 3 from the row
    // gives INT32_MAX - 7.
    EXPECT_TRUE(shelf_.addBaseValue(0, -10));
    EXPECT_TRUE(shelf_.sumValues(&first, &second));
    EXPECT_EQ(INT32_MAX - 10 + 3, first);
}

TEST_F(BookshelfTest, TheSaveSectionIsNamedAndEmpty) {
    FixedName n{};
    shelf_.getName(&n);
    EXPECT_EQ("Bookshelf", str(n));
    EXPECT_EQ(0u, shelf_.getVersion());
    EXPECT_EQ(0u, shelf_.getRevision());
    EXPECT_EQ(0, shelf_.getSizeEstimate());
    EXPECT_EQ(0, shelf_.isWorldState());
}

}  // namespace
}  // namespace vireo::field::test
