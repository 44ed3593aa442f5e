#include "Verbs.h"

#include "../SimulatedDefaults.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("pref set DOMAIN KEY VALUE | pref delete DOMAIN KEY");

// Stored preference values, as an app writes them to its own domain (forced values are the
// profiles' business: pref force|unforce).
void pref(Context& context, const QStringList& args)
{
    const bool set = args.value(0) == QLatin1String("set") && args.size() == 4;
    const bool remove = args.value(0) == QLatin1String("delete") && args.size() == 3;
    if (!set && !remove)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    checkedName(args.at(1), QStringLiteral("DOMAIN"));
    checkedName(args.at(2), QStringLiteral("KEY"));
    const QVariant value = set ? Simulated::parsePreferenceValue(args.at(3)) : QVariant();
    if (!context.platform().defaults().setValue(args.at(1), args.at(2), value))
        throw Failure(QStringLiteral("cannot write the preferences of %1").arg(args.at(1)));
}

} // namespace

void addPrefVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("pref"), kUsage, pref, {QStringLiteral("set"), QStringLiteral("delete")}});
}

} // namespace Dovractl
