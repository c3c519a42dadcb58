/*
 * Renders the bill's printed texts over the template picture once, at 200 dpi, and shows that
 * image at true physical size. The constructor renders the page through PreviewRenderer, names any
 * items that could not be printed in the info label, applies zoom 1.0 and sizes the window around
 * the image, capped at 1400 by 900. Zooming only rescales the stored image and never renders it
 * again. The print button accepts the dialog and then emits printRequested.
 */
#include "app/waybill/PrintPreviewDialog.h"

#include "ui_PrintPreviewDialog.h"

#include "core/print/PreviewRenderer.h"

#include <QScreen>

namespace qsn {

namespace {
constexpr int kRenderDpi = 200;
}

PrintPreviewDialog::PrintPreviewDialog(const BillPrintData& bill, const QImage& templatePicture, FieldSource fields,
                                       QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PrintPreviewDialog>()), m_dpi(kRenderDpi)
{
    ui->setupUi(this);
    setWindowTitle(tr("打印预览 - ") + bill.describe);
    connect(ui->btActualSize, &QPushButton::clicked, this, [this] { setZoom(1.0); });
    connect(ui->btZoomIn, &QPushButton::clicked, this, [this] { setZoom(m_zoom * 1.25); });
    connect(ui->btZoomOut, &QPushButton::clicked, this, [this] { setZoom(m_zoom / 1.25); });
    connect(ui->btPrint, &QPushButton::clicked, this, [this] {
        accept();
        Q_EMIT printRequested();
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);

    QStringList failed;
    m_page = PreviewRenderer::render(bill, templatePicture, fields, m_dpi, &failed);
    if (!failed.isEmpty())
        ui->lbInfo->setText(tr("无法打印的项目：") + failed.join(QStringLiteral("、")));
    setZoom(1.0);
    resize(qMin(1400, ui->imgPage->width() + 60), qMin(900, ui->imgPage->height() + 110));
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

void PrintPreviewDialog::setZoom(double factor)
{
    // The zoom is clamped to 0.25–4.0, so repeated zoom-ins from 1.0 give 1.25, 1.5625 and so on
    // until the clamp holds it at 4.0.
    m_zoom = qBound(0.25, factor, 4.0);
    // True scale: the screen's physical resolution decides how many pixels a millimetre takes.
    const QScreen* s = screen();
    const double screenDpi = s ? s->physicalDotsPerInch() : 96.0;
    // A screen reporting 96 dpi at zoom 1.0 gives a scale of 96 / 200 = 0.48, so a 2000-pixel page
    // is shown 960 pixels wide. A missing or implausible (≤ 10) resolution falls back to 96.
    const double scale = m_zoom * (screenDpi > 10 ? screenDpi : 96.0) / m_dpi;
    const QSize size = (QSizeF(m_page.size()) * scale).toSize();
    ui->imgPage->setPixmap(QPixmap::fromImage(m_page.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    ui->imgPage->resize(size);
    // The zoom percentage only replaces an empty label or an earlier percentage, so the list of
    // unprintable items stays visible.
    if (ui->lbInfo->text().isEmpty() || ui->lbInfo->text().endsWith(QLatin1Char('%')))
        ui->lbInfo->setText(tr("缩放 %1%").arg(qRound(m_zoom * 100)));
}

} // namespace qsn
