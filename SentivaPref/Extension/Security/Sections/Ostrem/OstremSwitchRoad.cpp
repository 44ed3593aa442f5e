/*
 * Carries a switch request from the administrator prompt to the finished change of the volume.
 * After the prompt, toggleFDEByDefault() branches into turnOn() or turnOff(), whose service calls
 * run on worker threads while the model is touched on the GUI thread. Each request has a number
 * that travels through callbacks and coroutines, and beginChanging() and end() ignore a number
 * that is no longer current. beginChanging() makes the status reader put off its reads; end()
 * lifts that, sets the switch to the stored state and lets the reader catch up.
 */
#include "OstremSwitchRoad.h"

#include "Ostrem.h"
#include "OstremAdministratorPrompt.h"
#include "OstremStatusReader.h"

#include "DiskEncryption/OstremAlertPresenter.h"
#include "DiskEncryption/OstremTexts.h"
#include "Support/Logging.h"

#include "Platform/Secret.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {

// A request's own copy of the administrator, wiped when the last holder lets go of it.
std::shared_ptr<const Platform::DiskEncryptionCredentials> requestCredentials(
    const Platform::DiskEncryptionCredentials& from)
{
    // The object itself is created non-const, so casting const away to wipe it is allowed. The
    // wipe has to come before the delete, while the secrets can still be reached.
    return std::shared_ptr<const Platform::DiskEncryptionCredentials>(
        new Platform::DiskEncryptionCredentials{Platform::copySecret(from.shortName), Platform::copySecret(from.password)},
        [](const Platform::DiskEncryptionCredentials* credentials) {
            auto* owned = const_cast<Platform::DiskEncryptionCredentials*>(credentials);
            owned->wipe();
            delete owned;
        });
}

} // namespace

// Numbers start at 1, which leaves 0 free to mean no request. A new request replaces the current
// one, so a late callback of the older one no longer matches and changes nothing. The page
// departures are counted before the prompt opens, so that leaving the page during the prompt
// counts too.
void OstremSwitchRoad::promptThenToggleFDEByDefault(bool enable)
{
    const quint64 departures = m_model.m_pageDepartures;
    const quint64 request = m_request = ++m_requests;
    m_changing = false;
    QPointer<Ostrem> self(&m_model);
    m_model.m_prompt->authenticate(
        enable ? OstremTexts::enablePromptTitle() : OstremTexts::disablePromptTitle(),
        [this, enable, departures, request] { toggleFDEByDefault(enable, departures, request); },
        [self, request] {
            if (self)
                self->m_switchRoad->end(request);
        });
}

// A repeated call for the same request does nothing, so the reader's published mark is moved once
// per request.
void OstremSwitchRoad::beginChanging(quint64 request)
{
    if (request != m_request || m_changing)
        return;
    m_changing = true;
    m_model.m_reader->ownChangeBegan();
}

void OstremSwitchRoad::end(quint64 request)
{
    if (request != m_request)
        return;
    // The request is cleared first: while changing() still held, readDeferredChanges() would
    // merely defer the read again. A second end() with the same number then finds no match and
    // returns. A cancelled prompt ends with changed false, and the switch simply goes back to
    // isOn().
    m_request = 0;
    const bool changed = std::exchange(m_changing, false);
    m_model.setOstremToggleState(m_model.isOn());
    if (changed)
        m_model.m_reader->readDeferredChanges();
}

// Compares the wanted direction with isOn() again, since the prompt may have stood open for a
// while. If the user asked for on and a refresh has published on meanwhile, the request ends
// without touching the volume. A missing manager or administrator is logged and ends it too.
void OstremSwitchRoad::toggleFDEByDefault(bool enable, quint64 pageDepartures, quint64 request)
{
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Starting to toggle to ") + Ostrem::boolText(enable);
    // A road that leaves the volume as it was puts the switch back to what is stored at once.
    if (enable == m_model.isOn()) {
        // The volume got there meanwhile, turned on or off from outside: nothing is left to do.
        m_model.logAlreadyThere();
        end(request);
        return;
    }
    if (!m_model.m_ostremManager) {
        qCCritical(lcSharedLog).noquote() << "ostremManager is nil!";
        end(request);
        return;
    }
    const auto& administrator = m_model.m_prompt->credentials();
    if (!administrator) {
        qCCritical(lcSharedLog).noquote() << "cryptoUser is nil!";
        end(request);
        return;
    }
    Credentials credentials = requestCredentials(*administrator);
    if (enable)
        turnOn(m_model.m_ostremManager, std::move(credentials), pageDepartures, request);
    else
        turnOff(m_model.m_ostremManager, std::move(credentials), request);
}

void OstremSwitchRoad::turnOff(std::shared_ptr<Platform::DiskEncryptionHandle> handle, Credentials credentials,
                               quint64 request)
{
    const OstremAlert alert{OstremTexts::turnOffQuestionTitle(), OstremTexts::turnOffQuestionMessage(),
                            {OstremTexts::turnOffButton(), OstremTexts::cancelButton()}};
    QPointer<Ostrem> self(&m_model);
    const bool shown = OstremAlertPresenter::shared().beginSheet(
        alert, m_model.window(), [self, handle, credentials, request](int button) {
            if (!self)
                return;
            // Button 0 is the turn-off button, first in the list above; any other result counts as
            // cancel. Until the question is confirmed nothing has changed, so the reader goes on
            // reading.
            if (button != 0) {
                self->m_switchRoad->end(request);
                return;
            }
            // Comes before the new migration status: a reading still under way could otherwise
            // overwrite it with the state from before the change.
            self->m_switchRoad->beginChanging(request);
            self->setMigrationStatus(OstremMigrationStatus::reverting(OstremMigrationStatus::RunningStatus::running));
            self->startEncryptionStatusTimer();
            self->m_switchRoad->disableThenDeleteKey(handle, credentials, request);
        });
    if (!shown) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        end(request);
    }
}

QCoro::Task<> OstremSwitchRoad::disableThenDeleteKey(std::shared_ptr<Platform::DiskEncryptionHandle> handle,
                                                     Credentials credentials, quint64 request)
{
    QPointer<Ostrem> self(&m_model);
    struct Outcome {
        std::optional<Platform::Error> disableError;
        std::optional<Platform::Error> deleteError;
    };
    QFuture<Outcome> disabling = QtConcurrent::run([handle, credentials] {
        Outcome outcome;
        Platform::Error error;
        if (!handle->disable(*credentials, &error)) {
            outcome.disableError = error;
            // The key still unlocks the volume, which stays encrypted: it is kept.
            return outcome;
        }
        // Reached only after a successful disable. The mechanism is taken from a status read at
        // this point, not from one read before the disable.
        if (!handle->deleteRecoveryKey(*credentials, Platform::escrowMechanism(handle->status()), &error))
            outcome.deleteError = error;
        return outcome;
    });
    // Gives up this coroutine's share before the wait, so that the administrator can be wiped as
    // soon as the other holders are done rather than after the refresh.
    credentials.reset();
    const Outcome outcome = co_await disabling;
    if (!self)
        co_return;
    if (outcome.disableError)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to disable Ostrem: ") + outcome.disableError->description();
    if (outcome.deleteError)
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to delete recovery key: ") + outcome.deleteError->description();
    // The refresh comes before end(), which sets the switch from isOn(). After a failed disable it
    // also replaces the reverting status set when the question was confirmed.
    co_await m_model.refreshStatus();
    if (self)
        end(request);
}

QCoro::Task<> OstremSwitchRoad::turnOn(std::shared_ptr<Platform::DiskEncryptionHandle> handle, Credentials credentials,
                                       quint64 pageDepartures, quint64 request)
{
    QPointer<Ostrem> self(&m_model);
    QFuture<QList<Platform::DiskEncryptionUser>> asking =
        QtConcurrent::run([handle] { return handle->usersWithEmptyPasswords(); });
    const QList<Platform::DiskEncryptionUser> withoutPasswords = co_await asking;
    if (!self)
        co_return;
    // Checked before beginChanging(), so a request stopped here has not put off any reading or
    // changed the volume.
    if (!withoutPasswords.isEmpty()) {
        showEmptyPasswordAlert(withoutPasswords, credentials->shortName, request);
        co_return;
    }
    beginChanging(request);

    struct Created {
        bool created = false;
        Platform::Error error;
    };
    QFuture<Created> creating = QtConcurrent::run([handle, credentials] {
        Created result;
        std::optional<Platform::RecoveryKey> key = handle->createRecoveryKey(
            std::nullopt, *credentials, Platform::escrowMechanism(handle->status()), &result.error);
        result.created = bool(key);
        // The model reads keys through its refresh: this one is not kept.
        if (key)
            Platform::wipe(key->text);
        return result;
    });
    const Created created = co_await creating;
    if (!self)
        co_return;
    // The converting status is not set and the timer not started yet, so there is nothing to undo:
    // ending the request puts the switch back and lets deferred changes be read.
    if (!created.created) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to create recovery key: ") + created.error.description();
        end(request);
        co_return;
    }

    m_model.setMigrationStatus(OstremMigrationStatus::converting(OstremMigrationStatus::RunningStatus::running));
    m_model.startEncryptionStatusTimer();

    struct Enabled {
        std::optional<Platform::Error> error;
    };
    QFuture<Enabled> enabling = QtConcurrent::run([handle, credentials] {
        Enabled result;
        Platform::Error error;
        QList<Platform::DiskEncryptionUser> users;
        if (!handle->enable(*credentials, &error, &users))
            result.error = error;
        return result;
    });
    credentials.reset();
    const Enabled enabled = co_await enabling;
    if (!self)
        co_return;
    // A failure does not return here. The refresh below still has to replace the converting status
    // set before the call, and end() has to release the switch.
    if (enabled.error) {
        if (enabled.error->code == Platform::DiskEncryptionService::usersHaveEmptyPasswords)
            qCCritical(lcSharedLog).noquote() << "attempted to enable Ostrem when users have empty passwords.";
        else
            qCCritical(lcSharedLog).noquote() << QStringLiteral("failed to enable Ostrem: ") + enabled.error->description();
    }

    // The recovery-key sheet is offered only when encryption was turned on, and once the refresh
    // has published the key and isOn, so that the page can show it at once.
    bool offer = false;
    if (!enabled.error) {
        QFuture<Platform::DiskEncryptionHandle::Status> reading =
            QtConcurrent::run([handle] { return handle->status(); });
        const Platform::DiskEncryptionHandle::Status status = co_await reading;
        if (!self)
            co_return;
        // With a personal mechanism, a totalTrustedPeers of 1 offers the sheet and 2 does not.
        // After a failed enable this is skipped and offer stays false.
        offer = status.totalTrustedPeers < 2 && status.mechanisms.testFlag(Platform::RecoveryMechanism::personal);
    }
    co_await m_model.refreshStatus();
    if (!self)
        co_return;
    end(request);
    // Only while the page the user asked on stands: a page shown later never opens it on its own.
    m_model.setShowRecoveryKeySheet(offer && m_model.isOn() && pageDepartures == m_model.m_pageDepartures);
}

void OstremSwitchRoad::showEmptyPasswordAlert(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName,
                                              quint64 request)
{
    OstremAlert alert;
    alert.messageText = OstremTexts::emptyPasswordAlertTitle();
    alert.informativeText = OstremTexts::emptyPasswordText(users, shortName);
    alert.buttons.append(OstremTexts::cancelButton());
    QPointer<Ostrem> self(&m_model);
    const bool shown = OstremAlertPresenter::shared().beginSheet(alert, m_model.window(), [self, request](int button) {
        if (!self)
            return;
        // Ending first matters: applyReading() leaves the switch alone while a request is under
        // way. Button 0 is the alert's single button; another result ends the request without a
        // refresh.
        self->m_switchRoad->end(request);
        if (button == 0)
            self->refreshStatus();
    });
    if (!shown) {
        qCCritical(lcSharedLog).noquote() << "Missing window!";
        end(request);
    }
}
