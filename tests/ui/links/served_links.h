#pragma once

// What the link manager's tests that fetch from the local servers share: the servers, the settings
// their fetcher is given, and the moment the test clock stamps on what it stores.

#include "local_servers.h"

#include "platform/http.h"

#include <QString>

namespace lorvane::test {

// fixed_moment in UTC, as a check or an update stores it.
inline const QString stamp = QStringLiteral("2020年6月17日9时5分3秒");

inline const lorvane::testing::LocalServers& servers() {
    return lorvane::testing::local_servers();
}

// The local servers' authority trusted, and a server that stays silent given up after `stall_s`.
inline HttpSettings local_settings(long stall_s) {
    HttpSettings settings;
    settings.connect_timeout_s = 5;
    settings.stall_timeout_s = stall_s;
    settings.total_timeout_s = 10;
    settings.ca_file = servers().ca_file;
    return settings;
}

} // namespace lorvane::test
