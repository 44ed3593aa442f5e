// Setting 5 of the analytics service: the cloud account's analytics sharing.

#include "PrivacyAnalyticsService.h"

#include "Support/AccountsUtilities.h"
#include "Support/LogFormat.h"
#include "Support/Logging.h"
#include "Platform/Platform.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace {

// The three overloads serve only the log lines below. They write an empty optional as "nil", so a
// missing answer can be told from a real value.
QString describe(const std::optional<Platform::AccountAuthenticationError>& error)
{
    return error ? error->description() : QStringLiteral("nil");
}

// Three outcomes stay apart in the log: "true", "false" and "nil" for a flag the account did not
// report.
QString describe(const std::optional<bool>& flag)
{
    return flag ? QString::fromLatin1(*flag ? "true" : "false") : QStringLiteral("nil");
}

QString describe(const std::optional<QVariantMap>& values)
{
    return values ? LogFormat::map(*values) : QStringLiteral("nil");
}

// The integer a text starts with, as the account server's values are read: leading white
// space, an optional sign, then digits; 0 when there are none.
qint64 leadingInteger(const QString& text)
{
    // Parsing stops at the first character that does not fit instead of failing: " -12x" gives
    // -12, "+7" gives 7, and "abc", "-" or an empty text gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number, so only ASCII digits count and any other ends the number.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        // Checked before multiplying, with room for a last digit of 9, so the next step cannot
        // overflow. A longer number yields the largest or smallest qint64 by its sign, which still
        // reads as non-zero.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + (text.at(i).unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace

std::shared_ptr<Platform::AccountAuthenticationController> PrivacyAnalyticsService::accountAuthController()
{
    // Only a controller that was really made is kept; after a null result the next call tries
    // again, so callers must handle null.
    if (!m_accountAuthController)
        m_accountAuthController = Platform::accountAuthentication().makeController();
    return m_accountAuthController;
}

// Runs up to three blocking calls in turn on the queue: the account, the user's information, then
// the configuration value. After each wait it checks that it is still the current look-up before
// touching a member, because the service may be gone or a newer look-up may have started.
QCoro::Task<> PrivacyAnalyticsService::updateNimbraAnalytics()
{
    QPointer<PrivacyAnalyticsService> self(this);
    const quint64 lookup = ++m_nimbraLookup;
    // A later look-up (the page shown again) takes over from this one.
    const auto current = [&] { return self && self->m_nimbraLookup == lookup; };
    qCInfo(lcSharedLog) << "";

    // Each call is awaited as a named future: a temporary with a destructor inside an awaited
    // expression is destroyed twice by this compiler.
    QFuture<std::optional<Platform::Account>> lookingUp =
        m_queue.run([] { return AccountsUtilities::nimbraAccount(); });
    const std::optional<Platform::Account> account = co_await lookingUp;
    if (!current())
        co_return;
    if (!account) {
        qCInfo(lcSharedLog).noquote() << "Nimbra is nil";
        setHideNimbraAnalytics(true);
        co_return;
    }
    // Kept in the member because a later write passes the same ID.
    m_currentUserAccountID = account->alternateDirectoryID();
    setHideNimbraAnalytics(account->isManagedAccount() || !m_currentUserAccountID);
    if (m_hideNimbraAnalytics) {
        qCInfo(lcSharedLog).noquote() << "Nimbra is managed / AccountID is nil";
        co_return;
    }

    const std::shared_ptr<Platform::AccountAuthenticationController> controller = accountAuthController();
    if (!controller) {
        // The library cannot ask the server: nothing to show.
        setHideNimbraAnalytics(true);
        co_return;
    }
    // The queued jobs get their own copies of the ID and the controller pointer, so they do not
    // read the service's members from another thread.
    const QString accountID = *m_currentUserAccountID;
    QFuture<Platform::AccountAuthenticationController::UserInformationAnswer> asking =
        m_queue.run([controller, accountID] { return controller->userInformation(accountID); });
    const Platform::AccountAuthenticationController::UserInformationAnswer user = co_await asking;
    qCInfo(lcSharedLog).noquote() << QStringLiteral("getUserInformation error: ") + describe(user.error);
    if (!current())
        co_return;
    // Only a missing connection hides the setting here. After other errors the look-up goes on,
    // and without user information the account checks below are skipped.
    if (user.error && user.error->isNotConnectedToInternet()) {
        qCInfo(lcSharedLog) << "";
        setHideNimbraAnalytics(true);
        co_return;
    }
    if (const std::optional<Platform::AccountUserInformation>& information = user.information) {
        qCInfo(lcSharedLog).noquote() << QStringLiteral("isUnderage: ") + describe(information->isUnderage);
        qCInfo(lcSharedLog).noquote() << QStringLiteral("isLegacyStudent: ") + describe(information->isLegacyStudent);
        qCInfo(lcSharedLog).noquote() << QStringLiteral("orvaneIDSecurityLevel: %1").arg(information->securityLevel);
        // A flag the account did not report counts as false, so by itself it does not hide the
        // setting.
        if (information->isUnderage.value_or(false) || information->isLegacyStudent.value_or(false)
            || information->securityLevel == 5) {
            qCInfo(lcSharedLog) << "";
            setHideNimbraAnalytics(true);
            co_return;
        }
    }

    QFuture<Platform::AccountAuthenticationController::ConfigurationAnswer> reading =
        m_queue.run([controller, accountID] { return controller->configurationValues({kNimbraPrivacyKey}, accountID); });
    const Platform::AccountAuthenticationController::ConfigurationAnswer configuration = co_await reading;
    qCInfo(lcSharedLog).noquote() << QStringLiteral("configurationInfo info: ") + describe(configuration.values)
            + QStringLiteral(" error: ") + describe(configuration.error);
    if (!current())
        co_return;
    // Also after a read error: the switch shows the value it has.
    setHideNimbraAnalytics(false);
    // A missing key or a failed read gives an invalid QVariant, which the type check turns away
    // along with values that are not strings, so the last known value stays.
    const QVariant value = configuration.values ? configuration.values->value(kNimbraPrivacyKey) : QVariant();
    if (value.typeId() != QMetaType::QString)
        co_return;
    // Any non-zero leading integer means on: "1" gives true, while "0" and a text without digits,
    // even "true", give false.
    const bool enabled = leadingInteger(value.toString()) != 0;
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Nimbra analytics enabled: ") + QLatin1String(enabled ? "true" : "false");
    // A value read is stored as it is, never written back.
    m_storedNimbraAnalyticsEnabled = enabled;
    // While a write is in flight the switch keeps the user's choice; the value just read is what
    // it returns to if that write fails.
    if (m_nimbraWrites == 0)
        showNimbraAnalyticsEnabled(enabled);
}

void PrivacyAnalyticsService::setNimbraAnalyticsEnabled(bool value)
{
    if (value == m_nimbraAnalyticsEnabled)
        return;
    // Shown before the write starts, so the switch follows the user at once; a failed write takes
    // it back.
    showNimbraAnalyticsEnabled(value);
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Nimbra analytics enabled: ") + QLatin1String(value ? "true" : "false");
    writeNimbraAnalyticsEnabled(value);
}

QCoro::Task<> PrivacyAnalyticsService::writeNimbraAnalyticsEnabled(bool value)
{
    QPointer<PrivacyAnalyticsService> self(this);
    // Counted before the first wait, so a look-up that finishes meanwhile sees the write as
    // pending.
    ++m_nimbraWrites;
    const std::shared_ptr<Platform::AccountAuthenticationController> controller = accountAuthController();
    QFuture<Platform::AccountAuthenticationController::SetAnswer> writing =
        m_queue.run([controller, value, accountID = m_currentUserAccountID] {
            if (!controller)
                return Platform::AccountAuthenticationController::SetAnswer{};
            return controller->setConfigurationValue(value ? QStringLiteral("1") : QStringLiteral("0"), kNimbraPrivacyKey,
                                                     accountID);
        });
    const Platform::AccountAuthenticationController::SetAnswer answer = co_await writing;
    qCInfo(lcSharedLog).noquote() << QStringLiteral("didSucceed: ") + QLatin1String(answer.succeeded ? "true" : "false")
            + QLatin1Char(' ') + describe(answer.error);
    if (!self)
        co_return;
    // Lowered before the test at the end, so that zero there means this was the last write. If a
    // user switches on and then off and the first write fails, the count is still 1 and the switch
    // stays off until the second answers.
    --m_nimbraWrites;
    // A success that comes with an error is handled as a failure. A failure without an error puts
    // the switch back but raises no alert.
    if (answer.succeeded && !answer.error) {
        m_storedNimbraAnalyticsEnabled = value;
        co_return;
    }
    if (answer.error) {
        // The error is stored and announced before the alert is presented, so the alert's title is
        // ready when it opens.
        m_nimbraAnalyticsError = answer.error;
        emit nimbraAnalyticsErrorChanged();
        setPresentingNimbraAnalyticsErrorAlert(true);
    }
    // The switch shows what the account holds, once no later change is on its way.
    if (m_nimbraWrites == 0)
        showNimbraAnalyticsEnabled(m_storedNimbraAnalyticsEnabled);
}

QString PrivacyAnalyticsService::nimbraAnalyticsErrorDescription() const
{
    return m_nimbraAnalyticsError ? m_nimbraAnalyticsError->error.message : QString();
}
