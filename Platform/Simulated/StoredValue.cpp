/*
 * Checks the kind of values taken from the machine's state and remembers what was wrong, so that a
 * later write can be refused. The typed reads pass through readAs to read, which hands a mismatch
 * to reportWrongKind; texts checks its items itself and reports the same way. A report reaches the
 * change scopes open on the calling thread and one process-wide slot, and changeRefusal asks them
 * in that order. The scopes form a chain per thread, so they must end in the reverse order of
 * their beginning, on the thread that began them.
 */
#include "StoredValue.h"

#include "SimulatedAdministrationLibrary.h"
#include "SimulatedDiagnosticsSubmission.h"
#include "PairingSettings.h"
#include "StateFile.h"

#include "Platform/SafeText.h"

#include <QMutex>

#include <atomic>
#include <cmath>
#include <utility>

namespace Simulated::StoredValue {

namespace {

// Guards firstWrongKind, which any thread may fill or take; the flag below is atomic and is read
// without it.
QMutex wrongKindMutex;
std::optional<QString> firstWrongKind;
std::atomic_bool refusingAfterWrongKind = false;

// Head of this thread's chain of scopes, linked outwards through m_outer; null while no scope is
// open.
thread_local ChangeScope* innermostScope = nullptr;

} // namespace

// The article is part of the name, so that it fits straight into "<key> is not %3".
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Boolean:
        return QStringLiteral("a Boolean");
    case Kind::Integer:
        return QStringLiteral("an integer");
    case Kind::Real:
        return QStringLiteral("a number");
    case Kind::Text:
        return QStringLiteral("a text");
    case Kind::List:
        return QStringLiteral("a list");
    case Kind::Dictionary:
        return QStringLiteral("a dictionary");
    case Kind::Date:
        return QStringLiteral("a date");
    }
    // Reached only by a value outside the enumeration; without a default label, a compiler can
    // warn of a kind left out above.
    return {};
}

// Goes by the type the variant holds, not by what it could convert to. An invalid variant, or a
// type not listed such as QStringList, is of no kind.
bool isOfKind(const QVariant& value, Kind kind)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return kind == Kind::Boolean;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // One way only: a stored 3 may be read as the real 3.0, but a stored 3.0 is no integer.
        return kind == Kind::Integer || kind == Kind::Real;
    case QMetaType::Double:
        return kind == Kind::Real;
    case QMetaType::QString:
        return kind == Kind::Text;
    case QMetaType::QVariantList:
        return kind == Kind::List;
    case QMetaType::QVariantMap:
        return kind == Kind::Dictionary;
    case QMetaType::QDateTime:
        return kind == Kind::Date;
    default:
        return false;
    }
}

void reportWrongKind(const QString& where, const QString& key, const QString& expected)
{
    const QString problem = QStringLiteral("%1: %2 is not %3").arg(where, Platform::SafeText::escaped(key), expected);
    qCWarning(lcMachineState).noquote() << problem;
    // The chain belongs to this thread, so it needs no lock.
    if (innermostScope)
        innermostScope->keep(problem);
    QMutexLocker lock(&wrongKindMutex);
    // A later problem does not replace the first one; it is only logged and kept in scopes until
    // takeWrongKind empties the slot.
    if (!firstWrongKind)
        firstWrongKind = problem;
}

// Reads and empties the slot under one lock, so a report from another thread is either returned
// now or left for the next call. Scopes hold their own copies and still refuse afterwards.
std::optional<QString> takeWrongKind()
{
    QMutexLocker lock(&wrongKindMutex);
    return std::exchange(firstWrongKind, std::nullopt);
}

// Fills neither the log nor the process-wide slot: with no scope open on this thread it does
// nothing, and takeWrongKind does not return such a line.
void reportUnreadable(const QString& problem)
{
    if (innermostScope)
        innermostScope->keep(problem);
}

ChangeScope::ChangeScope() : m_outer(std::exchange(innermostScope, this)) {}

// Writes to the outer scopes too, so that they still refuse after the inner one has ended. Each
// keeps its own first line: if A was read before the inner scope opened and B inside it, the outer
// holds A and the inner B.
void ChangeScope::keep(const QString& problem)
{
    for (ChangeScope* scope = this; scope; scope = scope->m_outer) {
        if (!scope->m_refusal)
            scope->m_refusal = problem;
    }
}

ChangeScope::~ChangeScope()
{
    // Ending out of order, or on another thread, would leave the head pointing at a scope that is
    // gone.
    Q_ASSERT(innermostScope == this);
    innermostScope = m_outer;
}

std::optional<QString> ChangeScope::refusal() const
{
    // What a scope read, the scopes around it read too: the outermost that read one read the earliest.
    std::optional<QString> earliest;
    // Each hit overwrites the one before, so the outermost wins: with A in the outer scope and B
    // in the inner, the inner one answers A.
    for (const ChangeScope* scope = this; scope; scope = scope->m_outer) {
        if (scope->m_refusal)
            earliest = scope->m_refusal;
    }
    return earliest;
}

// A line already in the slot counts as well, since reports fill it whether or not this flag is
// set.
void refuseChangesAfterWrongKind()
{
    refusingAfterWrongKind = true;
}

std::optional<QString> changeRefusal()
{
    if (innermostScope) {
        if (std::optional<QString> refused = innermostScope->refusal())
            return refused;
    }
    // Without the flag, a wrong kind read outside the open scopes, or on another thread, does not
    // stop a write.
    if (!refusingAfterWrongKind)
        return std::nullopt;
    QMutexLocker lock(&wrongKindMutex);
    return firstWrongKind;
}

std::optional<QVariant> read(const QVariant& value, Kind kind, const QString& where, const QString& key)
{
    // Must come before the kind check: a missing value is of no kind either, and would be reported
    // as a wrong one.
    if (!value.isValid())
        return std::nullopt;
    if (!isOfKind(value, kind)) {
        reportWrongKind(where, key, kindName(kind));
        return std::nullopt;
    }
    return value;
}

namespace {

// The value as T when it is of the kind (read() says any other).
template <typename T>
std::optional<T> readAs(const QVariant& value, Kind kind, const QString& where, const QString& key)
{
    // The kind is settled before value<T>() converts, so the conversion stays within it, such as
    // an int to qint64 or an integer to double.
    const std::optional<QVariant> found = read(value, kind, where, key);
    return found ? std::optional<T>(found->value<T>()) : std::nullopt;
}

} // namespace

std::optional<bool> boolean(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<bool>(value, Kind::Boolean, where, key);
}

// The fallback stands for a missing and a wrong value alike; only the wrong one has left a report.
bool boolean(const QVariant& value, bool fallback, const QString& where, const QString& key)
{
    return boolean(value, where, key).value_or(fallback);
}

std::optional<qint64> integer(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<qint64>(value, Kind::Integer, where, key);
}

qint64 integer(const QVariant& value, qint64 fallback, const QString& where, const QString& key)
{
    return integer(value, where, key).value_or(fallback);
}

std::optional<double> real(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<double>(value, Kind::Real, where, key);
}

std::optional<QString> text(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<QString>(value, Kind::Text, where, key);
}

QString text(const QVariant& value, const QString& fallback, const QString& where, const QString& key)
{
    return text(value, where, key).value_or(fallback);
}

// Only the container is checked; the items may be of any kind, unlike in texts.
std::optional<QVariantList> list(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<QVariantList>(value, Kind::List, where, key);
}

std::optional<QVariantMap> dictionary(const QVariant& value, const QString& where, const QString& key)
{
    return readAs<QVariantMap>(value, Kind::Dictionary, where, key);
}

std::optional<QStringList> texts(const QVariant& value, const QString& where, const QString& key)
{
    if (!value.isValid())
        return std::nullopt;
    QStringList found;
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        for (const QVariant& item : items) {
            // Stopping early leaves found shorter than items, which the size check below detects:
            // "a", 3, "b" gives 1 of 3 and is reported. An empty list gives 0 of 0 and is
            // returned.
            if (item.typeId() != QMetaType::QString)
                break;
            found.append(item.toString());
        }
        if (found.size() == items.size())
            return found;
    }
    reportWrongKind(where, key, QStringLiteral("a list of texts"));
    return std::nullopt;
}

std::optional<QStringList> textsToChange(const QVariantMap& values, const QString& where, const QString& key,
                                        std::optional<QString>* refusal)
{
    const QVariant value = values.value(key);
    if (!value.isValid())
        return QStringList();
    std::optional<QStringList> found = texts(value, where, key);
    // The refusal must not be null; it is written only here. texts has already reported the value,
    // so the scopes open on this thread refuse as well.
    if (!found)
        *refusal = QStringLiteral("cannot change %1: %2 is not a list of texts").arg(where, Platform::SafeText::escaped(key));
    return found;
}

std::optional<Kind> preferenceKind(const QString& domain, const QString& key)
{
    // Refers to the names instead of copying them, so they must live as long as the static table.
    struct Known {
        const QString& domain;
        const QString& key;
        Kind kind;
    };
    static const Known known[] = {
        {SimulatedDiagnosticsSubmission::kDomain, SimulatedDiagnosticsSubmission::kAutoSubmitKey, Kind::Boolean},
        {SimulatedDiagnosticsSubmission::kDomain, SimulatedDiagnosticsSubmission::kAppDeveloperSubmitKey, Kind::Boolean},
        {SimulatedAdministrationLibrary::kLoginWindowDomain, SimulatedAdministrationLibrary::kAutoLoginUserKey, Kind::Text},
        {PairingSettings::kDomain, PairingSettings::kVerificationCodeKey, Kind::Text},
    };
    for (const Known& entry : known)
        if (entry.domain == domain && entry.key == key)
            return entry.kind;
    return std::nullopt;
}

std::optional<QVariant> fromWord(const QString& word, Kind kind, QString* error)
{
    // Every rejected word leaves through here; a null error is allowed and just drops the reason.
    const auto refuse = [&]() -> std::optional<QVariant> {
        if (error)
            *error = QStringLiteral("%1 is not %2").arg(Platform::SafeText::quoted(word), kindName(kind))
                     + (kind == Kind::Boolean ? QStringLiteral(" (on, off, yes, no, true or false)") : QString());
        return std::nullopt;
    };
    switch (kind) {
    case Kind::Boolean: {
        // Makes the match ignore case, so "ON" and "Yes" are taken too.
        const QString lower = word.toLower();
        if (lower == u"on" || lower == u"yes" || lower == u"true")
            return QVariant(true);
        if (lower == u"off" || lower == u"no" || lower == u"false")
            return QVariant(false);
        return refuse();
    }
    case Kind::Integer: {
        bool ok = false;
        // Trailing letters or a number beyond 64 bits leave ok false, so "12x" is refused rather
        // than read as 12.
        const qlonglong number = word.toLongLong(&ok);
        return ok ? std::optional(QVariant(number)) : refuse();
    }
    case Kind::Real: {
        bool ok = false;
        const double number = word.toDouble(&ok);
        return ok && std::isfinite(number) ? std::optional(QVariant(number)) : refuse();
    }
    case Kind::Text:
        return QVariant(word);
    case Kind::List:
    case Kind::Dictionary:
    case Kind::Date:
        return refuse();
    }
    return refuse();
}

} // namespace Simulated::StoredValue
