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
    const auto diagnostics = [&](const QString& name, const QString& key) {
        const std::optional<QVariant> value = defaults.lookup(Diagnostics::kDomain, key, &error);
        const std::optional<bool> forced = defaults.forced(Diagnostics::kDomain, key, &error);
        if (!value || !forced)
            throw Failure(error);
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
    requireReadable(platform.audioDonation().stateFile());

    // The primary cloud account's value: "none" without such an account, "unset" when it has none.
    using Accounts = Simulated::SimulatedCloudAccounts;
    const std::optional<QVariantMap> accounts = platform.cloudAccounts().state();
    if (!accounts)
        throw Failure(QStringLiteral("cannot read the accounts"));
    QString cloud = QStringLiteral("none");
    for (const QVariant& value : accounts->value(Accounts::kAccountsKey).toList()) {
        const QVariantMap entry = value.toMap();
        const QString primaryKey = QString::fromLatin1(Platform::Account::primaryAccountProperty);
        const bool primary = Simulated::StoredValue::boolean(entry.value(Accounts::kPropertiesKey).toMap().value(primaryKey), false,
                                                             platform.machine().path(QStringLiteral("accounts.plist")), primaryKey);
        if (entry.value(Accounts::kTypeKey) != QLatin1String(Platform::kAccountTypeNimbra) || !primary)
            continue;
        const QVariant setting = entry.value(Accounts::kConfigurationKey).toMap().value(kNimbraAnalyticsIdentifier);
        cloud = setting.isValid() ? setting.toString() : QStringLiteral("unset");
        break;
    }

    print(autoSubmit);
    print(appDeveloper);
    print({QStringLiteral("voice-status"),
           QString::number(assistant->value(Simulated::SimulatedVoiceAssistantSettings::kStatusKey).toLongLong())});
    print({QStringLiteral("assistive-voice"), onOff(platform.audioDonation().isEnabled())});
    print({QStringLiteral("cloud-analytics"), cloud});
}

void analytics(Context& context, const QStringList& args)
{
    auto& platform = context.platform();
    const QString sub = args.value(0);
    using Diagnostics = Simulated::SimulatedDiagnosticsSubmission;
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
