#pragma once

#include "Privacy/Framework/KonsaServiceWithHierarchy.h"

#include <qcoro/qcorotask.h>

// Automation: which apps may control which other apps. One parent row per controlling app, one
// switch per app it may control, written towards the controlled app after authorization.
class KonsaServiceAutomation : public KonsaServiceWithHierarchy {
    Q_OBJECT

public:
    explicit KonsaServiceAutomation(QObject* parent = nullptr);

    void loadAppListIfNeeded(const RecordMap& previous, const RecordMap& current) override;
    ServiceContentView contentView() override;

private:
    QCoro::Task<> buildContent(QList<KonsaRecord> records);

    quint64 m_buildGeneration = 0;
};
