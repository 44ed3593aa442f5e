#include "Ostrem.h"

Ostrem& Ostrem::shared()
{
    static Ostrem* instance = new Ostrem;
    return *instance;
}

void Ostrem::setEnableOstrem(bool enable)
{
    if (m_enableOstrem == enable)
        return;
    m_enableOstrem = enable;
    emit enableOstremChanged();
}
