#pragma once

#include "MockExtension.h"

#include "Platform/ExtensionApprovalClient.h"
#include "Platform/KernelExtensionPolicy.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <variant>

// One pending extension record, as the approval toggles show it: a kernel extension, a system
// extension or a test record. The switch state `isOn` goes into the record at every assignment,
// so that the records saved are the ones the user switched; the record is never read back into
// `isOn` after creation. GUI thread only.
class ExtensionWrapper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the system-extensions manager")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    // What the rows and texts show of the record (empty where the kind has none).
    Q_PROPERTY(QString developerName READ developerName CONSTANT)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString iconPath READ iconPath CONSTANT)
    Q_PROPERTY(bool pendingUpgrade READ pendingUpgrade CONSTANT)
    Q_PROPERTY(bool restartRequired READ restartRequired CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    // In the order of Record's alternatives.
    enum class Kind { KernelExtension, SystemExtension, MockExtension };
    Q_ENUM(Kind)

    // The record, shared with whoever approves it.
    using Record = std::variant<std::shared_ptr<Platform::KernelExtensionPolicyItem>,
                                std::shared_ptr<Platform::SystemExtensionPolicyItem>, std::shared_ptr<MockExtension>>;

    // Starts with `isOn` false, then assigns it the record's own flag (writing it back).
    explicit ExtensionWrapper(Record extension, QObject* parent = nullptr);
    // A record of the extension-approval client's list: a system record, or a kernel record that
    // the client reports too (wrapped as a kernel record).
    static Record record(const Platform::ExtensionApprovalRecord& pending);

    const Record& extension() const { return m_extension; }
    Kind kind() const { return Kind(m_extension.index()); }

    bool isOn() const { return m_isOn; }
    // Writes the value into the record and notifies, also when it is the current value.
    void setIsOn(bool on);

    // The record's own flag: a kernel record's allowed flag, a system record's enabled flag, a
    // test record's isEnabled.
    bool extensionIsEnabled() const;
    void setExtensionIsEnabled(bool enabled);
    static void setEnabled(const Record& record, bool enabled);

    // Kernel: developer name, application path and bundle identifiers (joined by ":"), run
    // together. System: identifier. Test record: name.
    QString id() const;
    // Kernel: developer name "/" bundle identifiers. System: application name "/" developer name.
    // Test record: "[MOCK] " name.
    QString description() const;

    QString developerName() const;
    QString applicationName() const;  // empty when the record has none
    // The application whose icon the row shows: a kernel record's application path, a system
    // record's containing application; empty for none.
    QString iconPath() const;
    bool pendingUpgrade() const;
    bool restartRequired() const;
    QString name() const;  // a test record's name

    std::shared_ptr<Platform::KernelExtensionPolicyItem> kernelExtension() const;
    std::shared_ptr<Platform::SystemExtensionPolicyItem> systemExtension() const;
    std::shared_ptr<MockExtension> mockExtension() const;

signals:
    void isOnChanged();

private:
    const Record m_extension;
    bool m_isOn = false;
};
