// The log parser's result codes that qarnlog looks at, in this one place. They are the
// parser's own (its message ids, logged before they are returned); qarnlog does not define
// codes of its own here. Once the parser's public header names them, each line below becomes
// that name.
#pragma once

// GetLogElement: the end of the records (the document is released).
constexpr int QARNLOG_PARSER_END_OF_RECORDS = -1;

// The ids the parser logs for an element that is not a record, and passes over: failures of
// its attribute map (1005, 1006), of an attribute value (1007), a missing attribute (1008), no
// attributes at all (1009).
constexpr int QARNLOG_PARSER_FIRST_ELEMENT_FAILURE = 1005;
constexpr int QARNLOG_PARSER_LAST_ELEMENT_FAILURE = 1009;

// Find: the day file's creation time cannot be read.
constexpr int QARNLOG_PARSER_NO_TIMESTAMP = 1010;
// Find: no day file of the current month for the day.
constexpr int QARNLOG_PARSER_NO_DAY_FILE = -1000;
