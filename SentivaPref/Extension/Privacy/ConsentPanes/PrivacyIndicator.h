#pragma once

#include "Privacy/Framework/ServiceContentView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The "Privacy Indicators" setting: true when the privacy indicators of camera and microphone
// use also show on external displays that are in full screen. The window server keeps the
// opposite flag, suppressing the indicator there, and may not allow it to be suppressed at all.
// Each page that shows the setting makes its own model, which reads both off the GUI thread; a
// change moves the switch at once, is written after an administrator authorized it, and the
// switch then shows what the window server read back. Lives on the GUI thread.
class PrivacyIndicator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
    // Whether the window server allows the indicator to be suppressed: the section shows only then.
    Q_PROPERTY(bool suppressionAllowed READ suppressionAllowed NOTIFY loadedChanged)
    // True once both were read.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit PrivacyIndicator(QObject* parent = nullptr);

    bool state() const { return m_state; }
    bool suppressionAllowed() const { return m_suppressionAllowed; }
    bool loaded() const { return m_loaded; }

    // The switch turned to a new value: shown at once; written once authorized, else put back.
    Q_INVOKABLE void changeState(bool state);

    // The section a page adds to show the setting (it makes its own model).
    static ServiceContentView toggleView();

signals:
    void stateChanged();
    void loadedChanged();

private:
    void setState(bool state);
    QCoro::Task<> load();
    QCoro::Task<> write(bool state);

    bool m_state = false;
    bool m_suppressionAllowed = false;
    bool m_loaded = false;
};
