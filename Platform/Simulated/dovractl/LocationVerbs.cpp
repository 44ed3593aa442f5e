#include "Verbs.h"

#include "../SimulatedLocationService.h"
#include "../SimulatedNotificationCenter.h"

namespace Dovractl {

namespace {

// The location menu re-reads the clients on this notification, and so does the pane.
const QString kLocationPrefsChanged = QStringLiteral("com.orvane.locationmenu.prefschanged");

void location(Context& context, const QStringList& args)
{
    const QString usage = QStringLiteral(
        "location enable|disable | location client add ID BUNDLE_PATH CLASS [--authorized] | location client remove ID");
    const auto fail = [&] { throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + usage); };
    auto& platform = context.platform();
    auto& service = platform.location();
    const QString sub = args.value(0);
    bool ok = false;
    if ((sub == QLatin1String("enable") || sub == QLatin1String("disable")) && args.size() == 1) {
        ok = service.setEnabled(sub == QLatin1String("enable"));
    } else if (sub == QLatin1String("client") && args.value(1) == QLatin1String("add")
               && (args.size() == 5 || (args.size() == 6 && args.at(5) == QLatin1String("--authorized")))) {
        bool isNumber = false;
        const int entityClass = args.at(4).toInt(&isNumber);
        if (!isNumber || entityClass < 0)
            throw Failure(QStringLiteral("CLASS must be a non-negative number, got '%1'").arg(args.at(4)));
        if (args.at(2).isEmpty() || args.at(3).isEmpty())
            throw Failure(QStringLiteral("ID and BUNDLE_PATH cannot be empty"));
        ok = service.addClient(args.at(2), args.at(3), entityClass, args.size() == 6);
    } else if (sub == QLatin1String("client") && args.value(1) == QLatin1String("remove") && args.size() == 3) {
        const auto clients = service.clients();
        if (!clients || !clients->contains(args.at(2)))
            throw Failure(QStringLiteral("no location client %1").arg(args.at(2)));
        ok = service.removeClient(args.at(2));
    } else {
        fail();
    }
    if (!ok)
        throw Failure(QStringLiteral("cannot write the location state"));
    platform.systemCenter().post(kLocationPrefsChanged);
}

} // namespace

void addLocationVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("location"),
                     QStringLiteral("location enable|disable | location client add ID BUNDLE_PATH CLASS [--authorized] | "
                                    "location client remove ID"),
                     location});
}

} // namespace Dovractl
