#pragma once

#include <tandril/failure.h>

namespace tandril {

// A response body that does not have the shape the application expects.
class ParseFailure : public Failure
{
public:
    using Failure::Failure;
};

} // namespace tandril
