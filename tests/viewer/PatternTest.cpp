// The filter bar's regular expressions on cells' UTF-8 bytes against QRegularExpression on the
// same cells' text: a table of patterns (Unicode classes, case without regard to it outside
// ASCII, anchors, lookarounds, \b, dot and line ends, empty matches), each with and without
// "match case", on cells of every kind, valid UTF-8 or not.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <string>
#include <thread>
#include <vector>

#include "QuorvelRegex.h"
#include "QuorvelToolContext.h"

namespace {

using namespace std::string_literals;

// The cells, as a row's cells hold them (UTF-8 bytes, whatever they are).
const std::vector<std::string>& Cells()
{
    static const std::vector<std::string> s_stCells = {
        "",
        "Disk full",
        "disk checked",
        "DISK gone (sda)",
        "Order ORD-0042 received with SKU-3310 reserved in Lyon",
        "42",
        "x42",
        "full",
        "line\n",
        "one\ntwo",
        "a\nb",
        "a\rb",
        "a\r\nb",
        "aab",
        "café",
        "CAFÉ au lait",
        "été",
        "ÉTÉ",
        "straße",
        "STRASSE",
        "K",
        "\u212A",  // KELVIN SIGN, which folds to k
        "Σίσυφος",
        "ΣΊΣΥΦΟΣ",
        "ς",
        "İstanbul",
        "ı",
        "\U0001F600",
        "a\U0001F600b",
        "e\u0301",
        "\u00A0",
        "日本語のログ",
        "\xEF\xBB\xBF"
        "Disk full",     // a byte order mark first
        "Disk\0full"s,   // a NUL inside
        "\xEF\xBF\xBF",  // U+FFFF, a noncharacter
        "\xEF\xB7\x90",  // U+FDD0, a noncharacter
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate,
        // beyond U+10FFFF, a byte never used, Latin-1.
        "\x80"
        "abc",
        "abc\xC3",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF",
        "caf\xE9",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaab",
    };
    return s_stCells;
}

// Whether the cell's bytes answer for QRegularExpression: valid UTF-8 (Qt's text of it holds
// exactly those bytes again) without a byte order mark first.
bool AnswersOnBytes(const std::string& stCell)
{
    const QString stText = QString::fromUtf8(stCell.data(), static_cast<qsizetype>(stCell.size()));
    return stText.toStdString() == stCell && stCell.rfind("\xEF\xBB\xBF", 0) != 0;
}

struct PatternCase
{
    const char* name;
    const char* pcPattern;
    bool bOnBytes = true;  // false: the pattern does not compile on bytes, Qt answers each cell
};

class PatternTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(PatternTest, AnswersAsQtDoesOnEveryCell)
{
    const QString stPattern = QString::fromUtf8(GetParam().pcPattern);
    for (const bool bMatchCase : {false, true}) {
        const QRegularExpression qt(stPattern, bMatchCase
                                                   ? QRegularExpression::NoPatternOption
                                                   : QRegularExpression::CaseInsensitiveOption);
        ASSERT_TRUE(qt.isValid()) << qt.errorString().toStdString();
        const std::shared_ptr<const CQuorvelMatcher> pMatcher =
            QuorvelPatternMatcher(stPattern, bMatchCase);
        ASSERT_NE(pMatcher, nullptr);
        const std::unique_ptr<CQuorvelMatcher> pClone = pMatcher->Clone();
        ASSERT_NE(pClone, nullptr);
        const CQuorvelRegex regex(stPattern.toStdString(), bMatchCase);
        EXPECT_EQ(regex.IsUsable(), GetParam().bOnBytes);
        for (const std::string& stCell : Cells()) {
            const bool bQt =
                qt.match(QString::fromUtf8(stCell.data(), static_cast<qsizetype>(stCell.size())))
                    .hasMatch();
            SCOPED_TRACE(::testing::Message()
                         << "cell \"" << stCell << "\"" << (bMatchCase ? ", match case" : ""));
            EXPECT_EQ(pMatcher->In(stCell), bQt);
            EXPECT_EQ(pClone->In(stCell), bQt);
            const EQuorvelFound eFound = regex.Find(stCell.data(), stCell.size());
            if (GetParam().bOnBytes && AnswersOnBytes(stCell)) {
                // Answered on the bytes, not handed back to Qt.
                EXPECT_EQ(eFound, bQt ? EQuorvelFound::Yes : EQuorvelFound::No);
            } else {
                EXPECT_EQ(eFound, EQuorvelFound::Unsure);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTest,
    ::testing::Values(
        PatternCase{"literal", "disk"}, PatternCase{"digits_and_spaces", "SKU-\\d+ reserved in"},
        PatternCase{"upper_then_lower", "\\p{Lu}\\p{Ll}+"}, PatternCase{"script", "\\p{Greek}+"},
        PatternCase{"han", "^\\p{Han}+"}, PatternCase{"letter_class", "^\\p{L}+$"},
        PatternCase{"word_is_ascii", "\\w+\u00E9"}, PatternCase{"word_then_end", "^\\w+$"},
        PatternCase{"non_ascii_letters", "\u00C9T\u00C9"}, PatternCase{"sharp_s", "stra\u00DFe"},
        PatternCase{"kelvin", "^k$"}, PatternCase{"sigma", "\u03C3"},
        PatternCase{"dotted_capital_i", "^i"},
        PatternCase{"range_outside_ascii", "[\u00E0-\u00FF]"}, PatternCase{"anchors", "^Disk"},
        PatternCase{"end", "full$"}, PatternCase{"whole_subject", "\\Afull\\z"},
        PatternCase{"empty_subject", "^$"}, PatternCase{"end_before_last_line_feed", "line$"},
        PatternCase{"start_is_not_after_line_feed", "^two"},
        PatternCase{"multiline_inline", "(?m)^two$"}, PatternCase{"lookahead", "disk(?= full)"},
        PatternCase{"negative_lookahead", "^disk(?!s)"}, PatternCase{"lookbehind", "(?<=\u00E9)t"},
        PatternCase{"negative_lookbehind", "(?<!\\d)42"},
        PatternCase{"word_boundary", "\\bdisk\\b"}, PatternCase{"not_boundary", "\\Bisk"},
        PatternCase{"boundary_before_non_ascii", "\\bcaf\\b"},
        PatternCase{"unicode_words_inline", "(*UCP)\\bcaf\\b"}, PatternCase{"dot", "a.b"},
        PatternCase{"dot_all_inline", "(?s)a.b"}, PatternCase{"any_line_end", "a\\Rb"},
        PatternCase{"not_a_line_feed", "a\\Nb"}, PatternCase{"one_character", "^.$"},
        PatternCase{"two_characters", "^..$"}, PatternCase{"grapheme", "^\\X$"},
        PatternCase{"horizontal_space", "\\h"}, PatternCase{"code_point", "\\x{1F600}"},
        PatternCase{"beyond_ascii", "[\\x{80}-\\x{10FFFF}]"},
        PatternCase{"noncharacter", "\\x{FFFF}"}, PatternCase{"nul", "k\\x00f"},
        PatternCase{"byte_order_mark", "^\\x{FEFF}"}, PatternCase{"replacement", "\\x{FFFD}"},
        PatternCase{"empty_match", "x*"}, PatternCase{"empty_lookahead", "(?=a)"},
        PatternCase{"backreference", "(\\w)\\1"}, PatternCase{"case_inline_on", "(?i)DISK"},
        PatternCase{"case_inline_off", "(?-i)Disk"}, PatternCase{"atomic", "(?>a+)b"},
        PatternCase{"possessive", "a++b"}, PatternCase{"alternatives", "full|ship|\u65E5\u672C"},
        PatternCase{"counted", "^a{2}b"},
        // Code units that every match holds, which a cell without them is refused by.
        PatternCase{"unit_in_lookahead", "(?=.*Lyon)Order"},
        PatternCase{"unit_in_lookbehind", "(?<=Disk )full"},
        PatternCase{"unit_before_reset", "Disk \\Kfull"}, PatternCase{"unit_of_case_set", "ks"},
        PatternCase{"unit_without_case_inside", "d(?-i)isk"},
        // \C is one code unit: a byte here, a UTF-16 unit for Qt. Refused on bytes, answered
        // by Qt on every cell.
        PatternCase{"one_code_unit", "^\\C$", false}),
    [](const auto& row) { return std::string(row.param.name); });

// \C is the one construct whose meaning depends on the width of a code unit.
TEST(PatternTest, OneCodeUnitIsLeftToQt)
{
    const CQuorvelRegex regex("^\\C$", true);
    EXPECT_FALSE(regex.IsUsable());
    EXPECT_EQ(regex.Find("a", 1), EQuorvelFound::Unsure);
    // On UTF-16 "é" is one unit, on UTF-8 two: Qt's answer stands.
    const std::shared_ptr<const CQuorvelMatcher> pMatcher =
        QuorvelPatternMatcher(QStringLiteral("^\\C$"), true);
    ASSERT_NE(pMatcher, nullptr);
    EXPECT_TRUE(pMatcher->In(std::string_view("\u00E9")));
    EXPECT_FALSE(pMatcher->In(std::string_view("\U0001F600")));
}

TEST(PatternTest, RefusesWhatQtRefuses)
{
    EXPECT_EQ(QuorvelPatternMatcher(QStringLiteral("(disk"), false), nullptr);
    EXPECT_EQ(QuorvelPatternMatcher(QStringLiteral("[a-"), true), nullptr);
    EXPECT_NE(QuorvelPatternMatcher(QStringLiteral("disk"), true), nullptr);
}

// A pattern that backtracks past the engine's limit gives Qt's answer (no match), never a
// crash or a match of its own.
TEST(PatternTest, RunawayBacktrackingAnswersAsQt)
{
    const QString stPattern = QStringLiteral("(a+)+$");
    const std::string stCell = std::string(40, 'a') + "b";
    const QRegularExpression qt(stPattern);
    const bool bQt = qt.match(QString::fromStdString(stCell)).hasMatch();
    const std::shared_ptr<const CQuorvelMatcher> pMatcher = QuorvelPatternMatcher(stPattern, true);
    ASSERT_NE(pMatcher, nullptr);
    EXPECT_EQ(pMatcher->In(stCell), bQt);
}

// Copies on several threads at once answer as the one they were made from (each thread its
// own copy, as the filter's workers have them).
TEST(PatternTest, CopiesOnThreadsAnswerAlike)
{
    const std::shared_ptr<const CQuorvelMatcher> pMatcher =
        QuorvelPatternMatcher(QStringLiteral("(?<=\u00E9)t|\\bdisk\\b|^\\p{Lu}"), false);
    ASSERT_NE(pMatcher, nullptr);
    std::vector<bool> stExpected;
    for (const std::string& stCell : Cells()) {
        stExpected.push_back(pMatcher->In(stCell));
    }
    constexpr int THREADS = 4;
    std::vector<std::unique_ptr<CQuorvelMatcher>> stCopies;
    for (int n = 0; n < THREADS; ++n) {
        stCopies.push_back(pMatcher->Clone());
        ASSERT_NE(stCopies.back(), nullptr);
    }
    std::vector<int> stWrong(THREADS, 0);
    std::vector<std::thread> stThreads;
    for (int n = 0; n < THREADS; ++n) {
        stThreads.emplace_back([&, n]() {
            for (int nRound = 0; nRound < 200; ++nRound) {
                for (std::size_t i = 0; i < Cells().size(); ++i) {
                    stWrong[static_cast<std::size_t>(n)] +=
                        stCopies[static_cast<std::size_t>(n)]->In(Cells()[i]) != stExpected[i];
                }
            }
        });
    }
    for (std::thread& thread : stThreads) {
        thread.join();
    }
    EXPECT_EQ(stWrong, std::vector<int>(THREADS, 0));
}

}  // namespace
