// What qarnlog prints: the aligned rows of a terminal, JSON lines, and the status line. Each
// part has its own header; this one gathers them for the list command.
#pragma once

#include "QarnJsonRecord.h"   // QarnAppendJsonString, QarnJsonRecord
#include "QarnRecordTable.h"  // QarnKindName, CQarn_RecordTable
#include "QarnToolRecord.h"   // CQarn_ToolRecord, QarnToolRecordOf, CQarn_RecordTally
#include "QarnToolText.h"     // QarnDisplayWidth, QarnTerminalLine, QarnWrapText
