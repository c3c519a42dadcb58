// Builds the program's shipped database from the schema and the seed tables, and draws the template pictures.
//   qsn_makedb --schema data/schema.sql --seed data/seed --out stage/data/epdata.ini --images stage/Image

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <cstdio>

namespace {

// Reports every error to stderr and ends the build with exit status 1; no caller gets control
// back.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "qsn_makedb: %s\n", qPrintable(message));
    std::exit(1);
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(QStringLiteral("%1\n%2").arg(q.lastError().text(), sql));
}

// Lines whose trimmed text starts with -- are dropped whole, then the rest is split at every ';'.
// A schema statement therefore cannot contain a semicolon of its own, such as inside a string
// literal.
void createSchema(QSqlDatabase& db, const QString& schemaPath)
{
    QString text;
    const auto lines = readText(schemaPath).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            text += line + QLatin1Char('\n');
    }
    const auto statements = text.split(QLatin1Char(';'));
    for (const QString& s : statements) {
        if (!s.trimmed().isEmpty())
            exec(db, s);
    }
}

QStringList integerColumns(QSqlDatabase& db, const QString& table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next()) {
        if (q.value(2).toString().contains(QStringLiteral("INT"), Qt::CaseInsensitive))
            out << q.value(1).toString();
    }
    return out;
}

void loadTable(QSqlDatabase& db, const QString& tsvPath)
{
    // The file name decides the table: seed/CKTypeTable.tsv loads into CKTypeTable.
    const QString table = QFileInfo(tsvPath).completeBaseName();
    QStringList lines = readText(tsvPath).split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return;
    const QStringList header = lines.takeFirst().split(QLatin1Char('\t'));
    const QStringList ints = integerColumns(db, table);
    // An empty integer list can mean either a table without integer columns or a table that does
    // not exist. The probe query tells the two apart, so a misspelt file name fails here.
    if (ints.isEmpty() && header.size() > 0) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT * FROM \"%1\" LIMIT 0").arg(table)))
            fail(QStringLiteral("unknown table %1").arg(table));
    }
    QStringList quoted, marks;
    for (const QString& c : header) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    // The first line of the file is the column list. One prepared INSERT with a positional mark
    // per column is reused for every row.
    if (!q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, quoted.join(','), marks.join(','))))
        fail(q.lastError().text());
    for (const QString& line : std::as_const(lines)) {
        // Blank lines are skipped, including the one left by a trailing newline.
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        // A row with too many or too few cells stops the build and shows the line.
        if (cells.size() != header.size())
            fail(QStringLiteral("%1: %2 cells where %3 expected: %4").arg(table).arg(cells.size()).arg(header.size()).arg(line));
        for (int i = 0; i < cells.size(); ++i) {
            if (ints.contains(header[i], Qt::CaseInsensitive))
                q.addBindValue(cells[i].isEmpty() ? QVariant() : QVariant(cells[i].toInt()));
            else // a TAB inside a value is written \t, since TAB separates the cells
                q.addBindValue(QString(cells[i]).replace(QStringLiteral("\\t"), QStringLiteral("\t")));
        }
        if (!q.exec())
            fail(QStringLiteral("%1: %2").arg(table, q.lastError().text()));
    }
}

// A generic pre-printed waybill: frame, section titles and a printed label in front of every entry box.
void drawTemplate(QSqlDatabase& db, int typeId, const QString& describe, int w, int h, const QString& out)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The 2-pixel frame is inset 4 pixels, so its right and bottom edges end at w-5 and h-5, where
    // the divider lines end too.
    img.fill(QColor(255, 252, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(200, 40, 40);
    p.setPen(QPen(ink, 2));
    p.drawRect(4, 4, w - 9, h - 9);
    p.setPen(QPen(ink, 1));
    // Worked example for a 480-pixel-high picture: the horizontal rules sit at y 40 and 230, and
    // the vertical divider runs from y 40 to 225.
    p.drawLine(w / 2, 40, w / 2, h * 47 / 100);
    p.drawLine(4, h * 48 / 100, w - 5, h * 48 / 100);
    p.drawLine(4, 40, w - 5, 40);
    QFont title(QStringLiteral("WenQuanYi Zen Hei"));
    title.setPixelSize(18);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(12, 8, w / 2, 30), Qt::AlignLeft | Qt::AlignVCenter, describe);
    QFont small(QStringLiteral("AR PL UMing CN"));
    small.setPixelSize(11);
    p.setFont(small);

    QSqlQuery q(db);
    // Entry boxes come from the type's CKControl rows, and their Src coordinates are used directly
    // as pixel positions in the picture.
    q.prepare(QStringLiteral("SELECT CtlCName, SrcX, SrcY, SrcW, SrcH, CtlType FROM CKControl WHERE CheckTypeID = ?"));
    q.addBindValue(typeId);
    q.exec();
    while (q.next()) {
        const QString label = q.value(0).toString();
        const QRect box(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt());
        p.setPen(QPen(QColor(230, 150, 150), 1, Qt::DotLine));
        p.drawRect(box.adjusted(-1, -1, 1, 1));
        p.setPen(ink);
        if (label.size() == 1) {
            // Year, month and day read "2026 年 12 月 13 日": the unit follows its box.
            p.drawText(QRect(box.right() + 4, box.top(), 20, 18), Qt::AlignLeft | Qt::AlignVCenter, label);
        } else {
            // A longer label is right-aligned in a 78-pixel cell that ends just before the box.
            // For a box at x 200, the cell spans x 118 to 195.
            const QRect labelRect(box.left() - 82, box.top(), 78, 18);
            p.drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter, label + QStringLiteral("："));
        }
    }
    p.end();
    if (!img.save(out, "JPG", 92))
        fail(QStringLiteral("cannot write %1").arg(out));
}

void drawPlain(const QString& out, int w, int h, const QString& text, const QColor& bg)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(bg);
    QPainter p(&img);
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(h / 14);
    p.setFont(f);
    p.setPen(QColor(120, 120, 120));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    p.end();
    if (!img.save(out, "JPG", 92))
        fail(QStringLiteral("cannot write %1").arg(out));
}

} // namespace

int main(int argc, char* argv[])
{
    // A QGuiApplication is needed because QFont and text drawing on QPainter require one.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("schema"), QStringLiteral("schema file"), QStringLiteral("path")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("seed folder"), QStringLiteral("path")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("database file to write"), QStringLiteral("path")});
    parser.addOption({QStringLiteral("images"), QStringLiteral("picture folder"), QStringLiteral("path")});
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    const QString images = parser.value(QStringLiteral("images"));
    // --schema and --seed are not checked here; a missing schema file fails later in readText.
    if (out.isEmpty() || images.isEmpty())
        fail(QStringLiteral("--out and --images are required"));

    // The database is built under a .building name, so a failed run never leaves a half-made file
    // at the output path. An earlier leftover is removed first.
    const QString temp = out + QStringLiteral(".building");
    QFile::remove(temp);
    QDir().mkpath(QFileInfo(out).absolutePath());
    QDir().mkpath(images);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("makedb"));
        db.setDatabaseName(temp);
        if (!db.open())
            fail(db.lastError().text());
        // The DELETE journal mode leaves no extra journal files beside the database once it is
        // closed.
        exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Schema and seed rows go in as one transaction, which also makes the many inserts fast.
        db.transaction();
        createSchema(db, parser.value(QStringLiteral("schema")));
        QDir seed(parser.value(QStringLiteral("seed")));
        // Seed files load in name order, so a table that others depend on must sort before them.
        const auto files = seed.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
        for (const QString& f : files)
            loadTable(db, seed.filePath(f));
        if (!db.commit())
            fail(db.lastError().text());

        QSqlQuery types(db);
        // Pictures are drawn only after the commit, one per type, with ImgFile giving each file's
        // name inside the picture folder.
        types.exec(QStringLiteral("SELECT CheckTypeID, TypeDescribe, ImgFile, TWidth, THeight FROM CKTypeTable"));
        while (types.next()) {
            drawTemplate(db, types.value(0).toInt(), types.value(1).toString(), types.value(3).toInt(),
                         types.value(4).toInt(), images + QLatin1Char('/') + types.value(2).toString());
        }
        // VACUUM rebuilds the file compactly before it is shipped.
        exec(db, QStringLiteral("VACUUM"));
        db.close();
    }
    // The QSqlDatabase object went out of scope with the block above, so the connection can be
    // removed without Qt warning that it is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("makedb"));
    drawPlain(images + QStringLiteral("/dhd_default.jpg"), 869, 480, QStringLiteral("未设置模板背景图片"),
              QColor(245, 245, 245));
    drawPlain(images + QStringLiteral("/SYS_background.jpg"), 1280, 800, QStringLiteral("青隼快递打印"),
              QColor(232, 240, 248));
    // QFile::rename does not overwrite, so the old output is removed first.
    QFile::remove(out);
    if (!QFile::rename(temp, out))
        fail(QStringLiteral("cannot move %1 to %2").arg(temp, out));
    return 0;
}
