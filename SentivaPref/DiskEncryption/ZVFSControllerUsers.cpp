// The engine's unlock-user validation and its promotion to a secure-token user.

#include "ZVFSController.h"

#include "EngineWindows.h"
#include "FDEMultiUserTableDatasource.h"
#include "FDEUser.h"
#include "LocalAuthBridge.h"
#include "SentivaPrefDebugLog.h"
#include "Support/CompletionAnswer.h"
#include "Support/Logging.h"

#include "Platform/DirectoryService.h"
#include "Platform/LocalAuthentication.h"
#include "Platform/Platform.h"
#include "Platform/SafeText.h"
#include "Platform/Secret.h"

#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The promotion sheet's verdict on what was typed: the user must be an administrator whose
// password it is. The check is slow and runs on the pool; the verdict may come from there.
Platform::PasswordSheet::Delegate administratorVerdict(std::weak_ptr<Platform::PasswordSheet> weakSheet)
{
    // The sheet is captured weakly because this delegate is set on that same sheet: a shared
    // pointer kept there would hold the sheet alive through itself. Each path below calls verdict
    // once, with rejected whenever something is lacking.
    return [weakSheet](uint userID, std::function<void(int)> verdict) {
        const std::shared_ptr<Platform::PasswordSheet> sheet = weakSheet.lock();
        if (!sheet) {
            verdict(Platform::PasswordSheet::rejected);
            return;
        }
        sheet->context().credential(
            Platform::LocalAuthenticationContext::typedCredential,
            [userID, verdict](std::optional<QByteArray> typed, std::optional<Platform::Error>) {
                if (!typed) {
                    verdict(Platform::PasswordSheet::rejected);
                    return;
                }
                // The typed bytes are moved into the pool job, not shared with it, so the wipe
                // there acts on the buffer that was checked. The lambda is mutable because wiping
                // changes the captured bytes.
                QThreadPool::globalInstance()->start([userID, verdict, typed = std::move(*typed)]() mutable {
                    Platform::DirectoryService& directory = Platform::directory();
                    const std::optional<Platform::UserRecord> user = directory.user(userID, true);
                    // The order matters: a missing record or a user who is not an administrator
                    // ends the test before the password is verified at all.
                    const bool valid = user && user->isAdministrator && directory.verifyPassword(user->name, typed);
                    Platform::wipe(typed);
                    verdict(valid ? Platform::PasswordSheet::accepted : Platform::PasswordSheet::rejected);
                });
            });
    };
}

// The typed credential as text; none when it is not valid UTF-8.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. The bytes C3 A9 give one character; C3 alone gives none and sets hasError().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Even a failed decode leaves part of the password in text, so it is wiped before being
        // dropped.
        Platform::wipe(text);
        return std::nullopt;
    }
    return text;
}

} // namespace

// Returns false, without ever calling reply, when there is no name or the password is null; the
// caller must then end its request itself. True means the check has started and the answer comes
// through reply. An empty password that is not null passes this test.
bool ZVFSController::_validateUnlockUser(TitleCallback title, UnlockUserReply reply)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("_validateUnlockUser"));
    if (!m_unlockCredentials || m_unlockCredentials->name.isEmpty()) {
        qCWarning(lcSystem).noquote() << "Unlock user name is not available.";
        return false;
    }
    if (m_unlockCredentials->password.isNull()) {
        qCWarning(lcSystem).noquote() << "Unlock user password is not available.";
        return false;
    }
    // The coroutine wipes the password it is given on every exit, so it gets a copy and the stored
    // credentials stay usable. The returned task is dropped; QCoro lets the coroutine run on
    // without it.
    validateUnlockUser(Platform::copySecret(m_unlockCredentials->name), Platform::copySecret(m_unlockCredentials->password),
                       std::move(title), std::move(reply));
    return true;
}

// Looks the user up, then takes the cheapest way that works: an existing secure token, a token
// added with the user's own password, and last an administrator's authorization through promote.
// Arguments come by value because they must outlive the caller across the awaits. Every path wipes
// password and leads to one reply.
QCoro::Task<> ZVFSController::validateUnlockUser(QString name, QString password, TitleCallback title,
                                                 UnlockUserReply reply)
{
    // The controller can be deleted while the coroutine is suspended. The pointer then turns null,
    // so it is tested after each await before a member is used.
    QPointer<ZVFSController> self(this);
    FDEMultiUserTableDatasource* table = multiUsersTableDatasource();
    FDEMultiUserTableDatasource::FetchResult fetched;
    if (table)
        fetched = co_await table->fetchUsersReturningUserWithName(name, true, true);
    if (!self || !fetched.match) {
        if (self)
            qCWarning(lcSystem).noquote() << QStringLiteral("Unlock user (%1) is not found.").arg(Platform::SafeText::escaped(name));
        Platform::wipe(password);
        reply(std::nullopt);
        co_return;
    }
    // Copied out of the result because the promotion's reply captures it and may run after this
    // coroutine has ended.
    const UnlockUser user = *fetched.match;
    SENTIVA_DEBUG_LOG(QStringLiteral("_validateUnlockUser unlockUser: %1").arg(FDEUser::loggedName(user)));
    if (user.hasSecureToken) {
        Platform::wipe(password);
        reply(user);
        co_return;
    }

    // The library takes the user's own password; the copy handed to the pool is wiped there.
    QFuture<std::optional<Platform::Error>> giving =
        QtConcurrent::run([userName = user.record.name, own = Platform::copySecret(password)]() mutable {
            std::optional<Platform::Error> error = Platform::administration().addSecureToken(userName, own);
            Platform::wipe(own);
            return error;
        });
    // The caller's password is kept through this await, since a refusal for lack of authorization
    // still needs it for the promotion.
    const std::optional<Platform::Error> error = co_await giving;
    SENTIVA_DEBUG_LOG(QStringLiteral("addSecureToken result: %1")
                          .arg(error ? error->description() : QStringLiteral("success")));
    if (!self) {
        Platform::wipe(password);
        reply(std::nullopt);
        co_return;
    }
    // The reply carries the record read before the token was added, so its hasSecureToken is still
    // false here and after a promotion.
    if (!error) {
        Platform::wipe(password);
        reply(user);
        co_return;
    }
    // This one code means that somebody else has to vouch for the user. Other errors cannot be
    // solved by asking an administrator and go straight to the error sheet.
    if (error->code == Platform::AdministrationLibrary::secureTokenAuthorizationRequired) {
        if (fetched.secureTokenUsers.isEmpty()) {
            // No one can authorize the token: nothing is shown and the request ends.
            Platform::wipe(password);
            reply(std::nullopt);
            co_return;
        }
        _promoteUserNamed(name, password, std::move(title), fetched.secureTokenUsers,
                          [self, user, reply](bool success, std::optional<OstremAlert> alert) {
                              // A cancelled sheet arrives as false without an alert, so nothing is
                              // shown. The request is answered even if the controller is gone;
                              // only the alert needs it.
                              if (success) {
                                  reply(user);
                                  return;
                              }
                              if (self && alert)
                                  self->showErrorSheet(*alert);
                              reply(std::nullopt);
                          });
        // _promoteUserNamed has made its own copy before returning, so this one can go at once
        // although the promotion is still running.
        Platform::wipe(password);
        co_return;
    }
    Platform::wipe(password);
    showErrorSheet(OstremAlert::fromError(*error));
    reply(std::nullopt);
}

// A plain function in front of the coroutine: it copies the referenced strings before anything
// suspends. References held by the coroutine itself would dangle once the caller wipes or drops
// its strings.
void ZVFSController::_promoteUserNamed(const QString& name, const QString& password, TitleCallback title,
                                       QList<UnlockUser> secureTokenUsers, PromotionReply reply)
{
    promote(Platform::copySecret(name), Platform::copySecret(password), std::move(title), std::move(secureTokenUsers),
            std::move(reply));
}

// Asks for an administrator's password, reads it back from the sheet's context, and uses it on the
// pool to authenticate to the local directory node and request the token. The reply is true on
// success, false with an alert when there is an error to tell, and false alone for a cancel.
QCoro::Task<> ZVFSController::promote(QString name, QString password, TitleCallback title,
                                      QList<UnlockUser> secureTokenUsers, PromotionReply reply)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("_promoteUserNamed"));
    if (secureTokenUsers.isEmpty()) {
        Platform::wipe(password);
        reply(false, std::nullopt);
        co_return;
    }
    // The first secure-token user is the one the sheet names, with the name locked, and the one
    // authenticated later. The empty test above is what makes first() valid.
    const Platform::UserRecord administrator = secureTokenUsers.first().record;
    std::shared_ptr<Platform::PasswordSheet> sheet = Platform::localAuthentication().createPasswordSheet();
    Platform::PasswordSheetOptions options;
    options.anyAdministrator = true;
    // The later steps need the password as typed, so the sheet must be answered by typing and must
    // let the password be read back.
    options.biometricsEnabled = false;
    options.passwordExtractable = true;
    options.title = title ? title(administrator.fullName) : QString();
    options.showsUserNameField = true;
    options.userName = administrator.fullName;
    options.userNameEditable = false;
    //% "Allow"
    options.unlockButtonTitle = qtTrId("Allow");
    sheet->setOptions(options);
    sheet->setDelegate(administratorVerdict(sheet));

    using Outcome = std::pair<bool, std::optional<Platform::Error>>;
    // Turns the sheet's callback into something to await. Both branches below hand their outcome
    // to done, so the await ends whether or not a sheet was shown.
    CompletionAnswer<Outcome> answer;
    std::function<void(Outcome)> done = answer.completion();
    QPointer<ZVFSController> self(this);
    if (EngineWindows::shared().accepting()) {
        // One of the engine's windows: it goes with the page, as if cancelled.
        auto up = std::make_shared<bool>(true);
        sheet->beginSheet(m_mainWindow, [done, up](bool success, std::optional<Platform::Error> error) {
            *up = false;
            done({success, std::move(error)});
        });
        EngineWindows::shared().addPrompt([up] { return *up; },
                                          [weak = std::weak_ptr<Platform::PasswordSheet>(sheet)] {
                                              if (const std::shared_ptr<Platform::PasswordSheet> shown = weak.lock())
                                                  shown->endSheet();
                                          });
    } else {
        done({false, std::nullopt});  // asked for while the page is away: not shown, as if cancelled
    }
    co_await answer.finished();
    // An end without any answer counts as a cancel. From here on the coroutine uses its locals and
    // no members of the controller.
    const Outcome outcome = answer.answer().value_or(Outcome{false, std::nullopt});
    if (!outcome.first) {
        Platform::wipe(password);
        reply(false, outcome.second ? std::optional<OstremAlert>(OstremAlert::fromError(*outcome.second)) : std::nullopt);
        co_return;
    }

    // What the administrator typed, read back from the sheet's context. No context or a password
    // that is not text cannot authorize anything: that is a failure, told to the user.
    Platform::Error bridgeError;
    std::shared_ptr<Platform::LocalAuthenticationContext> context =
        LocalAuthBridge::makeLocalAuthContext(QVariant(sheet->context().externalizedContext()), &bridgeError);
    if (!context) {
        Platform::wipe(password);
        //% "The administrator’s authorization could not be read."
        reply(false, bridgeError.message.isEmpty()
                         ? OstremAlert::withOK(qtTrId("The administrator’s authorization could not be read."))
                         : OstremAlert::fromError(bridgeError));
        co_return;
    }
    // The two fields give four results: text without error is success, text with error is a
    // directory failure, no text with error is a failed read, and no text without error is a
    // password that is not UTF-8.
    struct Promoted {
        std::optional<Platform::Error> error;
        bool credentialIsText = true;
    };
    // The unlock password moves into the job, which wipes it on both of its exits; the coroutine's
    // later returns therefore have nothing left to wipe.
    QFuture<Promoted> promoting = QtConcurrent::run([context, administrator, name,
                                                     unlockPassword = std::move(password)]() mutable {
        Promoted out;
        Platform::Error error;
        std::optional<QByteArray> typed = LocalAuthBridge::copyContextCredential(
            QVariant::fromValue(context), Platform::LocalAuthenticationContext::typedCredential, &error);
        std::optional<QString> entered = typed ? strictUtf8(*typed) : std::nullopt;
        if (typed)
            Platform::wipe(*typed);
        if (!entered) {
            Platform::wipe(unlockPassword);
            out.credentialIsText = false;
            // The read error is passed on only when there were no bytes. With bytes that fail to
            // decode, error says nothing and the general message is used.
            if (!typed)
                out.error = error;
            return out;
        }
        Platform::Error openError;
        const std::shared_ptr<Platform::DirectoryNode> node = Platform::directory().openLocalNode(&openError);
        if (!node) {
            qCWarning(lcSystem).noquote() << QStringLiteral("### Error:%1 File:%2 Line:%3")
                                                 .arg(openError.code)
                                                 .arg(QLatin1String(__FILE__))
                                                 .arg(__LINE__);
            out.error = openError;
        } else if (std::optional<Platform::Error> denied = node->authenticate(administrator.fullName, *entered)) {
            out.error = denied;
        } else {
            QVariantMap payload{{QStringLiteral("Enabled"), 1},
                                {QStringLiteral("Recordname"), name},
                                {QStringLiteral("Password"), unlockPassword}};
            out.error = node->customCall(Platform::DirectoryNode::kSecureTokenSupport, payload);
            // The map's value shares its buffer with unlockPassword. Dropping the map first leaves
            // no second holder in this job when the password is wiped below.
            payload.clear();
        }
        Platform::wipe(*entered);
        Platform::wipe(unlockPassword);
        return out;
    });
    const Promoted promoted = co_await promoting;
    // The sheet is held until the job has finished with its context, and let go before the reply,
    // which may put up an alert.
    sheet.reset();
    // Tested before the plain error, because a failed read sets both and this branch also covers
    // the case with no error at all.
    if (!promoted.credentialIsText) {
        //% "The administrator’s password could not be read."
        reply(false, promoted.error ? OstremAlert::fromError(*promoted.error)
                                    : OstremAlert::withOK(qtTrId("The administrator’s password could not be read.")));
        co_return;
    }
    if (promoted.error) {
        reply(false, OstremAlert::fromError(*promoted.error));
        co_return;
    }
    reply(true, std::nullopt);
}

// The chosen button is ignored and nobody waits for the alert to close, so callers can give their
// reply right after this call.
void ZVFSController::showErrorSheet(const OstremAlert& alert)
{
    OstremAlertPresenter::shared().beginSheet(alert, m_mainWindow, [](int) {});
}
