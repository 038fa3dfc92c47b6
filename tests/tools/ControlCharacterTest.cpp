// qarnlog list on hostile texts: C1 control characters (U+0080 to U+009F, the 8-bit CSI 0x9B
// among them) reach the terminal as spaces, in a UTF-8 and in an ISO-8859-1 locale, and --json
// writes them as \u escapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// A locale in which qarnlog runs. The single-byte one is built for the test, since the machine
// need not have it; the parser then hands out U+009B as the byte 0x9B.
struct LocaleCase
{
    const char* pcName;
    const char* pcLocale;
    const char* pcCharmap;  // for localedef; nullptr: the locale is installed
};

const LocaleCase UTF8_LOCALE = {"utf8", "C.UTF-8", nullptr};
const LocaleCase LATIN1_LOCALE = {"latin1", "fr_FR.ISO-8859-1", "ISO-8859-1"};

void PrintTo(const LocaleCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

// One record's texts as written into the file (XML character data), the texts the terminal
// must show instead, and what the JSON text must decode to (UTF-8).
struct ControlCase
{
    std::string sName;
    std::string sText;
    std::string sClass;
    std::string sMethod;
    std::string sShownText;
    std::string sShownClass;
    std::string sShownMethod;
    std::string sJsonText;
};

void PrintTo(const ControlCase& rCase, std::ostream* pOut) { *pOut << rCase.sName; }

// UTF-8 of a code point below U+0800.
std::string Utf8Of(unsigned uCode)
{
    std::string s;
    if (uCode < 0x80) {
        s += static_cast<char>(uCode);
    } else {
        s += static_cast<char>(0xC0 | (uCode >> 6));
        s += static_cast<char>(0x80 | (uCode & 0x3F));
    }
    return s;
}

// "U009B" for 0x9B.
std::string CodePointName(unsigned uCode)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string sName = "U";
    for (int nShift = 12; nShift >= 0; nShift -= 4) {
        sName += HEX[(uCode >> nShift) & 0x0F];
    }
    return sName;
}

// The case of one code point, in the text, the class and the method at once.
ControlCase CodePointCase(unsigned uCode)
{
    const std::string sReference = "&#" + std::to_string(uCode) + ";";
    return {CodePointName(uCode),
            "before" + sReference + "after",
            "C" + sReference + "x",
            "M" + sReference + "y",
            "before after",
            "C x",
            "M y",
            "before" + Utf8Of(uCode) + "after"};
}

std::vector<ControlCase> CodePointCases()
{
    std::vector<ControlCase> cases;
    for (unsigned uCode = 0x80; uCode <= 0x9F; ++uCode) {
        cases.push_back(CodePointCase(uCode));
    }
    return cases;
}

std::string AllC1Controls(bool bReferences)
{
    std::string s;
    for (unsigned uCode = 0x80; uCode <= 0x9F; ++uCode) {
        s += bReferences ? "&#" + std::to_string(uCode) + ";" : Utf8Of(uCode);
    }
    return s;
}

std::vector<ControlCase> MixedCases()
{
    return {
        {"csi_sequences", "&#155;31mred&#155;0m &#155;2J", "CShop", "Pay&#155;1;1H",
         " 31mred 0m  2J", "CShop", "Pay 1;1H",
         "\xC2\x9B"
         "31mred\xC2\x9B"
         "0m \xC2\x9B"
         "2J"},
        // Written as the file's own ISO-8859-1 bytes rather than as references.
        {"raw_latin1_bytes",
         "x\x9B"
         "1;1Hy\x85z",
         "C", "M", "x 1;1Hy z", "C", "M",
         "x\xC2\x9B"
         "1;1Hy\xC2\x85z"},
        {"all_32_in_a_row", "[" + AllC1Controls(true) + "]", "C", "M",
         "[" + std::string(32, ' ') + "]", "C", "M", "[" + AllC1Controls(false) + "]"},
        {"beside_letters_beyond_ascii", "caf&#233;&#150;cr&#232;me", "CGr&#252;&#223;e", "M",
         "caf&#233; cr&#232;me", "CGr&#252;&#223;e", "M",
         "caf\xC3\xA9\xC2\x96"
         "cr\xC3\xA8me"},
        {"with_c0_and_del", "a&#127;b&#155;c&#13;d&#159;", "C", "M", "a b c d ", "C", "M",
         "a\x7F"
         "b\xC2\x9B"
         "c\rd\xC2\x9F"},
    };
}

// True when the output holds a C1 control as the locale writes it.
bool HasC1Control(const std::string& sOut, bool bUtf8)
{
    for (std::size_t i = 0; i < sOut.size(); ++i) {
        const auto c = static_cast<unsigned char>(sOut[i]);
        if (bUtf8 && c == 0xC2 && i + 1 < sOut.size()) {
            const auto c1 = static_cast<unsigned char>(sOut[i + 1]);
            if (c1 >= 0x80 && c1 <= 0x9F) {
                return true;
            }
        }
        if (!bUtf8 && c >= 0x80 && c <= 0x9F) {
            return true;
        }
    }
    return false;
}

class ControlCharacterFixture : public ToolTest
{
protected:
    // The environment of qarnlog for the locale; false (the test skipped) when the locale
    // cannot be had.
    bool Environment(const LocaleCase& rLocale, QarnlogEnvironment& rEnvironment)
    {
        rEnvironment = {{"LC_ALL", rLocale.pcLocale}};
        if (rLocale.pcCharmap == nullptr) {
            return true;
        }
        const std::string sLocales = PathOf("locales");
        const std::string sCommand = "mkdir -p " + sLocales + " && localedef -i fr_FR -f " +
                                     rLocale.pcCharmap + " " + sLocales + "/" + rLocale.pcLocale +
                                     " >/dev/null 2>&1";
        if (std::system(sCommand.c_str()) != 0) {
            return false;
        }
        rEnvironment.emplace_back("LOCPATH", sLocales);
        // With LOCPATH set, the C library's newlocale leaks its argz copy of the path when a
        // shared library (p11-kit, below the XML library's network code) calls it as it loads;
        // a LeakSanitizer build of qarnlog is told to pass over that leak, and that one only.
        const std::string sSuppressions = WriteFile("leaks.supp", "leak:__argz_add_sep\n");
        rEnvironment.emplace_back("LSAN_OPTIONS",
                                  "suppressions=" + sSuppressions + ":print_suppressions=0");
        return true;
    }

    std::string RecordFile(const std::string& sName, const std::string& sText,
                           const std::string& sClass, const std::string& sMethod)
    {
        return WriteFile(
            sName, DayFileBytes({{"05/03/2024 10:00:00.000", 0x8000, 1, sText, sClass, sMethod}}));
    }
};

class ControlCharacterTest
    : public ControlCharacterFixture,
      public ::testing::WithParamInterface<std::tuple<ControlCase, LocaleCase>>
{
};

TEST_P(ControlCharacterTest, ReachTheTerminalAsSpaces)
{
    const ControlCase& rCase = std::get<0>(GetParam());
    const LocaleCase& rLocale = std::get<1>(GetParam());
    QarnlogEnvironment environment;
    if (!Environment(rLocale, environment)) {
        GTEST_SKIP() << "localedef cannot build " << rLocale.pcLocale;
    }
    const std::string sFile = RecordFile("app-05.xml", rCase.sText, rCase.sClass, rCase.sMethod);
    // The same record with the texts the terminal must show: the rows must match byte for
    // byte, so each control became one space and the columns kept their widths.
    const std::string sShown =
        RecordFile("shown-05.xml", rCase.sShownText, rCase.sShownClass, rCase.sShownMethod);

    const QarnlogResult result = RunQarnlog({"list", sFile}, environment);
    ASSERT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");
    const QarnlogResult expected = RunQarnlog({"list", sShown}, environment);
    ASSERT_EQ(expected.nExitCode, 0) << expected.sErr;
    EXPECT_EQ(result.sOut, expected.sOut);
    EXPECT_FALSE(HasC1Control(result.sOut, rLocale.pcCharmap == nullptr)) << result.sOut;
    EXPECT_EQ(Lines(result.sOut).size(), 3u) << result.sOut;  // heading, row, status line

    // Wrapped into a narrow column the same holds.
    QarnlogEnvironment narrowEnvironment = environment;
    narrowEnvironment.emplace_back("COLUMNS", "20");
    const QarnlogResult narrow = RunQarnlog({"list", sFile}, narrowEnvironment);
    EXPECT_EQ(narrow.nExitCode, 0) << narrow.sErr;
    EXPECT_FALSE(HasC1Control(narrow.sOut, rLocale.pcCharmap == nullptr)) << narrow.sOut;

    // JSON keeps the characters, escaped, whatever the locale.
    const QarnlogResult json = RunQarnlog({"list", sFile, "--json"}, environment);
    ASSERT_EQ(json.nExitCode, 0) << json.sErr;
    EXPECT_EQ(json.sErr, "");
    EXPECT_FALSE(HasC1Control(json.sOut, true)) << json.sOut;
    const std::vector<std::string> lines = Lines(json.sOut);
    ASSERT_EQ(lines.size(), 1u) << json.sOut;
    JsonValue value;
    std::string sError;
    ASSERT_TRUE(ParseJson(lines[0], value, sError)) << sError << "\n" << lines[0];
    EXPECT_EQ(value.members["text"].sValue, rCase.sJsonText);
}

INSTANTIATE_TEST_SUITE_P(CodePoints, ControlCharacterTest,
                         ::testing::Combine(::testing::ValuesIn(CodePointCases()),
                                            ::testing::Values(UTF8_LOCALE, LATIN1_LOCALE)),
                         [](const auto& rInfo) {
                             return std::get<0>(rInfo.param).sName + "_" +
                                    std::get<1>(rInfo.param).pcName;
                         });

INSTANTIATE_TEST_SUITE_P(Texts, ControlCharacterTest,
                         ::testing::Combine(::testing::ValuesIn(MixedCases()),
                                            ::testing::Values(UTF8_LOCALE, LATIN1_LOCALE)),
                         [](const auto& rInfo) {
                             return std::get<0>(rInfo.param).sName + "_" +
                                    std::get<1>(rInfo.param).pcName;
                         });

class ControlCharacterLayoutTest : public ControlCharacterFixture
{
};

TEST_F(ControlCharacterLayoutTest, CsiSequencesAsTheTerminalShowsThem)
{
    for (const LocaleCase& rLocale : {UTF8_LOCALE, LATIN1_LOCALE}) {
        QarnlogEnvironment environment;
        if (!Environment(rLocale, environment)) {
            GTEST_SKIP() << "localedef cannot build " << rLocale.pcLocale;
        }
        const std::string sFile =
            RecordFile("app-05.xml", "&#155;31mred&#155;0m", "CShop", "Pay&#155;2J");
        const QarnlogResult result = RunQarnlog({"list", sFile}, environment);
        EXPECT_EQ(result.nExitCode, 0) << result.sErr;
        // clang-format off
        EXPECT_EQ(result.sOut,
                  "Kind      Timestamp                Message     Nb  Class  Method\n"
                  "customer  05/03/2024 10:00:00.000   31mred 0m   1  CShop  Pay 2J\n"
                  "1 lines : 0 warnings - 0 errors\n") << rLocale.pcName;
        // clang-format on
        const QarnlogResult json = RunQarnlog({"list", sFile, "--json"}, environment);
        EXPECT_EQ(json.sOut,
                  "{\"timestamp\":\"05/03/2024 10:00:00.000\",\"class\":\"CShop\","
                  "\"method\":\"Pay\\u009b2J\",\"threadid\":4242,\"type\":32768,\"id\":1,"
                  "\"text\":\"\\u009b31mred\\u009b0m\",\"category\":0}\n")
            << rLocale.pcName;
    }
}
}  // namespace
