#include "run/platform_texts.h"

namespace brax {

// A packaged brax reads /etc/brax/BRAX.CFG too: the banner does not name
// one folder.
const std::string_view kConfigurationNotice =
    "| | Einstellungen: BRAX.CFG beim Programm oder systemweit (brax --help).    | |";
const std::string_view kTextLineEnd = "\n";
const std::string_view kMoreHelp = "More: man brax";
const std::string_view kUsageWords = "-h, --help, -?, /?";

bool asksForUsage(std::string_view word) { return word == "-h" || word == "--help" || word == "-?" || word == "/?"; }

}  // namespace brax
