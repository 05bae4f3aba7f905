#include "run/platform_texts.h"

namespace brax {

const std::string_view kConfigurationNotice =
    "| | Die Einstellungen stehen in BRAX.CFG im Verzeichnis des Programms.      | |";
const std::string_view kTextLineEnd = "\r\n";
const std::string_view kMoreHelp = "More: README.TXT beside BRAX.EXE";
const std::string_view kUsageWords = "-h, --help, -?, /?, /h";

// Windows switches are written with '/' in either letter case.
bool asksForUsage(std::string_view word) {
  return word == "-h" || word == "--help" || word == "-?" || word == "/?" || word == "/h" || word == "/H";
}

}  // namespace brax
