#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "StateFile.h"
#include "Platform/SensitiveContentPreferences.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace Simulated {

class SimulatedNotificationCenter;

// The sensitive-content warning's preferences in sensitivecontent.plist: "FeatureEnabled" (the
// feature is offered; missing means not), "RowEnabled" (the settings row may be used; missing
// means it may) and "Enabled" (the warning is on; missing means off). A write that changes them
// posts MavrelSettingsEffectiveStoreChanged on the machine-wide system center; the preferences
// pass every such post, from this process or another, on to the in-process center.
//
// The object is also the shared model of the platform's sensitive-content settings page.
class SENTIVA_SIMULATED_EXPORT SimulatedSensitiveContentPreferences final : public QObject, public Platform::SensitiveContentPreferences {
    Q_OBJECT
    Q_PROPERTY(bool featureEnabled READ featureEnabled NOTIFY changed)
    Q_PROPERTY(bool rowEnabled READ rowEnabled NOTIFY changed)
    // The page's switch: while a change the page made is being written, the change.
    Q_PROPERTY(bool enabled READ shownEnabled WRITE setEnabledFromPage NOTIFY changed)
    // Why the page's last change could not be stored, until the page has said it; empty: none.
    Q_PROPERTY(QString writeFailure READ writeFailure NOTIFY writeFailureChanged)

public:
    static const QString kFeatureEnabledKey;  // "FeatureEnabled"
    static const QString kRowEnabledKey;      // "RowEnabled"
    static const QString kEnabledKey;         // "Enabled"

    SimulatedSensitiveContentPreferences(const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter,
                                         std::shared_ptr<SimulatedNotificationCenter> localCenter);
    ~SimulatedSensitiveContentPreferences() override;

    bool featureEnabled() const override;
    bool rowEnabled() const override;
    QString enabledLabel() const override;
    QString rowIconIdentifier() const override;
    QString mainFooterText() const override;

    bool enabled() const;
    // What the machine's own tools do: false with the reason when the preferences cannot be
    // written. A change that was stored but could not be announced sets *unannounced.
    bool setValue(const QString& key, bool value, QString* error, QString* unannounced);
    const QString& stateFile() const { return m_file.path(); }

    QString writeFailure() const { return m_writeFailure; }
    // The page has said the failure.
    Q_INVOKABLE void dismissWriteFailure();

signals:
    // The effective settings changed (the page follows it).
    void changed();
    void writeFailureChanged();

private:
    bool shownEnabled() const;
    void setEnabledFromPage(bool enabled);

    StateFile m_file;
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    std::shared_ptr<SimulatedNotificationCenter> m_localCenter;
    QMutex m_writeMutex;  // one change of this process at a time
    // The page's last change while it is being written, and how many it made.
    std::optional<bool> m_requested;
    quint64 m_pageChanges = 0;
    QString m_writeFailure;
    // The page's changes, written one after another off the GUI thread (a file another process
    // holds locked keeps a change waiting). Last, so that it is gone, its writes ended, before
    // anything they use.
    QThreadPool m_pageWrites;
};

} // namespace Simulated
