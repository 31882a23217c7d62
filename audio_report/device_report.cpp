// SPDX-License-Identifier: MIT
#include "device_report.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio_session.h"
#include "exit_status.h"
#include "report_output.h"
#include "terminal_escape.h"

namespace {

// Standard output is where every report line goes; when it fails, standard
// error is all that is left to say so.
report_end report_write_failure()
{
    int error = errno;
    std::fprintf(stderr, "audioreport: standard output: %s\n", std::strerror(error));
    return {exit_failure, true};
}

report_end report_status(const char *line, int status)
{
    if (!print_line("%s", line))
        return report_write_failure();
    return {status, false};
}

report_end report_alc_error(ALCenum code)
{
    if (!print_line("Error #%i occured\n", code))
        return report_write_failure();
    return {alc_error_status(code), false};
}

// The library's four strings and the blank line after them.
bool print_library_strings(ALCdevice *device)
{
    if (!print_line("AL_VENDOR = \"%s\"\n", shown_string(alGetString(AL_VENDOR))) ||
        !print_line("AL_RENDERER = \"%s\"\n", shown_string(alGetString(AL_RENDERER))) ||
        !print_line("AL_VERSION = \"%s\"\n", shown_string(alGetString(AL_VERSION))) ||
        !print_line("AL_EXTENSIONS = \"%s\"\n", shown_string(alGetString(AL_EXTENSIONS))))
        return false;
    // Whatever went wrong so far is not this report's business; clear it so
    // that the checks after the device's lines see only the ALC queries' own
    // errors.
    alcGetError(device);
    return print_line("\n");
}

// The device list, when the library can enumerate, the device's version and
// its extensions.
bool print_device_lines(ALCdevice *device)
{
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE) {
        // Without a device this is the list of device names, each ended by a
        // null character; "%s" shows the first of them.
        if (!print_line("ALC_DEVICE_SPECIFIER = \"%s\"\n", shown_string(alcGetString(nullptr, ALC_DEVICE_SPECIFIER))))
            return false;
    }
    // A failed query may leave the integer as it was; the error check after
    // the extensions line reports it.
    ALCint version = 0;
    alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &version);
    if (!print_line("ALC_MAJOR_VERSION = %i\n", version))
        return false;
    version = 0;
    alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &version);
    return print_line("ALC_MINOR_VERSION = %i\n", version) &&
           print_line("ALC_EXTENSIONS = \"%s\"\n", shown_string(alcGetString(device, ALC_EXTENSIONS)));
}

} // namespace

report_end report_device(const char *name)
{
    audio_session session;
    session.device = alcOpenDevice(name);
    if (session.device == nullptr) {
        if (name == nullptr)
            return report_status("No default audio device available.\n", exit_no_device);
        std::fprintf(stderr, "audioreport: %s: no such audio device, or it cannot be opened\n",
                     escaped_name(name).c_str());
        return {exit_no_device, false};
    }
    session.context = alcCreateContext(session.device, nullptr);
    if (session.context == nullptr)
        return report_status("Could not create a valid context.\n", exit_no_context);
    alcMakeContextCurrent(session.context);

    if (!print_library_strings(session.device) || !print_device_lines(session.device))
        return report_write_failure();
    ALCenum error = alcGetError(session.device);
    if (error != ALC_NO_ERROR)
        return report_alc_error(error);

    if (!print_line("ALC_DEFAULT_DEVICE_SPECIFIER = \"%s\"\n",
                    shown_string(alcGetString(session.device, ALC_DEFAULT_DEVICE_SPECIFIER))))
        return report_write_failure();
    error = alcGetError(session.device);
    if (error != ALC_NO_ERROR)
        return report_alc_error(error);
    // The session closes the device on the way out.
    return {exit_success, false};
}

std::vector<std::string> listed_devices(const char *&list_key)
{
    const char *list = nullptr;
    list_key = "";
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE) {
        list = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
        list_key = "ALC_ALL_DEVICES_SPECIFIER";
    } else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE) {
        list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        list_key = "ALC_DEVICE_SPECIFIER";
    }
    // Names each ended by a null character, the list by an empty name.
    std::vector<std::string> names;
    for (const char *at = list; at != nullptr && *at != '\0'; at += std::strlen(at) + 1)
        names.emplace_back(at);
    return names;
}
