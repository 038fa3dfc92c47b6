// JSON strings and the JSON object of a record.
#include "QarnJsonRecord.h"

#include <cstdio>

#include "QarnUtf8.h"

namespace {
// Turns a record into one line of JSON by appending to a single string. String values pass through
// the escaping loop, while numbers are formatted directly. Field names are written unescaped, so
// they must be plain literals. The loop takes a character or a bad byte off the front of the view
// on each pass, which is what makes it end.
constexpr char HEX[] = "0123456789abcdef";

// "\u00XX" for a code point below U+0100.
void AppendByteEscape(std::string& rsOut, unsigned long ulCode)
{
    // Each half of the byte picks a digit from HEX: 0x1F gives 1 and f. The masks drop higher
    // bits, so a larger code would come out as another character.
    rsOut += "\\u00";
    rsOut += HEX[(ulCode >> 4) & 0x0F];
    rsOut += HEX[ulCode & 0x0F];
}

void AppendNumberField(std::string& rsOut, const char* pcName, long lValue)
{
    char pcField[48];
    const int nLength = std::snprintf(pcField, sizeof pcField, ",\"%s\":%ld", pcName, lValue);
    // A field that does not fit is left out whole, since a cut one would break the object. The
    // longest here, an eight-letter name with a 20-character number, takes 32 characters.
    if (nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcField) {
        rsOut += pcField;
    }
}

void AppendStringField(std::string& rsOut, const char* pcName, const std::string& sValue,
                       bool bFirst)
{
    // The first field opens the object. Number fields begin with a comma, so a string field has to
    // come first.
    rsOut += bFirst ? "{\"" : ",\"";
    rsOut += pcName;
    rsOut += "\":";
    QarnAppendJsonString(rsOut, sValue);
}
}  // namespace

void QarnAppendJsonString(std::string& rsOut, std::string_view sText)
{
    rsOut += '"';
    while (!sText.empty()) {
        const auto c = static_cast<unsigned char>(sText[0]);
        const std::size_t nLength = QarnUtf8SequenceLength(sText);
        if (nLength == 0) {
            rsOut += "\\ufffd";
            sText.remove_prefix(1);
            continue;
        }
        if (nLength > 1) {
            // U+2028 and U+2029 are valid JSON but end lines in JavaScript: escaped as well.
            // So are the C1 controls, which JSON allows raw but a terminal would obey.
            const unsigned long ulCode = QarnUtf8CodePoint(sText, nLength);
            if (ulCode == 0x2028 || ulCode == 0x2029) {
                rsOut += ulCode == 0x2028 ? "\\u2028" : "\\u2029";
            } else if (QarnIsC1Control(ulCode)) {
                AppendByteEscape(rsOut, ulCode);
            } else {
                // Other multi-byte characters are copied unchanged, all their bytes together.
                rsOut.append(sText.substr(0, nLength));
            }
            sText.remove_prefix(nLength);
            continue;
        }
        switch (c) {
            case '"':
                rsOut += "\\\"";
                break;
            case '\\':
                rsOut += "\\\\";
                break;
            case '\n':
                rsOut += "\\n";
                break;
            case '\r':
                rsOut += "\\r";
                break;
            case '\t':
                rsOut += "\\t";
                break;
            case '\b':
                rsOut += "\\b";
                break;
            case '\f':
                rsOut += "\\f";
                break;
            default:
                if (c < 0x20) {
                    AppendByteEscape(rsOut, c);
                } else {
                    rsOut += static_cast<char>(c);
                }
        }
        sText.remove_prefix(1);
    }
    rsOut += '"';
}

std::string QarnJsonRecord(const CQarn_ToolRecord& rRecord)
{
    std::string sOut;
    // Only an estimate to save reallocations; escapes may lengthen the text, and the string then
    // grows.
    sOut.reserve(160 + rRecord.sText.size());
    AppendStringField(sOut, "timestamp", rRecord.sTimeStamp, true);
    AppendStringField(sOut, "class", rRecord.sClass, false);
    AppendStringField(sOut, "method", rRecord.sMethod, false);
    AppendNumberField(sOut, "threadid", rRecord.lThreadId);
    AppendNumberField(sOut, "type", rRecord.lType);
    AppendNumberField(sOut, "id", rRecord.lId);
    AppendStringField(sOut, "text", rRecord.sText, false);
    AppendNumberField(sOut, "category", rRecord.nCategory);
    sOut += '}';
    return sOut;
}
