#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Numbers the loads of one list and holds their callers' completions until the rows they asked
// for are shown. Loads under way together publish in the order they were started: only the
// latest publishes, and when it does, every load started up to it is complete (its rows, or newer
// ones, are shown). A load that a later one overtook therefore completes when the later one
// publishes, never before. GUI thread only.
class LoadCompletions {
public:
    // Starts a load; the completion (if any) runs once this load or a later one has published.
    quint64 begin(std::function<void()> completion);
    // Whether no load was started after this one: it is the one to publish.
    bool isLatest(quint64 load) const { return load == m_latest; }
    // The rows of this load are shown: runs the completions of every load started up to it.
    void published(quint64 load);

private:
    struct Waiting {
        quint64 load;
        std::function<void()> completion;
    };
    quint64 m_latest = 0;
    std::vector<Waiting> m_waiting;
};
