#pragma once

#include "Platform/SafeFile.h"

#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace Platform {

// The platform's save panel: asks the user where to save a file, window-modal over a window of
// the process. It opens in the user's Documents folder (the home folder when there is none) with
// the proposed name, lists the user's places, offers the type of the default suffix first, and
// adds the default suffix to a name typed without one. Before it answers with a place where
// something is, it asks the user whether to replace it, naming the file that would be replaced
// (where a link at the place leads) and saying when the user may not write it. It only asks: the
// caller writes the file. GUI thread only.
class SavePanel {
public:
    struct Request {
        QString title;          // the panel's title
        QString proposedName;   // the name it starts with
        QString defaultSuffix;  // without the dot; empty: none
        QString typeName;       // what a file of that suffix is ("JSON document"); empty: none
    };
    struct Answer {
        QString path;  // the chosen place, absolute
        // What was at the place when the user was asked, which the user agreed to replace. None:
        // the place was free as far as the panel saw (a link that leads nowhere reads as free),
        // so nothing there may be replaced without asking again; nor may anything but this.
        std::optional<SafeFile::Occupant> replacing = std::nullopt;
    };
    // The answer, or none when the user cancelled or the panel was withdrawn. Runs exactly once,
    // on the GUI thread, never before begin() returned.
    using Completion = std::function<void(std::optional<Answer>)>;

    virtual ~SavePanel() = default;

    // Shows the panel over the window. False, with nothing shown and the completion dropped
    // uncalled, when the window is null or a panel is up over it already.
    virtual bool begin(QWindow* window, const Request& request, Completion completion) = 0;
    // Takes the panel over the window away as if the user cancelled it, with any question it
    // asks. No panel over that window: nothing happens.
    virtual void withdraw(const QWindow* window) = 0;
    // Whether a panel is up over the window.
    virtual bool isShowing(const QWindow* window) const = 0;
};

} // namespace Platform
