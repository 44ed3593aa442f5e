#pragma once

#include "KonsaService.h"

#include <QList>

#include <optional>

class RowDescription;

// A consent service whose page is a tree: one parent row per app, one child row per consent of
// it. Subclasses build the rows from their records and hand them to publishContent(), which
// keeps the apps that were open open.
class KonsaServiceWithHierarchy : public KonsaService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/Framework/Hierarchy/RowDescription.h")
    Q_PROPERTY(QList<RowDescription*> content READ content NOTIFY contentChanged)

public:
    using KonsaService::KonsaService;

    // The tree; asking for it makes it when it is due (see rowsWanted()).
    const QList<RowDescription*>& content() const
    {
        rowsWanted();
        return m_content;
    }

    // Asked with the selected row's id whenever the tree list draws its Remove button; true
    // disables it. The base never disables it.
    virtual bool isRemoveDisabled(const std::optional<QString>& id) const;
    // The tree list's Remove button, with the selected row's id. The base does nothing.
    virtual void removeRow(const std::optional<QString>& id);

    // Publishes a new tree: the apps open in the old one open in the new one (each open app at
    // most once), then the list is loaded and ready. Takes ownership of the rows.
    void publishContent(const QList<RowDescription*>& rows);

signals:
    void contentChanged();

private:
    QList<RowDescription*> m_content;
};
