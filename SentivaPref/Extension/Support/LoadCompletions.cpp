/*
 * Hands out rising load numbers and keeps completions in start order until a published number
 * covers them.
 */
#include "LoadCompletions.h"

#include <algorithm>

quint64 LoadCompletions::begin(std::function<void()> completion)
{
    ++m_latest;
    if (completion)
        m_waiting.push_back({m_latest, std::move(completion)});
    return m_latest;
}

void LoadCompletions::published(quint64 load)
{
    // Taken out first: a completion may start another load.
    std::vector<Waiting> done;
    // Stable, so completions run in start order: with 1, 2 and 3 waiting, published(2) runs 1,
    // then 2, and keeps 3.
    const auto firstLater = std::stable_partition(m_waiting.begin(), m_waiting.end(),
                                                  [load](const Waiting& waiting) { return waiting.load <= load; });
    done.assign(std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(firstLater));
    m_waiting.erase(m_waiting.begin(), firstLater);
    for (Waiting& waiting : done)
        waiting.completion();
}
