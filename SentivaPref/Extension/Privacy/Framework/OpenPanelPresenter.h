#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>

// The open panel for choosing applications. A model asks for it with present(); the view that
// shows it (OpenPanel.qml, placed in a page) lists what the apps folder holds and
// answers with choose() or cancel(). Tests queue the answers instead (answerNext, cancelNext),
// and no view is involved. Without a view and without a queued answer the panel is cancelled.
// GUI thread only.
class OpenPanelPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("use the shared instance")
    Q_PROPERTY(bool presenting READ presenting NOTIFY presentingChanged)
    Q_PROPERTY(int activeView READ activeView NOTIFY activeViewChanged)
    Q_PROPERTY(bool allowsMultipleSelection READ allowsMultipleSelection NOTIFY presentingChanged)
    Q_PROPERTY(QString directory READ directory NOTIFY presentingChanged)
    // What the panel offers: maps with "path", "name" and "icon", sorted by name.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool loadingEntries READ loadingEntries NOTIFY entriesChanged)

public:
    enum Response { cancelResponse = 0, okResponse = 1 };

    struct Request {
        bool allowsApplications = true;
        bool allowsUnixExecutables = true;
        bool allowsMultipleSelection = false;
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        bool resolvesAliases = true;
    };
    struct Result {
        int response = cancelResponse;
        QStringList paths;
    };
    using Completion = std::function<void(const Result& result)>;

    static OpenPanelPresenter& shared();

    // Shows the panel; the completion runs once, later, on the GUI thread. A panel asked for
    // while another one is showing is cancelled.
    void present(const Request& request, Completion completion);

    bool presenting() const { return m_current.has_value(); }
    bool allowsMultipleSelection() const { return m_current && m_current->request.allowsMultipleSelection; }
    QString directory() const { return m_directory; }
    const QVariantList& entries() const { return m_entries; }
    bool loadingEntries() const { return m_loadingEntries; }

    // The views that can show the panel: the most recently attached one does.
    Q_INVOKABLE int attachView();
    Q_INVOKABLE void detachView(int view);
    int activeView() const { return m_views.isEmpty() ? 0 : m_views.last(); }

    // The view's answers.
    Q_INVOKABLE void choose(const QStringList& paths);
    Q_INVOKABLE void cancel();

    // Tests: the next panels are answered with these, in order, without a view.
    void answerNext(const QStringList& paths);
    void cancelNext();
    int panelsPresented() const { return m_presented; }
    void resetForTesting();

signals:
    void presentingChanged();
    void activeViewChanged();
    void entriesChanged();

private:
    OpenPanelPresenter() = default;
    void finish(const Result& result);
    void loadEntries(const Request& request);

    struct Pending {
        Request request;
        Completion completion;
    };
    std::optional<Pending> m_current;
    std::deque<std::optional<QStringList>> m_answers;  // none: cancel
    QList<int> m_views;
    int m_nextView = 1;
    int m_presented = 0;
    quint64 m_generation = 0;
    QString m_directory;
    QVariantList m_entries;
    bool m_loadingEntries = false;
};
