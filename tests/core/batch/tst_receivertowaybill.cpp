/*
 * Tests ReceiverToWaybill::map, which turns one receiver-list row into waybill values. A shown
 * column fills its item, and a hidden one either sets the item empty or leaves it on the kept list
 * so the form's own content stays. The WaybillShape decides whether both phone numbers share one
 * field and whether the region goes in front of the address. It also decides how the destination
 * code and site are built and how the amount is written. Rows are written as column=value text,
 * hidden columns are listed by name and shapes are given as short change strings, which the
 * helpers in the anonymous namespace turn into real arguments.
 */
#include "core/address/DestinationCode.h"
#include "core/batch/ReceiverToWaybill.h"

#include <QtTest>

using namespace qsn;

namespace {

// "电话=0755-1;手机=139" → a row.
ReceiverRow rowOf(const QString& text)
{
    ReceiverRow row;
    // Empty pieces between semicolons are skipped, and a pair splits at its first '=', so 大头笔=
    // inserts the column with an empty value rather than leaving it out.
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        row.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return row;
}

// Every switched column shown except the hidden ones.
QSet<QString> shownExcept(const QStringList& hidden)
{
    // Starts from every switched column and hides only the named ones.
    QSet<QString> shown = ReceiverToWaybill::allColumnsShown();
    for (const QString& h : hidden)
        shown.remove(h);
    return shown;
}

// A bill type showing the common receiver fields; "-NAME" leaves one out.
WaybillShape shapeOf(const QStringList& changes)
{
    WaybillShape shape;
    // The shown fields are stored in upper case, the spelling the shape compares against.
    for (const char* f : {"ZDSKR", "ZDSKRLXR", "ZDSKRDH", "SKRHANDSET", "ZDSKRS", "ZDSKRXS", "EDTSJRTOWN", "ZDSKRDZ",
                          "ZDSJRAREA", "CBDESTSITE", "ZDSKRYB", "ZDBZ", "ZDWPNR", "ZDJEDX1", "ZDPJBH"})
        shape.shownFields.insert(QString::fromLatin1(f));
    // A leading '-' removes the upper-cased name, so -skrHandset drops SKRHANDSET; other strings
    // set one shape flag, and unknown ones are ignored.
    for (const QString& c : changes) {
        if (c.startsWith(QLatin1Char('-')))
            shape.shownFields.remove(c.mid(1).toUpper());
        else if (c == QStringLiteral("目的站=城市"))
            shape.destSiteIsCity = true;
        else if (c == QStringLiteral("含省"))
            shape.bigAreaWithProvince = true;
        else if (c.startsWith(QStringLiteral("格式:")))
            shape.amountFormat = c.mid(3);
    }
    return shape;
}

// A full row whose 大头笔 is empty, so the destination code has to be computed from 省, 市 and 镇区.
const QString kRow = QStringLiteral("全称=深圳海天贸易;联系人=李丽;电话=0755-26668888;手机=13912345678;国家=中国;"
                                    "省=广东省;市=深圳市;镇区=南山区;地址=科技园南区18号;邮编=518057;目的站=深圳;"
                                    "大头笔=;快递单号=SF1001;备注=易碎;内件说明=服装;金额大写1=32");

} // namespace

class TstReceiverToWaybill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mapsARow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("hiddenColumns");
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QStringList>("expected"); // item=text
        // A kept item must be absent from the values and listed in kept.
        QTest::addColumn<QStringList>("kept");     // items that keep the form's content

        // Values copied whatever the shape; with no shape changes the mobile field shows, so the
        // numbers stay apart.
        QTest::newRow("always copied") << kRow << QStringList{} << QStringList{}
                                       << QStringList{"zdSKR=深圳海天贸易", "zdSKRLXR=李丽",  "edtCountryDest=中国",
                                                      "zdPJBH=SF1001",      "zdSKRYB=518057", "cbDestSite=深圳",
                                                      "zdBz=易碎",          "zdWPNR=服装",    "zdJEDX1=32"}
                                       << QStringList{};
        // A hidden column sets its item to an empty string instead of keeping the form's text.
        QTest::newRow("hidden 电话 prints no telephone")
            << kRow << QStringList{"电话"} << QStringList{} << QStringList{"zdskrDH=", "skrHandset=13912345678"}
            << QStringList{};
        // Goods columns such as 备注 behave differently when hidden: the item goes to the kept list.
        QTest::newRow("hidden 备注 keeps the form's remark")
            << kRow << QStringList{"备注"} << QStringList{} << QStringList{"zdWPNR=服装"} << QStringList{"zdBz"};
        QTest::newRow("hidden 金额大写1 keeps the form's amount")
            << kRow << QStringList{"金额大写1"} << QStringList{} << QStringList{} << QStringList{"zdJEDX1"};
        QTest::newRow("mobile only, no mobile field: into the telephone")
            << QStringLiteral("电话=;手机=13912345678") << QStringList{} << QStringList{"-skrHandset"}
            << QStringList{"zdskrDH=13912345678"} << QStringList{};
        // With no mobile field both numbers go into the telephone item, joined by a slash with the
        // telephone first.
        QTest::newRow("both numbers, no mobile field: 电话/手机")
            << kRow << QStringList{} << QStringList{"-skrHandset"} << QStringList{"zdskrDH=0755-26668888/13912345678"}
            << QStringList{};
        QTest::newRow("equal numbers, no mobile field: once")
            << QStringLiteral("电话=139;手机=139") << QStringList{} << QStringList{"-skrHandset"}
            << QStringList{"zdskrDH=139"} << QStringList{};
        QTest::newRow("both numbers, mobile field shown: apart")
            << kRow << QStringList{} << QStringList{} << QStringList{"zdskrDH=0755-26668888", "skrHandset=13912345678"}
            << QStringList{};
        // Even when the mobile field is not shown, the hidden 手机 still sets skrHandset empty and
        // adds nothing to the telephone.
        QTest::newRow("hidden 手机 is not merged into the telephone")
            << kRow << QStringList{"手机"} << QStringList{"-skrHandset"}
            << QStringList{"zdskrDH=0755-26668888", "skrHandset="} << QStringList{};
        QTest::newRow("hidden 电话, shown 手机, no mobile field")
            << kRow << QStringList{"电话"} << QStringList{"-skrHandset"} << QStringList{"zdskrDH=13912345678"}
            << QStringList{};
        // Spaces around region values are trimmed, and the hidden 省 yields an empty province item.
        QTest::newRow("region trimmed, hidden 省 emptied")
            << QStringLiteral("省=广东省;市= 深圳市 ;镇区=南山区 ") << QStringList{"省"} << QStringList{}
            << QStringList{"zdSKRS=", "zdSKRXS=深圳市", "edtSJRTown=南山区"} << QStringList{};
        QTest::newRow("address as it is when the province field shows")
            << kRow << QStringList{} << QStringList{"-zdSKRXS"} << QStringList{"zdSkrDZ=科技园南区18号"}
            << QStringList{};
        // With neither the province nor the city field on the form, 省, 市 and 镇区 go in front of the
        // address, separated by spaces.
        QTest::newRow("address with the region in front without province and city fields")
            << kRow << QStringList{} << QStringList{"-zdSKRS", "-zdSKRXS"}
            << QStringList{"zdSkrDZ=广东省 深圳市 南山区 科技园南区18号"} << QStringList{};
        // The address already holds 深圳市南山区, so only the province is put in front.
        QTest::newRow("region already in the address is not repeated")
            << QStringLiteral("省=广东省;市=深圳市;镇区=南山区;地址=深圳市南山区科技园") << QStringList{}
            << QStringList{"-zdSKRS", "-zdSKRXS"} << QStringList{"zdSkrDZ=广东省 深圳市南山区科技园"} << QStringList{};
        QTest::newRow("hidden 省 stays out of the address")
            << kRow << QStringList{"省"} << QStringList{"-zdSKRS", "-zdSKRXS"}
            << QStringList{"zdSkrDZ=深圳市 南山区 科技园南区18号"} << QStringList{};
        QTest::newRow("hidden 地址 empties the address")
            << kRow << QStringList{"地址"} << QStringList{"-zdSKRS", "-zdSKRXS"} << QStringList{"zdSkrDZ="}
            << QStringList{};
        QTest::newRow("destination code of the row")
            << QStringLiteral("大头笔=深圳 南山;省=广东省;市=深圳市") << QStringList{} << QStringList{}
            << QStringList{"zdSJRArea=深圳 南山"} << QStringList{};
        // The province loses its 省 ending while the city keeps 市: 福建 泉州市.
        QTest::newRow("empty 大头笔 computed from 省 市 镇区")
            << QStringLiteral("大头笔=;省=福建省;市=泉州市;镇区=") << QStringList{} << QStringList{}
            << QStringList{"zdSJRArea=福建 泉州市"} << QStringList{};
        // A hidden 大头笔 ignores the row's 北京 and computes the code as if the column were empty.
        QTest::newRow("hidden 大头笔 computed from 省 市 镇区")
            << QStringLiteral("大头笔=北京;省=福建省;市=泉州市;镇区=") << QStringList{"大头笔"} << QStringList{}
            << QStringList{"zdSJRArea=福建 泉州市"} << QStringList{};
        // The batch writes the code as the waybill form does, whatever form the row's region has.
        QTest::newRow("glued code in the form's format")
            << QStringLiteral("大头笔=陕西西安市雁塔区") << QStringList{} << QStringList{}
            << QStringList{"zdSJRArea=" + DestinationCode::code("陕西省", "西安市", "雁塔区", false)} << QStringList{};
        QTest::newRow("code without its stray comma")
            << QStringLiteral("大头笔=山东青岛市,市南区") << QStringList{} << QStringList{}
            << QStringList{"zdSJRArea=" + DestinationCode::code("山东省", "青岛市", "市南区", false)} << QStringList{};
        // Without 含省 an autonomous region is left out of the code.
        QTest::newRow("autonomous region from separate columns")
            << QStringLiteral("大头笔=;省=内蒙古自治区;市=呼和浩特市;镇区=新城区") << QStringList{} << QStringList{}
            << QStringList{"zdSJRArea=呼和浩特市 新城区"} << QStringList{};
        // With 含省 the region appears, shortened to 新疆.
        QTest::newRow("autonomous region with 含省")
            << QStringLiteral("大头笔=;省=新疆维吾尔自治区;市=乌鲁木齐市;镇区=天山区") << QStringList{} << QStringList{"含省"}
            << QStringList{"zdSJRArea=新疆 乌鲁木齐市 天山区"} << QStringList{};
        // With the site taken from the city, a town that is itself a city is appended: 泉州市石狮市.
        QTest::newRow("目的站=城市: city and town that is a city")
            << QStringLiteral("目的站=厦门;市=泉州市;镇区=石狮市") << QStringList{} << QStringList{"目的站=城市"}
            << QStringList{"cbDestSite=泉州市石狮市"} << QStringList{};
        QTest::newRow("目的站=城市: the city from an address without region columns")
            << QStringLiteral("地址=福建省泉州市石狮市宝盖镇1号") << QStringList{} << QStringList{"目的站=城市"}
            << QStringList{"cbDestSite=泉州市石狮市"} << QStringList{};
        // The district 丰泽区 is not a city and is dropped, and because the site is derived from the
        // city, hiding 目的站 does not empty it.
        QTest::newRow("目的站=城市: the city alone")
            << QStringLiteral("目的站=厦门;市=泉州市;镇区=丰泽区") << QStringList{"目的站"}
            << QStringList{"目的站=城市"} << QStringList{"cbDestSite=泉州市"} << QStringList{};
        QTest::newRow("hidden 目的站 empties the site") << QStringLiteral("目的站=厦门") << QStringList{"目的站"}
                                                        << QStringList{} << QStringList{"cbDestSite="} << QStringList{};
        // The padded amount is trimmed and written in traditional capitals, 32 becoming 叁拾贰元整.
        QTest::newRow("amount in traditional capitals")
            << QStringLiteral("金额大写1= 32 ") << QStringList{} << QStringList{"格式:打印中国传统大写金额"}
            << QStringList{"zdJEDX1=叁拾贰元整"} << QStringList{};
        QTest::newRow("amount with the small-amount format stays")
            << QStringLiteral("金额大写1=32") << QStringList{} << QStringList{"格式:打印小写金额"}
            << QStringList{"zdJEDX1=32"} << QStringList{};
    }

    void mapsARow()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, hiddenColumns);
        QFETCH(QStringList, shape);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, kept);
        // Every item that map sets is looked up by name through value, which is empty for items
        // that are not set.
        const WaybillValues v = ReceiverToWaybill::map(rowOf(row), shownExcept(hiddenColumns), shapeOf(shape));
        for (const QString& e : expected) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            const QString item = e.left(eq);
            QVERIFY2(v.value(item).has_value(), qPrintable(item + " is not set"));
            QCOMPARE(*v.value(item), e.mid(eq + 1));
        }
        for (const QString& k : kept) {
            QVERIFY2(!v.value(k).has_value(), qPrintable(k + " is overwritten"));
            QVERIFY(v.kept.contains(k));
        }
        // A field is either set or kept, never both, and every goods field is one of the two.
        for (const QString& k : v.kept)
            QVERIFY(!v.value(k).has_value());
        // Each row yields 32 items in total, counting set items and kept ones.
        QCOMPARE(v.fields.size() + v.kept.size(), 32);
    }

    void anAmountThatIsNoNumberIsKeptAndNoted()
    {
        // A non-numeric amount under a numeric format is printed as typed and produces one note
        // that quotes the value.
        const WaybillValues v = ReceiverToWaybill::map(rowOf("金额大写1=三十"), ReceiverToWaybill::allColumnsShown(),
                                                       shapeOf({"格式:00000.00  限万位到分"}));
        QCOMPARE(*v.value("zdJEDX1"), QStringLiteral("三十"));
        QCOMPARE(v.notes.size(), 1);
        QVERIFY(v.notes.first().contains(QStringLiteral("三十")));
    }
};

QTEST_GUILESS_MAIN(TstReceiverToWaybill)
#include "tst_receivertowaybill.moc"
