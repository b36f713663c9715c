/*
 * Whole-file reads and writes over POSIX descriptors, with Fd closing the descriptor on every
 * return path and writeAt repeating pwrite until every byte lands. Atomic replacement writes a
 * sibling ".tmp" file, optionally fsyncs it, closes it and renames it over the target. Region
 * writes patch the file in place and then fdatasync it.
 */
#include "platform/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quadrel::platform {
namespace {

// Closes the descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Clearing fd_ before closing keeps the destructor from closing the descriptor a second time,
    // and the result lets callers see errors that only surface at close.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write is treated as failure so the loop cannot spin forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0) return false;
    // The size is taken once from fstat; anything appended to the file later is not read.
    out.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // shrank under us or failed
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

bool writeThenRename(const std::string& path, std::span<const std::uint8_t> bytes, bool durable) {
    const std::string temp = path + ".tmp";
    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0) return false;
        // On any failed write, sync or close the temporary file is removed and the target keeps
        // its old content.
        if (!writeAt(fd.get(), bytes, 0) || (durable && ::fsync(fd.get()) != 0) || !fd.close()) {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    return writeThenRename(path, bytes, true);
}

bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return writeThenRename(path, bytes, false);
}

bool writeFileRegions(const std::string& path, std::span<const FileRegion> regions) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) return false;
    for (const FileRegion& r : regions)
        if (!writeAt(fd.get(), r.bytes, r.offset)) return false;
    return ::fdatasync(fd.get()) == 0 && fd.close();
}

}  // namespace quadrel::platform
