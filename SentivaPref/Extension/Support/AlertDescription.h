#pragma once

#include <QString>

#include <functional>
#include <optional>

// One question for the user, shown by the alert queue on the main list.
struct AlertDescription {
    QString id;                              // de-duplication and identity
    std::optional<QString> title;            // localization key
    std::optional<QString> localizedTitle;   // ready-made text, used when there is no title key
    std::optional<QString> message;          // localization key
    std::optional<QString> primaryButtonTitle;  // localization key
    std::function<void()> primaryAction = [] {};
    // Belongs to the queue: it is replaced when the alert's turn comes.
    std::function<void()> completionAction = [] {};
};
