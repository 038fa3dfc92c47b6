// The fuzzers' day file: each input is written to one file in a private temporary directory,
// which goes at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the directory; aborts when it cannot (the fuzzer cannot run without it).
void QarnFuzzMakeInputFile();
// Writes the input as the whole file; aborts when it cannot.
void QarnFuzzWriteInput(const std::uint8_t* pData, std::size_t nSize);
// The file's path.
const std::string& QarnFuzzInputPath();
