#include "KonsaService.h"

#include "Logging.h"

#include <QDebug>

namespace {

std::optional<QString> stringValue(const QVariantMap& entry, const QString& key)
{
    const QVariant value = entry.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A number read as a Boolean (zero is false); any other type counts as absent.
bool boolValue(const QVariantMap& entry, const QString& key, bool fallback)
{
    const QVariant value = entry.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return fallback;
    }
}

QString describe(const QVariantMap& entry)
{
    QString text;
    QDebug(&text).nospace().noquote() << entry;
    return text;
}

} // namespace

KonsaService::KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon,
                           bool promptToQuitRunningApps, bool hiddenWhenEmpty, std::optional<QStringList> elementKey,
                           bool requiresAdmin, bool supportsAddDeleteAction, bool usesSectionLayout, QObject* parent)
    : PrivacyService(nameLocKey, icon, hiddenWhenEmpty, std::move(elementKey), std::nullopt, parent)
    , m_konsaID(konsaID)
    , m_promptToQuitRunningApps(promptToQuitRunningApps)
    , m_requiresAdmin(requiresAdmin)
    , m_supportsAddDeleteAction(supportsAddDeleteAction)
    , m_usesSectionLayout(usesSectionLayout)
{
}

KonsaService* KonsaService::fromEntry(const QVariantMap& entry)
{
    const auto konsaID = stringValue(entry, QStringLiteral("konsa"));
    if (!konsaID) {
        qCCritical(lcSharedLog).noquote() << "missing 'konsa' key " + describe(entry);
        return nullptr;
    }
    const auto nameLocKey = stringValue(entry, QStringLiteral("serviceName"));
    if (!nameLocKey) {
        qCCritical(lcSharedLog).noquote() << "missing 'serviceName' key " + describe(entry);
        return nullptr;
    }
    const auto revealKey = stringValue(entry, QStringLiteral("revealElementKeyName"));
    if (!revealKey) {
        qCCritical(lcSharedLog).noquote() << "missing 'revealElementKeyName' key " + describe(entry);
        return nullptr;
    }

    IconSource icon;
    if (const auto bundleID = stringValue(entry, QStringLiteral("serviceIcon-by-bundleid")))
        icon = IconSource::bundleID(*bundleID);
    else if (const auto shared = stringValue(entry, QStringLiteral("serviceIcon-shared")))
        icon = IconSource::utType(*shared);
    else if (const auto named = stringValue(entry, QStringLiteral("serviceIcon")))
        icon = IconSource::named(*named);

    return new KonsaService(*konsaID, *nameLocKey, icon, boolValue(entry, QStringLiteral("promptToQuitRunningApps"), true),
                            boolValue(entry, QStringLiteral("hideWhenEmpty"), false), QStringList{*revealKey},
                            boolValue(entry, QStringLiteral("requiresAdmin"), false),
                            boolValue(entry, QStringLiteral("supportsAddDeleteAction"), false),
                            boolValue(entry, QStringLiteral("usesSectionLayout"), false));
}
