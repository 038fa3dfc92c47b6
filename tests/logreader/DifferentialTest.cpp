// Differential test: generated day files, whole, large and damaged, read in lockstep by
// CQarn_LogParser and by the DOM reference reader, with the same filters and the same calls;
// every result, every field of every record and every record each of them logs must agree.
//
// Each row draws its files from a seeded generator and prints its seed. QARN_DIFF_SEED=<n> in
// the environment changes the base seed (to explore), the printed seed of a failure reproduces
// it, and the first file on which the two disagree is kept in the working directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "CQarn_DomReferenceParser.h"
#include "CQarn_LogWriter.h"
#include "QarnDayFileGenerator.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

enum class Family
{
    WHOLE,    // well-formed files of every shape
    DAMAGED,  // the same, cut or corrupted at random points
    LARGE,    // whole files with one very long text, attribute list, comment or nesting
    BULK      // files of hundreds of records in the writer's exact layout
};

struct DifferentialCase
{
    const char* name;
    Family eFamily;
    const char* pcLocale;
    int nFiles;
};
// What test listings show of a row: its name.
void PrintTo(const DifferentialCase& rCase, std::ostream* pOut) { *pOut << rCase.name; }

// Type filters as the callers give them: a key (in any case), a text or a number.
struct TypeFilterCase
{
    const char* pcKey;
    const char* pcText;  // nullptr: the number form with lValue
    long lValue;
};
const TypeFilterCase TYPE_FILTERS[] = {
    {"type", "0", 0},          {"type", nullptr, 0},      {"type", "32768", 0},
    {"TYPE", "16384", 0},      {"type", nullptr, 0x1000}, {"type", nullptr, 0x2000},
    {"Type", "8193", 0},       {"type", nullptr, 0x2002}, {"type", "8195", 0},
    {"type", nullptr, 0x2004}, {"type", nullptr, 0x2005}, {"type", "49152", 0},
    {"type", nullptr, 0xB003}, {"type", "abc", 0},        {"type", "-1", 0},
    {"type", " 12290", 0},     {"level", "8192", 0},      {"type", nullptr, 0x7FFFFFFF}};
// Date filters: a text the timestamp must contain (cut to 15 characters), or a number.
struct DateFilterCase
{
    const char* pcKey;
    const char* pcText;
    long lValue;
};
const DateFilterCase DATE_FILTERS[] = {
    {"date", "", 0},        {"date", "05/03/2004", 0},
    {"DATE", "2004", 0},    {"date", nullptr, 5},
    {"date", "04/2004", 0}, {"date", "14:", 0},
    {"date", "nomatch", 0}, {"date", "05/03/2004 00:00:00.000", 0},
    {"Date", "/03/", 0},    {"date", nullptr, -12},
    {"datum", "2005", 0},   {"date", " ", 0},
    {"date", "\xC3\xA9", 0}};

// What the two readers gave over a row, to show that the generator reached every outcome.
struct Tally
{
    std::map<int, int> openResults;
    std::map<int, int> getResults;
    long lRecords = 0;
    long lLoggedMissing = 0;       // 1008 records
    long lLoggedNoAttributes = 0;  // 1009 records
    int nFiles = 0;
};

long CountOf(const std::string& sText, const char* pcNeedle)
{
    long lCount = 0;
    for (std::size_t n = sText.find(pcNeedle); n != std::string::npos;
         n = sText.find(pcNeedle, n + 1)) {
        ++lCount;
    }
    return lCount;
}

class ReaderDifferentialTest : public ReaderTest,
                               public ::testing::WithParamInterface<DifferentialCase>
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        m_sLibName = m_sName + "-lib";
        m_sRefName = m_sName + "-ref";
        m_pLibTap =
            std::make_unique<CLogTap>(WriterFile(m_sLibName, false), WriterFile(m_sLibName, true));
        m_pRefTap =
            std::make_unique<CLogTap>(WriterFile(m_sRefName, false), WriterFile(m_sRefName, true));
        m_sInput = TempPath("input-05.xml");
    }

    std::string WriterFile(const std::string& sName, bool bDebug) const
    {
        return m_sDirectory + "/" + sName + (bDebug ? "-05-d.xml" : "-05.xml");
    }

    // Whether the two agree so far on this file; after the first disagreement the rest of the
    // file is skipped, so one fault gives one report.
    bool Agreeing() const { return !m_bDisagreed; }

    void Disagree(const std::string& sWhat)
    {
        m_bDisagreed = true;
        ADD_FAILURE() << m_sWhere << ", call " << m_nCall << " (" << m_sCall << "): " << sWhat;
    }

    // Compares what each logged during the last call.
    void CompareLogs()
    {
        const std::string sLib = m_pLibTap->Take();
        const std::string sRef = m_pRefTap->Take();
        m_tally.lLoggedMissing += CountOf(sRef, "id=\"1008\"");
        m_tally.lLoggedNoAttributes += CountOf(sRef, "id=\"1009\"");
        if (sLib != sRef) {
            Disagree("logged records differ\n  reader:    " + Shown(sLib) +
                     "\n  reference: " + Shown(sRef));
        }
    }

    void CompareResults(int nLib, int nRef)
    {
        if (nLib != nRef) {
            Disagree("result " + std::to_string(nLib) + ", reference " + std::to_string(nRef));
        }
    }

    // Runs one call on both, the reader first, each logging into its own day files; the
    // reference's result.
    template <class FLib, class FRef>
    int Both(const std::string& sCall, FLib lib, FRef ref)
    {
        if (m_bDisagreed) {
            return -1;  // the rest of this file is skipped
        }
        ++m_nCall;
        m_sCall = sCall;
        theLogWriter.SetName(m_sLibName.c_str());
        const int nLib = lib();
        theLogWriter.SetName(m_sRefName.c_str());
        const int nRef = ref();
        CompareResults(nLib, nRef);
        CompareLogs();
        return nRef;
    }

    int Open(const std::string& sPath)
    {
        const int nResult = Both(
            "Open " + sPath, [&] { return m_lib.Open(sPath.c_str()); },
            [&] { return m_ref.Open(sPath.c_str()); });
        ++m_tally.openResults[nResult];
        return nResult;
    }

    void Release()
    {
        Both(
            "ReleaseDocument", [&] { return m_lib.ReleaseDocument(); },
            [&] { return m_ref.ReleaseDocument(); });
    }

    void SetFilters(CQarn_DayFileGenerator& rGenerator)
    {
        // Half of the passes read every record.
        const TypeFilterCase& rType =
            TYPE_FILTERS[rGenerator.Chance(50) ? 0 : rGenerator.Below(std::size(TYPE_FILTERS))];
        SetFilter(rType.pcKey, rType.pcText, rType.lValue);
        const DateFilterCase& rDate =
            DATE_FILTERS[rGenerator.Chance(50) ? 0 : rGenerator.Below(std::size(DATE_FILTERS))];
        SetFilter(rDate.pcKey, rDate.pcText, rDate.lValue);
    }

    // The text form when pcText is given, else the number form with lValue.
    void SetFilter(const char* pcKey, const char* pcText, long lValue)
    {
        const std::string sCall =
            std::string("SetFilter ") + pcKey + " " +
            (pcText != nullptr ? Shown(pcText, std::strlen(pcText)) : std::to_string(lValue));
        if (pcText != nullptr) {
            Both(
                sCall, [&] { return m_lib.SetFilter(pcKey, pcText); },
                [&] { return m_ref.SetFilter(pcKey, pcText); });
        } else {
            Both(
                sCall, [&] { return m_lib.SetFilter(pcKey, lValue); },
                [&] { return m_ref.SetFilter(pcKey, lValue); });
        }
    }

    // One GetLogElement on both, into records filled with the same pattern beforehand, so that
    // a record that must stay untouched is checked too.
    int Get()
    {
        std::memset(&m_stLib, 0xA5, sizeof m_stLib);
        std::memset(&m_stRef, 0xA5, sizeof m_stRef);
        const int nResult = Both(
            "GetLogElement", [&] { return m_lib.GetLogElement(m_stLib); },
            [&] { return m_ref.GetLogElement(m_stRef); });
        ++m_tally.getResults[nResult];
        if (nResult == 0) {
            ++m_tally.lRecords;
        }
        CompareRecords();
        return nResult;
    }

    void CompareRecords()
    {
        const std::string sDiff = RecordDifferences(m_stLib, "reader", m_stRef, "reference");
        if (!sDiff.empty()) {
            Disagree("records differ:" + sDiff);
        }
    }

    void Find(const char* pcName, short nDay, unsigned char bDebug)
    {
        char pcLibPath[QARN_PATH_SIZE];
        char pcRefPath[QARN_PATH_SIZE];
        std::memset(pcLibPath, 0xA5, sizeof pcLibPath);
        std::memset(pcRefPath, 0xA5, sizeof pcRefPath);
        Both(
            std::string("Find ") + pcName + " " + std::to_string(nDay),
            [&] { return m_lib.Find(m_sDirectory.c_str(), pcName, nDay, pcLibPath, bDebug); },
            [&] { return m_ref.Find(m_sDirectory.c_str(), pcName, nDay, pcRefPath, bDebug); });
        if (std::memcmp(pcLibPath, pcRefPath, sizeof pcLibPath) != 0) {
            Disagree("Find paths differ: " + ShownField(pcLibPath, sizeof pcLibPath) + " / " +
                     ShownField(pcRefPath, sizeof pcRefPath));
        }
    }

    // Open, then records until the end, with filter changes, releases and restarts drawn on
    // the way; the same calls on both.
    void Pass(CQarn_DayFileGenerator& rGenerator, const std::string& sPath)
    {
        SetFilters(rGenerator);
        if (Open(sPath) != 0 && !rGenerator.Chance(50)) {
            return;
        }
        if (sPath == m_sInput && rGenerator.Chance(10)) {
            // Open read the whole file: what happens to it afterwards changes nothing.
            WriteBytes(m_sInput, rGenerator.Chance(50) ? std::string() : rGenerator.WholeFile());
        }
        for (int nStep = 0; nStep < 100000 && Agreeing(); ++nStep) {
            if (rGenerator.Chance(3)) {
                SetFilters(rGenerator);
            } else if (rGenerator.Chance(1)) {
                Release();
            } else if (rGenerator.Chance(1)) {
                Open(sPath);
            }
            if (Get() != 0) {
                break;
            }
        }
        if (rGenerator.Chance(50)) {
            Get();  // after the end: no document
        }
        Release();
    }

    // The file that the generator makes for this row.
    std::string Draw(CQarn_DayFileGenerator& rGenerator, Family eFamily)
    {
        switch (eFamily) {
            case Family::WHOLE:
                return rGenerator.WholeFile();
            case Family::DAMAGED:
                return rGenerator.Damage(rGenerator.Chance(10) ? rGenerator.LargeFile()
                                                               : rGenerator.WholeFile());
            case Family::LARGE:
                return rGenerator.LargeFile();
            case Family::BULK: {
                const std::string sBulk = TempPath("bulk.xml");
                const long lRecords = 50 + static_cast<long>(rGenerator.Below(1000));
                EXPECT_TRUE(QarnWriteBulkDayFile(
                    sBulk, lRecords, static_cast<std::uint32_t>(rGenerator.Random()())));
                return ReadBytes(sBulk);
            }
        }
        return {};
    }

    // Everything one file goes through.
    void Exercise(CQarn_DayFileGenerator& rGenerator, const std::string& sBytes, int nFile)
    {
        // Both start alike, also after a file on which they disagreed (and whose remaining
        // calls were skipped): no document, no filters. None of these calls logs.
        m_lib.ReleaseDocument();
        m_ref.ReleaseDocument();
        m_lib.SetFilter("type", "0");
        m_ref.SetFilter("type", "0");
        m_lib.SetFilter("date", "");
        m_ref.SetFilter("date", "");
        WriteBytes(m_sInput, sBytes);
        if (rGenerator.Chance(5)) {
            Get();  // before Open: no document
        }
        // Now and then a name that is not a day file: empty, missing, a directory, a URI; each
        // of them in every row of more than 125 files.
        const std::string asOther[] = {"", TempPath("missing-05.xml"), m_sDirectory,
                                       "file://" + m_sInput, TempPath("missing/x.xml")};
        std::string sPath = m_sInput;
        if (nFile % 25 == 1) {
            sPath = asOther[static_cast<std::size_t>(nFile / 25) % std::size(asOther)];
        } else if (rGenerator.Chance(3)) {
            sPath = asOther[rGenerator.Below(std::size(asOther))];
        }
        Pass(rGenerator, sPath);
        if (rGenerator.Chance(30) && Agreeing()) {
            Pass(rGenerator, m_sInput);  // again, with other filters
        }
        if (rGenerator.Chance(5) && Agreeing()) {
            Find("input", 5, 0);  // a file the writer did not create: its month is unknown
            Find("input", 6, 0);  // no such file
            Find("input", 5, 1);
        }
    }

    CQarn_DomReferenceParser m_ref;  // first: its library initialisation sets the DOM heap
    CQarn_LogParser m_lib;
    LogElement m_stLib;
    LogElement m_stRef;
    std::string m_sLibName;
    std::string m_sRefName;
    std::unique_ptr<CLogTap> m_pLibTap;
    std::unique_ptr<CLogTap> m_pRefTap;
    std::string m_sInput;
    Tally m_tally;
    std::string m_sWhere;
    std::string m_sCall;
    int m_nCall = 0;
    bool m_bDisagreed = false;
};

TEST_P(ReaderDifferentialTest, AgreesWithTheDomReference)
{
    const DifferentialCase& rCase = GetParam();
    LocaleGuard locale(rCase.pcLocale);
    if (!locale.IsSet()) {
        GTEST_SKIP() << "the locale " << rCase.pcLocale << " is not installed";
    }
    const std::uint64_t ullSeed = RowSeed(rCase.name);
    std::printf("row %s: base seed %llu (QARN_DIFF_SEED), row seed %llu, %d files\n", rCase.name,
                static_cast<unsigned long long>(BaseSeed()),
                static_cast<unsigned long long>(ullSeed), rCase.nFiles);
    CQarn_DayFileGenerator generator(ullSeed);
    int nDisagreements = 0;
    for (int nFile = 0; nFile < rCase.nFiles && nDisagreements < 3; ++nFile) {
        const std::string sBytes = Draw(generator, rCase.eFamily);
        m_sWhere = std::string("row ") + rCase.name + ", base seed " + std::to_string(BaseSeed()) +
                   ", file " + std::to_string(nFile) + " (" + std::to_string(sBytes.size()) +
                   " bytes)";
        m_bDisagreed = false;
        m_nCall = 0;
        Exercise(generator, sBytes, nFile);
        ++m_tally.nFiles;
        if (m_bDisagreed) {
            ++nDisagreements;
            const std::string sKept =
                std::string("differential-") + rCase.name + "-" + std::to_string(nFile) + ".xml";
            WriteBytes(sKept, sBytes);
            ADD_FAILURE() << "the file is kept as " << std::filesystem::absolute(sKept);
        }
        // The writer's files start again with each input, so each stays small.
        for (int i = 0; i < 2; ++i) {
            static_cast<void>(std::remove(m_pLibTap->Path(i).c_str()));
            static_cast<void>(std::remove(m_pRefTap->Path(i).c_str()));
        }
        m_pLibTap->Reset();
        m_pRefTap->Reset();
    }

    // The row reached what it is there to reach: the comparison above is only as strong as
    // the shapes that went through it.
    const Tally& t = m_tally;
    std::printf("row %s: %d files, %ld records, opens", rCase.name, t.nFiles, t.lRecords);
    for (const auto& [nResult, nCount] : t.openResults) {
        std::printf(" %d:%d", nResult, nCount);
    }
    std::printf(", 1008 logged %ld, 1009 logged %ld\n", t.lLoggedMissing, t.lLoggedNoAttributes);
    const auto opened = [&](int nResult) {
        const auto it = t.openResults.find(nResult);
        return it == t.openResults.end() ? 0 : it->second;
    };
    EXPECT_GT(t.lRecords, 0);
    if (rCase.eFamily == Family::DAMAGED) {
        EXPECT_GT(opened(0), rCase.nFiles / 20) << "too few damaged files still opened";
        EXPECT_GT(opened(1002), rCase.nFiles / 3) << "too few damaged files were refused";
    } else {
        EXPECT_GT(opened(0), rCase.nFiles * 3 / 4) << "too few whole files opened";
    }
    if (rCase.eFamily == Family::BULK) {
        EXPECT_GT(t.lRecords, 20L * rCase.nFiles) << "the bulk files were not read";
    }
    if (rCase.eFamily == Family::WHOLE) {
        EXPECT_GT(opened(1000), 0) << "no empty name was tried";
        EXPECT_GT(t.lLoggedMissing, 0) << "no record lacked an attribute";
        EXPECT_GT(t.lLoggedNoAttributes, 0) << "no record lacked all attributes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderDifferentialTest,
    ::testing::Values(DifferentialCase{"whole_c_locale", Family::WHOLE, "C", 160},
                      DifferentialCase{"whole_utf8_locale", Family::WHOLE, "C.UTF-8", 160},
                      DifferentialCase{"damaged_c_locale", Family::DAMAGED, "C", 200},
                      DifferentialCase{"damaged_utf8_locale", Family::DAMAGED, "C.UTF-8", 200},
                      DifferentialCase{"large", Family::LARGE, "C.UTF-8", 24},
                      DifferentialCase{"bulk", Family::BULK, "C", 16}),
    CaseName());
}  // namespace
