#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The pane's signposts, emitted on the pane logger (lcPane) when it is enabled at info level.
// All signposts share one exclusive id, so two intervals of one type cannot be told apart.
class SecurityLog {
public:
    enum class SignpostType : std::uint8_t { paneLoadStart, konsaServicesLoad };

    struct IntervalState {
        std::uint64_t id;
        bool open = true;
    };
    using EndAction = std::function<void(const QString& message)>;

    static constexpr std::uint64_t kExclusiveId = 0xD0A55E171BA00001ull;

    static SecurityLog& shared();
    static QString name(SignpostType type);

    void signpostEvent(SignpostType type, const QString& message) const;
    EndAction beginInterval(SignpostType type, const QString& message) const;
    void endInterval(SignpostType type, IntervalState& state, const QString& message) const;

private:
    SecurityLog() = default;
};
