#pragma once

#include <QString>

#include <chrono>

namespace tandril {

// Where and how the backend is reached, from the deployment configuration.
struct ApiConfig
{
    QString backendHost{}; // host, optionally with ":port"; the base URL is "https://" followed by it
    QString extraCaFile{}; // a PEM file of CA certificates trusted besides the system's, or ""
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds receiveTimeout{15'000};
};

} // namespace tandril
