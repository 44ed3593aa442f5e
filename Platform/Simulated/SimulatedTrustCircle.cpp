/*
 * Hands out handles that answer questions about the trust circle from a state file, while the
 * setters on the circle itself change that file. Each handle query passes through one private
 * read(), which first consults the call controls for an injected failure and then loads the file,
 * so a change is seen by the next query. Nothing is cached between calls. The circle's own
 * trustedPeers() reads the file directly and does not consult the controls.
 */
#include "SimulatedTrustCircle.h"

#include "StoredValue.h"

#include <algorithm>
#include <limits>

namespace Simulated {

const QString SimulatedTrustCircle::kSecrelleSyncKey = QStringLiteral("SecrelleSync");
const QString SimulatedTrustCircle::kTrustedPeersKey = QStringLiteral("TrustedPeers");
const QString SimulatedTrustCircle::kSyncingViewsKey = QStringLiteral("SyncingViews");

class SimulatedTrustCircleHandle final : public Platform::TrustCircleHandle {
public:
    explicit SimulatedTrustCircleHandle(std::shared_ptr<SimulatedTrustCircle> circle) : m_circle(std::move(circle)) {}

    std::optional<bool> isSecrelleSyncEnabled(Platform::Error* error) const override
    {
        const std::optional<StateFile::Contents> contents = read(SimulatedTrustCircle::Call::secrelleSync, error);
        if (!contents)
            return std::nullopt;
        return contents->boolean(SimulatedTrustCircle::kSecrelleSyncKey).value_or(false);
    }

    std::optional<int> totalTrustedPeers(Platform::Error* error) const override
    {
        const std::optional<StateFile::Contents> contents = read(SimulatedTrustCircle::Call::trustedPeers, error);
        if (!contents)
            return std::nullopt;
        return int(std::max<qint64>(0, contents->integer(SimulatedTrustCircle::kTrustedPeersKey).value_or(0)));
    }

    std::optional<bool> isViewSyncing(const QString& view, Platform::Error* error) const override
    {
        const std::optional<StateFile::Contents> contents = read(SimulatedTrustCircle::Call::viewSyncing, error);
        if (!contents)
            return std::nullopt;
        // A missing list counts as an empty one, so the view is reported as not syncing rather
        // than as an error.
        return contents->texts(SimulatedTrustCircle::kSyncingViewsKey).value_or(QStringList()).contains(view);
    }

private:
    std::optional<StateFile::Contents> read(SimulatedTrustCircle::Call call, Platform::Error* error) const
    {
        // Both causes of failure get the same domain and code; only the message tells them apart.
        // A caller may pass a null error.
        const auto fail = [error](const QString& message) -> std::optional<StateFile::Contents> {
            if (error)
                *error = {QString::fromLatin1(errorDomain), unavailable, message};
            return std::nullopt;
        };
        // Asked before the file is read, so an injected failure wins over whatever the file would
        // have given.
        if (m_circle->m_controls.enter(call))
            return fail(QStringLiteral("the trust daemon cannot be reached"));
        StateFile::Contents contents = m_circle->m_file.read();
        if (contents.error)
            return fail(*contents.error);
        return contents;
    }

    std::shared_ptr<SimulatedTrustCircle> m_circle;
};

SimulatedTrustCircle::SimulatedTrustCircle(const Machine& machine) : m_file(machine.path(QStringLiteral("trust.plist")))
{
}

// shared_from_this() needs a circle already owned by a shared_ptr; on one created on the stack it
// throws std::bad_weak_ptr.
std::shared_ptr<Platform::TrustCircleHandle> SimulatedTrustCircle::create()
{
    // The handle keeps the circle alive while a caller holds it.
    return std::make_shared<SimulatedTrustCircleHandle>(shared_from_this());
}

bool SimulatedTrustCircle::setSecrelleSyncEnabled(bool enabled, QString* error)
{
    return succeeded(m_file.update([enabled](QVariantMap& values) {
        values.insert(kSecrelleSyncKey, enabled);
        return true;
    }), error);
}

bool SimulatedTrustCircle::setViewSyncing(const QString& view, bool syncing, QString* error)
{
    std::optional<QString> refused;  // a list of another kind is never written over
    std::optional<QString> failure = m_file.update([&](QVariantMap& values) {
        // The list is changed as a copy and put back below. When there is none, the reason is in
        // refused and the callback returns false without having altered the values.
        std::optional<QStringList> views = StoredValue::textsToChange(values, m_file.path(), kSyncingViewsKey, &refused);
        if (!views)
            return false;
        // Removing first keeps the list free of duplicates and makes both directions repeatable:
        // with [A, B], turning A on gives [B, A], turning it off gives [B], and turning off an
        // unlisted view changes nothing.
        views->removeAll(view);
        if (syncing)
            views->append(view);
        values.insert(kSyncingViewsKey, *views);
        return true;
    });
    // A failure of the file itself takes precedence; the refusal is reported only when the update
    // had none.
    return succeeded(failure ? failure : refused, error);
}

bool SimulatedTrustCircle::setTrustedPeers(int count, QString* error)
{
    if (count < 0) {
        if (error)
            *error = QStringLiteral("a number of peers cannot be negative");
        return false;
    }
    return succeeded(m_file.update([count](QVariantMap& values) {
        values.insert(kTrustedPeersKey, qint64(count));
        return true;
    }), error);
}

std::optional<int> SimulatedTrustCircle::trustedPeers(QString* error) const
{
    const StateFile::Contents contents = m_file.read();
    if (contents.error) {
        if (error)
            *error = *contents.error;
        return std::nullopt;
    }
    // Clamped while still 64 bits wide, before the narrowing: -3 becomes 0 and 3000000000 becomes
    // 2147483647.
    return int(std::clamp<qint64>(contents.integer(kTrustedPeersKey).value_or(0), 0, std::numeric_limits<int>::max()));
}

} // namespace Simulated
