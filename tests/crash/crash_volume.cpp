/*
 * Replays recorded file calls on a pair of in-memory pictures and lists what a power cut could
 * leave of them. Calls enter through `take`, which mostly queues a change in `pending` after
 * applying it to `current`; an fsync call moves matching changes from the queue into `durable`.
 * `statesNow` never alters the volume: it builds its states from copies of `durable` plus chosen
 * pending changes. Calls must be taken in the order they were made, since the queue's order
 * decides how later changes overlay earlier ones.
 */
#include "crash_volume.h"

#include <algorithm>

namespace crash {
namespace {

// The one place where a change alters a picture, so current, durable and crash pictures follow the
// same rules. It must cope with a change whose predecessors were left out, hence the entry made on
// demand for an unknown inode.
void apply(Picture& picture, const Change& change) {
  FileData& file = picture.files[change.inode];
  switch (change.kind) {
    case Change::Kind::write:
      // A write past the end first fills the gap with zero bytes: 3 bytes at offset 10 of a 4-byte
      // file grow it to 13, with bytes 4 to 9 zero. `replace` would throw if the offset lay beyond
      // the size.
      if (file.bytes.size() < change.offset + change.bytes.size()) file.bytes.resize(change.offset + change.bytes.size());
      file.bytes.replace(change.offset, change.bytes.size(), change.bytes);
      break;
    case Change::Kind::truncate:
      file.bytes.resize(change.offset);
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
      if (!change.from.empty()) {
        auto old = picture.names.find(change.from);
        // The old name goes only if it still names this inode; when other changes were skipped or
        // came first, it may belong to another file, which must keep it.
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
  // Changes not picked keep their relative order, so a later replay still overlays them as the
  // calls did.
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

// The durable picture with the pending changes `chosen` says yes to.
template <typename Chosen>
Picture with(const Volume& volume, Chosen chosen) {
  // Works on a copy and applies in queue order; `chosen` is given the position in `pending`, not
  // the change.
  Picture picture = volume.durable;
  for (std::size_t at = 0; at < volume.pending.size(); ++at) {
    if (chosen(at)) apply(picture, volume.pending[at]);
  }
  return picture;
}

}  // namespace

bool Picture::bytesOf(const std::string& name, std::string* bytes) const {
  auto named = names.find(name);
  if (named == names.end()) return false;
  auto file = files.find(named->second);
  *bytes = file == files.end() ? std::string() : file->second.bytes;
  return true;
}

bool take(Volume& volume, const Call& call, std::string* problem) {
  Change change;
  change.inode = call.inode;
  if (call.kind == "create") {
    // Both pictures get the empty file, so writes that become durable before the folder's fsync
    // have a file to land in, though no durable name leads to it yet.
    volume.current.files[call.inode] = FileData();
    volume.durable.files[call.inode] = FileData();  // the file exists; only its name may not
    change.kind = Change::Kind::name;
    change.to = call.name;
    record(volume, change);
  } else if (call.kind == "write" || call.kind == "trunc") {
    if (volume.current.files.count(call.inode) == 0) return true;  // not a file of the folder
    change.kind = call.kind == "write" ? Change::Kind::write : Change::Kind::truncate;
    change.offset = call.offset;
    change.bytes = call.bytes;
    // A synced call skips the queue and changes both pictures at once, so no crash state can leave
    // it out.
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
    record(volume, change);
  } else if (call.kind == "unlink") {
    change.kind = Change::Kind::unname;
    change.from = call.name;
    record(volume, change);
  } else if (call.kind == "fsync") {
    // Syncing the folder settles names for all its files but no contents; syncing a file settles
    // its contents, time and bits but not its name.
    if (call.inode == volume.folder) {
      settle(volume, [](const Change& pending) { return pending.ofFolder(); });
    } else {
      Inode inode = call.inode;
      settle(volume, [inode](const Change& pending) { return !pending.ofFolder() && pending.inode == inode; });
    }
  } else if (call.kind == "nosync" || call.kind == "owner" || call.kind == "xattr") {
    // Nothing made durable; owners and attributes are not modelled.
  } else {
    *problem = "a call the model does not take: " + call.kind + " " + call.name;
    return false;
  }
  return true;
}

std::vector<CrashState> statesNow(const Volume& volume) {
  std::vector<CrashState> states;
  const std::size_t count = volume.pending.size();
  states.push_back({volume.durable, "nothing pending reached the disk"});
  if (count == 0) return states;
  states.push_back({with(volume, [](std::size_t) { return true; }), "all pending reached the disk"});
  // States may repeat: with one pending change, "in order before" and "all but" both equal the
  // durable picture, and "only" equals "all pending".
  for (std::size_t k = 0; k < count; ++k) {
    const std::string what = describe(volume.pending[k]);
    states.push_back({with(volume, [k](std::size_t at) { return at < k; }), "in order before " + what});
    states.push_back({with(volume, [k](std::size_t at) { return at == k; }), "only " + what});
    states.push_back({with(volume, [k](std::size_t at) { return at != k; }), "all but " + what});
    const Change& write = volume.pending[k];
    if (write.kind != Change::Kind::write || write.bytes.size() < 2) continue;
    // For 5000 bytes at offset 4000, the boundaries 4096 and 8192 give cuts 96 and 4192, beside 1,
    // 2500 and 4999. Short writes yield duplicates, removed below: 2 bytes leave just the cut 1.
    std::vector<std::size_t> cuts = {1, write.bytes.size() / 2, write.bytes.size() - 1};
    for (std::size_t boundary = (write.offset / 4096 + 1) * 4096; boundary < write.offset + write.bytes.size();
         boundary += 4096)
      cuts.push_back(boundary - write.offset);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t kept : cuts) {
      // The shortened copy keeps its offset, so the file grows no further than the kept prefix
      // needs.
      Change part = write;
      part.bytes.resize(kept);
      Picture picture = with(volume, [k](std::size_t at) { return at < k; });
      apply(picture, part);
      states.push_back({picture, what + " cut after " + std::to_string(kept) + " bytes"});
    }
    Change zeros = write;
    zeros.bytes.assign(write.bytes.size(), '\0');
    Picture picture = with(volume, [k](std::size_t at) { return at < k; });
    apply(picture, zeros);
    states.push_back({picture, what + " as zeros"});
  }
  return states;
}

}  // namespace crash
