// CCmdTarget: walking a class's message map chain and running command handlers.
#include "QarnMessageMap.h"

// Commands are dispatched by searching the object's message map, then its base maps, and calling
// the thunk of the first matching entry. This map ends the chain: it has no base getter and holds
// just the zero entry that stops the inner loop.
const QarnMessageMap* CCmdTarget::GetThisMessageMap()
{
    static const QarnMessageMapEntry s_entries[] = {{0, 0, 0, nullptr}};
    static const QarnMessageMap s_map = {nullptr, s_entries};
    return &s_map;
}

const QarnMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const QarnMessageMapEntry* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nId) const
{
    // Maps nearer the start hide entries with the same three keys in their bases.
    for (const QarnMessageMap* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const QarnMessageMapEntry* pEntry = pMap->pEntries; pEntry->nMessage != 0; ++pEntry) {
            if (pEntry->nMessage == nMessage && pEntry->nCode == nCode && pEntry->nId == nId) {
                return pEntry;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nId, UINT nCode, LRESULT* pResult)
{
    const QarnMessageMapEntry* pEntry = FindMessageEntry(WM_COMMAND, nCode, nId);
    if (pEntry == nullptr) {
        return FALSE;
    }
    // MAKEWPARAM keeps 16 bits of each value, the id in the low word.
    const LRESULT lResult = pEntry->pfnThunk(this, MAKEWPARAM(nId, nCode), 0);
    if (pResult != nullptr) {
        *pResult = lResult;
    }
    return TRUE;
}
