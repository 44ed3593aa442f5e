#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// "Require an administrator password to access system-wide settings": on exactly when the
// authorization database's right "system.preferences" is not shared. Read once, off the GUI
// thread, when made. A change moves nothing until an administrator authorized it; then the
// settings lock shares or locks the eight rights together, and the switch shows what the
// database holds afterwards. Lives on the GUI thread; the Advanced sheet makes one each time it is
// shown.
class PreferencesLock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // True from an authorized change until the database answered.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // The rights shared or locked together, in the order the lock takes them.
    static const QStringList kRights;

    explicit PreferencesLock(QObject* parent = nullptr);

    bool isOn() const { return m_isOn; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }

    // A different value asks for authorization and saves; the value shown changes only with the
    // save. Ignored before the setting was read and while a save runs.
    void setIsOn(bool isOn);

    // Whether a right's definition says an administrator password is required: "shared" is a
    // number (or Boolean) that is false.
    static bool isLocked(const std::optional<QVariantMap>& definition);

signals:
    void isOnChanged();
    void loadedChanged();
    void savingChanged();

private:
    QCoro::Task<> load();
    void saveState();
    QCoro::Task<> write(bool wasOn);
    void setSaving(bool saving);

    bool m_isOn = false;
    bool m_loaded = false;
    bool m_saving = false;
};
