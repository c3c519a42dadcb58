/*
 * Provides a nestable busy state. The first begin sets the wait cursor, filters all application
 * input and creates a cancellable progress box that is shown only after showAfterMs. Inner
 * begin/end pairs only change m_depth, and the last end undoes everything. While busy, input
 * events for anything other than the box are dropped.
 */
#include "app/common/BusyDialog.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>

namespace qsn {

BusyDialog::BusyDialog(QObject* parent) : QObject(parent) {}

BusyDialog::~BusyDialog()
{
    // Ends any waits still open, so the cursor and the event filter are restored.
    while (m_depth > 0)
        end();
}

void BusyDialog::begin(const QString& text, std::function<void()> cancel)
{
    // The depth is raised before the check, so each begin needs its own end.
    if (m_depth++ > 0)
        return; // an inner wait shares the outer box
    m_cancel = std::move(cancel);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    // A 0..0 range makes the box a busy indicator with no percentage.
    m_dialog = new QProgressDialog(text, tr("取消"), 0, 0, QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("busyDialog"));
    m_dialog->setWindowTitle(tr("请稍候"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // INT_MAX keeps progress updates from ever showing the box; only the timer shows it.
    m_dialog->setMinimumDuration(INT_MAX); // shown by the timer below, not by progress
    m_dialog->reset();
    m_dialog->hide();
    connect(m_dialog, &QProgressDialog::canceled, this, [this] {
        // The callback is taken and cleared, so a repeated cancel does not run it twice.
        if (auto cancelNow = std::exchange(m_cancel, nullptr))
            cancelNow();
    });
    // The QPointer lets the timer skip showing a box that end has already released.
    QPointer<QProgressDialog> box = m_dialog;
    QTimer::singleShot(showAfterMs, m_dialog, [box] {
        if (box)
            box->show();
    });
}

void BusyDialog::end()
{
    // An end without a matching begin is ignored at depth zero.
    if (m_depth == 0 || --m_depth > 0)
        return;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_cancel = nullptr;
    if (m_dialog) {
        m_dialog->hide();
        // The box is deleted through the event loop rather than at once.
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}

bool BusyDialog::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    // Close is filtered too, so other windows cannot be closed while busy.
    case QEvent::Close: {
        // Input for the box itself goes through; everything else is dropped.
        auto* w = qobject_cast<QWidget*>(watched);
        const bool forBox = m_dialog && w && (w == m_dialog || m_dialog->isAncestorOf(w));
        if (!forBox)
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qsn
