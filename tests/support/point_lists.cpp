#include "support/point_lists.h"

namespace testsupport {

std::string longList(std::size_t bytes) {
  std::string list = "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n";
  list.reserve(bytes + 4096);
  for (int host = 1; list.size() < bytes; ++host) {
    list.append("Host,").append(std::to_string(20000 + host)).append(",2:").append(std::to_string(host));
    list.append("/7,City,Boss,-Unpublished-,300,\r\n");
    for (int point = 1; point <= 40; ++point) {
      const std::string number = std::to_string(point);
      list.append(",").append(number).append(",Point_").append(number);
      list.append(",City,Sysop,-Unpublished-,300,MO\r\n");
    }
  }
  return list + "\x1A";
}

}  // namespace testsupport
