// Day files: names, the skeleton of a new file, the record layout and the size limits that the
// writer, the reader and the viewer share.
#pragma once

#include <cstddef>

// Day file path from directory, base name, day of the month and suffix:
//   ("/var/log/app", "app", 5, "-d") -> "/var/log/app/app-05-d.xml"
constexpr const char* QARN_DAY_FILE_FORMAT = "%s/%s-%02d%s.xml";
constexpr const char* QARN_CUSTOMER_SUFFIX = "";
constexpr const char* QARN_DEBUG_SUFFIX = "-d";

// A new day file holds exactly this text: 66 characters, 68 bytes on disk (CR LF line ends).
constexpr const char* QARN_XML_HEAD =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n</messages>";
constexpr std::size_t QARN_XML_HEAD_LENGTH = 66;
constexpr std::size_t QARN_XML_HEAD_DISK_SIZE = 68;
// The end tag of the root; a complete day file ends with it and no line end.
constexpr const char* QARN_END_ROOT_ELEMENT = "</messages>";
constexpr std::size_t QARN_END_ROOT_LENGTH = 11;
// Written after each record, before the end tag.
constexpr const char* QARN_RECORD_SEPARATOR = "\n";

// The record: header line, message text, then QARN_RECORD_TAIL.
constexpr const char* QARN_RECORD_HEADER_FORMAT =
    "<msg timestamp=\"%s\" class=\"%s\" method=\"%s\" threadid=\"%d\" type=\"%ld\" id=\"%d\">\n";
constexpr const char* QARN_RECORD_TAIL = "\n</msg>\n";
constexpr const char* QARN_TIMESTAMP_FORMAT = "%02d/%02d/%04d %02d:%02d:%02d.%03d";
constexpr const char* QARN_NO_MESSAGE_FORMAT = "ERROR : NO MESSAGE FOR THE ID MESSAGE %d !!";

// The writer's configuration file "<directory>/<name>.config", and the value it reads. The
// directories, in the order of the lookup: the executable's, the user's configuration
// directory ($XDG_CONFIG_HOME, else ~/.config), QARN_SYSTEM_CONFIG_DIRECTORY.
constexpr const char* QARN_CONFIG_FILE_FORMAT = "%s/%s.config";
constexpr const char* QARN_SYSTEM_CONFIG_DIRECTORY = "/etc";
constexpr const char* QARN_CONFIG_SECTION = "General";
constexpr const char* QARN_CONFIG_DEBUG_LEVEL_KEY = "debug level";
constexpr int QARN_DEFAULT_DEBUG_LEVEL = -1;
// How long the writer waits for a day file's lock, in milliseconds, from the same section: a
// missing, non-numeric or negative value gives the default, a bigger one than the maximum the
// maximum.
constexpr const char* QARN_CONFIG_LOCK_WAIT_KEY = "lock wait ms";
constexpr int QARN_DEFAULT_LOCK_WAIT_MS = 5000;
constexpr int QARN_MAX_LOCK_WAIT_MS = 600000;

// Buffer sizes, counting the NUL.
constexpr std::size_t QARN_MSG_SIZE = 4096;          // templates, record texts, error texts
constexpr std::size_t QARN_WRITER_FIELD_SIZE = 255;  // writer's directory, name and path
constexpr std::size_t QARN_PATH_SIZE = 260;          // paths elsewhere, the status text
constexpr std::size_t QARN_TIMESTAMP_BUFFER_SIZE = 260;
