#include "OstremEngineRoad.h"

#include "Ostrem.h"
#include "OstremAdministratorPrompt.h"

#include "DiskEncryption/FDEMultiUserTableDatasource.h"
#include "DiskEncryption/OstremTexts.h"
#include "DiskEncryption/ZVFSController.h"
#include "Support/Logging.h"

#include "Platform/Secret.h"

#include <QPointer>
#include <QTimer>

OstremEngineRoad::OstremEngineRoad(Ostrem& model) : m_model(model) {}

void OstremEngineRoad::offerWindow(QWindow* window)
{
    if (ZVFSController* engine = ZVFSController::shared(); engine && !engine->mainWindow())
        engine->setMainWindow(window);
}

void OstremEngineRoad::promptThenToggle(bool fromNimbra)
{
    const bool enable = !m_model.isOn();
    m_model.m_prompt->authenticate(enable ? OstremTexts::enablePromptTitle() : OstremTexts::disablePromptTitle(),
                                   [this, enable, fromNimbra] { toggle(enable, fromNimbra); });
}

void OstremEngineRoad::toggle(bool enable, bool fromNimbra)
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Starting to toggle to ") + Ostrem::boolText(enable)
            + QStringLiteral(" from Nimbra ") + Ostrem::boolText(fromNimbra);
    if (enable == m_model.isOn()) {
        // The volume got there while the prompt was open.
        m_model.logAlreadyThere();
        return;
    }
    ZVFSController* engine = ZVFSController::shared();
    if (!engine) {
        qCCritical(lcSharedLog).noquote() << "zvfsController is nil!";
        return;
    }
    lendCredentialsTo(*engine);
    QPointer<Ostrem> self(&m_model);
    engine->fdeToggle(enable, fromNimbra, [self] {
        if (!self)
            return;
        self->startEncryptionStatusTimer();
        self->refreshStatus();
    });
}

void OstremEngineRoad::promptThenAddressMultiUsers()
{
    m_model.setEnableUsersInProgress(true);
    m_model.m_prompt->authenticate(OstremTexts::enableUsersPromptTitle(), [this] { addressMultiUsers(); });
}

void OstremEngineRoad::addressMultiUsers()
{
    qCInfo(lcSharedLog).noquote() << "Starting to enable multi-users";
    ZVFSController* engine = ZVFSController::shared();
    if (!engine) {
        qCCritical(lcSharedLog).noquote() << "zvfsController is nil!";
        // No request starts, so none ends: the flow is over here.
        m_model.setEnableUsersInProgress(false);
        return;
    }
    lendCredentialsTo(*engine);
    // However the request ends (a validation that fails never calls the handler), the flow is
    // over and its button can be used again.
    connect(engine, &ZVFSController::requestEnded, this, [this] { m_model.setEnableUsersInProgress(false); },
            Qt::SingleShotConnection);
    QPointer<Ostrem> self(&m_model);
    engine->enableUsers([self] {
        if (!self)
            return;
        self->startEncryptionStatusTimer();
        self->refreshStatus();
        self->setEnableUsersInProgress(false);
    });
}

void OstremEngineRoad::lendCredentialsTo(ZVFSController& engine)
{
    const auto& credentials = m_model.m_prompt->credentials();
    if (!credentials)
        return;
    engine.setUnlockCredentials(ZVFSController::UnlockCredentials{Platform::copySecret(credentials->shortName),
                                                                  Platform::copySecret(credentials->password),
                                                                  QString()});
}

// ---- the user flags ------------------------------------------------------------------------

void OstremEngineRoad::refreshUserFlags()
{
    QTimer::singleShot(0, this, &OstremEngineRoad::refreshLockedOutUsers);
    refreshEmptyPasswordUsers();
}

void OstremEngineRoad::usersChangedOutside()
{
    // The flags follow the table's next fetch. A request under way has the table to itself: the
    // change is read once it ended. An engine that has not woken yet fetches it when it does.
    const ZVFSController* engine = ZVFSController::sharedIfAwake();
    FDEMultiUserTableDatasource* table = engine ? engine->multiUsersTableDatasource() : nullptr;
    if (!table)
        return;
    if (engine->unlockCredentials()) {
        connect(engine, &ZVFSController::requestEnded, this, &OstremEngineRoad::usersChangedOutside,
                Qt::ConnectionType(Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    connect(table, &FDEMultiUserTableDatasource::usersChanged, this, &OstremEngineRoad::usersTableChanged,
            Qt::UniqueConnection);
    table->refresh();
}

// The engine's lists are read here, on the GUI thread; the flag follows one turn later, so that it
// changes after everything else of the same refresh.
void OstremEngineRoad::refreshLockedOutUsers()
{
    bool locked = false;
    if (m_model.migrationStatus().isEncrypting()) {
        const FDEMultiUserTableDatasource* table = usersTable();
        locked = table && !table->lockedOutUsers().isEmpty();
    }
    QTimer::singleShot(0, this, [this, locked] { m_model.setHasLockedOutUsers(locked); });
}

void OstremEngineRoad::refreshEmptyPasswordUsers()
{
    const FDEMultiUserTableDatasource* table = usersTable();
    m_model.setHasEmptyPasswordUsers(table && !table->emptyPasswordUsers().isEmpty());
}

FDEMultiUserTableDatasource* OstremEngineRoad::usersTable()
{
    const ZVFSController* engine = ZVFSController::shared();
    FDEMultiUserTableDatasource* table = engine ? engine->multiUsersTableDatasource() : nullptr;
    if (!table)
        return nullptr;
    connect(table, &FDEMultiUserTableDatasource::usersChanged, this, &OstremEngineRoad::usersTableChanged,
            Qt::UniqueConnection);
    if (!table->hasFetched())
        table->ensureFetched();
    return table;
}

void OstremEngineRoad::usersTableChanged()
{
    refreshLockedOutUsers();
    refreshEmptyPasswordUsers();
}
