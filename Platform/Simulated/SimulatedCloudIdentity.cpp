/*
 * Turns a mode word in a state file into the answers of an identity service, so that the outcome
 * can be switched between calls. createIdentitySet reads the mode on each call and wraps the
 * person identifier, gives nothing, or gives nothing with an error. currentIdentity takes such a
 * set and derives the identity by hashing alone, without looking at the mode.
 */
#include "SimulatedCloudIdentity.h"

#include <QCryptographicHash>

namespace Simulated {

namespace {

const QString kModeKey = QStringLiteral("Mode");

Platform::Error refused(const QString& message)
{
    return {QStringLiteral("CloudIdentity"), SimulatedCloudIdentity::kRefused, message};
}

} // namespace

std::optional<SimulatedCloudIdentity::Mode> SimulatedCloudIdentity::modeNamed(const QString& name)
{
    if (name == QLatin1String("ok"))
        return Mode::ok;
    if (name == QLatin1String("none"))
        return Mode::none;
    if (name == QLatin1String("error"))
        return Mode::error;
    // An unknown word is left to the caller to judge; mode() turns it into ok.
    return std::nullopt;
}

SimulatedCloudIdentity::Mode SimulatedCloudIdentity::mode() const
{
    // The inner default covers a file without the key, the outer one a word that modeNamed() does
    // not know.
    return modeNamed(m_file.read().text(kModeKey).value_or(QStringLiteral("ok"))).value_or(Mode::ok);
}

bool SimulatedCloudIdentity::setMode(Mode mode, QString* error)
{
    // These words must stay the ones modeNamed() accepts, or a written mode would read back as ok.
    const QString name = mode == Mode::ok ? QStringLiteral("ok") : mode == Mode::none ? QStringLiteral("none")
                                                                                       : QStringLiteral("error");
    const std::optional<QString> failure = m_file.update([&](QVariantMap& values) {
        values.insert(kModeKey, name);
        return true;
    });
    if (failure && error)
        *error = *failure;
    return !failure;
}

std::optional<Platform::CloudIdentity::IdentitySet>
SimulatedCloudIdentity::createIdentitySet(const QString& personID, std::optional<Platform::Error>* error)
{
    if (personID.isEmpty()) {
        if (error)
            *error = refused(QStringLiteral("The account has no person identifier."));
        return std::nullopt;
    }
    switch (mode()) {
    case Mode::ok: return IdentitySet{personID};
    // The error is left untouched here, which is how a caller tells this case from a refusal.
    case Mode::none: return std::nullopt;
    case Mode::error:
        if (error)
            *error = refused(QStringLiteral("The cloud identity service refused to make an identity set."));
        return std::nullopt;
    }
    return std::nullopt;
}

// The line break between the two texts keeps pairs apart that would otherwise join to the same
// input: "ab" with "c" and "a" with "bc" hash differently.
std::optional<QString> SimulatedCloudIdentity::currentIdentity(const IdentitySet& set, const QString& service,
                                                              Platform::Error* error)
{
    if (set.personID.isEmpty() || service.isEmpty()) {
        if (error)
            *error = refused(QStringLiteral("The identity set has no identity for that service."));
        return std::nullopt;
    }
    // A stable identity per person and service that does not show the person identifier.
    return QString::fromLatin1(
        QCryptographicHash::hash((set.personID + QLatin1Char('\n') + service).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

} // namespace Simulated
