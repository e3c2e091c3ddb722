/*
 * Implements ForwardingHost by handing each host call, with its arguments unchanged, to the
 * wrapped host inner_ and returning whatever that host returns. Nothing is caught here, so an
 * error raised by the inner host reaches the caller as it was raised. The class keeps no state
 * beyond the reference, so the wrapped host must outlive the forwarder. A derived host overrides
 * only the calls it watches or changes, and calls inner_ itself when the real effect is still
 * wanted.
 */
#include "platform/forwardinghost.h"

#include <cstdlib>

namespace qs::platform {

void ForwardingHost::init(int argc, char** argv) {
  // A derived host that overrides init without calling inner_.init keeps the arguments from the
  // wrapped host.
  inner_.init(argc, argv);
}

std::string ForwardingHost::commandline() {
  return inner_.commandline();
}

void ForwardingHost::writeout(std::string_view bytes) {
  inner_.writeout(bytes);
}

void ForwardingHost::flushout() {
  inner_.flushout();
}

int ForwardingHost::readchar() {
  return inner_.readchar();
}

std::string ForwardingHost::exepath() {
  return inner_.exepath();
}

std::string ForwardingHost::workfolder() {
  return inner_.workfolder();
}

std::string ForwardingHost::drivefolder(char drive) {
  return inner_.drivefolder(drive);
}

int ForwardingHost::processid() {
  return inner_.processid();
}

std::optional<std::string> ForwardingHost::getenv(std::string_view name) {
  return inner_.getenv(name);
}

LocalTime ForwardingHost::now() {
  return inner_.now();
}

std::vector<Entry> ForwardingHost::listfolder(std::string_view folder) {
  // A listing or look-up that the inner host answers with nothing comes back as nothing; this
  // layer adds no context, which the free functions of host.cc attach.
  return inner_.listfolder(folder);
}

std::optional<Entry> ForwardingHost::stat(std::string_view path) {
  return inner_.stat(path);
}

std::vector<std::optional<Entry>> ForwardingHost::statmany(
    const std::vector<std::string_view>& paths) {
  return inner_.statmany(paths);
}

std::vector<std::string> ForwardingHost::listfiles(std::string_view folder) {
  return inner_.listfiles(folder);
}

std::vector<std::optional<std::vector<std::string>>> ForwardingHost::listmany(
    const std::vector<std::string_view>& folders) {
  return inner_.listmany(folders);
}

void ForwardingHost::makefolder(std::string_view path) {
  inner_.makefolder(path);
}

void ForwardingHost::removefile(std::string_view path) {
  inner_.removefile(path);
}

void ForwardingHost::renamefile(std::string_view from, std::string_view to) {
  inner_.renamefile(from, to);
}

void ForwardingHost::copyfile(std::string_view from, std::string_view to) {
  inner_.copyfile(from, to);
}

std::string ForwardingHost::readfile(std::string_view path) {
  return inner_.readfile(path);
}

std::unique_ptr<FileView> ForwardingHost::readview(std::string_view path) {
  return inner_.readview(path);
}

void ForwardingHost::writefile(std::string_view path, std::string_view bytes) {
  inner_.writefile(path, bytes);
}

std::optional<UnnamedId> ForwardingHost::writeunnamed(std::string_view path,
                                                      std::string_view bytes) {
  return inner_.writeunnamed(path, bytes);
}

void ForwardingHost::linkunnamed(UnnamedId file, std::string_view path) {
  inner_.linkunnamed(file, path);
}

void ForwardingHost::dropunnamed(UnnamedId file) {
  // FaultHost overrides neither this nor unlockfile, so releasing an unnamed file or a lock is
  // never counted or failed.
  inner_.dropunnamed(file);
}

std::optional<LockId> ForwardingHost::lockfile(std::string_view path, int waitms) {
  return inner_.lockfile(path, waitms);
}

void ForwardingHost::unlockfile(LockId lock) {
  inner_.unlockfile(lock);
}

int ForwardingHost::runchild(std::string_view commandline, bool direct) {
  // Whatever the inner host returns for the child comes back as is, including the 0 that
  // FaultHost's header describes for a child that cannot start.
  return inner_.runchild(commandline, direct);
}

void ForwardingHost::exitprocess(int code) {
  inner_.exitprocess(code);
  std::abort();  // not reached: the compiler cannot see through the call
}

}  // namespace qs::platform
