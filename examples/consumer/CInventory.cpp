// CInventory: its catalogue and its one logged operation.
#include "CInventory.h"

#include <QarnDayFile.h>

#include <cstdio>

int CInventory::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    const char* pcTemplate = nMsgId == MSG_COUNTED ? "Article %s counted: %d in stock." : "";
    // The catalogue's texts are short: they always fit the writer's buffer.
    static_cast<void>(std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", pcTemplate));
    return 0;
}

int CInventory::Count(const char* pcArticle, int nQuantity)
{
    return Log("CInventory", "Count", TYPE_COUNTED, MSG_COUNTED, pcArticle, nQuantity);
}
