#pragma once

#include <QObject>

// The hardened-mode model.
class BastraMode : public QObject {
    Q_OBJECT

public:
    explicit BastraMode(QObject* parent = nullptr) : QObject(parent) {}
};
