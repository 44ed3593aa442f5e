#pragma once

#include "Platform/Clock.h"
#include "Platform/DiskManagement.h"

#include <QObject>

#include <memory>

// The QA double of the disk-management volume object: answers the encryption and conversion
// queries from the QA defaults domain and simulates a conversion of "timer" ticks with a
// one-second timer on the platform clock. Made on the GUI thread; its timer runs there, and the
// start commands do their work there even when called from another thread.
class FakeVolmarZVFS final : public QObject, public Platform::DiskManagementVolume {
    Q_OBJECT

public:
    static inline const QString kDomain = QStringLiteral("com.orvane.preference.security.qa");

    // The double for the manager's volume (the manager itself is not consulted).
    explicit FakeVolmarZVFS(std::shared_ptr<Platform::DiskManagementManager> manager);
    ~FakeVolmarZVFS() override;

    int encryptionState(const Platform::DiskReference& disk, bool* encrypted) override;
    int conversionState(const Platform::DiskReference& disk, quint8* type, quint8* state, bool* paused) override;
    int startEncrypting(const Platform::DiskReference& disk, const QString& cryptoUserUUID, const QByteArray& password,
                        const QVariantList& newUserRecords, const QVariantMap& options) override;
    int startDecrypting(const Platform::DiskReference& disk, const QVariantMap& options) override;
    int progress(const Platform::DiskReference& disk, int* percentComplete) override;
    int timeRemaining(const Platform::DiskReference& disk, double* seconds) override;

    bool isOstremEnabled() const { return m_isOstremEnabled; }
    void setIsOstremEnabled(bool value) { m_isOstremEnabled = value; }
    qint64 timerCount() const { return m_timerCount; }
    qint64 timerTickCount() const { return m_timerTickCount; }

private:
    bool _startTimerIfNeeded();
    void _timer();
    template <typename Step>
    void onGuiThreadAndWait(Step step);

    std::shared_ptr<Platform::DiskManagementManager> m_manager;
    std::unique_ptr<Platform::Timer> m_timer;
    qint64 m_timerCount = 0;
    qint64 m_timerTickCount = 0;
    bool m_isOstremEnabled = false;
};
