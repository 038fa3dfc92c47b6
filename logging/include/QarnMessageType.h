// The message type word: its bits, the info level of a word, the display category and the
// type filter test. Writer, reader and viewer all use these definitions.
#pragma once

// Bits of the message type word; they combine freely in one word.
constexpr int QARN_MSG_CUSTOMER = 0x8000;  // meant for the customer: goes to the customer file
constexpr int QARN_MSG_ERROR = 0x4000;
constexpr int QARN_MSG_INFO = 0x2000;  // the info level 0 to 5 sits in the low bits
constexpr int QARN_MSG_WARNING = 0x1000;
constexpr int QARN_MAX_INFO_LEVEL = 5;

// Display categories: the viewer's icon index; 1 and 2 are what the viewer counts.
constexpr short QARN_CATEGORY_CUSTOMER = 0;
constexpr short QARN_CATEGORY_WARNING = 1;
constexpr short QARN_CATEGORY_ERROR = 2;
constexpr short QARN_CATEGORY_INFO_0 = 3;  // info level n has category 3 + n
constexpr int QARN_CATEGORY_COUNT = 9;

// The info level of a word: the largest n in 5..0 with every bit of 0x2000 + n set,
// or -1 when the word has no info bit. A test on bits, not on the number:
//   0x2003 -> 3,  0x2006 (bits 110) -> 4,  0x2007 -> 5,  0x0005 -> -1
constexpr int QarnInfoLevel(int lType)
{
    for (int n = QARN_MAX_INFO_LEVEL; n >= 0; --n) {
        const int lLevelWord = QARN_MSG_INFO + n;
        if ((lType & lLevelWord) == lLevelWord) {
            return n;
        }
    }
    return -1;
}

// The display category of a word; later rules win over earlier ones:
// info level n -> 3 + n, customer -> 0, error -> 2, warning -> 1.
//   0x5000 -> 1,  0xC000 -> 2,  0x8002 -> 0,  0x2006 -> 7,  0 -> 0
constexpr short QarnDisplayCategory(int lType)
{
    short nCategory = QARN_CATEGORY_CUSTOMER;
    const int nLevel = QarnInfoLevel(lType);
    if (nLevel >= 0) {
        nCategory = static_cast<short>(QARN_CATEGORY_INFO_0 + nLevel);
    }
    if (lType & QARN_MSG_CUSTOMER) {
        nCategory = QARN_CATEGORY_CUSTOMER;
    }
    if (lType & QARN_MSG_ERROR) {
        nCategory = QARN_CATEGORY_ERROR;
    }
    if (lType & QARN_MSG_WARNING) {
        nCategory = QARN_CATEGORY_WARNING;
    }
    return nCategory;
}

// Whether a record of word lType passes the filter word lFilter. 0 passes everything; each
// bit of the filter is an alternative; an info level in the filter passes that level and every
// lower one.
//   filter 0x2000 (level 0): passes 0x2000 and 0x3000, skips 0x2001
constexpr bool QarnTypeFilterPasses(int lFilter, int lType)
{
    if (lFilter == 0) {
        return true;
    }
    if ((lFilter & QARN_MSG_CUSTOMER) && (lType & QARN_MSG_CUSTOMER)) {
        return true;
    }
    if ((lFilter & QARN_MSG_ERROR) && (lType & QARN_MSG_ERROR)) {
        return true;
    }
    if ((lFilter & QARN_MSG_WARNING) && (lType & QARN_MSG_WARNING)) {
        return true;
    }
    const int nFilterLevel = QarnInfoLevel(lFilter);
    const int nTypeLevel = QarnInfoLevel(lType);
    return nFilterLevel >= 0 && nTypeLevel >= 0 && nTypeLevel <= nFilterLevel;
}
