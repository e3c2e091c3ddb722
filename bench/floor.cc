// The I/O floor of a whole-site build, for when the shared floor is not
// beside the repository: read every page and fragment, write every page, no
// instruction parsing. Same command line and output as the shared one:
//
//   qs_floor [--reread] [--crlf] [--bak|--bak-unlink] SITE OUT
//
// Takes every file("...") name of SITE/site.txt (doubled backslashes
// undoubled, "\" made "/"), reads SITE/projs/<page> and writes header.sd +
// nav.sd + page + footer.sd (from SITE/projs/site/inc/) to OUT/<page> with
// ".html" for its extension. --reread reads the fragments for every page,
// --crlf writes line feeds as CR LF, --bak moves an existing page to .BAK
// first, --bak-unlink deletes the older .BAK before that move.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned long long g_read = 0, g_written = 0;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void readfile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("open " + path);
  struct stat st;
  if (::fstat(fd, &st) != 0) die("stat " + path);
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t r = ::read(fd, &out[got], out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) die("read " + path);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  ::close(fd);
  g_read += got;
}

void writefile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("create " + path);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) die("write " + path);
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) die("close " + path);
  g_written += bytes.size();
}

// Creates the missing folders of dir; the last folder made is remembered.
void makedirs(const std::string& dir) {
  static std::string last;
  if (dir == last) return;
  for (size_t k = 1; k <= dir.size(); ++k)
    if (k == dir.size() || dir[k] == '/') {
      std::string part = dir.substr(0, k);
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) die("mkdir " + part);
    }
  last = dir;
}

void append(std::string& out, const std::string& in, bool crlf) {
  if (!crlf) {
    out += in;
    return;
  }
  for (char c : in) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

std::vector<std::string> pagenames(const std::string& project) {
  std::vector<std::string> names;
  const std::string key = "file(\"";
  for (size_t pos = 0; (pos = project.find(key, pos)) != std::string::npos;) {
    pos += key.size();
    std::string name;
    for (; pos < project.size() && project[pos] != '"'; ++pos) {
      char c = project[pos];
      if (c == '\\' && pos + 1 < project.size() &&
          (project[pos + 1] == '\\' || project[pos + 1] == '"'))
        c = project[++pos];
      name += c == '\\' ? '/' : c;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  bool reread = false, crlf = false, bak = false, unlinkbak = false;
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--reread")
      reread = true;
    else if (a == "--crlf")
      crlf = true;
    else if (a == "--bak")
      bak = true;
    else if (a == "--bak-unlink")
      bak = unlinkbak = true;
    else
      args.push_back(a);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: floor [--reread] [--crlf] [--bak|--bak-unlink] SITE OUT\n");
    return 2;
  }
  std::string project;
  readfile(args[0] + "/site.txt", project);
  const std::string inc = args[0] + "/projs/site/inc/";
  const char* fragnames[3] = {"header.sd", "nav.sd", "footer.sd"};
  const std::vector<std::string> pages = pagenames(project);
  std::string frag[3], text, out;
  for (const std::string& page : pages) {
    if (reread || frag[0].empty())
      for (int f = 0; f < 3; ++f) readfile(inc + fragnames[f], frag[f]);
    readfile(args[0] + "/projs/" + page, text);
    size_t dot = page.rfind('.'), slash = page.rfind('/');
    bool hasext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string base = args[1] + "/" + (hasext ? page.substr(0, dot) : page);
    std::string target = base + ".html";
    makedirs(target.substr(0, target.rfind('/')));
    if (bak) {
      std::string old = base + ".BAK";
      if (unlinkbak && ::unlink(old.c_str()) != 0 && errno != ENOENT) die("unlink " + old);
      if (::rename(target.c_str(), old.c_str()) != 0 && errno != ENOENT) die("rename " + target);
    }
    out.clear();
    append(out, frag[0], crlf);
    append(out, frag[1], crlf);
    append(out, text, crlf);
    append(out, frag[2], crlf);
    writefile(target, out);
  }
  std::printf("pages %zu read %llu written %llu\n", pages.size(), g_read, g_written);
  return 0;
}
