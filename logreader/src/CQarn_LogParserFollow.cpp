// CQarn_LogParser: reading only what was inserted into the open day file since it was read.
#include <cstdio>
#include <new>
#include <vector>

#include "CQarn_LogParserImpl.h"
#include "QarnPieceParse.h"

namespace {
constexpr const char* METHOD = "ReadAdded";
// Info level 0: a replaced file is the caller's to read again, not a failure.
constexpr int QARN_CHANGED_TYPE = 0x2000;
}  // namespace

int CQarn_LogParser::ReadAdded()
{
    if (m_pImpl == nullptr || !m_pImpl->m_bFollowing) {
        return LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_NOT_OPEN);
    }
    Impl& r = *m_pImpl;
    CQarn_FollowMark& rMark = r.m_mark;
    if (!rMark.IsSet()) {
        return LogFailure(METHOD, QARN_CHANGED_TYPE, QARN_PARSER_FILE_CHANGED, rMark.FileName());
    }
    try {
        std::vector<unsigned char> added;
        char pcReason[QARN_MSG_SIZE] = {};
        const CQarn_FollowMark::Outcome eOutcome =
            rMark.Read(r.m_nLockWaitMs, added, pcReason, sizeof pcReason);
        if (eOutcome == CQarn_FollowMark::UNREADABLE) {
            return LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, rMark.FileName(),
                              pcReason);
        }
        CQarn_CompactDocument piece;
        piece.SetPacking(r.m_document.Packing());
        if (eOutcome == CQarn_FollowMark::CHANGED ||
            !QarnParseHeaderAndBody(rMark.Header().data(), rMark.Header().size(), added.data(),
                                    added.size(), piece)) {
            return LogFailure(METHOD, QARN_CHANGED_TYPE, QARN_PARSER_FILE_CHANGED,
                              rMark.FileName());
        }
        if (!r.m_bOpen) {
            // Everything before was handed out and released: the new records alone.
            r.ReleaseDocument();
            r.m_bOpen = true;
        }
        try {
            r.m_document.Join(piece);
        } catch (...) {
            // Too many joins without a walk to the end, or memory: the caller starts again.
            r.ReleaseDocument();
            const int nResult =
                LogFailure(METHOD, QARN_CHANGED_TYPE, QARN_PARSER_FILE_CHANGED, rMark.FileName());
            rMark.Clear();
            return nResult;
        }
        rMark.Advance(added);
        return QARN_PARSER_OK;
    } catch (...) {
        char pcMessage[QARN_MSG_SIZE];
        r.DescribeException(pcMessage, sizeof pcMessage);
        return LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_PARSE_FAILED, rMark.FileName(),
                          pcMessage);
    }
}
