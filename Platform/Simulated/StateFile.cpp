#include "StateFile.h"

#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMachineState, "com.orvane.simulated.state")

namespace Simulated {

QVariant StateFile::Contents::valueOfKind(const QString& key, QMetaType kind, const char* kindName) const
{
    const QVariant value = values.value(key);
    if (value.isValid() && value.metaType() != kind) {
        qCWarning(lcMachineState).noquote() << QStringLiteral("%1: %2 is not %3").arg(path, key, QLatin1String(kindName));
        return {};
    }
    return value;
}

std::optional<bool> StateFile::Contents::boolean(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<bool>(), "a Boolean");
    return value.isValid() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<QString> StateFile::Contents::text(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QString>(), "a text");
    return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> StateFile::Contents::integer(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<qint64>(), "an integer");
    return value.isValid() ? std::optional(value.toLongLong()) : std::nullopt;
}

std::optional<QStringList> StateFile::Contents::texts(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QVariantList>(), "a list of texts");
    if (!value.isValid())
        return std::nullopt;
    const QVariantList entries = value.toList();
    QStringList found;
    for (const QVariant& entry : entries) {
        if (entry.metaType() != QMetaType::fromType<QString>()) {
            qCWarning(lcMachineState).noquote() << QStringLiteral("%1: %2 is not a list of texts").arg(path, key);
            return std::nullopt;
        }
        found.append(entry.toString());
    }
    return found;
}

std::optional<QVariantMap> StateFile::Contents::dictionary(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QVariantMap>(), "a dictionary");
    return value.isValid() ? std::optional(value.toMap()) : std::nullopt;
}

std::optional<QVariantList> StateFile::Contents::list(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QVariantList>(), "a list");
    return value.isValid() ? std::optional(value.toList()) : std::nullopt;
}

StateFile::Contents StateFile::load() const
{
    Contents contents;
    contents.path = m_path;
    if (!QFileInfo::exists(m_path))
        return contents;
    QString error;
    const QVariant value = Platform::PropertyList::readFile(m_path, &error);
    if (!value.isValid())
        contents.error = QStringLiteral("cannot read %1: %2").arg(m_path, error.isEmpty() ? QStringLiteral("unreadable") : error);
    else if (value.typeId() != QMetaType::QVariantMap)
        contents.error = QStringLiteral("cannot read %1: not a dictionary").arg(m_path);
    else
        contents.values = value.toMap();
    return contents;
}

StateFile::Contents StateFile::read() const
{
    Contents contents = load();
    if (contents.error)
        qCWarning(lcMachineState).noquote() << *contents.error;
    return contents;
}

std::optional<QString> StateFile::update(const std::function<bool(QVariantMap& values)>& change) const
{
    // The failure goes back to the caller, who says it once.
    Contents contents = load();
    if (contents.error)
        return contents.error;
    if (!change(contents.values))
        return std::nullopt;
    return write(contents.values);
}

bool StateFile::updateOrWarn(const std::function<bool(QVariantMap& values)>& change) const
{
    const std::optional<QString> failure = update(change);
    if (failure)
        qCWarning(lcMachineState).noquote() << *failure;
    return !failure;
}

std::optional<QString> StateFile::write(const QVariantMap& values) const
{
    QSaveFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(Platform::PropertyList::toXml(values)) >= 0 && file.commit();
    if (written)
        return std::nullopt;
    return QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isUsableIdentifier(const QString& text)
{
    return Platform::SafeText::isValidIdentifier(text);
}

bool writeOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace Simulated
