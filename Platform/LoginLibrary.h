#pragma once

#include <QByteArrayView>
#include <QString>

namespace Platform {

// The login library: announcements to the login window and the users' login password stores.
class LoginLibrary {
public:
    // Results of changeLoginStorePassword(): 0 success, else one of these.
    enum Result { success = 0, noSuchStore = -1, wrongPassword = -2 };

    virtual ~LoginLibrary() = default;
    // Tells the login window that the screen-lock preferences changed.
    virtual void screenLockPreferencesChanged() = 0;
    // Changes the password of the user's login password store (an account name and old and new
    // passwords, as UTF-8 bytes).
    virtual int changeLoginStorePassword(const QString& userName, QByteArrayView oldPassword,
                                         QByteArrayView newPassword) = 0;
};

} // namespace Platform
