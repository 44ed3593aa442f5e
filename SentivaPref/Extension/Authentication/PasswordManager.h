#pragma once

#include "Platform/AuthorizationServices.h"
#include "Platform/DirectoryService.h"
#include "Platform/LocalAuthentication.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

// Asks for an administrator's name and password in the platform password sheet over the pane's
// window, and reuses the last verified pair while it still verifies, until reset() (the pane was
// left). The password lives only in this process's memory: never logged or stored, wiped when
// forgotten. GUI thread only.
class PasswordManager : public QObject {
    Q_OBJECT

public:
    // Both present: verified credentials. Anything else: cancelled. Called exactly once, on the
    // GUI thread; the password is the receiver's own copy (wipe it with Platform::wipe after use).
    using CompletionHandler =
        std::function<void(std::optional<Platform::UserRecord> user, std::optional<QString> password)>;

    static PasswordManager& shared();

    // Forgets the password (the user record stays) and the current sheet.
    void reset();
    // The view that asked went, or the host went elsewhere: the sheet up is taken away and
    // completes as cancelled; a password it took, checked or still being checked, is not kept.
    void endSheet();

    // Completes with the cached pair when it still verifies (checked off the GUI thread), without
    // a sheet; otherwise shows a sheet over the window; without a window completes with neither.
    void promptForPasswordInWindow(QWindow* window, const QString& title, CompletionHandler completion);

    // The sheet's delegate: the typed user name resolved to a user id. Answers 2 when the typed
    // password is that user's (and the user may sign in here), else 1.
    void unverifiedDataEntered(uint userID, std::function<void(int verdict)> completion);

    bool requiresAdmin() const { return m_requiresAdmin; }
    void setRequiresAdmin(bool requiresAdmin) { m_requiresAdmin = requiresAdmin; }

    const std::optional<Platform::UserRecord>& cachedUser() const { return m_cachedUser; }
    bool hasCachedPassword() const { return m_cachedPassword.has_value(); }

private:
    PasswordManager() = default;

    QCoro::Task<> prompt(QPointer<QWindow> window, QString title, CompletionHandler completion);
    void showSheet(QWindow* window, const QString& title, CompletionHandler completion);
    Platform::PasswordSheet::Delegate sheetDelegate(std::weak_ptr<Platform::PasswordSheet> sheet);
    Platform::PasswordSheet::Completion sheetCompletion(std::shared_ptr<Platform::PasswordSheet> sheet,
                                                        CompletionHandler completion);
    void verifyEntered(std::weak_ptr<Platform::PasswordSheet> sheet, uint userID, std::function<void(int)> reply);
    QCoro::Task<> verifyCredential(std::shared_ptr<Platform::PasswordSheet> sheet, uint userID, QByteArray typed,
                                   std::function<void(int)> reply);
    QCoro::Task<> sheetFinished(std::shared_ptr<Platform::PasswordSheet> sheet, CompletionHandler completion);
    void clearCache();

    std::optional<Platform::UserRecord> m_cachedUser;
    std::optional<QString> m_cachedPassword;
    std::shared_ptr<Platform::Authorization> m_localAdminAuthorization;
    std::shared_ptr<Platform::PasswordSheet> m_currentSheetController;
    bool m_requiresAdmin = true;
    // The sheet whose verification filled the cache (compared, never dereferenced).
    const Platform::PasswordSheet* m_verifiedBy = nullptr;
    // Moves on every change of the cache, so a check that started before it can tell.
    quint64 m_cacheGeneration = 0;
};
