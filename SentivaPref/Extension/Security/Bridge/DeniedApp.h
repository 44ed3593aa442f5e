#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QWindow;

// The most recently blocked app or script, while it is still offered for approval, and the way
// to let it run after all. Made and used on the GUI thread.
class DeniedApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the security helper")
    Q_PROPERTY(bool requiresDirectApproval READ requiresDirectApproval CONSTANT)
    Q_PROPERTY(bool usesWeakSignature READ usesWeakSignature CONSTANT)
    Q_PROPERTY(bool isScript READ isScript CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)

public:
    // The fields, as read from the assessment service's rejection record.
    struct Record {
        bool requiresDirectApproval = false;  // the platform wants an explicit approval, not a re-open
        bool usesWeakSignature = false;       // the record marks the item with the weak-signature malware type
        bool isScript = false;                // a script was refused, not an app
        QString name;                         // shortened for display
        QUrl url;
        std::optional<QUrl> hostAppURL;       // the app that tried to open the item
        std::optional<QByteArray> persistentIdentifier;
        bool operator==(const Record&) const = default;
    };
    using Completion = std::function<void(bool success)>;

    // How long after the rejection the item is offered (70 minutes).
    static constexpr double secondsAllowedForApprovalSinceRequest = 4200.0;

    // A name of 33 UTF-16 units or more, shortened to about ten units at each end around "…"
    // (never splitting a character made of several units).
    static QString shortenedName(const QString& name);

    explicit DeniedApp(Record record, QObject* parent = nullptr);

    const Record& record() const { return m_record; }
    bool requiresDirectApproval() const { return m_record.requiresDirectApproval; }
    bool usesWeakSignature() const { return m_record.usesWeakSignature; }
    bool isScript() const { return m_record.isScript; }
    const QString& name() const { return m_record.name; }
    const QUrl& url() const { return m_record.url; }
    const std::optional<QUrl>& hostAppURL() const { return m_record.hostAppURL; }
    const std::optional<QByteArray>& persistentIdentifier() const { return m_record.persistentIdentifier; }

    // Lets the item run: after an administrator's authorization on the window (an app needs none
    // while the platform's new overrides are on), an override for a script, the user's intent
    // for an app needing direct approval, else opening the app as the user chose. The completion
    // runs exactly once, on the GUI thread: true when the item may now run.
    void allowInWindow(QWindow* window, Completion completion);

private:
    // The step after authorization; the record may be gone by then.
    static void allow(QPointer<DeniedApp> self, Completion completion);

    Record m_record;
};
