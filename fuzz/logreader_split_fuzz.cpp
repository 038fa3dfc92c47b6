// libFuzzer target: arbitrary bytes as a day file, read by a parser that splits it into pieces
// (2 to 8, by the input's length) and by one that parses it sequentially; every result, every
// failure text and every byte of every record must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CQarn_LogParser.h"
#include "FuzzInputFile.h"
#include "LogElement.h"

namespace {
// Reports what differs, then ends the run with the input kept.
void Differ(const char* pcWhat, int nSequential, int nSplit)
{
    std::fprintf(stderr, "split parse differs: %s (sequential %d, in pieces %d)\n", pcWhat,
                 nSequential, nSplit);
    __builtin_trap();
}

void CompareTexts(const CQarn_LogParser& rSequential, const CQarn_LogParser& rSplit)
{
    if (std::strcmp(rSequential.GetLastFailureText(), rSplit.GetLastFailureText()) != 0) {
        std::fprintf(stderr, "sequential: %s\nin pieces:  %s\n", rSequential.GetLastFailureText(),
                     rSplit.GetLastFailureText());
        Differ("failure text", 0, 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QarnFuzzMakeInputFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static CQarn_LogParser s_sequential;
    static CQarn_LogParser s_split;
    QarnFuzzWriteInput(pData, nSize);
    s_sequential.SetWorkers(1);
    s_split.SetWorkers(2 + static_cast<int>(nSize % 7));
    static const long TYPE_FILTERS[] = {0, 0x8000, 0x2000, 0x2003, 0xF005};
    for (CQarn_LogParser* pParser : {&s_sequential, &s_split}) {
        pParser->SetFilter("type", TYPE_FILTERS[nSize % 5]);
        pParser->SetFilter("date", nSize % 2 == 0 ? "" : "2004");
    }

    const int nSequential = s_sequential.Open(QarnFuzzInputPath().c_str());
    const int nSplit = s_split.Open(QarnFuzzInputPath().c_str());
    if (nSequential != nSplit) {
        Differ("Open", nSequential, nSplit);
    }
    CompareTexts(s_sequential, s_split);
    for (long lRecord = 0; nSequential == 0; ++lRecord) {
        LogElement stSequential;
        LogElement stSplit;
        std::memset(&stSequential, 0xA5, sizeof stSequential);
        std::memset(&stSplit, 0xA5, sizeof stSplit);
        const int nNextSequential = s_sequential.GetLogElement(stSequential);
        const int nNextSplit = s_split.GetLogElement(stSplit);
        if (nNextSequential != nNextSplit) {
            Differ("GetLogElement", nNextSequential, nNextSplit);
        }
        CompareTexts(s_sequential, s_split);
        if (std::memcmp(&stSequential, &stSplit, sizeof stSequential) != 0) {
            Differ("record", static_cast<int>(lRecord), static_cast<int>(lRecord));
        }
        if (nNextSequential != 0) {
            break;
        }
    }
    s_sequential.ReleaseDocument();
    s_split.ReleaseDocument();
    return 0;
}
