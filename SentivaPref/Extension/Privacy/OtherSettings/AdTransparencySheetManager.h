#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QWindow;

namespace Platform {
class AdTransparencySheetController;
}

// The advertising page's hold on the platform's ad-transparency sheet: the controller, made at
// the first press of the ad-information button and kept while its sheet is up, or while it had
// no window to show (the next press tries it again); let go of when the sheet ends, so that the
// next press makes a new one. Lives with the page. GUI thread.
class AdTransparencySheetManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool holdsController READ holdsController NOTIFY holdsControllerChanged)

public:
    explicit AdTransparencySheetManager(QObject* parent = nullptr);
    ~AdTransparencySheetManager() override;

    bool holdsController() const { return bool(m_controller); }

    // The ad-information button: shows the sheet as a sheet of the page's window. Without a sheet
    // window or a page window nothing shows.
    Q_INVOKABLE void showAdInformation(QWindow* pageWindow);

signals:
    void holdsControllerChanged();

private:
    void sheetEnded();

    std::unique_ptr<Platform::AdTransparencySheetController> m_controller;
};
