#include "Verbs.h"

#include "../SimulatedDirectoryService.h"

#include "Platform/Secret.h"

#include <QFile>

namespace Dovractl {

namespace {

// The password argument, or the first line of standard input for "-". Never printed.
QByteArray passwordArgument(const QString& argument)
{
    if (argument != QLatin1String("-"))
        return argument.toUtf8();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read the password from standard input"));
    QByteArray line = in.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

void user(Context& context, const QStringList& args)
{
    const QString usage =
        QStringLiteral("user add NAME PASSWORD|-|--no-password [--admin] | user passwd NAME PASSWORD|- | user list");
    const QString sub = args.value(0);
    auto& directory = context.platform().directory();
    QString error;
    const bool noPassword = sub == QLatin1String("add") && args.value(2) == QLatin1String("--no-password");
    if (noPassword && (args.size() == 3 || (args.size() == 4 && args.at(3) == QLatin1String("--admin")))) {
        if (!directory.addUserWithoutPassword(args.at(1), QString(), args.size() == 4, &error))
            throw Failure(error);
    } else if (sub == QLatin1String("add") && (args.size() == 3 || (args.size() == 4 && args.at(3) == QLatin1String("--admin")))) {
        QByteArray password = passwordArgument(args.at(2));
        const bool added = directory.addUser(args.at(1), QString(), password, args.size() == 4, &error);
        Platform::wipe(password);
        if (!added)
            throw Failure(error);
    } else if (sub == QLatin1String("passwd") && args.size() == 3) {
        QByteArray password = passwordArgument(args.at(2));
        const bool changed = directory.setPassword(args.at(1), password, &error);
        Platform::wipe(password);
        if (!changed)
            throw Failure(error);
    } else if (sub == QLatin1String("list") && args.size() == 1) {
        const auto users = directory.listUsers(&error);
        if (!users)
            throw Failure(error);
        for (const Platform::UserRecord& user : *users)
            print({user.name, QString::number(user.userID),
                   user.isAdministrator ? QStringLiteral("admin") : QStringLiteral("standard"), user.fullName,
                   user.uuid.isEmpty() ? QStringLiteral("-") : user.uuid});
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage);
    }
}

} // namespace

void addUserVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("user"),
                     QStringLiteral("user add NAME PASSWORD|-|--no-password [--admin] | user passwd NAME PASSWORD|- | user list"),
                     user});
}

} // namespace Dovractl
