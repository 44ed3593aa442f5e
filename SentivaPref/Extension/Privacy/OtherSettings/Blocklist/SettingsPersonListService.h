/*
 * Holds the selection of a person-list page as a set of entry values and signals when it changes.
 * The set knows nothing of rows, so a model has to match its entries against it by equality, which
 * relies on the entries' qHash agreeing with operator==.
 */
#pragma once

#include "SettingsPersonEntry.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The selection of one person-list page: the selected entries. Equal entries are one selection.
class SettingsPersonListService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)

public:
    explicit SettingsPersonListService(QObject* parent = nullptr) : QObject(parent) {}

    const QSet<SettingsPersonEntry>& selection() const { return m_selection; }
    void setSelection(QSet<SettingsPersonEntry> selection)
    {
        // Ends the round trip when a listener writes the same selection back.
        if (m_selection == selection)
            return;
        m_selection = std::move(selection);
        emit selectionChanged();
    }
    int selectionCount() const { return int(m_selection.size()); }

signals:
    void selectionChanged();

private:
    QSet<SettingsPersonEntry> m_selection;
};
