#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The platform's diagnostics session as the diagnostics section shows it. Asks the service once,
// when made; both statuses stay 0 (nothing shown) until it answered. Each build of the analytics
// page makes a new one.
class DiagnosticsSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sessionStatus READ sessionStatus NOTIFY statusChanged)
    Q_PROPERTY(int enhancedLoggingStatus READ enhancedLoggingStatus NOTIFY statusChanged)
    Q_PROPERTY(bool answered READ answered NOTIFY statusChanged)
    Q_PROPERTY(bool isDiagnosticsSectionVisible READ isDiagnosticsSectionVisible NOTIFY statusChanged)
    Q_PROPERTY(QString diagnosticsButtonKey READ diagnosticsButtonKey NOTIFY statusChanged)
    Q_PROPERTY(QString diagnosticsFootnoteKey READ diagnosticsFootnoteKey NOTIFY statusChanged)
    // The restart alert's icon ("image://diagnosticsmode/icon"), empty when the service has none.
    Q_PROPERTY(QString diagnosticsModeIconUrl READ diagnosticsModeIconUrl CONSTANT)

public:
    explicit DiagnosticsSession(QObject* parent = nullptr);

    int sessionStatus() const { return m_sessionStatus; }
    int enhancedLoggingStatus() const { return m_enhancedLoggingStatus; }
    bool answered() const { return m_answered; }

    // Shown for status 3 or 5, and for 4 while enhanced logging is enrolled or ready for review.
    // Status 4 with enhanced logging unenrolled is inconsistent: it is hidden and reported as a
    // fault on each evaluation.
    bool isDiagnosticsSectionVisible() const;
    // The button's and footnote's keys; empty where the section shows nothing.
    QString diagnosticsButtonKey() const;
    QString diagnosticsFootnoteKey() const;
    QString diagnosticsModeIconUrl() const;

    // The button was clicked: opens the session's application for status 3 or 4; for status 5
    // answers true, the restart alert is to be shown. The status is taken as it is now.
    Q_INVOKABLE bool pressButton();
    // The restart alert's "RESTART".
    Q_INVOKABLE void restartIntoDiagnosticsMode();

signals:
    void statusChanged();

private:
    QCoro::Task<> askSessionStatus();
    // What the statuses show: the common start of the button's and the footnote's keys
    // ("ENHANCED_LOGGING_AVAILABLE"), or empty for nothing.
    QString keyStem() const;

    int m_sessionStatus = 0;
    int m_enhancedLoggingStatus = 0;
    bool m_answered = false;
};
