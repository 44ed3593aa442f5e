/*
 * Loads one property-list dictionary, hands out its values by kind and writes changes back. read()
 * and update() both go through load(), which treats a missing file as empty but marks one it
 * cannot use as not readable. read() logs such a file and returns no values, while update() stops
 * before calling `change`, so the file keeps its contents. The typed getters share valueOfKind(),
 * which turns a value of another kind into none.
 */
#include "MachineStateFile.h"

#include "Platform/PropertyList.h"

#include <QFile>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcMachineState, "com.orvane.dovra.machine-state")

namespace Simulated {

QVariant MachineStateFile::Contents::valueOfKind(const QString& key, QMetaType kind, const char* kindName) const
{
    const QVariant value = values.value(key);
    // The kinds must be the same, with no conversion: a text "1" is not taken for an integer,
    // though QVariant could convert it. A missing key gives an invalid value, which is returned
    // without a warning.
    if (value.isValid() && value.metaType() != kind) {
        qCWarning(lcMachineState).noquote() << QStringLiteral("%1: %2 is not %3").arg(path, key, QLatin1String(kindName));
        return {};
    }
    return value;
}

std::optional<bool> MachineStateFile::Contents::boolean(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<bool>(), "a Boolean");
    // Validity is tested first because toBool() gives false for an invalid value, which would make
    // a missing key look like a stored false.
    return value.isValid() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<QString> MachineStateFile::Contents::text(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QString>(), "a text");
    // A stored empty text is a valid value, so it is returned as an empty text and not as none.
    return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> MachineStateFile::Contents::integer(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<qint64>(), "an integer");
    return value.isValid() ? std::optional(value.toLongLong()) : std::nullopt;
}

std::optional<QVariantMap> MachineStateFile::Contents::dictionary(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QVariantMap>(), "a dictionary");
    return value.isValid() ? std::optional(value.toMap()) : std::nullopt;
}

std::optional<QVariantList> MachineStateFile::Contents::list(const QString& key) const
{
    const QVariant value = valueOfKind(key, QMetaType::fromType<QVariantList>(), "a list");
    return value.isValid() ? std::optional(value.toList()) : std::nullopt;
}

MachineStateFile::Contents MachineStateFile::load(QString* error) const
{
    Contents contents;
    contents.path = m_path;
    // Tested before reading, so that a missing file stays readable and a first update() can make
    // it.
    if (!QFile::exists(m_path))
        return contents;
    const QVariant root = Platform::PropertyList::readFile(m_path, error);
    if (root.typeId() == QMetaType::QVariantMap) {
        contents.values = root.toMap();
        return contents;
    }
    // A file may parse well and still hold a list or a text at its root. The test relies on
    // `error` being empty at the start, as both callers pass a new string.
    if (error->isEmpty())
        *error = QStringLiteral("not a dictionary");
    contents.readable = false;
    return contents;
}

MachineStateFile::Contents MachineStateFile::read() const
{
    QString error;
    const Contents contents = load(&error);
    if (!contents.readable)
        qCWarning(lcMachineState).noquote() << QStringLiteral("cannot read %1: %2").arg(m_path, error);
    return contents;
}

bool MachineStateFile::update(const std::function<void(QVariantMap&)>& change, QString* error) const
{
    QString reason;
    Contents contents = load(&reason);
    if (!contents.readable) {
        *error = QStringLiteral("%1 cannot be read (%2); it is left as it is").arg(m_path, reason);
        return false;
    }
    // Edits only the copy in memory; nothing reaches the disk if a step below fails.
    change(contents.values);
    const QByteArray bytes = Platform::PropertyList::toXml(contents.values);
    // QSaveFile writes to a temporary file that takes the old one's place in commit(), so a
    // failure before that leaves the old file whole.
    QSaveFile file(m_path);
    // The order matters: the permissions are narrowed before the first byte is written, so the
    // values are not readable by others even for a moment. A short write stops the chain before
    // commit().
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

} // namespace Simulated
