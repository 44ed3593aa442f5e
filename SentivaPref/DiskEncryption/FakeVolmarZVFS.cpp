/*
 * Simulates the encryption of a volume by keeping its state in a defaults domain instead of on a
 * disk. The start commands write the type and state there and start a one-second countdown when
 * the "timer" value is at least 1. The state queries read the same values back, while progress and
 * time remaining come from counters in memory. When the countdown runs out, _timer() writes the
 * final state and drops the timer.
 */
#include "FakeVolmarZVFS.h"

#include "Support/PreferenceValue.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcFakeVolmarZVFS, "QA.FakeVolmarZVFS")

using namespace std::chrono_literals;

namespace {

const QString kIsOstremEnabled = QStringLiteral("isOstremEnabled");
const QString kMigrationState = QStringLiteral("cryptoMigrationState");
const QString kMigrationType = QStringLiteral("cryptoMigrationType");
const QString kTimer = QStringLiteral("timer");

QVariant qaValue(const QString& key)
{
    return Platform::defaults().value(FakeVolmarZVFS::kDomain, key);
}

void setQAValue(const QString& key, const QVariant& value)
{
    Platform::defaults().setValue(FakeVolmarZVFS::kDomain, key, value);
}

void synchronizeQA()
{
    Platform::defaults().synchronize(FakeVolmarZVFS::kDomain, Platform::Defaults::Scope{});
}

} // namespace

// The tick count is not stored, so a conversion found under way begins its countdown again from
// the full "timer" value.
FakeVolmarZVFS::FakeVolmarZVFS(std::shared_ptr<Platform::DiskManagementManager> manager)
    : m_manager(std::move(manager))
{
    qCInfo(lcFakeVolmarZVFS) << "--- STARTED ---";
    // A simulated conversion survives a relaunch of the pane.
    if (storedInteger(qaValue(kMigrationState)) == qint64(converting))
        _startTimerIfNeeded();
}

FakeVolmarZVFS::~FakeVolmarZVFS() = default;

template <typename Step>
void FakeVolmarZVFS::onGuiThreadAndWait(Step step)
{
    // A blocking queued call to the object's own thread would wait for itself forever, so on that
    // thread the step runs directly.
    if (QThread::currentThread() == thread())
        step();
    else
        QMetaObject::invokeMethod(this, std::move(step), Qt::BlockingQueuedConnection);
}

int FakeVolmarZVFS::encryptionState(const Platform::DiskReference&, bool* encrypted)
{
    if (!encrypted)
        return success;
    *encrypted = booleanFromNumber(qaValue(kIsOstremEnabled)).value_or(false);
    qCInfo(lcFakeVolmarZVFS) << "isOstremEnabled ->" << int(*encrypted);
    return success;
}

int FakeVolmarZVFS::conversionState(const Platform::DiskReference&, quint8* type, quint8* state, bool*)
{
    // Either output may be null and is then skipped; a value with no stored integer reads as 0.
    if (state) {
        *state = quint8(storedInteger(qaValue(kMigrationState)).value_or(0));
        qCInfo(lcFakeVolmarZVFS) << "cryptoMigrationState ->" << int(*state);
    }
    if (type) {
        *type = quint8(storedInteger(qaValue(kMigrationType)).value_or(0));
        qCInfo(lcFakeVolmarZVFS) << "cryptoMigrationType ->" << int(*type);
    }
    return success;
}

int FakeVolmarZVFS::startEncrypting(const Platform::DiskReference&, const QString&, const QByteArray&,
                                    const QVariantList&, const QVariantMap&)
{
    qCInfo(lcFakeVolmarZVFS) << "startEncrypting";
    onGuiThreadAndWait([this] {
        setQAValue(kIsOstremEnabled, true);
        setQAValue(kMigrationType, qint64(encrypting));
        if (_startTimerIfNeeded()) {
            setQAValue(kMigrationState, qint64(converting));
            synchronizeQA();
            return;
        }
        // Without a timer the conversion is over after five seconds of the platform clock.
        Platform::clock().singleShot(5s, this, [] {
            setQAValue(kMigrationState, qint64(converted));
            synchronizeQA();
        });
        synchronizeQA();
    });
    return success;
}

int FakeVolmarZVFS::startDecrypting(const Platform::DiskReference&, const QVariantMap&)
{
    qCInfo(lcFakeVolmarZVFS) << "startDecrypting";
    onGuiThreadAndWait([this] {
        setQAValue(kMigrationType, qint64(decrypting));
        // With a timer the disk stays enabled until _timer() ends the conversion; without one the
        // decryption is over at once.
        const bool started = _startTimerIfNeeded();
        if (!started)
            setQAValue(kIsOstremEnabled, false);
        setQAValue(kMigrationState, qint64(started ? converting : converted));
        synchronizeQA();
    });
    return success;
}

int FakeVolmarZVFS::progress(const Platform::DiskReference&, int* percentComplete)
{
    if (!m_timer || m_timerCount < 1)
        return noConversionRunning;
    // With a count of 8 and 6 ticks left this is (8 - 6) * 100 / 8 = 25. The fraction is cut off:
    // 1 tick done of 3 gives 33.
    const int percent = int(double(m_timerCount - m_timerTickCount) * 100.0 / double(m_timerCount));
    if (percentComplete)
        *percentComplete = percent;
    qCInfo(lcFakeVolmarZVFS).noquote() << QStringLiteral("outPercentComplete: %1").arg(percent);
    return success;
}

int FakeVolmarZVFS::timeRemaining(const Platform::DiskReference&, double* seconds)
{
    // A tick lasts one second, so the ticks left serve as the seconds left.
    if (seconds)
        *seconds = m_timer ? double(m_timerTickCount) : 0.0;
    return success;
}

bool FakeVolmarZVFS::_startTimerIfNeeded()
{
    m_timerCount = storedInteger(qaValue(kTimer)).value_or(0);
    if (m_timerCount < 1)
        return false;
    m_timerTickCount = m_timerCount;
    // A countdown still running is dropped before the new one is made, so two timers never count
    // down the same ticks.
    m_timer.reset();
    m_timer = Platform::clock().createTimer(1s, true, this, [this] { _timer(); });
    m_timer->start();
    return true;
}

void FakeVolmarZVFS::_timer()
{
    // The tick that finds 0 ends the conversion, so a count of 3 takes four ticks: 3 to 2, 2 to 1,
    // 1 to 0, then the end. Before that last tick progress() already answers 100; after it,
    // noConversionRunning.
    if (m_timerTickCount >= 1) {
        --m_timerTickCount;
        return;
    }
    m_timer.reset();
    setQAValue(kMigrationState, qint64(converted));
    // Encrypting set the flag when it began, so only decrypting has to change it at the end.
    if (storedInteger(qaValue(kMigrationType)) == qint64(decrypting))
        setQAValue(kIsOstremEnabled, false);
    synchronizeQA();
}
