#pragma once

#include "Privacy/Framework/PrivacyService.h"

#include <qcoro/qcorotask.h>

// The sensitive-content warning.
class PrivacyNudityDetectionService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool rowEnabled READ rowEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString nudityDetectionEnabledLabel READ nudityDetectionEnabledLabel NOTIFY stateChanged)
    Q_PROPERTY(QString mainFooterText READ mainFooterText CONSTANT)

public:
    // The sensitive-content preferences: "FeatureEnabled" (the feature is offered; assumed when
    // unset), "RowEnabled" (the user may change it here; assumed when unset), "Enabled".
    static const QString kPreferencesDomain;  // "com.orvane.sensitivecontent"

    explicit PrivacyNudityDetectionService(QObject* parent = nullptr);

    bool isAvailable() const { return m_isAvailable; }
    bool rowEnabled() const { return m_rowEnabled; }
    const QString& nudityDetectionEnabledLabel() const { return m_label; }
    // Why the row cannot be changed here, shown while it is disabled.
    QString mainFooterText() const;

    // Re-reads the row state and its on/off label (off the GUI thread); with the flag set, also
    // whether the feature is offered at all.
    QCoro::Task<> refreshNudityDetection(bool updateAvailability);

signals:
    void stateChanged();

private:
    bool m_isAvailable = false;
    bool m_rowEnabled = true;
    QString m_label;
};
