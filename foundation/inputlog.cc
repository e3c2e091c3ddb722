#include "foundation/inputlog.h"

#include "foundation/digest.h"
#include "foundation/error.h"
#include "platform/platform.h"

namespace qs {

namespace {

InputLog*& activelog() {
  static InputLog* log = nullptr;
  return log;
}

/// Names and attribute words of a listing, in the host's order.
std::string listingvalue(const std::vector<platform::Entry>& entries) {
  std::string all;
  for (const platform::Entry& e : entries) {
    all += e.name;
    all += '\0';
    all += std::to_string(e.attributes);
    all += '\n';
  }
  return digest(all);
}

}  // namespace

std::string failurevalue(const RuntimeError& e) {
  std::string value = "!";
  return value += std::to_string(e.code());
}

std::string contentvalue(std::string_view bytes) {
  return digest(bytes);
}

std::string entryvalue(const std::optional<platform::Entry>& e) {
  // Times and sizes are left out: a look-up answers whether and as what an
  // entry exists; what a file holds is its content input.
  if (!e) return "-";
  std::string value = "+";
  value += std::to_string(e->attributes);
  value += ':';
  return value += e->name;
}

std::string inputvalue(char kind, std::string_view path) {
  try {
    if (kind == 'R') return contentvalue(platform::readfile(path));
    if (kind == 'E') return entryvalue(platform::stat(path));
    if (kind == 'L') return listingvalue(platform::listfolder(path));
  } catch (const RuntimeError& e) {
    return failurevalue(e);
  }
  return "!";
}

InputLog::InputLog() : ForwardingHost(platform::currenthost()), previous_(activelog()) {
  activelog() = this;
}

InputLog::~InputLog() {
  activelog() = previous_;
}

InputLog* InputLog::active() {
  return activelog();
}

void InputLog::markvolatile() {
  if (InputLog* log = activelog()) log->unrecordable();
}

void InputLog::addcontent(std::string_view path) {
  InputLog* log = activelog();
  if (!log || !log->recording()) return;
  std::string value;
  {
    Pause pause;
    value = inputvalue('R', path);
  }
  log->note('R', path, std::move(value));
}

InputLog::Pause::Pause() : log_(activelog()) {
  if (log_) ++log_->paused_;
}

InputLog::Pause::~Pause() {
  if (log_) --log_->paused_;
}

void InputLog::note(char kind, std::string_view path, std::string value,
                    std::optional<platform::Entry> before) {
  if (!recording()) return;
  std::string key = kind + std::string(path);
  if (!keys_.insert(key).second) return;
  inputs_.push_back(Input{kind, std::string(path), std::move(value), std::move(before)});
}

int InputLog::readchar() {
  unrecordable();
  return inner_.readchar();
}
int InputLog::processid() {
  unrecordable();
  return inner_.processid();
}
std::optional<std::string> InputLog::getenv(std::string_view name) {
  unrecordable();
  return inner_.getenv(name);
}
platform::LocalTime InputLog::now() {
  unrecordable();
  return inner_.now();
}

std::vector<platform::Entry> InputLog::listfolder(std::string_view folder) {
  std::vector<platform::Entry> entries;
  try {
    entries = inner_.listfolder(folder);
  } catch (const RuntimeError& e) {
    // A failure is an answer too: the same failure next time, same page.
    note('L', folder, failurevalue(e));
    throw;
  }
  note('L', folder, listingvalue(entries));
  return entries;
}

std::optional<platform::Entry> InputLog::stat(std::string_view path) {
  std::optional<platform::Entry> e;
  try {
    e = inner_.stat(path);
  } catch (const RuntimeError& e) {
    looked_.erase(std::string(path));
    // A failure is an answer too: the same failure next time, same page.
    note('E', path, failurevalue(e));
    throw;
  }
  // A read of the path that follows takes its stamp from here, instead of
  // a look of its own.
  if (e && !(e->attributes & platform::kFolder))
    looked_.insert_or_assign(std::string(path), *e);
  else
    looked_.erase(std::string(path));
  note('E', path, entryvalue(e));
  return e;
}

std::vector<std::optional<platform::Entry>> InputLog::statmany(
    const std::vector<std::string_view>& paths) {
  // Answers none, so that the caller asks stat for each path and every
  // look-up is noted as one.
  return std::vector<std::optional<platform::Entry>>(paths.size());
}

std::vector<std::string> InputLog::listfiles(std::string_view folder) {
  // No value stands for such a listing: a page that asks for one is built
  // every run.
  unrecordable();
  return inner_.listfiles(folder);
}

std::vector<std::optional<std::vector<std::string>>> InputLog::listmany(
    const std::vector<std::string_view>& folders) {
  // Answers none: the caller asks listfiles, which is noted.
  return std::vector<std::optional<std::vector<std::string>>>(folders.size());
}

void InputLog::makefolder(std::string_view path) {
  unrecordable();
  inner_.makefolder(path);
}
void InputLog::removefile(std::string_view path) {
  unrecordable();
  looked_.erase(std::string(path));
  inner_.removefile(path);
}
void InputLog::renamefile(std::string_view from, std::string_view to) {
  unrecordable();
  looked_.erase(std::string(from));
  looked_.erase(std::string(to));
  inner_.renamefile(from, to);
}
void InputLog::copyfile(std::string_view from, std::string_view to) {
  unrecordable();
  looked_.erase(std::string(to));
  inner_.copyfile(from, to);
}

std::unique_ptr<platform::FileView> InputLog::readview(std::string_view path) {
  // Recorded as the read it stands for.
  return platform::ownedview(readfile(path));
}

std::string InputLog::readfile(std::string_view path) {
  std::string bytes;
  try {
    bytes = inner_.readfile(path);
  } catch (const RuntimeError& e) {
    // A failure is an answer too: the same failure next time, same page.
    note('R', path, failurevalue(e));
    throw;
  }
  std::optional<platform::Entry> before;
  if (auto found = looked_.find(std::string(path)); found != looked_.end()) before = found->second;
  note('R', path, contentvalue(bytes), std::move(before));
  return bytes;
}

void InputLog::writefile(std::string_view path, std::string_view bytes) {
  // What the build writes (also while paused, as a converter's output) is
  // looked at afresh before a read takes its stamp.
  unrecordable();
  looked_.erase(std::string(path));
  inner_.writefile(path, bytes);
}
std::optional<platform::UnnamedId> InputLog::writeunnamed(std::string_view path,
                                                          std::string_view bytes) {
  unrecordable();
  return inner_.writeunnamed(path, bytes);
}
void InputLog::linkunnamed(platform::UnnamedId file, std::string_view path) {
  unrecordable();
  looked_.erase(std::string(path));
  inner_.linkunnamed(file, path);
}
int InputLog::runchild(std::string_view commandline, bool direct) {
  unrecordable();
  looked_.clear();  // a child may write any file
  return inner_.runchild(commandline, direct);
}
}  // namespace qs
