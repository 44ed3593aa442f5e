#include "LocationAccessReportModel.h"

#include "Platform/Defaults.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

const QString LocationAccessReportModel::kAccessRecorderDomain = QStringLiteral("com.orvane.locationaccessrecorder");

LocationAccessReportModel::SupportedStates LocationAccessReportModel::currentState()
{
    bool ok = false;
    const int days = Platform::defaults().value(kAccessRecorderDomain, QStringLiteral("RetentionDays")).toInt(&ok);
    if (ok && days == 180)
        return SupportedStates::sixMonths;
    if (ok && days == 7)
        return SupportedStates::sevenDays;
    return SupportedStates::off;
}

QCoro::Task<> LocationAccessReportModel::refresh()
{
    QPointer<LocationAccessReportModel> self(this);
    const SupportedStates state = co_await QtConcurrent::run(&LocationAccessReportModel::currentState);
    if (!self || state == m_state)
        co_return;
    m_state = state;
    emit stateChanged();
}
