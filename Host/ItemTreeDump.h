#pragma once

#include <QJsonObject>

class QQuickItem;

// The item tree as people and checks read it: every item with an objectName or an accessible
// name, with its role, text, checked state, enabled and visible, and its named descendants.
QJsonObject dumpItemTree(QQuickItem* root);
