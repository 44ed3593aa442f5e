#pragma once

#include "Security/Bridge/AnywhereWarningSheetPresenter.h"
#include "Tarvik.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The decisions of the apps section of the security half: the options of the source picker and
// which one is chosen, the texts and button of the last blocked item, and what the section's
// buttons do. The view (AppsSection.qml) declares one inside its root item, which gives it its
// window; the model makes the section's Tarvik and keeps it for its life.
class AppsSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tarvik* tarvik READ tarvik CONSTANT)
    Q_PROPERTY(AnywhereWarningSheetPresenter* warningSheet READ warningSheet CONSTANT)
    // The picker's options, in order: maps with "value" (the source) and "key" (its text's key).
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY sourceOptionsChanged)
    // The option of the source in force; -1 when it is none of them.
    Q_PROPERTY(int selectedSourceIndex READ selectedSourceIndex NOTIFY selectedSourceIndexChanged)
    Q_PROPERTY(bool pickerEnabled READ pickerEnabled NOTIFY sourceOptionsChanged)
    Q_PROPERTY(QString lastDeniedAppText READ lastDeniedAppText NOTIFY lastDeniedAppChanged)
    Q_PROPERTY(QString lastDeniedAppExplanation READ lastDeniedAppExplanation NOTIFY lastDeniedAppChanged)
    Q_PROPERTY(QString allowButtonTitle READ allowButtonTitle NOTIFY lastDeniedAppChanged)
    // The allow button of a script is drawn prominent and red.
    Q_PROPERTY(bool allowButtonProminent READ allowButtonProminent NOTIFY lastDeniedAppChanged)

public:
    // What "Show Profiles…" opens.
    static inline const QString kProfilesURL = QStringLiteral("x-orvane.zemvar:com.orvane.Profiles-Settings.extension");

    explicit AppsSectionModel(QObject* parent = nullptr);

    Tarvik* tarvik() const { return m_tarvik; }
    AnywhereWarningSheetPresenter* warningSheet() const { return &AnywhereWarningSheetPresenter::shared(); }
    QVariantList sourceOptions() const;
    int selectedSourceIndex() const;
    bool pickerEnabled() const { return m_tarvik->loaded() && !m_tarvik->isAllowedAppSourceImposed(); }
    QString lastDeniedAppText() const;
    QString lastDeniedAppExplanation() const;
    QString allowButtonTitle() const;
    bool allowButtonProminent() const;

    // The user chose the option at the index.
    Q_INVOKABLE void chooseSource(int index);
    // The allow button: lets the last blocked item run, on the view's window.
    Q_INVOKABLE void allowLastDeniedApp();
    // "Show Profiles…": opens the profiles settings; the system beeps when that fails.
    Q_INVOKABLE void showProfiles();
    // On appearance and every tick of the section's timer.
    Q_INVOKABLE void refreshLastDeniedApp();

signals:
    void sourceOptionsChanged();
    void selectedSourceIndexChanged();
    void lastDeniedAppChanged();

private:
    QList<AllowedAppSources> offeredSources() const;

    Tarvik* m_tarvik;
};
