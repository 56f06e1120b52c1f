#pragma once

#include "core/api/deployconfig.h"

#include <cstdint>
#include <string>
#include <vector>

// The generated clothing business that the sandbox serves: shops and a warehouse, customers,
// suppliers and members, articles by colour and size, documents of every type, label lists and
// cashier shifts. Money is held in fen (hundredths of a yuan) so every value is exact.
namespace tarnvel::sandbox {

using Fen = std::int64_t;

struct SizeGroup {
    std::string no;
    std::vector<std::string> sizes;
};

struct Colour {
    std::string no;
    std::string name;
};

struct Article {
    std::string wareno;
    std::string name;
    std::string units;
    std::string brand;
    std::string type; // article type ("类型")
    std::string type0; // main category ("大类")
    std::string model;
    std::string locale;
    std::string area;
    std::string prodno;
    std::string salename;
    std::string ssdate; // launch date "yyyy-mm-dd"
    std::string shdate; // shelving date
    std::string zxbz;
    std::string xdsm;
    std::vector<std::string> materials; // USERITEM1..5, with "<br/> " line marks
    std::string gbbar; // EAN-13
    int sizeGroup = 0;
    std::vector<int> colours;
    Fen retail = 0;
    Fen barsale = 0;
    Fen wholesale = 0;
    Fen pack = 0;
    Fen cost = 0;
    Fen sale1 = 0, sale2 = 0, sale3 = 0;
    bool hasSale2 = true; // a price tier the article does not define is left out of its rows
    int tjtag = 0;
};

struct House {
    int id = 0;
    std::string name;
    bool warehouse = false;
};

struct Partner { // customer or supplier
    int id = 0;
    std::string name;
    std::string address;
    std::string tel;
    std::string linkman;
    std::string mobile;
    std::string remark;
    Fen balance = 0; // what the partner owes us (customer) or we owe (supplier) today
};

struct Guest { // retail member
    int id = 0;
    std::string name;
    std::string vipno;
    std::string mobile;
    Fen balcent = 0; // points, held as fen so half points print
    Fen balcurr = 0;
};

struct Employee {
    std::string epno;
    std::int64_t epid = 0;
    std::string name;
    std::string password; // as typed (upper case); the server keeps its hash below
    std::string passwordHash;
    int houseid = 0;
    int levelid = 0;
    bool disabled = false;
};

struct PrintPort {
    std::int64_t prtid = 0;
    std::string name;
};

struct Account {
    std::string name;
    std::int64_t accid = 0;
    std::vector<Employee> employees;
    std::vector<PrintPort> ports;
};

struct Line {
    int article = 0;
    int colour = 0;
    int size = 0;
    std::int64_t qty = 0;
    Fen price0 = 0; // list price
    int discount = 100; // percent
    Fen price = 0;
    std::string remark;
    std::string saleman;
    int house = 0; // 1210: the counter that sold the line
};

struct Payment {
    std::string payno; // "*" marks the allowance
    std::string payname;
    Fen curr = 0;
    bool asText = false; // sent as a decimal string ("80.50") instead of a number
};

struct Document {
    std::int64_t progid = 0;
    std::int64_t id = 0;
    std::string noteno;
    std::string notedate; // "yyyy-mm-dd hh:mm:ss"
    std::string handno;
    std::string remark;
    std::string operant;
    std::string checkman;
    int house = 0;
    int otherHouse = 0; // transfers: the receiving (1402) or sending (1403) shop
    int partner = 0; // customer or supplier index
    int guest = -1; // retail member index, -1 none
    std::string dptname;
    std::vector<Line> lines;
    std::vector<Payment> payments;
    Fen freecurr = 0; // allowance
    Fen moneyCurr = 0; // 1607/1601: the amount received or paid
    Fen balance0 = 0; // partner balance before the document
    std::string salemanlist;
    std::string xsfylist;
    Fen cent = 0, usecent = 0, jfcurr = 0;

    std::int64_t totalQty() const;
    Fen totalCurr() const;
    Fen paid() const; // payments other than the allowance
};

struct LabelRow {
    int article = 0;
    int colour = 0;
    int size = 0;
    std::string amount; // copies, as the server sends it (a number's JSON text or a string)
    std::string remark;
};

struct LabelList {
    int houseid = 0;
    std::int64_t epid = 0;
    std::vector<LabelRow> rows;
};

struct ShiftItem {
    std::string name;
    std::string code;
    Fen a = 0, b = 0, c = 0;
};

struct Shift {
    std::int64_t classid = 0;
    int house = 0;
    std::string mindate;
    std::string maxdate;
    Fen currqc = 0, currxj = 0, currxs = 0, currye = 0, curryk = 0, curryh = 0, currjc = 0;
    std::vector<ShiftItem> sales; // name, code, qty (a), amount (b)
    std::vector<ShiftItem> payments; // name, income, expense, subtotal
    std::vector<ShiftItem> expenses; // name, out, in, subtotal
};

struct Business {
    std::vector<SizeGroup> sizeGroups;
    std::vector<Colour> colours;
    std::vector<Article> articles;
    std::vector<House> houses;
    std::vector<Partner> customers;
    std::vector<Partner> suppliers;
    std::vector<Guest> guests;
    std::vector<Account> accounts;
    std::vector<Document> documents; // all of the demo account
    std::vector<LabelList> labelLists;
    std::vector<Shift> shifts;

    const House* house(int id) const;
    const Account* account(std::int64_t accid) const;
    const Account* accountByName(const std::string& name) const; // ASCII case-insensitive
    const Document* document(std::int64_t id) const;
    const Document* documentByNoteno(const std::string& noteno) const;
};

// The same seed and constants always give the same business.
// The lines of the longest delivery note (1302), made for the network benchmark.
inline constexpr int LongNoteLines = 766;

Business generateBusiness(std::uint32_t seed, const api::ProtocolConstants& constants);

// Money as the server writes it: a JSON number of yuan ("199", "89.5") or its text with two
// decimals ("80.50").
std::string fenText(Fen fen);
std::string fenNumberText(Fen fen);

} // namespace tarnvel::sandbox
