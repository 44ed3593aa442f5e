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

    // The switch's request is under way: from the switch set to what is not stored to the end of
    // its road (the prompt, the turn-off question or the users alert, the volume's change). The
    // switch keeps the user's value meanwhile and shows what is stored once it ended.
    bool underWay() const { return m_request != 0; }
    // Its own change of the volume runs: readings wait until the request ended.
    bool changing() const { return underWay() && m_changing; }

private:
    using Credentials = std::shared_ptr<const Platform::DiskEncryptionCredentials>;
    using Handle = std::shared_ptr<Platform::DiskEncryptionHandle>;

    // `pageDepartures`: the count of pages gone when the user asked; `request`: the switch's.
    void toggleFDEByDefault(bool enable, quint64 pageDepartures, quint64 request);
    void turnOff(Handle handle, Credentials credentials, quint64 request);
    QCoro::Task<> turnOn(Handle handle, Credentials credentials, quint64 pageDepartures, quint64 request);
    QCoro::Task<> disableThenDeleteKey(Handle handle, Credentials credentials, quint64 request);
    void showEmptyPasswordAlert(const QList<Platform::DiskEncryptionUser>& users, const QString& shortName,
                                quint64 request);
    // The request's change of the volume begins.
    void beginChanging(quint64 request);
    // The request's road ended, whichever way: the switch shows what is stored.
    void end(quint64 request);

    Ostrem& m_model;
    quint64 m_request = 0;  // the request under way; 0: none
    quint64 m_requests = 0;
    bool m_changing = false;
};
