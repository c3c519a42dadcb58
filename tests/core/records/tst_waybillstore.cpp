/*
 * Tests numberSeries and WaybillStore on a fresh main database. numberSeries increments only the
 * last run of digits, keeping the prefix, the suffix and the zero padding, and widens the number
 * when it carries. The store tests cover saving a new record, updating it in place, reloading
 * every column and setting one number. They also cover setNumbers, which writes a whole series,
 * reports progress through a callback, and leaves nothing behind when any row fails.
 */
#include "core/records/NumberSeries.h"
#include "core/records/WaybillStore.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace qsn;
using qsn::test::TestHome;

class TstWaybillStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberSeries_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("prefix and suffix") << "AB0099CD" << 3 << QStringList{"AB0099CD", "AB0100CD", "AB0101CD"};
        // "9" becomes "10" and then "11": the number grows wider when no leading zero is left to
        // use up.
        QTest::newRow("grows past its width") << "9" << 3 << QStringList{"9", "10", "11"};
        QTest::newRow("leading zeros kept") << "0008" << 3 << QStringList{"0008", "0009", "0010"};
        // Twenty nines are beyond the 64-bit unsigned range, yet the carry still gives an exact
        // "1" followed by twenty zeros.
        QTest::newRow("twenty digits count exactly")
            << "KD99999999999999999998" << 3
            << QStringList{"KD99999999999999999998", "KD99999999999999999999", "KD100000000000000000000"};
        // Only the last run, "0047", is counted up; the "12" earlier in the text stays as it is.
        QTest::newRow("last run of digits") << "SF12-0047" << 2 << QStringList{"SF12-0047", "SF12-0048"};
        // A first number with no digits gives an empty series.
        QTest::newRow("no digits") << "ABC" << 2 << QStringList{};
        QTest::newRow("one") << "YT001" << 1 << QStringList{"YT001"};
    }
    void numberSeries()
    {
        QFETCH(QString, first);
        QFETCH(int, count);
        QFETCH(QStringList, numbers);
        QCOMPARE(qsn::numberSeries(first, count), numbers);
    }

    void saveUpdateAndReloadEveryColumn()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        WaybillStore store;
        WaybillRecord r;
        int i = 0;
        // Every column gets its own value containing a quote, "_" and "%". 寄件日期 is then replaced
        // with a QDateTime and compared as a date-time.
        for (const QString& c : WaybillStore::columns())
            r.insert(c, QStringLiteral("值'%1_%").arg(i++));
        const QDateTime sent(QDate(2026, 12, 13), QTime(15, 30));
        r.insert("寄件日期", sent);
        // An id of -1 saves a new record, and the store returns its positive id.
        auto id = store.save(-1, r);
        QVERIFY2(id.ok(), qPrintable(id.error()));
        QVERIFY(id.value() > 0);
        auto back = store.load(id.value());
        QVERIFY(back.ok());
        for (const QString& c : WaybillStore::columns()) {
            if (c != QStringLiteral("寄件日期"))
                QCOMPARE(back.value().value(c).toString(), r.value(c).toString());
        }
        QCOMPARE(back.value().value("寄件日期").toDateTime(), sent);

        r.insert("收件国家", QStringLiteral("中国"));
        r.insert("包装费", "2");
        // Saving with an existing id updates that record, so the table still has one row.
        auto again = store.save(id.value(), r);
        QVERIFY(again.ok());
        QCOMPARE(again.value(), id.value());
        QCOMPARE(scalar(Database::connection(), "SELECT count(*) FROM dataKDDTable").value().toInt(), 1);
        QCOMPARE(store.load(id.value()).value().value("收件国家").toString(), QStringLiteral("中国"));

        QVERIFY(store.setNumber("dataKDDTable", id.value(), "KD'001").ok());
        QCOMPARE(store.load(id.value()).value().value("快递单号").toString(), QString("KD'001"));
        // A missing id fails for both load and setNumber instead of doing nothing quietly.
        QVERIFY(!store.load(id.value() + 100).ok());
        QVERIFY(!store.setNumber("dataKDDTable", id.value() + 100, "KD002").ok()); // no such row: not written
        Database::close(Database::mainConnection);
    }

    // A series is written whole or not at all, and a failure says so.
    void numberSeriesIsWrittenWholeOrNotAtAll()
    {
        TestHome home;
        QVERIFY(Database::openMain().ok());
        WaybillStore store;
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids << store.save(-1, WaybillRecord{{"收件单位", QStringLiteral("x")}}).value();
        QList<int> seen;
        // The callback gets the running count after each row: 1, 2, 3.
        const auto ok =
            store.setNumbers("dataKDDTable", ids, qsn::numberSeries("AB0099CD", 3), [&](int n) { seen << n; });
        QVERIFY2(ok.ok(), qPrintable(ok.error));
        QCOMPARE(ok.written, 3);
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
        QCOMPARE(store.load(ids[2]).value().value("快递单号").toString(), QString("AB0101CD"));

        // The third record is gone: nothing of the run stays, and the result names the failure.
        const auto failed =
            store.setNumbers("dataKDDTable", {ids[0], ids[1], ids[2] + 50}, qsn::numberSeries("SF7", 3));
        QVERIFY(!failed.ok());
        QCOMPARE(failed.written, 0);
        QVERIFY2(failed.error.contains("SF9"), qPrintable(failed.error));
        QCOMPARE(store.load(ids[0]).value().value("快递单号").toString(), QString("AB0099CD"));

        // A series growing past the column's 24 characters stops there too, instead of being cut on the way in.
        const QString full = QString(23, QLatin1Char('9')) + "8";
        const auto tooLong = store.setNumbers("dataKDDTable", ids, qsn::numberSeries(full, 3));
        QVERIFY(!tooLong.ok());
        QCOMPARE(tooLong.written, 0);
        QCOMPARE(store.load(ids[0]).value().value("快递单号").toString(), QString("AB0099CD"));
        Database::close(Database::mainConnection);
    }
};

QTEST_GUILESS_MAIN(TstWaybillStore)
#include "tst_waybillstore.moc"
