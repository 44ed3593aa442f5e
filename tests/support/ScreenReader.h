#pragma once

#include <QAccessible>

// What a screen reader meets as it walks a window.
namespace ScreenReader {

// Whether a screen reader that walks down from `from` meets the object.
inline bool reaches(QAccessibleInterface* from, const QObject* object)
{
    if (from->object() == object)
        return true;
    for (int i = 0; i < from->childCount(); ++i) {
        if (QAccessibleInterface* child = from->child(i); child && reaches(child, object))
            return true;
    }
    return false;
}

} // namespace ScreenReader
