// The records that the parse packs for the walk (converted, cut to their fields and trimmed on
// the parse's threads) against the DOM reference reader, which reads each one from its tree:
// letters beyond ASCII in every field, every field at its size and one over, filters that pass
// few records, records on both sides of the cuts of a parse in pieces, and records that
// ReadAdded reads on. Every result and every byte of every record must agree.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "CQarn_DomReferenceParser.h"
#include "ReaderFixture.h"

using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// n times the character reference of a Latin-1 letter: one unit each, two bytes in UTF-8.
std::string Letters(std::size_t n, const char* pcReference = "&#233;")
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += pcReference;
    }
    return s;
}

struct PackedCase
{
    const char* name;
    std::vector<RecordSpec> records;  // the file cycles through them
};

// The types that the file's records take in turn where a case leaves the type as it is, so
// that a type filter passes only a few of them.
const char* const TYPES[] = {"32768", "8192", "8195", "4096", "8197", "16384", "8193", "49152"};

// The filters that each file is read with: none, a kind, info levels, dates.
struct FilterCase
{
    const char* pcKey;
    const char* pcValue;
};
const FilterCase FILTERS[] = {{"type", "0"},      {"type", "16384"},    {"type", "8194"},
                              {"type", "36864"},  {"date", "14:07:09"}, {"date", "09.25\xC3\xA9"},
                              {"date", "nomatch"}};

class PackedRecordTest : public ReaderTest, public ::testing::WithParamInterface<PackedCase>
{
protected:
    // The day file of the case: nRecords records, the case's in turn, ids counting up.
    std::string CaseFile(const PackedCase& rCase, std::size_t nRecords)
    {
        std::vector<RecordSpec> records;
        for (std::size_t i = 0; i < nRecords; ++i) {
            RecordSpec spec = rCase.records[i % rCase.records.size()];
            if (spec.sType == RecordSpec{}.sType) {
                spec.Type(TYPES[i % std::size(TYPES)]);
            }
            if (spec.sId == RecordSpec{}.sId) {
                spec.Id(std::to_string(i + 1));
            }
            records.push_back(spec);
        }
        return WriteDayFile("packed-05.xml", records);
    }

    // Reads the file with both readers until either stops, and compares every call; the
    // records compared, or -1 after a difference.
    long Compare(CQarn_LogParser& rLib, CQarn_DomReferenceParser& rRef, const std::string& sWhere)
    {
        long lRecords = 0;
        for (;;) {
            LogElement stLib;
            LogElement stRef;
            // Different leftovers in the two buffers: neither may show through.
            std::memset(&stLib, 0x5A, sizeof stLib);
            std::memset(&stRef, 0x00, sizeof stRef);
            const int nLib = rLib.GetLogElement(stLib);
            const int nRef = rRef.GetLogElement(stRef);
            if (nLib != nRef) {
                ADD_FAILURE() << sWhere << ", record " << lRecords << ": " << nLib << " against "
                              << nRef;
                return -1;
            }
            if (nLib != 0) {
                return lRecords;
            }
            const std::string sDifferences = RecordDifferences(stLib, "parser", stRef, "reference");
            if (!sDifferences.empty()) {
                ADD_FAILURE() << sWhere << ", record " << lRecords << ":\n" << sDifferences;
                return -1;
            }
            ++lRecords;
        }
    }
};

TEST_P(PackedRecordTest, ReadsAsTheReferenceWithEveryFilterAndInPieces)
{
    const PackedCase& rCase = GetParam();
    const std::string sPath = CaseFile(rCase, 96);
    for (const char* pcLocale : {"C.UTF-8", "C"}) {
        LocaleGuard locale(pcLocale);
        ASSERT_TRUE(locale.IsSet()) << pcLocale;
        for (const int nWorkers : {1, 4}) {
            for (const FilterCase& rFilter : FILTERS) {
                CQarn_DomReferenceParser ref;
                CQarn_LogParser lib;
                lib.SetWorkers(nWorkers);
                ASSERT_EQ(lib.SetFilter(rFilter.pcKey, rFilter.pcValue), 0);
                ASSERT_EQ(ref.SetFilter(rFilter.pcKey, rFilter.pcValue), 0);
                ASSERT_EQ(lib.Open(sPath.c_str()), 0) << lib.GetLastFailureText();
                ASSERT_EQ(ref.Open(sPath.c_str()), 0);
                // Four workers cut the file into pieces at record starts, among these records.
                EXPECT_EQ(lib.GetLastParse().bSplitUsed, nWorkers > 1);
                const std::string sWhere = std::string(pcLocale) + ", " + std::to_string(nWorkers) +
                                           " workers, " + rFilter.pcKey + " " +
                                           Shown(rFilter.pcValue);
                const long lRecords = Compare(lib, ref, sWhere);
                ASSERT_GE(lRecords, 0) << sWhere;
                if (std::string(rFilter.pcValue) == "0") {
                    EXPECT_EQ(lRecords, 96) << sWhere;
                }
            }
        }
    }
}

TEST_P(PackedRecordTest, RecordsReadOnAreTheReferencesToo)
{
    LocaleGuard locale("C.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    const PackedCase& rCase = GetParam();
    const std::string sPath = CaseFile(rCase, 8);
    CQarn_LogParser lib;
    ASSERT_EQ(lib.Open(sPath.c_str()), 0) << lib.GetLastFailureText();
    // Half of the records handed out, then the file grows where the writer inserts.
    for (int i = 0; i < 4; ++i) {
        LogElement st;
        ASSERT_EQ(lib.GetLogElement(st), 0);
    }
    ASSERT_EQ(CaseFile(rCase, 40), sPath);
    ASSERT_EQ(lib.ReadAdded(), 0) << lib.GetLastFailureText();
    CQarn_DomReferenceParser ref;
    ASSERT_EQ(ref.Open(sPath.c_str()), 0);
    for (int i = 0; i < 4; ++i) {
        LogElement st;
        ASSERT_EQ(ref.GetLogElement(st), 0);
    }
    EXPECT_EQ(Compare(lib, ref, "read on"), 36);
}

const std::string NAME_SIZE(QARN_NAME_SIZE - 1, 'c');
const std::string TEXT_SIZE(QARN_TEXT_SIZE - 1, 't');

INSTANTIATE_TEST_SUITE_P(
    Records, PackedRecordTest,
    ::testing::Values(PackedCase{"ascii", {RecordSpec{}}},
                      PackedCase{"latin1_in_every_field",
                                 {RecordSpec{}
                                      .TimeStamp("05/03/2004 14:07:09.25" + Letters(1))
                                      .ClassName("Caf" + Letters(1))
                                      .MethodName("R" + Letters(1) + "sum" + Letters(1))
                                      .Body("na&#239;ve &#224; la carte, " + Letters(3, "&#255;")),
                                  RecordSpec{}}},
                      PackedCase{"fields_at_their_size",
                                 {RecordSpec{}
                                      .TimeStamp("05/03/2004 14:07:09.2500")
                                      .ClassName(NAME_SIZE)
                                      .MethodName(NAME_SIZE)
                                      .Body(TEXT_SIZE)}},
                      PackedCase{"fields_one_over",
                                 {RecordSpec{}
                                      .TimeStamp("05/03/2004 14:07:09.2500x")
                                      .ClassName(NAME_SIZE + "C")
                                      .MethodName(NAME_SIZE + "M")
                                      .Body(TEXT_SIZE + "T"),
                                  RecordSpec{}}},
                      PackedCase{"latin1_fields_at_their_size",
                                 {RecordSpec{}
                                      .TimeStamp("05/03/2004 14:07:09." + Letters(2))
                                      .ClassName("c" + Letters(129))
                                      .MethodName("m" + Letters(129))
                                      .Body("t" + Letters(2047))}},
                      PackedCase{"latin1_fields_one_over",
                                 {RecordSpec{}
                                      .TimeStamp("05/03/2004 14:07:09.2" + Letters(2))
                                      .ClassName(Letters(130))
                                      .MethodName("mm" + Letters(129))
                                      .Body(Letters(2048)),
                                  RecordSpec{}.Body(Letters(3000))}},
                      PackedCase{"numbers_and_line_feeds",
                                 {RecordSpec{}.ThreadId(" 12ab").Id("-7").Body("\nHello\n"),
                                  RecordSpec{}.ThreadId("").Type("").Id("").Body("\n"),
                                  RecordSpec{}.Type(" +8195").Body(""),
                                  RecordSpec{}.Body("\n\n" + std::string(4094, 'x') + "\n\n")}},
                      PackedCase{
                          "empty_values",
                          {RecordSpec{}.TimeStamp("").ClassName("").MethodName("").Body("")}},
                      PackedCase{"wide_between_packed",
                                 {RecordSpec{}.MethodName("M&#8364;").Body("caf" + Letters(1)),
                                  RecordSpec{}.Body("caf" + Letters(1)),
                                  RecordSpec{}.Body("<![CDATA[a]]>b<!-- c -->d" + Letters(1)),
                                  RecordSpec{}.ThreadId("&#x0661;2")}}),
    CaseName());
}  // namespace
