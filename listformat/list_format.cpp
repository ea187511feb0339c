#include "listformat/list_format.h"

#include <cstdio>

#include "platform/drives.h"
#include "platform/limits.h"

namespace {

constexpr std::string_view first_line = "kaz name index 1\n";
static_assert(first_line.starts_with(name_index_mark));
constexpr int header_fields = 7;
constexpr std::size_t field_digits = 20;
static_assert(name_index_header_size == first_line.size() + header_fields * (field_digits + 1));

constexpr unsigned char digit_base = 0x10;  // the digit d of an offset is the byte 0x10 + d

bool parse_field(std::string_view text, unsigned long long* value)
{
    *value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        *value = *value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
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
    const unsigned long long fields[header_fields] = {
        static_cast<unsigned long long>(layout.list.size),     static_cast<unsigned long long>(layout.list.modified),
        static_cast<unsigned long long>(layout.list.changed),  layout.list.number,
        static_cast<unsigned long long>(layout.names_end),     static_cast<unsigned long long>(layout.top_end),
        layout.has_top ? 1ull : 0ull};
    std::string text(first_line);
    for (int i = 0; i < header_fields; ++i) {
        char field[field_digits + 2];
        std::snprintf(field, sizeof field, "%020llu%c", fields[i], i + 1 < header_fields ? ' ' : '\n');
        text += field;
    }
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
    std::size_t count = 0;
    auto value = static_cast<unsigned long long>(offset);
    do {
        digits[count++] = static_cast<char>(digit_base + (value & 0xF));
        value >>= 4;
    } while (value != 0);
    while (count > 0) out += digits[--count];
    out.append(line);
    out += '\n';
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

std::string name_index_path(const std::string& list_host_path)
{
    const std::string_view list_extension = list_file_name.substr(list_file_name.rfind('.'));
    std::string path = list_host_path;
    if (std::string_view(path).ends_with(list_extension)) path.resize(path.size() - list_extension.size());
    return path.append(index_file_name.substr(index_file_name.rfind('.')));
}
