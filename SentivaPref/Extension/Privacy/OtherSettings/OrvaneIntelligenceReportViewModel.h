#pragma once

#include "OrvaneIntelligenceReportService.h"

#include "Export/JSONDataExportButton.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class DeviceOwnerAuthenticationWindow;
class FileExporterPresenter;

// The state of one intelligence-report page (OrvaneIntelligenceReportView.qml): whether the
// device owner has authenticated (a 420-second window from the latest success, on the platform
// clock), the disable prompt, the picker's choices and the export.
//
// A change of the picker, and an export, ask the owner while the page is locked; the page is
// unlocked until the window ends, after which it asks again on a fresh context. A page that is
// made anew starts locked.
class OrvaneIntelligenceReportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OrvaneIntelligenceReportService* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(bool prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QStringList durationLabels READ durationLabels NOTIFY durationChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY durationChanged)
    Q_PROPERTY(QString promptMessage READ promptMessage NOTIFY durationChanged)
    Q_PROPERTY(bool isAllowed READ isAllowed NOTIFY isAllowedChanged)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY exportEnabledChanged)
    Q_PROPERTY(JSONDataExportButton* exportButton READ exportButton CONSTANT)

public:
    // The name the export proposes.
    static const QString kExportFilename;  // "Orvane_Intelligence_Report.json"

    // Without a presenter the export uses the page's save dialog.
    explicit OrvaneIntelligenceReportViewModel(QObject* parent = nullptr) : OrvaneIntelligenceReportViewModel(nullptr, parent) {}
    explicit OrvaneIntelligenceReportViewModel(FileExporterPresenter* presenter, QObject* parent = nullptr);
    ~OrvaneIntelligenceReportViewModel() override;

    OrvaneIntelligenceReportService* model() const { return m_model; }
    void setModel(OrvaneIntelligenceReportService* model);

    bool authenticated() const;
    DeviceOwnerAuthenticationWindow* authentication() const { return m_authentication; }
    bool prompt() const { return m_prompt; }
    void setPrompt(bool prompt);

    // The text of one duration: "Off" for 0, else days, hours and minutes in full; the plain
    // number when it has no such text.
    static QString durationLabel(double seconds);
    QStringList durationLabels() const;
    // The picker's entry of the shown value; -1 when none shows it.
    int selectedIndex() const;
    // The disable prompt's message, naming the duration in force.
    QString promptMessage() const;
    bool isAllowed() const;
    bool exportEnabled() const;
    JSONDataExportButton* exportButton() const { return m_exportButton; }

    // A choice of the picker: the entry, or the value itself.
    Q_INVOKABLE void select(int index);
    void selectDuration(double seconds);
    // The disable prompt's buttons.
    Q_INVOKABLE void cancelPrompt();
    Q_INVOKABLE void confirmPrompt();
    // The page is shown: whether a profile forbids the report is read again.
    Q_INVOKABLE void appear();

    // The export's action: asks the owner first while the page is locked; the report's bytes,
    // or why there are none.
    QCoro::Task<JSONDataExportButton::ActionResult> exportReport();

signals:
    void modelChanged();
    void authenticatedChanged();
    void promptChanged();
    void durationChanged();
    void isAllowedChanged();
    void exportEnabledChanged();

private:
    void assign(double userPresented, double committed);

    QPointer<OrvaneIntelligenceReportService> m_model;
    DeviceOwnerAuthenticationWindow* m_authentication;
    JSONDataExportButton* m_exportButton;
    bool m_prompt = false;
};
