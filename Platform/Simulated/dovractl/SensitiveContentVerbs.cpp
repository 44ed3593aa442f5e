/*
 * Sets one of three Boolean preferences of the sensitive-content feature. The handler maps the
 * words to a key and a value, then makes a single write that all forms share. Words are checked
 * before the state file, so a typing mistake is reported first.
 */
#include "Verbs.h"

#include "../SimulatedSensitiveContentPreferences.h"

#include "Platform/SafeText.h"

namespace Dovractl {

namespace {

const QString kUsage =
    QStringLiteral("sensitive-content available|unavailable | sensitive-content row enabled|disabled | sensitive-content on|off");

[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

void sensitiveContent(Context& context, const QStringList& args)
{
    if (args.isEmpty())
        usage();
    using Preferences = Simulated::SimulatedSensitiveContentPreferences;
    // The branches below do no more than fill these two; usage() and Failure leave the function,
    // so no write happens with an empty key.
    QString key;
    bool value = false;
    const QString& word = args.at(0);
    if (word == QLatin1String("available") || word == QLatin1String("unavailable")) {
        expectArgs(args, 1, 1, kUsage);
        key = Preferences::kFeatureEnabledKey;
        // The first word is both the choice of key and the value: "available" stores true,
        // "unavailable" false.
        value = word == QLatin1String("available");
    } else if (word == QLatin1String("on") || word == QLatin1String("off")) {
        expectArgs(args, 1, 1, kUsage);
        key = Preferences::kEnabledKey;
        value = word == QLatin1String("on");
    } else if (word == QLatin1String("row")) {
        expectArgs(args, 2, 2, kUsage);
        // The row has its own pair of words. Without this test a misspelt "enabled" would be
        // stored as false.
        if (args.at(1) != QLatin1String("enabled") && args.at(1) != QLatin1String("disabled"))
            throw Failure(QStringLiteral("expected enabled or disabled, got %1").arg(Platform::SafeText::quoted(args.at(1))));
        key = Preferences::kRowEnabledKey;
        value = args.at(1) == QLatin1String("enabled");
    } else {
        usage();
    }
    Preferences& preferences = context.platform().sensitiveContent();
    // Checked before the write, so that a file that cannot be read stops the verb while nothing
    // has changed.
    requireReadable(preferences.stateFile());
    QString error;
    QString unannounced;
    if (!preferences.setValue(key, value, &error, &unannounced))
        throw Failure(error);
    // A change stored but not announced is said as every verb's is, once the verb has ended
    // (requireAnnounced).
}

} // namespace

void addSensitiveContentVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("sensitive-content"), kUsage, sensitiveContent});
}

} // namespace Dovractl
