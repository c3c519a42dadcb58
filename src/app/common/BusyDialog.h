#pragma once

#include "core/common/BusyIndicator.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>


namespace qsn {

// The busy box of the desktop program: a wait cursor at once, after a moment a box with a running bar and 取消.
// While it is up, clicks and keys meant for any other window are dropped (not kept for later).
class BusyDialog final : public QObject, public BusyIndicator
{
    Q_OBJECT
public:
    explicit BusyDialog(QObject* parent = nullptr);
    ~BusyDialog() override;

    void begin(const QString& text, std::function<void()> cancel) override;
    void end() override;

    // The box, once shown (tests press its button).
    QProgressDialog* dialog() const { return m_dialog; }
    static constexpr int showAfterMs = 400;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_depth = 0;
    QPointer<QProgressDialog> m_dialog;
    std::function<void()> m_cancel;
};

} // namespace qsn
