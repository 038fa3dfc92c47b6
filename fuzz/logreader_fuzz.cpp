// libFuzzer target: arbitrary bytes as a day file, opened and read to the last record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CQarn_LogParser.h"
#include "FuzzInputFile.h"
#include "LogElement.h"

namespace {
// A text field must end within its buffer.
template <std::size_t N>
void CheckTerminated(const char (&pcField)[N])
{
    if (std::memchr(pcField, '\0', N) == nullptr) {
        __builtin_trap();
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
    // One parser for the whole run, as the viewer keeps one for its life.
    static CQarn_LogParser s_parser;
    QarnFuzzWriteInput(pData, nSize);
    // Filters chosen by the input's length, so that each input always takes the same path.
    static const long TYPE_FILTERS[] = {0, 0x8000, 0x4000, 0x1000, 0x2000, 0x2003, 0xF005};
    static const char* const DATE_FILTERS[] = {"", "2004", "05/03/2004"};
    s_parser.SetFilter("type", TYPE_FILTERS[nSize % 7]);
    s_parser.SetFilter("date", DATE_FILTERS[nSize % 3]);

    const int nOpen = s_parser.Open(QarnFuzzInputPath().c_str());
    // A refusal keeps its text, whole within the parser's buffer.
    if (nOpen != 0 && (std::memchr(s_parser.GetLastFailureText(), '\0', 4096) == nullptr ||
                       s_parser.GetLastFailureText()[0] == '\0')) {
        __builtin_trap();
    }
    if (nOpen == 0) {
        LogElement st;
        int nResult;
        while ((nResult = s_parser.GetLogElement(st)) == 0) {
            CheckTerminated(st.pcTimeStamp);
            CheckTerminated(st.pcClass);
            CheckTerminated(st.pcMethod);
            CheckTerminated(st.pcText);
            if (st.nCategory < 0 || st.nCategory > 8) {
                __builtin_trap();
            }
        }
        // The walk ends at the end of the records or, at worst, with the library's failure.
        if (nResult != -1 && nResult != 1004) {
            __builtin_trap();
        }
    }
    s_parser.ReleaseDocument();
    return 0;
}
