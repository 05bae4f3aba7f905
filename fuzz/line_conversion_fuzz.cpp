// The conversion rules over arbitrary lines and settings, against a model
// of the rules written apart from convert/. The input is text: its first
// line is the zone setting, its second the comments setting, every further
// line one list line (LF separates them here; any other byte, CR included,
// stays in the line). Checked for every line: the output line and the zone
// the rules leave, whether the line is written, at most 255 bytes out, a
// Host record becoming "Boss," + zone + ":" + net/node (or passing unchanged
// when it names no node; while no zone is known, the zone its own address
// names, or unchanged and the list marked as missing its zone), lines without a keyword passing unchanged, and
// the byte count growing by length + 2.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_text.h"
#include "convert/line_conversion.h"
#include "fuzz_support.h"

using namespace brax;
using fuzzsupport::expect;

namespace {

std::string cut(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

std::string upper(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

// Field n exists only when its closing comma does.
std::string field(const std::string& line, int n) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string::npos) return std::string();
    start = comma + 1;
  }
  std::size_t close = line.find(',', start);
  return close == std::string::npos ? std::string() : line.substr(start, close - start);
}

std::string netNode(std::string address) {
  std::size_t colon = address.find(':');
  if (colon != std::string::npos) address.erase(0, colon + 1);
  std::size_t stop = address.find('.');
  if (stop != std::string::npos) address.erase(stop);
  return address;
}

bool digitsOnly(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Digits, one '/', digits: a node.
bool namesNode(const std::string& netNode) {
  std::size_t slash = netNode.find('/');
  return slash != std::string::npos && digitsOnly(netNode.substr(0, slash)) &&
         digitsOnly(netNode.substr(slash + 1));
}

// The parts between commas, the one after the last comma too.
std::vector<std::string> parts(const std::string& line) {
  std::vector<std::string> result(1);
  for (char byte : line) {
    if (byte == ',') {
      result.emplace_back();
    } else {
      result.back() += byte;
    }
  }
  return result;
}

// What stands before an address's first ':'.
std::string zoneOf(const std::string& address) {
  std::size_t colon = address.find(':');
  return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// The boss of a Host record: field 3, else the first UBOSS: flag after it
// that names a node; empty when there is none. `zone` gets the zone its
// address names.
std::string bossOf(const std::string& line, std::string& zone) {
  zone = zoneOf(field(line, 3));
  std::string node = netNode(field(line, 3));
  if (namesNode(node)) return node;
  std::vector<std::string> all = parts(line);
  for (std::size_t i = 3; i < all.size(); ++i) {
    if (upper(all[i].substr(0, 6)) != "UBOSS:") continue;
    zone = zoneOf(all[i].substr(6));
    node = netNode(all[i].substr(6));
    if (namesNode(node)) return node;
  }
  return std::string();
}

bool open(const std::string& zone) { return zone.empty() || zone == "0" || zone == "DETECT"; }

// 1 to 32767, digits only; leading zeros count for nothing.
bool zoneNumber(const std::string& text) {
  if (!digitsOnly(text)) return false;
  const std::string significant = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  return !significant.empty() && significant.size() <= 5 && std::stol(significant) <= 32767;
}

struct Model {
  std::string zone;
  std::int64_t bytesRead = 0;
  bool zoneMissing = false;
};

// The output line of `line`; updates the model's zone.
std::string convertInModel(Model& model, const std::string& line) {
  model.bytesRead += static_cast<std::int64_t>(line.size()) + 2;
  std::string keyword = upper(field(line, 1));
  if (keyword == "ZONE") {
    if (open(model.zone)) model.zone = field(line, 2);
    return cut(";S " + line);
  }
  if (keyword == "REGION") return cut(";S " + line);
  if (keyword == "HOST") {
    std::string addressZone;
    std::string boss = bossOf(line, addressZone);
    if (boss.empty()) return line;
    if (!open(model.zone)) return cut("Boss," + model.zone + ":" + boss);
    // No zone known yet: the boss's own, or none at all.
    if (zoneNumber(addressZone)) return cut("Boss," + addressZone + ":" + boss);
    model.zoneMissing = true;
    return line;
  }
  return line;
}

std::string takeLine(std::string_view& rest) {
  std::size_t feed = rest.find('\n');
  std::string_view line = rest.substr(0, feed);
  rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
  return cut(std::string(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string zoneSetting = takeLine(rest);
  const std::string commentsSetting = takeLine(rest);
  const BoundedText comments(commentsSetting);

  ConversionState state;
  startList(state, BoundedText(zoneSetting));
  expect(state.bytesRead == 0 && state.currentZone.view() == zoneSetting, "startList did not start afresh");
  Model model;
  model.zone = zoneSetting;

  while (!rest.empty()) {
    const std::string line = takeLine(rest);
    const std::int64_t before = state.bytesRead;
    const bool openBefore = open(model.zone);
    const bool written = convertLine(state, BoundedText(line), comments);
    const std::string expected = convertInModel(model, line);
    const std::string_view output = state.outputLine.view();

    expect(state.bytesRead == before + static_cast<std::int64_t>(line.size()) + 2,
           "the count did not grow by the line's length + 2");
    expect(state.bytesRead == model.bytesRead, "the count differs from the model");
    expect(output.size() <= 255, "an output line over 255 bytes");
    if (output != expected) fuzzsupport::fail("the output line differs from the rules", line);
    if (state.currentZone.view() != model.zone) fuzzsupport::fail("the zone differs from the rules", line);
    expect(state.zoneMissing == model.zoneMissing, "a missing zone is seen otherwise than by the rules", line);

    // The stated rules, apart from the model.
    std::string keyword = upper(field(line, 1));
    if (keyword == "HOST" && output != line) {
      // While no zone is known, a Boss record carries the boss's own.
      if (openBefore) {
        const std::string record(output);
        expect(zoneNumber(record.substr(5, record.find(':') - 5)), "a Boss record without a zone", line);
      }
      // A Boss record ends in a node; only a zone of 250 bytes or more
      // cuts the colon or the node off.
      const std::size_t colon = output.rfind(':');
      expect(output.substr(0, 5) == "Boss," &&
                 (output.size() == 255 || (colon != std::string_view::npos &&
                                           namesNode(std::string(output.substr(colon + 1))))),
             "a Host record did not become a Boss record naming a node", line);
    }
    if (field(line, 1).empty() || line[0] == ';') expect(output == line, "a line without keyword changed", line);

    const bool dropped = !output.empty() && output[0] == ';' && commentsSetting != "YES";
    expect(written == !dropped, "the comment filter decided otherwise", line);
  }
  return 0;
}
