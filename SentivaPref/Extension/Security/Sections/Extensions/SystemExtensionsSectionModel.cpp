#include "SystemExtensionsSectionModel.h"

#include "Authentication/Authentication.h"
#include "Support/CurrentWindow.h"
#include "Support/LocalizedFormat.h"

#include "Platform/SharedLog.h"

#include <QPointer>
#include <QWindow>

// A line of the shared log under the name of the part of the section that wrote it.
#define SECTION_LOG(level, function) \
    QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, function).level(lcSharedLog()).noquote()

namespace {

using Mode = SystemExtensionsManager::Mode;

// The names of a mode's sub-section and of its button (empty for none).
struct SubSectionNames {
    const char* subSection;
    const char* button;
};
SubSectionNames names(Mode mode)
{
    switch (mode) {
    case Mode::empty:
        break;
    case Mode::needsApproval:
        return {"needsApprovalSection", "SystemExtensionsAllowButton"};
    case Mode::needsMultipleApprovals:
        return {"needsMultipleApprovalsSection", "SystemExtensionsDetailsButton"};
    case Mode::requestsDowngrade:
        return {"requestsDowngradeSection", "SystemExtensionsEnableButton"};
    case Mode::needsReboot:
        return {"needsRebootSection", "SystemExtensionsRestartButton"};
    }
    return {"", ""};
}

// The blocked text of a record: by its application's name, else by its developer's.
QString blockedText(const ExtensionWrapper& record)
{
    if (record.applicationName().isEmpty())
        //: Label with developer name
        //% "System software from developer “%@” was blocked from loading."
        return fillPlaceholders(qtTrId("System software from developer “%@” was blocked from loading."),
                                {record.developerName()});
    //: Label with application name
    //% "System software from application “%@” was blocked from loading."
    return fillPlaceholders(qtTrId("System software from application “%@” was blocked from loading."),
                            {record.applicationName()});
}

} // namespace

SystemExtensionsSectionModel::SystemExtensionsSectionModel(QObject* parent)
    : QObject(parent)
    , m_manager(new SystemExtensionsManager(this))
    , m_sheetRows(new ExtensionTogglesModel(m_manager, this))
{
    connect(m_manager, &SystemExtensionsManager::modeChanged, this, &SystemExtensionsSectionModel::contentChanged);
    connect(m_manager, &SystemExtensionsManager::pendingKernelExtensionsChanged, this,
            &SystemExtensionsSectionModel::contentChanged);
    connect(m_manager, &SystemExtensionsManager::pendingSystemExtensionsChanged, this,
            &SystemExtensionsSectionModel::contentChanged);
    connect(m_manager, &SystemExtensionsManager::pendingKernelExtensionsChanged, this,
            &SystemExtensionsSectionModel::sheetHeaderChanged);
    connect(m_manager, &SystemExtensionsManager::isSavingExtensionsChanged, this,
            &SystemExtensionsSectionModel::contentChanged);
}

bool SystemExtensionsSectionModel::startsSave(Mode mode)
{
    return mode == Mode::needsApproval || mode == Mode::needsMultipleApprovals;
}

QWindow* SystemExtensionsSectionModel::window() const
{
    return currentWindow(this);
}

QString SystemExtensionsSectionModel::subSection() const
{
    return QString::fromLatin1(names(m_manager->mode()).subSection);
}

QString SystemExtensionsSectionModel::buttonName() const
{
    return QString::fromLatin1(names(m_manager->mode()).button);
}

bool SystemExtensionsSectionModel::buttonEnabled() const
{
    return !startsSave(m_manager->mode()) || m_manager->canSave();
}

QString SystemExtensionsSectionModel::text() const
{
    switch (m_manager->mode()) {
    case Mode::empty:
        return {};
    case Mode::needsApproval:
        return needsApprovalText();
    case Mode::needsMultipleApprovals:
        //: Label warning about approving multiple apps
        //% "Some system software requires your attention before it can be used."
        return qtTrId("Some system software requires your attention before it can be used.");
    case Mode::requestsDowngrade:
        //: Warning label
        //% "Your current security settings prevent the installation of system extensions."
        return qtTrId("Your current security settings prevent the installation of system extensions.");
    case Mode::needsReboot:
        //: Warning label about restarting Dovra
        //% "New system extensions require a restart before they can be used."
        return qtTrId("New system extensions require a restart before they can be used.");
    }
    return {};
}

QString SystemExtensionsSectionModel::needsApprovalText() const
{
    if (!m_manager->pendingKernelExtensions().isEmpty()) {
        const ExtensionWrapper& record = *m_manager->pendingKernelExtensions().first();
        if (!record.pendingUpgrade())
            return blockedText(record);
        if (record.applicationName().isEmpty())
            //: Label with developer name
            //% "System software from developer “%@” has been updated."
            return fillPlaceholders(qtTrId("System software from developer “%@” has been updated."),
                                    {record.developerName()});
        //: Label with application name
        //% "System software from application “%@” has been updated."
        return fillPlaceholders(qtTrId("System software from application “%@” has been updated."),
                                {record.applicationName()});
    }
    // A record of the system list is never an update, whatever kind it is.
    if (!m_manager->pendingSystemExtensions().isEmpty())
        return blockedText(*m_manager->pendingSystemExtensions().first());
    return {};
}

QString SystemExtensionsSectionModel::buttonTitle() const
{
    switch (m_manager->mode()) {
    case Mode::empty:
        return {};
    case Mode::needsApproval:
        //: Button to allow running 1 app
        //% "Allow"
        return qtTrId("Allow");
    case Mode::needsMultipleApprovals:
        //: Button to list multiple applications to allow
        //% "Details…"
        return qtTrId("Details…");
    case Mode::requestsDowngrade:
        //: Button to shut down Dovra and enable system extensions
        //% "Enable System Extensions…"
        return qtTrId("Enable System Extensions…");
    case Mode::needsReboot:
        //: Button to restart Dovra
        //% "Restart"
        return qtTrId("Restart");
    }
    return {};
}

QString SystemExtensionsSectionModel::sheetHeader() const
{
    if (m_manager->hasBlockedKernelExtensions())
        //: Label above list of apps
        //% "System software from the following developers was blocked from loading. Select those you would like to approve:"
        return qtTrId("System software from the following developers was blocked from loading. Select those you would like to approve:");
    //: Label above list of apps
    //% "System software from the following developers was updated and the system needs to be restarted before it can be used."
    return qtTrId("System software from the following developers was updated and the system needs to be restarted before it can be used.");
}

void SystemExtensionsSectionModel::pressButton()
{
    if (!buttonEnabled())
        return;
    switch (m_manager->mode()) {
    case Mode::empty:
        return;
    case Mode::needsApproval:
        allow();
        return;
    case Mode::needsMultipleApprovals:
        authorizeThen(&SystemExtensionsSectionModel::setShowMultipleApprovalsSheet, "needsMultipleApprovalsSection");
        return;
    case Mode::requestsDowngrade:
        authorizeThen(&SystemExtensionsSectionModel::setShowDowngradeConfirmation, "requestsDowngradeSection");
        return;
    case Mode::needsReboot:
        restart("needsRebootSection");
        return;
    }
}

void SystemExtensionsSectionModel::allow()
{
    QWindow* window = this->window();
    if (!window) {
        SECTION_LOG(critical, "needsApprovalSection") << "Missing window!";
        return;
    }
    // The answer may come on another thread; the save runs on the GUI thread.
    const QPointer<SystemExtensionsSectionModel> self = this;
    const QPointer<QWindow> saveWindow = window;
    m_manager->approvePendingExtension(window, [self, saveWindow](bool approved) {
        if (!approved || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, saveWindow] {
                // The refresh of the update that runs puts the switch back to what is stored.
                if (self && !self->m_manager->saveAllowedExtensions(saveWindow))
                    SECTION_LOG(warning, "needsApprovalSection")
                        << "An update of the extensions is running; this approval is not saved.";
            },
            Qt::QueuedConnection);
    });
}

void SystemExtensionsSectionModel::authorizeThen(void (SystemExtensionsSectionModel::*show)(bool), const char* asker)
{
    if (!m_manager->requiresAdminAuth()) {
        (this->*show)(true);
        return;
    }
    const QPointer<SystemExtensionsSectionModel> self = this;
    Authentication::perform(window(), [self, show, asker](std::shared_ptr<Platform::Authorization>,
                                                          std::optional<Platform::Error> error) {
        if (error) {
            SECTION_LOG(critical, asker) << "Authentication error: " + error->description();
            return;
        }
        if (self)
            (self.data()->*show)(true);
    });
}

void SystemExtensionsSectionModel::restart(const char* asker)
{
    QWindow* window = this->window();
    if (!window) {
        SECTION_LOG(critical, asker) << "Missing window!";
        return;
    }
    m_manager->reboot(window);
}

void SystemExtensionsSectionModel::restartNow()
{
    m_manager->setUserAgreedToReboot(true);
    // Any update of the save still running keeps the progress sheet up; the manager restarts
    // once the last one ended well.
    const bool saving = m_manager->isSavingExtensions();
    m_manager->setShouldShowProgressSheet(saving);
    SECTION_LOG(info, "body") << QStringLiteral("Restart pressed in system extensions alert with isSavingKernelExtensions: ")
                                     + (m_manager->isSavingKernelExtensions() ? QStringLiteral("true")
                                                                              : QStringLiteral("false"));
    if (!saving)
        restart("body");
    m_manager->setShouldPromptForRebootAfterSave(false);
}

void SystemExtensionsSectionModel::restartLater()
{
    m_manager->setUserAgreedToReboot(false);
    m_manager->setShouldShowProgressSheet(false);
    m_manager->refresh();
    m_manager->setShouldPromptForRebootAfterSave(false);
}

void SystemExtensionsSectionModel::shutDown()
{
    QWindow* window = this->window();
    if (window)
        m_manager->downgrade(window);
    else
        SECTION_LOG(critical, "requestsDowngradeSection") << "Missing window!";
    setShowDowngradeConfirmation(false);
}

void SystemExtensionsSectionModel::keepRunning()
{
    setShowDowngradeConfirmation(false);
}

void SystemExtensionsSectionModel::sheetShown()
{
    m_manager->createExtensionsRestorePoint();
}

void SystemExtensionsSectionModel::confirmSheet()
{
    SECTION_LOG(info, "body") << "Ok pressed for multiple extensions sheet";
    // Without a window nothing could be saved: the sheet stays, with the user's choices.
    QWindow* window = this->window();
    if (!window) {
        SECTION_LOG(critical, "body") << "Missing window!";
        return;
    }
    if (!m_manager->canSave()) {
        SECTION_LOG(warning, "body") << "An update of the extensions is running; the sheet stays.";
        return;
    }
    setShowMultipleApprovalsSheet(false);
    m_manager->saveAllowedExtensions(window);  // starts: nothing ran since canSave()
}

void SystemExtensionsSectionModel::cancelSheet()
{
    setShowMultipleApprovalsSheet(false);
    m_manager->restoreAllowedExtensions();
}

void SystemExtensionsSectionModel::setShowMultipleApprovalsSheet(bool show)
{
    if (m_showMultipleApprovalsSheet == show)
        return;
    m_showMultipleApprovalsSheet = show;
    emit showMultipleApprovalsSheetChanged();
}

void SystemExtensionsSectionModel::setShowDowngradeConfirmation(bool show)
{
    if (m_showDowngradeConfirmation == show)
        return;
    m_showDowngradeConfirmation = show;
    emit showDowngradeConfirmationChanged();
}
