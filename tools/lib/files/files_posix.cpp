// Files for the tools on Linux: file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "toolerror/tool_error.h"

namespace files {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reports an error (a write that did not reach the disk).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Kind KindFromMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kDirectory;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kOther;
}

// What a file that is no regular file is, for the message that refuses it.
std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  const char* what = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "something else";
  return std::string("is ") + what + ", not a regular file";
}

}  // namespace

Kind KindOf(const Path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Kind::kMissing;
  return KindFromMode(info.st_mode);
}

Kind KindOfName(const Path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Kind::kMissing;
  return KindFromMode(info.st_mode);
}

// Opened without waiting: a FIFO would wait for a writer in open(), and is refused instead.
Reader::Reader(const Path& path)
    : path_(path), handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
  if (handle_ < 0) throw toolerror::Error(Text(path), "cannot be read: " + Reason(errno));
  struct stat info;
  std::string problem;
  if (::fstat(static_cast<int>(handle_), &info) != 0) {
    problem = Reason(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = NotRegular(info.st_mode);
  } else if (const int flags = ::fcntl(static_cast<int>(handle_), F_GETFL);
             flags < 0 || ::fcntl(static_cast<int>(handle_), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    problem = Reason(errno);
  }
  if (!problem.empty()) {
    ::close(static_cast<int>(handle_));
    throw toolerror::Error(Text(path), "cannot be read: " + problem);
  }
  size_ = info.st_size;
}

Reader::~Reader() {
  ::close(static_cast<int>(handle_));
}

void Reader::ReadExactly(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::read(static_cast<int>(handle_), into.data() + done, into.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw toolerror::Error(Text(path_), "cannot be read: " + Reason(errno));
    if (got == 0) throw toolerror::Error(Text(path_), "cannot be read: it got shorter");
    done += static_cast<std::size_t>(got);
  }
}

void WriteAndRename(const Path& temporary, const Path& path, std::span<const std::uint8_t> bytes) {
  const std::string failure = "cannot be written: ";
  // Created anew: O_EXCL fails on any name that is there, a link included, whatever it leads to.
  Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.get() < 0 && errno == EEXIST) throw TemporaryTaken(temporary, path);
  if (out.get() < 0) throw toolerror::Error(Text(path), failure + Reason(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      throw toolerror::Error(Text(path), failure + Reason(error));
    }
    done += static_cast<std::size_t>(put);
  }
  if (!out.Close() || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw toolerror::Error(Text(path), failure + Reason(error));
  }
}

bool IsReadOnly(const Path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // Wine's rule for the read-only attribute: no write bit at all. Not access(W_OK): root may
  // write anything.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const Path& a, const Path& b) {
  struct stat first;
  struct stat second;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MakeDirectory(const Path& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || KindOf(path) == Kind::kDirectory;
}

bool RemoveFile(const Path& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

Path OwnExecutable() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace files
