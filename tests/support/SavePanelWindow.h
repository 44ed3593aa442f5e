#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

// The user's Documents folder, for as long as this lives: a fresh folder under a temporary home
// (the process's HOME points there), so that an export saved where the save panel proposes lands
// in it, and the panel's own settings are kept there too.
class TemporaryDocuments {
public:
    TemporaryDocuments();
    ~TemporaryDocuments();
    TemporaryDocuments(const TemporaryDocuments&) = delete;
    TemporaryDocuments& operator=(const TemporaryDocuments&) = delete;

    QString home() const { return m_home.path(); }
    QString path() const;
    QString filePath(const QString& name) const;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfigHome;
};

// The platform's save panel as the user sees it: the dialog up over the pane, what it shows read
// from its widgets, and its keys pressed as a person presses them.
class SavePanelWindow {
public:
    SavePanelWindow() = delete;

    // The panel on screen, or null.
    static QFileDialog* shown();
    // The folder it shows, the name in its field, the part of it selected, its places, the title
    // of its default button (without its mnemonic) and whether that button can be pressed.
    static QString folder();
    static QString name();
    static QString selectedName();
    static QList<QUrl> places();
    static QString saveTitle();
    static bool saveEnabled();
    // The panel's widget of that objectName.
    static QWidget* find(const QString& objectName);

    // Keys pressed on the widget that has the focus in the panel.
    static void type(const QString& text);
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Names the folder New Folder just made: its name typed over, then Return.
    static void nameNewFolder(const QString& name);
    // Return, as a person saves. A question the panel asks before it replaces a file is answered
    // with `replace`; its text, empty when none came.
    static QString save(bool replace = false);

    // The question or message up over the panel, or null; its answer clicked as a person clicks.
    static QMessageBox* question();
    static void answer(QMessageBox::StandardButton button);

    // Presses the key; `whileAsked` runs once a question the key brings up shows: from inside
    // the question's own loop for a question of the toolkit's (deleting a file), which is still up
    // once `whileAsked` returned, so that anything it posts comes as the host's calls come, through
    // that loop. A question still up long after that is declined, so that the press returns. The
    // question's text, empty when none came.
    static QString pressWhileAsked(int key, const std::function<void()>& whileAsked);
};
