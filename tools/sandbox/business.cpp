/*
 * Builds the sandbox's made-up business data from one seed and prints its money amounts as text.
 * generateBusiness fills a Business in a fixed order: reference tables, partner balances,
 * accounts, articles, documents, then label lists and shifts. Most steps draw from one shared Rng,
 * so one extra or missing draw changes everything generated after it. Articles, colours, sizes,
 * partners and guests refer to one another by vector index, while houses, accounts and documents
 * are found by id. Amounts are integer fen, a hundredth of a yuan.
 */
#include "tools/sandbox/business.h"

#include "tools/sandbox/doctypes.h"

#include "core/api/envelope.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tarnvel::sandbox {

namespace {

// splitmix64: the same sequence on every platform and standard library, unlike the
// distributions of <random>.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed)
    {
    }
    // Moves the state on by one step, so each call made anywhere shifts the results of all later
    // calls on the same generator. The unsigned arithmetic wraps around, which is well defined and
    // part of the algorithm.
    std::uint64_t next()
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be above zero, since a remainder by zero is undefined.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 12) is 1 + below(12). hi must not be less than lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(30) is true for the draws 0 to 29 out of 0 to 99. It uses up one draw whatever the
    // outcome.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. A value listed several times is picked that much more often,
    // which is how the lists below set their weights. The result refers into the list and lives
    // only as long as it does.
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t m_state;
};

// The pattern may use up to three conversions, each of them for a long long (%lld); unused
// arguments are ignored. Text beyond 63 bytes is cut off.
std::string format(const char* pattern, long long a, long long b = 0, long long c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// Rounds a non-negative value to the nearest multiple of step, halves upwards: 21945 with step 100
// becomes 21995 / 100 * 100 = 21900. Step 1 leaves the value unchanged.
Fen roundTo(Fen value, Fen step)
{
    return (value + step / 2) / step * step;
}

// Draws ten digits after the fixed "69" and appends the EAN-13 check digit, so the barcode passes
// a scanner's checksum.
std::string ean13(Rng& rng)
{
    std::string digits = "69";
    while (digits.size() < 12)
        digits += static_cast<char>('0' + rng.below(10));
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns a 10 into 0 when the sum is already a multiple of ten; without it
    // the character after '9' would be appended.
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
    return digits;
}

// The fixed part of an article; addArticles makes two articles from each template. sizeGroup is an
// index into Business::sizeGroups, retail is in fen (39900 is 399.00 yuan), and filling is empty
// for articles that have none.
struct ArticleTemplate {
    const char* name;
    const char* units;
    const char* type;
    const char* type0;
    int sizeGroup;
    Fen retail;
    const char* area;
    const char* fabric;
    const char* filling;
};

const std::vector<ArticleTemplate>& articleTemplates()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<ArticleTemplate> templates {
        { "女士羊毛针织衫", "件", "针织衫", "上衣", 0, 39900, "一楼女装区",
            "羊毛 70%<br/> 锦纶 30%", "" },
        { "男士纯棉圆领T恤", "件", "T恤", "上衣", 1, 12900, "二楼男装区", "棉 100%", "" },
        { "女士真丝衬衫", "件", "衬衫", "上衣", 0, 45900, "一楼女装区", "桑蚕丝 92%<br/> 氨纶 8%",
            "" },
        { "男士牛津纺衬衫", "件", "衬衫", "上衣", 1, 19900, "二楼男装区",
            "棉 80%<br/> 聚酯纤维 20%", "" },
        { "女士连帽卫衣", "件", "卫衣", "上衣", 0, 25950, "一楼女装区", "棉 60%<br/> 聚酯纤维 40%",
            "" },
        { "女士双面羊绒大衣", "件", "大衣", "外套", 0, 189900, "一楼女装区", "山羊绒 100%", "" },
        { "男士连帽羽绒服", "件", "羽绒服", "外套", 1, 129900, "二楼男装区", "锦纶 100%",
            "白鸭绒<br/> 含绒量 90%" },
        { "女士短款机车皮衣", "件", "皮衣", "外套", 0, 159900, "一楼女装区", "绵羊皮", "" },
        { "男士休闲西装", "件", "西装", "外套", 1, 89900, "二楼男装区",
            "羊毛 50%<br/> 聚酯纤维 50%", "" },
        { "男士直筒牛仔裤", "条", "牛仔裤", "裤子", 2, 29900, "二楼男装区", "棉 98%<br/> 氨纶 2%",
            "" },
        { "女士高腰阔腿裤", "条", "休闲裤", "裤子", 2, 22900, "一楼女装区", "聚酯纤维 100%", "" },
        { "男士免烫西裤", "条", "西裤", "裤子", 2, 32900, "二楼男装区",
            "羊毛 30%<br/> 聚酯纤维 70%", "" },
        { "儿童加绒运动裤", "条", "运动裤", "童装", 3, 9950, "三楼童装区", "棉 95%<br/> 氨纶 5%",
            "" },
        { "儿童印花卫衣", "件", "卫衣", "童装", 3, 11900, "三楼童装区", "棉 100%", "" },
        { "女士碎花连衣裙", "件", "连衣裙", "裙装", 0, 36900, "一楼女装区", "粘纤 100%", "" },
        { "女士百褶半身裙", "条", "半身裙", "裙装", 0, 19900, "一楼女装区", "聚酯纤维 100%", "" },
        { "女士厚底小白鞋", "双", "休闲鞋", "鞋", 4, 32900, "鞋区", "牛皮", "" },
        { "男士商务皮鞋", "双", "皮鞋", "鞋", 4, 59900, "鞋区", "头层牛皮", "" },
        { "羊毛混纺围巾", "条", "围巾", "配饰", 5, 15900, "配饰区", "羊毛 50%<br/> 腈纶 50%", "" },
        { "纯棉船袜三双装", "包", "袜子", "配饰", 5, 3900, "配饰区", "棉 85%<br/> 锦纶 15%", "" },
    };
    return templates;
}

// These lists are set up during static initialization, so generateBusiness must not be called from
// the static initializer of another source file, where they might still be empty.
const std::vector<std::string> brands { "衣澜", "森语", "北岸", "朵拉贝", "野牧" };
const std::vector<std::string> models { "常规款", "修身款", "宽松款", "加厚款" };
const std::vector<std::string> staff { "张敏", "李娜", "赵雪", "孙浩", "吴佳怡" };
// Half of the entries are empty, so about half of the lines carry no remark.
const std::vector<std::string> lineRemarks { "", "", "", "", "客户指定颜色", "加急", "需熨烫",
    "吊牌补打" };

void addBusinessBasics(Business& b)
{
    // The order is fixed by the sizeGroup numbers in articleTemplates: 0 is "A1" and 5 is "F".
    // Append new groups at the end, or renumber the templates.
    b.sizeGroups = {
        { "A1", { "S", "M", "L", "XL", "XXL" } },
        { "A2", { "160", "165", "170", "175", "180", "185" } },
        { "B1", { "26", "27", "28", "29", "30", "31", "32", "33", "34" } },
        { "C1", { "90", "100", "110", "120", "130", "140", "150" } },
        { "D1", { "35", "36", "37", "38", "39", "40", "41", "42", "43", "44" } },
        { "F", { "均码" } },
    };
    b.colours = {
        { "01", "黑色" },
        { "02", "白色" },
        { "03", "藏青" },
        { "04", "米白" },
        { "05", "卡其" },
        { "06", "酒红" },
        { "07", "浅灰" },
        { "08", "驼色" },
        { "09", "雾霾蓝" },
        { "10", "墨绿" },
    };
    // makeDocument uses these ids as plain numbers: 4 for the central warehouse, 1 to 3 for the
    // shops and 5 for the counter.
    b.houses = {
        { 1, "杭州西湖店", false },
        { 2, "上海南京东路店", false },
        { 3, "南京新街口店", false },
        { 4, "总仓", true },
        { 5, "宁波天一广场专柜", false },
    };
    // The last value is the balance, a placeholder that generateBusiness replaces before any
    // document is made.
    b.customers = {
        { 1, "温州鹿城区锦绣服饰商行", "浙江省温州市鹿城区人民路88号", "0577-88231456", "黄小芳",
            "13857712345", "月结客户，每月25日对账", 0 },
        { 2, "义乌丽人服装店", "浙江省义乌市稠州北路215号", "0579-85123478", "陈国强",
            "13905791234", "款到发货", 0 },
        { 3, "苏州观前街雅韵女装", "江苏省苏州市姑苏区观前街36号", "0512-67281190", "沈怡",
            "13771823456", "", 0 },
        { 4, "合肥淮河路童装批发部", "安徽省合肥市庐阳区淮河路步行街112号", "0551-62654321",
            "刘卫东", "18655123456", "只收童装", 0 },
        { 5, "绍兴柯桥区华纺布艺服饰有限公司第二经营部",
            "浙江省绍兴市柯桥区中国轻纺城东市场三楼3128号", "0575-84112233", "钱江", "13605751122",
            "发物流，运费到付", 0 },
    };
    b.suppliers = {
        { 1, "广州白马服装批发市场三楼A区", "广东省广州市越秀区站南路16号", "020-86661234",
            "何小姐", "13922001234", "", 0 },
        { 2, "杭州四季青面料有限公司", "浙江省杭州市上城区杭海路78号", "0571-86012345", "王经理",
            "13588001122", "", 0 },
        { 3, "东莞虎门裕丰制衣厂", "广东省东莞市虎门镇连升路8号", "0769-85501234", "林厂长",
            "13602661234", "三十天账期", 0 },
        { 4, "宁波北仑恒信针织有限公司", "浙江省宁波市北仑区明州路399号", "0574-86851234", "谢主管",
            "13819881234", "", 0 },
    };
    b.guests = {
        { 1, "刘婷", "VIP00012345", "13812345678", 125000, 50000 },
        { 2, "陈思雨", "VIP00023456", "13987654321", 86050, 0 },
        { 3, "王建国", "VIP00034567", "15067891234", 0, 12050 },
    };
}

void addAccounts(Business& b, const api::ProtocolConstants& constants)
{
    // password is copied into the employee, not moved, because the hash on the next statement
    // still needs it.
    auto employee = [&](std::string epno, std::int64_t epid, std::string name, std::string password,
                        int houseid, int levelid, bool disabled) {
        Employee e { std::move(epno), epid, std::move(name), password, {}, houseid, levelid,
            disabled };
        // The hash covers prefix, password and suffix joined in this order, both taken from the
        // protocol constants, so it follows any change to them.
        e.passwordHash = api::StrMD5(constants.passwordPrefix + password + constants.commonSuffix);
        return e;
    };
    Account demo { "DEMO", 1001, {}, {} };
    demo.employees = {
        employee("001", 10011, "张敏", "123456", 1, 1, false),
        employee("002", 10012, "李娜", "888888", 2, 2, false),
        employee("003", 10013, "王磊", "123456", 4, 2, true),
        employee("004", 10014, "赵雪", "ABC123", 3, 2, false),
    };
    const std::vector<std::string> portNames { "前台收银1号", "前台收银2号", "仓库发货台",
        "批发开单台", "财务室", "二楼收银台", "童装收银台", "鞋区收银台", "退换货柜台",
        "电商打包台", "标签打印机", "店长办公室" };
    // Makes ports 3001 to 3025. The first twelve take the names above; from i = 12 on they are
    // numbered, starting with 01 (12 - 11) and ending with 13.
    for (int i = 0; i < 25; ++i) {
        std::string name = i < static_cast<int>(portNames.size())
            ? portNames[static_cast<std::size_t>(i)]
            : format("门店POS-%02lld", i - 11);
        // Port 3014 gets the name that port 3003 already has, in place of number 02.
        if (i == 13)
            name = "仓库发货台"; // two ports with one name: the queue follows the id
        demo.ports.push_back({ 3001 + i, name });
    }
    Account ten { "TENPORT", 1002, { employee("001", 10021, "陈晨", "123456", 1, 1, false) }, {} };
    for (int i = 0; i < 10; ++i)
        ten.ports.push_back({ 3101 + i, format("分店打印端口%02lld", i + 1) });
    // An account without a single port, next to one with 25 and one with 10.
    Account none { "NOPORT", 1003, { employee("001", 10031, "周远", "123456", 1, 1, false) }, {} };
    b.accounts = { std::move(demo), std::move(ten), std::move(none) };
}

void addArticles(Business& b, Rng& rng)
{
    const auto& templates = articleTemplates();
    // The second round repeats the templates as a new season: other code letter, a name prefix, a
    // shifted brand and a price 20 yuan higher.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t t = 0; t < templates.size(); ++t) {
            const ArticleTemplate& tpl = templates[t];
            Article a;
            char code[16];
            // The first template gives A26101 and B26104. Steps of 7 between templates and 3
            // between rounds leave gaps in the numbers, and the letter keeps the rounds apart.
            std::snprintf(code, sizeof code, "%c26%03d", round == 0 ? 'A' : 'B',
                static_cast<int>(t) * 7 + 101 + round * 3);
            a.wareno = code;
            a.name = (round == 0 ? std::string() : std::string("秋冬新款")) + tpl.name;
            a.units = tpl.units;
            a.brand = brands[(t + static_cast<std::size_t>(round) * 2) % brands.size()];
            a.type = tpl.type;
            a.type0 = tpl.type0;
            a.model = rng.pick(models);
            // Arguments are drawn one statement at a time: their order of evaluation is
            // unspecified.
            int shelf = rng.below(4);
            int row = rng.between(1, 12);
            int place = rng.between(1, 8);
            std::snprintf(code, sizeof code, "%c-%02d-%02d", 'A' + shelf, row, place);
            a.locale = code;
            a.area = tpl.area;
            a.prodno = format("HM%05lld", rng.between(10000, 99999));
            // Gives 20% special offers; of the other 80% a quarter, again 20% of the total, are
            // new and the rest normal. The second draw happens only when the first one fails.
            a.salename = rng.chance(20) ? "特价" : (rng.chance(25) ? "新品" : "正常");
            int month = rng.between(2, 9);
            // Days stop at 28 so that the date exists in every month, February included.
            a.ssdate = format("2026-%02lld-%02lld", month, rng.between(1, 28));
            month = rng.between(9, 11);
            a.shdate = format("2026-%02lld-%02lld", month, rng.between(1, 28));
            a.zxbz = tpl.sizeGroup == 4 ? "QB/T 1002-2015" : "GB/T 22849-2014";
            a.xdsm = tpl.sizeGroup == 4 ? "避免暴晒，用软布擦拭"
                                        : "30℃以下水温手洗，不可漂白，平摊晾干";
            // Five entries by position: fabric, lining, two left empty, and filling.
            a.materials = { std::string("面料：<br/> ") + tpl.fabric, "里料：<br/> 聚酯纤维 100%",
                "", "", tpl.filling };
            a.gbbar = ean13(rng);
            a.sizeGroup = tpl.sizeGroup;
            int colourCount = tpl.sizeGroup == 5 ? 2 : rng.between(2, 4);
            // Draws again on a repeated colour, so the indexes are distinct. The loop can end only
            // while colourCount is no larger than the number of colours, at present 4 against 10.
            while (static_cast<int>(a.colours.size()) < colourCount) {
                int c = rng.below(static_cast<int>(b.colours.size()));
                if (std::find(a.colours.begin(), a.colours.end(), c) == a.colours.end())
                    a.colours.push_back(c);
            }
            a.barsale = tpl.retail + round * 2000;
            a.retail = a.barsale;
            // The multiplication comes before the division to keep the fen: 39900 gives 21945,
            // rounded to 21900. The cost below goes to the nearest half yuan: 15162 becomes 15150.
            a.wholesale = roundTo(a.retail * 55 / 100, 100);
            a.pack = roundTo(a.retail * 50 / 100, 100);
            a.cost = roundTo(a.retail * 38 / 100, 50);
            a.sale1 = a.retail * 90 / 100;
            a.sale2 = a.retail * 85 / 100;
            a.sale3 = a.retail * 80 / 100;
            a.hasSale2 = !rng.chance(30);
            // Follows from the sale name drawn above, so the flag and the text agree.
            a.tjtag = a.salename == "特价" ? 1 : 0;
            b.articles.push_back(std::move(a));
        }
    }
}

// Line counts of the documents of each type: single lines, exact multiples of 10 (one more
// empty page for the client), and one long document for some types.
std::vector<int> lineCounts(std::int64_t progid)
{
    // The position in this list becomes the document's sequence number, from which makeDocument
    // forms the note number and picks its special case. Insert new counts at the end only.
    std::vector<int> counts { 10, 1, 25, 20, 7 };
    // addDocuments looks for this document by its 317 lines, so the number must be changed in both
    // places.
    if (progid == 1302)
        counts.push_back(317);
    if (progid == 1501)
        counts.push_back(250);
    if (progid == 1102)
        counts.push_back(120);
    return counts;
}

// Returns up to count lines, no two with the same article, colour and size. It returns fewer when
// the articles have no more combinations to give.
std::vector<Line> makeLines(const Business& b, Rng& rng, std::int64_t progid, int count)
{
    std::vector<Line> lines;
    std::vector<int> order(b.articles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // A Fisher-Yates shuffle from the end: each position swaps with itself or an earlier one, so
    // every article is kept exactly once.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<std::size_t>(rng.below(static_cast<int>(i)))]);
    // Walk the articles, taking colours and runs of sizes, until `count` distinct lines exist;
    // a long document wraps around and takes the remaining colours and sizes.
    std::vector<std::vector<bool>> used(b.articles.size());
    // Pass 0 takes a random number of colours and a random run of sizes from each article, which
    // looks like a real order. Later passes go through all colours and sizes and fill in what is
    // left.
    for (int pass = 0; static_cast<int>(lines.size()) < count && pass < 8; ++pass) {
        for (int ai : order) {
            if (static_cast<int>(lines.size()) >= count)
                break;
            const Article& a = b.articles[static_cast<std::size_t>(ai)];
            const auto& sizes = b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)].sizes;
            auto& taken = used[static_cast<std::size_t>(ai)];
            // The first visit creates the slots as false; on later passes the size is the same and
            // the marks stay.
            taken.resize(a.colours.size() * sizes.size());
            int colours = pass == 0 ? rng.between(1, static_cast<int>(a.colours.size()))
                                    : static_cast<int>(a.colours.size());
            for (int ci = 0; ci < colours && static_cast<int>(lines.size()) < count; ++ci) {
                int first = pass == 0 ? rng.below(static_cast<int>(sizes.size())) : 0;
                int last = pass == 0 ? rng.between(first, static_cast<int>(sizes.size()) - 1)
                                     : static_cast<int>(sizes.size()) - 1;
                for (int si = first; si <= last && static_cast<int>(lines.size()) < count; ++si) {
                    // One slot for each pair of colour and size, row by row: with 5 sizes, colour
                    // 2 and size 3 are slot 13.
                    std::size_t slot = static_cast<std::size_t>(ci) * sizes.size()
                        + static_cast<std::size_t>(si);
                    if (taken[slot])
                        continue;
                    taken[slot] = true;
                    Line line;
                    line.article = ai;
                    // Stores the index into Business::colours, not the position within the
                    // article; size is the position in the article's size group.
                    line.colour = a.colours[static_cast<std::size_t>(ci)];
                    line.size = si;
                    // Type 1501 may have lines with quantity 0; the other types start at 1.
                    line.qty = isRetail(progid)
                        ? rng.between(1, 2)
                        : (progid == 1501 ? rng.between(0, 30) : rng.between(1, 12));
                    // Returns carry the minus sign in the quantity while the price stays positive,
                    // so the line amounts and totals become negative.
                    if (isReturn(progid))
                        line.qty = -line.qty;
                    line.price0 = a.retail;
                    if (isRetail(progid)) {
                        // 100 is listed twice, so two lines in five are sold at full price. At 75
                        // an article of 39900 costs 29925.
                        static const std::vector<int> discounts { 100, 100, 90, 80, 75 };
                        line.discount = rng.pick(discounts);
                        line.price = a.retail * line.discount / 100;
                    } else if (isWholesale(progid)) {
                        line.discount = 55;
                        line.price = a.wholesale;
                    } else if (isPurchase(progid)) {
                        line.discount = 38;
                        line.price = a.cost;
                    } else {
                        line.price = a.retail;
                    }
                    line.remark = rng.pick(lineRemarks);
                    line.saleman = rng.pick(staff);
                    line.house = 5;
                    lines.push_back(std::move(line));
                }
            }
        }
    }
    return lines;
}

// Needs the lines, freecurr and jfcurr to be set already, because the amounts come from the total
// less these deductions. Types not listed get no payments.
void addPayments(Document& d, Rng& rng)
{
    Fen total = d.totalCurr();
    switch (d.progid) {
    case 1302:
    case 1303: {
        Fen cash = roundTo(total * rng.between(20, 60) / 100, 100);
        Fen bank = roundTo(total * rng.between(10, 30) / 100, 1);
        d.payments.push_back({ "01", "现金", cash, false });
        // The "*" row shows the waived amount among the payments; Document::paid leaves it out.
        // There is no such row when nothing was waived.
        if (d.freecurr != 0)
            d.payments.push_back({ "*", "折让", d.freecurr, false });
        d.payments.push_back({ "03", "银行转账", bank, rng.chance(50) });
        if (rng.chance(40))
            d.payments.push_back({ "05", "微信", roundTo(total / 20, 1), true });
        break;
    }
    case 1102:
    case 1103:
        if (d.freecurr != 0)
            d.payments.push_back({ "*", "折让", d.freecurr, false });
        d.payments.push_back(
            { "01", "现金", roundTo(total * rng.between(10, 40) / 100, 100), false });
        d.payments.push_back(
            { "03", "银行转账", roundTo(total * rng.between(20, 50) / 100, 1), rng.chance(50) });
        break;
    case 1201:
    case 1210: {
        Fen due = total - d.freecurr - d.jfcurr;
        if (rng.chance(50)) {
            // Rounds up to full hundreds of yuan, as if paid in 100-yuan notes: 29000 + 4999
            // rounds to 30000. The cash can therefore be more than the amount due.
            d.payments.push_back({ "01", "现金", roundTo(due + 4999, 10000), false });
        } else {
            // Only the first half is rounded and the second takes the rest, so the two add up to
            // due exactly: 28500 splits into 14300 and 14200.
            Fen part = roundTo(due / 2, 100);
            d.payments.push_back({ "04", "支付宝", part, false });
            d.payments.push_back({ "05", "微信", due - part, false });
        }
        break;
    }
    default:
        break;
    }
}

// Fills one document step by step; the order matters both for the random sequence and because
// later amounts are computed from the lines. seq counts from 0 within the type, and lineCount may
// be 0.
Document makeDocument(
    const Business& b, Rng& rng, const DocType& setup, int seq, int lineCount, std::int64_t id)
{
    Document d;
    d.progid = setup.progid;
    d.id = id;
    int day = rng.between(1, 30);
    char buffer[64];
    // Prefix, year and month, day, then the sequence number from 1: day 5 and seq 0 end in
    // 2611050001. The same day goes into notedate below.
    std::snprintf(buffer, sizeof buffer, "%s2611%02d%04d", setup.prefix, day, seq + 1);
    d.noteno = buffer;
    if (setup.progid == 1302 && seq == 4)
        d.noteno += "-BUDA-DIERLIAN"; // longer than the 20 characters a template field holds
    int hour = rng.between(8, 20);
    int minute = rng.between(0, 59);
    int second = rng.between(0, 59);
    std::snprintf(buffer, sizeof buffer, "2026-11-%02d %02d:%02d:%02d", day, hour, minute, second);
    d.notedate = buffer;
    d.handno = rng.chance(40) ? format("SD%06lld", rng.between(1, 999999)) : "";
    static const std::vector<std::string> remarks { "", "", "月底前结清", "按订单分批发货",
        "样衣已确认", "请核对尺码后签收" };
    d.remark = rng.pick(remarks);
    d.operant = rng.pick(staff);
    d.checkman = rng.chance(60) ? "王磊" : "";
    if (isRetail(d.progid))
        d.house = d.progid == 1210 ? 5 : rng.between(1, 3);
    else if (isWholesale(d.progid) || isPurchase(d.progid))
        d.house = rng.chance(70) ? 4 : 1;
    else
        d.house = rng.between(1, 4);
    // Transfers replace the house drawn above: 1402 goes from the warehouse to a shop, 1403 from a
    // shop to the warehouse.
    if (d.progid == 1402) {
        d.house = 4;
        d.otherHouse = rng.between(1, 3);
    } else if (d.progid == 1403) {
        d.house = rng.between(1, 3);
        d.otherHouse = 4;
    }
    // An index, not an id, into either suppliers or customers. Whoever reads it must choose the
    // list with the same usesSupplier test, as is done for the balance below.
    d.partner = usesSupplier(d.progid) ? rng.below(static_cast<int>(b.suppliers.size()))
                                       : rng.below(static_cast<int>(b.customers.size()));
    d.dptname = isRetail(d.progid) ? "零售部" : (rng.chance(80) ? "批发部" : "电商部");
    d.lines = makeLines(b, rng, d.progid, lineCount);
    if (isRetail(d.progid)) {
        // -1 stands for a sale without a member, so check it before using it as an index.
        d.guest = rng.chance(70) ? rng.below(static_cast<int>(b.guests.size())) : -1;
        if (d.guest >= 0 && rng.chance(50)) {
            d.usecent = 50000;
            d.jfcurr = 500;
        }
        // The remainder has the sign of the total, so subtracting it leaves a multiple of 10 yuan
        // for returns too: -12345 gives -345 and leaves -12000.
        d.freecurr = d.totalCurr() % 1000; // the odd yuan are waived
    } else if (d.progid == 1302 || d.progid == 1303 || d.progid == 1102 || d.progid == 1103) {
        d.freecurr = d.totalCurr() % 10000;
    }
    if (d.progid == 1210) {
        d.salemanlist = "张敏,李娜,赵雪";
    } else {
        d.salemanlist = rng.pick(staff);
        if (rng.chance(50))
            d.salemanlist += "," + rng.pick(staff);
    }
    d.xsfylist = rng.chance(50) ? "运费:30,包装费:10" : "";
    if (d.progid == 1607 || d.progid == 1601) {
        // Between 1,000 and 20,000 yuan, some with 50.50 on top. totalCurr uses this amount when
        // the document has no lines.
        d.moneyCurr = rng.between(10, 200) * 10000;
        if (rng.chance(30))
            d.moneyCurr += 5050;
    }
    const Partner& partner = usesSupplier(d.progid)
        ? b.suppliers[static_cast<std::size_t>(d.partner)]
        : b.customers[static_cast<std::size_t>(d.partner)];
    // The partner's balance plus up to 500 yuan in steps of 10, so documents of one partner can
    // show different earlier balances.
    d.balance0 = partner.balance + rng.between(0, 50) * 1000;
    addPayments(d, rng);
    Fen due = d.totalCurr() - d.freecurr - d.jfcurr;
    // Drops the odd fen, so 29950 counts as 29900. Nothing is credited when the amount due is zero
    // or negative.
    d.cent = due > 0 ? due / 100 * 100 : 0;
    return d;
}

// Numbers the documents from 81001 in the order of docTypes. Money documents get no lines, so
// their total comes from moneyCurr.
void addDocuments(Business& b, Rng& rng, std::uint64_t seed)
{
    std::int64_t id = 81001;
    for (const DocType& setup : docTypes()) {
        std::vector<int> counts = setup.trade == Trade::Money
            ? std::vector<int> { 0, 0, 0 }
            : lineCounts(setup.progid);
        for (std::size_t i = 0; i < counts.size(); ++i)
            b.documents.push_back(
                makeDocument(b, rng, setup, static_cast<int>(i), counts[i], id++));
    }
    // A wholesale delivery note of 766 lines (77 detail pages), the longest a shop sends, for
    // the network benchmark. Made last and from a generator of its own, so that every other
    // document and id stays as it was; listed before the 317-line note, which stays the last
    // delivery note.
    Rng own(seed ^ 0x766766766ULL);
    // The regular delivery notes use seq 0 to 5, so 6 gives this one a sequence number of its own.
    Document note = makeDocument(b, own, *docType(1302), 6, LongNoteLines, id++);
    const auto lastNote = std::find_if(b.documents.begin(), b.documents.end(),
        [](const Document& d) { return d.progid == 1302 && d.lines.size() == 317; });
    // The note has the highest id but does not stand at the end, so the list is not sorted by id.
    b.documents.insert(lastNote, std::move(note));
}

void addLabelsAndShifts(Business& b, Rng& rng)
{
    // Makes rows for random articles, each with a colour and size that the article really has.
    // Amounts are text and repeat after twelve rows; they include a "0" and a 2 inside quotation
    // marks.
    auto labelRows = [&](int count) {
        std::vector<LabelRow> rows;
        static const std::vector<std::string> amounts { "1", "2", "3", "1", "\"2\"", "4", "0", "1",
            "2", "1", "3", "1" };
        for (int i = 0; i < count; ++i) {
            LabelRow row;
            row.article = rng.below(static_cast<int>(b.articles.size()));
            const Article& a = b.articles[static_cast<std::size_t>(row.article)];
            row.colour = a.colours[static_cast<std::size_t>(
                rng.below(static_cast<int>(a.colours.size())))];
            row.size = rng.below(
                static_cast<int>(b.sizeGroups[static_cast<std::size_t>(a.sizeGroup)].sizes.size()));
            row.amount = amounts[static_cast<std::size_t>(i) % amounts.size()];
            row.remark = i % 5 == 0 ? "新品上架" : "";
            rows.push_back(std::move(row));
        }
        return rows;
    };
    // 10011 and 10012 are the ids of the employees 001 and 002 of DEMO, so these numbers must stay
    // in step with addAccounts.
    b.labelLists.push_back({ 1, 10011, labelRows(12) });
    b.labelLists.push_back({ 2, 10012, labelRows(3) });
    b.labelLists.push_back({ 4, 10011, labelRows(20) });

    // An empty shift has no sales, payments or expenses and uses no random draws, but still starts
    // with the opening amount.
    auto shift = [&](std::int64_t classid, int house, const char* begin, const char* end,
                     bool empty) {
        Shift s;
        s.classid = classid;
        s.house = house;
        s.mindate = begin;
        s.maxdate = end;
        if (!empty) {
            for (int i = 0; i < 6; ++i) {
                const Article& a = b.articles[static_cast<std::size_t>(
                    rng.below(static_cast<int>(b.articles.size())))];
                std::int64_t qty = rng.between(1, 9);
                s.sales.push_back({ a.name, a.wareno, qty * 100, qty * a.retail, 0 });
            }
            // In each row the last amount is the first less the second: 268000 - 10000 = 258000.
            // The cash result is repeated in currxj below, so change both together.
            s.payments = { { "现金", "", 268000, 10000, 258000 }, { "微信", "", 412050, 0, 412050 },
                { "支付宝", "", 198000, 0, 198000 }, { "银行卡", "", 350000, 0, 350000 } };
            s.expenses = { { "快递费", "", 6000, 0, 6000 }, { "员工午餐", "", 4000, 0, 4000 } };
        }
        for (const auto& item : s.sales)
            s.currxs += item.b;
        s.currqc = 100000;
        s.currxj = empty ? 0 : 258000;
        // For a shift with sales 100000 + 258000 = 358000, and 58000 remain after the 300000 in
        // curryh. For an empty one the opening 100000 is carried through.
        s.currye = s.currqc + s.currxj;
        s.curryk = 0;
        s.curryh = empty ? 0 : 300000;
        s.currjc = s.currye - s.curryh;
        b.shifts.push_back(std::move(s));
    };
    shift(501, 1, "2026-12-13 08:30:00", "2026-12-13 21:05:00", false);
    shift(502, 2, "2026-12-13 09:00:00", "2026-12-13 13:00:00", true);
    shift(503, 3, "2026-12-14 09:15:00", "2026-12-14 20:30:00", false);
}

} // namespace

// Returned goods count as negative, so the sum of a return is below zero.
std::int64_t Document::totalQty() const
{
    std::int64_t sum = 0;
    for (const Line& l : lines)
        sum += l.qty;
    return sum;
}

// Adds up the lines before any waiver or points deduction. Without lines the separately stored
// amount is the total.
Fen Document::totalCurr() const
{
    if (lines.empty())
        return moneyCurr;
    Fen sum = 0;
    for (const Line& l : lines)
        sum += l.qty * l.price;
    return sum;
}

// Leaves out the "*" row, which is a waiver and not money received.
Fen Document::paid() const
{
    Fen sum = 0;
    for (const Payment& p : payments)
        if (p.payno != "*")
            sum += p.curr;
    return sum;
}

// Returns a pointer into the list, or null for an unknown id. As with the other lookups below, it
// becomes invalid when the list is changed or the Business is destroyed.
const House* Business::house(int id) const
{
    for (const House& h : houses)
        if (h.id == id)
            return &h;
    return nullptr;
}

const Account* Business::account(std::int64_t accid) const
{
    for (const Account& a : accounts)
        if (a.accid == accid)
            return &a;
    return nullptr;
}

const Account* Business::accountByName(const std::string& name) const
{
    // Folds only the letters a to z, independent of the locale; other bytes, such as those of
    // Chinese characters in UTF-8, stay as they are.
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    for (const Account& a : accounts)
        if (upper(a.name) == upper(name))
            return &a;
    return nullptr;
}

const Document* Business::document(std::int64_t id) const
{
    for (const Document& d : documents)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Compares the whole number exactly, including case and any suffix, and returns the first match in
// list order.
const Document* Business::documentByNoteno(const std::string& noteno) const
{
    for (const Document& d : documents)
        if (d.noteno == noteno)
            return &d;
    return nullptr;
}

// The same seed and constants give the same data. Articles must exist before documents and labels,
// which pick from them.
Business generateBusiness(std::uint32_t seed, const api::ProtocolConstants& constants)
{
    Business b;
    Rng rng(seed);
    addBusinessBasics(b);
    // Balances are set before the documents because makeDocument copies them into balance0.
    // Customers owe 0 to 8,000 yuan plus up to 99, suppliers stand at 1,000 to 30,000.
    for (Partner& p : b.customers) {
        p.balance = rng.between(0, 80) * 10000;
        p.balance += rng.between(0, 99) * 100;
    }
    for (Partner& p : b.suppliers)
        p.balance = rng.between(10, 300) * 10000;
    addAccounts(b, constants);
    addArticles(b, rng);
    addDocuments(b, rng, seed);
    addLabelsAndShifts(b, rng);
    return b;
}

std::string fenText(Fen fen)
{
    // The sign is written separately because -5 / 100 is 0 and would lose it; this way -5 prints
    // as "-0.05".
    const char* sign = fen < 0 ? "-" : "";
    Fen v = fen < 0 ? -fen : fen;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", sign, static_cast<long long>(v / 100),
        static_cast<long long>(v % 100));
    return buffer;
}

// Drops trailing zeros after the point: 1200 gives "12", 1250 gives "12.5" and 1205 stays "12.05".
std::string fenNumberText(Fen fen)
{
    std::string text = fenText(fen);
    // Must be tested before the single zero, otherwise 1200 would become "12.0".
    if (text.ends_with(".00"))
        return text.substr(0, text.size() - 3);
    if (text.ends_with("0"))
        return text.substr(0, text.size() - 1);
    return text;
}

} // namespace tarnvel::sandbox
