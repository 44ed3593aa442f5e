#pragma once

#include "Platform/KonsaService.h"

#include <functional>
#include <memory>

// A consent database that passes every call on to another, and lets a test watch the record
// queries on the thread they run on: install it in place of the machine's
// (`Platform::Services::konsa`).
class KonsaRelay : public Platform::KonsaService {
public:
    explicit KonsaRelay(std::shared_ptr<Platform::KonsaService> inner) : m_inner(std::move(inner)) {}

    // Called on the querying thread when a query of several services starts.
    std::function<void()> onQuery;
    // Called on the querying thread after the query handed on its record number `index` (0, 1, …).
    std::function<void(int index)> afterRecord;

    bool recordsByServices(const QStringList& s, const RecordHandler& h) override
    {
        if (onQuery)
            onQuery();
        int index = 0;
        return m_inner->recordsByServices(s, [this, &h, &index](Platform::KonsaRecordPtr record, std::optional<QString> error) {
            h(std::move(record), std::move(error));
            if (afterRecord)
                afterRecord(index);
            ++index;
        });
    }
    bool recordsByService(const QString& s, const RecordHandler& h) override { return m_inner->recordsByService(s, h); }
    bool hasService(const QString& s) const override { return m_inner->hasService(s); }
    bool setForBundle(const QString& s, const QString& b, bool g) override { return m_inner->setForBundle(s, b, g); }
    bool setForPath(const QString& s, const QString& p, bool g) override { return m_inner->setForPath(s, p, g); }
    bool resetForBundle(const QString& s, const QString& b) override { return m_inner->resetForBundle(s, b); }
    bool resetForPath(const QString& s, const QString& p) override { return m_inner->resetForPath(s, p); }
    void setAuthorizationValue(const Platform::KonsaIdentity& i, const QString& s, int v, ReplyHandler r) override
    {
        m_inner->setAuthorizationValue(i, s, v, std::move(r));
    }
    std::optional<Platform::KonsaIdentity> designatedRequirementIdentity(const QString& p, const QString& b) override
    {
        return m_inner->designatedRequirementIdentity(p, b);
    }
    bool setForIndirectObject(const QString& s, const Platform::KonsaIdentity& a, const Platform::KonsaIdentity& b, bool g) override
    {
        return m_inner->setForIndirectObject(s, a, b, g);
    }
    bool resetForIndirectObject(const QString& s, const Platform::KonsaIdentity& a, const Platform::KonsaIdentity& b) override
    {
        return m_inner->resetForIndirectObject(s, a, b);
    }

private:
    std::shared_ptr<Platform::KonsaService> m_inner;
};
