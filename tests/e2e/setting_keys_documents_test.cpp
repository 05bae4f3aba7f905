// The documents a sysop reads name the keys of BRAX.CFG that the program
// reads: every key of the program's table, no other, no slot out of range.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "config/setting_keys.h"

namespace {

std::string readDocument(const std::string& relative) {
  std::ifstream in(std::string(BRAX_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingKeysDocuments, EachDocumentNamesExactlyTheKeysOfTheTable) {
  std::set<std::string> slotKeys;
  for (const brax::SettingKey& key : brax::kSettingKeys) {
    if (brax::isSlotKey(key)) slotKeys.insert(std::string(key.name));
  }
  // A slot key: an upper-case word ending in '_' and followed by its slot
  // (a digit, n, or the manual page's font change before n).
  const std::regex slotKeyWord(R"(\b([A-Z][A-Z0-9]*_)(?:([0-9]+)\b|n\b|\\f| n\b))");
  for (const char* document :
       {"README.md", "docs/brax.1", "docs/README-windows.txt", "examples/BRAX.CFG", "docs/BRAX-windows.cfg"}) {
    std::string text = readDocument(document);
    ASSERT_FALSE(text.empty()) << document;
    std::set<std::string> named;
    for (std::sregex_iterator it(text.begin(), text.end(), slotKeyWord), end; it != end; ++it) {
      std::string key = (*it)[1];
      named.insert(key);
      if ((*it)[2].matched) {
        int slot = std::stoi((*it)[2]);
        EXPECT_TRUE(slot >= 1 && slot <= 9) << document << ": " << it->str();
      }
    }
    EXPECT_EQ(named, slotKeys) << document;
    for (const brax::SettingKey& key : brax::kSettingKeys) {
      if (brax::isSlotKey(key)) continue;
      EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + std::string(key.name) + "\\b"))) << document << ": "
                                                                                          << key.name;
    }
  }
}

}  // namespace
