#include "BastraMode.h"

#include "Platform/HardenedModeManager.h"
#include "Platform/Platform.h"

BastraMode::BastraMode(QObject* parent) : QObject(parent), m_enabled(Platform::hardenedMode().enabled())
{
}
