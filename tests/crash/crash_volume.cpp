/*
 * Works out what a power cut could leave of a folder after a series of recorded calls. Each call
 * taken becomes a change that shows in the current picture at once and usually waits in the
 * pending list until a sync moves it to the durable picture. Crash states are then built from
 * copies of the durable picture plus chosen pending changes, some with one write torn. Calls must
 * be taken in recorded order, because a write, truncation, time or mode counts only for a file
 * whose inode is already known.
 */
#include "crash_volume.h"

#include <algorithm>

namespace crash {
namespace {

// The file's bytes, its own copy once it is changed.
std::string& changeable(FileData& file) {
  // Copied pictures share their byte strings, so a change in place would show in each picture
  // holding the same one. A use count of 1 means this file alone holds it and no copy is needed.
  if (file.bytes.use_count() != 1) file.bytes = std::make_shared<const std::string>(*file.bytes);
  return const_cast<std::string&>(*file.bytes);
}

// An inode the picture does not hold yet gets an empty file with default bits here.
void apply(Picture& picture, const Change& change) {
  FileData& file = picture.files[change.inode];
  switch (change.kind) {
    case Change::Kind::write: {
      std::string& bytes = changeable(file);
      // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file give 7
      // bytes, with bytes 3 and 4 zero.
      if (bytes.size() < change.offset + change.bytes.size()) bytes.resize(change.offset + change.bytes.size());
      bytes.replace(change.offset, change.bytes.size(), change.bytes);
      file.seconds = -1;
      break;
    }
    case Change::Kind::truncate:
      changeable(file).resize(change.offset);
      file.seconds = -1;
      break;
    case Change::Kind::time:
      file.seconds = change.seconds;
      file.nanos = change.nanos;
      break;
    case Change::Kind::bits:
      file.bits = change.bits;
      break;
    case Change::Kind::name:
      picture.names[change.to] = change.inode;
      // A rename onto the same name must not erase the entry set just above.
      if (!change.from.empty() && change.from != change.to) {
        auto old = picture.names.find(change.from);
        // The old name goes only while it still names this file. If x is durably #2, and the
        // rename of #1 from x to y is applied without the change that gave x to #1, then y names
        // #1 and x stays with #2.
        if (old != picture.names.end() && old->second == change.inode) picture.names.erase(old);
      }
      break;
    case Change::Kind::unname: {
      auto old = picture.names.find(change.from);
      if (old != picture.names.end() && old->second == change.inode) picture.names.erase(old);
      break;
    }
  }
}

// Makes durable, in order, the pending changes `reached` picks.
template <typename Reached>
void settle(Volume& volume, Reached reached) {
  // Changes not picked keep their order for a later sync. The current picture needs no update,
  // since it got them when they were recorded.
  std::vector<Change> left;
  for (const Change& change : volume.pending) {
    if (reached(change)) {
      apply(volume.durable, change);
    } else {
      left.push_back(change);
    }
  }
  volume.pending = left;
}

void record(Volume& volume, const Change& change) {
  apply(volume.current, change);
  volume.pending.push_back(change);
}

std::string describe(const Change& change) {
  switch (change.kind) {
    case Change::Kind::write:
      return "write " + std::to_string(change.bytes.size()) + " at " + std::to_string(change.offset) + " of #" +
             std::to_string(change.inode);
    case Change::Kind::truncate:
      return "truncate #" + std::to_string(change.inode);
    case Change::Kind::time:
      return "time of #" + std::to_string(change.inode);
    case Change::Kind::bits:
      return "bits of #" + std::to_string(change.inode);
    case Change::Kind::name:
      return change.from.empty() ? "name " + change.to : "rename " + change.from + " " + change.to;
    case Change::Kind::unname:
      return "unlink " + change.from;
  }
  return "?";
}

// The durable picture with the pending changes `chosen` says yes to, in
// the order they were made.
template <typename Chosen>
Picture with(const Volume& volume, Chosen chosen) {
  // The copy takes the maps but shares the file bytes, so building many states stays cheap and the
  // volume itself is untouched.
  Picture picture = volume.durable;
  for (std::size_t at = 0; at < volume.pending.size(); ++at) {
    if (chosen(at)) apply(picture, volume.pending[at]);
  }
  return picture;
}

std::string subsetText(const std::vector<bool>& chosen, const Volume& volume) {
  std::string text;
  for (std::size_t at = 0; at < chosen.size(); ++at) {
    if (chosen[at]) text += (text.empty() ? "" : ", ") + describe(volume.pending[at]);
  }
  return text.empty() ? "nothing pending reached the disk" : "reached the disk: " + text;
}

}  // namespace

const FileData* Picture::fileOf(const std::string& name) const {
  auto named = names.find(name);
  if (named == names.end()) return nullptr;
  auto file = files.find(named->second);
  // A name whose inode has no data yields this shared empty file, so null means only that the name
  // does not exist.
  static const FileData kEmpty;
  return file == files.end() ? &kEmpty : &file->second;
}

bool Picture::bytesOf(const std::string& name, std::string* bytes) const {
  const FileData* file = fileOf(name);
  if (file == nullptr) return false;
  *bytes = *file->bytes;
  return true;
}

bool take(Volume& volume, const Call& call, std::string* problem) {
  Change change;
  change.inode = call.inode;
  const bool windows = volume.rules == Rules::windows;
  if (call.kind == "create") {
    FileData made;
    made.bits = call.bits;
    volume.current.files[call.inode] = made;
    // Having the entry in both pictures from the start keeps the creation bits; apply would
    // otherwise make the file with the default ones.
    volume.durable.files[call.inode] = made;  // the file exists; only its name may not
    change.kind = Change::Kind::name;
    change.to = call.name;
    record(volume, change);
  } else if (call.kind == "write" || call.kind == "trunc") {
    if (volume.current.files.count(call.inode) == 0) return true;  // not a file of the folder
    change.kind = call.kind == "write" ? Change::Kind::write : Change::Kind::truncate;
    change.offset = call.offset;
    change.bytes = call.bytes;
    // A write through never enters the pending list, so statesNow neither leaves it out nor tears
    // it.
    if (call.synced) {
      apply(volume.current, change);
      apply(volume.durable, change);
    } else {
      record(volume, change);
    }
  } else if (call.kind == "time" || call.kind == "mode") {
    if (volume.current.files.count(call.inode) == 0) return true;
    change.kind = call.kind == "time" ? Change::Kind::time : Change::Kind::bits;
    change.seconds = call.seconds;
    change.nanos = call.nanos;
    change.bits = call.bits;
    record(volume, change);
  } else if (call.kind == "rename") {
    change.kind = Change::Kind::name;
    change.from = call.name;
    change.to = call.to;
    if (call.synced) {
      // Written through: the file's names are on the disk when the call
      // returns, the ones it had before among them.
      Inode inode = call.inode;
      // Earlier names must settle before the rename is applied. With t created as #7 and then
      // renamed to o, settling gives t to #7 and the rename moves it to o; the other way round, t
      // would come back.
      settle(volume, [inode](const Change& pending) { return pending.ofFolder() && pending.inode == inode; });
      apply(volume.current, change);
      apply(volume.durable, change);
    } else {
      record(volume, change);
    }
  } else if (call.kind == "unlink") {
    change.kind = Change::Kind::unname;
    change.from = call.name;
    record(volume, change);
  } else if (call.kind == "fsync") {
    Inode inode = call.inode;
    if (windows) {
      settle(volume, [inode](const Change& pending) { return pending.inode == inode; });
    } else if (inode == volume.folder) {
      // Syncing the folder settles the names of all its files but none of their bytes, times or
      // bits.
      settle(volume, [](const Change& pending) { return pending.ofFolder(); });
    } else {
      // The name stays pending here: after create, write and fsync of a new file its bytes are
      // durable, yet a cut can still leave it without a name.
      settle(volume, [inode](const Change& pending) { return !pending.ofFolder() && pending.inode == inode; });
    }
  } else if (call.kind == "nosync" || call.kind == "owner" || call.kind == "xattr") {
    // Nothing made durable; owners, access lists and attributes beyond the
    // bits are not modelled.
  } else {
    *problem = "a call the model does not take: " + call.kind + " " + call.name;
    return false;
  }
  return true;
}

std::vector<CrashState> statesNow(const Volume& volume, std::mt19937_64& random, Tried* tried) {
  std::vector<CrashState> states;
  const std::size_t count = volume.pending.size();
  std::vector<bool> chosen(count);
  auto add = [&] {
    // Reads the choice as it stands at the moment of the call, so each loop below sets all of it
    // before adding a state.
    states.push_back({with(volume, [&chosen](std::size_t at) { return chosen[at]; }), subsetText(chosen, volume)});
  };
  if (count <= kMostForEverySubset) {
    // With nothing pending the loop still adds one state, the durable picture itself, but it is
    // not counted as a cut tried in every subset.
    if (count > 0) ++tried->everySubset;
    for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << count); ++mask) {
      // Bit n of the mask stands for pending change n: mask 5 of three changes picks the first and
      // the third.
      for (std::size_t at = 0; at < count; ++at) chosen[at] = (mask >> at & 1) != 0;
      add();
    }
  } else {
    // The ordered subsets, then some drawn at random.
    for (std::size_t k = 0; k <= count; ++k) {
      // The prefixes run from none to all, both included. For 13 changes that is 14 states, then
      // 26 with one change alone or left out, then 256 random ones; repeats among them are kept.
      for (std::size_t at = 0; at < count; ++at) chosen[at] = at < k;
      add();
    }
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t at = 0; at < count; ++at) chosen[at] = at == k;
      add();
      for (std::size_t at = 0; at < count; ++at) chosen[at] = at != k;
      add();
    }
    for (int draw = 0; draw < kRandomSubsets; ++draw) {
      for (std::size_t at = 0; at < count; ++at) chosen[at] = (random() & 1) != 0;
      add();
    }
    tried->randomSubsets += kRandomSubsets;
  }

  // A write torn, with none, the earlier, the later or all other changes.
  for (std::size_t k = 0; k < count; ++k) {
    const Change& write = volume.pending[k];
    // A write of fewer than 2 bytes has no shorter part that still holds a byte.
    if (write.kind != Change::Kind::write || write.bytes.size() < 2) continue;
    const std::string what = describe(write);
    std::vector<std::size_t> cuts = {1, write.bytes.size() / 2, write.bytes.size() - 1};
    // Boundaries are counted in the file, not in the write. For 5000 bytes at offset 4000 they lie
    // at 4096 and 8192, which adds cuts after 96 and 4192 bytes to those after 1, 2500 and 4999.
    for (std::size_t boundary = (write.offset / 4096 + 1) * 4096; boundary < write.offset + write.bytes.size();
         boundary += 4096)
      cuts.push_back(boundary - write.offset);
    std::sort(cuts.begin(), cuts.end());
    // Small writes repeat cuts: 2 bytes give 1 three times. The sort above brings equal ones
    // together, as unique needs.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Change> torn;
    for (std::size_t kept : cuts) {
      Change part = write;
      part.bytes.resize(kept);
      torn.push_back(part);
    }
    Change zeros = write;
    // The zeros version keeps the full length, so the file grows as the write would have made it.
    // It must stay last in the list, as the label below knows it by that place.
    zeros.bytes.assign(write.bytes.size(), '\0');
    torn.push_back(zeros);
    struct Others {
      const char* how;
      bool before;
      bool after;
    };
    for (const Others others : {Others{"alone", false, false}, Others{"after the earlier changes", true, false},
                                Others{"with the later changes", false, true}, Others{"with all others", true, true}}) {
      for (const Change& part : torn) {
        Picture picture = volume.durable;
        for (std::size_t at = 0; at < count; ++at) {
          // The torn write is applied in its own turn, so a later change to the same bytes still
          // lands on top of it.
          if (at == k) {
            apply(picture, part);
          } else if (at < k ? others.before : others.after) {
            apply(picture, volume.pending[at]);
          }
        }
        // Comparing addresses works because the loop refers to the elements of the list and does
        // not copy them.
        const bool asZeros = &part == &torn.back();
        states.push_back({picture, what + (asZeros ? " as zeros" : " cut after " + std::to_string(part.bytes.size()) +
                                                                     " bytes") +
                                       ", " + others.how});
      }
    }
  }
  return states;
}

}  // namespace crash
