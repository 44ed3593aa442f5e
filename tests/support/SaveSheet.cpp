/*
 * Reads and drives the save sheet through its QML items, and gives the process a temporary home to
 * save into. Each query looks its item up afresh through item(), so nothing goes stale when the
 * sheet closes; a missing or hidden item reads as an empty string or false, and a click on it does
 * nothing. TemporaryDocuments has to exist before the Documents folder is looked up.
 */
#include "SaveSheet.h"

#include "QmlTestView.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

TemporaryDocuments::TemporaryDocuments()
    : m_oldHome(qgetenv("HOME")), m_oldConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    if (!m_home.isValid() || !QDir(m_home.path()).mkpath(u"Documents"_qs))
        qFatal("cannot make a temporary home");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // The Documents folder is the home's own, named by no settings file of the real user.
    qunsetenv("XDG_CONFIG_HOME");
}

// Members are destroyed after this body, so the folder is removed only once HOME no longer points
// to it.
TemporaryDocuments::~TemporaryDocuments()
{
    qputenv("HOME", m_oldHome);
    // Null means the variable was unset, which differs from set but empty.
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

QQuickItem* SaveSheet::item(const QString& objectName) const
{
    QQuickItem* found = m_view.find(objectName);
    // Only the first match is tested, so a hidden item hides a visible namesake after it.
    return found && found->isVisible() ? found : nullptr;
}

bool SaveSheet::shown() const
{
    QQuickItem* name = item(u"ExportSaveName"_qs);
    // An item at opacity 0 still counts as visible, hence the second test; it reads the field's
    // own opacity, not its parents'.
    return name && name->property("opacity").toReal() > 0;
}

QString SaveSheet::folder() const
{
    QQuickItem* label = item(u"ExportSaveFolder"_qs);
    return label ? label->property("text").toString() : QString();
}

QString SaveSheet::name() const
{
    QQuickItem* field = item(u"ExportSaveName"_qs);
    return field ? field->property("text").toString() : QString();
}

QString SaveSheet::selectedName() const
{
    QQuickItem* field = item(u"ExportSaveName"_qs);
    return field ? field->property("selectedText").toString() : QString();
}

QString SaveSheet::saveTitle() const
{
    QQuickItem* button = item(u"ExportSaveButton"_qs);
    return button ? button->property("text").toString() : QString();
}

bool SaveSheet::saveEnabled() const
{
    QQuickItem* button = item(u"ExportSaveButton"_qs);
    return button && button->isEnabled();
}

void SaveSheet::type(const QString& text) const
{
    // Keys go to the window and land in whichever item has the active focus; nothing here focuses
    // the name field.
    for (const QChar c : text)
        QTest::keyClick(m_view.window(), c.toLatin1());
}

void SaveSheet::save() const
{
    if (QQuickItem* button = item(u"ExportSaveButton"_qs))
        QmlTestView::click(button);
}

void SaveSheet::cancel() const
{
    if (QQuickItem* button = item(u"ExportSaveCancel"_qs))
        QmlTestView::click(button);
}

bool SaveSheet::asksToReplace() const
{
    return item(u"ExportReplaceAlertConfirm"_qs) != nullptr;
}
