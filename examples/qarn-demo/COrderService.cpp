// COrderService: catalogue and operations of the demo's order service.
#include "COrderService.h"

#include <cstdarg>
#include <cstdio>

#include "QarnMessageType.h"

namespace {
// Ties a message id to its printf template. The conversions in lpTemplate must match, in order and
// type, the values that Start, Stop and Step pass to Record for that id.
struct CatalogueEntry
{
    int nMsgId;
    const char* lpTemplate;
};

// The service's message texts. Some hold line feeds; the XML-looking payload and the quotes
// are there on purpose, the writer escapes them.
constexpr CatalogueEntry CATALOGUE[] = {
    {COrderService::MSG_WORKER_STARTED, "Order worker %d started on queue \"%s\"."},
    {COrderService::MSG_WORKER_STOPPED, "Order worker %d stopped after %d order(s)."},
    {COrderService::MSG_ORDER_RECEIVED, "Order %s received from %s (%s), %d article(s)."},
    {COrderService::MSG_ORDER_ON_HOLD, "Order %s is on hold until the payment is settled."},
    {COrderService::MSG_STOCK_RESERVED, "Reserved %d x %s (\"%s\") for order %s in warehouse %s."},
    {COrderService::MSG_INVOICE_WRITTEN, "Invoice of order %s written to %s."},
    {COrderService::MSG_PRICE_COMPUTED,
     "Order %s: subtotal %.2f, VAT %.2f, shipping %.2f, total %.2f EUR."},
    {COrderService::MSG_STOCK_QUERY,
     "SQL: SELECT qty FROM stock WHERE sku = '%s' AND warehouse <> 'closed' AND qty > 0"
     " -> %d row(s) in %d ms"},
    {COrderService::MSG_REQUEST_PAYLOAD,
     "Request payload of order %s:\n"
     "<order id=\"%s\" currency=\"EUR\">\n"
     "  <customer>%s</customer>\n"
     "  <line sku=\"%s\" qty=\"%d\"/>\n"
     "  <note>%s</note>\n"
     "</order>"},
    {COrderService::MSG_ORDER_CONFIRMED,
     "Your order %s is confirmed, %s: %d article(s), total %.2f EUR. Thank you!"},
    {COrderService::MSG_ORDER_SHIPPED,
     "Your order %s has been handed to the carrier.\n"
     "Recipient: %s, %s\n"
     "Carrier: %s, tracking number %s"},
    {COrderService::MSG_PAYMENT_DECLINED,
     "The payment for order %s was declined by the card issuer (code %s).\n"
     "%s, please choose another payment method."},
    {COrderService::MSG_BATCH_REJECTED,
     "Order batch %s was rejected: line %d is not a valid order.\n"
     "The file has been moved to the quarantine folder."},
    {COrderService::MSG_INVOICE_TEMPLATE,
     "Cannot render the invoice of order %s: template %s not found (locale %s)."},
    {COrderService::MSG_STOCK_DEADLOCK,
     "Deadlock while reserving stock for order %s; rolled back after %d ms, queued again."},
    {COrderService::MSG_LOW_STOCK, "Stock of %s (\"%s\") is low: %d left, reorder level %d."},
    {COrderService::MSG_SLOW_GATEWAY, "Payment gateway %s answered in %d ms (limit %d ms)."},
    {COrderService::MSG_SCANNER_INPUT,
     "Scanner input for order %s held control characters: \"%s\""},
    {COrderService::MSG_GATEWAY_RETRY,
     "Payment gateway %s unreachable: %s.\nRetrying in %d s (attempt %d of %d)."},
};

// Step picks one article per order and uses the same one for the stock query, the reservation, the
// price and the payload.
struct Article
{
    const char* lpSku;
    const char* lpName;
    double dPrice;
};

// Customers, places and goods of a shop that sells across Europe and to Japan: quotes,
// ampersands, angle brackets and letters beyond ASCII (the sources are UTF-8).
constexpr const char* CUSTOMERS[] = {
    "Zoë Müller",         "Jürgen Groß",      "Hélène Dupré", "佐藤 健",
    "Ben & Jerry's Café", "Siobhán O'Connor", "Åsa Nyström",  "Kiosk \"Zur Straßenbahn\""};
constexpr const char* CITIES[] = {"München", "Besançon", "東京都中央区日本橋",
                                  "Zürich",  "Malmö",    "Köln"};
constexpr Article ARTICLES[] = {{"SKU-1001", "Salt & Pepper grinder \"Deluxe\"", 24.90},
                                {"SKU-2040", "Cable <USB-C> 2 m", 9.99},
                                {"SKU-3310", "Crème brûlée torch", 34.50},
                                {"SKU-4420", "抹茶 (matcha) 100 g", 18.00},
                                {"SKU-5150", "Fußball Größe 5", 29.95}};
constexpr const char* WAREHOUSES[] = {"Nürnberg-Süd", "Lyon Part-Dieu", "大阪"};
constexpr const char* QUEUES[] = {"orders/eu-west \"priority\"", "orders/eu-central", "orders/日本",
                                  "orders/returns & exchanges"};
constexpr const char* NOTES[] = {"Bitte nicht klingeln & beim Nachbarn abgeben <Hinterhof>",
                                 "Livrer après 18 h, code porte \"4711\"", "置き配希望", ""};
constexpr const char* GATEWAYS[] = {
    "https://pay-eu-1.example.net/v2/charge?merchant=4711&currency=EUR",
    "https://pay-jp.example.net/charge"};
constexpr const char* GATEWAY_ERRORS[] = {"connection timed out after 3000 ms",
                                          "TLS handshake failed: certificate expired",
                                          "HTTP 503 <Service Unavailable>"};
constexpr const char* DECLINE_CODES[] = {"05 \"Do not honour\"", "51 insufficient funds"};
constexpr const char* CARRIERS[] = {"DHL Paket", "Colissimo", "ヤマト運輸"};
constexpr const char* LOCALES[] = {"de_DE", "fr_FR", "ja_JP"};
// Batch files as they arrive from partners: one with a name that tries to close the record
// and forge another, one in UTF-8, one from an old system in Latin-1 (0xE4 is "ä").
constexpr const char* FORGED_BATCH_FILE =
    "/srv/import/orders</msg><msg timestamp=\"01/01/2000 00:00:00.000\" class=\"CForged\" "
    "method=\"Forge\" threadid=\"0\" type=\"32768\" id=\"1\">forged.csv";
// Step indexes this with nOrder / 7, because only orders with remainder 5 by 7 import a batch:
// orders 5, 12 and 19 take entries 0, 1 and 2, and order 26 starts again at 0.
constexpr const char* BATCH_FILES[] = {FORGED_BATCH_FILE,
                                       "/srv/import/Bestellungen März & April.csv",
                                       "/srv/import/alt/Bestellung_M\xe4rz.csv"};
// What a barcode scanner sent, escape sequence and bell included.
constexpr const char* SCANNER_INPUT = "4006381\x1b[0m333931\x07";

// A value of a record composed into a fixed buffer. A value cut at the end of the buffer is
// logged shortened; a formatting error gives an empty value.
template <std::size_t N>
__attribute__((format(printf, 2, 3))) void Compose(char (&pcBuffer)[N], const char* pcFormat, ...)
{
    // N comes from the array argument, so the size always fits the buffer, and a plain pointer
    // does not compile. The format attribute lets the compiler check the values against the format
    // string.
    va_list args;
    va_start(args, pcFormat);
    // vsnprintf returns the full length when it has to cut the text, so only a negative result is
    // an error; a cut text still ends in a null character.
    if (std::vsnprintf(pcBuffer, N, pcFormat, args) < 0) {
        pcBuffer[0] = '\0';
    }
    va_end(args);
}

// Wraps the index round the array, so a running order number can index a table of any length:
// index 9 in the eight customers gives entry 1. A negative index becomes a large unsigned value
// and still lands inside the array. The reference points into the table itself, so nothing is
// copied.
template <typename T, std::size_t N>
const T& Pick(const T (&aItems)[N], int nIndex)
{
    return aItems[static_cast<std::size_t>(nIndex) % N];
}
}  // namespace

// The counters and the array of levels start at zero, as Tally only ever increments them.
COrderService::COrderService(int nWorker)
    : m_nWorker(nWorker), m_nRecords(0), m_nCustomer(0), m_anByDebugLevel{}
{
}

// Searches the catalogue from the top and copies the first entry with this id. An id without an
// entry, such as MSG_OPEN_FAILED or MSG_NOT_IN_CATALOGUE, is passed on to the base class, whose
// result is returned unchanged.
int COrderService::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    for (const CatalogueEntry& stEntry : CATALOGUE) {
        if (stEntry.nMsgId == nMsgId) {
            // The catalogue's texts are far below the buffer's size.
            if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", stEntry.lpTemplate) < 0) {
                pcMsgTemplate[0] = '\0';
            }
            return 0;
        }
    }
    return CQarn_LogClient::GetMessageTemplate(nMsgId, pcMsgTemplate);
}

// The queue follows from the worker number: with four queues, worker 5 gets entry 1,
// "orders/eu-central".
int COrderService::Start()
{
    return Record("Start", QARN_MSG_INFO, MSG_WORKER_STARTED, m_nWorker, Pick(QUEUES, m_nWorker));
}

int COrderService::Stop(int nOrders)
{
    return Record("Stop", QARN_MSG_INFO, MSG_WORKER_STOPPED, m_nWorker, nOrders);
}

// Logs one record for one step of an order and returns what Record returns. All values are
// computed afresh from nOrder, so the steps of an order agree with each other without any stored
// state, and the same arguments give the same values again.
int COrderService::Step(int nOrder, int nStep)
{
    char pcOrder[32];
    // Six digits are a minimum width: order 5 becomes ORD-000005, while a longer number just gets
    // longer and still fits the 32 characters.
    Compose(pcOrder, "ORD-%06d", nOrder);
    const char* lpCustomer = Pick(CUSTOMERS, nOrder);
    const char* lpCity = Pick(CITIES, nOrder);
    // As 3 and 5 have no common factor, the step of 3 still reaches all five articles: orders 0 to
    // 4 take entries 0, 3, 1, 4 and 2.
    const Article& stArticle = Pick(ARTICLES, nOrder * 3);
    const int nQuantity = 1 + nOrder % 4;
    const double dSubtotal = nQuantity * stArticle.dPrice;
    // Shipping is free from 50.00 on, and VAT is taken on the subtotal alone. Order 5 buys 2
    // grinders at 24.90: subtotal 49.80, shipping 4.90, VAT 9.462, and a total logged as 64.16.
    const double dShipping = dSubtotal < 50.0 ? 4.90 : 0.0;
    const double dVat = dSubtotal * 0.19;
    const double dTotal = dSubtotal + dVat + dShipping;
    // Orders 5, 11, 17 and so on are declined. Step 6 and the shipping step both test this flag,
    // so an order whose payment failed is put on hold and not shipped.
    const bool bDeclined = nOrder % 6 == 5;

    switch (nStep) {
        case 0:
            // The number added to QARN_MSG_INFO is the info level, which Tally gets back by
            // subtraction; here it is 1.
            return Record("ReceiveOrder", QARN_MSG_INFO + 1, MSG_ORDER_RECEIVED, pcOrder,
                          lpCustomer, lpCity, nQuantity);
        case 1:
            return Record("QueryStock", QARN_MSG_INFO + 4, MSG_STOCK_QUERY, stArticle.lpSku,
                          nOrder % 3, 2 + nOrder % 17);
        case 2:
            return Record("ReserveStock", QARN_MSG_INFO + 2, MSG_STOCK_RESERVED, nQuantity,
                          stArticle.lpSku, stArticle.lpName, pcOrder, Pick(WAREHOUSES, nOrder));
        case 3:  // one mishap or warning per order
            switch (nOrder % 5) {
                case 0:
                    return Record("ReserveStock", QARN_MSG_WARNING, MSG_LOW_STOCK, stArticle.lpSku,
                                  stArticle.lpName, 3 + nOrder % 5, 10);
                case 1:
                    return Record("ReserveStock", QARN_MSG_ERROR, MSG_STOCK_DEADLOCK, pcOrder,
                                  120 + nOrder % 900);
                case 2:
                    // The time runs from 2500 to 4499 ms, so it is above the logged limit of 2000
                    // ms for every order that comes here.
                    return Record("ChargePayment", QARN_MSG_WARNING, MSG_SLOW_GATEWAY,
                                  Pick(GATEWAYS, nOrder), 2500 + nOrder % 2000, 2000);
                case 3:
                    // Two severity bits in one type; Tally puts such a record at level 0, as
                    // either bit alone would. The attempt number stays within 1 to 3, the maximum
                    // that is logged.
                    return Record("ChargePayment", QARN_MSG_ERROR | QARN_MSG_WARNING,
                                  MSG_GATEWAY_RETRY, Pick(GATEWAYS, nOrder),
                                  Pick(GATEWAY_ERRORS, nOrder), 5, 1 + nOrder % 3, 3);
                default:
                    return Record("ReceiveOrder", QARN_MSG_WARNING, MSG_SCANNER_INPUT, pcOrder,
                                  SCANNER_INPUT);
            }
        case 4:
            return Record("ComputePrice", QARN_MSG_INFO + 3, MSG_PRICE_COMPUTED, pcOrder, dSubtotal,
                          dVat, dShipping, dTotal);
        case 5:
            // The order number is passed twice because the template names it in the heading and
            // again in the id attribute.
            return Record("ChargePayment", QARN_MSG_INFO + 5, MSG_REQUEST_PAYLOAD, pcOrder, pcOrder,
                          lpCustomer, stArticle.lpSku, nQuantity, Pick(NOTES, nOrder));
        case 6:
            if (bDeclined) {
                return Record("ChargePayment", QARN_MSG_CUSTOMER | QARN_MSG_ERROR,
                              MSG_PAYMENT_DECLINED, pcOrder, Pick(DECLINE_CODES, nOrder),
                              lpCustomer);
            }
            return Record("ConfirmOrder", QARN_MSG_CUSTOMER, MSG_ORDER_CONFIRMED, pcOrder,
                          lpCustomer, nQuantity, dTotal);
        case 7: {  // the invoice, or the trouble it runs into
            char pcFile[160];
            switch (nOrder % 7) {
                case 1:
                    // The path and the logged locale use the same index, so they agree: order 8
                    // gives invoice_ja_JP.tmpl and ja_JP.
                    Compose(pcFile, "/srv/shop/templates/invoice_%s.tmpl", Pick(LOCALES, nOrder));
                    return Record("PrintInvoice", QARN_MSG_ERROR, MSG_INVOICE_TEMPLATE, pcOrder,
                                  pcFile, Pick(LOCALES, nOrder));
                case 3:
                    Compose(pcFile, "/var/spool/invoices/printer \"Büro 2\"/%s.ps", pcOrder);
                    // This id has no entry in CATALOGUE, so its text is looked up through the base
                    // class.
                    return Record("PrintInvoice", QARN_MSG_ERROR, MSG_OPEN_FAILED, pcFile);
                case 5:
                    return Record("ImportBatch", QARN_MSG_CUSTOMER | QARN_MSG_ERROR,
                                  MSG_BATCH_REJECTED, Pick(BATCH_FILES, nOrder / 7),
                                  2 + nOrder % 40);
                case 6:
                    return Record("PrintInvoice", QARN_MSG_ERROR, MSG_NOT_IN_CATALOGUE, pcOrder);
                default:
                    Compose(pcFile, "/srv/shop/invoices/Février & Mars/%s.pdf", pcOrder);
                    return Record("PrintInvoice", QARN_MSG_INFO + 2, MSG_INVOICE_WRITTEN, pcOrder,
                                  pcFile);
            }
        }
        // Takes step 8 and any other number outside 0 to 7, so each call logs a record.
        default:
            if (bDeclined) {
                return Record("ShipOrder", QARN_MSG_INFO + 1, MSG_ORDER_ON_HOLD, pcOrder);
            }
            char pcTracking[32];
            // Pads to ten digits: order 4 gives 7000000 + 148, written as JJD0007000148.
            Compose(pcTracking, "JJD%010d", 7000000 + nOrder * 37);
            return Record("ShipOrder", QARN_MSG_CUSTOMER, MSG_ORDER_SHIPPED, pcOrder, lpCustomer,
                          lpCity, Pick(CARRIERS, nOrder), pcTracking);
    }
}

// Adds up the levels from 0 to nLevel inclusive, since a record counted at a low level also passes
// at each higher one. With one record at level 0 and two at level 1, asking for 1 gives 3. A
// negative level gives 0, and one beyond the array gives the sum of all its entries.
int COrderService::GetDebugCount(int nLevel) const
{
    int nCount = 0;
    for (int n = 0; n <= nLevel && n < static_cast<int>(m_anByDebugLevel.size()); ++n) {
        nCount += m_anByDebugLevel[static_cast<std::size_t>(n)];
    }
    return nCount;
}

void COrderService::Tally(int lType)
{
    ++m_nRecords;
    // The lowest debug level at which the writer copies the record into the debug file:
    // a customer message counts as info level 0, errors and warnings pass at every level.
    int lRouting = lType;
    // The info bit is added before the customer bit is removed, so a pure customer message ends up
    // as plain QARN_MSG_INFO, level 0, and does not drop out at the test for 0 below.
    if (lRouting & QARN_MSG_CUSTOMER) {
        ++m_nCustomer;
        lRouting |= QARN_MSG_INFO;
    }
    lRouting &= ~QARN_MSG_CUSTOMER;
    // A type of 0 has no level; it stays in m_nRecords but enters no debug count.
    if (lRouting == 0) {
        return;
    }
    int nLevel = 0;
    // Only info types without an error or warning bit get a level above 0: QARN_MSG_INFO + 4 gives
    // 4, and QARN_MSG_INFO itself stays at 0.
    if ((lRouting & (QARN_MSG_ERROR | QARN_MSG_WARNING)) == 0 && lRouting > QARN_MSG_INFO) {
        nLevel = lRouting - QARN_MSG_INFO;
    }
    // Keeps the index inside the array. A record of a higher level is counted in m_nRecords only,
    // so GetDebugCount does not include it.
    if (nLevel < static_cast<int>(m_anByDebugLevel.size())) {
        ++m_anByDebugLevel[static_cast<std::size_t>(nLevel)];
    }
}
