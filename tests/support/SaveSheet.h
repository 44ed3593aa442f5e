#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class QmlTestView;
class QQuickItem;

// The user's Documents folder, for as long as this lives: a fresh folder under a temporary home
// (the process's HOME points there), so that an export saved where the save sheet proposes
// lands in it.
class TemporaryDocuments {
public:
    TemporaryDocuments();
    ~TemporaryDocuments();
    TemporaryDocuments(const TemporaryDocuments&) = delete;
    TemporaryDocuments& operator=(const TemporaryDocuments&) = delete;

    QString path() const;
    QString filePath(const QString& name) const;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfigHome;
};

// An export's save sheet as the user sees it in the view: what it shows, read from the items
// on screen, and its buttons pressed as a person presses them.
class SaveSheet {
public:
    explicit SaveSheet(const QmlTestView& view) : m_view(view) {}

    // The sheet is on screen.
    bool shown() const;
    // The folder it shows, the name in its field, the part of it selected, its default button's title.
    QString folder() const;
    QString name() const;
    QString selectedName() const;
    QString saveTitle() const;
    bool saveEnabled() const;
    // The sheet's own item by objectName, when it is shown.
    QQuickItem* item(const QString& objectName) const;
    // Types the text into the name field, where the selection is.
    void type(const QString& text) const;
    void save() const;
    void cancel() const;
    // The question before a file is replaced is up.
    bool asksToReplace() const;

private:
    const QmlTestView& m_view;
};
