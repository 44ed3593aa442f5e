/*
 * Fetches values of one preferences domain and checks their type, so that a value of an unexpected
 * type yields the caller's default or nullopt instead of a loose QVariant conversion. Reads look a
 * key up by application alone, while writes carry the stored user and host. The constructor
 * settles once whether the triple means machine mode, and the typed writes other than writeFloat
 * branch on that between the administration library and writeDirectly. Synchronizing is a separate
 * step: a caller that needs it calls forceSyncNow after its writes.
 */
#include "OrvaneSentivaPrefsHandler.h"

#include "SettingValues.h"

#include "Support/Logging.h"
#include "Platform/AdministrationLibrary.h"
#include "Platform/Defaults.h"
#include "Platform/Platform.h"

using Platform::Defaults;

using SettingValues::isNumber;

// m_isMachinePref compares the members, not the parameters, so the fallbacks count: a missing user
// becomes the current user and rules machine mode out. It is declared last in the class and is
// therefore initialized after m_user and m_host.
OrvaneSentivaPrefsHandler::OrvaneSentivaPrefsHandler(const std::optional<QString>& app,
                                                     const std::optional<QString>& user,
                                                     const std::optional<QString>& host)
    : m_app(app.value_or(Defaults::kCurrentApplication))
    , m_user(user.value_or(Defaults::kCurrentUser))
    , m_host(host.value_or(Defaults::kAnyHost))
    , m_isMachinePref(m_user == Defaults::kAnyUser && m_host == Defaults::kCurrentHost)
{
}

bool OrvaneSentivaPrefsHandler::keyExists(const QString& key) const
{
    return Platform::defaults().value(m_app, key).isValid();
}

int OrvaneSentivaPrefsHandler::keyTypeID(const QString& key) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    return value.isValid() ? value.typeId() : QMetaType::UnknownType;
}

bool OrvaneSentivaPrefsHandler::readBoolean(const QString& key, bool defaultValue) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : defaultValue;
}

qint64 OrvaneSentivaPrefsHandler::readInteger(const QString& key, qint64 defaultValue) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    // Tested before isNumber because QVariant's toLongLong rounds a double: the cast makes 2.9
    // into 2 and -2.9 into -2.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(value.toDouble());  // the fraction dropped
    return isNumber(value) ? value.toLongLong() : defaultValue;
}

float OrvaneSentivaPrefsHandler::readFloat(const QString& key, float defaultValue) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    if (isNumber(value))
        return value.toFloat();
    // Text is trimmed first: " 1.5 " gives 1.5, while "abc" gives the default without the warning
    // below. A missing value is silent too.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const float number = value.toString().trimmed().toFloat(&ok);
        return ok ? number : defaultValue;
    }
    if (value.isValid())
        qCWarning(lcSystem).noquote() << QStringLiteral("value is not string or number. TypeID is %1.").arg(value.typeId());
    return defaultValue;
}

QString OrvaneSentivaPrefsHandler::readString(const QString& key, const QString& defaultValue) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    return value.typeId() == QMetaType::QString ? value.toString() : defaultValue;
}

std::optional<QVariantList> OrvaneSentivaPrefsHandler::readArray(const QString& key) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    // An empty stored list comes back as an empty list; nullopt means missing or of another type,
    // and a QStringList counts as another type.
    return value.typeId() == QMetaType::QVariantList ? std::optional(value.toList()) : std::nullopt;
}

std::optional<QVariantMap> OrvaneSentivaPrefsHandler::readDict(const QString& key) const
{
    const QVariant value = Platform::defaults().value(m_app, key);
    return value.typeId() == QMetaType::QVariantMap ? std::optional(value.toMap()) : std::nullopt;
}

bool OrvaneSentivaPrefsHandler::writeDirectly(const QVariant& value, const QString& key) const
{
    return Platform::defaults().setValue(m_app, key, value, Defaults::Scope{m_user, m_host});
}

bool OrvaneSentivaPrefsHandler::writeBoolean(bool value, const QString& key) const
{
    if (m_isMachinePref)
        return Platform::administration().writeMachineWideBooleanPreference(value, key, m_app);
    return writeDirectly(value, key);
}

bool OrvaneSentivaPrefsHandler::writeInteger(qint64 value, const QString& key) const
{
    if (m_isMachinePref)
        return Platform::administration().writeMachineWideIntegerPreference(value, key, m_app);
    return writeDirectly(value, key);
}

bool OrvaneSentivaPrefsHandler::writeFloat(float value, const QString& key) const
{
    // Widened so that the store gets a double: 0.1f is written as about 0.1000000015.
    return writeDirectly(double(value), key);
}

bool OrvaneSentivaPrefsHandler::removeKey(const QString& key) const
{
    // A removal is a write of an invalid QVariant for the handler's user and host. Since reads are
    // not limited to that scope, keyExists can still be true afterwards.
    return writeDirectly(QVariant(), key);
}

bool OrvaneSentivaPrefsHandler::writeString(const QString& value, const QString& key) const
{
    const QString text = value.isNull() ? QStringLiteral("") : value;
    if (m_isMachinePref)
        return Platform::administration().writeMachineWideStringPreference(text, key, m_app);
    return writeDirectly(text, key);
}

bool OrvaneSentivaPrefsHandler::writeArray(const QVariantList& value, const QString& key) const
{
    if (m_isMachinePref)
        return Platform::administration().writeMachineWideArrayPreference(value, key, m_app);
    return writeDirectly(value, key);
}

bool OrvaneSentivaPrefsHandler::writeDict(const QVariantMap& value, const QString& key) const
{
    if (m_isMachinePref)
        return Platform::administration().writeMachineWideDictionaryPreference(value, key, m_app);
    return writeDirectly(value, key);
}

bool OrvaneSentivaPrefsHandler::forceSyncNow() const
{
    // The write-out comes first. synchronize stands to the left of && so that it runs even when
    // the write-out failed.
    const bool writtenOut = !m_isMachinePref || Platform::administration().writeOutMachineWidePreferences(m_app);
    return Platform::defaults().synchronize(m_app, Defaults::Scope{m_user, m_host}) && writtenOut;
}
