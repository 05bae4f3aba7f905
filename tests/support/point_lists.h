// Point lists the tests make: a 3D list of a chosen size.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// A 3D list of about `bytes` bytes: a Zone record, then Host records with
// forty points each, CR LF line ends and a closing 0x1A.
std::string longList(std::size_t bytes);

}  // namespace testsupport
