#pragma once

#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/KonsaServiceWithHierarchy.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"

#include <QStringList>

// The app rows of a consent tree, for tests that read what a tree service published.

// The apps' names, in the tree's order.
inline QStringList appNames(const KonsaServiceWithHierarchy& service)
{
    QStringList names;
    for (const RowDescription* row : service.content())
        names.append(row->application()->name());
    return names;
}

// The first app row with that name, or null.
inline RowDescription* appRow(const KonsaServiceWithHierarchy& service, const QString& name)
{
    for (RowDescription* row : service.content()) {
        if (row->application()->name() == name)
            return row;
    }
    return nullptr;
}
