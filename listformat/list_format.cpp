#include "listformat/list_format.h"

#include <cstdio>

#include "platform/drives.h"
#include "platform/limits.h"

namespace {

constexpr std::string_view first_line = "kaz name index 2\n";
static_assert(first_line.starts_with(name_index_mark));
constexpr int header_fields = 8;  // the list's identity (4), the sections' ends (2), has_top, the checksum
constexpr int checked_fields = header_fields - 1;
constexpr std::size_t field_digits = 20;
static_assert(name_index_header_size == first_line.size() + header_fields * (field_digits + 1));

constexpr unsigned char digit_base = 0x10;  // the digit d of an offset is the byte 0x10 + d

constexpr std::size_t length_digits = 4;
constexpr std::size_t checksum_digits = 16;
static_assert(name_index_trailer_size == 1 + length_digits + checksum_digits + 1);
static_assert(name_index_largest_chunk < std::size_t{1} << (4 * length_digits));

bool parse_field(std::string_view text, unsigned long long* value)
{
    *value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<unsigned long long>(c - '0');
        if (*value > (~0ull - digit) / 10) return false;
        *value = *value * 10 + digit;
    }
    return true;
}

bool parse_hex(std::string_view text, std::uint64_t* value)
{
    *value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        *value = *value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

void append_hex(std::string& out, std::uint64_t value, std::size_t digits)
{
    for (std::size_t i = digits; i > 0; --i) out += "0123456789abcdef"[(value >> (4 * (i - 1))) & 0xF];
}

// ---- The checksum ----

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ull;

constexpr std::uint64_t rotated(std::uint64_t value, int bits) { return value << bits | value >> (64 - bits); }

// Eight bytes as a little-endian number, whatever the processor's order
// (compilers make this one load, and a byte swap where that is needed).
inline std::uint64_t word_at(const unsigned char* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

inline std::uint64_t half_word_at(const unsigned char* p)
{
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 24;
}

// Each step is one-to-one in the state for a given input and in the input
// for a given state, so bytes of one length that differ in one place always
// give another checksum; elsewhere two checksums meet by chance one time in
// 2^64.
inline std::uint64_t lane_step(std::uint64_t lane, std::uint64_t word)
{
    return rotated(lane + word * prime2, 31) * prime1;
}

}  // namespace

bool may_be_chosen(std::string_view line)
{
    return may_be_chosen_where_names_are_real(line) && line.find('\0') == std::string_view::npos &&
           leads_where_it_names(line);
}

bool may_be_chosen_where_names_are_real(std::string_view line)
{
    return !line.empty() && line.size() < kaz_path_size && line[0] == '\\';
}

std::string name_index_header(const NameIndexLayout& layout)
{
    const unsigned long long fields[checked_fields] = {
        static_cast<unsigned long long>(layout.list.size),     static_cast<unsigned long long>(layout.list.modified),
        static_cast<unsigned long long>(layout.list.changed),  layout.list.number,
        static_cast<unsigned long long>(layout.names_end),     static_cast<unsigned long long>(layout.top_end),
        layout.has_top ? 1ull : 0ull};
    std::string text(first_line);
    const auto add = [&](unsigned long long value, char after) {
        char field[field_digits + 2];
        std::snprintf(field, sizeof field, "%020llu%c", value, after);
        text += field;
    };
    for (const unsigned long long value : fields) add(value, ' ');
    add(name_index_checksum(text, 0), '\n');
    return text;
}

std::optional<NameIndexLayout> read_name_index_header(std::string_view bytes)
{
    if (bytes.size() < name_index_header_size || !bytes.starts_with(first_line)) return std::nullopt;
    unsigned long long fields[header_fields];
    for (int i = 0; i < header_fields; ++i) {
        const std::size_t at = first_line.size() + static_cast<std::size_t>(i) * (field_digits + 1);
        const char after = bytes[at + field_digits];
        if (after != (i + 1 < header_fields ? ' ' : '\n') || !parse_field(bytes.substr(at, field_digits), &fields[i]))
            return std::nullopt;
    }
    const std::size_t checked = first_line.size() + checked_fields * (field_digits + 1);
    if (fields[checked_fields] != name_index_checksum(bytes.substr(0, checked), 0)) return std::nullopt;
    NameIndexLayout layout;
    layout.list.size = static_cast<long long>(fields[0]);
    layout.list.modified = static_cast<long long>(fields[1]);
    layout.list.changed = static_cast<long long>(fields[2]);
    layout.list.number = fields[3];
    layout.names_end = static_cast<long long>(fields[4]);
    layout.top_end = static_cast<long long>(fields[5]);
    layout.has_top = fields[6] == 1;
    const auto header = static_cast<long long>(name_index_header_size);
    if (fields[6] > 1 || layout.names_end < header || layout.top_end < layout.names_end) return std::nullopt;
    return layout;
}

void append_name_index_record(std::string& out, long long offset, std::string_view line)
{
    char digits[name_index_most_digits];
    std::size_t first = sizeof digits;  // the digits are written from the last
    auto value = static_cast<unsigned long long>(offset);
    do {
        digits[--first] = static_cast<char>(digit_base + (value & 0xF));
        value >>= 4;
    } while (value != 0);
    out.append(digits + first, sizeof digits - first).append(line) += '\n';
}

std::optional<NameIndexRecord> read_name_index_record(std::string_view record)
{
    NameIndexRecord read;
    std::size_t at = 0;
    for (; at < record.size() && at < name_index_most_digits; ++at) {
        const auto byte = static_cast<unsigned char>(record[at]);
        if (byte < digit_base || byte >= digit_base + 16) break;
        read.offset = read.offset << 4 | (byte - digit_base);
    }
    if (at == 0 || at >= record.size() || record[at] != '\\') return std::nullopt;
    read.line = record.substr(at);
    return read;
}

void append_name_index_trailer(std::string& out, std::string_view records, long long trailer_offset)
{
    // records may lie in out: they are read before out grows.
    const std::size_t length = records.size();
    const std::uint64_t sum = name_index_checksum(records, static_cast<std::uint64_t>(trailer_offset));
    out += '#';
    append_hex(out, length, length_digits);
    append_hex(out, sum, checksum_digits);
    out += '\n';
}

std::optional<std::size_t> name_index_chunk_length(std::string_view trailer)
{
    std::uint64_t length = 0;
    if (trailer.size() != name_index_trailer_size || trailer.front() != '#' || trailer.back() != '\n' ||
        !parse_hex(trailer.substr(1, length_digits), &length) || length == 0 ||
        length + name_index_trailer_size > name_index_largest_chunk)
        return std::nullopt;
    return static_cast<std::size_t>(length);
}

bool name_index_chunk_intact(std::string_view records, std::string_view trailer, long long trailer_offset)
{
    std::uint64_t sum = 0;
    return name_index_chunk_length(trailer) == records.size() &&
           parse_hex(trailer.substr(1 + length_digits, checksum_digits), &sum) &&
           sum == name_index_checksum(records, static_cast<std::uint64_t>(trailer_offset));
}

std::uint64_t name_index_checksum(std::string_view bytes, std::uint64_t seed)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    std::uint64_t sum;
    if (bytes.size() >= 32) {
        // Four lanes side by side, which the processor computes at once.
        std::uint64_t a = seed + prime1 + prime2, b = seed + prime2, c = seed, d = seed - prime1;
        for (; end - p >= 32; p += 32) {
            a = lane_step(a, word_at(p));
            b = lane_step(b, word_at(p + 8));
            c = lane_step(c, word_at(p + 16));
            d = lane_step(d, word_at(p + 24));
        }
        sum = rotated(a, 1) + rotated(b, 7) + rotated(c, 12) + rotated(d, 18);
    } else {
        sum = seed + prime5;
    }
    sum += bytes.size();
    for (; end - p >= 8; p += 8) sum = rotated(sum ^ lane_step(0, word_at(p)), 27) * prime1 + prime4;
    if (end - p >= 4) {
        sum = rotated(sum ^ half_word_at(p) * prime1, 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) sum = rotated(sum ^ *p * prime5, 11) * prime1;
    sum ^= sum >> 33;
    sum *= prime2;
    sum ^= sum >> 29;
    sum *= prime3;
    sum ^= sum >> 32;
    return sum;
}

std::string name_index_path(const std::string& list_host_path)
{
    const std::string_view list_extension = list_file_name.substr(list_file_name.rfind('.'));
    std::string path = list_host_path;
    if (std::string_view(path).ends_with(list_extension)) path.resize(path.size() - list_extension.size());
    return path.append(index_file_name.substr(index_file_name.rfind('.')));
}
