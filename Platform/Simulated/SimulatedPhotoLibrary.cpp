/*
 * Keeps a log of photo picker presentations in a state file of the machine and answers requests to
 * reset an application's limited library selection. Edits of the log go through change(), which
 * updates the file under a lock and then announces the change. A reset leaves that file alone: it
 * runs on a pool thread, records an action and reports through its completion. The file, its mutex
 * and the failure switch sit in one shared block, which a running reset keeps alive.
 */
#include "SimulatedPhotoLibrary.h"
#include "StoredValue.h"

#include "Platform/ActionLog.h"
#include "Platform/NotificationCenter.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace Simulated {

const QString SimulatedPhotoLibrary::kPresentationsKey = QStringLiteral("Presentations");

struct SimulatedPhotoLibrary::Shared {
    explicit Shared(QString path) : file(std::move(path)) {}
    StateFile file;
    // Guards both file and failNextReset. It is not recursive, so code holding it must not call a
    // method that locks it again.
    mutable QMutex mutex;
    bool failNextReset = false;
};

SimulatedPhotoLibrary::SimulatedPhotoLibrary(const Machine& machine, std::shared_ptr<Platform::ActionLog> actions,
                                             std::shared_ptr<Platform::NotificationCenter> systemCenter)
    : m_shared(std::make_shared<Shared>(machine.path(QStringLiteral("photospicker.plist"))))
    , m_actions(std::move(actions))
    , m_systemCenter(std::move(systemCenter))
{
}

QList<QVariantMap> SimulatedPhotoLibrary::pickerPresentationLog() const
{
    StateFile::Contents contents;
    {
        QMutexLocker lock(&m_shared->mutex);
        contents = m_shared->file.read();
    }
    QList<QVariantMap> entries;
    const QVariantList list = contents.list(kPresentationsKey).value_or(QVariantList());  // none, or (logged) not a log
    entries.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry turned down here is left out, so positions in the result can differ from those
        // in the file; the name passed, such as "Presentations[2]", carries the stored index.
        if (const std::optional<QVariant> entry = StoredValue::read(list.at(i), StoredValue::Kind::Dictionary, contents.path,
                                                                    QStringLiteral("%1[%2]").arg(kPresentationsKey).arg(i)))
            entries.append(entry->toMap());
    }
    return entries;
}

const QString& SimulatedPhotoLibrary::stateFile() const
{
    return m_shared->file.path();
}

// The task captures no `this`, so the library may be destroyed before it runs. The completion is
// called on the pool thread, and the action log must not be null.
void SimulatedPhotoLibrary::resetLimitedLibrarySelection(const QString& applicationIdentifier,
                                                         ResetCompletion completion)
{
    (void)QtConcurrent::run([shared = m_shared, actions = m_actions, applicationIdentifier,
                             completion = std::move(completion)] {
        bool fail = false;
        {
            QMutexLocker lock(&shared->mutex);
            // Taking and clearing the flag under one lock lets a single reset fail, even when
            // several run at once.
            fail = std::exchange(shared->failNextReset, false);
        }
        if (fail) {
            completion(QStringLiteral("The photo library could not reset the selection."));
            return;
        }
        actions->record(QStringLiteral("reset limited library selection of ") + applicationIdentifier);
        completion(std::nullopt);
    });
}

// `edit` runs with the mutex held and must not call back into methods that lock it. A missing log
// reaches it as an empty list.
std::optional<QString> SimulatedPhotoLibrary::change(const std::function<void(QVariantList& entries)>& edit)
{
    std::optional<QString> failure;
    {
        QMutexLocker lock(&m_shared->mutex);
        failure = m_shared->file.update([&](QVariantMap& values) {
            QVariantList entries = values.value(kPresentationsKey).toList();
            edit(entries);
            values.insert(kPresentationsKey, entries);
            return true;
        });
    }
    // Posted after the lock is released, so that an observer called directly could read the log
    // without deadlock. A failed update announces nothing.
    if (!failure && m_systemCenter)
        m_systemCenter->post(kPickerUsageChangedNotification);
    return failure;
}

std::optional<QString> SimulatedPhotoLibrary::addPresentation(const QString& bundleIdentifier, const QDateTime& date,
                                                              bool usesOptions)
{
    // Bad input returns before change(), so nothing is written or posted.
    if (!isValidBundleIdentifier(bundleIdentifier))
        return QStringLiteral("'%1' is not a bundle identifier").arg(bundleIdentifier);
    if (!date.isValid())
        return QStringLiteral("the presentation needs a valid date");
    return change([&](QVariantList& entries) {
        entries.append(QVariantMap{{kPickerClientKey, bundleIdentifier},
                                   {kPickerDateKey, date.toUTC()},
                                   {kPickerUsesOptionsKey, usesOptions}});
    });
}

std::optional<QString> SimulatedPhotoLibrary::clearPresentations()
{
    // The key stays in the file with an empty list.
    return change([](QVariantList& entries) { entries.clear(); });
}

void SimulatedPhotoLibrary::failNextReset()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failNextReset = true;
}

bool SimulatedPhotoLibrary::isValidBundleIdentifier(const QString& text)
{
    // Dots must stand between non-empty parts: "com.example.app" passes, while "com..app", ".app"
    // and an empty text do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    return identifier.match(text).hasMatch();
}

} // namespace Simulated
