// Which node a Host record names as the boss of the points that follow it.
#pragma once

#include <string_view>

#include "base/bounded_text.h"

namespace brax {

// True when `text` is a net/node: ASCII digits, '/', ASCII digits, nothing
// else.
bool isNetNode(std::string_view text);

// The boss of a Host record: the net/node of its third field (an address
// such as 2:250/300.0 or 250/300). A Host record whose third field names no
// node, as a fake net under a name does, takes the boss from the first of
// its later parts that is a UBOSS: flag giving one. Returns false, and
// leaves `netNode` undefined, when the record names no node at all.
// `zone` gets the zone the boss address names: what stands before its ':'
// ("2" of 2:250/300), empty when the address has no ':'.
bool findBossNode(std::string_view hostRecord, BoundedText& netNode, BoundedText& zone);

}  // namespace brax
