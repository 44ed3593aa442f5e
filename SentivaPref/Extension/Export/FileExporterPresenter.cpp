#include "FileExporterPresenter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

void DialogFileExporterPresenter::present(const QString& defaultFilename, Completion completion)
{
    if (m_completion)
        finish({Outcome::Kind::cancelled, {}, {}});
    m_defaultFilename = defaultFilename;
    m_completion = std::move(completion);
    emit activeChanged();
    // No view to show the dialog in (its page went while the export was being made): cancelled,
    // once the caller is done.
    if (!hasView())
        QMetaObject::invokeMethod(this, [this] {
            if (m_completion && !hasView())
                reject();
        }, Qt::QueuedConnection);
}

bool DialogFileExporterPresenter::hasView()
{
    m_views.removeAll(nullptr);
    return !m_views.isEmpty();
}

void DialogFileExporterPresenter::attachView(QObject* view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void DialogFileExporterPresenter::detachView(QObject* view)
{
    m_views.removeAll(view);
    if (m_completion && !hasView())
        reject();
}

QUrl DialogFileExporterPresenter::folder() const
{
    // The user's Documents folder; the home folder when the system names none or it is not there.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents);
}

QUrl DialogFileExporterPresenter::placeFor(const QUrl& folder, const QString& name) const
{
    if (!folder.isLocalFile() || name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')
        || name.contains(QChar(0)))
        return {};
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
}

QUrl DialogFileExporterPresenter::enclosingFolder(const QUrl& folder) const
{
    QDir dir(folder.toLocalFile());
    if (!folder.isLocalFile() || dir.isRoot() || !dir.cdUp())
        return {};
    return QUrl::fromLocalFile(dir.absolutePath());
}

QString DialogFileExporterPresenter::displayPath(const QUrl& folder) const
{
    return QDir::toNativeSeparators(folder.toLocalFile());
}

void DialogFileExporterPresenter::accept(const QUrl& chosen)
{
    // The dialog may answer a place typed as a name with a bare absolute path.
    const QUrl url = chosen.scheme().isEmpty() && QDir::isAbsolutePath(chosen.path()) ? QUrl::fromLocalFile(chosen.path())
                                                                                      : chosen;
    if (!url.isLocalFile()) {
        //% "The chosen place is not a file on this computer."
        const QString error = qtTrId("EXPORT_NOT_A_LOCAL_FILE");
        finish({Outcome::Kind::failed, {}, error});
        return;
    }
    finish({Outcome::Kind::chosen, url, {}});
}

void DialogFileExporterPresenter::reject()
{
    finish({Outcome::Kind::cancelled, {}, {}});
}

void DialogFileExporterPresenter::fail(const QString& error)
{
    finish({Outcome::Kind::failed, {}, error});
}

void DialogFileExporterPresenter::finish(const Outcome& outcome)
{
    Completion completion = std::exchange(m_completion, {});
    emit activeChanged();
    if (completion)
        completion(outcome);
}
