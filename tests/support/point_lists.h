// Point lists the tests make: a 3D list of a chosen size, and one past 2 GiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A 3D list of about `bytes` bytes: a Zone record, then Host records with
// forty points each, CR LF line ends and a closing 0x1A.
std::string longList(std::size_t bytes);

// A small 3D list of one Host record, boss 2:24/<boss>, with `points`
// points: a comment, the Zone record, CR LF line ends and a closing 0x1A.
std::string smallList(int boss, int points);

// Writes a 3D list of a little more than 2 GiB to `path` and gives its
// size: a Zone record, a Host record and a point, comment lines of 255 bytes
// until the list passes 2^31 bytes, another Host record and point, 0x1A.
// With CR LF line ends every byte but the 0x1A counts as read, so the
// progress figure reaches 100.0%.
std::int64_t writeListPastTwoGiB(const std::string& path);
// What it converts to with comments left out.
extern const std::string kListPastTwoGiBConverted;

}  // namespace testsupport
