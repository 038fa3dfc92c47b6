// Open's parse in pieces against its sequential parse of the same snapshot: hand-made files
// with the traps of a split at record starts, generated and damaged day files read in lockstep
// by a parser on one worker and one on several, and parsers on eight workers at once, also
// while the writer inserts into the file they read.
//
// The randomised rows print their seeds; QARN_DIFF_SEED=<n> in the environment changes the
// base seed, as in the differential test against the DOM reference.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnDayFileGenerator.h"
#include "QarnFileTime.h"
#include "QarnPieceParse.h"
#include "QarnSplitPlan.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// ---------------------------------------------------------------------------------------------
// What a parser gives for a file, and how two of them differ

// Everything a parser gives for one file read to its end: Open's result and how it parsed,
// every record, the result that ended the reading, and the failure text after each call.
struct Trace
{
    int nOpen = 0;
    QarnParseReport report{};
    std::vector<LogElement> records;
    int nLast = 0;
    std::vector<std::string> failureTexts;  // after Open, then after each GetLogElement
};

Trace TraceFile(CQarn_LogParser& rParser, const std::string& sPath)
{
    Trace trace;
    trace.nOpen = rParser.Open(sPath.c_str());
    trace.report = rParser.GetLastParse();
    trace.failureTexts.emplace_back(rParser.GetLastFailureText());
    if (trace.nOpen == 0) {
        LogElement st;
        do {
            // Filled beforehand, so that a record that must stay untouched is checked too.
            std::memset(&st, 0xA5, sizeof st);
            trace.nLast = rParser.GetLogElement(st);
            trace.failureTexts.emplace_back(rParser.GetLastFailureText());
            trace.records.push_back(st);
        } while (trace.nLast == 0);
    }
    rParser.ReleaseDocument();
    return trace;
}

// The first difference between two traces; empty when they agree.
std::string TraceDifference(const Trace& seq, const Trace& split)
{
    if (seq.nOpen != split.nOpen) {
        return "Open gave " + std::to_string(split.nOpen) + ", sequential " +
               std::to_string(seq.nOpen) + " (" + Shown(seq.failureTexts[0]) + ")";
    }
    for (std::size_t i = 0; i < seq.failureTexts.size() && i < split.failureTexts.size(); ++i) {
        if (seq.failureTexts[i] != split.failureTexts[i]) {
            return "failure text after call " + std::to_string(i) + ":\n  sequential " +
                   Shown(seq.failureTexts[i]) + "\n  in pieces  " + Shown(split.failureTexts[i]);
        }
    }
    for (std::size_t i = 0; i < seq.records.size() && i < split.records.size(); ++i) {
        const std::string sDiff =
            RecordDifferences(seq.records[i], "sequential", split.records[i], "in pieces");
        if (!sDiff.empty()) {
            return "record " + std::to_string(i) + " differs:" + sDiff;
        }
    }
    if (seq.records.size() != split.records.size() || seq.nLast != split.nLast) {
        return std::to_string(split.records.size()) + " calls ending in " +
               std::to_string(split.nLast) + ", sequential " + std::to_string(seq.records.size()) +
               " ending in " + std::to_string(seq.nLast);
    }
    return {};
}

std::string ShownReport(const QarnParseReport& rReport)
{
    return "nPieces " + std::to_string(rReport.nPieces) + ", bSplitUsed " +
           (rReport.bSplitUsed ? "true" : "false");
}

// ---------------------------------------------------------------------------------------------
// Pitfall files

constexpr const char* LATIN1_DECL = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

// Records nFirst to nFirst + nCount - 1 in the writer's layout, each with its separator.
std::string Records(int nFirst, int nCount, const std::string& sText = "record")
{
    std::string sRecords;
    for (int n = nFirst; n < nFirst + nCount; ++n) {
        sRecords +=
            RecordText(RecordSpec().Id(std::to_string(n)).Body(sText + " " + std::to_string(n))) +
            "\n";
    }
    return sRecords;
}

// A day file: the declaration, the root with its body, line feeds as CR LF.
std::string File(const std::string& sDecl, const std::string& sBody)
{
    return OnDisk(sDecl + "<messages>\n" + sBody + "</messages>");
}
std::string Plain() { return File(LATIN1_DECL, Records(1, 24)); }

// Lines that a splitter takes for record starts: an end tag, white space, then "<msg " at the
// start of a line. Put inside a comment, a CDATA section, an instruction or a nested element,
// they are no record starts at all; they make the most of the file, so that any split point
// falls among them.
std::string LookAlikes()
{
    std::string sLines;
    for (int n = 0; n < 40; ++n) {
        sLines +=
            "</msg>\n\n<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CLookAlike\" "
            "method=\"Run\" threadid=\"1\" type=\"32768\" id=\"" +
            std::to_string(900 + n) + "\">\nnot a record\n";
    }
    return sLines;
}
// A record whose text holds the look-alikes inside sOpen ... sClose.
std::string Hiding(const std::string& sOpen, const std::string& sClose)
{
    return File(LATIN1_DECL, Records(1, 1) +
                                 RecordText(RecordSpec().Id("2").Body(
                                     "before" + sOpen + "\n" + LookAlikes() + sClose + "after")) +
                                 "\n" + Records(3, 1));
}

// The same file in UTF-16, with its byte order mark; the bytes are read as Latin-1.
std::string Utf16(const std::string& sLatin1, bool bLittleEndian)
{
    std::string sOut = bLittleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : sLatin1) {
        sOut += bLittleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return sOut;
}

// The file with each CR LF line end replaced by pcEol.
std::string WithLineEnds(const std::string& sCrLf, const char* pcEol)
{
    std::string sOut;
    for (std::size_t i = 0; i < sCrLf.size(); ++i) {
        if (sCrLf.compare(i, 2, "\r\n") == 0) {
            sOut += pcEol;
            ++i;
        } else {
            sOut += sCrLf[i];
        }
    }
    return sOut;
}

// How a parse on several workers must have gone.
enum class Split
{
    USED,     // split, and the document holds the pieces' records
    REFUSED,  // split, but a piece failed: the sequential parse gave the result
    NONE,     // not split: the file does not allow it
    ANY       // any of these; the results alone are checked
};

struct PitfallCase
{
    const char* name;
    std::string (*pMake)();
    int nOpen;  // the result of Open, sequential or not
    Split eSplit;
};

const PitfallCase PITFALLS[] = {
    // Files that split and read as one.
    {"plain_crlf", Plain, 0, Split::USED},
    {"plain_lf", [] { return WithLineEnds(Plain(), "\n"); }, 0, Split::USED},
    {"plain_cr", [] { return WithLineEnds(Plain(), "\r"); }, 0, Split::ANY},
    // Its one record start lies before the first share of the body (here the middle): the cut
    // falls back to it.
    {"two_records", [] { return File(LATIN1_DECL, Records(1, 2)); }, 0, Split::USED},
    {"no_declaration", [] { return File("", Records(1, 24, "caf\xC3\xA9")); }, 0, Split::USED},
    {"utf8_declared",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n",
                     Records(1, 24, "\xE2\x82\xAC"));
     },
     0, Split::USED},
    {"utf8_bom",
     [] {
         return "\xEF\xBB\xBF" +
                File("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", Records(1, 24, "caf\xC3\xA9"));
     },
     0, Split::USED},
    {"utf8_bom_no_declaration",
     [] { return "\xEF\xBB\xBF" + File("", Records(1, 24, "\xC3\xBC")); }, 0, Split::USED},
    {"us_ascii",
     [] { return File("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n", Records(1, 24)); }, 0,
     Split::USED},
    {"iso_8859_1",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
                     Records(1, 24, "\xE9t\xE9"));
     },
     0, Split::USED},
    {"iso_8859_15",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n",
                     Records(1, 24, "\xA4 \xBD\xBE \xA6"));
     },
     0, Split::USED},
    // 0x80 to 0x9F are letters and signs in windows-1252 and controls in ISO-8859-1: a piece
    // read without the declaration would read them otherwise.
    {"windows_1252",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n",
                     Records(1, 24, "\x80 \x85 \x8A\x8C \x93quoted\x94 \x96 \x99 \x9C\x9F"));
     },
     0, Split::USED},
    {"xml_1_1", [] { return File("<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n", Records(1, 24)); },
     0, Split::USED},
    {"standalone",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n",
                     Records(1, 24));
     },
     0, Split::USED},
    {"prolog_comments_and_instructions",
     [] {
         return File(std::string(LATIN1_DECL) + "<!-- day file -->\n<?viewer hint?>\n\n<!---->\n",
                     Records(1, 24));
     },
     0, Split::USED},
    // Each piece must resolve the prefix that the root declares, and keep its attributes.
    {"root_namespace_and_attributes",
     [] {
         std::string sBody;
         for (int n = 1; n <= 24; ++n) {
             sBody += RecordText(RecordSpec().Id(std::to_string(n)).Extra(" q:note=\"n\"")) + "\n";
         }
         return OnDisk(std::string(LATIN1_DECL) +
                       "<messages xmlns:q=\"urn:q\" version=\"2\" title=\"a &gt; b\">\n" + sBody +
                       "</messages>");
     },
     0, Split::USED},
    {"root_tag_over_lines_with_greater_than",
     [] {
         return OnDisk(std::string(LATIN1_DECL) + "<messages\n  title=\"a > b\"\n  >\n" +
                       Records(1, 24) + "</messages>");
     },
     0, Split::USED},
    {"missing_attribute_in_middle",
     [] {
         return File(LATIN1_DECL, Records(1, 12) +
                                      "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"C\" "
                                      "method=\"Run\" threadid=\"1\" type=\"16384\">\nno id\n"
                                      "</msg>\n\n" +
                                      Records(14, 11));
     },
     0, Split::USED},
    {"comment_after_root", [] { return Plain() + "\r\n<!-- after -->\r\n"; }, 0, Split::USED},

    // Look-alike record starts inside markup that a piece must not cut.
    {"split_in_comment_in_text", [] { return Hiding("<!--", "-->"); }, 0, Split::REFUSED},
    {"split_in_comment_between_records",
     [] {
         return File(LATIN1_DECL,
                     Records(1, 1) + "<!--\n" + LookAlikes() + "-->\n" + Records(2, 1));
     },
     0, Split::REFUSED},
    {"split_in_cdata", [] { return Hiding("<![CDATA[", "]]>"); }, 0, Split::REFUSED},
    {"split_in_instruction_in_text", [] { return Hiding("<?note", "?>"); }, 0, Split::REFUSED},
    {"split_in_instruction_between_records",
     [] {
         return File(LATIN1_DECL,
                     Records(1, 1) + "<?note\n" + LookAlikes() + "?>\n" + Records(2, 1));
     },
     0, Split::REFUSED},
    // The records of a group are no records of the file (they lie deeper than the root's
    // children); a piece that starts among them would take them for records.
    {"split_in_nested_element",
     [] {
         return File(LATIN1_DECL,
                     Records(1, 1) + "<group>\n" + Records(100, 40) + "</group>\n" + Records(2, 1));
     },
     0, Split::REFUSED},

    // Files that are refused, in pieces as they are whole, with the same line and column.
    {"element_after_root", [] { return Plain() + "<late/>"; }, 1002, Split::REFUSED},
    {"text_after_root", [] { return Plain() + "\r\njunk"; }, 1002, Split::REFUSED},
    {"record_cut_at_the_end",
     [] {
         const std::string s = Plain();
         return s.substr(0, s.size() - 40);
     },
     1002, Split::REFUSED},
    {"no_root_end_tag",
     [] {
         const std::string s = Plain();
         return s.substr(0, s.size() - std::strlen(QARN_END_ROOT_ELEMENT));
     },
     1002, Split::REFUSED},
    {"undefined_entity_in_middle",
     [] {
         return File(LATIN1_DECL, Records(1, 12) + Records(13, 1, "&undefined;") + Records(14, 11));
     },
     1002, Split::REFUSED},
    {"mismatched_end_tag_in_middle",
     [] {
         return File(LATIN1_DECL, Records(1, 12) +
                                      RecordText(RecordSpec().Id("13").Element("msg")) +
                                      "</msq>\n" + Records(14, 11));
     },
     1002, Split::REFUSED},
    {"bad_utf8_in_middle",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                     Records(1, 12) + Records(13, 1, "\xC3(") + Records(14, 11));
     },
     1002, Split::REFUSED},
    {"second_root_in_middle",
     [] {
         return File(LATIN1_DECL, Records(1, 12) + "</messages>\n<messages>\n" + Records(13, 12));
     },
     1002, Split::REFUSED},
    {"unknown_version", [] { return File("<?xml version=\"1.x\"?>\n", Records(1, 24)); }, 1002,
     Split::ANY},

    // Files that do not split.
    {"one_record", [] { return File(LATIN1_DECL, Records(1, 1)); }, 0, Split::NONE},
    {"no_record_starts",
     [] {
         std::string sBody;
         for (int n = 1; n <= 24; ++n) {
             sBody += RecordText(RecordSpec().Id(std::to_string(n)).Element("record")) + "\n";
         }
         return File(LATIN1_DECL, sBody);
     },
     0, Split::NONE},
    {"empty_root", [] { return OnDisk(std::string(LATIN1_DECL) + "<messages/>"); }, 0, Split::NONE},
    {"empty_root_then_records",
     [] { return OnDisk(std::string(LATIN1_DECL) + "<messages/>\n" + Records(1, 24)); }, 1002,
     Split::NONE},
    {"utf16_le",
     [] {
         return Utf16(
             WithLineEnds(File("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", Records(1, 24)),
                          "\n"),
             true);
     },
     0, Split::NONE},
    {"utf16_be",
     [] {
         return Utf16(File("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", Records(1, 24)), false);
     },
     0, Split::NONE},
    {"unknown_encoding",
     [] { return File("<?xml version=\"1.0\" encoding=\"x-qarn-unknown\"?>\n", Records(1, 24)); },
     1002, Split::NONE},
    {"other_encoding",
     [] {
         return File("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n", Records(1, 24, "\xC1\xC2"));
     },
     0, Split::NONE},
    {"doctype",
     [] { return File(std::string(LATIN1_DECL) + "<!DOCTYPE messages>\n", Records(1, 24)); }, 1002,
     Split::NONE},
    {"text_in_prolog", [] { return File(std::string(LATIN1_DECL) + "day\n", Records(1, 24)); },
     1002, Split::NONE},
};

class ReaderSplitPitfallTest : public ReaderTest, public ::testing::WithParamInterface<PitfallCase>
{
};

TEST_P(ReaderSplitPitfallTest, ReadsAsTheSequentialParse)
{
    const PitfallCase& rCase = GetParam();
    const std::string sPath = TempPath("pitfall-05.xml");
    WriteBytes(sPath, rCase.pMake());
    CQarn_LogParser sequential;
    sequential.SetWorkers(1);
    const Trace expected = TraceFile(sequential, sPath);
    ASSERT_EQ(expected.nOpen, rCase.nOpen) << Shown(expected.failureTexts[0]);
    if (rCase.eSplit == Split::REFUSED && expected.nOpen != 0) {
        // Where the fault lies in the file: a piece would number it from its own start.
        EXPECT_NE(expected.failureTexts[0].find(" at line "), std::string::npos)
            << Shown(expected.failureTexts[0]);
    }
    EXPECT_EQ(expected.report.nPieces, 0) << "one worker: " << ShownReport(expected.report);
    EXPECT_FALSE(expected.report.bSplitUsed);

    for (const int nWorkers : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(nWorkers) + " workers");
        CQarn_LogParser parser;
        parser.SetWorkers(nWorkers);
        const Trace got = TraceFile(parser, sPath);
        EXPECT_EQ(TraceDifference(expected, got), "");
        const QarnParseReport& r = got.report;
        switch (rCase.eSplit) {
            case Split::USED:
                EXPECT_TRUE(r.bSplitUsed && r.nPieces >= 2 && r.nPieces <= nWorkers)
                    << ShownReport(r);
                break;
            case Split::REFUSED:
                EXPECT_TRUE(!r.bSplitUsed && r.nPieces >= 2 && r.nPieces <= nWorkers)
                    << ShownReport(r);
                break;
            case Split::NONE:
                EXPECT_TRUE(!r.bSplitUsed && r.nPieces == 0) << ShownReport(r);
                break;
            case Split::ANY:
                EXPECT_TRUE(r.nPieces == 0 ? !r.bSplitUsed
                                           : r.nPieces >= 2 && r.nPieces <= nWorkers)
                    << ShownReport(r);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderSplitPitfallTest, ::testing::ValuesIn(PITFALLS), CaseName());

// ---------------------------------------------------------------------------------------------
// What follows the document element's end tag

// After "</messages>" the scanner takes a zero byte for the end of the input and stops there
// without an error: records, text and end tags after it are no part of the file. Without a zero
// byte, anything but white space, comments and instructions there is a fatal error. Either way
// a piece cut among them must not read them.

std::string Nuls(std::size_t nCount) { return std::string(nCount, '\0'); }

// A record of the writer's layout without one of its attributes.
std::string RecordWithout(const std::string& sAttribute, int nId)
{
    const RecordSpec spec = RecordSpec().Id(std::to_string(nId)).Body("lacks " + sAttribute);
    std::string sRecord = RecordText(spec);
    const std::string sValue = sAttribute == "class" ? spec.sClass : spec.sMethod;
    const std::string sPair = " " + sAttribute + "=\"" + sValue + "\"";
    sRecord.erase(sRecord.find(sPair), sPair.size());
    return sRecord + "\n";
}

// nCount records after the end tag: the first lacks its method, the others are whole.
std::string RecordsAfter(int nCount)
{
    return RecordWithout("method", 101) + Records(102, nCount - 1, "after");
}

struct AfterRootCase
{
    const char* name;
    std::string (*pAfter)(int nRecords);  // the bytes after the first "</messages>"
    int nOpen;                            // Open's result, sequential or not
    bool bRecordStarts;                   // they hold record starts, where a cut may fall
};

const AfterRootCase AFTER_ROOT[] = {
    {"nul_then_records", [](int n) { return Nuls(1) + "\n" + RecordsAfter(n) + "</messages>"; }, 0,
     true},
    // The shape that the fuzzer found: zero bytes, "/>" that ends no record, records, a stray
    // "/", a second end tag and zero bytes again.
    {"nuls_and_record_end_then_records",
     [](int n) { return Nuls(16) + "/>\n\n" + RecordsAfter(n) + "/\n</messages>" + Nuls(16); }, 0,
     true},
    {"nuls_then_records_without_end_tag", [](int n) { return Nuls(3) + "\n" + RecordsAfter(n); }, 0,
     true},
    {"nul_then_second_end_tag_then_records",
     [](int n) { return Nuls(1) + "</messages>\n" + RecordsAfter(n) + "</messages>"; }, 0, true},
    {"nul_then_text_then_records",
     [](int n) {
         return Nuls(1) + "trailing text & <junk> </msg>\n" + RecordsAfter(n) + "</messages>";
     },
     0, true},
    {"comment_then_nul_then_records",
     [](int n) {
         return "\n<!-- end -->" + Nuls(2) + "</msg>\n" + RecordsAfter(n) + "</messages>";
     },
     0, true},
    {"nul_then_text", [](int) { return Nuls(1) + "trailing text"; }, 0, false},
    {"nul_then_second_end_tag", [](int) { return Nuls(4) + "</messages>"; }, 0, false},
    {"nuls_only", [](int) { return Nuls(64); }, 0, false},
    {"white_space_only", [](int) { return std::string("\n \t\n\n"); }, 0, false},
    // Fatal errors after the end tag, for the sequential parse as for the pieces.
    {"records_without_nul", [](int n) { return "\n" + RecordsAfter(n) + "</messages>"; }, 1002,
     true},
    {"text_without_nul", [](int) { return std::string("\ntrailing text"); }, 1002, false},
    {"second_end_tag_without_nul", [](int) { return std::string("\n</messages>"); }, 1002, false},
};

// Where the cuts of a split lie against the first end tag.
enum class CutPlace
{
    BEFORE,  // all of them before it: the last piece holds it and all that follows
    ON,      // one at the first record start after it
    AFTER,   // some after it, none at that first record start
};

class ReaderSplitAfterRootTest : public ReaderTest,
                                 public ::testing::WithParamInterface<AfterRootCase>
{
};

TEST_P(ReaderSplitAfterRootTest, PiecesReadOnlyWhatTheSequentialParseReads)
{
    const AfterRootCase& rCase = GetParam();
    const std::string sPath = TempPath("after-05.xml");
    bool abSeen[3] = {false, false, false};
    for (const int nBefore : {2, 4, 8}) {
        for (const int nAfter : {2, 4, 8}) {
            // Before the end tag: a record without its class, then whole ones.
            const std::string sBytes =
                OnDisk(std::string(LATIN1_DECL) + "<messages>\n" + RecordWithout("class", 1) +
                       Records(2, nBefore - 1) + "</messages>" + rCase.pAfter(nAfter));
            WriteBytes(sPath, sBytes);
            const auto* pcBytes = reinterpret_cast<const unsigned char*>(sBytes.data());
            // Every record start of the file, as a plan of more pieces than bytes cuts it.
            const std::vector<std::size_t> anStarts =
                QarnPlanSplit(pcBytes, sBytes.size(), sBytes.size() + 1).anStarts;
            const std::size_t nEnd = sBytes.find(QARN_END_ROOT_ELEMENT);
            const auto itFirstAfter = std::upper_bound(anStarts.begin(), anStarts.end(), nEnd);
            ASSERT_EQ(itFirstAfter != anStarts.end(), rCase.bRecordStarts);

            CQarn_LogParser sequential;
            sequential.SetWorkers(1);
            const Trace expected = TraceFile(sequential, sPath);
            ASSERT_EQ(expected.nOpen, rCase.nOpen) << Shown(expected.failureTexts[0]);
            if (expected.nOpen == 0) {
                // Only the records before the end tag, the one without its class logged.
                ASSERT_EQ(expected.records.size(), static_cast<std::size_t>(nBefore));
                EXPECT_EQ(expected.failureTexts.back(),
                          "Unable to find the log element attribute class.");
            }
            for (const int nWorkers : {2, 3, 4, 8}) {
                const QarnSplitPlan plan =
                    QarnPlanSplit(pcBytes, sBytes.size(),
                                  QarnSlicesFor(static_cast<std::size_t>(nWorkers), sBytes.size()));
                CutPlace ePlace = CutPlace::BEFORE;
                if (std::find(plan.anStarts.begin(), plan.anStarts.end(),
                              itFirstAfter != anStarts.end() ? *itFirstAfter : 0) !=
                    plan.anStarts.end()) {
                    ePlace = CutPlace::ON;
                } else if (!plan.anStarts.empty() && plan.anStarts.back() > nEnd) {
                    ePlace = CutPlace::AFTER;
                }
                abSeen[static_cast<int>(ePlace)] = true;
                SCOPED_TRACE(std::to_string(nBefore) + " records before the end tag, " +
                             std::to_string(nAfter) + " after, " + std::to_string(nWorkers) +
                             " workers, cuts " +
                             (ePlace == CutPlace::BEFORE ? "before"
                              : ePlace == CutPlace::ON   ? "on the first record after"
                                                         : "after") +
                             " it");
                CQarn_LogParser parser;
                parser.SetWorkers(nWorkers);
                const Trace got = TraceFile(parser, sPath);
                EXPECT_EQ(TraceDifference(expected, got), "");
                ASSERT_GE(plan.Pieces(), 2u);
                EXPECT_EQ(got.report.nPieces, std::min<int>(nWorkers, plan.Pieces()));
                // Split when every cut lies before the end tag and the file is well-formed;
                // given up for the sequential parse otherwise.
                EXPECT_EQ(got.report.bSplitUsed, rCase.nOpen == 0 && ePlace == CutPlace::BEFORE)
                    << ShownReport(got.report);
            }
        }
    }
    // Cuts fell before the end tag, and after it where there are record starts to cut at.
    EXPECT_TRUE(abSeen[static_cast<int>(CutPlace::BEFORE)]);
    EXPECT_EQ(abSeen[static_cast<int>(CutPlace::ON)], rCase.bRecordStarts);
    EXPECT_EQ(abSeen[static_cast<int>(CutPlace::AFTER)], rCase.bRecordStarts);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderSplitAfterRootTest, ::testing::ValuesIn(AFTER_ROOT),
                         CaseName());
}  // namespace

using ReaderSplitTest = ReaderTest;

TEST_F(ReaderSplitTest, WorkersAndTheReportOfEachOpen)
{
    CQarn_LogParser parser;
    EXPECT_EQ(parser.GetWorkers(), 0);
    EXPECT_EQ(parser.GetLastParse().nPieces, 0);
    EXPECT_FALSE(parser.GetLastParse().bSplitUsed);
    parser.SetWorkers(-3);
    EXPECT_EQ(parser.GetWorkers(), 0);
    parser.SetWorkers(8);
    EXPECT_EQ(parser.GetWorkers(), 8);

    const std::string sPlain = TempPath("plain-05.xml");
    WriteBytes(sPlain, Plain());
    const std::string sEmpty = TempPath("empty-05.xml");
    WriteBytes(sEmpty, OnDisk(std::string(LATIN1_DECL) + "<messages/>"));
    // Each Open reports its own parse, whatever the one before did.
    struct Step
    {
        int nWorkers;
        std::string sPath;
        int nOpen;
        bool bSplit;
    };
    const Step steps[] = {{8, sPlain, 0, true}, {8, sEmpty, 0, false},
                          {8, sPlain, 0, true}, {8, TempPath("missing-05.xml"), 1002, false},
                          {8, sPlain, 0, true}, {3, sPlain, 0, true},
                          {1, sPlain, 0, false}};
    for (const Step& rStep : steps) {
        SCOPED_TRACE(rStep.sPath + " on " + std::to_string(rStep.nWorkers) + " workers");
        parser.SetWorkers(rStep.nWorkers);
        EXPECT_EQ(parser.Open(rStep.sPath.c_str()), rStep.nOpen);
        const QarnParseReport r = parser.GetLastParse();
        EXPECT_EQ(r.bSplitUsed, rStep.bSplit) << ShownReport(r);
        EXPECT_EQ(r.nPieces >= 2 && r.nPieces <= rStep.nWorkers, rStep.bSplit) << ShownReport(r);
        // Releasing the document keeps the report of the parse that made it.
        parser.ReleaseDocument();
        EXPECT_EQ(parser.GetLastParse().bSplitUsed, rStep.bSplit);
    }
}

// An Open that returns before any parse (an empty name) forgets the report of the Open before.
TEST_F(ReaderSplitTest, AnOpenThatParsesNothingReportsNoSplit)
{
    const std::string sPlain = TempPath("plain-05.xml");
    WriteBytes(sPlain, Plain());
    CQarn_LogParser parser;
    parser.SetWorkers(8);
    ASSERT_EQ(parser.Open(sPlain.c_str()), 0);
    ASSERT_TRUE(parser.GetLastParse().bSplitUsed);
    EXPECT_EQ(parser.Open(""), QARN_PARSER_EMPTY_NAME);
    EXPECT_EQ(parser.GetLastParse().nPieces, 0);
    EXPECT_FALSE(parser.GetLastParse().bSplitUsed);
}

// ---------------------------------------------------------------------------------------------
// Generated files, read in lockstep on one worker and on several

namespace {
enum class Family
{
    WHOLE,     // well-formed files of every shape
    DAMAGED,   // the same, cut or corrupted at random points
    BULK,      // files of hundreds of records in the writer's exact layout
    BULK_CUT,  // the same, cut at a random byte
};

struct SplitDiffCase
{
    const char* name;
    Family eFamily;
    int nFiles;
};

struct FilterCase
{
    const char* pcKey;
    const char* pcValue;
};
// Filters as callers give them; the first of each reads every record.
const FilterCase TYPE_FILTERS[] = {{"type", "0"},    {"type", "32768"}, {"TYPE", "16384"},
                                   {"type", "4096"}, {"type", "8194"},  {"type", "49152"},
                                   {"type", "8197"}, {"type", "abc"},   {"level", "8192"}};
const FilterCase DATE_FILTERS[] = {{"date", ""},         {"date", "05/03/2004"}, {"DATE", "2004"},
                                   {"date", "14:"},      {"date", "nomatch"},    {"date", "/03/"},
                                   {"date", "\xC3\xA9"}, {"datum", "2005"}};

// What the split parser did over a row, to show that the split path was taken.
struct SplitTally
{
    int nFiles = 0;
    int nOpened = 0;   // Open gave 0
    int nSplit = 0;    // Opens that split the file
    int nUsed = 0;     // Opens whose document holds the pieces' records
    int nRefused = 0;  // Opens that gave 1002
    long lRecords = 0;
};

class ReaderSplitDifferentialTest : public ReaderTest,
                                    public ::testing::WithParamInterface<SplitDiffCase>
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        m_sSeqName = m_sName + "-seq";
        m_sSplitName = m_sName + "-split";
        m_pSeqTap =
            std::make_unique<CLogTap>(WriterFile(m_sSeqName, false), WriterFile(m_sSeqName, true));
        m_pSplitTap = std::make_unique<CLogTap>(WriterFile(m_sSplitName, false),
                                                WriterFile(m_sSplitName, true));
        m_sInput = TempPath("input-05.xml");
        m_seq.SetWorkers(1);
    }

    std::string WriterFile(const std::string& sName, bool bDebug) const
    {
        return m_sDirectory + "/" + sName + (bDebug ? "-05-d.xml" : "-05.xml");
    }

    void Disagree(const std::string& sWhat)
    {
        m_bDisagreed = true;
        ADD_FAILURE() << m_sWhere << ", call " << m_nCall << " (" << m_sCall << "): " << sWhat;
    }

    // Runs one call on both, each logging into its own day files, and compares the results,
    // the failure texts and what each logged; the sequential parser's result.
    template <class F>
    int Both(const std::string& sCall, F call)
    {
        if (m_bDisagreed) {
            return -1;  // the rest of this file is skipped
        }
        ++m_nCall;
        m_sCall = sCall;
        theLogWriter.SetName(m_sSeqName.c_str());
        const int nSeq = call(m_seq, m_stSeq);
        theLogWriter.SetName(m_sSplitName.c_str());
        const int nSplit = call(m_split, m_stSplit);
        if (nSeq != nSplit) {
            Disagree("result " + std::to_string(nSplit) + ", sequential " + std::to_string(nSeq));
        }
        if (std::strcmp(m_seq.GetLastFailureText(), m_split.GetLastFailureText()) != 0) {
            Disagree(std::string("failure texts differ\n  sequential ") +
                     Shown(m_seq.GetLastFailureText()) + "\n  in pieces  " +
                     Shown(m_split.GetLastFailureText()));
        }
        const std::string sSeqLog = m_pSeqTap->Take();
        const std::string sSplitLog = m_pSplitTap->Take();
        if (sSeqLog != sSplitLog) {
            Disagree("logged records differ\n  sequential " + Shown(sSeqLog) + "\n  in pieces  " +
                     Shown(sSplitLog));
        }
        return nSeq;
    }

    void SetFilters(CQarn_DayFileGenerator& rGenerator)
    {
        const FilterCase& rType =
            TYPE_FILTERS[rGenerator.Chance(50) ? 0 : rGenerator.Below(std::size(TYPE_FILTERS))];
        const FilterCase& rDate =
            DATE_FILTERS[rGenerator.Chance(50) ? 0 : rGenerator.Below(std::size(DATE_FILTERS))];
        for (const FilterCase* pFilter : {&rType, &rDate}) {
            Both(std::string("SetFilter ") + pFilter->pcKey + " " + Shown(pFilter->pcValue),
                 [&](CQarn_LogParser& r, LogElement&) {
                     return r.SetFilter(pFilter->pcKey, pFilter->pcValue);
                 });
        }
    }

    int Open(const std::string& sPath)
    {
        const int nResult = Both("Open " + sPath, [&](CQarn_LogParser& r, LogElement&) {
            return r.Open(sPath.c_str());
        });
        const QarnParseReport seq = m_seq.GetLastParse();
        const QarnParseReport split = m_split.GetLastParse();
        if (seq.nPieces != 0 || seq.bSplitUsed) {
            Disagree("the parser on one worker split the file: " + ShownReport(seq));
        }
        if (split.bSplitUsed &&
            (split.nPieces < 2 || split.nPieces > m_split.GetWorkers() || nResult != 0)) {
            Disagree("impossible report: " + ShownReport(split) + " with result " +
                     std::to_string(nResult));
        }
        m_tally.nOpened += nResult == 0 ? 1 : 0;
        m_tally.nRefused += nResult == 1002 ? 1 : 0;
        m_tally.nSplit += split.nPieces > 0 ? 1 : 0;
        m_tally.nUsed += split.bSplitUsed ? 1 : 0;
        return nResult;
    }

    int Get()
    {
        std::memset(&m_stSeq, 0xA5, sizeof m_stSeq);
        std::memset(&m_stSplit, 0xA5, sizeof m_stSplit);
        const int nResult = Both("GetLogElement", [](CQarn_LogParser& r, LogElement& st) {
            return r.GetLogElement(st);
        });
        const std::string sDiff = RecordDifferences(m_stSeq, "sequential", m_stSplit, "in pieces");
        if (!sDiff.empty()) {
            Disagree("records differ:" + sDiff);
        }
        m_tally.lRecords += nResult == 0 ? 1 : 0;
        return nResult;
    }

    void Release()
    {
        Both("ReleaseDocument",
             [](CQarn_LogParser& r, LogElement&) { return r.ReleaseDocument(); });
    }

    // Open, then records until the end, with filter changes, releases and restarts drawn on
    // the way; the same calls on both.
    void Pass(CQarn_DayFileGenerator& rGenerator, const std::string& sPath)
    {
        SetFilters(rGenerator);
        if (Open(sPath) != 0 && !rGenerator.Chance(30)) {
            return;
        }
        for (int nStep = 0; nStep < 100000 && !m_bDisagreed; ++nStep) {
            if (rGenerator.Chance(3)) {
                SetFilters(rGenerator);
            } else if (rGenerator.Below(1000) == 0) {
                Release();  // seldom: most files are read to their end
            } else if (rGenerator.Below(1000) == 0) {
                Open(sPath);
            }
            if (Get() != 0) {
                break;
            }
        }
        Release();
    }

    std::string Bulk(CQarn_DayFileGenerator& rGenerator)
    {
        const std::string sBulk = TempPath("bulk.xml");
        const long lRecords = 50 + static_cast<long>(rGenerator.Below(1000));
        EXPECT_TRUE(QarnWriteBulkDayFile(sBulk, lRecords,
                                         static_cast<std::uint32_t>(rGenerator.Random()())));
        return ReadBytes(sBulk);
    }

    std::string Draw(CQarn_DayFileGenerator& rGenerator, Family eFamily)
    {
        switch (eFamily) {
            case Family::WHOLE:
                return rGenerator.WholeFile();
            case Family::DAMAGED:
                return rGenerator.Damage(rGenerator.Chance(10) ? Bulk(rGenerator)
                                                               : rGenerator.WholeFile());
            case Family::BULK:
                return Bulk(rGenerator);
            case Family::BULK_CUT: {
                const std::string sBulk = Bulk(rGenerator);
                return sBulk.substr(0, rGenerator.Below(sBulk.size()));
            }
        }
        return {};
    }

    CQarn_LogParser m_seq;
    CQarn_LogParser m_split;
    LogElement m_stSeq;
    LogElement m_stSplit;
    std::string m_sSeqName;
    std::string m_sSplitName;
    std::unique_ptr<CLogTap> m_pSeqTap;
    std::unique_ptr<CLogTap> m_pSplitTap;
    std::string m_sInput;
    SplitTally m_tally;
    std::string m_sWhere;
    std::string m_sCall;
    int m_nCall = 0;
    bool m_bDisagreed = false;
};

TEST_P(ReaderSplitDifferentialTest, PiecesReadAsTheSequentialParse)
{
    const SplitDiffCase& rCase = GetParam();
    const std::uint64_t ullSeed = RowSeed(rCase.name);
    std::printf("row %s: base seed %llu (QARN_DIFF_SEED), row seed %llu, %d files\n", rCase.name,
                static_cast<unsigned long long>(BaseSeed()),
                static_cast<unsigned long long>(ullSeed), rCase.nFiles);
    CQarn_DayFileGenerator generator(ullSeed);
    const int anWorkers[] = {2, 3, 8};
    int nDisagreements = 0;
    for (int nFile = 0; nFile < rCase.nFiles && nDisagreements < 3; ++nFile) {
        const std::string sBytes = Draw(generator, rCase.eFamily);
        const int nWorkers = anWorkers[static_cast<std::size_t>(nFile) % std::size(anWorkers)];
        m_split.SetWorkers(nWorkers);
        m_sWhere = std::string("row ") + rCase.name + ", base seed " + std::to_string(BaseSeed()) +
                   ", file " + std::to_string(nFile) + " (" + std::to_string(sBytes.size()) +
                   " bytes) on " + std::to_string(nWorkers) + " workers";
        m_bDisagreed = false;
        m_nCall = 0;
        // Both start alike, also after a file on which they disagreed: no document, no
        // filters. None of these calls logs.
        for (CQarn_LogParser* pParser : {&m_seq, &m_split}) {
            pParser->ReleaseDocument();
            pParser->SetFilter("type", "0");
            pParser->SetFilter("date", "");
        }
        WriteBytes(m_sInput, sBytes);
        Pass(generator, generator.Chance(3) ? TempPath("missing-05.xml") : m_sInput);
        if (generator.Chance(20) && !m_bDisagreed) {
            Pass(generator, m_sInput);  // again, with other filters
        }
        ++m_tally.nFiles;
        if (m_bDisagreed) {
            ++nDisagreements;
            const std::string sKept =
                std::string("split-") + rCase.name + "-" + std::to_string(nFile) + ".xml";
            WriteBytes(sKept, sBytes);
            ADD_FAILURE() << "the file is kept as " << std::filesystem::absolute(sKept);
        }
        for (int i = 0; i < 2; ++i) {
            static_cast<void>(std::remove(m_pSeqTap->Path(i).c_str()));
            static_cast<void>(std::remove(m_pSplitTap->Path(i).c_str()));
        }
        m_pSeqTap->Reset();
        m_pSplitTap->Reset();
    }

    // The comparison above is only as strong as the parses that went through the pieces.
    const SplitTally& t = m_tally;
    std::printf(
        "row %s: %d files, %ld records, %d opens gave 0, %d gave 1002, %d split, %d "
        "used the pieces\n",
        rCase.name, t.nFiles, t.lRecords, t.nOpened, t.nRefused, t.nSplit, t.nUsed);
    switch (rCase.eFamily) {
        case Family::WHOLE:
            EXPECT_GT(t.lRecords, 0);
            EXPECT_GT(t.nUsed, t.nFiles / 3) << "too few files were read in pieces";
            break;
        case Family::DAMAGED:
            EXPECT_GT(t.lRecords, 0);
            EXPECT_GT(t.nUsed, t.nFiles / 20) << "too few files were read in pieces";
            EXPECT_GT(t.nSplit - t.nUsed, t.nFiles / 5) << "too few pieces failed";
            EXPECT_GT(t.nRefused, t.nFiles / 3) << "too few damaged files were refused";
            break;
        case Family::BULK:
            EXPECT_GT(t.lRecords, 20L * t.nFiles) << "the bulk files were not read";
            EXPECT_GE(t.nUsed, t.nOpened * 9 / 10) << "too few bulk files were read in pieces";
            EXPECT_GT(t.nOpened, t.nFiles / 2);
            break;
        case Family::BULK_CUT:
            EXPECT_GT(t.nSplit - t.nUsed, t.nFiles / 2) << "too few cut files were split";
            EXPECT_GT(t.nRefused, t.nFiles / 2) << "too few cut files were refused";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderSplitDifferentialTest,
                         ::testing::Values(SplitDiffCase{"whole", Family::WHOLE, 240},
                                           SplitDiffCase{"damaged", Family::DAMAGED, 300},
                                           SplitDiffCase{"bulk", Family::BULK, 24},
                                           SplitDiffCase{"bulk_cut", Family::BULK_CUT, 36}),
                         CaseName());

// ---------------------------------------------------------------------------------------------
// Parsers on eight workers at once

// One record as a number, over every byte that GetLogElement fills (FNV-1a).
std::uint64_t RecordHash(const LogElement& st)
{
    std::uint64_t ullHash = 1469598103934665603ULL;
    auto add = [&](const void* p, std::size_t nSize) {
        const unsigned char* pc = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < nSize; ++i) {
            ullHash = (ullHash ^ pc[i]) * 1099511628211ULL;
        }
    };
    add(st.pcTimeStamp, sizeof st.pcTimeStamp);
    add(st.pcClass, sizeof st.pcClass);
    add(st.pcMethod, sizeof st.pcMethod);
    add(&st.lThreadId, sizeof st.lThreadId);
    add(&st.lType, sizeof st.lType);
    add(&st.lId, sizeof st.lId);
    add(st.pcText, sizeof st.pcText);
    add(&st.nCategory, sizeof st.nCategory);
    return ullHash;
}

// A file's read as Open's result, how it parsed, and one number per record: large files
// without their records held.
struct Digest
{
    int nOpen = -2;
    QarnParseReport report{};
    std::vector<std::uint64_t> hashes;
    int nLast = -2;

    bool operator==(const Digest& r) const
    {
        return nOpen == r.nOpen && hashes == r.hashes && nLast == r.nLast;
    }
};

// The cores this process may run on.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

Digest DigestFile(CQarn_LogParser& rParser, const std::string& sPath)
{
    Digest digest;
    digest.nOpen = rParser.Open(sPath.c_str());
    digest.report = rParser.GetLastParse();
    if (digest.nOpen == 0) {
        LogElement st{};
        while ((digest.nLast = rParser.GetLogElement(st)) == 0) {
            digest.hashes.push_back(RecordHash(st));
        }
    }
    rParser.ReleaseDocument();
    return digest;
}
}  // namespace

using ReaderSplitConcurrencyTest = ReaderTest;

TEST_F(ReaderSplitConcurrencyTest, ParsersOnEightWorkersEachReadAsOne)
{
    const std::string sPath = TempPath("bulk-05.xml");
    constexpr long RECORDS = 30000;  // over 4 MB: the parser left to choose splits it too
    ASSERT_TRUE(QarnWriteBulkDayFile(sPath, RECORDS, 305));
    CQarn_LogParser sequential;
    sequential.SetWorkers(1);
    const Digest expected = DigestFile(sequential, sPath);
    ASSERT_EQ(expected.nOpen, 0);
    ASSERT_EQ(expected.hashes.size(), static_cast<std::size_t>(RECORDS));

    // Threads with their own parser on eight workers each, and one whose parser chooses.
    constexpr int THREADS = 4;
    std::vector<Digest> digests(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            CQarn_LogParser parser;
            parser.SetWorkers(i == 0 ? 0 : 8);
            digests[static_cast<std::size_t>(i)] = DigestFile(parser, sPath);
        });
    }
    for (std::thread& rThread : threads) {
        rThread.join();
    }
    for (std::size_t i = 0; i < digests.size(); ++i) {
        const Digest& r = digests[i];
        EXPECT_TRUE(r == expected) << "thread " << i << ": Open " << r.nOpen << ", "
                                   << r.hashes.size() << " records ending in " << r.nLast;
        if (i > 0) {
            EXPECT_TRUE(r.report.bSplitUsed && r.report.nPieces >= 2 && r.report.nPieces <= 8)
                << "thread " << i << ": " << ShownReport(r.report);
        } else if (UsableCores() > 1) {
            // A file of several megabytes on a machine of several cores splits by itself, into
            // no more pieces than cores.
            EXPECT_TRUE(r.report.bSplitUsed && r.report.nPieces >= 2 &&
                        r.report.nPieces <= std::min(UsableCores(), 16))
                << "the parser that chooses, on " << UsableCores()
                << " cores: " << ShownReport(r.report);
        }
    }
}

namespace {
// What one reading thread saw.
struct GrowingReads
{
    int nReads = 0;
    int nSplit = 0;                   // reads whose document holds the pieces' records
    std::vector<std::size_t> counts;  // the records of each read
    std::string sFailure;             // the first thing that was wrong; empty when none
};
}  // namespace

TEST_F(ReaderSplitConcurrencyTest, ReadsOnEightWorkersWhileTheWriterInserts)
{
    // The writer's own day file, created this month so that the writer inserts into it.
    constexpr int FIRST = 200;
    constexpr int BATCHES = 15;
    constexpr int BATCH = 20;
    const std::string sPath = LogFile();
    WriteBytes(sPath, DayFileBytes(std::vector<RecordSpec>(FIRST, RecordSpec().Body("first"))));
    {
        const int fd = ::open(sPath.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(QarnSetFileCreationTime(fd, CQarn_Clock::UtcToTime(YEAR, MONTH, 1)));
        ::close(fd);
    }

    constexpr int READERS = 3;
    std::atomic<bool> bWriting{true};
    std::atomic<int> nReadsDone{0};
    std::atomic<int> nReadersGone{0};
    std::vector<GrowingReads> reads(READERS);
    std::vector<std::thread> readers;
    for (int i = 0; i < READERS; ++i) {
        readers.emplace_back([&, i] {
            GrowingReads& rReads = reads[static_cast<std::size_t>(i)];
            CQarn_LogParser parser;
            parser.SetWorkers(8);
            // Reads until the writer is done, and at least a few times.
            while ((bWriting || rReads.nReads < 5) && rReads.sFailure.empty()) {
                ++rReads.nReads;
                const int nOpen = parser.Open(sPath.c_str());
                rReads.nSplit += parser.GetLastParse().bSplitUsed ? 1 : 0;
                if (nOpen != 0) {
                    rReads.sFailure =
                        "Open gave " + std::to_string(nOpen) + ": " + parser.GetLastFailureText();
                    break;
                }
                // The first records, then the writer's in the order it inserted them.
                std::size_t n = 0;
                LogElement st{};
                int nGet = 0;
                while ((nGet = parser.GetLogElement(st)) == 0 && rReads.sFailure.empty()) {
                    const bool bFirst = n < FIRST;
                    const std::string sText =
                        bFirst ? "first" : "insert " + std::to_string(n - FIRST);
                    if (Text(st) != sText || Class(st) != (bFirst ? "CTest" : "CWriter") ||
                        st.lId != 1) {
                        rReads.sFailure = "record " + std::to_string(n) + " is " + Class(st) + " " +
                                          std::to_string(st.lId) + " " + Shown(Text(st));
                    }
                    ++n;
                }
                if (rReads.sFailure.empty() && nGet != -1) {
                    rReads.sFailure = "GetLogElement gave " + std::to_string(nGet);
                }
                if (rReads.sFailure.empty() && !rReads.counts.empty() && n < rReads.counts.back()) {
                    rReads.sFailure = std::to_string(n) + " records after " +
                                      std::to_string(rReads.counts.back());
                }
                rReads.counts.push_back(n);
                ++nReadsDone;
            }
            ++nReadersGone;
        });
    }
    // After each batch the writer waits for one more read than there are readers, so that at
    // least one read took its snapshot between this batch and the next.
    CWriterClient client;
    for (int nBatch = 0; nBatch < BATCHES; ++nBatch) {
        for (int i = 0; i < BATCH; ++i) {
            const std::string sText = "insert " + std::to_string(nBatch * BATCH + i);
            EXPECT_EQ(client.Log("CWriter", "Run", 0x8000, 1, sText.c_str()), 1);
        }
        const int nTarget = nReadsDone + READERS + 1;
        while (nReadsDone < nTarget && nReadersGone == 0) {
            std::this_thread::yield();
        }
    }
    bWriting = false;
    for (std::thread& rThread : readers) {
        rThread.join();
    }

    std::vector<std::size_t> seen;
    for (int i = 0; i < READERS; ++i) {
        const GrowingReads& r = reads[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.sFailure, "") << "reader " << i << ", read " << r.nReads;
        // Every snapshot is a whole day file: each of them reads in pieces.
        EXPECT_EQ(r.nSplit, r.nReads) << "reader " << i;
        seen.insert(seen.end(), r.counts.begin(), r.counts.end());
    }
    // The reads saw the file grow: at least one snapshot after each batch.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GE(seen.size(), static_cast<std::size_t>(BATCHES));
    CQarn_LogParser sequential;
    sequential.SetWorkers(1);
    CQarn_LogParser split;
    split.SetWorkers(8);
    const Digest expected = DigestFile(sequential, sPath);
    EXPECT_EQ(expected.hashes.size(), static_cast<std::size_t>(FIRST + BATCHES * BATCH));
    EXPECT_TRUE(DigestFile(split, sPath) == expected);
}
