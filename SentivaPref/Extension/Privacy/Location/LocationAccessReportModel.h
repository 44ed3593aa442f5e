#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Platform {
class LocationAccessRecorder;
}

// How long the platform's location-access recorder keeps its record (six months, seven days or
// not at all): read from the recorder, changed there after a confirmation where one is due, and
// the recorded activity handed to the report's export.
//
// The recorder is the only store of the state. It is read off the GUI thread: currentState is
// what the last read found, read again when the page appears and after every change this model
// makes; currentStateChanged follows every choice, so a choice that only raised a confirmation
// shows the recorder's state again. The recorder handle is made on first use, from whichever
// thread comes first.
class LocationAccessReportModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(SupportedStates currentState READ currentState WRITE setCurrentState NOTIFY currentStateChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentStateChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY currentStateChanged)
    Q_PROPERTY(QStringList stateTitles READ stateTitles CONSTANT)
    Q_PROPERTY(bool presentStopRecordingAlert READ presentStopRecordingAlert WRITE setPresentStopRecordingAlert NOTIFY
                   presentStopRecordingAlertChanged)
    Q_PROPERTY(bool presentChangeDurationReportAlert READ presentChangeDurationReportAlert WRITE
                   setPresentChangeDurationReportAlert NOTIFY presentChangeDurationReportAlertChanged)

public:
    enum class SupportedStates { sixMonths, sevenDays, off };
    Q_ENUM(SupportedStates)

    // Posted on the in-process center after every change this model asks of the recorder.
    static const QString kEnabledChangedNotification;  // "LocationAccessReportEnabledChanged"

    explicit LocationAccessReportModel(QObject* parent = nullptr);
    ~LocationAccessReportModel() override;

    // In the order the picker offers them.
    static QList<SupportedStates> allCases();
    static QString title(SupportedStates state);
    QStringList stateTitles() const;
    // 180 days: sixMonths, 7: sevenDays, anything else: off.
    static SupportedStates stateForInterval(int days);

    SupportedStates currentState() const { return m_state; }
    int currentIndex() const { return int(allCases().indexOf(m_state)); }
    bool isOn() const { return m_state != SupportedStates::off; }
    // A choice of the picker: setState, then currentStateChanged.
    void setCurrentState(SupportedStates state);
    Q_INVOKABLE void choose(int index);

    // Applies a choice: sixMonths sets 180 days; sevenDays sets 7 days, unless the recorder keeps
    // six months, which only raises the change-duration confirmation; off only raises the
    // turn-off confirmation, whatever the state.
    QCoro::Task<> setState(SupportedStates state);
    // The confirmed turn-off and the confirmed cut from six months to seven days.
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void changeDurationToSevenDays();
    // The recorded activity, exactly as the recorder wrote it; none when it wrote no file or the
    // file cannot be read or is empty.
    QCoro::Task<std::optional<QByteArray>> exportReport();

    // Reads the recorder again (a held load until it answers).
    QCoro::Task<> refresh();
    // The page appears: the recorder is read again.
    Q_INVOKABLE void appear() { refresh(); }

    bool presentStopRecordingAlert() const { return m_presentStopRecordingAlert; }
    void setPresentStopRecordingAlert(bool present);
    bool presentChangeDurationReportAlert() const { return m_presentChangeDurationReportAlert; }
    void setPresentChangeDurationReportAlert(bool present);

    // Whether the recorder handle was made (tests).
    bool hasRecorder() const;

    // The recorder handle of a model.
    class Recorder;

signals:
    void currentStateChanged();
    void presentStopRecordingAlertChanged();
    void presentChangeDurationReportAlertChanged();

private:
    enum class LogLevel { info, error };
    // Tells the recorder to keep that many days; its answer is logged after the line and the
    // state read again. Then posts the change notification.
    void setRecordingDays(int days, const char* line, LogLevel level);
    void setStateValue(SupportedStates state);

    std::shared_ptr<Recorder> m_recorder;
    SupportedStates m_state = SupportedStates::off;
    quint64 m_readGeneration = 0;
    bool m_presentStopRecordingAlert = false;
    bool m_presentChangeDurationReportAlert = false;
};
