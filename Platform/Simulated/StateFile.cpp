/*
 * Turns one property-list dictionary on disk into a Contents value, hands out its entries by exact
 * type, and writes edited dictionaries back. Both read() and update() go through load(), which
 * only returns its error: read() logs and reports it, while update() passes it to its caller. A
 * Contents is a snapshot, so a change that depends on the current state belongs in update(), which
 * locks, loads afresh, edits, compares kinds and then writes. A missing file and an unreadable one
 * both give empty values, and only `error` tells them apart.
 */
#include "StateFile.h"

#include "MachineFile.h"
#include "StoredValue.h"

#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMachineState, "com.orvane.simulated.state")

namespace Simulated {

// A missing key gives an invalid QVariant, which passes through unreported; a present value of
// another type is reported and then looks missing to the accessors. Types must match exactly, with
// no conversion: a stored text "true" is not taken for a Boolean.
QVariant StateFile::Contents::valueOfKind(const QString& key, QMetaType kind, const char* kindName) const
{
    const QVariant value = values.value(key);
    if (value.isValid() && value.metaType() != kind) {
        StoredValue::reportWrongKind(path, key, QLatin1String(kindName));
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
    // Only a 64-bit integer matches: a value held as int or double is reported and dropped,
    // although QVariant could convert it.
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
        // One entry that is not a text rejects the whole list: ["a", 3] gives none, not ["a"]. An
        // empty list gives an empty QStringList, which is not the same as none.
        if (entry.metaType() != QMetaType::fromType<QString>()) {
            StoredValue::reportWrongKind(path, key, QStringLiteral("a list of texts"));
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
    QByteArray bytes;
    QString error;
    switch (MachineFile::read(m_path, Platform::SafeFile::kMaxStateFileBytes, &bytes, &error)) {
    case Platform::SafeFile::Found::Missing:
        // With no error set, update() carries on from an empty dictionary and can create the file.
        return contents;
    case Platform::SafeFile::Found::Refused:
        contents.error = error;
        return contents;
    case Platform::SafeFile::Found::File:
        break;
    }
    const QVariant value = Platform::PropertyList::fromData(bytes, &error);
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
    if (contents.error) {
        qCWarning(lcMachineState).noquote() << *contents.error;
        StoredValue::reportUnreadable(*contents.error);
    }
    return contents;
}

std::optional<QString> StateFile::update(const std::function<bool(QVariantMap& values)>& change, StoreFile::Kinds kinds) const
{
    // The failure goes back to the caller, who says it once.
    FileLock lock(m_path);
    // Locking comes before loading; otherwise another process could write between the two and this
    // write would undo its change.
    if (std::optional<QString> failure = lock.acquire())
        return failure;
    Contents contents = load();
    if (contents.error)
        return contents.error;
    const QVariantMap before = contents.values;
    // False leaves the file alone and returns none, just as a completed write does; a caller that
    // must tell the two apart has to note it inside `change`.
    if (!change(contents.values))
        return std::nullopt;
    if (kinds == StoreFile::Kinds::Kept) {
        if (const std::optional<QString> changed = changedKind(before, contents.values))
            return QStringLiteral("cannot change %1: %2").arg(m_path, *changed);
    }
    return write(contents.values);
}

bool StateFile::updateOrWarn(const std::function<bool(QVariantMap& values)>& change, QString* error) const
{
    // Uses update()'s default of Kinds::Kept, so a change of kind fails here too.
    const std::optional<QString> failure = update(change);
    if (failure) {
        qCWarning(lcMachineState).noquote() << *failure;
        if (error)
            *error = *failure;
    }
    return !failure;
}

// Takes no lock itself; update() calls it with the lock already held.
std::optional<QString> StateFile::write(const QVariantMap& values) const
{
    QString error;
    if (MachineFile::write(m_path, Platform::PropertyList::toXml(values), &error))
        return std::nullopt;
    return error;
}

bool hasControlCharacters(const QString& text)
{
    // Tab and newline belong to this category too; an empty text has none.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isUsableIdentifier(const QString& text)
{
    return Platform::SafeText::isValidIdentifier(text);
}

bool writeOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return MachineFile::write(path, bytes, error, Platform::SafeFile::Access::OwnerOnly, Platform::SafeFile::kMaxReportBytes);
}

} // namespace Simulated
