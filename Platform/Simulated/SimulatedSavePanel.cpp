#include "SimulatedSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>

namespace Simulated {

namespace {

// A panel keeps this far from the edges of the window it is over, when the window is small.
constexpr int kWindowMargin = 16;

// The dialog, with what the user agreed to: whether something was at the place when the user
// chose it. The toolkit asks before replacing what it finds there, and answers only once the
// user agreed; a place that reads as free (nothing, or a link to nothing) is not asked about.
class SaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    bool replacing() const { return m_replacing; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        m_replacing = files.size() == 1 && QFileInfo::exists(files.first());
        QFileDialog::accept();
    }

private:
    bool m_replacing = false;
};

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The user's home, Desktop, Documents and Downloads folders, those that exist, each once.
QList<QUrl> places()
{
    QList<QUrl> urls;
    for (const auto location : {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
                                QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
        if (!path.isEmpty() && QFileInfo(path).isDir() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

// As large as the dialog would be, but inside the window, centred over it.
void placeOver(QWidget* dialog, const QWindow* window)
{
    const QRect area = window->geometry().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    const QSize size = dialog->sizeHint().boundedTo(area.size()).expandedTo(dialog->minimumSizeHint());
    dialog->resize(size);
    dialog->move(window->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    // Narrower than it would be: the folder's entries keep two thirds of the width, the places
    // the rest.
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (splitter && size.width() < dialog->sizeHint().width())
        splitter->setSizes({size.width() / 3, size.width() - size.width() / 3});
}

} // namespace

struct SimulatedSavePanel::Panel {
    QPointer<QWindow> window;
    QPointer<SaveDialog> dialog;
    Completion completion;
    QList<QMetaObject::Connection> connections;
};

SimulatedSavePanel::~SimulatedSavePanel()
{
    // Panels still open end with the platform, without an answer.
    for (const auto& panel : std::as_const(m_panels)) {
        for (const QMetaObject::Connection& connection : std::as_const(panel->connections))
            QObject::disconnect(connection);
        if (panel->dialog)
            panel->dialog->deleteLater();
    }
}

bool SimulatedSavePanel::begin(QWindow* window, const Request& request, Completion completion)
{
    if (!window || isShowing(window) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    auto panel = std::make_shared<Panel>();
    panel->window = window;
    panel->completion = std::move(completion);

    auto* dialog = new SaveDialog(nullptr, request.title, documentsFolder());
    panel->dialog = dialog;
    dialog->setObjectName(QStringLiteral("savePanel"));
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->setSidebarUrls(places());
    dialog->selectFile(request.proposedName);
    // Window-modal over the asking window, which need not be a widget.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->winId();
    if (dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(window);
    placeOver(dialog, window);

    std::weak_ptr<Panel> weak = panel;
    panel->connections.append(QObject::connect(dialog, &QDialog::finished, dialog, [this, weak](int result) {
        if (const auto panel = weak.lock())
            finish(panel, result == QDialog::Accepted);
    }));
    // The window goes (its application ends): the panel goes with it.
    panel->connections.append(QObject::connect(window, &QObject::destroyed, dialog, [this, weak] {
        if (const auto panel = weak.lock())
            finish(panel, false);
    }));
    m_panels.append(panel);
    dialog->open();
    // The toolkit's dialog shows hidden files from its list's menu, which only the pointer opens:
    // Ctrl+H switches them as in a desktop's save panel.
    if (auto* showHidden = dialog->findChild<QAction*>(QStringLiteral("qt_show_hidden_action"))) {
        auto* keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), dialog);
        QObject::connect(keys, &QShortcut::activated, showHidden, &QAction::trigger);
    }
    // As a desktop's save panel does, the name is ready to be typed over, its suffix kept.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        const qsizetype dot = name->text().lastIndexOf(QLatin1Char('.'));
        name->setSelection(0, int(dot > 0 ? dot : name->text().size()));
    }
    return true;
}

void SimulatedSavePanel::finish(const std::shared_ptr<Panel>& panel, bool accepted)
{
    if (!m_panels.removeOne(panel))
        return;
    for (const QMetaObject::Connection& connection : std::as_const(panel->connections))
        QObject::disconnect(connection);
    std::optional<Answer> answer;
    if (SaveDialog* dialog = panel->dialog) {
        const QStringList files = dialog->selectedFiles();
        if (accepted && files.size() == 1)
            answer = Answer{QFileInfo(files.first()).absoluteFilePath(), dialog->replacing()};
        dialog->hide();
        // Later: the toolkit may still be inside the dialog's own calls.
        dialog->deleteLater();
    }
    // The window it was over is the one the user works in again, as a desktop hands it back.
    if (panel->window && panel->window->isVisible())
        panel->window->requestActivate();
    if (const Completion completion = std::exchange(panel->completion, {}))
        completion(std::move(answer));
}

void SimulatedSavePanel::withdraw(const QWindow* window)
{
    const auto found = std::find_if(m_panels.begin(), m_panels.end(),
                                    [window](const auto& panel) { return window && panel->window == window; });
    if (found == m_panels.end())
        return;
    const std::shared_ptr<Panel> panel = *found;
    // A question the panel asks goes with it, unanswered: nothing is replaced.
    if (panel->dialog)
        for (QMessageBox* question : panel->dialog->findChildren<QMessageBox*>())
            question->done(QMessageBox::Cancel);
    finish(panel, false);
}

bool SimulatedSavePanel::isShowing(const QWindow* window) const
{
    return std::any_of(m_panels.begin(), m_panels.end(), [window](const auto& panel) { return panel->window == window; });
}

QFileDialog* SimulatedSavePanel::dialog(const QWindow* window) const
{
    for (const auto& panel : m_panels)
        if (panel->window == window)
            return panel->dialog;
    return nullptr;
}

} // namespace Simulated
