#pragma once

#include <QObject>

// The duration a report keeps its data for, as the report's picker shows it.
class ReportDurationUIState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double committedValue READ committedValue NOTIFY committedValueChanged)

public:
    explicit ReportDurationUIState(QObject* parent = nullptr) : QObject(parent) {}

    // Seconds; the duration last written to the report store. 0: the report is off.
    double committedValue() const { return m_committedValue; }
    void setCommittedValue(double seconds)
    {
        if (m_committedValue == seconds)
            return;
        m_committedValue = seconds;
        emit committedValueChanged();
    }

signals:
    void committedValueChanged();

private:
    double m_committedValue = 0;
};
