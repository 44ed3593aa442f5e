#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class OrvaneSentivaPrefsHandler;

// "Log out automatically after inactivity": a machine-wide delay in seconds under
// "com.orvane.autologout.AutoLogOutDelay" of the any-application domain (0: off), and the delay
// last saved by the pane under "com.orvane.sentivapref.logoutvalue", so that turning the feature
// on again brings it back. Reads both once, off the GUI thread, when made; every change of the
// switch or of the minutes is written after an administrator authorized it, and is put back from
// the stored values when authorization is refused or a write is not taken. Lives on the GUI
// thread; the Advanced sheet makes one each time it is shown.
class AutoLogOut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The saved state: the minutes field shows only while it is true.
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    // The switch.
    Q_PROPERTY(bool isToggled READ isToggled WRITE setIsToggled NOTIFY isToggledChanged)
    Q_PROPERTY(double minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)
    // Whether a profile forces the delay; read once, kept for the object's life.
    Q_PROPERTY(bool isAutoLogOutDelayManaged READ isAutoLogOutDelayManaged NOTIFY loadedChanged)
    // False until the stored values were read; changes before that are ignored.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // While a save waits for its authorization: the prompt stands on the sheet's window, which
    // the sheet keeps until it is answered.
    Q_PROPERTY(bool authorizing READ authorizing NOTIFY authorizingChanged)

public:
    static const QString kDelayKey;       // "com.orvane.autologout.AutoLogOutDelay"
    static const QString kRememberedKey;  // "com.orvane.sentivapref.logoutvalue"
    static constexpr double kMinimumMinutes = 5.0;
    static constexpr double kMaximumMinutes = 1440.0;

    explicit AutoLogOut(QObject* parent = nullptr);

    bool isOn() const { return m_isOn; }
    bool isToggled() const { return m_isToggled; }
    double minutes() const { return m_minutes; }
    bool isAutoLogOutDelayManaged() const { return m_isAutoLogOutDelayManaged; }
    bool loaded() const { return m_loaded; }
    bool authorizing() const { return m_authorizing > 0; }

    // A change saves (fromMainToggle true for the switch, false for the minutes).
    void setIsToggled(bool isToggled);
    void setMinutes(double minutes);

    // The minutes the stored values stand for: the delay, or while it is 0 the remembered delay
    // (3600 s when there is none), in whole minutes, rounded down.
    static double readStoredMinutes(const OrvaneSentivaPrefsHandler& handler);
    // The delay in seconds that a number of minutes saves: at least 300, at most 86400.
    static qint64 delaySeconds(double minutes);
    // The process's handler of the any-application domain, for any user on this host.
    static const OrvaneSentivaPrefsHandler& prefsHandler();

signals:
    void isOnChanged();
    void isToggledChanged();
    void minutesChanged();
    void loadedChanged();
    void authorizingChanged();

private:
    struct Stored {
        bool on = false;
        double minutes = 60.0;
    };
    static Stored readStored();

    QCoro::Task<> load();
    void saveState(bool fromMainToggle);
    QCoro::Task<> write(bool fromMainToggle, bool isToggled, double minutes);
    // Puts the changed control back from the stored values (read again).
    QCoro::Task<> putBack(bool fromMainToggle);
    void restore(const Stored& stored, bool fromMainToggle);
    void setIsOn(bool isOn);

    bool m_isOn = false;
    bool m_isToggled = false;
    double m_minutes = 60.0;
    bool m_isAutoLogOutDelayManaged = false;
    bool m_loaded = false;
    // Set while a failed change is put back, so that the put-back is not saved again.
    bool m_isResettingSettingOnError = false;
    // The saves that wait for their authorization.
    int m_authorizing = 0;
};
