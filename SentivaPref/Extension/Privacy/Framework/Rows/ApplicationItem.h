#pragma once

#include "PrivacyItem.h"

#include <QCollator>
#include <QLocale>
#include <QList>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

// The row of one application: a privacy row whose title and icon come from the app's path,
// which is also its identity.
class ApplicationItem : public PrivacyItem {
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool isHeader READ isHeader CONSTANT)

public:
    // Title from FSUtil::displayName(path) (reads the file system), icon from the app icon provider.
    ApplicationItem(const QString& path, bool isLocked, bool isHeader, const RowValues& values,
                    QObject* parent = nullptr);
    // With the display name already known (worked out off the GUI thread).
    ApplicationItem(const QString& path, const QString& displayName, bool isLocked, bool isHeader,
                    const RowValues& values, QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    const QString& id() const { return m_path; }
    bool isLocked() const { return m_isLocked; }
    bool isHeader() const { return m_isHeader; }
    bool itemISManaged() const { return m_itemISManaged; }
    void setItemISManaged(bool managed) { m_itemISManaged = managed; }
    const std::function<void()>& onRemove() const { return m_onRemove; }
    void setOnRemove(std::function<void()> onRemove) { m_onRemove = std::move(onRemove); }

    // The icon source of an application path.
    static QUrl iconUrl(const QString& path);
    // The QML view of the row in a list (ApplicationItemView).
    static QUrl rowView();

    // After a consent change: when the app is running, queues the prompt that offers to quit it.
    // Reads the file system and the workspace: call it off the GUI thread.
    void quitRunningApplicationIfNeeded(bool enabled, const QString& locNameKey) const
    {
        quitRunningApplicationIfNeeded(m_path, enabled, locNameKey);
    }
    // The same for an app path, for work that must not hold on to the row.
    static void quitRunningApplicationIfNeeded(const QString& path, bool enabled, const QString& locNameKey);

    // The context menu's entry: shows the app in the file browser.
    Q_INVOKABLE void revealInFileBrowser() const;

private:
    const QString m_path;
    const bool m_isLocked;
    const bool m_isHeader;
    bool m_itemISManaged = false;
    std::function<void()> m_onRemove;
};

inline size_t qHash(const ApplicationItem& item, size_t seed = 0) noexcept { return qHash(item.path(), seed); }

// Compares names as people read them: case-insensitive, digit runs by value, in the current locale.
inline QCollator localizedNameCollator()
{
    // The C locale collates by code point; people still expect letters and numbers ordered.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Sorts values by the name `nameOf` gives each, as people read them (localizedNameCollator);
// values with names that compare equal keep their order. Every name is keyed once, so long lists
// sort in a fraction of the time comparisons would take.
template <typename T, typename NameOf>
void sortByLocalizedName(QList<T>& items, NameOf nameOf)
{
    const QCollator collator = localizedNameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const T& item : std::as_const(items))
        keys.push_back(collator.sortKey(nameOf(item)));
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (qsizetype i : order)
        sorted.append(std::move(items[i]));
    items = std::move(sorted);
}

// The same for rows, by their names.
template <typename Item>
void sortByLocalizedName(QList<Item*>& items)
{
    sortByLocalizedName(items, [](const Item* item) { return item->name(); });
}
