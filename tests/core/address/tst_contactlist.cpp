/*
 * Checks ContactList::split, which cuts one pasted text into the texts of single contacts. Each
 * row pairs a paste with the exact list of contact texts expected, and QTEST compares the result
 * with the contacts column. The rows expect blank lines and separator lines to divide contacts,
 * greetings and separators to be dropped, and CRLF line ends to be stripped. They also expect a
 * paste without any phone number to come back whole as one contact.
 */
#include "core/address/ContactList.h"

#include <QtTest>

using namespace qsn;

class TstContactList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitsAPasteIntoContacts_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("contacts");
        QTest::newRow("one contact over lines")
            << "收货人：张伟\n手机：13812345678\n地址：浙江省杭州市西湖区文一西路969号"
            << QStringList{"收货人：张伟\n手机：13812345678\n地址：浙江省杭州市西湖区文一西路969号"};
        QTest::newRow("blocks between blank lines")
            << "张伟 13812345678\n浙江省杭州市西湖区文一西路969号\n\n李娜 13987654321\n广东省深圳市南山区科技园1号\n"
            << QStringList{"张伟 13812345678\n浙江省杭州市西湖区文一西路969号",
                           "李娜 13987654321\n广东省深圳市南山区科技园1号"};
        // Lines end in CRLF, yet the expected texts carry no trailing carriage return. A dashed
        // mobile and a landline each still count as one number per line.
        QTest::newRow("a copied column, one order a line")
            << "张伟，138-1234-5678，浙江省杭州市西湖区文一西路969号\r\n李娜，13987654321，广东省深圳市南山区科技园1号\r\n"
               "王强 0571-88886666 江苏省南京市鼓楼区中山路1号"
            << QStringList{"张伟，138-1234-5678，浙江省杭州市西湖区文一西路969号",
                           "李娜，13987654321，广东省深圳市南山区科技园1号", "王强 0571-88886666 江苏省南京市鼓楼区中山路1号"};
        // With no blank lines, the second contact still starts at its name line, the line just
        // before its phone number.
        QTest::newRow("three lines each, no blank line")
            << "张伟\n13812345678\n浙江省杭州市西湖区文一西路969号\n李娜\n13987654321\n广东省深圳市南山区科技园1号"
            << QStringList{"张伟\n13812345678\n浙江省杭州市西湖区文一西路969号",
                           "李娜\n13987654321\n广东省深圳市南山区科技园1号"};
        // The greeting before the first separator and the thanks after the last one give no
        // contact of their own.
        QTest::newRow("separator lines and a greeting")
            << "亲，今天的两单：\n------\n张伟 13812345678 浙江省杭州市西湖区文一西路969号\n------\n"
               "李娜 13987654321 广东省深圳市南山区科技园1号\n------\n谢谢！"
            << QStringList{"张伟 13812345678 浙江省杭州市西湖区文一西路969号",
                           "李娜 13987654321 广东省深圳市南山区科技园1号"};
        // A landline and a mobile under one name stay in one contact, so having two numbers alone
        // does not split.
        QTest::newRow("a phone and a mobile of one person stay one")
            << "张伟\n电话：0571-88886666\n手机：13812345678\n浙江省杭州市西湖区文一西路969号"
            << QStringList{"张伟\n电话：0571-88886666\n手机：13812345678\n浙江省杭州市西湖区文一西路969号"};
        // The 852-prefixed number must count as a single phone, so the first line stays one
        // contact.
        QTest::newRow("Hong Kong number") << "陈大文 852-61234567 香港九龙弥敦道1号\n李娜 13987654321 广东省深圳市南山区科技园1号"
                                          << QStringList{"陈大文 852-61234567 香港九龙弥敦道1号",
                                                         "李娜 13987654321 广东省深圳市南山区科技园1号"};
        QTest::newRow("no phone anywhere") << "张伟 浙江省杭州市" << QStringList{"张伟 浙江省杭州市"};
    }
    void splitsAPasteIntoContacts()
    {
        QFETCH(QString, pasted);
        QTEST(ContactList::split(pasted), "contacts");
    }
};

QTEST_APPLESS_MAIN(TstContactList)
#include "tst_contactlist.moc"
