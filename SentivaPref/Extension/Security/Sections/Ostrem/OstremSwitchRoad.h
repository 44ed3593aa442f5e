#pragma once

#include "Platform/DiskEncryptionService.h"

#include <qcoro/qcorotask.h>

#include <memory>

class Ostrem;

// The Ostrem model's switch road over the disk-encryption service: the administrator prompt, the
// turn-off question, the users-without-password alert, the recovery key made and deleted, the
// conversion started, and the recovery-key sheet offered on the page that asked. The follow-up of
// the prompt acts on the direction the user asked, and ends quietly when the volume got there
// meanwhile.
//
// GUI thread only; owned by the model.
class OstremSwitchRoad {
public:
    explicit OstremSwitchRoad(Ostrem& model) : m_model(model) {}
    OstremSwitchRoad(const OstremSwitchRoad&) = delete;
    OstremSwitchRoad& operator=(const OstremSwitchRoad&) = delete;

    // The switch was set to `enable`, which differs from what is stored.
    void promptThenToggleFDEByDefault(bool enable);

private:
    using Credentials = std::shared_ptr<const Platform::DiskEncryptionCredentials>;
    using Handle = std::shared_ptr<Platform::DiskEncryptionHandle>;

    // `pageDepartures`: the count of pages gone when the user asked.
    void toggleFDEByDefault(bool enable, quint64 pageDepartures);
    void turnOff(Handle handle, Credentials credentials);
    QCoro::Task<> turnOn(Handle handle, Credentials credentials, quint64 pageDepartures);
    QCoro::Task<> disableThenDeleteKey(Handle handle, Credentials credentials);
    void showEmptyPasswordAlert(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName);

    Ostrem& m_model;
};
