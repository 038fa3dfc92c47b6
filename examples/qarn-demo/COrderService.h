// COrderService: the order-processing service of the demo, a log client with its own catalogue.
#pragma once

#include <array>

#include "CQarn_LogClient.h"

// One worker of a small web shop's order service. Each operation logs exactly one record and
// returns what Log returns, the message id. Message texts come from the catalogue below;
// ids it does not know go to the base catalogue (1000 "Failed to open file %s").
//
// Every record is also tallied here, so that the demo can tell how many records this run put
// into the customer file and into the debug file. One object serves one thread; several
// objects log in parallel and meet at theLogWriter.
class COrderService : public CQarn_LogClient
{
public:
    // Message ids of the catalogue, with the type word each is logged with.
    static constexpr int MSG_WORKER_STARTED = 2000;    // 0x2000 info level 0
    static constexpr int MSG_WORKER_STOPPED = 2001;    // 0x2000
    static constexpr int MSG_ORDER_RECEIVED = 2010;    // 0x2001
    static constexpr int MSG_ORDER_ON_HOLD = 2011;     // 0x2001
    static constexpr int MSG_STOCK_RESERVED = 2020;    // 0x2002
    static constexpr int MSG_INVOICE_WRITTEN = 2021;   // 0x2002
    static constexpr int MSG_PRICE_COMPUTED = 2030;    // 0x2003
    static constexpr int MSG_STOCK_QUERY = 2040;       // 0x2004
    static constexpr int MSG_REQUEST_PAYLOAD = 2050;   // 0x2005
    static constexpr int MSG_ORDER_CONFIRMED = 2100;   // 0x8000 customer
    static constexpr int MSG_ORDER_SHIPPED = 2101;     // 0x8000
    static constexpr int MSG_PAYMENT_DECLINED = 2200;  // 0xC000 customer error
    static constexpr int MSG_BATCH_REJECTED = 2201;    // 0xC000
    static constexpr int MSG_INVOICE_TEMPLATE = 2300;  // 0x4000 error
    static constexpr int MSG_STOCK_DEADLOCK = 2301;    // 0x4000
    static constexpr int MSG_LOW_STOCK = 2400;         // 0x1000 warning
    static constexpr int MSG_SLOW_GATEWAY = 2401;      // 0x1000
    static constexpr int MSG_SCANNER_INPUT = 2402;     // 0x1000
    static constexpr int MSG_GATEWAY_RETRY = 2500;     // 0x5000 error and warning
    static constexpr int MSG_OPEN_FAILED = 1000;       // 0x4000, from the base catalogue
    // Left out of the catalogue on purpose: its record carries the "no message" text.
    static constexpr int MSG_NOT_IN_CATALOGUE = 2999;  // 0x4000

    // The steps of one order's life; Step(nOrder, n) logs step n of order nOrder. The order
    // number alone chooses customer, goods and mishaps, so a run is the same every time.
    static constexpr int STEPS_PER_ORDER = 9;

    explicit COrderService(int nWorker);

    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;

    // First and last record of a worker.
    int Start();
    int Stop(int nOrders);
    // One record of an order's life: received, stock query and reservation, a mishap or a
    // warning, price, request payload, confirmation or refusal, invoice, shipping.
    int Step(int nOrder, int nStep);

    int GetWorker() const { return m_nWorker; }
    // Records logged by this object, all of them and those with the customer bit.
    int GetRecordCount() const { return m_nRecords; }
    int GetCustomerCount() const { return m_nCustomer; }
    // Records that reach the debug file at debug level nLevel (-1 to 5).
    int GetDebugCount(int nLevel) const;

private:
    // Tallies the record and hands it to Log under this class's name.
    template <typename... Args>
    int Record(const char* pcMethod, int lType, int nMsgId, Args... args)
    {
        Tally(lType);
        return Log("COrderService", pcMethod, lType, nMsgId, args...);
    }
    void Tally(int lType);

    int m_nWorker;
    int m_nRecords;
    int m_nCustomer;
    // Records by the lowest debug level that lets them into the debug file (0 to 5).
    std::array<int, 6> m_anByDebugLevel;
};
