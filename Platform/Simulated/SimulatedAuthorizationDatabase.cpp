/*
 * Reads and changes right definitions kept in a state file, one dictionary per right. Reads and
 * updates run under a mutex, and setShared changes all its rights in a single update. isShared
 * must not lock by itself: it calls rightDefinition, which does, and the mutex is not recursive.
 */
#include "SimulatedAuthorizationDatabase.h"
#include "StoredValue.h"

#include "Platform/SafeText.h"

namespace Simulated {

const QString SimulatedAuthorizationDatabase::kSharedKey = QStringLiteral("shared");

std::optional<QVariantMap> SimulatedAuthorizationDatabase::rightDefinition(const QString& right) const
{
    QMutexLocker lock(&m_mutex);
    return m_file.read().dictionary(right);
}

std::optional<QVariantMap> SimulatedAuthorizationDatabase::definitions(QString* error) const
{
    QMutexLocker lock(&m_mutex);
    const StateFile::Contents contents = m_file.read();
    if (contents.error) {
        if (error)
            *error = *contents.error;
        return std::nullopt;
    }
    return contents.values;
}

bool SimulatedAuthorizationDatabase::isShared(const QString& right) const
{
    const std::optional<QVariantMap> definition = rightDefinition(right);
    const QVariant shared = definition ? definition->value(kSharedKey) : QVariant();
    return StoredValue::boolean(shared, false, m_file.path(), right + QLatin1Char('.') + kSharedKey);
}

std::optional<QString> SimulatedAuthorizationDatabase::setShared(const QStringList& rights, bool shared)
{
    // All names are checked before the file is touched, so one bad name leaves every right as it
    // was.
    for (const QString& right : rights) {
        QString reason;
        if (!Platform::SafeText::isValidIdentifier(right, u"right", &reason))
            return reason;
    }
    QMutexLocker lock(&m_mutex);
    return m_file.update([&](QVariantMap& values) {
        for (const QString& right : rights) {
            // A missing right, or a stored value that is not a dictionary, comes out empty here
            // and gets a new definition; an existing one keeps its other keys.
            QVariantMap definition = values.value(right).toMap();
            if (definition.isEmpty()) {
                definition.insert(QStringLiteral("grantedTo"), QStringLiteral("administrators"));
            }
            definition.insert(kSharedKey, shared);
            values.insert(right, definition);
        }
        return true;
    });
}

} // namespace Simulated
