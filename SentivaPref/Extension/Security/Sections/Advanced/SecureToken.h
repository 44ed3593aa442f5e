#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class OrvaneSentivaPrefsHandler;

// "Turn on screen saver when login token is removed": the current user's integer
// "tokenRemovalAction" of "com.orvane.screensaver" (non-zero: on). Offered only to a user who
// signs in with a token; disabled while a profile forces the screen saver's password settings or
// no password is required at all. Read once, off the GUI thread, when made; a change is written
// after an administrator authorized it and put back from the stored value otherwise. Not the
// disk-unlock credentials of disk encryption. Lives on the GUI thread; the Advanced sheet makes
// one each time it is shown.
class SecureToken : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(bool isPresent READ isPresent NOTIFY loadedChanged)
    Q_PROPERTY(bool isManaged READ isManaged NOTIFY loadedChanged)
    Q_PROPERTY(bool isPasswordNotRequired READ isPasswordNotRequired NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    static const QString kScreenSaverDomain;  // "com.orvane.screensaver"
    static const QString kTokenRemovalActionKey;

    explicit SecureToken(QObject* parent = nullptr);

    bool isOn() const { return m_isOn; }
    bool isPresent() const { return m_isPresent; }
    bool isManaged() const { return m_isManaged; }
    bool isPasswordNotRequired() const { return m_isPasswordNotRequired; }
    bool loaded() const { return m_loaded; }

    // Takes the value at once and saves it. Ignored before the setting was read.
    void setIsOn(bool isOn);

    // The process's handler of the screen-saver domain, for the current user on any host.
    static const OrvaneSentivaPrefsHandler& prefsHandler();

signals:
    void isOnChanged();
    void loadedChanged();

private:
    QCoro::Task<> load();
    void saveState();
    QCoro::Task<> write(bool isOn);
    QCoro::Task<> putBack();
    void restore(bool storedOn);

    bool m_isOn = false;
    bool m_isPresent = false;
    bool m_isManaged = false;
    bool m_isPasswordNotRequired = false;
    bool m_loaded = false;
    bool m_isResettingSettingOnError = false;
};
