#pragma once

#include "ApplicationKonsaAuthItem.h"

#include <concepts>

// A row type that a per-app authorization service can make from an app path and its record.
template <typename Item>
concept ApplicationKonsaAuthItemConstructor =
    std::derived_from<Item, ApplicationKonsaAuthItem> && std::constructible_from<Item, const QString&, Platform::KonsaRecordPtr>;
