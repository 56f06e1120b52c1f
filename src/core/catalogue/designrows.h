#pragma once

#include "core/catalogue/catalogue.h"
#include "core/catalogue/designtables.h"

#include <vector>

// The design tables of the catalogue rows, by the kind of form; each row of the catalogue names
// its own. The standard layout's sessions show two lines of one size each, the size-across ones
// two articles and colours with four sizes each.
namespace tarnvel::design {

DesignTables paymentTables(bool income); // 1607 receipt (customer), 1601 payment (supplier)
DesignTables stockCountTables(); // 1501
DesignTables transferTables(bool out); // 1402 going out, 1403 coming in
DesignTables purchaseOrderTables(); // 1101
DesignTables purchaseReceiptTables(); // 1102
DesignTables purchaseReturnTables(); // 1103
DesignTables pickingTables(); // 1309
DesignTables deliveryTables(); // 1302
DesignTables returnNoteTables(); // 1303
DesignTables customerTables(bool order); // 1308 return request, 1301 customer order
DesignTables retailTables(bool mall); // 1201 shop receipt, 1210 mall receipt

// The same forms in the size-across layout: fifteen size slots after "尺码组".
namespace across {
    DesignTables transferTables(bool out);
    DesignTables stockCountTables();
    DesignTables purchaseOrderTables();
    DesignTables purchaseReceiptTables();
    DesignTables purchaseReturnTables();
    DesignTables pickingTables();
    DesignTables deliveryTables();
    DesignTables returnNoteTables();
    DesignTables customerTables(bool order);
} // namespace across

// Twenty sample labels in "B", with the printer's fields (`printing`) in the design order.
DesignTables labelTables(const std::vector<print::FieldSpec>& printing);
// A sample shift in the four tables that the shift report's printer defines.
DesignTables shiftTables(const print::DocumentType& shift);

} // namespace tarnvel::design
