// CInventory: an inventory service that logs through the Quorvel toolkit with its own messages.
#pragma once

#include <CQarn_LogClient.h>

// Its catalogue: 4001 "Article %s counted: %d in stock." (a record for the customer).
class CInventory : public CQarn_LogClient
{
public:
    static constexpr int MSG_COUNTED = 4001;
    static constexpr int TYPE_COUNTED = 0x8000;  // customer bit: the customer file of the day

    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;

    // Logs the count of an article; returns the message id, as every Log does.
    int Count(const char* pcArticle, int nQuantity);
};
