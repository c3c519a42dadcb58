/*
 * Runs the user subcommand: it checks the arguments, selects the data folder, then run opens the
 * main database under the connection name "cli-user", confirms the named user exists, reads one
 * password line from standard input, and either stores it or compares it. userCommand closes that
 * connection after run returns, whichever path run took. Usage, database and lookup failures exit
 * 2; a data-folder failure or a wrong password exits 1.
 */
#include "UserCommands.h"

#include "CliSupport.h"

#include "core/common/AppRoot.h"
#include "core/records/UserStore.h"
#include "core/storage/Database.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace qsn::cli {

namespace {

// The first line of standard input, without its line end.
QString readPassword()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray line = in.readLine();
    // The loop takes off a CR LF pair as well as a bare LF, so a line piped with Windows line ends
    // compares equal.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int run(const QString& sub, const QString& name, QTextStream& out, QTextStream& err)
{
    const QString conn = QStringLiteral("cli-user");
    auto db = Database::openMain(conn);
    if (!db) {
        err << "数据库打开失败: " << db.error() << "\n";
        return 2;
    }
    const UserStore users(conn);
    const auto known = users.hasUser(name);
    if (!known) {
        err << "数据库查询失败: " << known.error() << "\n";
        return 2;
    }
    if (!known.value()) {
        err << "没有这个用户: " << name << "\n";
        return 2;
    }
    // The password is read only after the user is found, so an unknown name exits without
    // consuming standard input.
    const QString password = readPassword();
    if (sub == QLatin1String("set-password")) {
        if (Status s = users.setPassword(password); !s.ok()) {
            err << "密码修改失败: " << s.error() << "\n";
            return 2;
        }
        out << (password.trimmed().isEmpty() ? "密码已经置空！" : "新密码修改成功！") << "\n";
        return 0;
    }
    const auto matches = users.checkPassword(password);
    if (!matches) {
        err << "数据库查询失败: " << matches.error() << "\n";
        return 2;
    }
    if (!matches.value()) {
        err << "密码不正确\n";
        return 1;
    }
    out << "密码正确\n";
    return 0;
}

} // namespace

int userCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString sub = args.value(0);
    const QString home = optionValue(args, QStringLiteral("--home"));
    const QString name = optionValue(args, QStringLiteral("--name")).trimmed();
    // The subcommand and the name are checked before any folder or database is touched.
    if ((sub != QLatin1String("set-password") && sub != QLatin1String("check")) || name.isEmpty()) {
        err << "用法: qsnkdd-cli user set-password|check --home DIR --name NAME  (密码从标准输入读入)\n";
        return 2;
    }
    if (!useDataFolder(home, err))
        return 1;
    const int rc = run(sub, name, out, err);
    // The name passed here must equal the one run opened with, or the connection stays open.
    Database::close(QStringLiteral("cli-user"));
    return rc;
}

} // namespace qsn::cli
