// The reader tests' fixture and helpers.
#include "ReaderFixture.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnDayFile.h"
#include "QarnPath.h"

std::string FixturePath(const std::string& sName)
{
    return std::string(QARN_FIXTURE_DIR "/") + sName;
}

std::string RecordText(const RecordSpec& r)
{
    return "<" + r.sElement + " timestamp=\"" + r.sTimeStamp + "\" class=\"" + r.sClass +
           "\" method=\"" + r.sMethod + "\" threadid=\"" + r.sThreadId + "\" type=\"" + r.sType +
           "\" id=\"" + r.sId + "\"" + r.sExtra + ">\n" + r.sText + "\n</" + r.sElement + ">\n";
}

std::string DayFileBytes(const std::vector<RecordSpec>& records)
{
    // The skeleton's first 57 bytes, each record and an empty line, then the end tag.
    std::string sText = std::string(QARN_XML_HEAD, QARN_XML_HEAD_LENGTH - QARN_END_ROOT_LENGTH);
    for (const RecordSpec& r : records) {
        sText += RecordText(r) + QARN_RECORD_SEPARATOR;
    }
    return OnDisk(sText + QARN_END_ROOT_ELEMENT);
}

ReadResult ReadFile(CQarn_LogParser& rParser, const std::string& sPath)
{
    ReadResult result;
    result.nOpen = rParser.Open(sPath.c_str());
    if (result.nOpen != 0) {
        return result;
    }
    LogElement st{};
    while ((result.nLast = rParser.GetLogElement(st)) == 0) {
        result.records.push_back(st);
    }
    rParser.ReleaseDocument();
    return result;
}

LocaleGuard::LocaleGuard(const char* pcLocale) : m_bSet(false)
{
    const char* pcPrevious = std::setlocale(LC_ALL, nullptr);
    m_sPrevious = pcPrevious != nullptr ? pcPrevious : "C";
    m_bSet = std::setlocale(LC_ALL, pcLocale) != nullptr;
}

LocaleGuard::~LocaleGuard() { static_cast<void>(std::setlocale(LC_ALL, m_sPrevious.c_str())); }

void ReaderTest::SetUp()
{
    ASSERT_TRUE(Create("reader"));
    CQarn_Clock::SetFixedUtc(YEAR, MONTH, DAY, 14, 7, 9, 250);
}

void ReaderTest::TearDown()
{
    CQarn_Clock::Release();
    Remove();
}

std::string ReaderTest::WriteDayFile(const std::string& sName,
                                     const std::vector<RecordSpec>& records)
{
    std::string sPath = TempPath(sName);
    WriteBytes(sPath, DayFileBytes(records));
    return sPath;
}

std::string ReaderTest::LogFile(int nDay, bool bDebug) const
{
    char pcPath[QARN_PATH_SIZE];
    const int nLength =
        std::snprintf(pcPath, sizeof pcPath, QARN_DAY_FILE_FORMAT, m_sDirectory.c_str(),
                      m_sName.c_str(), nDay, bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    EXPECT_TRUE(nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcPath);
    return pcPath;
}

std::vector<LogElement> ReaderTest::Logged(int nDay, bool bDebug) const
{
    const std::string sPath = LogFile(nDay, bDebug);
    // Opening a missing file would itself log a failure into it.
    if (!std::filesystem::exists(sPath)) {
        return {};
    }
    CQarn_LogParser reader;
    ReadResult result = ReadFile(reader, sPath);
    EXPECT_EQ(result.nOpen, 0) << "the writer's file is not a day file: " << sPath;
    EXPECT_EQ(result.nLast, -1);
    return result.records;
}
