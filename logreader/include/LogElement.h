// LogElement: one decoded record of a day file, as CQarn_LogParser::GetLogElement returns it.
// Free of the XML library, so that the viewer can use it without it.
#pragma once

#include <cstdint>

constexpr int QARN_TIMESTAMP_SIZE = 25;    // 24 characters and the NUL
constexpr int QARN_NAME_SIZE = 260;        // class and method: 259 characters and the NUL
constexpr int QARN_TEXT_SIZE = 4096;       // message text: 4095 characters and the NUL
constexpr int QARN_NUMBER_TEXT_SIZE = 20;  // threadid, type and id texts: 19 characters

// Plain record; every byte that its values do not cover is zero. Texts are NUL-terminated in
// the local code page of the process (UTF-8 on Linux).
struct LogElement
{
    char pcTimeStamp[QARN_TIMESTAMP_SIZE];
    char pcClass[QARN_NAME_SIZE];
    char pcMethod[QARN_NAME_SIZE];
    std::int32_t lThreadId;
    std::int32_t lType;  // the message type word
    std::int32_t lId;    // the message id
    char pcText[QARN_TEXT_SIZE];
    std::int16_t nCategory;  // display category 0 to 8
};
