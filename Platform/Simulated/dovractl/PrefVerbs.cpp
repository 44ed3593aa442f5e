#include "Verbs.h"

#include "../SimulatedDefaults.h"

namespace Dovractl {

namespace {

const QString kUsage =
    QStringLiteral("pref set DOMAIN KEY VALUE [--type bool|int|real|string] | pref delete DOMAIN KEY");

// The value as the given type; without one, as parsePreferenceValue reads it.
QVariant typedValue(const QString& text, const std::optional<QString>& type)
{
    if (!type)
        return Simulated::parsePreferenceValue(text);
    if (*type == QLatin1String("string"))
        return text;
    if (*type == QLatin1String("bool")) {
        const QVariant value = Simulated::parsePreferenceValue(text);
        if (value.typeId() != QMetaType::Bool)
            throw Failure(QStringLiteral("'%1' is no Boolean (true or false)").arg(text));
        return value;
    }
    bool ok = false;
    if (*type == QLatin1String("int")) {
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            throw Failure(QStringLiteral("'%1' is no integer").arg(text));
        return number;
    }
    if (*type == QLatin1String("real")) {
        const double number = text.toDouble(&ok);
        if (!ok)
            throw Failure(QStringLiteral("'%1' is no number").arg(text));
        return number;
    }
    throw Failure(QStringLiteral("--type takes bool, int, real or string, got '%1'").arg(*type));
}

// Stored preference values, as an app writes them to its own domain (forced values are the
// profiles' business: pref force|unforce).
void pref(Context& context, const QStringList& args)
{
    const bool typed = args.size() == 6 && args.at(4) == QLatin1String("--type");
    const bool set = args.value(0) == QLatin1String("set") && (args.size() == 4 || typed);
    const bool remove = args.value(0) == QLatin1String("delete") && args.size() == 3;
    if (!set && !remove)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    checkedName(args.at(1), QStringLiteral("DOMAIN"));
    checkedName(args.at(2), QStringLiteral("KEY"));
    const QVariant value = set ? typedValue(args.at(3), typed ? std::optional(args.at(5)) : std::nullopt) : QVariant();
    if (!context.platform().defaults().setValue(args.at(1), args.at(2), value))
        throw Failure(QStringLiteral("cannot write the preferences of %1").arg(args.at(1)));
}

} // namespace

void addPrefVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("pref"), kUsage, pref, {QStringLiteral("set"), QStringLiteral("delete")}});
}

} // namespace Dovractl
