// POSIX: descriptors 0, 1 and 2 as every program expects to find them
// (platform/posix/standard_descriptors.cpp).
#pragma once

#include <optional>

#include "platform/failure.h"

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Otherwise
// the next file opened would take its place: standard error could be the X
// connection, and programs we start would get no standard descriptors at all.
// To be called first thing in main, before anything opens a file. The first
// Open of /dev/null that failed, the others tried all the same.
std::optional<Failure> OpenClosedStandardDescriptors();

}  // namespace platform
