#include "search/list_scan.h"

#include <cstring>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "search/matcher.h"

namespace {

// Large enough that reading a big list costs few system calls.
constexpr std::size_t scan_buffer_size = 64 * 1024;
constexpr char ctrl_z = 0x1A;

// A list line that the compiler could have written: a drive path.
bool names_a_directory(std::string_view line)
{
    return !line.empty() && line[0] == '\\' && line.find('\0') == std::string_view::npos;
}

class ListScanner {
public:
    ListScanner(const PreparedSearch& search, std::string& chosen) : search_(search), chosen_(chosen) {}

    // Offers one line without its break; false once the scan is decided.
    bool take(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF is one line break
        if (line.empty() || line.size() >= kaz_path_size) return true;
        if (!line_matches(line, search_) || !names_a_directory(line)) return true;
        chosen_.assign(line);
        found_ = true;
        return !search_.wildcard;  // a wildcard text takes the first line it accepts
    }
    bool found() const { return found_; }

private:
    const PreparedSearch& search_;
    std::string& chosen_;
    bool found_ = false;
};

}  // namespace

ScanResult scan_list(const std::string& host_path, const PreparedSearch& search)
{
    ScanResult result;
    std::optional<File> list = File::open(host_path, File::Access::read);
    if (!list) {
        result.kind = ScanResult::Kind::missing;
        return result;
    }
    ListScanner scanner(search, result.line);
    CheckedBuffer block(scan_buffer_size);
    std::size_t kept = 0;          // bytes of an unfinished line at the block's start
    bool skipping = false;         // inside a line too long for the block: never chosen
    bool more = true;
    while (more) {
        std::optional<std::size_t> got = list->read(std::span<char>(block.data() + kept, block.size() - kept));
        std::size_t filled = kept + (got ? *got : 0);
        bool at_end = !got || *got == 0;
        if (const void* z = std::memchr(block.data() + kept, ctrl_z, filled - kept)) {
            filled = static_cast<std::size_t>(static_cast<const char*>(z) - block.data());
            at_end = true;
        }
        std::size_t start = 0;
        while (more) {
            const void* newline = std::memchr(block.data() + start, '\n', filled - start);
            if (!newline) break;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - block.data());
            if (!skipping) more = scanner.take(std::string_view(block.data() + start, end - start));
            skipping = false;
            start = end + 1;
        }
        if (!more) break;
        // A last line without a break is the whole path.
        if (at_end) {
            if (!skipping && start < filled) scanner.take(std::string_view(block.data() + start, filled - start));
            break;
        }
        kept = filled - start;
        if (kept == block.size()) {
            skipping = true;
            kept = 0;
        } else if (kept > 0) {
            std::memmove(block.data(), block.data() + start, kept);
        }
    }
    result.kind = scanner.found() ? ScanResult::Kind::chosen : ScanResult::Kind::nothing;
    return result;
}
