/*
 * Reads, writes and deletes stored preference values in a domain and scope. The pref handler
 * checks the verb and the count of positional arguments, then parseOptions collects the option
 * pairs and scopeOf turns user and host into a scope. For set, typedValue makes the text a value
 * of the right kind; delete takes the same write path with an invalid value. All names, options
 * and values are checked before anything is written, so a bad argument leaves the preferences as
 * they were.
 */
#include "Verbs.h"

#include "../SimulatedDefaults.h"
#include "../SimulatedDirectoryService.h"
#include "../StoredValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "pref set DOMAIN KEY VALUE [--type bool|int|real|string] [--user current|any|NAME] [--host current|any] | "
    "pref get DOMAIN KEY [--user …] [--host …] | pref delete DOMAIN KEY [--user …] [--host …]  (DOMAIN \"-\": any "
    "application)");

// The value as the given type; without one, as the key's kind where the platform knows it, else as
// parsePreferenceValue reads it.
QVariant typedValue(const QString& domain, const QString& key, const QString& text, const std::optional<QString>& type)
{
    if (!type)
        return preferenceValue(domain, key, text);
    using Kind = Simulated::StoredValue::Kind;
    // Where the platform knows the key's kind, --type can confirm it but not change it: a key
    // known as Boolean refuses "--type string".
    if (const std::optional<Kind> kind = Simulated::StoredValue::preferenceKind(domain, key)) {
        const std::optional<Kind> named = *type == QLatin1String("bool")     ? std::optional(Kind::Boolean)
                                          : *type == QLatin1String("int")    ? std::optional(Kind::Integer)
                                          : *type == QLatin1String("real")   ? std::optional(Kind::Real)
                                          : *type == QLatin1String("string") ? std::optional(Kind::Text)
                                                                             : std::nullopt;
        // A misspelt type such as "integer" leaves named empty, skips both tests and ends at the
        // last throw, which lists the accepted words.
        if (named && named != kind)
            throw Failure(QStringLiteral("%1 of %2 holds %3").arg(key, domain, Simulated::StoredValue::kindName(*kind)));
        // The type agrees with the known kind, so the value is read just as it would be without
        // --type.
        if (named)
            return preferenceValue(domain, key, text);
    }
    if (*type == QLatin1String("string"))
        return Dovractl::text(text, QStringLiteral("VALUE"), true);
    if (*type == QLatin1String("bool")) {
        // The parser chooses the kind from the text, so the result must be checked: text it reads
        // as something other than a Boolean is refused, not converted.
        const QVariant value = Simulated::parsePreferenceValue(text);
        if (value.typeId() != QMetaType::Bool)
            throw Failure(QStringLiteral("'%1' is no Boolean (true or false)").arg(text));
        return value;
    }
    // The bounds are the whole signed 64-bit range, so the value fits the qlonglong it is stored
    // as.
    if (*type == QLatin1String("int"))
        return qlonglong(integer(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                 QStringLiteral("VALUE")));
    // The lower bound is minus max(), because min() of a double is its smallest positive normal
    // value, not its most negative one.
    if (*type == QLatin1String("real"))
        return real(text, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), QStringLiteral("VALUE"));
    throw Failure(QStringLiteral("--type takes bool, int, real or string, got '%1'").arg(*type));
}

// The options after the positional arguments: --type, --user, --host, each at most once.
struct Options {
    std::optional<QString> type;
    std::optional<QString> user;
    std::optional<QString> host;
};

// Reads name and value pairs starting at index from. For "set D K 5 --type int --user any" from is
// 4: --type takes the word at 5, then --user at 6 takes the word at 7.
Options parseOptions(const QStringList& args, qsizetype from, bool takesType)
{
    Options options;
    for (qsizetype i = from; i < args.size(); i += 2) {
        const QString& name = args.at(i);
        // Points at the slot to fill. Without takesType, as for get and delete, --type finds no
        // slot and counts as an unknown option.
        std::optional<QString>* option = name == QLatin1String("--user")   ? &options.user
                                         : name == QLatin1String("--host") ? &options.host
                                         : name == QLatin1String("--type") && takesType ? &options.type
                                                                                          : nullptr;
        // The null test must come first, as the later ones and the assignment use the pointer. A
        // filled slot means the option was repeated; the last test catches a name with no value
        // after it.
        if (!option || option->has_value() || i + 1 >= args.size())
            throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
        *option = args.at(i + 1);
    }
    return options;
}

// The scope the options name; none when they name neither (the ordinary lookup, the machine's own
// scope for writes). A user's name must be a user of the machine.
std::optional<Platform::Defaults::Scope> scopeOf(Context& context, const Options& options)
{
    using Platform::Defaults;
    // No scope is different from a default one: get then uses the ordinary lookup instead of
    // reading a single scope.
    if (!options.user && !options.host)
        return std::nullopt;
    Defaults::Scope scope;
    // Once one option is given, the other gets a default: "--host any" alone means any user on any
    // host, and "--user current" alone means the current user on the current host.
    const QString user = options.user.value_or(QStringLiteral("any"));
    if (user == QLatin1String("current")) {
        scope.user = Defaults::kCurrentUser;
    } else if (user == QLatin1String("any")) {
        scope.user = Defaults::kAnyUser;
    } else {
        // "current" and "any" are taken before this, so accounts with those names cannot be chosen
        // here.
        requireUser(context, user);
        scope.user = user;
    }
    const QString host = options.host.value_or(QStringLiteral("current"));
    if (host == QLatin1String("current"))
        scope.host = Defaults::kCurrentHost;
    else if (host == QLatin1String("any"))
        scope.host = Defaults::kAnyHost;
    else
        throw Failure(QStringLiteral("--host takes current or any, got '%1'").arg(host));
    return scope;
}

// A value as one line: texts and numbers as they stand, Booleans as true or false, lists and
// dictionaries as JSON.
QString printable(const QVariant& value)
{
    // Compact JSON has no line breaks of its own, which keeps a list or dictionary on one line.
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

// Stored preference values, as an app or the administration tools write them to a domain and
// scope (forced values are the profiles' business: pref force|unforce).
void pref(Context& context, const QStringList& args)
{
    const QString sub = args.value(0);
    // The count includes the verb: set, domain, key and value make 4, while get and delete stop at
    // the key with 3. Options start at this same index.
    const qsizetype positional = sub == QLatin1String("set") ? 4 : 3;
    if ((sub != QLatin1String("set") && sub != QLatin1String("get") && sub != QLatin1String("delete"))
        || args.size() < positional)
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    // --type is accepted for set alone, the one verb that has a text to convert.
    const Options options = parseOptions(args, positional, sub == QLatin1String("set"));
    const QString domain = args.at(1) == QLatin1String("-") ? Platform::Defaults::kAnyApplication
                                                            : checkedName(args.at(1), QStringLiteral("DOMAIN"));
    const QString key = checkedName(args.at(2), QStringLiteral("KEY"));
    const std::optional<Platform::Defaults::Scope> scope = scopeOf(context, options);
    auto& defaults = context.platform().defaults();
    if (sub == QLatin1String("get")) {
        QString error;
        // The two calls fail alike: an empty optional is a read error, while an invalid QVariant
        // inside it means that nothing is stored. They are told apart below so that a missing key
        // is not reported as a broken file.
        const std::optional<QVariant> value =
            scope ? defaults.scopedValue(domain, key, *scope, &error) : defaults.lookup(domain, key, &error);
        if (!value)
            throw Failure(error);
        if (!value->isValid())
            throw Failure(QStringLiteral("no value for %1 in %2").arg(key, domain));
        print({printable(*value)});
        return;
    }
    // For delete the invalid QVariant stands for no value, the same sign get takes as "no value".
    const QVariant value = sub == QLatin1String("set") ? typedValue(domain, key, args.at(3), options.type) : QVariant();
    QString error;
    // Without --user and --host the write goes to the default-constructed Scope, as a write needs
    // one definite place.
    if (!defaults.setScopedValue(domain, key, value, scope.value_or(Platform::Defaults::Scope{}), &error))
        throw Failure(QStringLiteral("cannot write the preferences of %1: %2").arg(domain, error));
}

} // namespace

void addPrefVerbs(VerbTable& table)
{
    // The last field names the first arguments this handler takes, matching the three verbs tested
    // in pref.
    table.push_back({QStringLiteral("pref"), kUsage, pref,
                     {QStringLiteral("set"), QStringLiteral("get"), QStringLiteral("delete")}});
}

} // namespace Dovractl
