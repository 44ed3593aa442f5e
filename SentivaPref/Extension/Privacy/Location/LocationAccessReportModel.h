#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

// The location-access report's state as its page and the main list show it.
class LocationAccessReportModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(SupportedStates state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY stateChanged)

public:
    enum class SupportedStates { sixMonths, sevenDays, off };
    Q_ENUM(SupportedStates)

    // The access recorder's retention in days: "RetentionDays".
    static const QString kAccessRecorderDomain;  // "com.orvane.locationaccessrecorder"

    explicit LocationAccessReportModel(QObject* parent = nullptr) : QObject(parent) {}

    // Reads the platform's access recorder: sixMonths for 180 days, sevenDays for 7, off for
    // anything else. Blocks: not on the GUI thread.
    static SupportedStates currentState();

    // currentState() as last read by refresh(); off until then.
    SupportedStates state() const { return m_state; }
    bool isOn() const { return m_state != SupportedStates::off; }
    QCoro::Task<> refresh();

signals:
    void stateChanged();

private:
    SupportedStates m_state = SupportedStates::off;
};
