/*
 * Text is taken apart and rebuilt here by position: BoundedText counts its bytes from 1, a
 * string_view from 0. The field and address cutters narrow a view first and build a BoundedText
 * only from the result.
 */
#include "convert/text_helpers.h"

#include "base/ascii.h"

namespace brax {

BoundedText upperAscii(const BoundedText& text) {
  BoundedText result;
  for (int i = 1; i <= text.length(); ++i) {
    result.appendByte(upperAsciiByte(text.at(i)));
  }
  return result;
}

BoundedText trimSpaces(const BoundedText& text) {
  int first = 1;
  int last = text.length();
  while (first <= last && text.at(first) == ' ') ++first;
  while (last >= first && text.at(last) == ' ') --last;
  // For text of spaces alone, first ends one past last, so the length asked for is 0.
  return text.part(first, last - first + 1);
}

BoundedText zeroPad(std::uint16_t value, int width) {
  // Five places hold the largest value, 65535. Digits come out lowest first and are appended in
  // reverse: 7 in width 3 gives "007", 1234 gives "1234".
  char digits[5];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<std::uint16_t>(value / 10);
  } while (value != 0);
  BoundedText result;
  for (int i = count; i < width; ++i) result.appendByte('0');
  while (count > 0) result.appendByte(digits[--count]);
  return result;
}

std::string_view commaFieldView(std::string_view line, int n) {
  // A plain loop: the comma is mostly a few bytes away (the first byte of
  // a point entry), where a library search costs more than it saves.
  int field = 1;
  std::size_t start = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != ',') continue;
    if (field == n) return line.substr(start, at - start);
    ++field;
    start = at + 1;
  }
  // In "Host,250,Name", field 2 is "250"; field 3 has no closing comma and ends here.
  return std::string_view();
}

BoundedText commaField(const BoundedText& line, int n) { return BoundedText(commaFieldView(line, n)); }

BoundedText netNodeOf(const BoundedText& address) {
  std::string_view rest = address.view();
  std::size_t colon = rest.find(':');
  // The colon goes first, so a full stop before it cannot cut the address short.
  if (colon != std::string_view::npos) rest.remove_prefix(colon + 1);
  std::size_t stop = rest.find('.');
  if (stop != std::string_view::npos) rest = rest.substr(0, stop);
  return BoundedText(rest);
}

}  // namespace brax
