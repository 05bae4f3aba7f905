#include "convert/boss_node.h"

#include <cstddef>

#include "base/ascii.h"
#include "convert/text_helpers.h"

namespace brax {
namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char byte : text) {
    if (byte < '0' || byte > '9') return false;
  }
  return true;
}

constexpr std::string_view kBossFlag = "UBOSS:";

// The zone of an address: what stands before its first ':'.
BoundedText zoneOfAddress(std::string_view address) {
  std::size_t colon = address.find(':');
  return colon == std::string_view::npos ? BoundedText() : BoundedText(address.substr(0, colon));
}

// The net/node of a UBOSS: flag, the flag's name in any letter case.
bool bossFlagNode(std::string_view part, BoundedText& netNode, BoundedText& zone) {
  if (part.size() < kBossFlag.size() || !equalCaseBlind(part.data(), kBossFlag.data(), kBossFlag.size())) {
    return false;
  }
  std::string_view address = part.substr(kBossFlag.size());
  netNode = netNodeOf(BoundedText(address));
  zone = zoneOfAddress(address);
  return isNetNode(netNode.view());
}

}  // namespace

bool isNetNode(std::string_view text) {
  std::size_t slash = text.find('/');
  return slash != std::string_view::npos && allDigits(text.substr(0, slash)) &&
         allDigits(text.substr(slash + 1));
}

bool findBossNode(std::string_view hostRecord, BoundedText& netNode, BoundedText& zone) {
  std::string_view address = commaFieldView(hostRecord, 3);
  netNode = netNodeOf(BoundedText(address));
  zone = zoneOfAddress(address);
  if (isNetNode(netNode.view())) return true;

  // The flags: every part after the third, the last one too, whether a
  // comma closes it or not.
  std::string_view rest = hostRecord;
  for (int part = 1; part <= 3; ++part) {
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
  for (;;) {
    std::size_t comma = rest.find(',');
    if (bossFlagNode(rest.substr(0, comma), netNode, zone)) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace brax
