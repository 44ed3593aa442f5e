#pragma once

#include <QString>

// A test record that stands in for the platform's records while the standard defaults hold
// "MockExtensions" = true. Never sent to the platform.
class MockExtension {
public:
    explicit MockExtension(QString name) : m_name(std::move(name)) {}

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    const QString& name() const { return m_name; }

private:
    bool m_isEnabled = false;
    const QString m_name;
};
