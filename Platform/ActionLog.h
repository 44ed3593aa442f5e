#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// Actions the platform would carry out on the real computer (quit an app, open a URL, reveal a
// file, restart). The simulation records them instead of doing them.
class ActionLog {
public:
    virtual ~ActionLog() = default;
    virtual void record(const QString& action) = 0;
    // The recorded actions, one line each (with any control character of an action escaped).
    virtual QStringList recorded() const = 0;
    // Called on the recording thread for every action recorded by this process, with its line.
    virtual void setObserver(std::function<void(const QString&)> observer) = 0;
};

} // namespace Platform
