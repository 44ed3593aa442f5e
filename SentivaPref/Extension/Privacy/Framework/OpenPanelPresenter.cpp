/*
 * Runs one open panel at a time and reports its result through a completion. present() stores the
 * request, then takes a queued answer, cancels when no view is attached, or lists the applications
 * folder on a worker thread for the views to show. choose(), cancel() and the detaching of the
 * last view all end in finish(). The generation counter ties delayed callbacks to the panel they
 * were started for, so late ones are dropped.
 */
#include "OpenPanelPresenter.h"

#include "Support/LocalizedStandardCompare.h"
#include "Support/Logging.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

struct Entry {
    QString path;
    QString name;
};

// What an open panel for applications offers in a folder: applications and executables (an
// alias is offered as what it points to), sorted by name.
QList<Entry> listFolder(const std::shared_ptr<Platform::Workspace>& workspace, const QString& folder,
                        const OpenPanelPresenter::Request& request)
{
    QList<Entry> entries;
    const QDir dir(folder);
    // Hidden files are left out, since the filter does not ask for them.
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : infos) {
        QString path = info.absoluteFilePath();
        if (request.resolvesAliases && info.isSymLink()) {
            path = info.canonicalFilePath();
            if (path.isEmpty())
                continue;  // points nowhere
        }
        // A path whose kind can't be determined counts as no application and may still qualify as
        // an executable or a folder.
        const bool isApplication = workspace->isApplication(path).value_or(false);
        const bool isExecutable = !isApplication && QFileInfo(path).isFile() && workspace->isExecutableFile(path);
        // An application that is itself a folder is offered only as an application, even when
        // directories may be chosen.
        const bool offered = (isApplication && request.allowsApplications && request.canChooseFiles)
                             || (isExecutable && request.allowsUnixExecutables && request.canChooseFiles)
                             || (!isApplication && !isExecutable && request.canChooseDirectories && QFileInfo(path).isDir());
        if (offered)
            entries.append({path, workspace->displayName(path)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return localizedStandardCompare(a.name, b.name) < 0; });
    return entries;
}

} // namespace

OpenPanelPresenter& OpenPanelPresenter::shared()
{
    // Built once on first use and never deleted, so it is not torn down during static destruction.
    static OpenPanelPresenter* instance = [] {
        auto* presenter = new OpenPanelPresenter;
        // The first call may come from another thread; the move makes timers and continuations
        // bound to the presenter run on the application's thread.
        if (QCoreApplication::instance())
            presenter->moveToThread(QCoreApplication::instance()->thread());
        return presenter;
    }();
    return *instance;
}

void OpenPanelPresenter::present(const Request& request, Completion completion)
{
    ++m_presented;
    if (m_current) {
        qCWarning(lcSharedLog).noquote() << "An open panel is already showing; the new one is cancelled.";
        // Posted rather than called directly, so a caller's completion does not run before
        // present() has returned.
        QTimer::singleShot(0, this, [completion] { completion({}); });
        return;
    }
    m_current = Pending{request, std::move(completion)};
    // Queued answers come before the check for views, so they work with no view attached. An empty
    // optional means cancel.
    if (!m_answers.empty()) {
        const std::optional<QStringList> answer = m_answers.front();
        m_answers.pop_front();
        // If this makes the counter 5 and the panel ends early, finish() raises it to 6 and the
        // callback below does nothing.
        const quint64 generation = ++m_generation;
        QTimer::singleShot(0, this, [this, answer, generation] {
            if (generation != m_generation || !m_current)
                return;
            if (answer)
                choose(*answer);
            else
                cancel();
        });
        return;
    }
    // With no view nobody could answer, and the pending request would block every later panel.
    if (m_views.isEmpty()) {
        qCWarning(lcSharedLog).noquote() << "No view can show the open panel; it is cancelled.";
        Completion done = std::move(m_current->completion);
        m_current.reset();
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    // Must precede loadEntries(), which captures the new value to recognise its own listing.
    ++m_generation;
    loadEntries(request);
    emit presentingChanged();
}

void OpenPanelPresenter::loadEntries(const Request& request)
{
    auto workspace = Platform::services().workspace;
    m_directory = workspace->applicationsFolder();
    m_entries.clear();
    m_loadingEntries = true;
    emit entriesChanged();
    const quint64 generation = m_generation;
    QPointer<OpenPanelPresenter> self(this);
    auto future = QtConcurrent::run([workspace, folder = m_directory, request] { return listFolder(workspace, folder, request); });
    // Passing this as context runs the continuation on the presenter's thread, so the members need
    // no lock.
    future.then(this, [self, generation](const QList<Entry>& entries) {
        if (!self || generation != self->m_generation)
            return;
        QVariantList list;
        list.reserve(entries.size());
        for (const Entry& entry : entries)
            list.append(QVariantMap{{QStringLiteral("path"), entry.path},
                                    {QStringLiteral("name"), entry.name},
                                    {QStringLiteral("icon"), ApplicationItem::iconUrl(entry.path)}});
        self->m_entries = list;
        self->m_loadingEntries = false;
        emit self->entriesChanged();
    });
}

int OpenPanelPresenter::attachView()
{
    const int view = m_nextView++;
    m_views.append(view);
    emit activeViewChanged();
    return view;
}

void OpenPanelPresenter::detachView(int view)
{
    if (m_views.removeAll(view) == 0)
        return;
    emit activeViewChanged();
    // The panel goes away with the last view that could show it.
    if (m_views.isEmpty() && m_current)
        cancel();
}

void OpenPanelPresenter::choose(const QStringList& paths)
{
    if (!m_current)
        return;
    Result result;
    // Without multiple selection, a and b become just a; an empty list stays empty but still
    // carries okResponse.
    result.paths = m_current->request.allowsMultipleSelection ? paths : paths.mid(0, 1);
    result.response = okResponse;
    finish(result);
}

void OpenPanelPresenter::cancel()
{
    if (!m_current)
        return;
    finish({});
}

void OpenPanelPresenter::finish(const Result& result)
{
    // The completion is moved out and the request cleared before the call at the end, so the
    // completion may itself present another panel.
    Completion completion = std::move(m_current->completion);
    m_current.reset();
    ++m_generation;
    m_entries.clear();
    m_loadingEntries = false;
    emit entriesChanged();
    emit presentingChanged();
    if (completion)
        completion(result);
}

void OpenPanelPresenter::answerNext(const QStringList& paths)
{
    m_answers.push_back(paths);
}

void OpenPanelPresenter::cancelNext()
{
    m_answers.push_back(std::nullopt);
}

// Drops a pending request without running its completion. Attached views stay, and the counter
// goes up instead of back to zero so that callbacks already under way remain outdated.
void OpenPanelPresenter::resetForTesting()
{
    m_answers.clear();
    m_current.reset();
    m_presented = 0;
    ++m_generation;
}
