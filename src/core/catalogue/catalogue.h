#pragma once

#include "core/catalogue/designtables.h"
#include "core/memtable/memtable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The document catalogue: what differs between document types, as data. One pipeline per layout
// runs every type from these descriptions; code per type exists only for the further requests,
// whose computations really differ (payment texts, balances).
namespace tarnvel::print {

// How a field's value is taken from its JSON object.
enum class Reading {
    Noteno,       // the job's document number, not a response value
    Text,         // JSON string contents; other values their compact JSON text; null empty
    Amount,       // four-decimal fixed point, lenient
    AmountText,   // an amount written as its shortest decimal text
    Integer,      // whole number, halves to even, lenient
    DateTime,     // server date-time, strict
    QuantityText, // text into a number field: empty leaves it null, else a decimal number
    LineMarks,    // text with every "<br/> " turned into a carriage return
    Computed,     // filled by a further request of the type, not from the object
};

struct FieldSpec {
    std::string name; // the caption the templates use, character for character
    FieldKind kind = FieldKind::Text;
    int width = 0;   // text fields only
    std::string key; // member of the JSON object; empty for Noteno and Computed
    Reading reading = Reading::Text;
    bool optional = false; // written only when the key is present (null counts as present)

    FieldDef def() const { return FieldDef { name, kind, width }; }
};

// The requests a type makes between its header and its detail pages, in catalogue order.
enum class Further {
    PrintSettings, // getprintcsx: result check, custom page header and footer
    PayBalTime,    // getpaybaltimex: supplier balance before a purchase order
    WareinPay,     // getwareinpayx: purchase payment list
    PayBalNoteno,  // getpaybalnotenox: supplier balance after a purchase document
    WareoutPay,    // getwareoutpayex: wholesale account summary
    RefundoutPay,  // getrefundoutpayex: wholesale return account summary, amounts reversed
    IncomeBalTime, // getincomebaltimex: customer balance before an order
    WaresalePay,   // getwaresalepayx: retail payment list
};

struct FurtherInfo {
    Further kind;
    std::string_view action;
    std::string_view failWord; // appended when the answer carries "syserror"
};

const FurtherInfo& furtherInfo(Further kind);
// "err1.2 ": the print settings answered, but not with result "1".
inline constexpr std::string_view PrintSettingsRefusedWord = "err1.2 ";

enum class Layout {
    Standard,   // one detail record per article, colour and size; prt_<progid>.fr5
    SizeAcross, // one detail record per article and colour with fifteen size slots; prth_
};

// The print routine a queued job of the type goes to; it also says which members of the queue
// row the job needs.
enum class Routine {
    Document, // myPrintNote / myPrintNoteh: "NOTEID" and "NOTENO"
    Labels,   // myPrintbar: "NOTEID" (the employee) and "HOUSEID"
    Shift,    // myPrintcalss: "NOTEID" (the shift)
};

// Where a type stands in the "打印设计" menu: groups in ascending order with a separator between
// them, entries by order within a group. Only the standard layout's rows carry a place: one menu
// entry opens either layout's template.
struct MenuPlace {
    int group = -1; // -1: not in the menu
    int order = 0;
    std::string item; // the menu item's name: "mu_pf", "muBarprint"
};

// What a type's default template shows beyond its tables (the template generator reads it; the
// service does not).
enum class FormKind {
    Business, // header fields, a framed detail table, totals, settlement and signatures
    Receipt,  // a roll receipt
    Payment,  // a money document: header fields, the amount in capitals, no detail lines
};

struct PaperForm {
    FormKind kind = FormKind::Business;
    bool amountInWords = false; // money the parties settle: the total also in capitals
    bool receiverSigns = false; // goods change hands: the receiver ("收货人") signs
    bool moneyReceived = false; // a payment the account receives (收款), not one it makes
};

// One row of the catalogue: a program id in one layout.
struct DocumentType {
    std::int64_t progid = 0;
    Layout layout = Layout::Standard;
    Routine routine = Routine::Document;
    std::string caption {}; // the design menu entry's caption
    MenuPlace menu {};
    std::string headerAction {};
    std::string fieldlist {}; // sent exactly as written
    bool showbalcurr = false; // header request asks for the balance
    // The tables a job fills: "A" Tableh, "B" Tablem, "C" tablec, "D" tabled.
    std::vector<FieldSpec> header {};
    // Header members read by the further requests without a field of their own.
    std::vector<std::string> headerKeys {};
    std::vector<Further> further {};
    std::string detailTable {}; // empty: header only
    std::vector<FieldSpec> detail {};
    std::vector<FieldSpec> tablec {};
    std::vector<FieldSpec> tabled {};
    bool sendsHzfs = true;            // detail pages carry the aggregation choice
    bool printSettingsHouseid = true; // getprintcsx carries the header's HOUSEID
    bool retailWords = false;         // a failed page appends "err4", failed output "err5"
    PaperForm form {};
    // What the template's design session fills: its tables with sample records, built when a
    // session asks for them (a service that only prints never does). None: no design session.
    design::TableBuilder design {};
    design::DesignTables designTables() const { return design ? design(*this) : design::DesignTables {}; }

    // The fields a job of this type defines in a dataset ("A" to "D"); nothing for a dataset
    // the job does not fill, whose table keeps whatever an earlier job left in it.
    const std::vector<FieldSpec>* printFields(std::string_view dataset) const;
};

// The whole catalogue, one row per program id and layout: the fifteen document types in the
// standard layout, then the eleven with a size-across layout, then barcode labels and the shift
// report.
const std::vector<DocumentType>& documentCatalogue();

// The document rows of one layout, in catalogue order (labels and the shift report apart).
std::span<const DocumentType> documentTypes(Layout layout);
// Nothing for a program id without a document description in that layout.
const DocumentType* findDocumentType(Layout layout, std::int64_t progid);
// Whether the type prints in the layout: the size-across box sends only such types size-across.
bool hasLayout(std::int64_t progid, Layout layout);
// The routine for a queued program id; ids the catalogue does not know go to the document
// routines, which end them quietly.
Routine routineOf(std::int64_t progid);

// The "打印设计" entries in menu order.
std::vector<const DocumentType*> designMenu();

// The row whose template file this is ("prt_1302.fr5", "prth_1302.fr5", "prt_1015.fr5");
// nothing for a file no job loads.
const DocumentType* typeForTemplate(std::string_view fileName);

// The field names the print routines define for a template, by dataset ("A".."D"; a dataset the
// jobs do not fill is not listed): what a template may name and print. The template check, in
// the designer and over the shipped templates, takes them from here. Nothing for a file no job
// loads.
std::optional<std::map<std::string, std::vector<std::string>>> printFieldNames(std::string_view fileName);

// The template file name of a type in a layout: "prt_1302.fr5", "prth_1302.fr5".
std::string templateFileName(Layout layout, std::int64_t progid);
inline std::string templateFileName(const DocumentType& type) { return templateFileName(type.layout, type.progid); }

// The number of size slots of the size-across layout: "尺码1".."尺码15", "数量1".."数量15".
inline constexpr int SizeSlots = 15;

} // namespace tarnvel::print
