#pragma once

#include "OstremMigrationStatus.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "Ostrem.h"

// What the conversion row shows for the model's conversion state: whether it is shown, its
// status text, and its progress cell (a bar with the time left, a bar that only says work goes on
// with the paused reason or the estimating text under it, or nothing). MigratingStatusView.qml
// shows one. GUI thread only.
class MigratingStatusViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* ostrem READ ostremObject WRITE setOstremObject NOTIFY ostremChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY rowChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY rowChanged)
    Q_PROPERTY(ProgressCell progressCell READ progressCell NOTIFY rowChanged)
    // Of 100, for the determinate bar.
    Q_PROPERTY(double progressValue READ progressValue NOTIFY rowChanged)
    // Under the bar: the time left, the paused reason or the estimating text.
    Q_PROPERTY(QString progressText READ progressText NOTIFY rowChanged)

public:
    enum class ProgressCell { Nothing, Determinate, Indeterminate };
    Q_ENUM(ProgressCell)

    struct Row {
        bool shown = false;
        QString statusText;
        ProgressCell progressCell = ProgressCell::Nothing;
        double progressValue = 0.0;
        QString progressText;
        bool operator==(const Row&) const = default;
    };

    // The row for a conversion state; `progress` in percent, `timeRemaining` in seconds.
    static Row row(const OstremMigrationStatus& status, bool hasCompletedMigration, std::optional<double> progress,
                   double timeRemaining);
    // Why a conversion is paused: none while it runs or once it finished, an empty text when the
    // platform did not say.
    static std::optional<QString> pausedReason(const OstremMigrationStatus& status);

    explicit MigratingStatusViewModel(QObject* parent = nullptr);

    QObject* ostremObject() const;
    void setOstremObject(QObject* ostrem);
    void setOstrem(Ostrem* ostrem);

    bool shown() const { return m_row.shown; }
    const QString& statusText() const { return m_row.statusText; }
    ProgressCell progressCell() const { return m_row.progressCell; }
    double progressValue() const { return m_row.progressValue; }
    const QString& progressText() const { return m_row.progressText; }

signals:
    void ostremChanged();
    void rowChanged();

private:
    void update();

    QPointer<Ostrem> m_ostrem;
    QList<QMetaObject::Connection> m_connections;
    Row m_row;
};
