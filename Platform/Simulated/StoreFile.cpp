/*
 * Reads a property list whose root must be a dictionary or an array, checks its shape and changes
 * it while holding the file's lock. Both update() and readOrEmpty() build on read(): the first
 * stops at a failure, the second puts an empty root in its place and logs the failure without
 * repeating it on each call. Before writing, update() can compare the old and new values through
 * changedKind(), which walks both trees together and describes the first place where one kind of
 * value replaced another. The record of logged failures is shared by every StoreFile in the
 * process and guarded by one mutex.
 */
#include "StoreFile.h"

#include "MachineFile.h"
#include "StoredValue.h"

#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"
#include "Platform/SharedLog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace Simulated {

namespace {

// Goes by the exact type id, unlike kindOf(): a QStringList counts as an array there but falls to
// the default here and is named by its Qt type.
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

// What a value is, as far as a change may not turn it into another: numbers of every width are
// one kind.
enum class Kind { None, Dictionary, Array, Text, Data, Date, Boolean, Number, Other };

// Groups type ids so that a change of number type passes: an int 3 replaced by a double 3.5 stays
// a Number. A Boolean is not a number, so true replaced by 1 counts as a change of kind.
Kind kindOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return Kind::None;
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    default:
        return Kind::Other;
    }
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Dictionary:
        return QStringLiteral("a dictionary");
    case Kind::Array:
        return QStringLiteral("an array");
    case Kind::Text:
        return QStringLiteral("a string");
    case Kind::Data:
        return QStringLiteral("data");
    case Kind::Date:
        return QStringLiteral("a date");
    case Kind::Boolean:
        return QStringLiteral("a Boolean");
    case Kind::Number:
        return QStringLiteral("a number");
    case Kind::None:
    case Kind::Other:
        break;
    }
    return QStringLiteral("another kind of value");
}

// Walks both values in step, with `where` as the slash-separated path so far. For {"a": [1, "x"]}
// changed to {"a": [1, 2]}, the root and "a" agree in kind, item 0 is a number in both, and item 1
// stops the walk at "a/1" with "a string, not a number".
std::optional<QString> changedKindAt(const QVariant& before, const QVariant& after, const QString& where)
{
    const Kind was = kindOf(before);
    const Kind is = kindOf(after);
    // An invalid value on either side has no kind to compare, so putting one in or replacing one
    // is accepted.
    if (was == Kind::None || is == Kind::None)
        return std::nullopt;
    const QString name = where.isEmpty() ? QStringLiteral("its root") : Platform::SafeText::escaped(where);
    if (was != is)
        return QStringLiteral("%1 is %2, not %3").arg(name, kindName(was), kindName(is));
    // The root adds no prefix, so its keys appear without a leading slash.
    const QString prefix = where.isEmpty() ? QString() : where + QLatin1Char('/');
    if (was == Kind::Dictionary) {
        const QVariantMap old = before.toMap();
        const QVariantMap now = after.toMap();
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            const auto found = now.constFind(it.key());
            // A removed key is no change of kind. Added keys are not looked at either, since the
            // loop runs over the old ones.
            if (found == now.cend())
                continue;
            if (auto changed = changedKindAt(it.value(), *found, prefix + it.key()))
                return changed;
        }
    } else if (was == Kind::Array) {
        // Item by item only where none was added or removed: otherwise the items moved.
        const QVariantList old = before.toList();
        const QVariantList now = after.toList();
        if (old.size() == now.size()) {
            for (qsizetype i = 0; i < old.size(); ++i) {
                if (auto changed = changedKindAt(old.at(i), now.at(i), prefix + QString::number(i)))
                    return changed;
            }
        }
    }
    return std::nullopt;
}

// Failures already logged, by file, so that a file read on every query is reported once.
QMutex reportedMutex;
// Keyed by path, so separate StoreFile objects on the same file share one entry; touch it only
// under reportedMutex.
QHash<QString, QString> reported;

} // namespace

StoreFile::StoreFile(QString path, Root root, ShapeCheck check, Kinds kinds)
    : m_path(std::move(path)), m_root(root), m_check(std::move(check)), m_kinds(kinds)
{
}

std::optional<QVariant> StoreFile::read(QString* error) const
{
    const bool dictionary = m_root == Root::Dictionary;
    QByteArray bytes;
    QString failure;
    switch (MachineFile::read(m_path, Platform::SafeFile::kMaxStateFileBytes, &bytes, &failure)) {
    case Platform::SafeFile::Found::Missing:
        // A missing file is no failure: it reads as an empty root of the expected type, without
        // running m_check, so update() can create the file.
        return dictionary ? QVariant(QVariantMap()) : QVariant(QVariantList());
    case Platform::SafeFile::Found::Refused:
        if (error)
            *error = failure;
        return std::nullopt;
    case Platform::SafeFile::Found::File:
        break;
    }
    QString reason;
    QVariant value = Platform::PropertyList::fromData(bytes, &reason);
    if (value.isValid()) {
        const int expected = dictionary ? QMetaType::QVariantMap : QMetaType::QVariantList;
        // The root's type is tested first, so m_check only ever sees a value of the expected root
        // type. An empty `reason` after this block means the value is accepted.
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
    // Taken only after read() has finished, so a slow file does not hold up other threads that
    // read other stores.
    QMutexLocker lock(&reportedMutex);
    if (value) {
        // Forgetting the failure after a good read lets the same one be logged again later: fail,
        // fail, succeed, fail with one message logs it twice, at the first and the last.
        reported.remove(m_path);
        return *value;
    }
    // Called on every failed read, before the check for repeats: that check limits only the log.
    StoredValue::reportUnreadable(error);
    if (reported.value(m_path) != error) {
        reported.insert(m_path, error);
        qCWarning(lcSharedLog).noquote() << error;
    }
    return m_root == Root::Dictionary ? QVariant(QVariantMap()) : QVariant(QVariantList());
}

bool StoreFile::update(const Change& change, QString* error)
{
    QString reason;
    // Gives read(), `change` and the write a valid place for their reason even when the caller
    // passed null.
    QString* out = error ? error : &reason;
    FileLock lock(m_path);
    // Held until the function returns, so no other holder of the lock can write between this read
    // and the write below.
    if (const std::optional<QString> failure = lock.acquire()) {
        *out = *failure;
        return false;
    }
    std::optional<QVariant> value = read(out);
    if (!value)
        return false;
    // Copied before `change` edits the value in place, since afterwards there would be nothing to
    // compare with.
    const QVariant before = m_kinds == Kinds::Kept ? *value : QVariant();
    // False makes the whole update fail with nothing written, whereas in StateFile::update it
    // counts as success without a write.
    if (!change(*value, out))
        return false;
    if (m_kinds == Kinds::Kept) {
        if (const std::optional<QString> changed = changedKind(before, *value)) {
            *out = QStringLiteral("cannot change %1: %2").arg(m_path, *changed);
            return false;
        }
    }
    return MachineFile::write(m_path, Platform::PropertyList::toXml(*value), out);
}

std::optional<QString> changedKind(const QVariant& before, const QVariant& after)
{
    return changedKindAt(before, after, QString());
}

std::optional<QString> StoreFile::isListOfDictionaries(const QVariant& value, const QString& what)
{
    if (value.typeId() != QMetaType::QVariantList)
        return QStringLiteral("%1 is %2, not an array").arg(what, typeName(value));
    // An empty array passes. With `what` as "apps", [{}, "x"] gives "apps holds a string, not only
    // dictionaries"; the first bad item ends the check.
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
    // QVariantMap iterates in key order, so with several bad entries the one whose key sorts first
    // is reported. An empty dictionary passes.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            return QStringLiteral("%1 of %2 is %3, not a dictionary")
                .arg(what, Platform::SafeText::quoted(it.key()), typeName(it.value()));
    }
    return std::nullopt;
}

} // namespace Simulated
