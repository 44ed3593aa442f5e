#include "SimulatedDefaults.h"

#include "Platform/PropertyList.h"

#include <QRegularExpression>

namespace Simulated {

QString SimulatedDefaults::fileFor(const QString& dir, const QString& domain)
{
    // A domain names a file; keep it from naming anything outside the folder.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = domain;
    name.replace(unsafe, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return dir + QLatin1Char('/') + name + QStringLiteral(".plist");
}

QVariant SimulatedDefaults::value(const QString& domain, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariantMap forced = Platform::PropertyList::readFile(fileFor(m_machine.managedDir(), domain)).toMap();
    if (forced.contains(key))
        return forced.value(key);
    return Platform::PropertyList::readFile(fileFor(m_machine.defaultsDir(), domain)).toMap().value(key);
}

bool SimulatedDefaults::isForced(const QString& domain, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return Platform::PropertyList::readFile(fileFor(m_machine.managedDir(), domain)).toMap().contains(key);
}

bool SimulatedDefaults::update(const QString& dir, const QString& domain, const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    if (m_failNextWrite) {
        m_failNextWrite = false;
        return false;
    }
    const QString file = fileFor(dir, domain);
    QVariantMap map = Platform::PropertyList::readFile(file).toMap();
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    QDir().mkpath(dir);
    return Platform::PropertyList::writeFile(file, map);
}

bool SimulatedDefaults::setValue(const QString& domain, const QString& key, const QVariant& value)
{
    return update(m_machine.defaultsDir(), domain, key, value);
}

bool SimulatedDefaults::force(const QString& domain, const QString& key, const QVariant& value)
{
    return update(m_machine.managedDir(), domain, key, value);
}

bool SimulatedDefaults::unforce(const QString& domain, const QString& key)
{
    return update(m_machine.managedDir(), domain, key, QVariant());
}

QVariant parsePreferenceValue(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("YES"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("NO"))
        return false;
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    if (ok)
        return d;
    return text;
}

} // namespace Simulated
