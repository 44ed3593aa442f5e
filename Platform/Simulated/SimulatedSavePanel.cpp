#include "SimulatedSavePanel.h"

#include "SavePanelColumns.h"
#include "SavePanelPlaces.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <unistd.h>

namespace Simulated {

namespace {

using Platform::SafeFile::Occupant;

// A panel keeps this far from the edges of the window it is over, when the window is small.
constexpr int kWindowMargin = 16;
// The longest name a folder takes when the folder cannot say.
constexpr long kNameMax = 255;

QString text(const char* source)
{
    return QCoreApplication::translate("SimulatedSavePanel", source);
}

// Ends a question as its own Escape ends it: a question the toolkit asks (to delete a file) takes
// it as No, never as "not No".
void endAsEscape(QMessageBox* question)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(question, &escape);
    if (!question->isVisible())
        return;
    // A question without a button for Escape: the one that declines.
    for (QAbstractButton* button : question->buttons()) {
        const QMessageBox::ButtonRole role = question->buttonRole(button);
        if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole) {
            button->click();
            return;
        }
    }
}

// The dialog, with what the user agreed to replace. It asks its own question before it answers
// with a place where something is (the toolkit's names only the place, never where a link there
// leads, nor that the user may not write the file), opens a folder typed by name, and ends what
// the user left unfinished when it is taken away.
class SaveDialog final : public QFileDialog {
public:
    SaveDialog(const QString& title, const QString& folder, const QString& proposedName)
        : QFileDialog(nullptr, title, folder), m_proposedName(proposedName)
    {
    }

    // What was at the place when the user was asked, which the user agreed to replace.
    const std::optional<Occupant>& replacing() const { return m_replacing; }

    void accept() override
    {
        if (m_message && m_message->isVisible())
            return;
        QLineEdit* field = nameField();
        const QStringList files = selectedFiles();
        if (!field || files.size() != 1) {
            // The desktop's own dialog asked already, if it found something there.
            if (files.size() == 1)
                keep(Platform::SafeFile::occupantOf(files.first()));
            QFileDialog::accept();
            return;
        }
        const QString typed = field->text();
        if (typed.isEmpty() || typed == QLatin1String("..")) {
            QFileDialog::accept();
            return;
        }
        // A folder named opens, where the toolkit would look for it in the process's working
        // folder and save beside it, under the name with the suffix added.
        const QString named = placeTyped(typed);
        if (typed.endsWith(QLatin1Char('/')) || QFileInfo(named).isDir()) {
            if (QFileInfo(named).isDir())
                openFolder(named);
            else
                tell(text("There is no folder “%1”.").arg(QDir::toNativeSeparators(named)));
            return;
        }
        const QString file = files.first();
        if (QFileInfo(file).isDir()) {
            openFolder(file);
            return;
        }
        m_replacing.reset();
        const Occupant occupant = Platform::SafeFile::occupantOf(file);
        switch (occupant.kind) {
        // Free as far as the panel sees: the save says what it finds there.
        case Occupant::Kind::Nothing:
        case Occupant::Kind::LinkToNothing:
        case Occupant::Kind::LinkNowhere:
        case Occupant::Kind::Unknown:
            answer();
            return;
        case Occupant::Kind::LinkNotFollowed:
            tell(text("“%1” is another user's link in a folder that everyone may write in. A file is never saved "
                      "through it.\nChoose another name or place.")
                     .arg(QFileInfo(file).fileName()));
            return;
        case Occupant::Kind::File:
        case Occupant::Kind::Other:
            ask(file, occupant);
            return;
        }
    }

    // Takes away what the user left unfinished, as the user's Escape would: each question the
    // panel asks is declined, and a name being typed in its list (a file renamed, a folder made)
    // is dropped; hiding the dialog would hand it over.
    void abandon()
    {
        for (QMessageBox* question : findChildren<QMessageBox*>()) {
            if (!question->isVisible())
                continue;
            // The toolkit's own questions run their own loop, which returns only once the call
            // that got there has gone back to it.
            if (question != m_message) {
                m_unwinding.append(question);
                connect(question, &QObject::destroyed, this, [this](QObject* gone) {
                    m_unwinding.removeAll(gone);
                    if (m_disposed && m_unwinding.isEmpty())
                        deleteLater();
                });
            }
            endAsEscape(question);
        }
        // The list's editors are the fields shown in its viewport.
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
                if (editor->isVisible())
                    QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    }

    // Deleted once nothing of the toolkit's is still inside the dialog's calls: at once when no
    // question of its own loop was up, else when the last of them has gone.
    void dispose()
    {
        m_disposed = true;
        if (m_unwinding.isEmpty())
            deleteLater();
    }

private:
    QLineEdit* nameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // The place the typed text names, without a suffix added: from the home folder for "~", else
    // from the folder shown.
    QString placeTyped(const QString& typed) const
    {
        QString path = typed;
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        if (!QDir::isAbsolutePath(path))
            path = directory().absolutePath() + QLatin1Char('/') + path;
        return QDir::cleanPath(path);
    }

    // As the places or a double click open it, with the proposed name to be typed over.
    void openFolder(const QString& folder)
    {
        setDirectory(folder);
        emit directoryEntered(directory().absolutePath());
        selectProposedName();
    }

    void keep(const Occupant& occupant)
    {
        const bool something = occupant.kind == Occupant::Kind::File || occupant.kind == Occupant::Kind::Other
                               || occupant.kind == Occupant::Kind::LinkNotFollowed;
        m_replacing = something ? std::optional(occupant) : std::nullopt;
    }

    // Answers with the place. A name longer than its folder takes is answered as any other, so
    // that the save says why it failed whatever characters the name is made of: the toolkit's own
    // check counts characters, not bytes, and says nothing.
    void answer()
    {
        const QFileInfo place(selectedFiles().value(0));
        const long longest = ::pathconf(QFile::encodeName(place.absolutePath()).constData(), _PC_NAME_MAX);
        if (QFile::encodeName(place.fileName()).size() > (longest > 0 ? longest : kNameMax)) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

    // The question before a place where something is, naming the file that is replaced: where a
    // link at the place leads, and whether the user may write it. "No" and Escape keep it.
    void ask(const QString& file, const Occupant& occupant)
    {
        const QString name = QFileInfo(file).fileName();
        const QString leadsTo = QDir::toNativeSeparators(occupant.file);
        QString question;
        if (occupant.linked && occupant.readOnly)
            question = text("“%1” is a link to “%2”, which already exists and is read-only.\nDo you want to replace “%3”?")
                           .arg(name, leadsTo, QFileInfo(occupant.file).fileName());
        else if (occupant.linked)
            question = text("“%1” is a link to “%2”, which already exists.\nDo you want to replace “%3”?")
                           .arg(name, leadsTo, QFileInfo(occupant.file).fileName());
        else if (occupant.readOnly)
            question = text("“%1” already exists and is read-only.\nDo you want to replace it?").arg(name);
        else
            question = text("“%1” already exists.\nDo you want to replace it?").arg(name);
        QMessageBox* box = showMessage(QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        connect(box, &QMessageBox::finished, this, [this, box, file, occupant] {
            if (box->clickedButton() != box->button(QMessageBox::Yes) || selectedFiles() != QStringList{file})
                return;
            m_replacing = occupant;
            answer();
        });
    }

    void tell(const QString& message) { showMessage(QMessageBox::Information, message, QMessageBox::Ok); }

    // Window-modal over the panel, awaited, never in a loop of its own.
    QMessageBox* showMessage(QMessageBox::Icon icon, const QString& message, QMessageBox::StandardButtons buttons)
    {
        auto* box = new QMessageBox(icon, windowTitle(), message, buttons, this);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Answered, the panel takes the keys back in its name field, as a desktop hands them back:
        // the toolkit's list keeps a file it once selected as the one chosen while the field has
        // no focus.
        connect(box, &QDialog::finished, this, [this] {
            if (!isVisible())
                return;
            activateWindow();
            if (QLineEdit* field = nameField())
                field->setFocus(Qt::OtherFocusReason);
        });
        m_message = box;
        box->open();
        return box;
    }

    void selectProposedName()
    {
        QLineEdit* field = nameField();
        if (!field)
            return;
        field->setText(m_proposedName);
        const qsizetype dot = m_proposedName.lastIndexOf(QLatin1Char('.'));
        field->setSelection(0, int(dot > 0 ? dot : m_proposedName.size()));
        field->setFocus(Qt::OtherFocusReason);
    }

    QString m_proposedName;
    std::optional<Occupant> m_replacing;
    QPointer<QMessageBox> m_message;
    QList<QObject*> m_unwinding;
    bool m_disposed = false;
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
    // The places as wide as their names, up to a quarter of the width: the folder's entries
    // keep the rest, for their columns.
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    if (splitter && places) {
        const int named = places->sizeHintForColumn(0) + 2 * places->frameWidth()
                          + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, places);
        const int side = std::min(named, size.width() / 4);
        splitter->setSizes({side, size.width() - side});
    }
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
        if (panel->dialog) {
            panel->dialog->abandon();
            panel->dialog->dispose();
        }
    }
}

bool SimulatedSavePanel::begin(QWindow* window, const Request& request, Completion completion)
{
    if (!window || isShowing(window) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    auto panel = std::make_shared<Panel>();
    panel->window = window;
    panel->completion = std::move(completion);

    auto* dialog = new SaveDialog(request.title, documentsFolder(), request.proposedName);
    panel->dialog = dialog;
    dialog->setObjectName(QStringLiteral("savePanel"));
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The panel asks itself, naming what would be replaced.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The type the file is saved as first, as it is what the suffix added makes of a name.
    if (!request.defaultSuffix.isEmpty() && !request.typeName.isEmpty())
        dialog->setNameFilters({QStringLiteral("%1 (*.%2)").arg(request.typeName, request.defaultSuffix),
                                QFileDialog::tr("All Files (*)")});
    dialog->setSidebarUrls(places());
    dialog->selectFile(request.proposedName);
    // Window-modal over the asking window, which need not be a widget.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->winId();
    if (dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(window);
    placeOver(dialog, window);
    SavePanelPlaces::attach(dialog);
    SavePanelColumns::attach(dialog);

    std::weak_ptr<Panel> weak = panel;
    panel->connections.append(QObject::connect(dialog, &QDialog::finished, dialog, [this, weak](int result) {
        if (const auto panel = weak.lock())
            finish(panel, result == QDialog::Accepted);
    }));
    // The window goes (its application ends): the panel goes with it.
    panel->connections.append(QObject::connect(window, &QObject::destroyed, dialog, [this, weak] {
        if (const auto panel = weak.lock()) {
            if (panel->dialog)
                panel->dialog->abandon();
            finish(panel, false);
        }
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
        // Never deleted here: the toolkit may still be inside the dialog's own calls. A question
        // of the toolkit's (deleting a file) runs its own event loop, inside which the page's
        // going comes, as every call of the host comes, through the event loop; the call that
        // asked returns through the dialog once that loop has ended. A delete posted now would
        // run under that loop wherever deferred deletes are forced there (as Qt Test's waits
        // force them), and the dialog would be gone under the call still inside it: it goes once
        // the last such question has.
        dialog->dispose();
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
    // Nothing the user left unfinished is done: a question goes as its Escape would answer it,
    // nothing is deleted, renamed or replaced.
    if (panel->dialog)
        panel->dialog->abandon();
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
