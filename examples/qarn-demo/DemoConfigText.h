// The text of a writer's configuration file with its debug level set, the rest kept.
#pragma once

#include <string>

// sText with "debug level=N" set in its [General] section: each line of the key there given
// the new value in its place (section and key in any case, spaces around them), else a line
// added after the section's header, else the section added at the end. Every other line, comment,
// section and key stays as it was, with its line end.
//   "[General]\nlock wait ms=200\n" -> "[General]\ndebug level=3\nlock wait ms=200\n"
std::string SetDebugLevelInConfig(const std::string& sText, int nLevel);
