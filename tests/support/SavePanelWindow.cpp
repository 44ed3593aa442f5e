#include "SavePanelWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

TemporaryDocuments::TemporaryDocuments()
    : m_oldHome(qgetenv("HOME")), m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    if (!m_home.isValid() || !QDir(m_home.path()).mkpath(u"Documents"_qs))
        qFatal("cannot make a temporary home");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // The Documents folder is the home's own, named by no settings file of the real user.
    qunsetenv("XDG_CONFIG_HOME");
}

TemporaryDocuments::~TemporaryDocuments()
{
    qputenv("HOME", m_oldHome);
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString TemporaryDocuments::path() const
{
    return m_home.filePath(u"Documents"_qs);
}

QString TemporaryDocuments::filePath(const QString& name) const
{
    return QDir(path()).filePath(name);
}

QFileDialog* SavePanelWindow::shown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QWidget* SavePanelWindow::find(const QString& objectName)
{
    QFileDialog* dialog = shown();
    return dialog ? dialog->findChild<QWidget*>(objectName) : nullptr;
}

QString SavePanelWindow::folder()
{
    QFileDialog* dialog = shown();
    return dialog ? dialog->directory().absolutePath() : QString();
}

QString SavePanelWindow::name()
{
    const auto* field = qobject_cast<QLineEdit*>(find(u"fileNameEdit"_qs));
    return field ? field->text() : QString();
}

QString SavePanelWindow::selectedName()
{
    const auto* field = qobject_cast<QLineEdit*>(find(u"fileNameEdit"_qs));
    return field ? field->selectedText() : QString();
}

QList<QUrl> SavePanelWindow::places()
{
    QFileDialog* dialog = shown();
    return dialog ? dialog->sidebarUrls() : QList<QUrl>();
}

namespace {

QPushButton* saveButton()
{
    auto* buttons = qobject_cast<QDialogButtonBox*>(SavePanelWindow::find(u"buttonBox"_qs));
    return buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
}

// Where a key pressed now goes, as the window system delivers it: a popup of the panel's (its
// name field's completions) before the panel's own focus.
QWidget* keyReceiver()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    QFileDialog* dialog = SavePanelWindow::shown();
    if (!dialog)
        return nullptr;
    QWidget* focused = dialog->focusWidget();
    return focused ? focused : dialog;
}

QWindow* panelWindow()
{
    QFileDialog* dialog = SavePanelWindow::shown();
    return dialog ? dialog->windowHandle() : nullptr;
}

} // namespace

QString SavePanelWindow::saveTitle()
{
    const QPushButton* button = saveButton();
    return button ? button->text().remove(u'&') : QString();
}

bool SavePanelWindow::saveEnabled()
{
    const QPushButton* button = saveButton();
    return button && button->isEnabled();
}

void SavePanelWindow::type(const QString& text)
{
    for (const QChar c : text) {
        QWindow* window = panelWindow();
        if (!window)
            return;
        // A character no key of Qt Test's names comes as the text of a key, as an input method
        // gives it.
        if (c.unicode() < 0x80)
            QTest::keyClick(window, c.toLatin1());
        else if (QWidget* receiver = keyReceiver())
            QTest::sendKeyEvent(QTest::Click, receiver, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void SavePanelWindow::press(int key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = panelWindow())
        QTest::keyClick(window, Qt::Key(key), modifiers);
}

namespace {

QtMessageHandler beforeNaming = nullptr;

// The toolkit's dialog may say these as it names a folder in the list it keeps beside the
// detailed one it shows: they say nothing of the folder or of the pane.
void dropEditorNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(u"QAbstractItemView::")
        && message.endsWith(u"called with an editor that does not belong to this view"))
        return;
    beforeNaming(type, context, message);
}

} // namespace

void SavePanelWindow::nameNewFolder(const QString& name)
{
    beforeNaming = qInstallMessageHandler(dropEditorNotes);
    type(name);
    press(Qt::Key_Return);
    QApplication::processEvents();
    qInstallMessageHandler(beforeNaming);
}

QMessageBox* SavePanelWindow::question()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

void SavePanelWindow::answer(QMessageBox::StandardButton button)
{
    if (QMessageBox* box = question())
        if (QAbstractButton* clicked = box->button(button))
            QTest::mouseClick(clicked, Qt::LeftButton);
}

QString SavePanelWindow::pressWhileAsked(int key, const std::function<void()>& whileAsked)
{
    QString asked;
    bool ran = false;
    QElapsedTimer since;
    const auto look = [&] {
        QMessageBox* box = question();
        if (!box)
            return;
        if (!ran) {
            ran = true;
            asked = box->text();
            since.start();
            whileAsked();
        } else if (since.hasExpired(TestWaits::kLimit)) {
            answer(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
        }
    };
    QTimer inside;
    inside.setInterval(10);
    QObject::connect(&inside, &QTimer::timeout, look);
    inside.start();
    press(key);
    inside.stop();
    // A question of the panel's own, awaited rather than run in a loop of its own.
    if (!ran)
        look();
    return asked;
}

QString SavePanelWindow::save(bool replace)
{
    const QMessageBox::StandardButton button = replace ? QMessageBox::Yes : QMessageBox::No;
    return pressWhileAsked(Qt::Key_Return, [button] { answer(button); });
}
