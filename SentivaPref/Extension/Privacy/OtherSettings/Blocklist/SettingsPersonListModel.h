#pragma once

#include "SettingsPersonEntry.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SettingsPersonListService;
class SettingsPersonListViewModel;

// The rows of one person-list page, by position: row i shows the list model's entry i, and is
// marked selected while the page's selection holds an entry equal to it. Also the page's
// actions: selecting with a click (Ctrl toggles, Shift extends), "Add" and "Remove".
class SettingsPersonListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("SettingsPersonListService.h")
    Q_MOC_INCLUDE("SettingsPersonListViewModel.h")
    Q_PROPERTY(SettingsPersonListViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(SettingsPersonListService* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,  // the name, else the first handle formatted, else empty
        IdentifierRole,                // the row's accessibility identifier
        HasContactRole,
        MonogramRole,                  // the contact's initials, empty without a contact
        SelectedRole,
    };
    static const QString kContactsURL;  // "contacts://"

    explicit SettingsPersonListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    SettingsPersonListViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(SettingsPersonListViewModel* viewModel);
    SettingsPersonListService* service() const { return m_service; }
    void setService(SettingsPersonListService* service);
    int count() const { return int(m_shown.size()); }

    // "blocklist-contact-" and the name, else the first handle's value, else a new UUID.
    static QString accessibilityIdentifier(const SettingsPersonEntry& entry);
    static QString title(const SettingsPersonEntry& entry);
    static QString monogram(const SettingsPersonEntry& entry);

    // A click on a row: selects it alone; with Ctrl adds or removes it; with Shift selects the
    // rows from the last clicked one to it.
    Q_INVOKABLE void select(int row, int modifiers = 0);
    // "Add": the contacts application comes forward, where people are blocked.
    Q_INVOKABLE void add();
    // "Remove": for each selected entry, takes the entries equal to it off the list and hands it
    // to the list's delete action. The selection stays.
    Q_INVOKABLE void remove();

signals:
    void viewModelChanged();
    void serviceChanged();
    void countChanged();

private:
    void followEntries();
    void followSelection();
    bool isSelected(const SettingsPersonEntry& entry) const;

    QPointer<SettingsPersonListViewModel> m_viewModel;
    QPointer<SettingsPersonListService> m_service;
    QList<SettingsPersonEntry> m_shown;    // what the rows show
    QList<bool> m_selectedShown;           // the selection as the rows show it
    std::optional<SettingsPersonEntry> m_anchor;  // the row a Shift click extends from
};
