#pragma once

#include "ExtensionTogglesModel.h"
#include "SystemExtensionsManager.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QWindow;

// The decisions of the system-extensions part of the apps section: which sub-section shows (one
// text and one button, by the manager's mode), what the button does, the authorization before
// the approval sheet and the shut-down confirmation, the restart question's answers and the
// sheet's buttons. The view (SystemExtensionsSection.qml) declares one inside its root item,
// which gives it its window; the model makes the section's manager and keeps it for its life.
// The manager's own flags present the error alert, the restart question and the progress sheet.
class SystemExtensionsSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SystemExtensionsManager* manager READ manager CONSTANT)
    // The sub-section shown: "needsApprovalSection", "needsMultipleApprovalsSection",
    // "requestsDowngradeSection", "needsRebootSection", or empty for none.
    Q_PROPERTY(QString subSection READ subSection NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY contentChanged)
    // The objectName of the sub-section's button.
    Q_PROPERTY(QString buttonName READ buttonName NOTIFY contentChanged)
    // False while the button would start a save and an update of an earlier save runs.
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY contentChanged)
    Q_PROPERTY(bool showMultipleApprovalsSheet READ showMultipleApprovalsSheet NOTIFY showMultipleApprovalsSheetChanged)
    Q_PROPERTY(bool showDowngradeConfirmation READ showDowngradeConfirmation NOTIFY showDowngradeConfirmationChanged)
    // The approval sheet's header and rows.
    Q_PROPERTY(QString sheetHeader READ sheetHeader NOTIFY sheetHeaderChanged)
    Q_PROPERTY(ExtensionTogglesModel* sheetRows READ sheetRows CONSTANT)

public:
    explicit SystemExtensionsSectionModel(QObject* parent = nullptr);

    SystemExtensionsManager* manager() const { return m_manager; }
    QString subSection() const;
    QString text() const;
    QString buttonTitle() const;
    QString buttonName() const;
    bool buttonEnabled() const;
    bool showMultipleApprovalsSheet() const { return m_showMultipleApprovalsSheet; }
    bool showDowngradeConfirmation() const { return m_showDowngradeConfirmation; }
    QString sheetHeader() const;
    ExtensionTogglesModel* sheetRows() const { return m_sheetRows; }

    // The sub-section's button: "Allow", "Details…", "Enable System Extensions…" or "Restart".
    Q_INVOKABLE void pressButton();

    // The restart question's buttons; it closes after either.
    Q_INVOKABLE void restartNow();
    Q_INVOKABLE void restartLater();
    // The shut-down confirmation's buttons; it closes after either.
    Q_INVOKABLE void shutDown();
    Q_INVOKABLE void keepRunning();

    // The approval sheet: shown (each time), "OK", "Cancel". "OK" while an update of an earlier
    // save runs keeps the sheet with its switches: nothing would be saved.
    Q_INVOKABLE void sheetShown();
    Q_INVOKABLE void confirmSheet();
    Q_INVOKABLE void cancelSheet();

signals:
    void contentChanged();
    void showMultipleApprovalsSheetChanged();
    void showDowngradeConfirmationChanged();
    void sheetHeaderChanged();

private:
    QString needsApprovalText() const;
    void allow();
    // Shows the sheet or the confirmation, after an administrator authorized it where the
    // manager asks for one; `asker` names the sub-section in the log.
    void authorizeThen(void (SystemExtensionsSectionModel::*show)(bool), const char* asker);
    // The restart or shut down over the view's window; `asker` names who asked in the log.
    void restart(const char* asker);
    void setShowMultipleApprovalsSheet(bool show);
    void setShowDowngradeConfirmation(bool show);
    QWindow* window() const;
    // Whether the button of that mode's sub-section starts a save ("Allow", "Details…").
    static bool startsSave(SystemExtensionsManager::Mode mode);

    SystemExtensionsManager* const m_manager;
    ExtensionTogglesModel* const m_sheetRows;
    bool m_showMultipleApprovalsSheet = false;
    bool m_showDowngradeConfirmation = false;
};
