#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ApplicationItem;
class KonsaServiceEntry;

// One row of a consent tree: an app (a parent row with child rows) or one consent of it (a
// child row). The row owns its app row, its entry and its children. GUI thread.
class RowDescription : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/Framework/Rows/ApplicationItem.h")
    Q_MOC_INCLUDE("Privacy/Framework/Hierarchy/KonsaServiceEntry.h")
    Q_PROPERTY(ApplicationItem* application READ application CONSTANT)
    Q_PROPERTY(KonsaServiceEntry* service READ service CONSTANT)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(QString id READ id CONSTANT)

public:
    RowDescription(ApplicationItem* application, KonsaServiceEntry* service,
                   std::optional<QList<RowDescription*>> children, QObject* parent = nullptr);

    ApplicationItem* application() const { return m_application; }
    KonsaServiceEntry* service() const { return m_service; }
    const std::optional<QList<RowDescription*>>& children() const { return m_children; }
    void appendChild(RowDescription* child);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The app's path for an app row; for a consent row the entry's application path, its consent
    // service and its name (a domain's row: the domain's identifier) joined by "-" (so it does not
    // name the parent); "???" for neither.
    QString id() const;

    // Drop the child rows of file-provider domains, or of bookmarks; the others keep their order.
    void removeFileProviderChildren();
    void removeBookmarkChildren();
    // Forgets the consents of every row under this one, depth first, then this row's own: a
    // bookmark entry revokes the app's bookmarks, any other entry forgets the app's consent.
    // Asks no authorization; failures are logged by the writes and otherwise ignored.
    QCoro::Task<> removeRecursively();

signals:
    void expandedChanged();
    // The list of child rows changed (the pruning operations).
    void childrenChanged();

private:
    template <typename Predicate>
    void removeChildrenIf(Predicate drop);

    ApplicationItem* const m_application;
    KonsaServiceEntry* const m_service;
    std::optional<QList<RowDescription*>> m_children;
    bool m_expanded = false;
};
