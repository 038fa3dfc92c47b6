// The message type word: info level, display category and the type filter.
#include <gtest/gtest.h>

#include <string>

#include "QarnMessageType.h"

// Checks two readings of a message type word against tables of examples. One table gives the info
// level and display category expected for a word, the other whether a filter word lets a type word
// through. Each row becomes a test of its own and the tests share no state, so rows can be added
// in any order.
struct CategoryCase
{
    // Becomes the end of the test's name, so it must be unique within the table and use only
    // letters, digits and underscores.
    const char* name;
    int lType;
    int nLevel;
    short nCategory;
    // googletest finds this through the argument's type and prints the name; without it, it would
    // dump the raw bytes of the struct, pointer included.
    friend void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayCategoryTest : public ::testing::TestWithParam<CategoryCase>
{
};

// Level and category are separate answers: 0xA002 has level 2, yet its category is 0 and not the 5
// that an info word of level 2 would suggest.
TEST_P(DisplayCategoryTest, LevelAndCategoryOfAWord)
{
    // -1 stands for a word without the info bit 0x2000, even when its low bits are set, as in
    // 0x0005.
    EXPECT_EQ(QarnInfoLevel(GetParam().lType), GetParam().nLevel);
    EXPECT_EQ(QarnDisplayCategory(GetParam().lType), GetParam().nCategory);
}

// Where several kind bits are set, warning (1) wins over error (2), error over customer (0), and
// customer over info. A pure info word gives 3 plus its level, so 0x2003 gives 6. The low bits 110
// and 111 count as levels 4 and 5, not 6 and 7.
INSTANTIATE_TEST_SUITE_P(Words, DisplayCategoryTest,
                         ::testing::Values(CategoryCase{"error_beats_customer", 0xC000, -1, 2},
                                           CategoryCase{"info_warning_is_warning", 0x3000, 0, 1},
                                           CategoryCase{"info_level_3", 0x2003, 3, 6},
                                           CategoryCase{"bits_110_is_level_4", 0x2006, 4, 7},
                                           CategoryCase{"bits_111_is_level_5", 0x2007, 5, 8},
                                           CategoryCase{"level_bits_without_info_bit", 0x0005, -1,
                                                        0},
                                           CategoryCase{"zero", 0, -1, 0},
                                           CategoryCase{"customer_beats_info", 0xA002, 2, 0},
                                           CategoryCase{"warning_beats_error", 0x5000, -1, 1},
                                           CategoryCase{"info_level_0", 0x2000, 0, 3}),
                         [](const auto& row) { return std::string(row.param.name); });

struct FilterCase
{
    const char* name;
    // Uses the same bits as lType; the low bits are the highest info level let through.
    int lFilter;
    int lType;
    bool bPasses;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class TypeFilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(TypeFilterTest, PassesOrSkips)
{
    EXPECT_EQ(QarnTypeFilterPasses(GetParam().lFilter, GetParam().lType), GetParam().bPasses);
}

// Works out to 0xF005. Its rows show that even a filter with all four kind bits rejects a word
// that has none, such as 0x0005 or 0.
constexpr int ALL_KINDS_LEVEL_5 = 0x8000 | 0x4000 | 0x1000 | 0x2005;

// One shared kind is enough: 0xC000 passes by 0x8000 or by 0x4000 alone. For info words the level
// must not exceed the filter's, so 0x2003 passes 0x2004 but not 0x2002. Filter 0 passes the words
// without a kind bit.
INSTANTIATE_TEST_SUITE_P(
    Words, TypeFilterTest,
    ::testing::Values(FilterCase{"c000_by_customer", 0x8000, 0xC000, true},
                      FilterCase{"c000_by_error", 0x4000, 0xC000, true},
                      FilterCase{"c000_not_by_warning", 0x1000, 0xC000, false},
                      FilterCase{"c000_not_by_level_5", 0x2005, 0xC000, false},
                      FilterCase{"3000_by_warning", 0x1000, 0x3000, true},
                      FilterCase{"3000_by_level_0", 0x2000, 0x3000, true},
                      FilterCase{"3000_by_level_5", 0x2005, 0x3000, true},
                      FilterCase{"3000_not_by_customer", 0x8000, 0x3000, false},
                      FilterCase{"3000_not_by_error", 0x4000, 0x3000, false},
                      FilterCase{"level3_by_level3", 0x2003, 0x2003, true},
                      FilterCase{"level3_by_level4", 0x2004, 0x2003, true},
                      FilterCase{"level3_by_level5", 0x2005, 0x2003, true},
                      FilterCase{"level3_not_by_level0", 0x2000, 0x2003, false},
                      FilterCase{"level3_not_by_level2", 0x2002, 0x2003, false},
                      FilterCase{"0005_by_zero", 0, 0x0005, true},
                      FilterCase{"0005_not_by_level5", 0x2005, 0x0005, false},
                      FilterCase{"0005_not_by_all", ALL_KINDS_LEVEL_5, 0x0005, false},
                      FilterCase{"zero_by_zero", 0, 0, true},
                      FilterCase{"zero_not_by_all", ALL_KINDS_LEVEL_5, 0, false},
                      FilterCase{"customer_level2_by_customer", 0x8000, 0xA002, true},
                      FilterCase{"customer_level2_by_level2", 0x2002, 0xA002, true},
                      FilterCase{"customer_level2_not_by_level1", 0x2001, 0xA002, false},
                      FilterCase{"level0_skips_2001", 0x2000, 0x2001, false},
                      FilterCase{"all_passes_warning", ALL_KINDS_LEVEL_5, 0x1000, true},
                      FilterCase{"all_passes_level5", ALL_KINDS_LEVEL_5, 0x2005, true}),
    [](const auto& row) { return std::string(row.param.name); });
