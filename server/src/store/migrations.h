#pragma once

#include <string>
#include <vector>

namespace tandril::server {

struct Migration
{
    int version;
    std::string script; // one or more statements
};

// The schema steps of each dialect, in order. A step once released is never edited; changes come as new steps.
const std::vector<Migration> &sqliteMigrations();
const std::vector<Migration> &postgresMigrations();

} // namespace tandril::server
