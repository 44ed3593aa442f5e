#pragma once

#include "Privacy/Framework/PrivacyService.h"
#include "Support/SerialQueue.h"


#include <qcoro/qcorotask.h>

#include <memory>

namespace Platform {
class SensitiveContentPreferences;
}

// The sensitive-content warning's row: whether the platform offers the feature, whether the row
// may be used, and its on/off label, as the platform's sensitive-content preferences answer. The
// row and the label follow every change of the effective settings; the page is the platform's.
//
// The preferences are read off the GUI thread, one reading after the other in the order they
// were asked for; each reading is applied on the GUI thread and announces its fields, changed or
// not. Until the first refresh or change the row is unavailable, disabled and unlabelled.
class PrivacyNudityDetectionService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)
    Q_PROPERTY(bool rowEnabled READ rowEnabled NOTIFY rowEnabledChanged)
    Q_PROPERTY(QString nudityDetectionEnabledLabel READ nudityDetectionEnabledLabel NOTIFY nudityDetectionEnabledLabelChanged)
    Q_PROPERTY(QString mainFooterText READ mainFooterText NOTIFY mainFooterTextChanged)

public:
    explicit PrivacyNudityDetectionService(QObject* parent = nullptr);
    ~PrivacyNudityDetectionService() override;

    bool isAvailable() const { return m_isAvailable; }
    bool rowEnabled() const { return m_rowEnabled; }
    const QString& nudityDetectionEnabledLabel() const { return m_label; }
    // Why the row cannot be used, shown while it is disabled (read with the row's state).
    const QString& mainFooterText() const { return m_mainFooterText; }

    // Re-reads the row's state and its label; with the flag set, also whether the feature is
    // offered at all.
    QCoro::Task<> refreshNudityDetection(bool updateAvailability);

    ServiceContentView contentView() override;

signals:
    void isAvailableChanged();
    void rowEnabledChanged();
    void nudityDetectionEnabledLabelChanged();
    void mainFooterTextChanged();

private:
    struct Reading {
        bool available = false;
        bool rowEnabled = false;
        QString label;
        QString mainFooterText;
    };
    static Reading read(const std::shared_ptr<Platform::SensitiveContentPreferences>& preferences);
    void apply(const Reading& reading, bool updateAvailability);

    std::shared_ptr<Platform::SensitiveContentPreferences> m_preferences;
    bool m_isAvailable = false;
    bool m_rowEnabled = false;
    QString m_label;
    QString m_mainFooterText;
    // The readings, in order. An answer can be taken in before an older one whose turn on the GUI
    // thread has not come yet (an awaited reading that has already ended goes on at once): only
    // an answer newer than the last one applied is applied.
    SerialQueue m_readQueue;
    quint64 m_readsStarted = 0;
    quint64 m_readsApplied = 0;
    // An older reading that was to update the availability was passed over: the next applied does.
    bool m_availabilityDue = false;
};
