/*
 * Keeps name pairs in a fixed table, filled in order and searched from the front by exact bytes,
 * letter case included.
 */
#include "platform/written_names.h"

namespace brax {
namespace {

// Nine inputs, nine outputs and the log.
constexpr int kNameCount = 19;

struct WrittenName {
  BoundedText used;
  BoundedText written;
};

struct WrittenNames {
  WrittenName names[kNameCount];
  int count = 0;
} writtenNames;

}  // namespace

void forgetWrittenNames() { writtenNames.count = 0; }

void rememberWrittenName(const BoundedText& used, const BoundedText& written) {
  // A full table drops the name, so the index below stays under kNameCount.
  if (used.empty() || writtenNameOf(used) != nullptr || writtenNames.count == kNameCount) return;
  writtenNames.names[writtenNames.count++] = {used, written};
}

const BoundedText* writtenNameOf(std::string_view used) {
  for (int i = 0; i < writtenNames.count; ++i) {
    // Points into the table, so a later reading of the settings may overwrite it.
    if (writtenNames.names[i].used.view() == used) return &writtenNames.names[i].written;
  }
  return nullptr;
}

}  // namespace brax
