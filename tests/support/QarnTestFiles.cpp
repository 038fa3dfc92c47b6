// Test helpers shared by every area's tests.
#include "QarnTestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CQarn_LogWriter.h"
#include "QarnPath.h"

// Reads and writes files byte for byte and gives a running test a log directory of its own. Create
// makes the directory, builds a base name from the area, the test's name and the process id, and
// points the shared theLogWriter at both. DayFile and SetDebugLevel only build on the strings
// Create stored, so Create has to succeed first. Remove clears the writer's settings before it
// deletes the directory.
std::string ReadBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sBytes;
    out.close();
    ASSERT_FALSE(out.fail()) << sPath;
}

std::string OnDisk(const std::string& sText)
{
    std::string sDisk;
    for (char c : sText) {
        // A CR already in the text is kept as it is, so "a\r\n" becomes "a\r\r\n".
        if (c == '\n') {
            sDisk += '\r';
        }
        sDisk += c;
    }
    return sDisk;
}

bool CQarn_TestDayDirectory::Create(const char* pcArea)
{
    char pcTemplate[64];
    std::snprintf(pcTemplate, sizeof pcTemplate, "/tmp/qarn-%s-XXXXXX", pcArea);
    if (mkdtemp(pcTemplate) == nullptr) {
        return false;
    }
    m_sDirectory = pcTemplate;
    const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_sName = std::string(pcArea) + "-" + (pInfo != nullptr ? pInfo->name() : "test") + "-" +
              std::to_string(getpid());
    // Names of parameterised tests hold a slash, as in Reads/0, which would turn the file name
    // into a path through a missing folder.
    for (char& c : m_sName) {
        if (c == '/') {
            c = '_';
        }
    }
    char pcExe[MAX_PATH];
    if (GetModuleFileNameA(nullptr, pcExe, MAX_PATH) == 0) {
        return false;
    }
    PathRemoveFileSpecA(pcExe);
    m_sConfigPath = std::string(pcExe) + "/" + m_sName + ".config";
    return theLogWriter.SetDirectory(m_sDirectory.c_str()) == 0 &&
           theLogWriter.SetName(m_sName.c_str()) == 0;
}

void CQarn_TestDayDirectory::Remove()
{
    static_cast<void>(std::remove(m_sConfigPath.c_str()));  // absent in most tests
    theLogWriter.SetDirectory("");
    theLogWriter.SetName("");
    std::error_code ec;
    // With an error_code the call reports failure instead of throwing.
    std::filesystem::remove_all(m_sDirectory, ec);
}

void CQarn_TestDayDirectory::SetDebugLevel(int nLevel) const
{
    WriteBytes(m_sConfigPath, "[General]\ndebug level=" + std::to_string(nLevel) + "\n");
}

std::string CQarn_TestDayDirectory::DayFile(int nDay, bool bDebug) const
{
    char pcDay[16];
    std::snprintf(pcDay, sizeof pcDay, "%02d", nDay);
    return m_sDirectory + "/" + m_sName + "-" + pcDay + (bDebug ? "-d" : "") + ".xml";
}
