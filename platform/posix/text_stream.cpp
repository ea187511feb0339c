// Text streams on POSIX, with the line breaks of the lists and command files
// (CR LF on disk, whatever the host) and Ctrl-Z as the end of a text file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "posix_internal.h"

struct TextStream {
    int fd = -1;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;       // bytes in the buffer (read data or pending output)
    std::size_t position = 0;     // next unread byte when reading
    long long buffer_offset = 0;  // file offset of buffer[0] when reading
    bool writing = false;
    bool at_end = false;          // end of file or Ctrl-Z seen
    bool failed = false;          // a write or read failed: the stream is not sound
    bool temporary = false;
    char temp_path[kaz_path_size];
};

namespace {

constexpr std::size_t default_buffer = 4096;
constexpr char ctrl_z = 0x1A;

bool set_capacity(TextStream* s, std::size_t size)
{
    char* fresh = static_cast<char*>(std::malloc(size));
    if (!fresh) return false;
    std::free(s->buffer);
    s->buffer = fresh;
    s->capacity = size;
    return true;
}

TextStream* stream_on(int fd)
{
    auto* s = new TextStream;
    s->fd = fd;
    if (!set_capacity(s, default_buffer)) {
        close(fd);
        delete s;
        return nullptr;
    }
    return s;
}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool flush_output(TextStream* s)
{
    if (!s->writing || s->length == 0) return !s->failed;
    if (!s->failed && !write_all(s->fd, s->buffer, s->length)) s->failed = true;
    s->length = 0;
    return !s->failed;
}

// Leaves reading at the current logical position so that writing goes on there.
void start_writing(TextStream* s)
{
    if (s->writing) return;
    if (lseek(s->fd, text_tell(s), SEEK_SET) < 0) s->failed = true;
    s->writing = true;
    s->length = s->position = 0;
}

void start_reading(TextStream* s)
{
    if (!s->writing) return;
    flush_output(s);
    s->writing = false;
    s->length = s->position = 0;
    s->buffer_offset = lseek(s->fd, 0, SEEK_CUR);
}

bool fill(TextStream* s)
{
    if (s->at_end) return false;
    s->buffer_offset += static_cast<long long>(s->length);
    s->length = s->position = 0;
    ssize_t got;
    do got = read(s->fd, s->buffer, s->capacity);
    while (got < 0 && errno == EINTR);
    if (got < 0) s->failed = true;
    if (got <= 0) {
        s->at_end = true;
        return false;
    }
    s->length = static_cast<std::size_t>(got);
    if (const void* z = std::memchr(s->buffer, ctrl_z, s->length)) {
        s->length = static_cast<std::size_t>(static_cast<const char*>(z) - s->buffer);
        s->at_end = true;
        return s->length > 0;
    }
    return true;
}

bool put_bytes(TextStream* s, const char* data, std::size_t size)
{
    while (size > 0) {
        if (s->length == s->capacity && !flush_output(s)) return false;
        std::size_t room = s->capacity - s->length;
        std::size_t part = size < room ? size : room;
        std::memcpy(s->buffer + s->length, data, part);
        s->length += part;
        data += part;
        size -= part;
    }
    return !s->failed;
}

void free_stream(TextStream* s)
{
    std::free(s->buffer);
    delete s;
}

}  // namespace

TextStream* text_open(const char* path, const char* mode)
{
    char host[kaz_path_size];
    if (!make_host_path(path, host, sizeof host)) return nullptr;
    int flags;
    if (std::strcmp(mode, "rt") == 0) flags = O_RDONLY;
    else if (std::strcmp(mode, "wt") == 0) flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (std::strcmp(mode, "r+t") == 0) flags = O_RDWR;
    else return nullptr;
    int fd = open(host, flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    TextStream* s = stream_on(fd);
    if (s) s->writing = flags == (O_WRONLY | O_CREAT | O_TRUNC);
    return s;
}

TextStream* text_create_beside(const char* path)
{
    char host[kaz_path_size];
    if (!make_host_path(path, host, sizeof host)) return nullptr;
    const char* slash = std::strrchr(host, '/');
    std::size_t dir_length = static_cast<std::size_t>(slash - host) + 1;
    // A leading period keeps the unfinished file out of listings and walks.
    char temp[kaz_path_size];
    int written = std::snprintf(temp, sizeof temp, "%.*s.%s.XXXXXX", static_cast<int>(dir_length), host, slash + 1);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof temp) return nullptr;
    int fd;
    {
        SignalHold hold;  // the file is registered for removal before any signal can end the run
        fd = mkostemp(temp, O_CLOEXEC);
        if (fd >= 0) register_temp_file(temp);
    }
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; the list gets the mode a new file would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    TextStream* s = stream_on(fd);
    if (!s) {
        unlink(temp);
        forget_temp_file(temp);
        return nullptr;
    }
    s->writing = true;
    s->temporary = true;
    std::memcpy(s->temp_path, temp, std::strlen(temp) + 1);
    return s;
}

void text_set_buffer(TextStream* s, std::size_t size)
{
    if (size < default_buffer) size = default_buffer;
    if (s->length == 0) set_capacity(s, size);
}

std::size_t text_read_line(TextStream* s, char* out, std::size_t size)
{
    // The common case first: the whole line, with its break, is in the buffer.
    if (!s->writing && s->position < s->length) {
        const char* start = s->buffer + s->position;
        std::size_t available = s->length - s->position;
        std::size_t most = available < size - 1 ? available : size - 1;
        if (const char* newline = static_cast<const char*>(std::memchr(start, '\n', most))) {
            std::size_t take = static_cast<std::size_t>(newline - start);
            std::memcpy(out, start, take);
            s->position += take + 1;
            if (take > 0 && out[take - 1] == '\r') --take;  // CR LF is one line break
            out[take] = '\n';
            out[take + 1] = '\0';
            return take + 1;
        }
    }
    start_reading(s);
    std::size_t n = 0;
    const std::size_t limit = size - 1;
    bool line_ended = false;
    while (!line_ended && n < limit) {
        if (s->position == s->length && !fill(s)) break;
        const char* start = s->buffer + s->position;
        std::size_t available = s->length - s->position;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
        std::size_t room = limit - n;
        if (take > room) take = room;
        std::memcpy(out + n, start, take);
        n += take;
        s->position += take;
        if (newline && start + take == newline) {
            if (n > 0 && out[n - 1] == '\r') {
                out[n - 1] = '\n';  // CR LF is one line break
            } else if (n < limit) {
                out[n++] = '\n';
            } else {
                break;  // the break does not fit: it starts the next read, as fgets does
            }
            ++s->position;
            line_ended = true;
        }
    }
    // A line that filled the buffer exactly up to a CR whose LF comes next.
    if (!line_ended && n == limit && n > 0 && out[n - 1] == '\r' &&
        (s->position < s->length || fill(s)) && s->buffer[s->position] == '\n') {
        out[n - 1] = '\n';
        ++s->position;
    }
    out[n] = '\0';
    return n;
}

bool text_write(TextStream* s, const char* text)
{
    start_writing(s);
    while (*text) {
        const char* newline = std::strchr(text, '\n');
        std::size_t part = newline ? static_cast<std::size_t>(newline - text) : std::strlen(text);
        if (!put_bytes(s, text, part)) return false;
        if (!newline) break;
        if (!put_bytes(s, "\r\n", 2)) return false;
        text = newline + 1;
    }
    return !s->failed;
}

bool text_put_char(TextStream* s, char c)
{
    start_writing(s);
    return c == '\n' ? put_bytes(s, "\r\n", 2) : put_bytes(s, &c, 1);
}

long long text_seek_end(TextStream* s)
{
    if (s->writing) flush_output(s);
    off_t end = lseek(s->fd, 0, SEEK_END);
    if (end < 0) return -1;
    s->length = s->position = 0;
    s->buffer_offset = end;
    s->at_end = false;
    return end;
}

long long text_tell(TextStream* s)
{
    if (s->writing) return lseek(s->fd, 0, SEEK_CUR) + static_cast<long long>(s->length);
    return s->buffer_offset + static_cast<long long>(s->position);
}

bool text_truncate(TextStream* s, long long size)
{
    if (s->writing && !flush_output(s)) return false;
    return ftruncate(s->fd, size) == 0;
}

bool text_close(TextStream* s)
{
    bool sound = flush_output(s) && !s->failed;
    if (close(s->fd) != 0) sound = false;
    if (s->temporary) {
        unlink(s->temp_path);
        forget_temp_file(s->temp_path);
    }
    free_stream(s);
    return sound;
}

bool text_publish(TextStream* s, const char* path)
{
    char host[kaz_path_size];
    bool sound = s->temporary && make_host_path(path, host, sizeof host);
    sound = flush_output(s) && sound;
    if (close(s->fd) != 0) sound = false;
    if (sound && rename(s->temp_path, host) != 0) sound = false;
    if (!sound) unlink(s->temp_path);
    forget_temp_file(s->temp_path);
    free_stream(s);
    return sound;
}
