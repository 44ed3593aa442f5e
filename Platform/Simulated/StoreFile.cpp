#include "StoreFile.h"

#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>

namespace Simulated {

namespace {

// How long a change waits for another process's change of the same file.
constexpr int kLockWaitMs = 5000;

QString typeName(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return QStringLiteral("a dictionary");
    case QMetaType::QVariantList:
        return QStringLiteral("an array");
    case QMetaType::QString:
        return QStringLiteral("a string");
    default:
        return QStringLiteral("a %1").arg(QString::fromLatin1(value.typeName()));
    }
}

// Failures already logged, by file, so that a file read on every query is reported once.
QMutex reportedMutex;
QHash<QString, QString> reported;

} // namespace

StoreFile::StoreFile(QString path, Root root, ShapeCheck check)
    : m_path(std::move(path)), m_root(root), m_check(std::move(check))
{
}

std::optional<QVariant> StoreFile::read(QString* error) const
{
    const bool dictionary = m_root == Root::Dictionary;
    if (!QFileInfo::exists(m_path))
        return dictionary ? QVariant(QVariantMap()) : QVariant(QVariantList());
    QString reason;
    QVariant value = Platform::PropertyList::readFile(m_path, &reason);
    if (value.isValid()) {
        const int expected = dictionary ? QMetaType::QVariantMap : QMetaType::QVariantList;
        if (value.typeId() != expected)
            reason = QStringLiteral("%1, not %2").arg(typeName(value), dictionary ? u"a dictionary"_qs : u"an array"_qs);
        else if (m_check)
            reason = m_check(value).value_or(QString());
    }
    if (reason.isEmpty())
        return value;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(m_path, reason);
    return std::nullopt;
}

QVariant StoreFile::readOrEmpty() const
{
    QString error;
    const std::optional<QVariant> value = read(&error);
    QMutexLocker lock(&reportedMutex);
    if (value) {
        reported.remove(m_path);
        return *value;
    }
    if (reported.value(m_path) != error) {
        reported.insert(m_path, error);
        qCWarning(lcSharedLog).noquote() << error;
    }
    return m_root == Root::Dictionary ? QVariant(QVariantMap()) : QVariant(QVariantList());
}

bool StoreFile::update(const Change& change, QString* error)
{
    QString reason;
    QString* out = error ? error : &reason;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *out = QStringLiteral("cannot create the folder of %1").arg(m_path);
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        *out = QStringLiteral("cannot change %1: %2")
                   .arg(m_path, lock.error() == QLockFile::LockFailedError ? u"another process is changing it"_qs
                                                                          : u"its lock cannot be made"_qs);
        return false;
    }
    std::optional<QVariant> value = read(out);
    if (!value)
        return false;
    if (!change(*value, out))
        return false;
    if (!Platform::PropertyList::writeFile(m_path, *value, &reason)) {
        *out = QStringLiteral("cannot write %1: %2").arg(m_path, reason);
        return false;
    }
    return true;
}

std::optional<QString> StoreFile::isListOfDictionaries(const QVariant& value, const QString& what)
{
    if (value.typeId() != QMetaType::QVariantList)
        return QStringLiteral("%1 is %2, not an array").arg(what, typeName(value));
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            return QStringLiteral("%1 holds %2, not only dictionaries").arg(what, typeName(item));
    }
    return std::nullopt;
}

std::optional<QString> StoreFile::isDictionaryOfDictionaries(const QVariant& value, const QString& what)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("%1 is %2, not a dictionary").arg(what, typeName(value));
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            return QStringLiteral("%1 of %2 is %3, not a dictionary")
                .arg(what, Platform::SafeText::quoted(it.key()), typeName(it.value()));
    }
    return std::nullopt;
}

} // namespace Simulated
