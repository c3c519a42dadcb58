#include "app/waybill/PrintPreviewDialog.h"

#include "core/print/PreviewRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qsn {

namespace {
constexpr int kRenderDpi = 200;
}

PrintPreviewDialog::PrintPreviewDialog(const BillPrintData& bill, const QImage& templatePicture, FieldSource fields,
                                   QWidget* parent)
    : QDialog(parent), m_dpi(kRenderDpi)
{
    setObjectName(QStringLiteral("TfrmPrintPreview"));
    setWindowTitle(tr("打印预览 - ") + bill.describe);
    QStringList failed;
    m_page = PreviewRenderer::render(bill, templatePicture, fields, m_dpi, &failed);

    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("btActualSize"), tr("实际大小")), &QPushButton::clicked, this, [this] { setZoom(1.0); });
    connect(button(QStringLiteral("btZoomIn"), tr("放大")), &QPushButton::clicked, this, [this] { setZoom(m_zoom * 1.25); });
    connect(button(QStringLiteral("btZoomOut"), tr("缩小")), &QPushButton::clicked, this, [this] { setZoom(m_zoom / 1.25); });
    buttons->addStretch();
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lbInfo"));
    buttons->addWidget(m_info);
    connect(button(QStringLiteral("btPrint"), tr("打印")), &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT printRequested();
    });
    connect(button(QStringLiteral("btClose"), tr("关闭")), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);

    auto* scroll = new QScrollArea(this);
    m_view = new QLabel(scroll);
    m_view->setObjectName(QStringLiteral("imgPage"));
    scroll->setWidget(m_view);
    scroll->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll, 1);
    if (!failed.isEmpty())
        m_info->setText(tr("无法打印的项目：") + failed.join(QStringLiteral("、")));
    setZoom(1.0);
    resize(qMin(1400, m_view->width() + 60), qMin(900, m_view->height() + 110));
}

void PrintPreviewDialog::setZoom(double factor)
{
    m_zoom = qBound(0.25, factor, 4.0);
    // True scale: the screen's physical resolution decides how many pixels a millimetre takes.
    const QScreen* s = screen();
    const double screenDpi = s ? s->physicalDotsPerInch() : 96.0;
    const double scale = m_zoom * (screenDpi > 10 ? screenDpi : 96.0) / m_dpi;
    const QSize size = (QSizeF(m_page.size()) * scale).toSize();
    m_view->setPixmap(QPixmap::fromImage(m_page.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_view->resize(size);
    if (m_info->text().isEmpty() || m_info->text().endsWith(QLatin1Char('%')))
        m_info->setText(tr("缩放 %1%").arg(qRound(m_zoom * 100)));
}

} // namespace qsn
