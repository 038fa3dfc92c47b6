// qarnlog list of several day files: the merge, the File column and the "file" member.
#include "QarnMergedList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>

#include "CQarn_DayMerge.h"
#include "QarnReadableFile.h"
#include "QarnToolOutput.h"
#include "QarnToolPrint.h"

namespace {
constexpr const char* HEAD_FILE = "File";
constexpr const char* COLUMN_GAP = "  ";
constexpr std::size_t COLUMN_GAP_WIDTH = 2;
constexpr const char* FILE_JOIN = "+";

struct CQarn_MergedRecord
{
    CQarn_ToolRecord record;
    std::string sFiles;
};

void AddOnce(std::vector<std::string>& rFiles, const std::string& sFile)
{
    if (std::find(rFiles.begin(), rFiles.end(), sFile) == rFiles.end()) {
        rFiles.push_back(sFile);
    }
}

// The base names of the files of the mask, joined.
std::string FileNames(const CQarn_DayMerge& rMerge, std::uint32_t ulFiles)
{
    std::string sNames;
    for (int i = 0; i < rMerge.GetFileCount(); ++i) {
        if ((ulFiles & (1u << i)) != 0) {
            if (!sNames.empty()) {
                sNames += FILE_JOIN;
            }
            sNames += rMerge.GetFileName(i);
        }
    }
    return sNames;
}

// Each line of a record's rows behind the file column; a continuation line behind its room.
std::string WithFileColumn(const std::string& sRows, const std::string& sFile,
                           std::size_t nFileWidth)
{
    std::string sOut;
    std::size_t nStart = 0;
    bool bFirst = true;
    while (nStart < sRows.size()) {
        std::size_t nEnd = sRows.find('\n', nStart);
        nEnd = nEnd == std::string::npos ? sRows.size() : nEnd + 1;
        const std::string sLine = sRows.substr(nStart, nEnd - nStart);
        if (bFirst || sLine != "\n") {  // an empty line stays empty: no trailing spaces
            const std::string sCell = bFirst ? QarnTerminalLine(sFile) : std::string();
            sOut += sCell;
            const std::size_t nCellWidth = QarnDisplayWidth(sCell);
            sOut.append(nFileWidth > nCellWidth ? nFileWidth - nCellWidth : 0, ' ');
            sOut += COLUMN_GAP;
        }
        sOut += sLine;
        bFirst = false;
        nStart = nEnd;
    }
    return sOut;
}

// Opens every file into rMerge, saying on pErr what cannot be read; false if one failed.
bool OpenFiles(const CQarn_ToolOptions& rOptions, const std::vector<std::string>& files,
               CQarn_DayMerge& rMerge, std::FILE* pErr)
{
    bool bAllRead = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& rsFile = files[i];
        const bool bNamed =
            !rOptions.bDay ||
            std::find(rOptions.files.begin(), rOptions.files.end(), rsFile) != rOptions.files.end();
        const std::string sUnreadable = QarnUnreadableReason(rsFile);
        if (!sUnreadable.empty()) {
            struct stat stFile;
            if (!bNamed && lstat(rsFile.c_str(), &stFile) != 0 && errno == ENOENT) {
                // The other file of a day need not exist: no debug level, no debug file.
                QarnPrintF(pErr, "qarnlog: %s: no such file, the day is listed without it\n",
                           rsFile.c_str());
                continue;
            }
            QarnPrintF(pErr, "qarnlog: %s: %s\n", rsFile.c_str(), sUnreadable.c_str());
            bAllRead = false;
            continue;
        }
        const int nOpen = rMerge.AddFile(rsFile.c_str());
        if (nOpen == E2BIG) {
            QarnPrintF(pErr, "qarnlog: %s: at most %d files are listed at once\n", rsFile.c_str(),
                       QARN_MERGE_MAX_FILES);
            bAllRead = false;
        } else if (nOpen == ENOMEM) {
            QarnPrintF(pErr, "qarnlog: %s: %s\n", rsFile.c_str(), std::strerror(ENOMEM));
            bAllRead = false;
        } else if (nOpen != 0) {
            const char* pcWhy = rMerge.GetFailureText(rMerge.GetFileCount() - 1);
            QarnPrintF(pErr, "Error opening log file (error %d)\n", nOpen);
            if (rsFile.empty()) {
                QarnPrintF(pErr, "qarnlog: the file name is empty\n");
            } else {
                QarnPrint(pErr, QarnOpenFailureLine(rsFile, pcWhy));
            }
            bAllRead = false;
        }
    }
    return bAllRead;
}
}  // namespace

std::vector<std::string> QarnMergedFiles(const CQarn_ToolOptions& rOptions)
{
    std::vector<std::string> files;
    for (const std::string& rsFile : rOptions.files) {
        QarnDayFilePath stPath;
        if (!rOptions.bDay || QarnParseDayFilePath(rsFile.c_str(), stPath) != 0) {
            AddOnce(files, rsFile);  // the options let through day files only with --day
            continue;
        }
        // The customer file first, so that it goes first among equal timestamps.
        AddOnce(files, stPath.bDebug ? stPath.pcPartner : rsFile);
        AddOnce(files, stPath.bDebug ? rsFile : stPath.pcPartner);
    }
    return files;
}

int QarnRunMergedList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr)
{
    const std::vector<std::string> files = QarnMergedFiles(rOptions);
    if (rOptions.bJson && std::setlocale(LC_CTYPE, QARN_UTF8_LOCALE) == nullptr) {
        QarnPrintF(pErr, "qarnlog: the locale %s is missing: texts keep the locale's code set\n",
                   QARN_UTF8_LOCALE);
    }
    CQarn_DayMerge merge;
    merge.SetFilter("date", rOptions.sDate.c_str());
    merge.SetFilter("type", static_cast<long>(QarnToolFilterWord(rOptions)));
    bool bAllRead = OpenFiles(rOptions, files, merge, pErr);

    std::vector<CQarn_MergedRecord> records;
    std::size_t nFileWidth = std::char_traits<char>::length(HEAD_FILE);
    const int nEnd = merge.ForEach([&](const LogElement& st, std::uint32_t ulFiles) {
        CQarn_MergedRecord merged{QarnToolRecordOf(st), FileNames(merge, ulFiles)};
        nFileWidth = std::max(nFileWidth, QarnDisplayWidth(QarnTerminalLine(merged.sFiles)));
        records.push_back(std::move(merged));
    });
    if (nEnd == ENOMEM) {
        QarnPrintF(pErr, "qarnlog: %s\n", std::strerror(ENOMEM));
        return QARN_EXIT_FAILURE;
    }

    // The table's own columns get the width left beside the file column.
    const std::size_t nWidth = QarnOutputWidth(pOut);
    const std::size_t nFileRoom = nFileWidth + COLUMN_GAP_WIDTH;
    CQarn_RecordTable table(nWidth == 0 ? 0 : (nWidth > nFileRoom ? nWidth - nFileRoom : 1));
    if (!rOptions.bJson) {
        for (const CQarn_MergedRecord& rMerged : records) {
            // Measure cleans the texts it measures; the rows are made from the record as read.
            CQarn_ToolRecord measured = rMerged.record;
            table.Measure(measured);
        }
        if (!records.empty()) {
            QarnPrint(pOut, WithFileColumn(table.Heading(), HEAD_FILE, nFileWidth));
        }
    }
    CQarn_RecordTally tally;
    auto print = [&](const CQarn_MergedRecord& rMerged) {
        tally.Add(rMerged.record.nCategory);
        if (rOptions.bJson) {
            std::string sLine = QarnJsonRecord(rMerged.record);
            sLine.pop_back();  // the closing brace, after which the file goes
            sLine += ",\"file\":";
            QarnAppendJsonString(sLine, rMerged.sFiles);
            sLine += "}\n";
            QarnPrint(pOut, sLine);
        } else {
            QarnPrint(pOut, WithFileColumn(table.Rows(rMerged.record), rMerged.sFiles, nFileWidth));
        }
    };
    // Oldest first when asked, else newest first, as the viewer puts each new row at the top.
    if (rOptions.bOldestFirst) {
        std::for_each(records.begin(), records.end(), print);
    } else {
        std::for_each(records.rbegin(), records.rend(), print);
    }
    if (!rOptions.bJson) {
        QarnPrint(pOut, tally.StatusLine() + "\n");
    }
    QarnFlush(pOut);
    for (int i = 0; i < merge.GetFileCount(); ++i) {
        const int nFileEnd = merge.GetEndResult(i);
        if (merge.GetOpenResult(i) == 0 && nFileEnd > 0) {
            QarnPrintF(pErr, "Error getting log element (error %d)\nqarnlog: %s: %s\n", nFileEnd,
                       merge.GetFilePath(i), merge.GetFailureText(i));
            bAllRead = false;
        }
    }
    return bAllRead ? QARN_EXIT_OK : QARN_EXIT_FAILURE;
}
