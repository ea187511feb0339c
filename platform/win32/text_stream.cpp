// Text streams are the C runtime's own text mode on Windows: CR LF on disk,
// Ctrl-Z as the end of a file.
#include <cstdio>
#include <cstring>
#include <io.h>
#include <windows.h>

#include "platform/platform.h"
#include "win32_internal.h"

struct TextStream {
    FILE* file = nullptr;
    bool temporary = false;
    char temp_path[MAX_PATH];
};

namespace {

TextStream* stream_on(FILE* file)
{
    if (!file) return nullptr;
    auto* s = new TextStream;
    s->file = file;
    return s;
}

bool finish(TextStream* s)
{
    bool sound = std::fflush(s->file) == 0 && !std::ferror(s->file);
    if (std::fclose(s->file) != 0) sound = false;
    return sound;
}

}  // namespace

TextStream* text_open(const char* path, const char* mode) { return stream_on(std::fopen(path, mode)); }

TextStream* text_create_beside(const char* path)
{
    char directory[MAX_PATH];
    char* name_part = nullptr;
    if (!GetFullPathNameA(path, sizeof directory, directory, &name_part) || !name_part) return nullptr;
    *name_part = '\0';
    char temp[MAX_PATH];
    if (!GetTempFileNameA(directory, "kaz", 0, temp)) return nullptr;
    register_temp_file(temp);
    TextStream* s = stream_on(std::fopen(temp, "wt"));
    if (!s) {
        DeleteFileA(temp);
        forget_temp_file(temp);
        return nullptr;
    }
    s->temporary = true;
    std::strcpy(s->temp_path, temp);
    return s;
}

void text_set_buffer(TextStream* s, std::size_t size) { std::setvbuf(s->file, nullptr, _IOFBF, size < 4096 ? 4096 : size); }

std::size_t text_read_line(TextStream* s, char* buffer, std::size_t size)
{
    if (!std::fgets(buffer, static_cast<int>(size), s->file)) return 0;
    return std::strlen(buffer);
}

bool text_write(TextStream* s, const char* text) { return std::fputs(text, s->file) >= 0; }

bool text_put_char(TextStream* s, char c) { return std::fputc(c, s->file) != EOF; }

long long text_seek_end(TextStream* s)
{
    if (std::fseek(s->file, 0, SEEK_END) != 0) return -1;
    return _ftelli64(s->file);
}

long long text_tell(TextStream* s) { return _ftelli64(s->file); }

bool text_truncate(TextStream* s, long long size)
{
    std::fflush(s->file);
    return _chsize_s(_fileno(s->file), size) == 0;
}

bool text_close(TextStream* s)
{
    const bool sound = finish(s);
    if (s->temporary) {
        DeleteFileA(s->temp_path);
        forget_temp_file(s->temp_path);
    }
    delete s;
    return sound;
}

bool text_publish(TextStream* s, const char* path)
{
    bool sound = s->temporary && finish(s);
    if (sound && !MoveFileExA(s->temp_path, path, MOVEFILE_REPLACE_EXISTING)) sound = false;
    if (!sound) DeleteFileA(s->temp_path);
    forget_temp_file(s->temp_path);
    delete s;
    return sound;
}
