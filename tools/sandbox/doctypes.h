#pragma once

#include <cstdint>
#include <vector>

// The document types the stand-in server knows, in one table: how it numbers, answers and fills
// each. Kept apart from the client's catalogue on purpose, so that the stand-in is written from
// the server's side and cannot agree with a mistake of the client's.
namespace tarnvel::sandbox {

// Whose business a document records, which decides its partner, prices and payments.
enum class Trade {
    Retail,     // a shop's sale to a guest
    Wholesale,  // with a customer: orders, deliveries, returns, picking lists
    Purchase,   // with a supplier: orders, receipts, returns
    Money,      // a payment received or made, without detail lines
    Transfer,   // between two of the account's houses
    StockCount, // a house's goods counted
};

struct DocType {
    std::int64_t progid;
    const char* prefix;       // of its document numbers: "PF" in PF2611290001
    const char* headerAction; // the action that answers its header
    const char* table;        // detail table name; empty for the header-only money documents
    bool across;              // has a size-across layout
    Trade trade;
    bool isReturn = false;      // goods go back: quantities and amounts are negative
    bool supplierSide = false;  // the partner is a supplier, not a customer
};

// In the order the generated documents are numbered.
const std::vector<DocType>& docTypes();
// Nothing for a program id the table does not have.
const DocType* docType(std::int64_t progid);

bool isRetail(std::int64_t progid);
bool isWholesale(std::int64_t progid);
bool isPurchase(std::int64_t progid);
bool isReturn(std::int64_t progid);
bool usesSupplier(std::int64_t progid);

} // namespace tarnvel::sandbox
