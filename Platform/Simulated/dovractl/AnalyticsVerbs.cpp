/*
 * Reads and writes the settings that govern sharing of analytics, which are spread over several
 * simulated services. The handler sends each subcommand to the service that owns the setting, and
 * a failed write is thrown with a prefix saying which settings were concerned. Showing them
 * gathers values from the preferences, the voice assistant, the audio donation and the cloud
 * accounts, and prints only after those reads have been checked.
 */
#include "Verbs.h"

#include "../SimulatedAccessibilityAudioDonation.h"
#include "../SimulatedCloudAccounts.h"
#include "../SimulatedDefaults.h"
#include "../SimulatedDiagnosticsSubmission.h"
#include "../SimulatedVoiceAssistantSettings.h"
#include "../StoredValue.h"

#include <limits>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "analytics auto-submit|app-developer|assistive-voice on|off | analytics voice-status N | analytics show");

// The cloud account's configuration value for sharing its analytics.
const QString kNimbraAnalyticsIdentifier = QStringLiteral("com.orvane.yendo.config.privacy.nimbra.data");

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The data-sharing settings, one a line: name, value (and "forced" when a profile forces it).
// Every file they come from is read first: a setting that cannot be read fails the verb.
void show(Simulated::SimulatedPlatform& platform)
{
    using Diagnostics = Simulated::SimulatedDiagnosticsSubmission;
    auto& defaults = platform.defaults();
    QString error;
    // Builds a row and returns it instead of printing it, so that a later read can still fail
    // before the first line is out. The value and its forced state are separate lookups, and both
    // must succeed.
    const auto diagnostics = [&](const QString& name, const QString& key) {
        const std::optional<QVariant> value = defaults.lookup(Diagnostics::kDomain, key, &error);
        const std::optional<bool> forced = defaults.forced(Diagnostics::kDomain, key, &error);
        if (!value || !forced)
            throw Failure(error);
        // An invalid QVariant converts to false, so a lookup that succeeds without a value shows
        // as "off".
        QList<Field> fields{name, onOff(value->toBool())};
        if (*forced)
            fields.append(QStringLiteral("forced"));
        return fields;
    };
    const QList<Field> autoSubmit = diagnostics(QStringLiteral("auto-submit"), Diagnostics::kAutoSubmitKey);
    const QList<Field> appDeveloper = diagnostics(QStringLiteral("app-developer"), Diagnostics::kAppDeveloperSubmitKey);

    const std::optional<QVariantMap> assistant = platform.voiceAssistantSettings().state();
    if (!assistant)
        throw Failure(QStringLiteral("cannot read the voice assistant's settings"));
    // isEnabled() is called further down without a place for an error, so an unreadable file has
    // to be caught here, before printing starts.
    requireReadable(platform.audioDonation().stateFile());

    // The primary cloud account's value: "none" without such an account, "unset" when it has none.
    using Accounts = Simulated::SimulatedCloudAccounts;
    const std::optional<QVariantMap> accounts = platform.cloudAccounts().state();
    if (!accounts)
        throw Failure(QStringLiteral("cannot read the accounts"));
    namespace Stored = Simulated::StoredValue;
    const QString file = platform.machine().path(QStringLiteral("accounts.plist"));
    const QString primaryKey = QString::fromLatin1(Platform::Account::primaryAccountProperty);
    // Keeps this value unless the loop reaches a primary account of the wanted type.
    QString cloud = QStringLiteral("none");
    // Without a usable list the loop runs over an empty one, and the row still prints as "none".
    for (const QVariant& value : Stored::list(accounts->value(Accounts::kAccountsKey), file, Accounts::kAccountsKey)
                                     .value_or(QVariantList())) {
        const std::optional<QVariantMap> entry = Stored::dictionary(value, file, QStringLiteral("an entry of Accounts"));
        // An entry that is no dictionary is passed over, so the entries after it are still
        // examined.
        if (!entry)
            continue;
        const QVariantMap properties =
            Stored::dictionary(entry->value(Accounts::kPropertiesKey), file, Accounts::kPropertiesKey).value_or(QVariantMap());
        // An account without the property counts as not primary.
        const bool primary = Stored::boolean(properties.value(primaryKey), false, file, primaryKey);
        const QString type = Stored::text(entry->value(Accounts::kTypeKey), QString(), file, Accounts::kTypeKey);
        // Both conditions must hold: a primary account of another type is skipped, and so is a
        // secondary account of this type.
        if (type != QLatin1String(Platform::kAccountTypeNimbra) || !primary)
            continue;
        // An account without a configuration gets an empty map here, so the lookup below falls
        // back to "unset" rather than leaving "none".
        const QVariantMap configuration =
            Stored::dictionary(entry->value(Accounts::kConfigurationKey), file, Accounts::kConfigurationKey)
                .value_or(QVariantMap());
        cloud = Stored::text(configuration.value(kNimbraAnalyticsIdentifier), QStringLiteral("unset"), file,
                             kNimbraAnalyticsIdentifier);
        // The first matching account decides, even when its value is "unset"; later entries are
        // not looked at.
        break;
    }
    // Converted ahead of the first print along with the other stored values, with 0 as the
    // fallback.
    const qint64 voiceStatus =
        Stored::integer(assistant->value(Simulated::SimulatedVoiceAssistantSettings::kStatusKey), 0,
                        platform.machine().path(QStringLiteral("assistant.plist")), Simulated::SimulatedVoiceAssistantSettings::kStatusKey);

    print(autoSubmit);
    print(appDeveloper);
    print({QStringLiteral("voice-status"),
           QString::number(voiceStatus)});
    print({QStringLiteral("assistive-voice"), onOff(platform.audioDonation().isEnabled())});
    print({QStringLiteral("cloud-analytics"), cloud});
}

void analytics(Context& context, const QStringList& args)
{
    auto& platform = context.platform();
    const QString sub = args.value(0);
    using Diagnostics = Simulated::SimulatedDiagnosticsSubmission;
    // The two words differ only in the preference key they write, so they share one branch. With a
    // wrong number of arguments the chain falls through to the usage message.
    if ((sub == QLatin1String("auto-submit") || sub == QLatin1String("app-developer")) && args.size() == 2) {
        const QString key = sub == QLatin1String("auto-submit") ? Diagnostics::kAutoSubmitKey : Diagnostics::kAppDeveloperSubmitKey;
        QString error;
        if (!platform.diagnosticsSubmission().store(key, parseOnOff(args.at(1)), &error))
            throw Failure(QStringLiteral("cannot write the diagnostics-submission preferences: ") + error);
    } else if (sub == QLatin1String("assistive-voice") && args.size() == 2) {
        QString error;
        if (!platform.audioDonation().setEnabled(parseOnOff(args.at(1)), &error))
            throw Failure(QStringLiteral("cannot write the accessibility settings: ") + error);
    } else if (sub == QLatin1String("voice-status") && args.size() == 2) {
        // The bounds are those of int, so the cast from qint64 cannot change the number. Negative
        // values are accepted: "-1" is stored as -1, while 2147483648 is refused.
        const int status = int(integer(args.at(1), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                       QStringLiteral("N")));
        QString error;
        if (!platform.voiceAssistantSettings().storeStatus(status, &error))
            throw Failure(QStringLiteral("cannot write the voice assistant's settings: ") + error);
    } else if (sub == QLatin1String("show") && args.size() == 1) {
        show(platform);
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addAnalyticsVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("analytics"), kUsage, analytics});
}

} // namespace Dovractl
