#pragma once

#include "PrivacyStateValue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <optional>

// One row of a privacy list: what the row shows and the two values the user can change, the
// on/off state `enabled` and the three-way state `privacyState`. The service that builds the row
// installs the callbacks that carry a change to the platform; while one change is in flight
// (`processing`) the row refuses the next one. Lives on the GUI thread.
class PrivacyItem : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QUrl image READ image CONSTANT)
    Q_PROPERTY(bool whiteListed READ whiteListed CONSTANT)
    Q_PROPERTY(bool missing READ missing CONSTANT)
    Q_PROPERTY(bool hasDetailsButton READ hasDetailsButton CONSTANT)
    Q_PROPERTY(QString detailsButtonTitle READ detailsButtonTitleText CONSTANT)
    Q_PROPERTY(bool allowStandardUserToSetSystemService READ allowStandardUserToSetSystemService
                   NOTIFY allowStandardUserToSetSystemServiceChanged)
    Q_PROPERTY(bool hideControl READ hideControl CONSTANT)
    Q_PROPERTY(bool triState READ isTriState CONSTANT)

    Q_PROPERTY(bool isManaged READ isManaged WRITE setIsManaged NOTIFY isManagedChanged)
    Q_PROPERTY(bool recentlyAccessed READ recentlyAccessed WRITE setRecentlyAccessed NOTIFY recentlyAccessedChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The raw value of PrivacyStateValue (denied 0, allowed 1, ask 2).
    Q_PROPERTY(int privacyState READ privacyStateRaw WRITE setPrivacyStateRaw NOTIFY privacyStateChanged)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
    Q_PROPERTY(bool detailsButtonAlwaysEnabled READ detailsButtonAlwaysEnabled WRITE setDetailsButtonAlwaysEnabled
                   NOTIFY detailsButtonAlwaysEnabledChanged)

    // Whether the switch or picker is locked, and whether the details button is.
    Q_PROPERTY(bool controlLocked READ controlLocked NOTIFY locksChanged)
    Q_PROPERTY(bool detailsLocked READ detailsLocked NOTIFY locksChanged)

    // The details sheet: shown while a details view is present.
    Q_PROPERTY(bool hasDetailsView READ hasDetailsView NOTIFY detailsViewChanged)
    Q_PROPERTY(QUrl detailsViewSource READ detailsViewSource NOTIFY detailsViewChanged)
    Q_PROPERTY(QObject* detailsViewModel READ detailsViewModel NOTIFY detailsViewChanged)

public:
    enum class PrivacyControlType { toggle, triState };
    Q_ENUM(PrivacyControlType)

    // The values a row is made with, beside its name and image.
    struct RowValues {
        bool enabled = false;
        bool whiteListed = false;
        bool missing = false;
        bool recentlyAccessed = false;
        std::optional<QString> detailsButtonTitle;
        bool allowStandardUserToSetSystemService = false;
        bool hideControl = false;
        PrivacyControlType controlType = PrivacyControlType::toggle;
        PrivacyStateValue privacyState = PrivacyStateValue::ask;
        std::optional<QString> status;
        bool detailsButtonAlwaysEnabled = false;
    };

    // A view shown in the row's details sheet: a QML file and the model it is given.
    struct DetailsView {
        QUrl source;
        QPointer<QObject> model;
    };

    // Hands the row back to the user; may be called on any thread, takes effect once.
    using Completion = std::function<void()>;
    using ActionCallback = std::function<void(bool enabled, Completion completion)>;
    using PrivacyChangeCallback = std::function<void(PrivacyStateValue state, Completion completion)>;
    // Called with the hosting window and the action that closes the sheet again.
    using DetailsCallback = std::function<std::optional<DetailsView>(QWindow* window, Completion dismiss)>;

    PrivacyItem(const QString& name, const QUrl& image, const RowValues& values, QObject* parent = nullptr);
    // The image of an app's row: the app's icon, whose URL is made when first asked for (lists
    // of many apps make far more rows than they show).
    struct AppIcon {
        QString path;
    };
    PrivacyItem(const QString& name, AppIcon image, const RowValues& values, QObject* parent = nullptr);
    ~PrivacyItem() override;

    const ActionCallback& onAction() const { return m_onAction; }
    void setOnAction(ActionCallback callback) { m_onAction = std::move(callback); }
    const DetailsCallback& onDetails() const { return m_onDetails; }
    void setOnDetails(DetailsCallback callback) { m_onDetails = std::move(callback); }
    const PrivacyChangeCallback& onPrivacyChange() const { return m_onPrivacyChange; }
    void setOnPrivacyChange(PrivacyChangeCallback callback) { m_onPrivacyChange = std::move(callback); }

    const QString& name() const { return m_name; }
    const QUrl& image() const;
    bool whiteListed() const { return m_whiteListed; }
    bool missing() const { return m_missing; }
    const std::optional<QString>& detailsButtonTitle() const { return m_detailsButtonTitle; }
    bool hasDetailsButton() const { return m_detailsButtonTitle.has_value(); }
    QString detailsButtonTitleText() const { return m_detailsButtonTitle.value_or(QString()); }
    bool allowStandardUserToSetSystemService() const { return m_allowStandardUserToSetSystemService; }
    // A row that follows its record takes the record's flag again when the record is read again.
    void setAllowStandardUserToSetSystemService(bool allow);
    bool hideControl() const { return m_hideControl; }
    PrivacyControlType controlType() const { return m_controlType; }
    bool isTriState() const { return m_controlType == PrivacyControlType::triState; }

    bool isManaged() const { return m_isManaged; }
    void setIsManaged(bool managed);
    bool recentlyAccessed() const { return m_recentlyAccessed; }
    void setRecentlyAccessed(bool recentlyAccessed);
    const std::optional<QString>& status() const { return m_status; }
    bool hasStatus() const { return m_status.has_value(); }
    QString statusText() const { return m_status.value_or(QString()); }
    void setStatus(const std::optional<QString>& status);
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    bool detailsButtonAlwaysEnabled() const { return m_detailsButtonAlwaysEnabled; }
    void setDetailsButtonAlwaysEnabled(bool alwaysEnabled);

    const std::optional<DetailsView>& detailsView() const { return m_detailsView; }
    void setDetailsView(const std::optional<DetailsView>& view);
    bool hasDetailsView() const { return m_detailsView.has_value(); }
    QUrl detailsViewSource() const { return m_detailsView ? m_detailsView->source : QUrl(); }
    QObject* detailsViewModel() const { return m_detailsView ? m_detailsView->model.data() : nullptr; }

    bool processing() const { return m_processing; }

    // The user's switch: stores the value and hands it to onAction, unless a change is in flight.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The stored switch value itself. Writing it puts the switch back without calling onAction.
    bool _enabled() const { return m_enabled; }
    void set_enabled(bool enabled);

    // The user's picker: a new value is stored and handed to onPrivacyChange. While a change is
    // in flight nothing is stored: the picker keeps showing the value in flight.
    PrivacyStateValue privacyState() const { return m_privacyState; }
    void setPrivacyState(PrivacyStateValue state);
    // Puts the picker back to a stored value without calling onPrivacyChange.
    void storePrivacyState(PrivacyStateValue state);
    // The picker's value before the change that was last handed to onPrivacyChange.
    PrivacyStateValue privacyStateBeforeChange() const { return m_privacyStateBeforeChange; }

    bool controlLocked() const;
    bool detailsLocked() const;

    // The details button: asks onDetails for a view on that window. No window: logged, nothing opens.
    Q_INVOKABLE void presentDetails(QWindow* window);
    Q_INVOKABLE void dismissDetails() { setDetailsView(std::nullopt); }

    // Equal: same name (Unicode-normalized), same recentlyAccessed, same stored switch value.
    friend bool operator==(const PrivacyItem& a, const PrivacyItem& b);
    // By name: Unicode-normalized, code point by code point (case-sensitive, not locale-aware).
    friend bool operator<(const PrivacyItem& a, const PrivacyItem& b);
    friend bool operator>(const PrivacyItem& a, const PrivacyItem& b) { return b < a; }
    friend bool operator<=(const PrivacyItem& a, const PrivacyItem& b) { return !(b < a); }
    friend bool operator>=(const PrivacyItem& a, const PrivacyItem& b) { return !(a < b); }

signals:
    void allowStandardUserToSetSystemServiceChanged();
    void isManagedChanged();
    void recentlyAccessedChanged();
    void statusChanged();
    void enabledChanged();
    void privacyStateChanged();
    void disabledChanged();
    void detailsButtonAlwaysEnabledChanged();
    void locksChanged();
    void detailsViewChanged();

private:
    int privacyStateRaw() const { return int(m_privacyState); }
    void setPrivacyStateRaw(int raw);
    // A completion that ends the change now in flight, once, on the GUI thread.
    Completion makeCompletion();

    ActionCallback m_onAction;
    DetailsCallback m_onDetails;
    PrivacyChangeCallback m_onPrivacyChange;
    const QString m_name;
    const bool m_whiteListed;
    const bool m_missing;
    mutable QUrl m_image;
    QString m_appIconPath;  // with an app's icon as image: the app's path
    const std::optional<QString> m_detailsButtonTitle;
    bool m_allowStandardUserToSetSystemService;
    const bool m_hideControl;
    const PrivacyControlType m_controlType;
    bool m_isManaged = false;
    bool m_recentlyAccessed;
    std::optional<DetailsView> m_detailsView;
    std::optional<QString> m_status;
    bool m_processing = false;
    bool m_enabled;
    PrivacyStateValue m_privacyState;
    PrivacyStateValue m_privacyStateBeforeChange;
    bool m_disabled = false;
    bool m_detailsButtonAlwaysEnabled;
    quint64 m_changeGeneration = 0;
};
