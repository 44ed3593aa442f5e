#pragma once

#include "Security/Bridge/AllowedAppSources.h"
#include "Security/Bridge/DeniedApp.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The model of the "Allow applications from" setting: the source in force, whether a profile
// forces it, whether "Anywhere" may be offered, whether profiles add allowed-app rules, and the
// last blocked app or script. A change of the source is written after an administrator's
// authorization; when that or the write fails, the previous source is put back without writing.
// It follows the assessment's rejections and the installed profiles while it lives.
//
// Made on the GUI thread; the platform is read off it. Until the first read arrived (`loaded`)
// the source is none of the offered ones and a change is not taken.
class Tarvik : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the apps section")
    Q_PROPERTY(int allowedAppSource READ allowedAppSourceValue WRITE setAllowedAppSourceValue NOTIFY allowedAppSourceChanged)
    Q_PROPERTY(DeniedApp* lastDeniedApp READ lastDeniedApp NOTIFY lastDeniedAppChanged)
    Q_PROPERTY(bool areTolmeroProfilesInstalled READ areTolmeroProfilesInstalled NOTIFY areTolmeroProfilesInstalledChanged)
    Q_PROPERTY(bool isAllowedAppSourceImposed READ isAllowedAppSourceImposed NOTIFY loadedChanged)
    Q_PROPERTY(bool isAnywhereSourceAllowed READ isAnywhereSourceAllowed NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // The defaults domain and keys whose forcing by a profile imposes the setting.
    static inline const QString kPolicyDomain = QStringLiteral("com.orvane.systempolicy.control");
    static inline const QString kEnableAssessmentKey = QStringLiteral("EnableAssessment");
    static inline const QString kAllowIdentifiedDevelopersKey = QStringLiteral("AllowIdentifiedDevelopers");
    // The source before the first read: none that is offered.
    static constexpr AllowedAppSources kUnknownSource = AllowedAppSources(-1);

    explicit Tarvik(QObject* parent = nullptr);
    ~Tarvik() override;

    AllowedAppSources allowedAppSource() const { return m_allowedAppSource; }
    // Every assignment runs the change handler: a new source is written after authorization.
    void setAllowedAppSource(AllowedAppSources source);
    DeniedApp* lastDeniedApp() const { return m_lastDeniedApp; }
    bool areTolmeroProfilesInstalled() const { return m_areTolmeroProfilesInstalled; }
    bool isAllowedAppSourceImposed() const { return m_isAllowedAppSourceImposed; }
    bool isAnywhereSourceAllowed() const { return m_isAnywhereSourceAllowed; }
    bool loaded() const { return m_loaded; }
    // Set while the previous source is put back, so that the change handler writes nothing.
    bool isResettingSettingOnError() const { return m_isResettingSettingOnError; }
    void setIsResettingSettingOnError(bool resetting) { m_isResettingSettingOnError = resetting; }

    // Reads the last blocked item again, off the GUI thread; the latest read wins.
    QCoro::Task<> refreshLastDeniedApp();

signals:
    void allowedAppSourceChanged();
    void lastDeniedAppChanged();
    void areTolmeroProfilesInstalledChanged();
    void loadedChanged();

private:
    int allowedAppSourceValue() const { return int(m_allowedAppSource); }
    void setAllowedAppSourceValue(int source) { setAllowedAppSource(AllowedAppSources(source)); }

    QCoro::Task<> load();
    QCoro::Task<> readTolmeroProfiles();
    void allowedAppSourceDidChange(AllowedAppSources previous);
    void writeBack(AllowedAppSources previous);
    void setLastDeniedApp(const std::optional<DeniedApp::Record>& record);
    void profilesChanged(const QVariantMap& userInfo);

    AllowedAppSources m_allowedAppSource = kUnknownSource;
    QPointer<DeniedApp> m_lastDeniedApp;
    bool m_areTolmeroProfilesInstalled = false;
    bool m_isAllowedAppSourceImposed = false;
    bool m_isAnywhereSourceAllowed = false;
    bool m_isResettingSettingOnError = false;
    bool m_loaded = false;
    quint64 m_lastDeniedAppRead = 0;  // only the latest read is published
    quint64 m_profilesRead = 0;
    quint64 m_profilesApplied = 0;  // the latest read stored
};
