#include "SavePanelColumns.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>

#include <array>

namespace Simulated {

namespace {

enum Column { kName, kSize, kKind, kDate, kColumns };

// The name keeps at least this many average characters before another column goes.
constexpr int kNameCharacters = 16;

} // namespace

void SavePanelColumns::attach(QFileDialog* dialog)
{
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        new SavePanelColumns(list);
}

SavePanelColumns::SavePanelColumns(QTreeView* list) : QObject(list), m_list(list)
{
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
    list->viewport()->installEventFilter(this);
    fit();
}

bool SavePanelColumns::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        fit();
    return false;
}

void SavePanelColumns::fit()
{
    QHeaderView* header = m_list->header();
    if (header->count() < kColumns)
        return;
    const QFontMetrics metrics = m_list->fontMetrics();
    const QLocale locale = QLocale::system();
    // What the widest of each column shows, as the list writes it.
    const std::array<QStringList, kColumns> widest{
        QStringList{},
        QStringList{locale.formattedDataSize(qint64(999.99 * 1024 * 1024))},
        QStringList{QMimeDatabase().mimeTypeForName(QStringLiteral("application/json")).comment(),
                    QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment(), QFileDialog::tr("Folder")},
        QStringList{locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)},
    };
    // The margins the list draws a text in, and a character to spare.
    const int padding = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1)
                        + metrics.averageCharWidth();
    std::array<int, kColumns> widths{};
    for (int column = kSize; column < kColumns; ++column) {
        // Its title, with room for the mark the list's order puts beside it.
        int width = header->fontMetrics().horizontalAdvance(header->model()->headerData(column, Qt::Horizontal).toString())
                    + padding + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        for (const QString& text : widest[column])
            width = std::max(width, metrics.horizontalAdvance(text) + padding);
        widths[column] = width;
    }
    // Gone first when the name would be left too narrow.
    const std::array<int, kColumns - 1> leaving{kKind, kSize, kDate};
    int shown = m_list->viewport()->width() - widths[kSize] - widths[kKind] - widths[kDate];
    std::array<bool, kColumns> hidden{};
    for (const int column : leaving) {
        if (shown >= metrics.averageCharWidth() * kNameCharacters)
            break;
        hidden[column] = true;
        shown += widths[column];
    }
    for (int column = kSize; column < kColumns; ++column) {
        header->setSectionHidden(column, hidden[column]);
        if (!hidden[column])
            header->resizeSection(column, widths[column]);
    }
}

} // namespace Simulated
