// qsnkdd-xlsread: reads an .xls workbook with libfreexl and writes what it holds to stdout, for the program and
// qsnkdd-cli, which run it as a child process with a time and memory limit. A damaged file may crash this process;
// the program then reports the file as unreadable.
//
//   qsnkdd-xlsread names FILE          the worksheet names
//   qsnkdd-xlsread read FILE INDEX     the rows of one worksheet
//
// Answers are in QDataStream form; a failure is a message on stderr and exit code 2.

#include "core/sheets/SheetFormats.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>

#include <cstdio>

using namespace qsn::sheetformats;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 3;
    QDataStream stream(&out);
    const auto fail = [](const QString& message) {
        std::fputs(message.toUtf8().constData(), stderr);
        return 2;
    };
    if (args.size() == 3 && args.at(1) == QLatin1String("names")) {
        auto names = xlsSheetNamesInProcess(args.at(2));
        if (!names)
            return fail(names.error());
        stream << names.value();
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("read")) {
        bool ok = false;
        const int index = args.at(3).toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("工作表序号有误：") + args.at(3));
        auto cells = readXlsInProcess(args.at(2), index);
        if (!cells)
            return fail(cells.error());
        stream << cells->rows << qint32(cells->leftOutFirst) << qint32(cells->leftOutLast)
               << qint32(cells->leftOutRows);
        return 0;
    }
    return fail(QStringLiteral("用法：qsnkdd-xlsread names FILE | read FILE INDEX"));
}
