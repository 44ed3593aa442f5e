#include "StoredValue.h"

#include "SimulatedAdministrationLibrary.h"
#include "SimulatedDiagnosticsSubmission.h"
#include "PairingSettings.h"
#include "StateFile.h"

#include "Platform/SafeText.h"

#include <QMutex>

#include <cmath>
#include <utility>

namespace Simulated::StoredValue {

namespace {

QMutex wrongKindMutex;
std::optional<QString> firstWrongKind;

} // namespace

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
    }
    return {};
}

bool isOfKind(const QVariant& value, Kind kind)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return kind == Kind::Boolean;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return kind == Kind::Integer || kind == Kind::Real;
    case QMetaType::Double:
        return kind == Kind::Real;
    case QMetaType::QString:
        return kind == Kind::Text;
    case QMetaType::QVariantList:
        return kind == Kind::List;
    case QMetaType::QVariantMap:
        return kind == Kind::Dictionary;
    default:
        return false;
    }
}

void reportWrongKind(const QString& where, const QString& key, const QString& expected)
{
    const QString problem = QStringLiteral("%1: %2 is not %3").arg(where, Platform::SafeText::escaped(key), expected);
    qCWarning(lcMachineState).noquote() << problem;
    QMutexLocker lock(&wrongKindMutex);
    if (!firstWrongKind)
        firstWrongKind = problem;
}

std::optional<QString> takeWrongKind()
{
    QMutexLocker lock(&wrongKindMutex);
    return std::exchange(firstWrongKind, std::nullopt);
}

std::optional<QVariant> read(const QVariant& value, Kind kind, const QString& where, const QString& key)
{
    if (!value.isValid())
        return std::nullopt;
    if (!isOfKind(value, kind)) {
        reportWrongKind(where, key, kindName(kind));
        return std::nullopt;
    }
    return value;
}

bool boolean(const QVariant& value, bool fallback, const QString& where, const QString& key)
{
    const std::optional<QVariant> found = read(value, Kind::Boolean, where, key);
    return found ? found->toBool() : fallback;
}

qint64 integer(const QVariant& value, qint64 fallback, const QString& where, const QString& key)
{
    const std::optional<QVariant> found = read(value, Kind::Integer, where, key);
    return found ? found->toLongLong() : fallback;
}

QString text(const QVariant& value, const QString& fallback, const QString& where, const QString& key)
{
    const std::optional<QVariant> found = read(value, Kind::Text, where, key);
    return found ? found->toString() : fallback;
}

std::optional<Kind> preferenceKind(const QString& domain, const QString& key)
{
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
    const auto refuse = [&]() -> std::optional<QVariant> {
        if (error)
            *error = QStringLiteral("%1 is not %2").arg(Platform::SafeText::quoted(word), kindName(kind))
                     + (kind == Kind::Boolean ? QStringLiteral(" (on, off, yes, no, true or false)") : QString());
        return std::nullopt;
    };
    switch (kind) {
    case Kind::Boolean: {
        const QString lower = word.toLower();
        if (lower == u"on" || lower == u"yes" || lower == u"true")
            return QVariant(true);
        if (lower == u"off" || lower == u"no" || lower == u"false")
            return QVariant(false);
        return refuse();
    }
    case Kind::Integer: {
        bool ok = false;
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
        return refuse();
    }
    return refuse();
}

} // namespace Simulated::StoredValue
