/*
 * Prints one queued document of each listed type against the sandbox cloud, then compares the
 * requests sent and the records handed to the output with expectations written out by hand. The
 * string constants and the two case tables hold those expectations. The fixture takes each case
 * through checkDocument, which prints it with one request at a time, checks it in full in
 * checkSequence, and prints it again with the default pipeline to compare the two runs. Each print
 * has to be preceded by queue(), because it empties the journal, log and output that the checks
 * read. The cases of one test share a harness, so an option stays in force until it is set again.
 */
#include "tests/integration/print/print_support.h"

#include "core/catalogue/catalogue.h"

#include <set>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarnvel::testsupport {
namespace {

    // ---- what the documents must look like, written out from the document descriptions ----

    const std::string MoneyIncome = "单据号:t20 日期:dt 客户:t100 地址:t100 电话:t40 店铺:t40 结算方式:t40 金额:n "
                                    "累计欠款:n 自编号:t20 备注:t200 制单:t10";
    // Entries are a field name and a type code, split by a colon; checkSequence turns the list
    // into definitions with fieldDefs and compares them with the fields of the printed table. This
    // list is MoneyIncome with 供应商 in the place of 客户.
    const std::string MoneyPay = "单据号:t20 日期:dt 供应商:t100 地址:t100 电话:t40 店铺:t40 结算方式:t40 金额:n "
                                 "累计欠款:n 自编号:t20 备注:t200 制单:t10";
    const std::string StockCountH = "单据号:t20 单据日期:dt 自编号:t20 店铺:t100 总数量:n 总金额:n 摘要:t200 制单:t10";
    // A transfer names two shops, 调出店铺 and 调入店铺, where StockCountH has the single 店铺. Both
    // transfer types, 1402 and 1403, share this header in both layouts.
    const std::string TransferH = "单据号:t20 单据日期:dt 自编号:t20 调出店铺:t100 调入店铺:t100 总数量:n 总金额:n "
                                  "摘要:t200 制单:t10";
    // Serves the stock count 1501 and the transfer 1403. 规格 is t20 here and in TransferOutD but
    // t40 in the other detail lists, so the lists can't be built from one common beginning.
    const std::string StockD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t20 货位:t20 区位:t20 厂家编码:t20 "
                               "尺码组:t20 颜色:t20 尺码:t20 数量:n 单价:n 金额:n 国标码:t20 条形码:t30 备注:t100";
    // StockD with 零售价 added between 金额 and 国标码.
    const std::string TransferOutD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t20 货位:t20 区位:t20 "
                                     "厂家编码:t20 尺码组:t20 颜色:t20 尺码:t20 数量:n 单价:n 金额:n 零售价:n 国标码:t20 "
                                     "条形码:t30 备注:t100";
    const std::string OrderH = "单据号:t20 单据日期:dt 自编号:t20 供应商:t100 地址:t100 电话:t40 总数量:n 总金额:n "
                               "上次欠款:n 摘要:t200 制单:t10";
    const std::string ReceiptH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 供应商:t100 总数量:n 总金额:n 折让金额:n "
                                 "结算金额:n 付款金额:n 挂账金额:n 累计欠款:n 上次欠款:n 结算方式:t200 摘要:t200 制单:t10";
    const std::string PurchaseReturnH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 供应商:t100 总数量:n 总金额:n "
                                        "累计欠款:n 摘要:t200 制单:t10";
    const std::string PickingH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 联系人:t20 "
                                 "移动电话:t30 客户备注:t200 销售部门:t100 总数量:n 总金额:n 摘要:t200 制单:t10";
    // The base that several lists below vary: 原价 and 折扣 come before 单价, which the stock lists do
    // not have.
    const std::string PurchaseD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                  "厂家编码:t20 尺码组:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n 金额:n 国标码:t20 "
                                  "条形码:t30 备注:t100";
    // PurchaseD with 零售价 after 条形码. CustomerD has the same extra field but places it right after
    // 金额, so the two are not interchangeable.
    const std::string ReceiptD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                 "厂家编码:t20 尺码组:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n 金额:n 国标码:t20 "
                                 "条形码:t30 零售价:n 备注:t100";
    // PurchaseD with 上市日期 inserted between 区位 and 厂家编码.
    const std::string PurchaseReturnD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                        "上市日期:t10 厂家编码:t20 尺码组:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n "
                                        "金额:n 国标码:t20 条形码:t30 备注:t100";
    const std::string PickingD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                 "厂家编码:t20 尺码组:t20 销售类型:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n "
                                 "金额:n 零售价:n 国标码:t20 条形码:t30 备注:t100";
    // 联系人 is t20 and 移动电话 t30 here, while AcrossDeliveryH has t40 for both; apart from these two
    // types the lists are equal. PickingH and AcrossPickingH differ in the same way.
    const std::string DeliveryH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 联系人:t20 "
                                  "移动电话:t30 客户备注:t200 销售部门:t100 总数量:n 总金额:n 折让金额:n 结算金额:n "
                                  "收款金额:n 挂账金额:n 累计欠款:n 上次欠款:n 结算方式:t200 销售费用:t200 "
                                  "自定义页眉:t50 自定义页脚:t500 销售人:t100 摘要:t200 制单:t10";
    // Has 退款金额 where DeliveryH has 收款金额, and puts 摘要 and 销售人 before the custom header and footer.
    // AcrossWholesaleReturnH puts them after, so each layout needs its own list.
    const std::string WholesaleReturnH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 "
                                         "联系人:t40 移动电话:t40 客户备注:t200 销售部门:t100 总数量:n 总金额:n "
                                         "折让金额:n 结算金额:n 退款金额:n 挂账金额:n 累计欠款:n 上次欠款:n "
                                         "结算方式:t200 销售费用:t200 摘要:t200 销售人:t100 自定义页眉:t50 "
                                         "自定义页脚:t500 制单:t10";
    const std::string DeliveryD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                  "厂家编码:t20 尺码组:t20 销售类型:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n "
                                  "金额:n 零售价:n 国标码:t20 条形码:t30 特价:i 批发价:n 打包价:n 售价1:n 售价2:n "
                                  "售价3:n 备注:t100";
    // 颜色 follows 单位 here, while DeliveryD has it after 销售类型. The list also leaves out 批发价, 打包价 and
    // the three 售价 fields.
    const std::string WholesaleReturnD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                         "区位:t20 厂家编码:t20 尺码组:t20 销售类型:t20 尺码:t20 数量:n 原价:n 折扣:n "
                                         "单价:n 金额:n 零售价:n 国标码:t20 条形码:t30 特价:i 备注:t100";
    const std::string ReturnAskH = "单据号:t20 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 客户备注:t200 "
                                   "总数量:n 总金额:n 摘要:t200 制单:t10";
    // ReturnAskH with 上次欠款 added after 总金额.
    const std::string CustOrderH = "单据号:t20 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 客户备注:t200 "
                                   "总数量:n 总金额:n 上次欠款:n 摘要:t200 制单:t10";
    const std::string CustomerD = "货号:t20 商品名称:t40 单位:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                  "厂家编码:t20 尺码组:t20 颜色:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n 金额:n "
                                  "零售价:n 国标码:t20 条形码:t30 备注:t100";
    const std::string ShopSaleH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 会员姓名:t10 会员卡号:t100 积分余额:t100 "
                                  "本次积分:t100 储值余额:t100 移动电话:t100 销售部门:t100 总数量:n 总金额:n "
                                  "免单金额:n 抵扣金额:n 使用积分:n 结算金额:n 收款金额:n 找零金额:n 结算方式:t200 "
                                  "摘要:t200 销售人:t100 自定义页眉:t50 自定义页脚:t500 收银:t10";
    // Has neither 店铺 nor 摘要, unlike ShopSaleH, and its 销售人 is t300 instead of t100. The shop and
    // the salesperson appear per row in MallSaleD instead.
    const std::string MallSaleH = "单据号:t20 单据日期:dt 自编号:t20 会员姓名:t10 会员卡号:t100 积分余额:t100 "
                                  "本次积分:t100 储值余额:t100 移动电话:t100 销售部门:t100 总数量:n 总金额:n "
                                  "免单金额:n 抵扣金额:n 使用积分:n 结算金额:n 收款金额:n 找零金额:n 结算方式:t200 "
                                  "销售人:t300 自定义页眉:t50 自定义页脚:t500 收银:t10";
    const std::string ShopSaleD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                  "厂家编码:t20 尺码组:t20 尺码:t20 数量:n 原价:n 折扣:n 单价:n 金额:n 零售价:n "
                                  "国标码:t20 条形码:t30 特价:i 备注:t100";
    const std::string MallSaleD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 区位:t20 "
                                  "厂家编码:t20 尺码组:t20 店铺:t40 尺码:t20 数量:n 原价:n 折扣:n 单价:n 金额:n "
                                  "零售价:n 国标码:t20 条形码:t30 销售人:t20 特价:i 备注:t100";

    // Size-across detail tables.
    const std::string AcrossTransferOutD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 货位:t20 区位:t20 厂家编码:t20 "
                                           "品牌:t20 类型:t40 规格:t40 尺码组:t20 SLOTS 小计:n 单价:n 金额:n 零售价:n "
                                           "国标码:t20 备注:t60";
    // As in the other size-across lists, SLOTS stands straight after 尺码组 and carries no type of
    // its own, 小计 takes the place of 数量, there is no 尺码 or 条形码, and 备注 is t60 instead of t100.
    const std::string AcrossStockD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 货位:t20 区位:t20 厂家编码:t20 品牌:t20 "
                                     "类型:t40 规格:t40 尺码组:t20 SLOTS 小计:n 单价:n 金额:n 国标码:t20 备注:t60";
    const std::string AcrossOrderD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                     "区位:t20 厂家编码:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n 单价:n 金额:n "
                                     "国标码:t20 备注:t60";
    const std::string AcrossReceiptD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                       "区位:t20 厂家编码:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n 单价:n 金额:n "
                                       "国标码:t20 零售价:n 备注:t60";
    const std::string AcrossPurchaseReturnD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 "
                                              "货位:t20 区位:t20 上市日期:t10 厂家编码:t20 尺码组:t20 SLOTS 小计:n "
                                              "原价:n 折扣:n 单价:n 金额:n 国标码:t20 备注:t60";
    // The extra prices come before 国标码 and 特价 here, but after them in DeliveryD. 销售类型 also changes
    // sides: before 尺码组 here, after it in the standard list.
    const std::string AcrossDeliveryD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                        "区位:t20 厂家编码:t20 销售类型:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n "
                                        "单价:n 金额:n 零售价:n 批发价:n 打包价:n 售价1:n 售价2:n 售价3:n 国标码:t20 "
                                        "特价:i 备注:t60";
    const std::string AcrossPickingD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                       "区位:t20 厂家编码:t20 销售类型:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n "
                                       "单价:n 金额:n 零售价:n 国标码:t20 备注:t60";
    const std::string AcrossCustomerD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 货位:t20 "
                                        "区位:t20 厂家编码:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n 单价:n 金额:n "
                                        "零售价:n 国标码:t20 备注:t60";
    // AcrossCustomerD with 特价 before 备注. It has no 销售类型, although the standard list of the same
    // document does.
    const std::string AcrossWholesaleReturnD = "货号:t20 商品名称:t40 单位:t20 颜色:t20 品牌:t20 类型:t40 规格:t40 "
                                               "货位:t20 区位:t20 厂家编码:t20 尺码组:t20 SLOTS 小计:n 原价:n 折扣:n "
                                               "单价:n 金额:n 零售价:n 国标码:t20 特价:i 备注:t60";
    const std::string AcrossDeliveryH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 "
                                        "联系人:t40 移动电话:t40 客户备注:t200 销售部门:t100 总数量:n 总金额:n "
                                        "折让金额:n 结算金额:n 收款金额:n 挂账金额:n 累计欠款:n 上次欠款:n "
                                        "结算方式:t200 销售费用:t200 自定义页眉:t50 自定义页脚:t500 销售人:t100 "
                                        "摘要:t200 制单:t10";
    const std::string AcrossWholesaleReturnH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 "
                                               "电话:t40 联系人:t40 移动电话:t40 客户备注:t200 销售部门:t100 总数量:n "
                                               "总金额:n 折让金额:n 结算金额:n 退款金额:n 挂账金额:n 累计欠款:n "
                                               "上次欠款:n 结算方式:t200 销售费用:t200 自定义页眉:t50 自定义页脚:t500 "
                                               "销售人:t100 摘要:t200 制单:t10";
    const std::string AcrossPickingH = "单据号:t20 店铺:t100 单据日期:dt 自编号:t20 客户:t100 地址:t100 电话:t40 "
                                       "联系人:t40 移动电话:t40 客户备注:t200 销售部门:t100 总数量:n 总金额:n 摘要:t200 "
                                       "制单:t10";

    // Column lists sent with the header requests, exactly as the server expects them.
    const std::map<std::pair<bool, std::int64_t>, std::string>& fieldlists()
    {
        // Begins with a comma because it is spliced in after b.mobile in the entries of 1201 and
        // 1210, each of which then adds its own ending.
        static const std::string retail = ",b.vipno,b.balcurr,b.balcent,a.CENT,a.totalamt,a.totalcurr,a.freecurr,"
                                          "a.usecent,a.jfcurr,a.checkcurr,a.zpaycurr,a.changecurr";
        // Shared by 1308 and 1301 in both layouts, so a change here moves four expectations at
        // once.
        static const std::string customer = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HANDNO,a.REMARK,a.OPERANT,"
                                            "a.CHECKMAN,B.CUSTNAME,b.remark as custremark,b.address,b.tel,a.totalamt,"
                                            "a.totalcurr";
        static const std::string purchase = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HOUSEID,a.HANDNO,a.REMARK,"
                                            "a.OPERANT,a.CHECKMAN,B.PROVNAME,C.HOUSENAME,a.totalamt,a.totalcurr,"
                                            "a.freecurr,a.checkcurr";
        static const std::string order = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.PROVID,a.HANDNO,a.REMARK,a.OPERANT,"
                                         "a.CHECKMAN,B.PROVNAME,b.address,b.tel,a.totalamt,a.totalcurr";
        // Serves the standard layout of 1303 alone. The size-across entry asks for the remark
        // before the address and tel, and since the lists are compared as text, the two can't be
        // merged.
        static const std::string wholesaleReturn = "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,"
                                                   "a.REMARK,a.OPERANT,a.CHECKMAN,B.CUSTNAME,b.address,b.remark as "
                                                   "custremark,b.tel,b.linkman,b.mobile,C.HOUSENAME,a.totalamt,"
                                                   "a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,e.dptname";
        // Keyed by size-across or not, then by document type. The texts are compared character for
        // character, letter case included: 1402 asks for a.TOHOUSEID and B.houseNAME in the
        // standard layout, but a.tohouseid and B.housename size-across. Likewise a.statetag
        // belongs to the standard 1302 entry and not to the other.
        static const std::map<std::pair<bool, std::int64_t>, std::string> lists {
            { { false, 1607 }, "a.ID,a.ACCID,a.NOTENO,a.NOTEDATE,a.HANDNO,a.CURR,a.REMARK,a.OPERANT,a.CHECKMAN,"
                               "B.CUSTNAME,d.housename,b.address,b.tel,C.PAYNAME" },
            { { false, 1601 }, "a.ID,a.ACCID,a.NOTENO,a.NOTEDATE,a.HANDNO,a.CURR,a.REMARK,a.OPERANT,a.CHECKMAN,"
                               "B.provNAME,d.housename,b.address,b.tel,C.PAYNAME" },
            { { false, 1501 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
                               "B.houseNAME,a.totalamt,a.totalcurr" },
            { { false, 1402 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.TOHOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
                               "a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr" },
            { { false, 1403 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.fromHOUSEID,a.HANDNO,a.REMARK,"
                               "a.OPERANT,a.CHECKMAN,B.houseNAME,a.totalamt,a.totalcurr" },
            { { false, 1101 }, order },
            { { false, 1102 }, purchase },
            { { false, 1103 }, purchase },
            { { false, 1309 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
                               "a.CHECKMAN,b.address,b.tel,b.linkman,b.mobile,b.remark as custremark,b.custname,"
                               "c.housename,a.totalamt,a.totalcurr,d.dptname" },
            { { false, 1302 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.statetag,a.HANDNO,a.REMARK,"
                               "a.OPERANT,a.CHECKMAN,B.CUSTNAME,b.address,b.tel,b.linkman,b.mobile,b.remark as "
                               "custremark,C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,"
                               "e.dptname" },
            { { false, 1303 }, wholesaleReturn },
            { { false, 1308 }, customer },
            { { false, 1301 }, customer },
            { { false, 1201 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
                               "a.houseid,C.HOUSENAME,B.GUESTNAME,b.mobile"
                    + retail + ",e.dptname" },
            { { false, 1210 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.GUESTID,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
                               "B.GUESTNAME,b.mobile"
                    + retail + ",a.paylist,e.dptname" },
            { { true, 1402 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.tohouseid,a.HANDNO,a.REMARK,a.OPERANT,"
                              "a.CHECKMAN,B.housename,a.totalamt,a.totalcurr" },
            { { true, 1403 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.fromhouseid,a.HANDNO,a.REMARK,a.OPERANT,"
                              "a.CHECKMAN,B.housename,a.totalamt,a.totalcurr" },
            { { true, 1501 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.houseid,a.HANDNO,a.REMARK,a.OPERANT,a.CHECKMAN,"
                              "B.housename,a.totalamt,a.totalcurr" },
            { { true, 1101 }, order },
            { { true, 1102 }, purchase },
            { { true, 1103 }, purchase },
            { { true, 1302 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
                              "a.CHECKMAN,B.CUSTNAME,b.address,b.tel,b.linkman,b.mobile,b.remark as custremark,"
                              "C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,e.dptname" },
            { { true, 1303 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
                              "a.CHECKMAN,B.CUSTNAME,b.remark as custremark,b.address,b.tel,b.linkman,b.mobile,"
                              "C.HOUSENAME,a.totalamt,a.totalcurr,a.freecurr,a.checkcurr,a.zpaycurr,e.dptname" },
            { { true, 1309 }, "a.ID,a.NOTENO,a.ACCID,a.NOTEDATE,a.CUSTID,a.HOUSEID,a.HANDNO,a.REMARK,a.OPERANT,"
                              "a.CHECKMAN,B.CUSTNAME,b.remark as custremark,b.address,b.tel,b.linkman,b.mobile,"
                              "C.HOUSENAME,a.totalamt,a.totalcurr,d.dptname" },
            { { true, 1308 }, customer },
            { { true, 1301 }, customer },
        };
        return lists;
    }

    // header and detail are references, so they must name strings that outlive the case tables,
    // such as the constants above. A literal given there would make a temporary string and leave
    // the reference dangling once the vector has copied the case.
    struct DocCase {
        std::int64_t progid;
        std::vector<std::string> further; // actions between the header and the detail pages
        std::string tablename;            // empty: header only
        const std::string& header;
        const std::string& detail;
    };

    // The expected traffic and tables of each type in the standard layout. The order within
    // further counts, because checkSequence compares it with the journal position by position.
    const std::vector<DocCase>& standardCases()
    {
        // Static because the header-only cases keep a reference to it for as long as the table
        // lives.
        static const std::string none;
        static const std::vector<DocCase> cases {
            { 1607, {}, "", MoneyIncome, none },
            { 1601, {}, "", MoneyPay, none },
            { 1501, {}, "tempcheckm", StockCountH, StockD },
            { 1402, {}, "allotoutm", TransferH, TransferOutD },
            { 1403, {}, "allotinm", TransferH, StockD },
            { 1101, { "getpaybaltimex" }, "provorderm", OrderH, PurchaseD },
            { 1102, { "getwareinpayx", "getpaybalnotenox" }, "wareinm", ReceiptH, ReceiptD },
            { 1103, { "getpaybalnotenox" }, "wareinm", PurchaseReturnH, PurchaseReturnD },
            { 1309, { "getprintcsx" }, "warepeim", PickingH, PickingD },
            { 1302, { "getprintcsx", "getwareoutpayex" }, "wareoutm", DeliveryH, DeliveryD },
            { 1303, { "getprintcsx", "getrefundoutpayex" }, "wareoutm", WholesaleReturnH, WholesaleReturnD },
            { 1308, {}, "refundoutm", ReturnAskH, CustomerD },
            { 1301, { "getincomebaltimex" }, "custorderm", CustOrderH, CustomerD },
            { 1201, { "getprintcsx", "getwaresalepayx" }, "wareoutm", ShopSaleH, ShopSaleD },
            { 1210, { "getprintcsx" }, "shopsalem", MallSaleH, MallSaleD },
        };
        return cases;
    }

    // There is no row for 1607, 1601, 1201 or 1210, and fieldlists has no size-across entry for
    // them either. A type added here needs its entry there too, or the lookup in checkSequence
    // throws.
    const std::vector<DocCase>& sizeAcrossCases()
    {
        static const std::vector<DocCase> cases {
            { 1402, {}, "allotoutm", TransferH, AcrossTransferOutD },
            { 1403, {}, "allotinm", TransferH, AcrossStockD },
            { 1501, {}, "tempcheckm", StockCountH, AcrossStockD },
            { 1101, { "getpaybaltimex" }, "provorderm", OrderH, AcrossOrderD },
            { 1102, { "getwareinpayx", "getpaybalnotenox" }, "wareinm", ReceiptH, AcrossReceiptD },
            { 1103, { "getpaybalnotenox" }, "wareinm", PurchaseReturnH, AcrossPurchaseReturnD },
            { 1302, { "getprintcsx", "getwareoutpayex" }, "wareoutm", AcrossDeliveryH, AcrossDeliveryD },
            { 1309, { "getprintcsx" }, "warepeim", AcrossPickingH, AcrossPickingD },
            { 1308, {}, "refundoutm", ReturnAskH, AcrossCustomerD },
            { 1301, { "getincomebaltimex" }, "custorderm", CustOrderH, AcrossCustomerD },
            { 1303, { "getprintcsx", "getrefundoutpayex" }, "wareoutm", AcrossWholesaleReturnH,
                AcrossWholesaleReturnD },
        };
        return cases;
    }

    // The payload of a further request, "#" for the ids the test does not know.
    std::string furtherPayload(const std::string& action, std::int64_t progid, const std::string& noteno)
    {
        // Every further request opens with this member, so each branch below adds only what
        // follows it and the closing brace.
        const std::string start = "{\"quvesh\":\"20150107\",";
        // The mall receipt 1210 sends its progid and closes the object there; the other types go
        // on with a houseid. So 1210 gives \"progid\":1210} and 1201 gives
        // \"progid\":1201,\"houseid\":#} after the common start.
        if (action == "getprintcsx")
            return start + "\"progid\":" + std::to_string(progid) + (progid == 1210 ? "}" : ",\"houseid\":#}");
        if (action == "getpaybaltimex")
            return start + "\"provid\":#}";
        if (action == "getincomebaltimex")
            return start + "\"custid\":#}";
        // These two name the shop as well as the note, unlike the payment and balance requests
        // that fall through to the end.
        if (action == "getwareoutpayex" || action == "getrefundoutpayex")
            return start + "\"noteno\":\"" + noteno + "\",\"houseid\":#}";
        // Reached by getwareinpayx, getpaybalnotenox and getwaresalepayx. A new action without a
        // branch of its own ends here as well, so it would be expected to carry the note number
        // alone.
        return start + "\"noteno\":\"" + noteno + "\"}";
    }

    // Holds the harness and the checks that both tests run. GoogleTest builds a new fixture for
    // each test, but the documents within one test run on the same harness, which is why queue()
    // clears what the previous one left.
    class PrintDocuments : public ::testing::Test {
    protected:
        PrintHarness h;

        // Queues a job of the given type and gives the checks an empty record to start from. It
        // returns a value, so it can't use ASSERT; on failure it records the error and hands back
        // a default job.
        sandbox::QueuedJob queue(std::int64_t progid)
        {
            auto job = h.cloud.enqueue(jobRequest(progid));
            EXPECT_TRUE(job.ok()) << (job.ok() ? "" : job.error().text());
            // Cleared after the enqueue and not before, so that nothing from queueing or from an
            // earlier print counts among the requests and lines of the job itself.
            h.cloud.clearJournal();
            h.log.lines.clear();
            h.output.shown.clear();
            return job.ok() ? *job : sandbox::QueuedJob {};
        }

        // Runs one document in a layout and checks everything the journal and the output show,
        // with the requests one after another; then once more with requests in flight together,
        // which must send the same requests, each once, and fill the same records.
        void checkDocument(const DocCase& c, bool across)
        {
            // checkSequence compares the journal by index, which needs the order of requests to be
            // fixed; one request at a time gives that.
            h.options.pipeline = 1;
            checkSequence(c, across);
            // An ASSERT in checkSequence leaves that function alone, so the failure has to be
            // looked up here. HasFailure covers the whole test so far: after one document has
            // failed, the later ones still get their sequential run but not the second one.
            if (::testing::Test::HasFailure())
                return;
            // Both are copies taken before queue() empties the journal and the output for the
            // second run.
            const auto sequential = requestSet();
            const auto records = recordsShown();
            h.options.pipeline = DefaultPipeline;
            // A new job for the same type. Its queue id may differ from the first one's, while the
            // note has to be the same, since the payloads that carry its number and id are
            // compared below.
            const sandbox::QueuedJob job = queue(c.progid);
            SCOPED_TRACE(std::to_string(c.progid) + (across ? " size-across" : " standard") + " in flight together");
            EXPECT_EQ(across ? h.jobs.myPrintNoteh(c.progid, job.id, job.noteid, job.noteno)
                             : h.jobs.myPrintNote(c.progid, job.id, job.noteid, job.noteno),
                JobEnd::Handled);
            EXPECT_EQ(h.log.lines, std::vector<std::string> { "正在打印 " + job.noteno + " ... ok" });
            // The sets keep duplicates, so a page requested twice fails here just as a missing
            // page does. The order of the requests is left free.
            EXPECT_EQ(requestSet(), sequential);
            EXPECT_EQ(h.cloud.journal().back().action, "overbackprint") << "acknowledged only once all was read";
            // This comparison does respect order: rows of pages that were in flight together must
            // still stand in the table as they did when the pages were read in turn.
            EXPECT_EQ(recordsShown(), records);
        }

        // The requests since the journal was cleared, in a fixed order; the acknowledgement
        // without its queue id.
        std::multiset<std::pair<std::string, std::string>> requestSet() const
        {
            // A multiset sorts by action and then payload, which removes the order of sending but
            // keeps the number of equal requests.
            std::multiset<std::pair<std::string, std::string>> out;
            // The payload of overbackprint holds the queue id, which belongs to the job and not to
            // the document, so it is blanked to let two runs compare equal. checkSequence checks
            // the id itself.
            for (const auto& entry : h.cloud.journal())
                out.emplace(entry.action, entry.action == "overbackprint" ? std::string() : entry.payload);
            return out;
        }

        // The header and detail records of the last output.
        std::vector<std::vector<FieldValue>> recordsShown() const
        {
            std::vector<std::vector<FieldValue>> out;
            // Without an output there is no last element to read; the empty result then differs
            // from that of a run that did print.
            if (h.output.shown.empty())
                return out;
            // Header records come first and detail rows after them in one flat list, so equal
            // lists mean equal tables in the same row order.
            for (const MemTable* table : { &h.output.shown.back().tables.Tableh, &h.output.shown.back().tables.Tablem }) {
                for (std::size_t r = 0; r < table->recordCount(); ++r)
                    out.push_back(table->record(r));
            }
            return out;
        }

        // The full check of one sequential print, from the requests to the records. It returns
        // void because ASSERT needs that, and it relies on the caller having set the pipeline to
        // 1.
        void checkSequence(const DocCase& c, bool across)
        {
            SCOPED_TRACE(std::to_string(c.progid) + (across ? " size-across" : " standard"));
            const auto docs = h.cloud.documents(c.progid);
            ASSERT_FALSE(docs.empty());
            const sandbox::QueuedJob job = queue(c.progid);
            // The sandbox keeps a separate row count for each layout, and both the number of pages
            // and the number of detail records are worked out from the one chosen here.
            const int lines = across ? docs.front().acrossLines : docs.front().lines;
            // The line count was taken from the first document, so the queued job must be for that
            // same one or the expectations below would describe another note.
            ASSERT_EQ(job.noteno, docs.front().noteno);

            const JobEnd end = across ? h.jobs.myPrintNoteh(c.progid, job.id, job.noteid, job.noteno)
                                      : h.jobs.myPrintNote(c.progid, job.id, job.noteid, job.noteno);
            EXPECT_EQ(end, JobEnd::Handled);
            EXPECT_EQ(h.log.lines, std::vector<std::string> { "正在打印 " + job.noteno + " ... ok" });

            // The request sequence: header, further requests, every page, acknowledgement.
            const print::DocumentType* type = print::findDocumentType(
                across ? print::Layout::SizeAcross : print::Layout::Standard, c.progid);
            // An ASSERT because type is dereferenced from here on.
            ASSERT_NE(type, nullptr);
            // The header action and the field flags come from the type's own description; the
            // further actions, table name and field lists come from the case, so those are checked
            // independently of it.
            std::vector<std::string> expected { type->headerAction };
            expected.insert(expected.end(), c.further.begin(), c.further.end());
            // Reading goes on until a page comes back less than full, so a full last page costs
            // one more request: 9 lines take 1 page, 10 take 2 and 25 take 3. A document with no
            // lines still asks for page 1, while a header-only type asks for none.
            const int pages = c.tablename.empty() ? 0 : lines / 10 + 1;
            for (int p = 0; p < pages; ++p)
                expected.push_back(across ? "loadprintnotenoh" : "loadprintnotenox");
            expected.push_back("overbackprint");
            EXPECT_EQ(h.actions(), expected);

            const auto journal = h.cloud.journal();
            // Must stop on a mismatch, since the checks below index the journal by the expected
            // positions.
            ASSERT_EQ(journal.size(), expected.size());
            for (const auto& entry : journal)
                EXPECT_TRUE(entry.accepted) << entry.action << ": " << entry.refusal;
            // The two money documents add showbalcurr to the header request, between id and
            // fieldlist.
            const bool balance = !across && (c.progid == 1607 || c.progid == 1601);
            // Compared as text and not as parsed JSON, so member order and spacing count too. The
            // note id is spliced in without quotes and must therefore go out as a number, while
            // the note number is quoted. A type missing from fieldlists makes at() throw.
            EXPECT_EQ(journal.front().payload,
                "{\"quvesh\":\"20150107\",\"noteno\":\"" + job.noteno + "\",\"id\":" + job.noteid
                    + (balance ? ",\"showbalcurr\":1" : "") + ",\"fieldlist\":\""
                    + fieldlists().at({ across, c.progid }) + "\"}");
            // Entry 0 is the header request, so further request i is found at i + 1.
            for (std::size_t i = 0; i < c.further.size(); ++i)
                EXPECT_TRUE(payloadMatches(journal[i + 1].payload, furtherPayload(c.further[i], c.progid, job.noteno)))
                    << journal[i + 1].payload;
            // The standard layout sends hzfs for every type with pages; the size-across layout
            // does so for these three types and leaves the member out for the rest.
            const bool hzfs = !across || c.progid == 1101 || c.progid == 1302 || c.progid == 1309;
            for (int p = 0; p < pages; ++p) {
                // The pages follow the header and the further requests: for 1102, which has two of
                // those, page 1 is entry 3. Page numbers start at 1, and the sortfs of 1 is the
                // option both tests set.
                EXPECT_EQ(journal[1 + c.further.size() + static_cast<std::size_t>(p)].payload,
                    "{\"quvesh\":\"20150107\",\"rows\":10,\"page\":" + std::to_string(p + 1) + ",\"tablename\":\""
                        + c.tablename + "\",\"noteno\":\"" + job.noteno + "\"" + (hzfs ? ",\"hzfs\":0" : "")
                        + ",\"sortfs\":1}");
            }
            // The acknowledgement names the queue id of the job, not the id of the note used in
            // the header request.
            EXPECT_EQ(journal.back().payload, "{\"quvesh\":\"20150107\",\"id\":" + std::to_string(job.id) + "}");

            // What reached the report: the template of the layout, the field definitions, one
            // header record with every required field written, one record per detail row.
            ASSERT_EQ(h.output.shown.size(), 1u);
            const auto& shown = h.output.shown.front();
            EXPECT_FALSE(shown.preview);
            // Only the file name is compared, so the folder the templates are read from doesn't
            // matter.
            EXPECT_EQ(std::filesystem::path(shown.templatePath).filename().string(),
                print::templateFileName(type->layout, c.progid));
            EXPECT_EQ(shown.tables.Tableh.fields(), fieldDefs(c.header));
            // Both this and the null check below must stop the function, because record 0 and then
            // its value are read directly.
            ASSERT_EQ(shown.tables.Tableh.recordCount(), 1u);
            const auto noteno = valueOf(shown.tables.Tableh, 0, "单据号");
            ASSERT_FALSE(isNull(noteno));
            // 单据号 is a t20 field, so a longer note number is expected cut to its first 20 bytes;
            // substr returns a shorter one whole.
            EXPECT_EQ(std::get<std::string>(*noteno), job.noteno.substr(0, 20));
            // Covers every field the description marks as required, except Computed ones. Those
            // and the optional ones may stay null without failing.
            for (const print::FieldSpec& f : type->header) {
                if (f.reading != print::Reading::Computed && !f.optional) {
                    EXPECT_FALSE(isNull(valueOf(shown.tables.Tableh, 0, f.name))) << "header field " << f.name;
                }
            }
            // The money documents have no detail table, so the detail checks don't apply to them.
            if (c.tablename.empty())
                return;
            EXPECT_EQ(shown.tables.Tablem.fields(), fieldDefs(c.detail));
            // Together with the page count this shows that the rows of all pages arrived, with
            // none dropped or doubled in number.
            EXPECT_EQ(shown.tables.Tablem.recordCount(), static_cast<std::size_t>(lines));
            for (std::size_t r = 0; r < shown.tables.Tablem.recordCount(); ++r) {
                for (const print::FieldSpec& f : type->detail) {
                    // The detail side exempts QuantityText where the header side exempts Computed;
                    // required Computed fields of a row must therefore hold a value.
                    if (!f.optional && f.reading != print::Reading::QuantityText) {
                        EXPECT_FALSE(isNull(valueOf(shown.tables.Tablem, r, f.name))) << "row " << r << " " << f.name;
                    }
                }
            }
        }
    };

    // Catches any drift of a type from its description: request order, payload texts (member
    // order, column lists, showbalcurr, hzfs/sortfs, no houseid for mall receipts), field
    // definitions, records and the acknowledgement.
    TEST_F(PrintDocuments, EveryStandardTypePrintsAndIsAcknowledged)
    {
        // Stops before the first document if the sandbox did not start, instead of failing once
        // for each type.
        ASSERT_TRUE(h.cloud.ok()) << h.cloud.error();
        // The expected page payloads have sortfs 1 written into their text, so this option must
        // match it. It is set once and holds for all the cases.
        h.options.sortfs = 1;
        for (const DocCase& c : standardCases())
            checkDocument(c, false);
    }

    // The counterpart for the other layout: passing true selects myPrintNoteh, the
    // loadprintnotenoh pages, the acrossLines count and the size-across column lists.
    TEST_F(PrintDocuments, EverySizeAcrossTypePrintsAndIsAcknowledged)
    {
        ASSERT_TRUE(h.cloud.ok()) << h.cloud.error();
        h.options.sortfs = 1;
        for (const DocCase& c : sizeAcrossCases())
            checkDocument(c, true);
    }

} // namespace
} // namespace tarnvel::testsupport
