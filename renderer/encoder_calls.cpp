// SPDX-License-Identifier: MIT
// ffmpeg's structures are opaque here: the only field read is an AVCodec's
// name, its first member in every release.

#include "encoder_calls.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<bool> watching{false};
std::atomic<bool> held{false};
std::mutex failure_lock;
bool failed = false;
encoder_failure *first_failure()
{
    // Never destroyed: a held thread outlives main.
    static encoder_failure *const kept = new encoder_failure;
    return kept;
}

// ffmpeg's AVERROR(EAGAIN) and AVERROR_EOF: more input or output is due,
// not an error.
constexpr int again = -EAGAIN;
constexpr int end_of_file = -static_cast<int>('E' | ('O' << 8) | ('F' << 16) | (' ' << 24));

// MLT loads ffmpeg's libraries for its module alone, out of the reach of
// RTLD_NEXT: a function is looked up in the loaded library whose file name
// begins so.
struct library_search {
    const char *prefix;
    std::string found;
};

int find_library(dl_phdr_info *info, std::size_t, void *data)
{
    library_search &search = *static_cast<library_search *>(data);
    const char *name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const char *base = std::strrchr(name, '/');
    base = base != nullptr ? base + 1 : name;
    if (std::strncmp(base, search.prefix, std::strlen(search.prefix)) != 0)
        return 0;
    search.found = name;
    return 1;
}

template <typename function> function real(const char *library, const char *name)
{
    // A preloaded library of the same function comes first, as it would
    // without this one.
    if (void *next = dlsym(RTLD_NEXT, name))
        return reinterpret_cast<function>(next);
    library_search search = {library, ""};
    dl_iterate_phdr(find_library, &search);
    if (search.found.empty())
        return nullptr;
    // Already loaded, the library stays loaded for the rest of the process.
    void *handle = dlopen(search.found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    return handle != nullptr ? reinterpret_cast<function>(dlsym(handle, name)) : nullptr;
}

constexpr const char *codec_library = "libavcodec.so";
constexpr const char *format_library = "libavformat.so";

std::string reason_of(int code)
{
    using strerror_function = int (*)(int, char *, std::size_t);
    static const strerror_function text_of = real<strerror_function>("libavutil.so", "av_strerror");
    char text[256] = "";
    if (text_of == nullptr || text_of(code, text, sizeof text) != 0)
        return "error " + std::to_string(code);
    return text;
}

void note_failure(encoder_step step, int code, const char *encoder)
{
    if (!watching)
        return;
    std::lock_guard<std::mutex> hold(failure_lock);
    if (failed)
        return;
    *first_failure() = {step, encoder != nullptr ? encoder : "", reason_of(code),
                        step == encoder_step::open_encoder || step == encoder_step::write_header};
    failed = true;
}

// The consumer's thread stays here; the program ends without it.
[[noreturn]] void hold_thread()
{
    held = true;
    for (;;)
        pause();
}

bool is_error(int result)
{
    return result < 0 && result != again && result != end_of_file;
}

} // namespace

void watch_encoder_calls()
{
    watching = true;
}

std::optional<encoder_failure> first_encoder_failure()
{
    std::lock_guard<std::mutex> hold(failure_lock);
    if (!failed)
        return std::nullopt;
    return *first_failure();
}

bool encoder_thread_held()
{
    return held;
}

extern "C" {

int avcodec_open2(void *context, const void *codec, void **options)
{
    using open_function = int (*)(void *, const void *, void **);
    static const open_function open_real = real<open_function>(codec_library, "avcodec_open2");
    if (open_real == nullptr)
        return -ENOSYS;
    using is_encoder_function = int (*)(const void *);
    static const is_encoder_function is_encoder = real<is_encoder_function>(codec_library, "av_codec_is_encoder");
    const int result = open_real(context, codec, options);
    // A decoder that cannot be opened is its producer's to handle.
    if (result < 0 && watching && codec != nullptr && is_encoder != nullptr && is_encoder(codec) != 0) {
        const char *name = codec != nullptr ? *static_cast<const char *const *>(codec) : nullptr;
        note_failure(encoder_step::open_encoder, result, name);
        hold_thread();
    }
    return result;
}

int avformat_write_header(void *format, void **options)
{
    using header_function = int (*)(void *, void **);
    static const header_function header_real = real<header_function>(format_library, "avformat_write_header");
    if (header_real == nullptr)
        return -ENOSYS;
    const int result = header_real(format, options);
    if (result < 0 && watching) {
        note_failure(encoder_step::write_header, result, nullptr);
        hold_thread();
    }
    return result;
}

int avcodec_send_frame(void *context, const void *frame)
{
    using send_function = int (*)(void *, const void *);
    static const send_function send_real = real<send_function>(codec_library, "avcodec_send_frame");
    if (send_real == nullptr)
        return -ENOSYS;
    const int result = send_real(context, frame);
    if (is_error(result))
        note_failure(encoder_step::encode, result, nullptr);
    return result;
}

int av_interleaved_write_frame(void *format, void *packet)
{
    using write_function = int (*)(void *, void *);
    static const write_function write_real = real<write_function>(format_library, "av_interleaved_write_frame");
    if (write_real == nullptr)
        return -ENOSYS;
    const int result = write_real(format, packet);
    if (is_error(result))
        note_failure(encoder_step::write_packet, result, nullptr);
    return result;
}

int av_write_trailer(void *format)
{
    using trailer_function = int (*)(void *);
    static const trailer_function trailer_real = real<trailer_function>(format_library, "av_write_trailer");
    if (trailer_real == nullptr)
        return -ENOSYS;
    const int result = trailer_real(format);
    if (is_error(result))
        note_failure(encoder_step::write_trailer, result, nullptr);
    return result;
}

} // extern "C"
