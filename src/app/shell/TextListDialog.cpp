/*
 * Shows lines of text in a list that starts at 11 points. Its buttons maximize or restore the
 * window, change the font between 9 and 20 points, and jump to the first or last row. Clicking a
 * line that holds an address passes it to the handler given by setUrlHandler.
 */
#include "app/shell/TextListDialog.h"

#include "ui_TextListDialog.h"

namespace qsn {

TextListDialog::TextListDialog(QWidget* parent) : QDialog(parent), ui(new Ui::TextListDialog)
{
    ui->setupUi(this);
    QFont f = ui->ListBox1->font();
    f.setPointSize(11);
    ui->ListBox1->setFont(f);
    // The caption always names what the next click will do: "全屏查看" while normal, "恢复窗口" while
    // maximized.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] {
        if (isMaximized()) {
            showNormal();
            ui->BitBtn1->setText(tr("全屏查看"));
        } else {
            showMaximized();
            ui->BitBtn1->setText(tr("恢复窗口"));
        }
    });
    connect(ui->btMoreBig, &QPushButton::clicked, this, [this] { changeFontSize(1); });
    connect(ui->btMoreThin, &QPushButton::clicked, this, [this] { changeFontSize(-1); });
    // These buttons jump to the very first and last row rather than by a page; the count check
    // leaves an empty list untouched.
    connect(ui->btPageUp, &QPushButton::clicked, this, [this] {
        if (ui->ListBox1->count() > 0)
            ui->ListBox1->setCurrentRow(0);
    });
    connect(ui->btPageDown, &QPushButton::clicked, this, [this] {
        if (ui->ListBox1->count() > 0)
            ui->ListBox1->setCurrentRow(ui->ListBox1->count() - 1);
    });
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QString text = item->text();
        const qsizetype at = text.indexOf(QStringLiteral("http://"));
        if (at >= 0 && m_openUrl)
            m_openUrl(text.mid(at).trimmed());
    });
}

TextListDialog::~TextListDialog()
{
    delete ui;
}

QListWidget* TextListDialog::list() const
{
    return ui->ListBox1;
}

void TextListDialog::setLines(const QStringList& lines)
{
    ui->ListBox1->clear();
    ui->ListBox1->addItems(lines);
}

int TextListDialog::listFontSize() const
{
    return ui->ListBox1->font().pointSize();
}

void TextListDialog::changeFontSize(int delta)
{
    QFont f = ui->ListBox1->font();
    // Example: from 11 points, three clicks on btMoreThin give 10, 9, 9, because qBound holds the
    // size between 9 and 20.
    f.setPointSize(qBound(9, f.pointSize() + delta, 20));
    ui->ListBox1->setFont(f);
}

} // namespace qsn
