/*
 * Runs one test with a BusyDialog installed as the BusyIndicator and a Downloader posting to a
 * local server route that never answers. Two timers fire while Post is waiting: the first clicks a
 * button and presses Space on it, the second checks that the busy box is showing and clicks its
 * cancel button. Post then returns an empty string with a cancel error, no click has reached the
 * button, and the busy dialog is gone.
 */
#include "app/common/BusyDialog.h"
#include "core/online/Downloader.h"
#include "support/LocalHttpServer.h"

#include <QPushButton>
#include <QProgressDialog>
#include <QtTest>

using namespace qsn;
using qsn::test::LocalHttpServer;

// A network wait in the desktop program: the window keeps painting, a busy box offers 取消, and a click made meanwhile
// is dropped rather than carried out after the answer.
class TstBusyDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clicksMeanwhileAreDroppedAndCancelEndsTheWait()
    {
        BusyDialog busy;
        BusyIndicator::install(&busy);
        LocalHttpServer server;
        QVERIFY(server.start());
        LocalHttpServer::Response hang;
        hang.mode = LocalHttpServer::Mode::Hang;
        // A Hang route never responds, so only the cancel can end the wait.
        server.route("/slow", hang);

        QWidget window;
        auto* button = new QPushButton("go", &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool boxWasShown = false;
        QTimer::singleShot(50, [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
        });
        // Adds 300 to showAfterMs to leave the box time to appear before it is checked and
        // cancelled.
        QTimer::singleShot(BusyDialog::showAfterMs + 300, [&] {
            QProgressDialog* box = busy.dialog();
            boxWasShown = box && box->isVisible();
            if (auto* cancel = box ? box->findChild<QPushButton*>() : nullptr)
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        Downloader d;
        // Large timeouts, so the test expects the cancel, not a timeout, to end the wait.
        d.setTimeouts(20000, 60000);
        d.SetURL(server.url("/slow"));
        d.AddParam("a", "1");
        QCOMPARE(d.Post(), QString());
        QVERIFY2(d.lastError().contains(QStringLiteral("取消")), qPrintable(d.lastError()));
        QVERIFY(boxWasShown);
        // Delivers any queued event before the clicks are counted, so a click postponed until
        // after the wait would show up here.
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QVERIFY(!busy.dialog());
        // Afterwards the window takes clicks again.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // Uninstalls the indicator before busy is destroyed at the end of the scope.
        BusyIndicator::install(nullptr);
    }
};

QTEST_MAIN(TstBusyDialog)
#include "tst_busydialog.moc"
