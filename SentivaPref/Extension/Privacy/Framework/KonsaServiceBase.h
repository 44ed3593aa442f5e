#pragma once

#include "PrivacyService.h"

#include <QUrl>

// The base of the consent-database services: whether a switch change offers to quit the app,
// and the two optional views a service adds to its page (a warning shown while `showWarning`
// is true, and a view after the list).
class KonsaServiceBase : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(bool showWarning READ showWarning WRITE setShowWarning NOTIFY showWarningChanged)
    Q_PROPERTY(QUrl warningViewSource READ warningViewSource NOTIFY extraViewsChanged)
    Q_PROPERTY(QObject* warningViewModel READ warningViewModel NOTIFY extraViewsChanged)
    Q_PROPERTY(QUrl trailingViewSource READ trailingViewSource NOTIFY extraViewsChanged)
    Q_PROPERTY(QObject* trailingViewModel READ trailingViewModel NOTIFY extraViewsChanged)

public:
    KonsaServiceBase(const QString& nameLocKey, const IconSource& icon, bool promptToQuitRunningApps,
                     bool hiddenWhenEmpty, std::optional<QStringList> elementKey, QObject* parent = nullptr);

    bool promptToQuitRunningApps() const { return m_promptToQuitRunningApps; }

    bool showWarning() const { return m_showWarning; }
    void setShowWarning(bool show);

    // A view the page shows above the summary while showWarning is true; empty for none.
    virtual ServiceContentView warningView() const { return {}; }
    // A view the page shows after the list; empty for none.
    virtual ServiceContentView trailingView() const { return {}; }

signals:
    void showWarningChanged();
    // A service whose views change emits this.
    void extraViewsChanged();

private:
    QUrl warningViewSource() const { return warningView().source; }
    QObject* warningViewModel() const { return warningView().model.data(); }
    QUrl trailingViewSource() const { return trailingView().source; }
    QObject* trailingViewModel() const { return trailingView().model.data(); }

    const bool m_promptToQuitRunningApps;
    bool m_showWarning = false;
};
