// qarnlog's JSON lines: one object per record, its strings always valid JSON.
#pragma once

#include <string>
#include <string_view>

#include "QarnToolRecord.h"

// Appends sText as a JSON string, quotes included. Texts are expected in UTF-8; a byte that
// is not part of a valid UTF-8 sequence becomes U+FFFD, so the output is always valid JSON.
// C0 and C1 controls, U+2028 and U+2029 are written as \u escapes:  "a\xC2\x9Bb" -> "a\u009bb"
void QarnAppendJsonString(std::string& rsOut, std::string_view sText);

// One JSON object with the eight fields of the record, without a line feed:
//   {"timestamp":"05/03/2024 14:07:09.250","class":"CStore","method":"Save","threadid":812,
//    "type":49152,"id":1001,"text":"Disk full.","category":2}
std::string QarnJsonRecord(const CQarn_ToolRecord& rRecord);
